/*
 * Runs the installer and firmware download threads against an HTTP server on this machine, and
 * checks the container an encrypted installer travels in. A download test registers its answers
 * first, then starts a thread, and keeps the message loop turning while it waits. Results, files
 * and data are read once the thread has ended, because until then it may still change them.
 * Progress goes through a shared atomic, which a test can watch while the transfer runs. The
 * container tests share one key pair, and what they make by hand is also what the server hands out
 * as an encrypted installer.
 */
#include "online/DownloadThreads.h"
#include "online/InstallerContainer.h"
#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
    // The same seed gives the same bytes on every run, so a failure can be repeated. Different
    // seeds give a head and a tail that can't be mistaken for each other.
    juce::MemoryBlock randomBytes (size_t size, int seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock block (size);

        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*> (block.getData())[i] = (uint8_t) random.nextInt (256);

        return block;
    }

    juce::String digestOf (const juce::MemoryBlock& data)
    {
        return juce::SHA256 (data).toHexString();
    }

    // Keeps dispatching messages instead of blocking on the thread, so that whatever the thread
    // posts to the message thread is still delivered during the wait. Callers assert the answer,
    // since reading results from a thread that is still running would be a race.
    bool waitForEnd (juce::Thread& thread)
    {
        return runMessageLoopUntil ([&thread]
                                    { return ! thread.isThreadRunning(); },
                                    30000);
    }

    struct KeyPair
    {
        juce::RSAKey publicKey, privateKey;

        KeyPair()
        {
            // The time to find a key pair climbs steeply with its length, and 512 bits keeps the
            // tests quick.
            juce::RSAKey::createKeyPair (publicKey, privateKey, 512);
        }
    };

    const KeyPair& testKeys()
    {
        // Made on the first call and then kept, so the slow key generation happens once per
        // process, however many tests ask for it.
        static const KeyPair keys;
        return keys;
    }
} // namespace

// The same bytes are served with and without an announced length. Both must end with progress at
// exactly 1.0 and the whole installer in place of the older file.
TEST (InstallerDownload, CompletedDownloadIsCheckedAndWrittenReplacingAnOlderFile)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const auto installer = randomBytes (50000, 1);

    LocalHttpServer::Response plain;
    plain.body = installer;
    server.setResponse ("/Setup", plain);
    LocalHttpServer::Response unannounced = plain;
    unannounced.announceLength = false;
    server.setResponse ("/Unannounced", unannounced);

    // TemporaryFile only picks an unused name and creates nothing, so the directory has to be made
    // before a file can be put in it.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto destination = folder.getFile().getChildFile ("Setup.pkg");
    ASSERT_TRUE (destination.replaceWithText ("older installer"));

    // These paths have no leading slash because the base address already ends in one.
    for (const auto* path : { "Setup", "Unannounced" })
    {
        auto progress = std::make_shared<std::atomic<double>> (0.0);
        KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress() + path), destination,
                                            { (int64_t) installer.getSize(), digestOf (installer) }, progress, false, {});
        thread.startThread();
        ASSERT_TRUE (waitForEnd (thread));

        EXPECT_EQ (thread.getResult(), DownloadThread::done) << path;
        EXPECT_EQ (progress->load(), 1.0);
        juce::MemoryBlock written;
        ASSERT_TRUE (destination.loadFileAsData (written));
        EXPECT_EQ (written, installer) << path;
        // Puts the old text back, so that the second pass has to replace it as well and can't
        // succeed on what the first pass wrote.
        ASSERT_TRUE (destination.replaceWithText ("older installer"));
    }
}

TEST (InstallerDownload, CutShortTooLargeAndDamagedDownloadsFailAndWriteNothing)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const auto installer = randomBytes (40000, 2);

    LocalHttpServer::Response cut;
    cut.body = installer;
    // The body stays 40000 bytes long, but the connection carries only the first 10000 of them.
    cut.cutAfterBytes = 10000;
    server.setResponse ("/cut", cut);

    LocalHttpServer::Response cutUnannounced = cut;
    cutUnannounced.announceLength = false;
    server.setResponse ("/cut-unannounced", cutUnannounced);

    auto damagedBytes = installer;
    // Flips one bit and leaves the size at 40000, so only the digest can tell this body from the
    // real one.
    static_cast<uint8_t*> (damagedBytes.getData())[123] ^= 1;
    server.setData ("/damaged", damagedBytes);
    server.setData ("/whole", installer);

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto destination = folder.getFile().getChildFile ("Setup.pkg");
    ASSERT_TRUE (destination.replaceWithText ("older installer"));

    struct Case
    {
        const char* path;
        DownloadThread::Expected expected;
    };

    // Each case leaves one sign of trouble. "/cut" expects nothing itself, so the announced length
    // must show that 30000 bytes are lacking; "/cut-unannounced" has only the expected 40000 to go
    // by. "/damaged" has the right size and the wrong digest, "/whole" is one byte over the
    // expected 39999, and "/missing" was never given to the server.
    const Case cases[] = {
        { "/cut", { -1, {} } },
        { "/cut-unannounced", { 40000, {} } },
        { "/damaged", { 40000, digestOf (installer) } },
        { "/whole", { 39999, {} } },
        { "/missing", { -1, {} } },
    };

    for (const auto& c : cases)
    {
        // The base address ends in a slash and these paths start with one, so one of the two is
        // dropped.
        KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress().dropLastCharacters (1) + c.path), destination, c.expected,
                                            std::make_shared<std::atomic<double>> (0.0), false, {});
        thread.startThread();
        ASSERT_TRUE (waitForEnd (thread));
        EXPECT_EQ (thread.getResult(), DownloadThread::failed) << c.path;
        // The old text must survive unchanged, which also rules out a file that was emptied or
        // partly written before the download failed.
        EXPECT_EQ (destination.loadFileAsString(), "older installer") << c.path;
    }
}

