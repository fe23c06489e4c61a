#pragma once

#include "EditorEndToEndFixture.h"

#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleImport.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/BrowserListComponent.h"
#include "librarian/PickerWindow.h"
#include "librarian/VarnManageDialog.h"
#include "pages/footcontroller/PPSwitchEditor.h"
#include "pages/footcontroller/PxSwitchEditor.h"
#include "sim/SimulatedStateFile.h"
#include "support/BrowserScanFiles.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/lists/ScrollableListCell.h"
#include "widgets/readouts/VarnexReadout.h"

#include <csignal>
#include <set>

namespace
{
    /** Records every box and shows the asynchronous ones as the framework does, so that they can be seen, clicked and answered. */
    class ShowingDialogs : public RecordingDialogService
    {
    public:
        void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) override
        {
            RecordingDialogService::showMessageBoxAsync (icon, title, text);
            shown.showMessageBoxAsync (icon, title, text);
        }

        JuceDialogService shown;
    };

    std::vector<juce::AlertWindow*> openBoxes()
    {
        std::vector<juce::AlertWindow*> boxes;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
                boxes.push_back (box);

        return boxes;
    }

    /** Closes, at the end of a test, a box the test left open (as its OK would), so that the editor quits as usual. */
    struct BoxesClosedAtEnd
    {
        ~BoxesClosedAtEnd()
        {
            for (auto* box : openBoxes())
                box->exitModalState (0);

            drainMessageQueue();
        }
    };

    /** The box the preset manager shows at its first opening, shown as the framework shows it and closed at the end of the test. */
    struct ManagersFirstBox
    {
        ShowingDialogs boxes;
        DialogService::ScopedReplacement showing{ boxes };
        BoxesClosedAtEnd closedAtEnd;
        juce::AlertWindow* box = nullptr;
    };

    /** The window the window system hands the keys to: the one with the keyboard focus. */
    juce::ComponentPeer* focusedPeer()
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->isFocused())
                return peer;

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getPeer() : nullptr;
    }
} // namespace

// What the player types and picks, as the window system hands the keys and clicks to the real
// widgets of the whole editor, and what of it reaches ostra-sim running as its own process: read
// back from the unit's parameters or from the state file it writes when it stops.

