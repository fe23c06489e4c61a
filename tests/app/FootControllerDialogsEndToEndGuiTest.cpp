/*
 * Runs the real editor and a separate simulator process side by side and checks both directions
 * between them: a choice in a drop-down has to arrive in the unit, and a change made on the unit
 * has to appear in the open dialog. Both sides work asynchronously, so the helpers keep the
 * message loop running while they poll for a value. The fixture starts the unit, then the editor,
 * and waits until it has settled before a test opens a page. Tests read the unit's value before
 * editing and choose a different one, so a match proves that the edit travelled.
 */
#include "EditorEndToEndFixture.h"

#include "layout/KELEffectParam.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "pages/footcontroller/PxHostedDialog.h"
#include "device/DeviceManagerThread.h"
#include "pages/footcontroller/FootswitchCtrl.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/footcontroller/PxSwitchEditor.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/MoxReadoutCtrl.h"

// The foot-controller configuration, devices and control-switch MIDI dialogs in the whole editor
// against ostra-sim as its own process: each shows what the unit holds, and each edit is read back
// from the unit.

class FootControllerDialogs : public EditorEndToEnd
{
protected:
    void SetUp() override
    {
        EditorEndToEnd::SetUp();

        // A fatal assertion or a skip in the base set-up only returns from that function, so it is
        // checked here before a process is started.
        if (IsSkipped() || HasFatalFailure())
            return;

        // The unit comes first so that the editor finds it when it starts. Settling last keeps
        // start-up reads from mixing with a test's own edits.
        ASSERT_TRUE (startUnit());
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());
    }

    /** Chooses a value in a drop-down as the player does in its menu: the chosen item goes to its page. */
    static void choose (KELPaintedDropDown& dropDown, int value)
    {
        // A failed assertion here leaves only this helper and the calling test goes on, so a
        // missing item shows up again in the caller's next check.
        ASSERT_TRUE (dropDown.selectByValue (value, true)) << "no item of value " << value;
    }

    /** The value of the item a list drop-down shows, -1 when it shows none. */
    static int shownValue (const KELPaintedDropDown& dropDown)
    {
        // The value is read through the selected index each time, so polling sees later changes.
        // An item whose own value is -1 could not be told from no selection.
        const auto* item = dropDown.getItem (dropDown.getSelectedIndex());
        return item != nullptr ? item->value : -1;
    }

    // Polls the unit until it reports exactly this value. A read without an answer gives an empty
    // optional, which equals no value and so counts as not yet. The exact float comparison suits
    // the whole numbers used here, such as 3.0f.
    static bool unitHolds (uint16_t blockId, uint16_t paramId, float value)
    {
        return runMessageLoopUntil ([&]
                                    { return parameterOnUnit (blockId, paramId) == std::optional<float> (value); },
                                    30000);
    }

    // The editor-side counterpart of unitHolds: it waits until the drop-down shows the value,
    // which may take a round trip to the unit.
    static bool shows (const KELPaintedDropDown& dropDown, int value)
    {
        return runMessageLoopUntil ([&]
                                    { return shownValue (dropDown) == value; },
                                    30000);
    }

    // Gives null both when the dialog has no control for the parameter and when that control is
    // not a drop-down, so callers assert on the result before using it.
    static MoxDropDownCtrl* dropDownOf (PxHostedDialog& dialog, uint16_t paramId)
    {
        return dynamic_cast<MoxDropDownCtrl*> (dialog.getControls().find (paramId));
    }
};

TEST_F (FootControllerDialogs, theConfigurationDialogEditsTheUnitsFootControllerSettings)
{
    auto& dialog = page<PxConfigDlg> (MainContentComponent::footConfigDialog);
    dialog.show();
    ASSERT_TRUE (dialog.isShowing());

    // Six section labels and the 22 settings of the layout's "Config" page.
    EXPECT_EQ (dialog.getControls().size(), 28);

    constexpr uint16_t holdTimeout = 77;
    auto* timeout = dropDownOf (dialog, holdTimeout);
    ASSERT_NE (timeout, nullptr);
    // A read without an answer counts as 0. Waiting for the dialog to show this value first makes
    // sure its initial read is over before the edit.
    const auto before = parameterOnUnit (1, holdTimeout).value_or (0.0f);
    ASSERT_TRUE (shows (*timeout, (int) before));

    // Picks a value the unit does not hold yet: 3 becomes 4, anything else becomes 3. Otherwise
    // the check below could pass without an edit.
    const int chosen = before == 3.0f ? 4 : 3;
    choose (*timeout, chosen);
    EXPECT_TRUE (unitHolds (1, holdTimeout, (float) chosen));

    // Changed on the unit's own panel, the dialog follows.
    ASSERT_TRUE (tellUnit ("param 1 77 1").startsWith ("ok"));
    // The 1 differs from both possible choices, 3 and 4, so the drop-down can only show it after
    // taking over the unit's change.
    EXPECT_TRUE (shows (*timeout, 1));
    keepPicture ("PxConfigDlg");

    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());
    // Closing empties the control list, from 28 to 0, so pointers taken from it earlier, such as
    // timeout, are not used past this point.
    EXPECT_EQ (dialog.getControls().size(), 0);
}

