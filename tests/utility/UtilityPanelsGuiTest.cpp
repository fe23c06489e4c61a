/*
 * Drives the utility's backup options, file send panels and firmware check box with simulated
 * clicks and typed text, and checks their state, messages and drawing. The backup tests share a
 * rig that shows the panel in a host window, counts its OK and Cancel callbacks and records
 * message boxes. Queued messages are run before results are read, since showing a window or
 * handling a click can finish later. The send panels are tested on the device itself, first drawn
 * in a host, then as modal windows whose result arrives through a callback.
 */
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "utility/UtilityTestSupport.h"
#include "utility/nbFirmwarePanelLnF.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/dropdowns/KELPaintedDropDown.h"
#include "widgets/readouts/KELSpinControl.h"
#include "widgets/buttons/RectTextButton.h"
#include "widgets/WidgetTestHost.h"

namespace
{
    /** The backup options panel of a skinned Ostra device, in a window of its own. */
    struct BackupPanelRig
    {
        // The host shows the panel at its origin, so positions in the panel and in the host are
        // the same. The constructor returns once the panel is showing and the queue is empty, so a
        // test can click at once.
        BackupPanelRig()
        {
            host.setSize (550, 465);
            panel().setTopLeftPosition (0, 0);
            host.addAndMakeVisible (panel());
            panel().setListener (&listener);
            EXPECT_TRUE (runMessageLoopUntil ([this]
                                              { return panel().isShowing(); },
                                              30000));
            EXPECT_TRUE (drainMessageQueue());
        }

        // Takes the panel out of the host first, because it comes from the unit and the host only
        // shows it.
        ~BackupPanelRig() { host.removeChildComponent (&panel()); }

        OstraBackupDialog& panel() { return unit.dialog(); }

        BackupSelection selection()
        {
            // Fields the panel leaves alone keep their defaults, so a test can compare the whole
            // selection with one it has filled in itself.
            BackupSelection s;
            panel().getSelection (s);
            return s;
        }

        void click (juce::Component& component)
        {
            // Draining the queue lets whatever the click posted take effect before the caller
            // checks a result.
            host.clickOn (component);
            EXPECT_TRUE (drainMessageQueue());
        }

        // Counts the answers instead of acting on them, so the panel stays in the host after OK or
        // Cancel and can be clicked again.
        struct Listener : nbPanel::Listener
        {
            void panelOkayClicked() override { ++okays; }
            void panelCancelClicked() override { ++cancels; }
            void panelSendData (const juce::MemoryBlock&) override {}
            void panelCancelTransfer() override {}
            int okays = 0, cancels = 0;
        };

        SkinnedOstraDevice unit;
        RecordingDialogService dialogs;
        // Must follow dialogs, which it refers to: members are destroyed in reverse order, so the
        // replacement ends while the service still exists.
        DialogService::ScopedReplacement replacement{ dialogs };
        Listener listener;
        WidgetTestHost host;
    };

    // The image covers the component's local bounds, so pixel positions in it are the component's
    // own coordinates.
    juce::Image snapshotOf (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds());
    }
} // namespace

