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

// The manager's tests are a suite of their own, so that the two halves run side by side.
using PlayerInputInTheManager = PlayerInput;

TEST_F (PlayerInput, aNameTypedAfterF2IsSavedToTheUnit)
{
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    constexpr int slot = 5;
    const auto before = rowName (slot);
    ASSERT_NE (before, "GUI Renamed");

    auto* cell = librarian().getMemoryList()->getCell (slot);
    click (*cell);
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F2Key)));
    ASSERT_TRUE (cell->isRenameEditorOpen());
    ASSERT_NO_FATAL_FAILURE (selectAllTyped());
    ASSERT_NO_FATAL_FAILURE (type ("GUI Renamed"));
    keepPicture ("PlayerInput-rename-typed");
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (drainMessageQueue()); // the editor hands on its Return as a message
    ASSERT_TRUE (librarianIdle());
    EXPECT_FALSE (cell->isRenameEditorOpen());
    EXPECT_EQ (rowName (slot), "GUI Renamed") << "the slot shows the typed name";

    auto* save = dynamic_cast<juce::Button*> (librarian().findChildWithID ("btnSave"));
    ASSERT_NE (save, nullptr);
    click (*save);
    ASSERT_TRUE (librarianIdle());
    EXPECT_FALSE (librarian().getCurrentState().slots.hasMarkedSlots());
    keepPicture ("PlayerInput-rename-saved");

    SimulatedUnitState stored;
    ASSERT_TRUE (stopUnitAndRead (stored));
    EXPECT_EQ (stored.getPresetName (slot), "GUI Renamed");
    EXPECT_EQ (stored.getPresetName (slot + 1), rowName (slot + 1)) << "its neighbour keeps its name";
}

TEST_F (PlayerInput, aSwitchCategoryChosenFromTheUnitsListIsStoredAsTheUnitNumbersIt)
{
    ASSERT_TRUE (performFromMenuBar (2406));
    auto& layoutEditor = page<PxSwitchEditor> (MainContentComponent::switchEditor);
    ASSERT_TRUE (waitFor ([&]
                          { return layoutEditor.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());

    // Switch 1: its category chosen from the drop-down's menu, which lists what the unit names.
    click (*layoutEditor.getTile (0));
    auto* category = layoutEditor.getFunctionDropDown (true, 0);
    ASSERT_NE (category, nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return category->isEnabled() && category->getNumItems() > 0; }));
    EXPECT_EQ (category->getNumItems(), 14) << "the unit's function table has 14 categories";

    const auto categoryParam = category->paramId;

    for (const auto& choice : { std::pair<const char*, int>{ "Scene", 3 }, { "Preset", 2 }, { "Layout", 6 } })
    {
        const auto* name = choice.first;
        const auto number = choice.second;
        SCOPED_TRACE (name);
        int item = -1;

        for (int i = 0; i < category->getNumItems(); ++i)
            if (category->getItem (i)->name.equalsIgnoreCase (name))
                item = i;

        ASSERT_GE (item, 0) << "offered";
        dialogs.popupMenuAnswer = item + 1;
        click (*category->getValueLabel());
        ASSERT_TRUE (waitUntilSettled());
        EXPECT_TRUE (waitFor ([&]
                              { return unitValue (PxSwitchEditor::layoutBlock, categoryParam) == number; }))
            << unitValue (PxSwitchEditor::layoutBlock, categoryParam);
    }

    keepPicture ("PlayerInput-switch-category");
}

