/*
 * Drives the firmware utility's window from an offered version through download to installation,
 * against a simulated unit and a web server on the local machine. The fixture points the window's
 * settings at that server and connects it; the tests describe releases with serveFeed, wait on the
 * message loop for the window's flags and work the offer by calling the window's methods. A feed
 * has to be in place before the check that should read it, and the window goes before the unit it
 * talks to.
 */
#include "../device/SimulatedJobFixture.h"

#include "app/UtilityFirmwareCheck.h"
#include "device/TransactionReaper.h"
#include "online/OnlineSettings.h"
#include "sim/SimulatedSystemTransfers.h"
#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbFirmwarePanel.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
    // Upper limit in milliseconds for a wait on a condition, not a fixed delay.
    constexpr int waitMs = 20000;

    // Builds a firmware file as a plain run of SysEx messages. The payload is the same at each
    // call, so only the version passed in can set two files apart, which the digest test relies
    // on.
    juce::MemoryBlock firmwareFile (int major, int minor)
    {
        std::vector<uint16_t> words (4 * SimulatedSystemTransfers::wordsPerDataMessage);

        // A fixed pattern cut to 16 bits: 5, 36, 67 and so on. As 31 is odd, no value comes back
        // within 65536 words, so lost or swapped words would change the content.
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (uint16_t) (i * 31u + 5u);

        juce::MemoryBlock block;

        for (const auto& message : SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, words, major, minor))
            block.append (message.getRawData(), (size_t) message.getRawDataSize());

        return block;
    }

    /** The firmware utility on the simulated unit, its firmware feed served on 127.0.0.1. */
    class NorvaneBotFirmwareUpdate : public SimulatedUnitFixture
    {
    protected:
        // Fails early through ASSERT: googletest then skips the test body but still calls
        // TearDown, which copes with a window that was never made.
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();
            ASSERT_TRUE (server.isRunning());
            unit->getState().setParameter (1, 0, 83, 1.0f);
            installedMajor = unit->getState().getFirmwareMajor();
            server.setText ("/notes/firmware.txt", "What is new in this firmware.");

            dialog = std::make_unique<NorvaneBotDialog> (engine.get(), utilitySkin.get());
            dialog->makeFirmwareCheck = UtilityFirmwareCheck::makeFactory();
            ASSERT_NE (dialog->getUserSettings(), nullptr);
            dialog->getUserSettings()->setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
            dialog->getUserSettings()->setValue (OnlineSettings::timeoutKey, 3000);
            dialog->setTransferFolder (false, folder.getFolder().getFullPathName());
            dialog->addDevice (device.device);
            dialog->chooseDevice (0);
            dialog->adoptOpenPorts ("Ostra X", "Ostra X");
        }

        void TearDown() override
        {
            // The window goes first, while the engine, the skin and the unit it was given still
            // exist.
            dialog.reset();
            // The message loop runs until no transaction is left waiting, before the base fixture
            // goes. The result is not looked at: after the limit the teardown goes on regardless.
            runMessageLoopUntil ([]
                                 { return TransactionReaper::getNumWaiting() == 0; },
                                 waitMs);
            SimulatedUnitFixture::TearDown();
        }

        /** Serves a feed offering major.minor (compatible or not) with its file, size and digest. */
        void serveFeed (int major, int minor, bool compatible)
        {
            // One block supplies the served bytes, the size and the digest, so the three agree
            // until a test replaces the served file.
            const auto file = firmwareFile (major, minor);
            server.setData ("/files/fw.syx", file);
            const auto base = server.getBaseAddress();
            // The revision is written without padding, so minor 5 goes out as 5 although the
            // window shows it as .05. Model 18 is the one a skip entry has to name to count.
            // Spaces are removed from the hex text so that the digest is one unbroken string.
            server.setText ("/rss/firmware/firmware.xml",
                            "<rss><PRODUCT modelID=\"18\" name=\"Ostra\"><VERSION major=\"" + juce::String (major) + "\" revision=\"" + juce::String (minor) + "\" compatibility=\"" + (compatible ? "1" : "0") + "\" eol=\"0\">" + "<FIRMWARE url=\"" + base + "files/fw.syx\" size=\"" + juce::String ((int64_t) file.getSize()) + "\" sha256=\"" + juce::SHA256 (file).toHexString().removeCharacters (" ") + "\"/>" + "<RELEASENOTES url=\"" + base + "notes/firmware.txt\"/>" + "</VERSION></PRODUCT></rss>");
        }

        /** A new connection, and its feed check to its end. */
        bool checkAgain (bool force = false)
        {
            // Resetting first keeps the wait below from being met by the flags of the connection
            // before.
            dialog->resetDeviceState();
            dialog->forceOffer = force;
            return runMessageLoopUntil ([this]
                                        { return dialog->isConnected() && dialog->feedCheckDone; },
                                        waitMs);
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        TempUserFolders userFolders;
        TempFolder folder;
        LocalHttpServer server;
        std::unique_ptr<SkinManager> utilitySkin = loadUtilitySkin();
        SkinnedOstraDevice device;
        std::unique_ptr<NorvaneBotDialog> dialog;
        int installedMajor = 0;
    };
} // namespace

