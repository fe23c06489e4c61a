/*
 * Runs one download from fetch to finished result on its own thread: run() fetches, sorts out
 * cancellation, checks the bytes against what was expected and passes them to process(), which a
 * subclass may override. The result is stored last, after the data is in place. Cancelling works
 * through a flag and the fetcher together, and run() looks at the flag again after each long step.
 */
#include "online/DownloadThreads.h"

#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "online/InstallerContainer.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

namespace
{
    // With a maximum of 64 MiB, an expected size of 1000 gives a limit of 1000 bytes, and -1
    // leaves the maximum.
    OnlineFetch::Limits limitsFor (int64_t maxBytes, int64_t expectedSize, int timeoutMs)
    {
        // A file the feed sized is never taken larger than that.
        return { expectedSize >= 0 ? juce::jmin (maxBytes, expectedSize) : maxBytes, timeoutMs };
    }
} // namespace

DownloadThread::DownloadThread (const juce::URL& a, const Expected& e, const OnlineFetch::Limits& l, Progress p)
    : juce::Thread ("Download Thread"), address (a), expected (e), limits (l), progress (std::move (p))
{
}

DownloadThread::~DownloadThread()
{
    stopAndWait();
}

// Cancels before waiting, as the wait has no time limit and would otherwise last as long as the
// fetch.
void DownloadThread::stopAndWait()
{
    cancel();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

// The flag also covers a cancel that comes when the fetch is already over and the fetcher has
// nothing left to stop.
void DownloadThread::cancel()
{
    cancelRequested = true;
    fetcher.cancel();
}

// The digest is compared exactly, so the expected one must be in lower case without spaces, as
// FeedReading::readDigest() returns it. The size goes first because it is cheap and spares
// hashing.
bool DownloadThread::matches (const juce::MemoryBlock& bytes, const Expected& expected)
{
    if (expected.size >= 0 && (int64_t) bytes.getSize() != expected.size)
        return false;

    if (expected.sha256.isNotEmpty() && juce::SHA256 (bytes).toHexString().removeCharacters (" ") != expected.sha256)
        return false;

    return true;
}

int DownloadThread::process (juce::MemoryBlock&)
{
    return done;
}

void DownloadThread::run()
{
    result = running;

    auto fetched = fetcher.fetch (address, limits, [this] (int64_t received, int64_t total)
                                  {
        // 512 of 2048 bytes store 0.25; without a known total there is no fraction to give, and
        // 1.0 is stored.
        if (progress != nullptr)
            progress->store (total > 0 ? (double) received / (double) total : 1.0); });

    data = std::move (fetched.data);

    // Asked before completeness, as a cancelled fetch is incomplete too and would otherwise be
    // reported as failed.
    if (fetched.outcome == OnlineFetch::Outcome::cancelled || cancelRequested)
    {
        result = cancelled;
        return;
    }

    if (! fetched.isComplete() || ! matches (data, expected))
    {
        result = failed;
        return;
    }

    if (progress != nullptr)
        progress->store (1.0);

    const auto processed = process (data);
    // A cancel during process() wins over its result, so cancelled does not tell whether process()
    // had finished its work.
    result = cancelRequested ? (int) cancelled : processed;
}

//==============================================================================
KELAutoUpdateDownloadThread::KELAutoUpdateDownloadThread (const juce::URL& a, const juce::File& d, const Expected& e, Progress p,
                                                          bool isEncrypted, const juce::String& key, int timeoutMs)
    : DownloadThread (a, e, limitsFor (maxInstallerBytes, e.size, timeoutMs), std::move (p)),
      destination (d),
      encrypted (isEncrypted),
      keyText (key)
{
}

KELAutoUpdateDownloadThread::~KELAutoUpdateDownloadThread()
{
    // Must happen here and not only in the base class: destination and keyText, which process()
    // uses, are gone by the time the base destructor runs.
    stopAndWait();
}

int KELAutoUpdateDownloadThread::process (juce::MemoryBlock& verified)
{
    if (encrypted)
    {
        juce::MemoryBlock installer;

        if (! InstallerContainer::open (verified, keyText, installer))
        {
            // Posted to the message thread because this runs on the worker; the lambda captures
            // nothing, so it may run after this object is gone.
            juce::MessageManager::callAsync ([]
                                             { DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                                                                 "An error was encountered while processing the installer."); });

            return cancelled;
        }

        // Replaces the container in the base class's data, so getData() then gives the opened
        // installer.
        verified = std::move (installer);
    }

    // The last point at which a cancel still keeps the destination from being written.
    if (isCancelRequested())
        return cancelled;

    return writeDataFile (destination.getFullPathName(), verified).wasOk() ? done : failed;
}

//==============================================================================
KELFirmwareUpdateDownloadThread::KELFirmwareUpdateDownloadThread (const juce::URL& a, const Expected& e, Progress p, int timeoutMs)
    : DownloadThread (a, e, limitsFor (maxFirmwareBytes, e.size, timeoutMs), std::move (p))
{
}

KELFirmwareUpdateDownloadThread::~KELFirmwareUpdateDownloadThread()
{
    stopAndWait();
}
