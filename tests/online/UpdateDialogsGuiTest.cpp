#include "core/DesktopLauncher.h"
#include "online/FeedReading.h"
#include "online/OnlineSettings.h"
#include "online/OnlineWaitWindow.h"
#include "online/OstraAutoUpdate.h"
#include "online/OstraFirmwareUpdate.h"
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "support/LocalHttpServer.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
    constexpr int timeoutMs = 30000;

    /** Answers the modal dialog the code under test runs, once it shows: the test's function gets it. */
    struct ModalAnswerer : public juce::Timer
    {
        explicit ModalAnswerer (std::function<bool (juce::Component&)> f)
            : answer (std::move (f)) { startTimer (50); }
        ~ModalAnswerer() override { stopTimer(); }

        void timerCallback() override
        {
            // A dialog that never closes would hang the test: it is closed as a failure instead.
            if (++ticks > 400)
            {
                if (auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
                    modal->exitModalState (0);

                stopTimer();
                return;
            }

            // Only dialogs are answered (the wait window is no modal one).
            auto* modal = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());

            if (modal != nullptr && answer (*modal))
            {
                answered = true;
                stopTimer();
            }
        }

        std::function<bool (juce::Component&)> answer;
        bool answered = false;
        int ticks = 0;
    };

    /** A component that counts its paints, repainted by its own timer: it shows whether the message loop keeps running. */
    struct PaintCounter : public juce::Component, private juce::Timer
    {
        PaintCounter()
        {
            setSize (50, 50);
            addToDesktop (0);
            setVisible (true);
            startTimer (20);
        }

        ~PaintCounter() override { stopTimer(); }
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::grey);
            ++paints;
        }
        void timerCallback() override { repaint(); }

        std::atomic<int> paints{ 0 };
    };

    class UpdateDialogs : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isRunning());
            settings.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
            settings.setValue (OnlineSettings::timeoutKey, 2000);
            ASSERT_TRUE (folder.getFile().createDirectory());

            const auto editor = EmbeddedSkins::getEditorSkinArchive();
            ASSERT_TRUE (editorSkin.loadSkinArchive (editor.data, editor.size).wasOk());
            const auto utility = EmbeddedSkins::getUtilitySkinArchive();
            ASSERT_TRUE (utilitySkin.loadSkinArchive (utility.data, utility.size).wasOk());
        }

        void serveProgramFeed (const juce::String& versionAttributes, const juce::MemoryBlock& installer)
        {
            const auto base = server.getBaseAddress();
            server.setText ("/Ostra-Edit/ostra-edit.xml",
                            "<feed><VERSION " + versionAttributes + "><URL mac=\"" + base + "dl/Ostra-Edit-Setup\" win=\"" + base + "dl/Ostra-Edit-Setup\" macExtension=\".dmg\" winExtension=\".exe\" size=\"" + juce::String ((juce::int64) installer.getSize()) + "\" sha256=\"" + juce::SHA256 (installer).toHexString() + "\"/></VERSION><RELEASENOTES url=\"" + base + "notes.txt\"/><EOLNOTES url=\"" + base + "eol.txt\"/></feed>");
            server.setText ("/notes.txt", "Ostra-Edit 1.04.00\n\n- Faster preset lists.\n- Scenes can be renamed from the grid.\n"
                                          "- Needs Ostra firmware 5.02 or later.");
            server.setText ("/eol.txt", "Ostra-Edit 1.03.21 is the last version for this platform.");
            LocalHttpServer::Response slowInstaller;
            slowInstaller.body = installer;
            slowInstaller.chunkBytes = 4096;
            slowInstaller.chunkDelayMs = 30;
            server.setResponse ("/dl/Ostra-Edit-Setup", slowInstaller);
        }

        /** Runs a program check to its answer (-1 when none came). */
        static int offerAnswer (OstraAutoUpdate& update)
        {
            auto answer = std::make_shared<int> (-1);
            update.showOffer (nullptr, [answer] (int result)
                              { *answer = result; });
            EXPECT_TRUE (runMessageLoopUntil ([answer] { return *answer >= 0; }, timeoutMs));
            return *answer;
        }

        struct FirmwareAnswer
        {
            int result = -1;
            FirmwareFeedInfo feed;
        };

        /** Runs a firmware check to its answer (a result of -1 when none came). */
        static FirmwareAnswer firmwareAnswer (OstraFirmwareUpdate& update)
        {
            auto answer = std::make_shared<FirmwareAnswer>();
            update.checkForUpdate ([answer] (int result, const FirmwareFeedInfo& feed)
                                   {
                                       answer->result = result;
                                       answer->feed = feed;
                                   });
            EXPECT_TRUE (runMessageLoopUntil ([answer] { return answer->result >= 0; }, timeoutMs));
            return *answer;
        }

        LocalHttpServer server;
        juce::PropertySet settings;
        juce::TemporaryFile folder;
        SkinManager editorSkin, utilitySkin;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement{ dialogs };
    };

    juce::MemoryBlock installerBytes (size_t size)
    {
        juce::MemoryBlock block (size);
        juce::Random random (7);

        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*> (block.getData())[i] = (uint8_t) random.nextInt (256);

        return block;
    }
} // namespace