TEST_F (PlayerInputInTheManager, theFolderScanDialogOpensInFrontOfTheManagerAndTakesItsKeys)
{
    const auto folder = folders.getRoot().getChildFile ("impulses");
    ASSERT_TRUE (BrowserScanFiles::write (folder.getChildFile ("Room.wav"), BrowserScanFiles::wavFile (1)));
    ASSERT_TRUE (BrowserScanFiles::write (folder.getChildFile ("Hall.ir"), BrowserScanFiles::irFile ("Hall")));
    dialogs.folderChoiceAnswer = folder;

    ASSERT_TRUE (performFromMenuBar (1303));
    ASSERT_TRUE (waitFor ([this]
                          { return librarian().isShowing() && librarian().getCurrentTab() == 1; }));
    ASSERT_TRUE (librarianIdle());

    // Browser > Open Directory...: the dialog shows in front, and the manager behind it takes no click.
    ASSERT_TRUE (performFromMenuBar (2201));
    auto& dialog = scanDialog();
    ASSERT_TRUE (waitFor ([&]
                          { return dialog.isShowing(); }));
    ASSERT_NE (dialog.getBrowseButton(), nullptr);
    EXPECT_TRUE (takesClickAt (*dialog.getBrowseButton())) << "the dialog is in front of the manager";
    EXPECT_FALSE (takesClickAt (*librarian().getMemoryList())) << "the manager waits for the dialog";
    keepPicture ("PlayerInput-scan-dialog");

    // Return presses the focused Browse; the folder's two impulse responses are found; Return takes them.
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialogs.folderChoices.empty(); }))
        << "Browse asked for a folder";
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialog.isScanning() && dialog.getOkButton()->isEnabled() && dialog.getOkButton()->hasKeyboardFocus (false); }));
    keepPicture ("PlayerInput-scan-done");
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialog.isVisible(); }));
    EXPECT_TRUE (waitFor ([&]
                          { return browserPane().getEntries (1).size() == 2; }))
        << browserPane().getEntries (1).size();
    EXPECT_TRUE (librarian().isShowing());
    EXPECT_TRUE (takesClickAt (*librarian().getMemoryList())) << "the manager takes clicks again";

    // Escape closes the dialog alone.
    ASSERT_TRUE (performFromMenuBar (2201));
    ASSERT_TRUE (waitFor ([&]
                          { return dialog.isShowing(); }));
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (waitFor ([&]
                          { return ! dialog.isVisible(); }));
    EXPECT_TRUE (librarian().isShowing()) << "Escape closed the manager behind the dialog";
}

TEST_F (PlayerInputInTheManager, oneClickStartsTypingInTheManagersSearchFields)
{
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    const auto wanted = rowName (7);
    ASSERT_TRUE (wanted.isNotEmpty());

    auto* search = dynamic_cast<VarnexReadout*> (librarian().findChildWithID ("editSearch"));
    ASSERT_NE (search, nullptr);
    click (*search);
    ASSERT_NO_FATAL_FAILURE (type (wanted));
    EXPECT_TRUE (waitFor ([&]
                          { return librarian().getSearchMatches().contains (7); }))
        << "the list's search found nothing typed";
    keepPicture ("PlayerInput-search");

    // The browser pane's own search field, the same way.
    auto* paneSearch = browserPane().getSearchField();
    ASSERT_NE (paneSearch, nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return paneSearch->isShowing(); }));
    click (*paneSearch);
    ASSERT_NO_FATAL_FAILURE (type ("Room"));
    EXPECT_TRUE (waitFor ([&]
                          { return paneSearch->isValueEditorOpen(); }));
    auto* editor = paneSearch->getInlineLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Room");
}