// 200000 bytes in chunks of 1000 make 200 chunks, and with 20 ms for each the transfer lasts about
// 4 seconds. Cancelling soon after 5 percent, or 10000 bytes, therefore lands well before the end.
TEST (InstallerDownload, CancellingASlowDownloadEndsCancelledWithoutAFile)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    LocalHttpServer::Response slow;
    slow.body = randomBytes (200000, 3);
    slow.chunkBytes = 1000;
    slow.chunkDelayMs = 20;
    server.setResponse ("/slow", slow);

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto destination = folder.getFile().getChildFile ("Setup.pkg");

    auto progress = std::make_shared<std::atomic<double>> (0.0);
    KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress() + "slow"), destination, {}, progress, false, {});
    thread.startThread();
    // Waiting for some progress proves that data is flowing, so the cancel meets a running
    // transfer and not a thread that has yet to connect.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return progress->load() > 0.05; },
                                      30000));
    thread.cancel();
    ASSERT_TRUE (waitForEnd (thread));

    EXPECT_EQ (thread.getResult(), DownloadThread::cancelled);
    EXPECT_FALSE (destination.exists());
}

TEST (InstallerDownload, ADeadServerEndsWithinTheTimeOutAndDestructionNeverWaitsLong)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    server.setResponse ("/silent", silent);

    juce::TemporaryFile folder;
    const auto destination = folder.getFile().getChildFile ("x.pkg");

    {
        // The last argument shortens the time-out to 1000 ms. Running into it must count as
        // failed, not cancelled, because nobody asked the thread to stop.
        KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress() + "silent"), destination, {},
                                            std::make_shared<std::atomic<double>> (0.0), false, {}, 1000);
        thread.startThread();
        ASSERT_TRUE (waitForEnd (thread));
        EXPECT_EQ (thread.getResult(), DownloadThread::failed);
    }

    // Deleted while waiting on the silent server: the destructor cancels the request and returns.
    auto progress = std::make_shared<std::atomic<double>> (0.0);
    auto thread = std::make_unique<KELAutoUpdateDownloadThread> (juce::URL (server.getBaseAddress() + "silent"), destination,
                                                                 DownloadThread::Expected(), progress, false, juce::String());
    thread->startThread();
    // The first request came from the thread in the block above, so a count of 2 means that this
    // thread's request has arrived. Without the wait, the thread might be destroyed before it had
    // connected, and the test would miss the case it is for.
    ASSERT_TRUE (runMessageLoopUntil ([&server]
                                      { return server.countRequests ("/silent") == 2; },
                                      30000));
    thread.reset();
    EXPECT_FALSE (destination.exists());
}