// Checks the panel as first shown: the whole backup is chosen, the single-item fields are off, and
// the skin's colours are found at fixed points.
TEST (UtilityPanelsGui, theBackupOptionsStartWithEverythingToBackUpAndAreDrawnFromTheSkin)
{
    BackupPanelRig rig;
    auto& p = rig.panel();

    ASSERT_NE (p.BackUpAllToggle, nullptr);
    EXPECT_TRUE (p.BackUpAllToggle->getToggleState());

    for (auto* option : p.getAllOptions())
    {
        ASSERT_NE (option, nullptr);
        EXPECT_TRUE (option->getToggleState());
        EXPECT_TRUE (option->isEnabled());
    }

    EXPECT_FALSE (p.UserCabBankCombo->isEnabled());
    EXPECT_EQ (p.UserCabBankCombo->getText(), "USER");
    // Presets count from 0 until a base is set. A bank holds 128, so the third runs from 2 * 128 =
    // 256 to 383.
    EXPECT_EQ (p.PresetBankCToggle->getButtonText(), "Preset Bank C (256-383)");
    EXPECT_NE (p.getOkayButton(), nullptr);
    EXPECT_NE (p.getCancelButton(), nullptr);

    const auto picture = snapshotOf (p);
    // Exact colours at three points inside the 550 x 465 panel. A skin change that moves or
    // recolours what lies there fails here.
    EXPECT_EQ (picture.getPixelAt (5, 440), juce::Colour (0xFFB0B0B0));
    EXPECT_EQ (picture.getPixelAt (275, 252), juce::Colour (0xFF000000));
    EXPECT_EQ (picture.getPixelAt (10, 252), juce::Colour (0xFFD2D2D2));
    EXPECT_TRUE (saveScreenshot (picture, "BackupOptionsPanel.png").existsAsFile());

    // OK gets through to the listener because something is selected; the next test covers the
    // empty choice.
    rig.click (*p.getOkayButton());
    EXPECT_EQ (rig.listener.okays, 1);
    rig.click (*p.getCancelButton());
    EXPECT_EQ (rig.listener.cancels, 1);
}