TEST_F (PlayerInputInTheManager, theBundleExportOffersTheCabsOfTheCabBlocksThePresetHolds)
{
    ASSERT_TRUE (performFromMenuBar (1005));
    auto& dialog = page<PresetCabBundleExport> (MainContentComponent::bundleExportDialog);
    ASSERT_TRUE (waitFor ([&]
                          { return dialog.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());
    keepPicture ("PlayerInput-bundle-export");

    std::set<int> onGrid;

    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        onGrid.insert (cellOnUnit (cell % SimulatedUnitState::gridRows, cell / SimulatedUnitState::gridRows).first);

    ASSERT_EQ (dialog.blockRows.size(), 2);
    int rowsOfHeldBlocks = 0;

    for (const auto* row : dialog.blockRows)
    {
        if (onGrid.count (row->blockId) != 0)
        {
            ++rowsOfHeldBlocks;
            continue;
        }

        for (const auto* box : row->checkBoxes)
        {
            EXPECT_FALSE (box->isEnabled()) << row->blockId << " " << box->getButtonText();
            EXPECT_FALSE (box->getToggleState()) << row->blockId << " " << box->getButtonText();
            EXPECT_EQ (box->getButtonText().trimEnd().length(), 3) << "a slot without a cab names none: " << box->getButtonText();
        }
    }

    EXPECT_EQ (rowsOfHeldBlocks, 1) << "the preset holds one cab block";
}

TEST_F (PlayerInput, cancellingTheMasterLayoutQuestionKeepsTheLayoutAndItsButtonLit)
{
    ASSERT_TRUE (performFromMenuBar (2406));
    auto& layoutEditor = page<PxSwitchEditor> (MainContentComponent::switchEditor);
    ASSERT_TRUE (waitFor ([&]
                          { return layoutEditor.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());

    const auto lit = [&]
    {
        juce::String buttons;

        for (int n = 0; n < PxSwitchEditor::numLayouts; ++n)
            buttons << (layoutEditor.getLayoutButton (n)->getToggleState() ? "1" : "0");

        return buttons;
    };

    ASSERT_EQ (lit(), "100000000");
    auto* master = layoutEditor.getLayoutButton (8);
    ASSERT_TRUE (waitFor ([&]
                          { return master->isEnabled(); }));

    dialogs.okCancelAnswer = false;
    click (*master);
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialogs.okCancelBoxes.empty(); }))
        << "the Master Layout question";
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.startsWith ("Layout 9 is the \"Master Layout Menu\""));
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (lit(), "100000000");
    keepPicture ("PlayerInput-master-layout-cancelled");

    // Answered OK, the ninth layout shows, lit alone.
    dialogs.okCancelAnswer = true;
    click (*master);
    EXPECT_TRUE (waitFor ([&]
                          { return lit() == "000000001"; }))
        << lit();
}

TEST_F (PlayerInput, aTypedCustomLabelOfAPerPresetSwitchKeepsElevenCharactersOnTheUnit)
{
    // Per-preset switch 1 taps "Select in Bank" of the preset category, which can show a custom label.
    for (const auto& [field, value] : { std::pair<int, int>{ PPSwitchEditor::fieldCategory, 2 }, { PPSwitchEditor::fieldFunction, 1 } })
        ASSERT_TRUE (tellUnit ("param 200 " + juce::String (PPSwitchEditor::paramOf (true, field, 0)) + " " + juce::String (value)).startsWith ("ok"));

    ASSERT_TRUE (performFromMenuBar (2513));
    auto& perPreset = page<PPSwitchEditor> (MainContentComponent::perPresetSwitchEditor);
    ASSERT_TRUE (waitFor ([&]
                          { return perPreset.isShowing() && perPreset.getSelectedSwitch() == 0; }));

    auto* display = perPreset.getSideDropDown (true, PPSwitchEditor::fieldDisplay);
    auto* custom = perPreset.getSideDropDown (true, PPSwitchEditor::fieldCustom);
    ASSERT_NE (display, nullptr);
    ASSERT_NE (custom, nullptr);

    int customItem = -1;
    ASSERT_TRUE (waitFor ([&]
                          {
                              for (int i = 0; i < display->getNumItems(); ++i)
                                  if (display->getItem (i)->name == "Custom")
                                      customItem = i;

                              return customItem >= 0 && display->isShowing() && display->isEnabled(); }))
        << "the mini-display label offers \"Custom\"";
    ASSERT_TRUE (waitUntilSettled());

    dialogs.popupMenuAnswer = customItem + 1;
    click (*display->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return custom->isEnabled(); }));
    ASSERT_TRUE (waitUntilSettled());

    click (*custom->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return custom->getValueLabel()->isBeingEdited(); }));
    ASSERT_NO_FATAL_FAILURE (selectAllTyped());
    ASSERT_NO_FATAL_FAILURE (type ("Lead Boost!!"));
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_EQ (textOnUnit (PPSwitchEditor::perPresetBlock, PPSwitchEditor::paramOf (true, PPSwitchEditor::fieldCustom, 0), 11), "Lead Boost!");
    keepPicture ("PlayerInput-per-preset-custom-label");
}