TEST (InstallerContainer, OpensWithTheRightKeyAndRefusesDamage)
{
    const auto& keys = testKeys();
    const auto head = randomBytes (40, 4);
    const auto tail = randomBytes (3000, 5);
    const auto container = InstallerContainer::make (head, tail, keys.privateKey.toString());
    ASSERT_FALSE (container.isEmpty());

    // One block serves as the output of every open call in this test, so a call that appended to
    // old contents would fail the comparisons.
    juce::MemoryBlock installer;
    ASSERT_TRUE (InstallerContainer::open (container, keys.publicKey.toString(), installer));
    juce::MemoryBlock expected (head);
    expected.append (tail.getData(), tail.getSize());
    EXPECT_EQ (installer, expected);

    // A tail of no bytes is allowed: the container then opens to the head alone.
    const auto emptyTail = InstallerContainer::make (head, {}, keys.privateKey.toString());
    ASSERT_TRUE (InstallerContainer::open (emptyTail, keys.publicKey.toString(), installer));
    EXPECT_EQ (installer, head);

    // Each altered copy differs from the good container in a single byte, so its refusal can be
    // put down to that byte.
    auto withVersion2 = container;
    static_cast<uint8_t*> (withVersion2.getData())[3] = 2;
    auto wrongCheck = container;
    static_cast<uint8_t*> (wrongCheck.getData())[11] ^= 0x01;
    auto longHead = container;
    static_cast<uint8_t*> (longHead.getData())[5] = 0x7F;

    // The damaged containers come with the right key, and the good container comes with unusable
    // ones. The fourth entry is cut to bytes 0 to 10, just before the byte that wrongCheck alters.
    // A key's text is two hexadecimal numbers with a comma between them, so "0,0" has the form but
    // no usable value, and "12345" lacks its second part.
    const std::pair<juce::MemoryBlock, juce::String> refused[] = {
        { withVersion2, keys.publicKey.toString() },
        { wrongCheck, keys.publicKey.toString() },
        { longHead, keys.publicKey.toString() },
        { juce::MemoryBlock (container.getData(), 11), keys.publicKey.toString() },
        { container, {} },
        { container, "0,0" },
        { container, "12345" },
    };

    for (const auto& [bytes, key] : refused)
    {
        EXPECT_FALSE (InstallerContainer::open (bytes, key, installer)) << key;
        // The block still holds the head when the loop starts, so the first pass shows that a
        // refusal empties the output and doesn't merely leave it alone.
        EXPECT_TRUE (installer.isEmpty());
    }
}

TEST (InstallerDownload, EncryptedInstallerIsOpenedAndABadContainerIsReported)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    RecordingDialogService dialogs;
    // Declared after the recorder it points to, so it is destroyed first and the recorder outlives
    // its use.
    DialogService::ScopedReplacement replacement (dialogs);

    const auto& keys = testKeys();
    const auto head = randomBytes (40, 6);
    const auto tail = randomBytes (5000, 7);
    server.setData ("/Setup", InstallerContainer::make (head, tail, keys.privateKey.toString()));

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto destination = folder.getFile().getChildFile ("Setup.pkg");

    {
        // The flag set to true makes the thread open the download as a container with the given
        // key. The file then holds the 5040 bytes of head and tail, without the container's own
        // bytes.
        KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress() + "Setup"), destination, {},
                                            std::make_shared<std::atomic<double>> (0.0), true, keys.publicKey.toString());
        thread.startThread();
        ASSERT_TRUE (waitForEnd (thread));
        EXPECT_EQ (thread.getResult(), DownloadThread::done);
        EXPECT_EQ (destination.getSize(), (int64_t) (head.getSize() + tail.getSize()));
    }

    // Removes the first thread's file, so that finding none at the end proves the second thread
    // wrote nothing.
    ASSERT_TRUE (destination.deleteFile());

    {
        // The program's default: no installer key, so an encrypted installer cannot be opened.
        KELAutoUpdateDownloadThread thread (juce::URL (server.getBaseAddress() + "Setup"), destination, {},
                                            std::make_shared<std::atomic<double>> (0.0), true, {});
        thread.startThread();
        ASSERT_TRUE (waitForEnd (thread));
        // A container that can't be opened ends as cancelled, unlike the failed of a broken
        // transfer, and the user hears of it through the message box checked below.
        EXPECT_EQ (thread.getResult(), DownloadThread::cancelled);
    }

    EXPECT_FALSE (destination.exists());
    // The box is requested asynchronously and may turn up after the thread has ended. The wait
    // also guards the front() call, which needs a list that isn't empty.
    ASSERT_TRUE (runMessageLoopUntil ([&dialogs]
                                      { return ! dialogs.asyncMessageBoxes.empty(); },
                                      30000));
    EXPECT_EQ (dialogs.asyncMessageBoxes.front().text, "An error was encountered while processing the installer.");
}

TEST (FirmwareDownload, KeepsTheCheckedBytesInMemory)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const auto firmware = randomBytes (30000, 8);
    server.setData ("/fw.syx", firmware);

    // Both threads fetch the same 30000 bytes at the same time. One expects exactly that size and
    // digest, while the other expects 20000 bytes and must fail for the excess.
    KELFirmwareUpdateDownloadThread good (juce::URL (server.getBaseAddress() + "fw.syx"), { 30000, digestOf (firmware) },
                                          std::make_shared<std::atomic<double>> (0.0));
    KELFirmwareUpdateDownloadThread tooLarge (juce::URL (server.getBaseAddress() + "fw.syx"), { 20000, {} },
                                              std::make_shared<std::atomic<double>> (0.0));
    good.startThread();
    tooLarge.startThread();
    ASSERT_TRUE (waitForEnd (good));
    ASSERT_TRUE (waitForEnd (tooLarge));

    EXPECT_EQ (good.getResult(), DownloadThread::done);
    EXPECT_EQ (good.getData(), firmware);
    EXPECT_EQ (tooLarge.getResult(), DownloadThread::failed);
}