class PlayerInput : public EditorEndToEnd
{
protected:
    void SetUp() override
    {
        EditorEndToEnd::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        // Started with its process id written down, so that it can be stopped as Ctrl-C stops it
        // and leave what it stored in its state file.
        unit = std::make_unique<SimulatorProcess>();
        ASSERT_TRUE (unit->start ({ SimulatorProcess::find().getFullPathName(), "--state", stateFile().getFullPathName() }, pidFile()));
        ASSERT_TRUE (runMessageLoopUntil ([]
                                          { return tellUnit ("status").startsWith ("ok"); },
                                          30000));
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());
    }

    void TearDown() override
    {
        // The editor refuses to quit while the manager shows: it is closed as its own close would.
        if (application != nullptr)
            if (auto* content = window().getMainContent())
                content->hidePopups (false, false);

        EditorEndToEnd::TearDown();
    }

    juce::File pidFile() const { return folders.getRoot().getChildFile ("unit.pid"); }

    /** Stops the unit cleanly and reads what it stored; false when it did not stop or its file does not read. */
    bool stopUnitAndRead (SimulatedUnitState& stored)
    {
        const auto pid = pidFile().loadFileAsString().trim().getIntValue();

        if (pid <= 0 || ::kill (pid, SIGTERM) != 0 || ! unit->process.waitForProcessToFinish (20000))
            return false;

        return SimulatedStateFile::load (stored, stateFile()).wasOk();
    }

    /** Types the text one key at a time into whatever has the keyboard focus. */
    void type (const juce::String& text)
    {
        for (const auto c : text)
            ASSERT_TRUE (pressKey (juce::KeyPress ((int) c, {}, c))) << "the key '" << juce::String::charToString (c) << "' was not taken";
    }

    /**
        Clicks the drop-down's label open, types the text over what it held and Return, and waits
        until the unit has had every request the edit made.
    */
    void typeIntoLabel (KELPaintedDropDown& field, const juce::String& text)
    {
        click (*field.getValueLabel());
        ASSERT_TRUE (waitFor ([&]
                              { return field.getValueLabel()->isBeingEdited(); }));
        ASSERT_NO_FATAL_FAILURE (selectAllTyped());
        ASSERT_NO_FATAL_FAILURE (type (text));
        ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (waitUntilSettled());
        ASSERT_TRUE (roundTripToUnit());
    }

    /** Clicks the browser pane's search field and types the text into it; field is left null when it does not show. */
    void typeIntoTheBrowsersSearch (const juce::String& text, VarnexReadout*& field)
    {
        auto* search = browserPane().getSearchField();
        ASSERT_NE (search, nullptr);
        ASSERT_TRUE (waitFor ([&]
                              { return search->isShowing(); }));
        click (*search);
        ASSERT_NO_FATAL_FAILURE (type (text));
        field = search;
    }

    /** Ctrl+A in the text editor that has the focus: what is typed next replaces its text. */
    void selectAllTyped() { ASSERT_TRUE (pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))); }

    static bool waitFor (const std::function<bool()>& condition) { return runMessageLoopUntil (condition, 30000); }

    //==============================================================================
    VarnManageDialog& librarian() { return page<VarnManageDialog> (MainContentComponent::managerDialog); }
    bool librarianIdle()
    {
        return waitFor ([this]
                        { return librarian().getThread() == nullptr; });
    }
    juce::String rowName (int row) { return librarian().getMemoryList()->getCell (row)->getItem().nameText; }

    /** Opens the preset manager with its key and waits until it lists the unit's presets. */
    void openPresetManager()
    {
        ASSERT_TRUE (pressKey (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 0)));
        ASSERT_TRUE (waitFor ([this]
                              { return librarian().isShowing() && rowName (30).isNotEmpty(); }));
        ASSERT_TRUE (librarianIdle());
    }

    BrowserChooserDlg& scanDialog() { return page<BrowserChooserDlg> (MainContentComponent::folderBrowser); }
    BrowserListComponent& browserPane() { return *dynamic_cast<BrowserListComponent*> (librarian().getBrowserPane()); }

    /** Whether a click at the middle of the component would reach it (or one of its children) in the window. */
    bool takesClickAt (juce::Component& target)
    {
        const auto at = window().getLocalPoint (&target, target.getLocalBounds().getCentre());
        auto* hit = window().getComponentAt (at);
        return hit != nullptr && (hit == &target || target.isParentOf (hit)) && ! hit->isCurrentlyBlockedByAnotherModalComponent();
    }

    /** The unit's value of a parameter of the current channel, as an integer; -1 when it does not answer. */
    static int unitValue (uint16_t blockId, uint16_t paramId)
    {
        const auto value = parameterOnUnit (blockId, paramId);
        return value.has_value() ? juce::roundToInt (*value) : -1;
    }

    PxSwitchEditor& layoutEditor() { return page<PxSwitchEditor> (MainContentComponent::switchEditor); }

    /** Opens the layout editor from the menu bar and selects switch 1 by a click on its tile. */
    void openLayoutEditorAtSwitch1()
    {
        ASSERT_TRUE (performFromMenuBar (2406));
        ASSERT_TRUE (waitFor ([this]
                              { return layoutEditor().isShowing(); }));
        ASSERT_TRUE (waitUntilSettled());
        click (*layoutEditor().getTile (0));

        // The click forgets what the page knew of the switch's functions, even with switch 1 already
        // selected, and the lists are made again from their next reads: until those are in, a list
        // can close under the player's hand.
        ASSERT_TRUE (waitFor ([this]
                              {
                                  auto& editor = layoutEditor();
                                  return editor.getSelectedSwitch() == 0 && editor.getFunctionValue (true, 0) >= 0 && editor.getFunctionValue (true, 1) >= 0
                                         && editor.getFunctionValue (false, 0) >= 0 && editor.getFunctionValue (false, 1) >= 0;
                              }));
        ASSERT_TRUE (waitUntilSettled());
    }

    /**
        Sets switch 1 of layout 1 to tap "Select by #" of the preset category, opens the layout editor
        there and waits until the switch's value lists the unit's presets; value is left null when it
        does not.
    */
    void openThePresetValueOfSwitch1 (MoxDropDownCtrl*& value)
    {
        ASSERT_TRUE (tellUnit ("switch 1 1 tap 2 0").startsWith ("ok"));
        ASSERT_NO_FATAL_FAILURE (openLayoutEditorAtSwitch1());

        auto* list = layoutEditor().getFunctionDropDown (true, 4);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (waitFor ([&]
                              { return list->isShowing() && list->numericMode == 0 && list->getNumItems() == SimulatedUnitState::numPresets; }))
            << "the value lists the unit's presets: " << list->getNumItems() << " items, " << (list->numericMode != 0 ? "a number field" : "a list");
        value = list;
    }

    /** Opens the preset manager with its key while the box it shows at its first opening shows as the framework shows it. */
    void openManagerWithItsIntroBox (ManagersFirstBox& first)
    {
        ASSERT_TRUE (pressKey (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 0)));
        ASSERT_TRUE (waitFor ([this]
                              { return librarian().isShowing() && rowName (30).isNotEmpty() && openBoxes().size() == 1; }));
        ASSERT_TRUE (librarianIdle());
        ASSERT_TRUE (deliverWindowSystemEvents());
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_EQ (openBoxes().size(), 1u);
        first.box = openBoxes().front();
        ASSERT_EQ (first.boxes.asyncMessageBoxes.size(), 1u);
        const auto& text = first.boxes.asyncMessageBoxes.front().text;
        EXPECT_TRUE (text.startsWith ("This tool allows you to cut/copy/paste")) << text;
    }

    /** Where the OK of the manager's first box was placed, and what the manager's list had selected then. */
    struct OkOverARow
    {
        juce::Point<int> okOnScreen;
        juce::Array<int> selectedBefore;
    };

    /**
        Opens the manager with its first box, and moves the box so that its OK stands over a row of
        the manager's list that the list has not selected, as it may stand on the player's screen.
    */
    void openManagerWithTheOkOfItsFirstBoxOverARow (ManagersFirstBox& first, OkOverARow& placed)
    {
        ASSERT_NO_FATAL_FAILURE (openManagerWithItsIntroBox (first));
        auto& box = *first.box;
        juce::TextButton* ok = nullptr;

        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible())
                ok = button;

        ASSERT_NE (ok, nullptr);

        auto* list = librarian().getMemoryList();
        placed.selectedBefore = list->getSelectedIndices();
        auto* row = list->getCell (placed.selectedBefore.contains (5) ? 6 : 5);
        ASSERT_NE (row, nullptr);
        ASSERT_TRUE (takesClickAt (*row) || row->isCurrentlyBlockedByAnotherModalComponent());
        const auto rowOnScreen = row->getScreenBounds().getCentre();
        box.setTopLeftPosition (box.getPosition() + (rowOnScreen - ok->getScreenBounds().getCentre()));
        ASSERT_TRUE (deliverWindowSystemEvents());
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_EQ (list->getSelectedIndices(), placed.selectedBefore);
        placed.okOnScreen = ok->getScreenBounds().getCentre();
    }

    /** The index of the drop-down's item of that name; -1 when it has none. */
    static int itemNamed (const MoxDropDownCtrl& dropDown, const juce::String& name)
    {
        for (int i = 0; i < dropDown.getNumItems(); ++i)
            if (dropDown.getItem (i)->name == name)
                return i;

        return -1;
    }

    /** The text held in count consecutive character parameters of the unit, up to its first 0. */
    static juce::String textOnUnit (uint16_t blockId, uint16_t firstParam, int count)
    {
        juce::String text;

        for (int c = 0; c < count; ++c)
        {
            const auto code = unitValue (blockId, (uint16_t) (firstParam + c));

            if (code <= 0)
                break;

            text += juce::String::charToString ((juce::juce_wchar) code);
        }

        return text;
    }
};