TEST (UtilityPanelsGui, theSelectionButtonsChangeTheOptionsAndAnEmptyChoiceIsRefused)
{
    BackupPanelRig rig;
    auto& p = rig.panel();

    // Switching off one bank gives a mixed selection, which shows that inverting works per option:
    // B goes off, on, off while A goes on, off, on. A button that set all options alike would
    // fail.
    p.PresetBankBToggle->setToggleState (false, juce::dontSendNotification);
    rig.click (*p.invertSelectionButton);
    rig.click (*p.invertSelectionButton);
    EXPECT_FALSE (p.PresetBankBToggle->getToggleState());
    EXPECT_TRUE (p.PresetBankAToggle->getToggleState());

    rig.click (*p.deselectAllButton);
    for (auto* option : p.getAllOptions())
        EXPECT_FALSE (option->getToggleState());

    // With nothing selected, OK must show one message and leave the listener uncalled, so no empty
    // backup can start.
    rig.click (*p.getOkayButton());
    EXPECT_EQ (rig.listener.okays, 0);
    ASSERT_EQ (rig.dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (rig.dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (rig.dialogs.messageBoxes[0].text, "Please choose one or more options under \"Back up the Ostra.\"");

    rig.click (*p.selectAllButton);
    // Compared as a whole, so a single preset or cab left selected beside the six groups would
    // fail too.
    BackupSelection all;
    all.bankA = all.bankB = all.bankC = all.bankD = all.system = all.userCabBank = 1;
    EXPECT_EQ (rig.selection(), all);
}

// A click on a greyed field has to switch to the mode it belongs to, and each switch must end the
// mode before it.
TEST (UtilityPanelsGui, clicksOnTheDisabledFieldsChooseTheirModes)
{
    BackupPanelRig rig;
    auto& p = rig.panel();

    // The click goes to the overlay of the number editor, not to the editor itself. It must choose
    // the single preset and disable the bank options.
    rig.click (p.PresetSpinControl->getEditorOverlay());
    EXPECT_TRUE (p.PresetToggle->getToggleState());
    EXPECT_FALSE (p.BackUpAllToggle->getToggleState());
    EXPECT_FALSE (p.PresetBankAToggle->isEnabled());
    EXPECT_EQ (rig.selection().individualPreset, 1);

    rig.click (*p.UserCabBankCombo);
    EXPECT_TRUE (p.UserCabToggle->getToggleState());
    EXPECT_FALSE (p.PresetToggle->getToggleState());
    EXPECT_TRUE (p.UserCabBankCombo->isEnabled());

    rig.click (*p.PresetCurrentToggle);
    // Only the current preset is set in the expected value, so any trace of the user cab mode
    // chosen just before would show up.
    BackupSelection current;
    current.currentPreset = 1;
    EXPECT_EQ (rig.selection(), current);
    EXPECT_TRUE (saveScreenshot (snapshotOf (p), "BackupOptionsPanelCurrentPreset.png").existsAsFile());
}

// Covers two separate steps: changing the number base corrects what is already in the field, and
// canAccept refuses what is typed afterwards.
TEST (UtilityPanelsGui, numbersAreCheckedAgainstTheirRanges)
{
    BackupPanelRig rig;
    auto& p = rig.panel();

    struct Case
    {
        int base;
        juce::String typed;
        juce::String shownAfterBase;
        bool accepted;
    };

    // A number outside the new range, or an empty field, becomes the lowest number rather than the
    // nearest: with base 0 the range is 0 to 511, and 512 turns into 0. Numbers inside the range
    // stay as typed.
    const Case presetCases[] = {
        { 1, "0", "1", true },
        { 1, "512", "512", true },
        { 0, "512", "0", true },
        { 0, "", "0", true },
        { 0, "511", "511", true },
    };

    for (const auto& c : presetCases)
    {
        SCOPED_TRACE (c.typed);
        p.selectMode (false, true, false, false);
        // The text has to be set before the base, since it is the base change that corrects it.
        // The order also carries the base from one case to the next, so 512 is first valid with
        // base 1 and then too high with base 0.
        p.PresetSpinControl->getEditor().setText (c.typed);
        p.setPresetNumberBase (c.base);
        EXPECT_EQ (p.PresetSpinControl->getEditor().getText(), c.shownAfterBase);
        EXPECT_EQ (p.canAccept(), c.accepted);
    }

    EXPECT_EQ (p.PresetBankAToggle->getButtonText(), "Preset Bank A (0-127)");
    p.setPresetNumberBase (1);
    // With base 1 the last bank starts at 3 * 128 + 1 = 385 and ends at 512.
    EXPECT_EQ (p.PresetBankDToggle->getButtonText(), "Preset Bank D (385-512)");

    rig.dialogs.messageBoxes.clear();
    // Typed after the base was set, so nothing has corrected it and canAccept must refuse it with
    // a message. The boxes are cleared first so that the count is of this attempt alone.
    p.PresetSpinControl->getEditor().setText ("600");
    EXPECT_FALSE (p.canAccept());
    ASSERT_EQ (rig.dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (rig.dialogs.messageBoxes[0].text, "Please enter a valid preset number between 1 and 512");

    // The field shows the slot in the bank, while the selection holds the cab's number, which is
    // 2048 higher: slot 1 gives 2049 and slot 1024 gives 3072.
    const std::pair<juce::String, int> cabCases[] = { { "1", 2049 }, { "1024", 3072 } };

    for (const auto& [typed, number] : cabCases)
    {
        p.selectMode (false, false, false, true);
        p.UserCabSlotSpin->getEditor().setText (typed);
        EXPECT_TRUE (p.canAccept());
        EXPECT_EQ (rig.selection().userCabNumber, number);
        EXPECT_EQ (rig.selection().individualUserCab, 1);
    }

    rig.dialogs.messageBoxes.clear();
    // One past the last slot, so the upper limit itself is tested from both sides together with
    // the 1024 above.
    p.UserCabSlotSpin->getEditor().setText ("1025");
    EXPECT_FALSE (p.canAccept());
    ASSERT_EQ (rig.dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (rig.dialogs.messageBoxes[0].text, "Please enter a valid user cab number between 1 and 1024");
}

TEST (UtilityPanelsGui, theFileSendPanelsAreBuiltFromTheSkin)
{
    SkinnedOstraDevice unit;
    auto& panels = unit.device.sendPanels;

    struct Expected
    {
        nbSendPanel* panel;
        const char* name;
        int height;
        const char* screenshot;
    };

    const Expected expected[] = {
        { &panels.system, "System Dialog", 285, "SendFileSystemPanel.png" },
        { &panels.bank, "Bank Dialog", 285, "SendFileBankPanel.png" },
        { &panels.cab, "Cab File Dialog", 285, "SendFileCabPanel.png" },
        { &panels.information, "Information Dialog", 475, "InformationPanel.png" },
    };

    // The texts are filled in by the test so that the screenshots show the panels with realistic
    // contents.
    panels.system.labelFileName->setText ("Ostra-261215-090507-system+gb+px.syx", juce::dontSendNotification);
    panels.system.labelFileType->setText ("You have selected an Ostra System Backup file.", juce::dontSendNotification);
    panels.system.labelInfo->setText ("Warning!\n\nIf you continue, you will overwrite Global Blocks, Global Settings (Global, I/O, "
                                      "MIDI/Remote, and Tuner), and Foot Control Settings.",
                                      juce::dontSendNotification);
    panels.bank.labelFileName->setText ("Ostra-261215-090507-bank-B.syx", juce::dontSendNotification);
    panels.bank.labelFileType->setText ("Ostra Bank file", juce::dontSendNotification);
    panels.bank.labelInfo->setText ("Warning!\n\nIf you continue, you will permanently overwrite 128 presets in your Ostra.",
                                    juce::dontSendNotification);
    panels.cab.labelFileName->setText ("Brit 2x12.syx", juce::dontSendNotification);
    panels.cab.labelFileType->setText ("Ostra Cab File", juce::dontSendNotification);
    panels.cab.ddBank->setItems ({}, { "User" }, { 0 }, {}, 0);
    unit.device.updateCabDestinationControls();

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        ASSERT_NE (e.panel->component, nullptr);
        EXPECT_EQ (e.panel->component->getName(), e.name);
        EXPECT_EQ (e.panel->component->getWidth(), 375);
        EXPECT_EQ (e.panel->component->getHeight(), e.height);
        ASSERT_NE (e.panel->btnSend, nullptr);
        ASSERT_NE (e.panel->btnCancel, nullptr);
        EXPECT_TRUE (e.panel->btnSend->isVisible());

        // A new host for each panel, sized to it. The panel's component is removed again at the
        // end of the loop, as it belongs to the send panel and not to the host.
        WidgetTestHost host;
        host.setSize (e.panel->component->getWidth(), e.panel->component->getHeight());
        host.addAndMakeVisible (e.panel->component.get());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return e.panel->component->isShowing(); },
                                          30000));
        ASSERT_TRUE (drainMessageQueue());
        // The panel is drawn over the dialog window's background, as it is shown.
        juce::Image picture (juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xFFD3D3D3));
            g.drawImageAt (snapshotOf (*e.panel->component), 0, 0);
        }
        EXPECT_TRUE (saveScreenshot (picture, e.screenshot).existsAsFile());
        host.removeChildComponent (e.panel->component.get());
    }

    EXPECT_EQ (panels.bank.btnBank->getName(), "Please select a destination.");
    EXPECT_TRUE (panels.cab.checkUser->getToggleState());
    EXPECT_FALSE (panels.cab.checkScratchpad->getToggleState());
    // JUCE switches off sibling buttons with the same non-zero group id when one is switched on,
    // which is why the id matters here.
    EXPECT_EQ (panels.cab.checkUser->getRadioGroupId(), 0xF000);
    EXPECT_EQ (panels.cab.ddSlot->getNumericValue(), 1);
}