TEST_F (UpdateDialogs, theOfferShowsTheNewVersionAndItsNotesAndOkDownloadsTheCheckedInstaller)
{
    const auto installer = installerBytes (120000);
    serveProgramFeed ("major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", installer);

    OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
    ASSERT_NE (update.getInfoPanel(), nullptr);
    ASSERT_NE (update.getOkayButton(), nullptr);

    juce::String shownTitle;
    ModalAnswerer answerer ([&] (juce::Component& modal)
                            {
        shownTitle = modal.getName();
        saveScreenshot (update.getInfoPanel()->createComponentSnapshot (update.getInfoPanel()->getLocalBounds()), "update-offer.png");
        update.getOkayButton()->triggerClick();
        return true; });

    EXPECT_EQ (offerAnswer (update), KELAutoUpdate::updateWanted);
    EXPECT_TRUE (answerer.answered);
    EXPECT_EQ (shownTitle, "Software Update");
    EXPECT_TRUE (update.getInfoLabel()->getText().endsWith ("Version 1.04.00 is available. You have version 1.03.21 installed."))
        << update.getInfoLabel()->getText();
    EXPECT_TRUE (update.getNotes()->getText().contains ("Faster preset lists."));

    // The player chooses the folder; the download shows its progress and ends with the checked file.
    dialogs.folderChoiceAnswer = folder.getFile();
    juce::DocumentWindow progressWindow ("Ostra-Edit Update", juce::Colours::lightgrey, 0);
    progressWindow.setContentNonOwned (&update, true);
    progressWindow.setVisible (true);

    struct Listener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } listener;

    update.addChangeListener (&listener);
    std::optional<bool> started;
    update.startDownload ([&started] (bool didStart)
                          { started = didStart; });
    ASSERT_EQ (started, std::optional<bool> (true));
    ASSERT_EQ (dialogs.folderChoices.size(), 1u);
    EXPECT_EQ (dialogs.folderChoices[0].title, "Save installer to...");

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return update.getProgress() > 0.2; },
                                      timeoutMs));
    saveScreenshot (progressWindow.createComponentSnapshot (progressWindow.getLocalBounds()), "update-download-progress.png");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return listener.messages > 0; },
                                      timeoutMs));

    EXPECT_EQ (listener.messages, 1);
    EXPECT_EQ (update.getState(), KELAutoUpdate::downloaded);
    const auto file = folder.getFile().getChildFile ("Ostra-Edit-Setup.dmg");
    EXPECT_EQ (update.getDownloadedFile(), file);
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, installer);
    EXPECT_EQ (settings.getValue ("AUTO_UPDATE_DIR"), folder.getFile().getFullPathName());
    update.removeChangeListener (&listener);
}