TEST_F (FootControllerDialogs, theDevicesDialogShowsTheAttachedDevicesAndEditsTheirStartup)
{
    auto& dialog = page<PxDevicesDlg> (MainContentComponent::footDevicesDialog);
    dialog.show();
    ASSERT_TRUE (dialog.isShowing());

    // Looks the readout up on each call, so polling also works while it is still to appear, and a
    // missing one gives a readable text instead of a null access.
    const auto versionOf = [&] (uint16_t paramId)
    {
        auto* readout = dialog.getControls().find (paramId);
        return readout != nullptr ? readout->valueText : juce::String ("(no readout)");
    };

    // Only this readout is waited for. The two below are read once, straight after it, so they
    // have to be filled by then.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return versionOf (5596) == "(not connected)"; },
                                      30000))
        << versionOf (5596);
    EXPECT_EQ (versionOf (5595), "Version 1.05");
    EXPECT_TRUE (versionOf (5594).startsWith ("Version ")) << versionOf (5594);

    constexpr uint16_t startupLayoutPx1 = 3617;
    auto* startup = dropDownOf (dialog, startupLayoutPx1);
    ASSERT_NE (startup, nullptr);
    const auto before = parameterOnUnit (1, startupLayoutPx1).value_or (0.0f);
    ASSERT_TRUE (shows (*startup, (int) before));
    // As in the configuration test, the choice differs from the value held: 4 becomes 5, anything
    // else becomes 4.
    const int chosen = before == 4.0f ? 5 : 4;
    choose (*startup, chosen);
    EXPECT_TRUE (unitHolds (1, startupLayoutPx1, (float) chosen));
    EXPECT_TRUE (shows (*startup, chosen));
    keepPicture ("PxDevicesDlg");

    click (*dialog.getCloseButton());
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FootControllerDialogs, theControlSwitchMidiDialogEditsTheSwitchTheUnitReports)
{
    auto& dialog = page<PxCsMidiDlg> (MainContentComponent::switchMidiDialog);
    dialog.open();
    ASSERT_TRUE (dialog.isShowing());

    auto* selector = dialog.getControlSwitchSelector();
    ASSERT_NE (selector, nullptr);
    // Selector values count from 0, so 0 is CS1 and the 2 chosen below is CS3.
    ASSERT_TRUE (shows (*selector, 0));

    // Choosing CS3 goes to the unit; the cells follow once the unit reports it.
    choose (*selector, 2);
    // The unit is checked before the cells, because they are rebound only after its report. Until
    // getBoundSwitch gives 2, the cells still belong to the earlier switch.
    ASSERT_TRUE (unitHolds (1, PxCsMidiDlg::selectorParam, 2.0f));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialog.getBoundSwitch() == 2; },
                                      30000));
    // The cell's parameter depends on the bound switch, then on the command and the cell within
    // it, so this shows that the cells really moved to CS3.
    EXPECT_EQ (dialog.getCommandCell (0, 0)->paramId, PxCsMidiDlg::cellParam (2, 0, 0));

    // A command's type: "none" leaves its other cells disabled, a type with a controller enables them.
    auto* type = dialog.getCommandCell (0, 0);
    ASSERT_TRUE (shows (*type, 0));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! dialog.getCommandCell (0, 2)->isEnabled(); },
                                      30000));
    choose (*type, 1);
    EXPECT_TRUE (unitHolds (1, PxCsMidiDlg::cellParam (2, 0, 0), 1.0f));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return dialog.getCommandCell (0, 2)->isEnabled(); },
                                      30000));

    auto* channel = dialog.getCommandCell (0, 1);
    choose (*channel, 9);
    EXPECT_TRUE (unitHolds (1, PxCsMidiDlg::cellParam (2, 0, 1), 9.0f));
    EXPECT_TRUE (shows (*channel, 9));
    keepPicture ("PxCsMidiDlg");

    // Reset asks about the switch the cells show, and resets that switch's commands on the unit.
    dialogs.okCancelAnswer = true;
    // The answer has to be in place before this call, since the question is already recorded when
    // it returns.
    dialog.confirmReset();
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes.back().title, "Ostra-Edit");
    EXPECT_EQ (dialogs.okCancelBoxes.back().text, "Reset all the commands for CS3 External MIDI?");
    // The type was set to 1 above, so reading 0 shows that the reset reached the unit. Only then
    // does the selector's unchanged 2 mean anything.
    EXPECT_TRUE (unitHolds (1, PxCsMidiDlg::cellParam (2, 0, 0), 0.0f));
    EXPECT_TRUE (unitHolds (1, PxCsMidiDlg::selectorParam, 2.0f)) << "the selector is not reset";

    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (FootControllerDialogs, theLayoutEditorsButtonsOpenTheDialogs)
{
    ASSERT_TRUE (perform (2406));
    auto& layoutEditor = page<PxSwitchEditor> (MainContentComponent::switchEditor);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return layoutEditor.isShowing(); },
                                      30000));

    // Pairs each button's name with the page it has to open. The dialogs have different types, so
    // the loop handles them as plain components and looks only at their visibility.
    const struct
    {
        const char* button;
        MainContentComponent::PageSlot dialog;
    } cases[] = { { "btnDevices", MainContentComponent::footDevicesDialog },
                  { "btnFSConfig", MainContentComponent::footConfigDialog },
                  { "btnCsMidi", MainContentComponent::switchMidiDialog } };

    for (const auto& c : cases)
    {
        auto* button = dynamic_cast<juce::Button*> (layoutEditor.findWidget (c.button));
        ASSERT_NE (button, nullptr) << c.button;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return button->isEnabled(); },
                                          30000))
            << c.button << ": the page takes input once it has read the unit";
        // A triggered click is delivered as a message, hence the wait for the dialog. Each dialog
        // is closed again before the next button is tried.
        button->triggerClick();
        auto& dialog = page<juce::Component> (c.dialog);
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return dialog.isShowing(); },
                                          30000))
            << c.button;
        ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey))) << c.button;
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! dialog.isVisible(); },
                                          30000))
            << c.button;
    }
}

