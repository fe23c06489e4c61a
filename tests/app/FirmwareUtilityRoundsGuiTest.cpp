#include "ApplicationTestSupport.h"
#include "NorvaneBotSessionSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/OstraSingletonContainer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedFrontPanel.h"
#include "utility/NorvaneBotSettings.h"

// Norvane-Bot opened and closed again and again in one editor: after every closing the editor
// has its ports back and follows the unit, whatever the utility did and however it was closed.

namespace
{
    constexpr int waitMs = 30000;

    class FirmwareUtilityRounds : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }

        /**
            Started and connected, with the start-up reads done and the editor's ports noted. The
            utility's firmware feed check is switched off in its own settings: these rounds are about
            its window and the editor's ports, and the check has tests of its own.
        */
        void startWithUnit()
        {
            {
                juce::InterProcessLock lock ("Prefs Lock");
                NorvaneBotSettings utilitySettings;
                utilitySettings.setStorageParameters (NorvaneBotDialog::makeSettingsOptions (&lock));
                ASSERT_NE (utilitySettings.getUserSettings(), nullptr);
                utilitySettings.getUserSettings()->setValue ("FIRMWARE_UPDATE_SKIP_CHECK", true);
                ASSERT_TRUE (utilitySettings.saveIfNeeded());
            }

            start();
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return editorFollowsTheUnit(); },
                                              waitMs));
            services().getEngine()->getPortIdentifier (true, editorInput);
            services().getEngine()->getPortIdentifier (false, editorOutput);
            editorModel = SysExCodec::currentModel.load();
        }

        bool editorFollowsTheUnit()
        {
            return window().isConnectedToUnit() && services().getDeviceManager()->isVersionValid() && services().getCommandTarget()->isReady();
        }

        /** F10 ("Norvane-Bot..."), as the main window's peer receives it. */
        bool pressF10()
        {
            auto* peer = window().getPeer();
            return peer != nullptr && peer->handleKeyPress (juce::KeyPress (juce::KeyPress::F10Key));
        }

        /** The number of the preset the editor shows, or -1 while it shows none. */
        int presetShown()
        {
            auto* manager = services().getDeviceManager();
            const juce::ScopedLock scope (manager->getPresetLock());
            return manager->isPresetValid() ? (int) manager->getPresetBlockList().getPresetNumber() : -1;
        }

        bool shownContaining (const juce::String& part) const
        {
            return std::any_of (dialogs.messageBoxes.begin(), dialogs.messageBoxes.end(), [&] (const auto& box)
                                { return box.text.contains (part); });
        }

        /** While the utility is open it has the editor's ports, and the editor's polling rests. */
        NorvaneBotSession::Step editorStandsAside()
        {
            return { "the editor standing aside", [this] (NorvaneBotDialog&)
                     {
                         juce::String input, output;
                         services().getEngine()->getPortIdentifier (true, input);
                         services().getEngine()->getPortIdentifier (false, output);
                         EXPECT_EQ (input, editorInput);
                         EXPECT_EQ (output, editorOutput);

                         auto* settings = services().getSettings();
                         return settings->blockListPeriodMs.load() == 0 && settings->blockStatePeriodMs.load() == 0;
                     } };
        }

        /** The settings backed up into the folder, told complete. */
        std::vector<NorvaneBotSession::Step> backUp (const juce::File& folder)
        {
            using namespace NorvaneBotSession;
            return { { "Receive mode", [folder] (NorvaneBotDialog& u)
                       {
                           u.setTransferFolder (false, folder.getFullPathName());
                           u.buttonClicked (u.btnTabRecv.get());
                           return ! u.sendMode;
                       } },
                     { "the backup options", [] (NorvaneBotDialog& u)
                       {
                           u.buttonClicked (u.btnBegin.get());
                           return u.backupPanel != nullptr && u.backupPanel->isShowing();
                       } },
                     { "the backup begun", [] (NorvaneBotDialog& u)
                       {
                           auto& options = *ostraOf (u)->getBackupDialog();
                           options.selectMode (true, false, false, false);
                           options.changeAllOptions (0);
                           options.SystemToggle->setToggleState (true, juce::dontSendNotification);
                           options.buttonClicked (options.getOkayButton());
                           return u.isBusy();
                       } },
                     finished ("the backup"),
                     { "the backup said complete", [this] (NorvaneBotDialog& u)
                       {
                           // It says where the file went.
                           return u.btnBegin->isEnabled() && u.writtenBackupFiles.size() == 1 && shownContaining ("Backup complete.\n\nSaved in " + juce::File (u.writtenBackupFiles[0]).getParentDirectory().getFullPathName() + ":\n" + juce::File (u.writtenBackupFiles[0]).getFileName());
                       } } };
        }

        /** A firmware image of the installed version sent, and the programming notice shown. */
        std::vector<NorvaneBotSession::Step> sendFirmware (const juce::File& image)
        {
            using namespace NorvaneBotSession;
            return { { "the firmware file chosen", [image] (NorvaneBotDialog& u)
                       {
                           u.selectSendFile (image.getFullPathName());
                           return u.sendFileKind == (uint32_t) nbFileKind::firmware;
                       } },
                     { "the firmware file sent", [] (NorvaneBotDialog& u)
                       {
                           u.buttonClicked (u.btnBegin.get());
                           return u.isBusy();
                       } },
                     finished ("the firmware update"),
                     { "the programming notice", [this] (NorvaneBotDialog& u)
                       { return u.btnBegin->isEnabled() && shownContaining ("may need time to process and program the new firmware"); } } };
        }

        juce::String editorInput, editorOutput;
        uint8_t editorModel = 0;
    };
} // namespace