TEST_F (UpdateDialogs, anOfferWhoseNotesCouldNotBeFetchedSaysSoInItsNotesPane)
{
    serveProgramFeed ("major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", installerBytes (1000));
    LocalHttpServer::Response gone;
    gone.status = 404;
    server.setResponse ("/notes.txt", gone);

    OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
    ASSERT_NE (update.getNotes(), nullptr);
    ASSERT_NE (update.getCancelButton(), nullptr);

    juce::String notesShown;
    ModalAnswerer answerer ([&] (juce::Component& modal)
                            {
        if (! modal.isShowing() || modal.getPeer() == nullptr)
            return false;

        notesShown = update.getNotes()->getText();
        saveScreenshot (modal.createComponentSnapshot (modal.getLocalBounds()), "update-offer-notes-not-fetched.png");

        // The player reads it and clicks Cancel.
        auto& cancel = *update.getCancelButton();
        const auto at = modal.getLocalPoint (&cancel, cancel.getLocalBounds().getCentre().toFloat());
        auto time = juce::Time::currentTimeMillis();

        for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            modal.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, time += 100);

        return true; });

    EXPECT_EQ (offerAnswer (update), 2) << "turned down";
    EXPECT_TRUE (answerer.answered);
    EXPECT_EQ (notesShown, FeedReading::notesNotFetchedText);
    EXPECT_EQ (server.countRequests ("/notes.txt"), 1);
}

TEST_F (UpdateDialogs, anInstallerAlreadyThereIsKeptUnlessTheLaterAnswerIsOkAndOneSaveIsAskedAtATime)
{
    const auto installer = installerBytes (20000);
    serveProgramFeed ("major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", installer);

    OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
    ModalAnswerer answerer ([&] (juce::Component&)
                            {
        update.getOkayButton()->triggerClick();
        return true; });
    ASSERT_EQ (offerAnswer (update), KELAutoUpdate::updateWanted);

    const auto existing = folder.getFile().getChildFile ("Ostra-Edit-Setup.dmg");
    ASSERT_TRUE (existing.replaceWithText ("the installer kept from before"));
    dialogs.holdAnswers = true;
    dialogs.folderChoiceAnswer = folder.getFile();
    std::vector<bool> started;
    const auto record = [&started] (bool didStart)
    { started.push_back (didStart); };

    // The player takes time over the folder, then over the question: meanwhile nothing else is asked.
    update.startDownload (record);
    update.startDownload (record);
    EXPECT_EQ (dialogs.folderChoices.size(), 1u);
    dialogs.answerHeld();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Software Update");
    EXPECT_EQ (dialogs.okCancelBoxes[0].text, "\"Ostra-Edit-Setup.dmg\" already exists in that folder.\n\nReplace it with the new installer?");
    update.startDownload (record);
    EXPECT_EQ (dialogs.folderChoices.size(), 1u);
    EXPECT_TRUE (started.empty());

    dialogs.okCancelAnswer = false;
    dialogs.answerHeld();
    EXPECT_EQ (started, std::vector<bool> ({ false }));
    EXPECT_EQ (existing.loadFileAsString(), "the installer kept from before");
    EXPECT_EQ (update.getState(), KELAutoUpdate::notDownloaded);

    // A check deleted while its chooser shows never answers.
    auto gone = std::make_unique<OstraAutoUpdate> (&editorSkin, UpdateFeed::Version{ 1, 3, 21 }, &settings);
    gone->startDownload (record);
    ASSERT_EQ (dialogs.openQuestions(), 1u);
    gone.reset();
    dialogs.answerHeld();
    EXPECT_EQ (started.size(), 1u);
    EXPECT_EQ (existing.loadFileAsString(), "the installer kept from before");
}