TEST_F (FootControllerDialogs, aPerPresetPlaceholdersEditOpensItsSwitchInThePerPresetEditor)
{
    // Switch 1 of layout 1 taps the per-preset placeholder of per-preset switch 6.
    ASSERT_TRUE (tellUnit ("switch 1 1 tap 9 0").startsWith ("ok"));
    ASSERT_TRUE (tellUnit ("param 199 324 6").startsWith ("ok"));

    ASSERT_TRUE (perform (2406));
    auto& layoutEditor = page<PxSwitchEditor> (MainContentComponent::switchEditor);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return layoutEditor.isShowing(); },
                                      30000));
    auto* polling = application->getSingletons()->getDeviceManager()->getPollingThread();
    ASSERT_NE (polling, nullptr);
    EXPECT_TRUE (polling->isStatePollingHeld()) << "no block states are read while the layout editor shows";
    auto* edit = dynamic_cast<juce::Button*> (layoutEditor.findWidget ("btnTapPPEdit"));
    ASSERT_NE (edit, nullptr);
    // All three conditions must hold together: the tap function reads 9, as sent to the unit
    // above, and the button is both visible and enabled.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shownValue (*layoutEditor.getFunctionDropDown (true, 0)) == 9 && edit->isShowing() && edit->isEnabled(); },
                                      30000))
        << "shown for a per-preset placeholder";
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return layoutEditor.getTile (0)->getLabelText (FootswitchCtrl::labelTapFunction) == "PP#6"; },
                                      30000))
        << layoutEditor.getTile (0)->getLabelText (FootswitchCtrl::labelTapFunction);

    edit->triggerClick();
    auto& perPreset = page<PPSwitchEditor> (MainContentComponent::perPresetSwitchEditor);
    // The unit and the PP#6 label count switches from 1 while getSelectedSwitch counts from 0, so
    // switch 6 is expected as 5.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return perPreset.isShowing() && perPreset.getSelectedSwitch() == 5; },
                                      30000))
        << perPreset.getSelectedSwitch();
    EXPECT_EQ (perPreset.getViewMode(), 1);
    EXPECT_FALSE (layoutEditor.isVisible());
    // Leaving the layout editor has to release the hold seen above, so that block states are read
    // again.
    EXPECT_FALSE (application->getSingletons()->getDeviceManager()->getPollingThread()->isStatePollingHeld());
}