TEST_F (NorvaneBotFirmwareUpdate, theOfferedFirmwareIsDownloadedCheckedAndInstalled)
{
    // A higher major is newer whatever the minors are: with 3.40 installed, 4.05 would still be an
    // update.
    const int newMajor = installedMajor + 1;
    serveFeed (newMajor, 5, true);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->feedCheckDone; },
                                      waitMs));

    const auto version = juce::String (newMajor) + ".05";
    EXPECT_EQ (dialog->latestVersionText, version);
    EXPECT_TRUE (dialog->firmwareAvailable);
    EXPECT_EQ (dialog->firmwareAvailableText, "A new firmware update is available.\nClick here for more on " + version);
    EXPECT_EQ (dialog->firmwareReadyText, "Firmware update " + version + " is now ready to install. Click Begin to continue.");

    // The offer, as the player sees it.
    dialog->openFirmwareOffer();
    ASSERT_NE (dialog->firmwarePanel, nullptr);
    auto& offer = *dialog->firmwarePanel;
    EXPECT_EQ (offer.getBounds(), juce::Rectangle<int> (250, 50, 550, 465));
    ASSERT_NE (offer.labelVersion, nullptr);
    EXPECT_TRUE (offer.labelVersion->getText().startsWith ("Firmware version " + version + " is available. You have version "));
    ASSERT_NE (offer.editorReleaseNotes, nullptr);
    EXPECT_EQ (offer.editorReleaseNotes->getText(), "What is new in this firmware.");
    ASSERT_NE (offer.checkSkip, nullptr);
    EXPECT_FALSE (offer.checkSkip->getToggleState());
    EXPECT_TRUE (saveScreenshot (dialog->createComponentSnapshot (dialog->getLocalBounds()), "norvane-bot-firmware-offer.png").existsAsFile());

    dialog->startFirmwareDownload();
    // The flag is already up when the call returns, so the wait for it to fall cannot be met
    // before the download has begun.
    EXPECT_TRUE (dialog->downloadInProgress);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialog->downloadInProgress; },
                                      waitMs));
    ASSERT_TRUE (dialog->sendFromPanel);
    // A downloaded file has no path, because its bytes are held in sendData and do not come from a
    // file the player chose.
    EXPECT_TRUE (dialog->sendFilePath.isEmpty());
    EXPECT_EQ (dialog->sendDisplayName, "Ostra firmware " + version);
    EXPECT_EQ (dialog->sendFileKind, (uint32_t) nbFileKind::firmware);

    dialog->startTransfer();
    ASSERT_TRUE (dialog->isBusy());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialog->isBusy(); },
                                      60000));
    // The version is asked of the simulated unit, not of the window, so it shows that the messages
    // arrived and were taken.
    EXPECT_EQ (unit->getState().getFirmwareMajor(), newMajor);
    EXPECT_EQ (unit->getState().getFirmwareMinor(), 5);
}

TEST_F (NorvaneBotFirmwareUpdate, aDownloadThatDoesNotMatchItsDigestIsReportedAndNothingIsKept)
{
    serveFeed (installedMajor + 1, 0, true);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->feedCheckDone; },
                                      waitMs));
    server.setData ("/files/fw.syx", firmwareFile (installedMajor + 1, 1)); // not the file the feed describes

    dialog->openFirmwareOffer();
    dialog->startFirmwareDownload();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialog->downloadInProgress; },
                                      waitMs));
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Download error.");
    EXPECT_TRUE (dialog->sendData.isEmpty());
    EXPECT_FALSE (dialog->sendFromPanel);
}