TEST_F (UpdateDialogs, cancelEscapeAndTheEndOfLifeNoticeNeverDownload)
{
    const auto installer = installerBytes (1000);
    serveProgramFeed ("major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"0\"", installer);

    {
        OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
        ModalAnswerer answerer ([&] (juce::Component&)
                                { update.getCancelButton()->triggerClick(); return true; });
        EXPECT_EQ (offerAnswer (update), 2);
    }

    {
        OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
        ModalAnswerer answerer ([&] (juce::Component&)
                                { update.getOkayButton()->triggerClick(); return true; });
        EXPECT_EQ (offerAnswer (update), KELAutoUpdate::installManually);
    }

    serveProgramFeed ("major=\"1\" minor=\"3\" revision=\"21\" compatibility=\"1\" eol=\"1\"", installer);

    {
        OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
        bool cancelShown = true;
        ModalAnswerer answerer ([&] (juce::Component& modal)
                                {
            cancelShown = update.getCancelButton()->isVisible();
            saveScreenshot (update.getInfoPanel()->createComponentSnapshot (update.getInfoPanel()->getLocalBounds()), "update-final-version.png");
            modal.exitModalState (0);
            return true; });

        EXPECT_EQ (offerAnswer (update), 2);
        EXPECT_FALSE (cancelShown);
        EXPECT_EQ (update.getInfoLabel()->getText(), "1.3.21 is the final version of Ostra-Edit. No future updates are planned.");
        EXPECT_EQ (update.getNotes()->getText(), "Ostra-Edit 1.03.21 is the last version for this platform.");
    }

    serveProgramFeed ("major=\"1\" minor=\"3\" revision=\"21\" compatibility=\"1\"", installer);
    OstraAutoUpdate current (&editorSkin, { 1, 3, 21 }, &settings);
    EXPECT_EQ (offerAnswer (current), KELAutoUpdate::noUpdate);
    EXPECT_EQ (server.countRequests ("/dl/Ostra-Edit-Setup"), 0);
}

TEST_F (UpdateDialogs, aCheckThatWaitsOffersCancelAndOneThatTricklesEndsAsTimedOutWhileTheWindowsGoOn)
{
    // About 200 bytes a second of a feed that would take minutes: only a cancel or the deadline ends it.
    juce::MemoryBlock longFeed (100000);
    longFeed.fillWith (' ');
    server.setResponse ("/Ostra-Edit/ostra-edit.xml", LocalHttpServer::Response::trickling (longFeed));

    PaintCounter counter;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return counter.paints > 0; }, timeoutMs));

    // The player stops waiting: the wait window's Cancel ends the check, and the fetch with it (a
    // long time-out meanwhile, so that only the Cancel ends it).
    settings.setValue (OnlineSettings::timeoutKey, 120000);

    {
        OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
        auto answer = std::make_shared<int> (-1);
        update.showOffer (nullptr, [answer] (int result)
                          { *answer = result; });
        EXPECT_EQ (*answer, -1) << "the check never answers from inside showOffer";

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              auto* wait = update.getWaitWindow();
                                              return wait != nullptr && wait->getWindow() != nullptr && wait->getWindow()->isShowing();
                                          },
                                          timeoutMs));
        auto* window = update.getWaitWindow()->getWindow();
        EXPECT_EQ (window->getName(), "Software Update");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "waiting blocks no other window";
        saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "update-checking.png");

        const int paintsBefore = counter.paints;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return counter.paints > paintsBefore; }, timeoutMs)) << "the windows go on painting";

        update.getWaitWindow()->getCancelButton()->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([answer] { return *answer >= 0; }, timeoutMs));
        EXPECT_EQ (*answer, KELAutoUpdate::checkCancelled);
        EXPECT_EQ (update.getWaitWindow(), nullptr);
        EXPECT_TRUE (runMessageLoopUntil ([] { return OnlineTask::countRunningWorkers() == 0; }, timeoutMs));
    }

    // Nobody cancels: the deadline ends it, and the check says it timed out.
    settings.setValue (OnlineSettings::timeoutKey, 1000);

    {
        OstraAutoUpdate update (&editorSkin, { 1, 3, 21 }, &settings);
        EXPECT_EQ (offerAnswer (update), KELAutoUpdate::checkTimedOut);
        EXPECT_EQ (update.getWaitWindow(), nullptr);
    }

    // The next check against a server that answers works as ever.
    serveProgramFeed ("major=\"1\" minor=\"3\" revision=\"21\" compatibility=\"1\"", {});
    OstraAutoUpdate current (&editorSkin, { 1, 3, 21 }, &settings);
    EXPECT_EQ (offerAnswer (current), KELAutoUpdate::noUpdate);
}