TEST_F (FirmwareUtilityRounds, theUtilityOpensAndClosesTwentyTimesAndAfterEachTheEditorFollowsTheUnitAgain)
{
    using namespace NorvaneBotSession;
    ASSERT_NO_FATAL_FAILURE (startWithUnit());
    auto& engine = *services().getEngine();
    auto& identity = *services().getDeviceManager();

    const auto installed = identity.getFirmwareVersion();
    const auto image = folders.getRoot().getChildFile ("ostra-same-version.syx");
    const auto data = firmwareImage ((int) installed.major & ~0x40, (int) installed.minor);
    ASSERT_TRUE (image.replaceWithData (data.getData(), data.getSize()));

    enum Activity
    {
        nothing,
        backup,
        firmware,
        numActivities
    };

    const char* activityNames[] = { "nothing", "a backup", "a firmware send" };
    const std::pair<const char*, Closer> closers[] = { { "its close button", closeWithItsButton }, { "Escape", closeWithEscape } };
    constexpr int rounds = 20;

    for (int round = 0; round < rounds; ++round)
    {
        const auto activity = (Activity) (round % numActivities);
        const auto& [closedBy, closer] = closers[(size_t) round % std::size (closers)];
        SCOPED_TRACE (juce::String::formatted ("round %d: ", round + 1) + activityNames[activity] + ", closed with " + closedBy);
        dialogs.messageBoxes.clear();

        std::vector<Step> steps{ connected(), editorStandsAside() };

        if (activity == backup)
        {
            const auto folder = folders.getRoot().getChildFile ("Backups-" + juce::String (round));
            ASSERT_TRUE (folder.createDirectory());

            for (auto& step : backUp (folder))
                steps.push_back (std::move (step));
        }
        else if (activity == firmware)
        {
            for (auto& step : sendFirmware (image))
                steps.push_back (std::move (step));
        }

        if (round == 0)
            steps.push_back ({ "the picture", [] (NorvaneBotDialog& u)
                               { return keepWindow (u, "NorvaneBot-rounds-open"); } });

        Script script (content(), std::move (steps), waitMs, closer);

        // The editor refuses its commands while it reads from the unit (the preset chosen at the end of
        // the round before may still be read): F10 is pressed again until it is taken, as a player does.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return pressF10(); },
                                          waitMs));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return script.hasClosed(); },
                                          4 * waitMs))
            << "the utility never closed (" << (script.failedStep.isEmpty() ? juce::String ("no step timed out") : "not done: " + script.failedStep) << ")";
        ASSERT_TRUE (script.failedStep.isEmpty()) << "not done in the utility: " << script.failedStep;

        // Closed, nothing of it is left, and the editor has its ports and its model back.
        EXPECT_EQ (content().getFirmwareUtility(), nullptr);
        EXPECT_EQ (dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()), nullptr);
        juce::String input, output;
        engine.getPortIdentifier (true, input);
        engine.getPortIdentifier (false, output);
        EXPECT_EQ (input, editorInput);
        EXPECT_EQ (output, editorOutput);
        EXPECT_EQ (SysExCodec::currentModel.load(), editorModel);

        // It identifies the unit anew and follows it: a preset chosen on the unit's panel shows.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return editorFollowsTheUnit(); },
                                          waitMs));
        const int chosen = 10 + round;
        ASSERT_TRUE (SimulatedFrontPanel (unit->getState()).changePreset (chosen));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return presetShown() == chosen; },
                                          waitMs))
            << "the editor shows preset " << presetShown();
    }
}