TEST_F (PlayerInput, aTypedCustomLabelOfALayoutSwitchReachesTheUnitTrimmedToElevenCharacters)
{
    // Switch 1 of layout 1 taps "Select in Bank" of the preset category, which can show a custom label.
    ASSERT_TRUE (tellUnit ("switch 1 1 tap 2 1").startsWith ("ok"));
    ASSERT_NO_FATAL_FAILURE (openLayoutEditorAtSwitch1());

    auto* display = layoutEditor().getFunctionDropDown (true, 2);
    auto* custom = layoutEditor().getFunctionDropDown (true, 3);
    ASSERT_NE (display, nullptr);
    ASSERT_NE (custom, nullptr);

    int customItem = -1;
    ASSERT_TRUE (waitFor ([&]
                          {
                              customItem = itemNamed (*display, "Custom");
                              return customItem >= 0 && display->isShowing() && display->isEnabled(); }))
        << "the mini-display label offers \"Custom\"";
    ASSERT_TRUE (waitUntilSettled());

    const auto customValue = display->getItem (customItem)->value;
    dialogs.popupMenuAnswer = customItem + 1;
    click (*display->getValueLabel());
    EXPECT_TRUE (waitFor ([&]
                          { return unitValue (PxSwitchEditor::layoutBlock, display->paramId) == customValue; }))
        << "the unit holds the choice";
    ASSERT_TRUE (waitFor ([&]
                          { return layoutEditor().getFunctionValue (true, 2) == customValue && custom->isEnabled(); }))
        << "the page shows the unit's choice: " << layoutEditor().getFunctionValue (true, 2) << ", the field is "
        << (custom->isEnabled() ? "enabled" : "disabled");
    keepPicture ("PlayerInput-layout-custom-chosen");

    const auto firstParam = custom->paramId;

    for (const auto& [typed, stored] : { std::pair<const char*, const char*>{ "Lead Boost!!", "Lead Boost!" }, { "  Hello ", "Hello" } })
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (waitUntilSettled());
        click (*custom->getValueLabel());
        ASSERT_TRUE (waitFor ([&]
                              { return custom->getValueLabel()->isBeingEdited(); }));
        ASSERT_NO_FATAL_FAILURE (selectAllTyped());
        ASSERT_NO_FATAL_FAILURE (type (typed));
        ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (waitUntilSettled());
        ASSERT_TRUE (roundTripToUnit());

        const juce::String expected (stored);
        EXPECT_EQ (textOnUnit (PxSwitchEditor::layoutBlock, firstParam, PxSwitchEditor::customLabelLength), expected);

        for (int c = expected.length(); c < PxSwitchEditor::customLabelLength; ++c)
            EXPECT_EQ (unitValue (PxSwitchEditor::layoutBlock, (uint16_t) (firstParam + c)), 0) << "character " << c << " is cleared";

        EXPECT_TRUE (waitFor ([&]
                              { return custom->getValueLabel()->getText().trim() == expected; }))
            << "the field shows the unit's label, not \"" << custom->getValueLabel()->getText() << "\"";
    }

    keepPicture ("PlayerInput-layout-custom-typed");
}