TEST_F (UpdateDialogs, theBackgroundCheckEndsQuietlyWithoutANetworkOrAgainstATrickle)
{
    juce::MemoryBlock longFeed (100000);
    longFeed.fillWith (' ');
    server.setResponse ("/trickle/Ostra-Edit/ostra-edit.xml", LocalHttpServer::Response::trickling (longFeed));
    settings.setValue (OnlineSettings::timeoutKey, 1000);

    for (const auto& address : { juce::String ("http://127.0.0.1:9/"), server.getBaseAddress() + "trickle/" })
    {
        settings.setValue (OnlineSettings::serviceAddressKey, address);
        OstraAutoUpdateThread check (&settings, { 1, 3, 21 }, { 0xFFFFFFFFu, 0, 0 });
        check.startThread();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! check.isThreadRunning(); },
                                          timeoutMs))
            << address;
        EXPECT_EQ (check.getResult(), 0) << address;
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());

    serveProgramFeed ("major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", {});
    settings.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
    OstraAutoUpdateThread found (&settings, { 1, 3, 21 }, { 5, 2, 0 });
    found.startThread();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! found.isThreadRunning(); },
                                      timeoutMs));
    EXPECT_EQ (found.getResult(), 1);
}

TEST_F (UpdateDialogs, theFirmwareNoticeWaitsForTheReleaseNotesAndTheDownloadKeepsTheCheckedFile)
{
    const auto firmware = installerBytes (60000);
    const auto base = server.getBaseAddress();
    server.setText ("/rss/firmware/firmware.xml",
                    "<rss><PRODUCT modelID=\"18\" name=\"Ostra\"><VERSION major=\"5\" revision=\"3\" compatibility=\"1\" eol=\"1\">"
                    "<FIRMWARE url=\"" +
                        base + "fw/ostra.syx\" size=\"60000\" sha256=\"" + juce::SHA256 (firmware).toHexString() + "\"/>"
                                                                                                                   "<RELEASENOTES url=\"" +
                        base + "fw/notes.txt\"/></VERSION></PRODUCT></rss>");
    server.setText ("/fw/notes.txt", "Firmware 5.03\n\n- The last firmware for the Ostra.\n- Scene names keep their case.");
    LocalHttpServer::Response slowFirmware;
    slowFirmware.body = firmware;
    slowFirmware.chunkBytes = 4096;
    slowFirmware.chunkDelayMs = 40;
    server.setResponse ("/fw/ostra.syx", slowFirmware);

    struct PageLauncher : public DesktopLauncher
    {
        bool openFolder (const juce::File&) override { return false; }
        bool openWebPage (const juce::URL& address) override
        {
            opened.add (address.toString (true));
            return true;
        }

        juce::StringArray opened;
    } launcher;

    DesktopLauncher::ScopedReplacement launcherReplacement (launcher);

    OstraFirmwareUpdate update (&utilitySkin, 18, 5, 3, "5.03", &settings);
    ASSERT_NE (update.getNotice(), nullptr);

    bool okEnabledAtFirst = true;
    bool toggled = false;
    ModalAnswerer answerer ([&] (juce::Component& modal)
                            {
        // First tick: OK waits for the release-notes toggle; the click is delivered before the next tick.
        if (! toggled)
        {
            okEnabledAtFirst = update.getOkayButton()->isEnabled();
            update.getReleaseNotesToggle()->triggerClick();
            toggled = true;
            return false;
        }

        if (! update.getOkayButton()->isEnabled())
            return false;

        saveScreenshot (modal.createComponentSnapshot (modal.getLocalBounds()), "firmware-final-version-notice.png");
        auto* link = update.getLinkLabel();
        update.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, link, link,
                                            juce::Time(), {}, juce::Time(), 1, false));
        update.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            update.getInfoLabel(), update.getInfoLabel(), juce::Time(), {}, juce::Time(), 1, false));
        update.getOkayButton()->triggerClick();
        return true; });

    const auto answer = firmwareAnswer (update);
    const auto& record = answer.feed;
    EXPECT_EQ (answer.result, KELFirmwareUpdate::nothingToDo);
    EXPECT_TRUE (answerer.answered);
    EXPECT_FALSE (okEnabledAtFirst);
    EXPECT_EQ (update.getInfoLabel()->getText(), "5.03 is the final firmware version. No future updates are planned.");
    EXPECT_EQ (record.releaseNotes, "Firmware 5.03\n\n- The last firmware for the Ostra.\n- Scene names keep their case.");
    EXPECT_EQ (launcher.opened, juce::StringArray{ OnlineSettings::supportPageAddress });

    juce::String text;
    int32_t major = 0, minor = 0;
    update.getLatestVersionText (text, major, minor);
    EXPECT_EQ (text, "5.03");

    struct Listener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } listener;

    update.addChangeListener (&listener);
    ASSERT_TRUE (update.startDownload (nullptr));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return update.isShowing() && update.getRecord().firmwareSize > 0; },
                                      timeoutMs));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return listener.messages > 0; },
                                      timeoutMs));

    if (auto* window = update.findParentComponentOfClass<juce::DialogWindow>())
        saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "firmware-download-progress.png");

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return listener.messages > 0; },
                                      timeoutMs));
    EXPECT_EQ (update.getDownloadResult(), 1);
    EXPECT_EQ (update.getDownloadedData(), firmware);
    EXPECT_FALSE (update.isShowing());
    update.removeChangeListener (&listener);
}

