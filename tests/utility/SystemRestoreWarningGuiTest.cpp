#include "../device/SimulatedJobFixture.h"
#include "../widgets/WidgetTestHost.h"

#include "device/TransactionReaper.h"
#include "sim/SystemFileContents.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "support/TempUserFolders.h"
#include "support/WindowSystemEvents.h"
#include "utility/NorvaneBotDialog.h"
#include "utility/UtilityTestSupport.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/KELMultiLineLabelComponent.h"

#include <gtest/gtest.h>

// A system backup made and restored as the player does it, in the utility's real window against
// the simulated unit: whatever the restore changes on the unit is named by the warning the player
// confirms, and by the backup's own description.

namespace
{
    constexpr int restoreWaitMs = 60000;

    class SystemRestoreWarningGui : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            unit->getState().setParameter (1, 0, 83, 1.0f); // the unit counts its presets from 1
            device.createPanel (*skin);
            window = std::make_unique<NorvaneBotDialog> (engine.get(), skin.get());
            window->addDevice (device);
            window->setTransferFolder (false, backups.getFolder().getFullPathName());
            host.setSize (NorvaneBotDialog::panelWidth, NorvaneBotDialog::panelHeight);
            host.addAndMakeVisible (*window);

            dialogs.popupMenuAnswer = OstraDevice::modelByte;
            click (window->ddDevice.get());
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return window->isConnected() && window->isSysInfoOk() && device.getPresetNumberBase() == 1; },
                                              restoreWaitMs));
        }

        void TearDown() override
        {
            device.dismissPanel();

            if (window != nullptr)
                host.removeChildComponent (window.get());

            window.reset();
            runMessageLoopUntil ([]
                                 { return TransactionReaper::getNumWaiting() == 0; },
                                 restoreWaitMs);
            SimulatedUnitFixture::TearDown();
        }

        /** A click on a control of the window once its timer has brought the controls in line with its state. */
        void click (juce::Component* component)
        {
            ASSERT_NE (component, nullptr);
            const auto target = window->getTimerTicks() + 2u;
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return window->getTimerTicks() >= target; },
                                              restoreWaitMs));
            ASSERT_TRUE (drainMessageQueue());
            host.clickOn (*component);
            ASSERT_TRUE (drainMessageQueue());
        }

        /** A click where the player sees the component, through the window system: it goes to whichever window is there. */
        void clickOnScreen (juce::Component* component)
        {
            ASSERT_NE (component, nullptr);
            const auto centre = component->getScreenBounds().getCentre();
            ASSERT_TRUE (clickThroughWindowSystem (centre.x, centre.y));
            ASSERT_TRUE (drainMessageQueue());
        }

        bool ended() { return ! window->isBusy() && ! window->messagePending && ! dialogs.messageBoxes.empty(); }

        TempUserFolders folders;
        TempFolder backups;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement{ dialogs };
        ScopedModelByte model{ 0x10 };
        std::unique_ptr<SkinManager> skin = loadUtilitySkin();
        OstraDevice device;
        WidgetTestHost host;
        std::unique_ptr<NorvaneBotDialog> window;
    };
} // namespace

TEST_F (SystemRestoreWarningGui, theWarningNamesEverythingTheRestoreReplaces)
{
    auto& state = unit->getState();
    ASSERT_TRUE (SystemFileContents::setUpForBackup (state));

    // The settings backed up: Receive, Begin, only the system option, OK.
    click (window->btnTabRecv.get());
    click (window->btnBegin.get());
    auto& options = *device.getBackupDialog();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return options.isShowing(); },
                                      restoreWaitMs));
    click (options.deselectAllButton.get());
    click (options.SystemToggle.get());
    ASSERT_TRUE (options.SystemToggle->getToggleState());
    const auto description = options.SystemToggle->getButtonText() + " " + options.SystemDescription->getText();
    EXPECT_TRUE (saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "SystemRestore-backup-options.png").existsAsFile());
    click (options.getOkayButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ended(); },
                                      restoreWaitMs));
    ASSERT_TRUE (dialogs.messageBoxes.back().text.startsWith ("Backup complete.\n\nSaved in "));
    ASSERT_EQ (window->writtenBackupFiles.size(), 1);
    const juce::File backup (window->writtenBackupFiles[0]);

    // Afterwards the player names songs and a setlist, and changes the settings and a preset.
    ASSERT_TRUE (SystemFileContents::changeEverything (state));
    const auto before = state.getUnitValues();
    const auto presetBefore = state.getPreset (3);

    // The file sent: Send, Browse (the file chosen), Begin; the warning shows in its own window.
    dialogs.messageBoxes.clear();
    dialogs.fileChoiceAnswer = backup;
    click (window->btnTabSend.get());
    click (window->btnBrowse.get());
    ASSERT_EQ (window->sendFileKind, (uint32_t) nbFileKind::systemBackup);
    click (window->btnBegin.get());

    auto& system = device.sendPanels.system;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return system.component->isShowing() && device.getPanelWindow() != nullptr; },
                                      restoreWaitMs));
    auto* panelWindow = device.getPanelWindow();
    EXPECT_EQ (panelWindow->getName(), "Transmit System File");
    EXPECT_EQ (system.labelFileName->getText(), backup.getFileName());
    const auto warning = system.labelInfo->getText();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (saveScreenshot (panelWindow->createComponentSnapshot (panelWindow->getLocalBounds()), "SystemRestore-warning.png").existsAsFile());

    clickOnScreen (system.btnSend.get());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ended(); },
                                      restoreWaitMs));
    EXPECT_EQ (dialogs.messageBoxes.back().text, "Transfer complete!\nPlease reboot the Ostra.");
    ASSERT_TRUE (unit->waitUntilIdle (30000));

    // Read back from the unit: everything the restore changed is named by the warning and by the
    // backup's description, and it changed something.
    auto changedWords = SystemFileContents::wordsForChanges (before, state.getUnitValues());
    EXPECT_FALSE (changedWords.empty());

    if (state.getUnitName() != "Changed Rig")
        changedWords.insert ("Global"); // the unit's name is one of its global settings

    for (const auto& word : changedWords)
    {
        EXPECT_TRUE (warning.containsIgnoreCase (word)) << "the restore replaced " << word << " values; the warning: " << warning;
        EXPECT_TRUE (description.containsIgnoreCase (word)) << "the restore replaced " << word << " values; the backup: " << description;
    }

    // What the warning says it does not overwrite is as it was.
    EXPECT_TRUE (warning.contains ("does NOT overwrite presets or firmware"));
    EXPECT_TRUE (state.getPreset (3) == presetBefore);
    EXPECT_EQ (state.getUnitName(), "Backed Up Rig");
    EXPECT_EQ (SimulatedSetlists::getName (state, SimulatedSetlists::firstSongName + 5 * 39), "Closer");
    EXPECT_EQ (SimulatedSetlists::getName (state, SimulatedSetlists::firstSetlistName + 5), "Friday Gig");
}