TEST_F (PlayerInput, aPresetValueOfALayoutSwitchIsChosenByNumberAndNameInThePicker)
{
    // Switch 1 of layout 1 taps "Select by #" of the preset category: its value is a preset.
    ASSERT_TRUE (tellUnit ("switch 1 1 tap 2 0").startsWith ("ok"));
    ASSERT_NO_FATAL_FAILURE (openLayoutEditorAtSwitch1());

    auto* value = layoutEditor().getFunctionDropDown (true, 4);
    ASSERT_NE (value, nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return value->isShowing() && value->numericMode == 0 && value->getNumItems() == SimulatedUnitState::numPresets; }))
        << "the value lists the unit's presets: " << value->getNumItems() << " items, " << (value->numericMode != 0 ? "a number field" : "a list");

    juce::StringArray names;
    application->getSingletons()->getDeviceManager()->getPresetNameList (names, true);
    ASSERT_EQ (names.size(), SimulatedUnitState::numPresets);
    const auto offset = (int) application->getSingletons()->getSettings()->presetNumberOffset;
    constexpr int chosen = 7;

    for (int i : { 0, chosen, SimulatedUnitState::numPresets - 1 })
    {
        EXPECT_EQ (value->getItem (i)->value, i);
        EXPECT_EQ (value->getItem (i)->name, names[i]);
        EXPECT_EQ (value->getItem (i)->shortName.trim(), juce::String::formatted ("%03d", i + offset));
    }

    // Chosen as the player chooses a preset: the list opens the picker, and a click on the entry takes it.
    // Clicked once the page has read what it asks at opening and the list can be used, as a player
    // clicks a control that shows itself usable.
    auto& picker = page<PickerWindow> (MainContentComponent::picker);
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (waitFor ([&]
                          { return value->isShowing() && value->isEnabled() && value->getValueLabel()->isEnabled(); }))
        << "the preset list is usable";
    click (*value->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return picker.isShowing() && picker.getOwner() == value && picker.isPastChoiceGuard(); }))
        << "the preset list opens in the picker: showing " << (int) picker.isShowing() << ", its owner "
        << (picker.getOwner() == value ? "the list" : "another control") << ", past its guard " << (int) picker.isPastChoiceGuard();
    keepPicture ("PlayerInput-layout-preset-picker");

    ScrollableListCell* entry = nullptr;

    for (int i = 0; i < picker.getList()->getNumCells() && entry == nullptr; ++i)
        if (auto* cell = picker.getList()->getCell (i); cell->getItem().nameText == names[chosen] && cell->getItem().numberText.trim() == juce::String::formatted ("%03d", chosen + offset))
            entry = cell;

    ASSERT_NE (entry, nullptr) << "the picker lists the preset by number and name";
    ASSERT_TRUE (takesClickAt (*entry));
    click (*entry);
    EXPECT_TRUE (waitFor ([&]
                          { return unitValue (PxSwitchEditor::layoutBlock, value->paramId) == chosen; }))
        << "the unit holds " << unitValue (PxSwitchEditor::layoutBlock, value->paramId);
    EXPECT_TRUE (waitFor ([&]
                          { return ! picker.isShowing() && value->getSelectedValue() == chosen; }))
        << "the list shows the unit's preset";
    keepPicture ("PlayerInput-layout-preset-chosen");
}

TEST_F (PlayerInputInTheManager, returnClosesTheBoxTheManagerShowsAtItsFirstOpening)
{
    ManagersFirstBox first;
    ASSERT_NO_FATAL_FAILURE (openManagerWithItsIntroBox (first));
    keepScreenshot (first.box->createComponentSnapshot (first.box->getLocalBounds()), "PlayerInput-manager-intro-box");

    // Return, where the window system hands it: to the window with the keyboard focus.
    auto* peer = focusedPeer();
    ASSERT_NE (peer, nullptr) << "no window of the editor has the keyboard focus";
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitFor ([]
                          { return openBoxes().empty(); }))
        << "Return left the box open";
    EXPECT_TRUE (librarian().isShowing());
}