TEST_F (FirmwareUtilityRounds, quittingWithTheUtilityOpenInTheMiddleOfABackupTakesItDownAndGivesTheEditorsPortsBack)
{
    using namespace NorvaneBotSession;
    ASSERT_NO_FATAL_FAILURE (startWithUnit());
    const auto folder = folders.getRoot().getChildFile ("Backups");
    ASSERT_TRUE (folder.createDirectory());

    // The player quits while the utility is open and its backup waits for the unit, which has
    // stopped answering.
    bool backupWaiting = false;
    juce::Component::SafePointer<juce::Component> utilityWindow;
    auto script = std::make_unique<Script> (content(),
                                            std::vector<Step>{ connected(),
                                                               { "the backup begun", [&] (NorvaneBotDialog& u)
                                                                 {
                                                                     u.setTransferFolder (false, folder.getFullPathName());
                                                                     u.buttonClicked (u.btnTabRecv.get());
                                                                     u.buttonClicked (u.btnBegin.get());
                                                                     unit->setSilent (true);
                                                                     auto& options = *ostraOf (u)->getBackupDialog();
                                                                     options.selectMode (true, false, false, false);
                                                                     options.changeAllOptions (0);
                                                                     options.SystemToggle->setToggleState (true, juce::dontSendNotification);
                                                                     options.buttonClicked (options.getOkayButton());
                                                                     utilityWindow = u.getTopLevelComponent();
                                                                     return u.isBusy();
                                                                 } },
                                                               { "the unit asked for the backup", [&] (NorvaneBotDialog& u)
                                                                 {
                                                                     backupWaiting = u.isBusy() && u.backupRequest != nullptr;
                                                                     return false;
                                                                 } } },
                                            waitMs);
    ASSERT_TRUE (pressF10());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return backupWaiting; },
                                      waitMs));
    ASSERT_NE (content().getFirmwareUtility(), nullptr);
    ASSERT_NE (utilityWindow, nullptr);
    script.reset();

    application->systemRequestedQuit();
    EXPECT_EQ (application->quitRequests, 1);
    application->shutdown();

    // Everything of the utility went with the main window, and the engine speaks for the editor's
    // model again (the shutdown has closed its ports since).
    EXPECT_EQ (utilityWindow, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (SysExCodec::currentModel.load(), editorModel);
    EXPECT_FALSE (services().getEngine()->isInputOpen());

    // What the framework still had queued for the closed windows finds nothing to act on.
    auto flushed = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([flushed]
                                     { *flushed = true; });
    EXPECT_TRUE (runMessageLoopUntil ([flushed]
                                      { return *flushed; },
                                      waitMs));
    application.reset();
}