TEST_F (UpdateDialogs, closingTheFirmwareProgressWindowCancelsTheDownload)
{
    LocalHttpServer::Response slowFirmware;
    slowFirmware.body = installerBytes (400000);
    slowFirmware.chunkBytes = 2000;
    slowFirmware.chunkDelayMs = 50;
    server.setResponse ("/fw/slow.syx", slowFirmware);
    server.setText ("/rss/firmware/firmware.xml", "<rss><PRODUCT modelID=\"18\"><VERSION major=\"6\" compatibility=\"1\"><FIRMWARE url=\"" + server.getBaseAddress() + "fw/slow.syx\"/></VERSION></PRODUCT></rss>");

    OstraFirmwareUpdate update (&utilitySkin, 18, 5, 3, "5.03", &settings);
    EXPECT_EQ (firmwareAnswer (update).result, KELFirmwareUpdate::installableUpdate);

    struct Listener : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
        int messages = 0;
    } listener;

    update.addChangeListener (&listener);
    ASSERT_TRUE (update.startDownload (nullptr));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return update.findParentComponentOfClass<juce::DialogWindow>() != nullptr; },
                                      timeoutMs));
    update.findParentComponentOfClass<juce::DialogWindow>()->closeButtonPressed();

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return listener.messages > 0; },
                                      timeoutMs));
    EXPECT_EQ (update.getDownloadResult(), 2);
    EXPECT_TRUE (update.getDownloadedData().isEmpty());
    update.removeChangeListener (&listener);
}

TEST_F (UpdateDialogs, withoutASkinTheFirmwareCheckShowsNothingSkipCheckAsksNothingAndATrickleTimesOut)
{
    server.setText ("/rss/firmware/firmware.xml", "<rss><PRODUCT modelID=\"18\"><VERSION major=\"5\" revision=\"3\" eol=\"1\"/></PRODUCT></rss>");

    OstraFirmwareUpdate plain (nullptr, 18, 5, 3, "5.03", &settings);
    const auto answer = firmwareAnswer (plain);
    EXPECT_EQ (answer.result, KELFirmwareUpdate::nothingToDo);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (answer.feed.model, 18);

    settings.setValue ("FIRMWARE_UPDATE_SKIP_CHECK", true);
    const auto before = server.getRequestedPaths().size();
    OstraFirmwareUpdate skipped (nullptr, 18, 5, 3, "5.03", &settings);
    const auto skippedAnswer = firmwareAnswer (skipped);
    EXPECT_EQ (skippedAnswer.result, KELFirmwareUpdate::nothingNewer);
    EXPECT_EQ (skippedAnswer.feed.model, 0);
    EXPECT_EQ (server.getRequestedPaths().size(), before);

    // A firmware feed that trickles ends the check as timed out.
    juce::MemoryBlock longFeed (100000);
    longFeed.fillWith (' ');
    server.setResponse ("/rss/firmware/firmware.xml", LocalHttpServer::Response::trickling (longFeed));
    settings.setValue ("FIRMWARE_UPDATE_SKIP_CHECK", false);
    settings.setValue (OnlineSettings::timeoutKey, 1000);
    OstraFirmwareUpdate slow (nullptr, 18, 5, 3, "5.03", &settings);
    EXPECT_EQ (firmwareAnswer (slow).result, KELFirmwareUpdate::checkTimedOut);
}