TEST_F (PlayerInputInTheManager, returnOnTheKeyboardClosesTheBoxTheManagerShowsAtItsFirstOpening)
{
    ManagersFirstBox first;
    ASSERT_NO_FATAL_FAILURE (openManagerWithItsIntroBox (first));

    // Return on the keyboard: the window system gives it to the window it holds focused, whichever that is.
    ASSERT_TRUE (typeKeyThroughWindowSystem (0xff0d /* Return */)) << "no window system test extension";
    EXPECT_TRUE (waitFor ([]
                          {
                              deliverWindowSystemEvents();
                              return openBoxes().empty();
                          }))
        << "Return left the box open";
    EXPECT_TRUE (librarian().isShowing());
    keepPicture ("PlayerInput-manager-intro-box-closed-by-the-keyboard");
}

TEST_F (PlayerInputInTheManager, aClickOnTheScreenOnTheOkOfTheManagersFirstBoxSelectsNothingBeneathIt)
{
    ManagersFirstBox first;
    OkOverARow placed;
    ASSERT_NO_FATAL_FAILURE (openManagerWithTheOkOfItsFirstBoxOverARow (first, placed));
    const auto okOnScreen = placed.okOnScreen;

    // The mouse clicks there: the window system sends the press, the release and what follows to
    // whichever window it finds under the pointer at each moment.
    ASSERT_TRUE (clickThroughWindowSystem (okOnScreen.x, okOnScreen.y)) << "no window system test extension";
    ASSERT_TRUE (waitFor ([]
                          {
                              deliverWindowSystemEvents();
                              return openBoxes().empty();
                          }))
        << "the OK closed the box";
    ASSERT_TRUE (deliverWindowSystemEvents());
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (librarianIdle());

    EXPECT_EQ (librarian().getMemoryList()->getSelectedIndices(), placed.selectedBefore) << "the click on OK reached the row beneath";
    keepPicture ("PlayerInput-manager-intro-box-closed-by-a-click-on-the-screen");
}

TEST_F (PlayerInputInTheManager, aClickOnTheOkOfTheManagersFirstBoxSelectsNothingBeneathIt)
{
    ManagersFirstBox first;
    OkOverARow placed;
    ASSERT_NO_FATAL_FAILURE (openManagerWithTheOkOfItsFirstBoxOverARow (first, placed));
    const auto okOnScreen = placed.okOnScreen;

    // The pointer goes there, and presses and releases on the box, as the window system delivers it.
    juce::Desktop::setMousePosition (okOnScreen);
    ASSERT_TRUE (deliverWindowSystemEvents());
    auto* boxPeer = first.box->getPeer();
    ASSERT_NE (boxPeer, nullptr);
    const auto inBox = boxPeer->globalToLocal (okOnScreen.toFloat());
    auto time = juce::Time::currentTimeMillis();

    for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        boxPeer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inBox, buttons, juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time += 100);
        ASSERT_TRUE (drainMessageQueue());
    }

    ASSERT_TRUE (waitFor ([]
                          { return openBoxes().empty(); }))
        << "the OK closed the box";

    // The window beneath then has the pointer: what the window system tells it is a move there.
    ASSERT_TRUE (deliverWindowSystemEvents());
    sendMouse (window().getLocalPoint (nullptr, okOnScreen.toFloat()), juce::ModifierKeys::currentModifiers.withOnlyMouseButtons());
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (librarianIdle());

    EXPECT_EQ (librarian().getMemoryList()->getSelectedIndices(), placed.selectedBefore) << "the click on OK reached the row beneath";
    keepPicture ("PlayerInput-manager-intro-box-closed");
}