TEST (UtilityPanelsGui, aPanelIsAModalWindowThatAnswersOnceClosedAndTheClosedWindowCountsAsCancel)
{
    SkinnedOstraDevice unit;
    auto& system = unit.device.sendPanels.system;
    std::vector<int> answers;
    // Collects results in a list rather than a single value, so an answer given twice is noticed
    // as well as a wrong one.
    const auto record = [&answers] (int result)
    { answers.push_back (result); };

    struct Case
    {
        const char* what;
        std::function<void()> close;
        int expected;
    };

    // Each action looks up the window or button when it is run, not when the table is built,
    // because the panel window exists only while a panel is open.
    const Case cases[] = {
        { "the window's close button", [&]
          { unit.device.getPanelWindow()->getCloseButton()->triggerClick(); },
          0 },
        { "Send", [&]
          { unit.device.buttonClicked (system.btnSend.get()); },
          1 },
        { "Cancel", [&]
          { unit.device.buttonClicked (system.btnCancel.get()); },
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        answers.clear();

        // Shown, it returns at once and waits for the player without a loop of its own.
        unit.device.runPanel (*system.component, "Transmit System File", record);
        // No answer may have come by the time runPanel returns; it arrives once the message loop
        // has run after closing.
        EXPECT_TRUE (answers.empty());
        ASSERT_TRUE (unit.device.isPanelOpen());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return system.component->isShowing(); },
                                          30000));
        auto* window = system.component->findParentComponentOfClass<juce::DialogWindow>();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Transmit System File");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), window);

        // A second panel asked for meanwhile is refused, and the first stays.
        std::vector<int> second;
        unit.device.runPanel (*unit.device.sendPanels.bank.component, "Transmit Bank File", [&second] (int result)
                              { second.push_back (result); });
        // The refusal is immediate: the second callback gets 0, the same value as Cancel, before
        // any message is handled.
        EXPECT_EQ (second, std::vector<int>{ 0 });
        EXPECT_EQ (unit.device.getPanelWindow(), window);

        c.close();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! answers.empty(); },
                                          30000));
        EXPECT_EQ (answers, std::vector<int>{ c.expected });
        EXPECT_FALSE (unit.device.isPanelOpen());
        // The component must be out of the closed window, since the next case shows the same one
        // again.
        EXPECT_EQ (system.component->getParentComponent(), nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // Dismissed, a panel's window goes at once and its answer never comes.
    answers.clear();
    unit.device.runPanel (*system.component, "Transmit System File", record);
    ASSERT_TRUE (unit.device.isPanelOpen());
    unit.device.dismissPanel();
    EXPECT_FALSE (unit.device.isPanelOpen());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The framework's report of the ended modal state was queued before this marker.
    auto flushed = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([flushed]
                                     { *flushed = true; });
    ASSERT_TRUE (runMessageLoopUntil ([flushed]
                                      { return *flushed; },
                                      30000));
    // Messages are handled in the order they were posted, so once the marker has run, a late
    // answer would already be in the list.
    EXPECT_TRUE (answers.empty());
}