TEST_F (UpdateDialogs, aFeedThatCouldNotBeReadIsSaidAsSuchByTheFirmwareCheckAsByTheProgramCheck)
{
    int closedPort = 0;
    {
        LocalHttpServer gone;
        closedPort = gone.getPort();
    }

    const auto respond = [this] (const LocalHttpServer::Response& response)
    {
        server.setResponse ("/rss/firmware/firmware.xml", response);
        server.setResponse ("/Ostra-Edit/ostra-edit.xml", response);
    };

    const auto bodyOf = [] (const juce::String& text)
    { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    const auto feedText = bodyOf ("<rss><PRODUCT modelID=\"18\"><VERSION major=\"9\" compatibility=\"1\"/></PRODUCT></rss>");

    LocalHttpServer::Response cut;
    cut.body = feedText;
    cut.cutAfterBytes = 10;

    LocalHttpServer::Response huge;
    huge.body = juce::MemoryBlock ((size_t) FeedReading::feedLimits().maxBytes + 4096, true);

    LocalHttpServer::Response failing;
    failing.status = 500;

    LocalHttpServer::Response notAFeed;
    notAFeed.body = bodyOf ("not a feed at all");

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int firmware, program;
    };

    const Case cases[] = {
        { "a redirect that is refused", [&]
          { respond (LocalHttpServer::Response::redirectTo ("ftp://127.0.0.1/feed.xml")); },
          KELFirmwareUpdate::serverUnreachable, KELAutoUpdate::serverUnreachable },
        { "redirects past the limit", [&]
          { server.setResponse ("/rss/firmware/firmware.xml", LocalHttpServer::Response::redirectTo ("/rss/firmware/firmware.xml"));
                                            server.setResponse ("/Ostra-Edit/ostra-edit.xml", LocalHttpServer::Response::redirectTo ("/Ostra-Edit/ostra-edit.xml")); },
          KELFirmwareUpdate::serverUnreachable, KELAutoUpdate::serverUnreachable },
        { "a reply cut mid-body", [&]
          { respond (cut); },
          KELFirmwareUpdate::feedUnreadable, KELAutoUpdate::feedUnreadable },
        { "a reply past the feeds' bound", [&]
          { respond (huge); },
          KELFirmwareUpdate::feedUnreadable, KELAutoUpdate::feedUnreadable },
        { "an error status", [&]
          { respond (failing); },
          KELFirmwareUpdate::feedUnreadable, KELAutoUpdate::feedUnreadable },
        { "no feed", [&]
          { respond (notAFeed); },
          KELFirmwareUpdate::feedUnreadable, KELAutoUpdate::feedUnreadable },
        { "no server", [&]
          { settings.setValue (OnlineSettings::serviceAddressKey, "http://127.0.0.1:" + juce::String (closedPort) + "/"); },
          KELFirmwareUpdate::serverUnreachable, KELAutoUpdate::serverUnreachable },
    };

    for (const auto& c : cases)
    {
        settings.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
        c.arrange();

        OstraFirmwareUpdate firmware (nullptr, 18, 5, 3, "5.03", &settings);
        EXPECT_EQ (firmwareAnswer (firmware).result, c.firmware) << c.what;

        OstraAutoUpdate program (nullptr, { 1, 3, 21 }, &settings);
        EXPECT_EQ (offerAnswer (program), c.program) << c.what;
    }

    // A feed that was read and names nothing for this unit has nothing newer for it.
    settings.setValue (OnlineSettings::serviceAddressKey, server.getBaseAddress());
    server.setText ("/rss/firmware/firmware.xml", "<rss><PRODUCT modelID=\"5\"><VERSION major=\"9\"/></PRODUCT></rss>");
    OstraFirmwareUpdate otherModel (nullptr, 18, 5, 3, "5.03", &settings);
    EXPECT_EQ (firmwareAnswer (otherModel).result, KELFirmwareUpdate::nothingNewer);
}