TEST_F (NorvaneBotFirmwareUpdate, skippedVersionsForcedOffersAndManualUpdates)
{
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->isConnected(); },
                                      waitMs));
    const int next = installedMajor + 1;
    const int installedMinor = unit->getState().getFirmwareMinor();

    struct Case
    {
        const char* what;
        int major, minor;
        bool compatible;
        std::vector<std::array<int, 3>> skipped;
        bool force;
        bool offered;
        juce::String availableText;
    };

    // Pads the minor to two digits, so 3 becomes .03 while 10 stays .10.
    const auto text = [] (int major, int minor)
    { return "A new firmware update is available.\nClick here for more on " + juce::String (major) + "." + juce::String (minor).paddedLeft ('0', 2); };

    // An entry for the same model hides versions up to its own: minor 2 hides 2 but not 3. The
    // major counts before the minor, so an entry for next + 1 with minor 0 hides next with minor
    // 10. An incompatible release is still offered, in other words, and force offers even the
    // installed version.
    const Case cases[] = {
        { "skipped at the offered version", next, 2, true, { { 18, next, 2 } }, false, false, {} },
        { "skipped at an older version", next, 3, true, { { 18, next, 2 } }, false, true, text (next, 3) },
        { "skipped at a newer major", next, 10, true, { { 18, next + 1, 0 } }, false, false, {} },
        { "skipped for another model", next, 2, true, { { 16, next + 5, 0 } }, false, true, text (next, 2) },
        { "not marked compatible", next, 2, false, {}, false, true, "Firmware " + juce::String (next) + ".02 is available." },
        { "nothing newer", installedMajor, installedMinor, true, {}, false, false, {} },
        { "nothing newer, offer asked for", installedMajor, installedMinor, true, {}, true, true, text (installedMajor, installedMinor) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        serveFeed (c.major, c.minor, c.compatible);
        dialog->skipList.clear();

        for (const auto& entry : c.skipped)
        {
            dialog->skipList.emplace_back();
            dialog->skipList.back().model = (uint8_t) entry[0];
            dialog->skipList.back().major = entry[1];
            dialog->skipList.back().minor = entry[2];
        }

        ASSERT_TRUE (checkAgain (c.force));
        EXPECT_EQ (dialog->firmwareAvailable, c.offered);
        // An empty expectation also shows that the text of an earlier offer was cleared.
        EXPECT_EQ (dialog->firmwareAvailableText, c.availableText);
    }

    // Ticking the skip box when closing the offer skips that version for the model; unticked, the entry goes.
    serveFeed (next, 4, true);
    dialog->skipList.clear();
    ASSERT_TRUE (checkAgain());
    dialog->openFirmwareOffer();
    ASSERT_NE (dialog->firmwarePanel, nullptr);
    ASSERT_NE (dialog->firmwarePanel->checkSkip, nullptr);
    // Without a notification the box only changes its state; the list is changed by the explicit
    // call that follows.
    dialog->firmwarePanel->checkSkip->setToggleState (true, juce::dontSendNotification);
    dialog->updateSkipListFromPanel();
    ASSERT_EQ (dialog->skipList.size(), 1u);
    EXPECT_EQ (dialog->skipList[0].model, 18);
    EXPECT_EQ (dialog->skipList[0].major, next);
    EXPECT_EQ (dialog->skipList[0].minor, 4);

    dialog->firmwarePanel->checkSkip->setToggleState (false, juce::dontSendNotification);
    dialog->updateSkipListFromPanel();
    EXPECT_TRUE (dialog->skipList.empty());
}

TEST_F (NorvaneBotFirmwareUpdate, anOfferOpenedOffScreenTakesTheFocusOnceItsWindowShows)
{
    serveFeed (installedMajor + 1, 5, true);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialog->feedCheckDone && dialog->firmwareAvailable; },
                                      waitMs));

    // Off screen the offer asks nothing of the framework's focus (which would assert) and has none.
    testing::internal::CaptureStderr();
    // The framework reports a failed assertion on stderr, which is why the output is captured
    // around this one call and searched.
    dialog->openFirmwareOffer();
    const auto printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ (printed.find ("JUCE Assertion"), std::string::npos) << printed;
    ASSERT_NE (dialog->firmwarePanel, nullptr);
    auto* offer = dialog->firmwarePanel.get();
    // The argument includes child components, so focus on a control inside the panel would count.
    EXPECT_FALSE (offer->hasKeyboardFocus (true));

    // Its window shows: the offer takes the focus.
    WidgetTestHost host;
    host.setSize (dialog->getWidth(), dialog->getHeight());
    host.addAndMakeVisible (*dialog);
    EXPECT_TRUE (runMessageLoopUntil ([offer]
                                      { return offer->hasKeyboardFocus (true); },
                                      waitMs));

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    EXPECT_TRUE (offer == focused || offer->isParentOf (focused));
    // The host is a local and is destroyed before the fixture's window, so the window is taken out
    // while both exist.
    host.removeChildComponent (dialog.get());
}