TEST (UtilityPanelsGui, theFirmwarePanelsCheckBoxWrapsItsTextBesideABiggerTick)
{
    // The tick grows with the height of the box, from 13.2 at 16 to 16.5 at 26, and the text
    // starts beyond it at 21.
    EXPECT_FLOAT_EQ (nbFirmwarePanelLnF::tickWidthFor (26), 16.5f);
    EXPECT_EQ (nbFirmwarePanelLnF::textLeftFor (26), 21);
    EXPECT_FLOAT_EQ (nbFirmwarePanelLnF::tickWidthFor (16), 13.2f);

    // Declared before the buttons so that it outlives them: setLookAndFeel does not take
    // ownership.
    nbFirmwarePanelLnF lookAndFeel;
    lookAndFeel.font = juce::Font (16.0f);

    WidgetTestHost host;
    host.setSize (420, 80);
    juce::ToggleButton enabled ("Don't ask again until there is a newer update. This text needs three lines at this width, which it is not given.");
    juce::ToggleButton disabled ("Don't ask again until there is a newer update.");
    for (auto* box : { &enabled, &disabled })
    {
        box->setLookAndFeel (&lookAndFeel);
        box->setColour (juce::ToggleButton::textColourId, juce::Colours::black);
        host.addAndMakeVisible (box);
    }

    // Too narrow and low for the long text on purpose, so the picture shows how it is fitted into
    // the space there is. The second box shows the disabled look on one row.
    enabled.setBounds (10, 5, 260, 36);
    disabled.setBounds (10, 45, 400, 26);
    disabled.setEnabled (false);
    enabled.setToggleState (true, juce::dontSendNotification);
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_TRUE (saveScreenshot (snapshotOf (host), "FirmwarePanelCheckBox.png").existsAsFile());

    for (auto* box : { &enabled, &disabled })
    {
        host.removeChildComponent (box);
        box->setLookAndFeel (nullptr);
    }
}