TEST_F (PlayerInputInTheManager, aBundleExportAndImportSayWhenTheyAreDoneAndWhereTheyWent)
{
    const auto bundleFile = folders.getRoot().getChildFile ("Said.kelBundle");
    ASSERT_TRUE (performFromMenuBar (1005));
    auto& exportDialog = page<PresetCabBundleExport> (MainContentComponent::bundleExportDialog);
    ASSERT_TRUE (waitFor ([&]
                          { return exportDialog.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_NE (exportDialog.btnExport, nullptr);

    dialogs.fileChoiceAnswer = bundleFile;
    click (*exportDialog.btnExport);
    ASSERT_TRUE (waitFor ([&]
                          { return bundleFile.existsAsFile() && ! exportDialog.isVisible(); }));
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialogs.asyncMessageBoxes.empty(); }))
        << "the export ends without a word";
    EXPECT_EQ (dialogs.asyncMessageBoxes.back().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (dialogs.asyncMessageBoxes.back().text.startsWith (PresetCabBundleExport::exportedDoneText));
    EXPECT_TRUE (dialogs.asyncMessageBoxes.back().text.contains (bundleFile.getFullPathName())) << dialogs.asyncMessageBoxes.back().text;

    // Opened as a file: nothing is chosen yet, and no location shows as chosen.
    ASSERT_TRUE (application->getSingletons()->getCommandTarget()->openFile (bundleFile, true));
    auto& importDialog = page<PresetCabBundleImport> (MainContentComponent::bundleImportDialog);
    ASSERT_TRUE (waitFor ([&]
                          { return importDialog.isShowing(); }));
    auto& model = importDialog.getModel();
    const auto rows = model.getNumRows();
    ASSERT_GE (rows, 1);
    const auto selectedText = [&]
    { return importDialog.getItemsSelectedLabel() != nullptr ? importDialog.getItemsSelectedLabel()->getText() : juce::String(); };
    const auto chosenShown = [&]
    {
        int shown = 0;

        for (int row = 0; row < rows; ++row)
            shown += model.getCellText (row, PresetCabBundleImport::saveToColumn).startsWith ("(") ? 0 : 1;

        return shown;
    };

    ASSERT_TRUE (waitFor ([&]
                          { return selectedText() == "LOCATIONS SELECTED: 0"; }));
    EXPECT_EQ (chosenShown(), 0) << model.getCellText (0, PresetCabBundleImport::saveToColumn);
    keepPicture ("PlayerInput-bundle-import-nothing-chosen");

    // Use Current: every row at the bundle's own locations, each shown as chosen and counted.
    ASSERT_NE (importDialog.getUseCurrentButton(), nullptr);
    click (*importDialog.getUseCurrentButton());
    ASSERT_TRUE (waitFor ([&]
                          { return selectedText() == "LOCATIONS SELECTED: " + juce::String (rows) && importDialog.getImportButton()->isEnabled(); }))
        << selectedText();
    EXPECT_EQ (chosenShown(), rows);
    keepPicture ("PlayerInput-bundle-import-chosen");

    const auto presetAt = (int) model.bundle.location;
    const auto presetWhere = model.getLocationText (0);
    dialogs.asyncMessageBoxes.clear();
    click (*importDialog.getImportButton());
    ASSERT_TRUE (waitFor ([&]
                          { return ! importDialog.isVisible(); }));
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialogs.asyncMessageBoxes.empty(); }))
        << "the import ends without a word";
    const auto said = dialogs.asyncMessageBoxes.back();
    EXPECT_EQ (said.icon, juce::MessageBoxIconType::InfoIcon) << said.text;
    EXPECT_TRUE (said.text.startsWith (PresetCabBundleImport::importedDoneText)) << said.text;
    EXPECT_TRUE (said.text.contains ("saved to " + presetWhere + ".")) << said.text;

    int places = 0;

    for (const auto& line : juce::StringArray::fromLines (said.text))
        places += line.contains (" saved to ") ? 1 : 0;

    EXPECT_EQ (places, rows) << "as many places as locations selected";
    EXPECT_EQ (presetOnUnit(), presetAt) << "the unit holds the imported preset where it was said to go";
    keepPicture ("PlayerInput-bundle-imported");
}
