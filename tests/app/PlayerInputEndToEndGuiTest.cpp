/*
 * Drives the editor the way a player does, with clicks, typed keys and menu commands, and compares
 * what the pages show with what a simulated unit holds afterwards. The tests open a page, wait
 * until it is showing and settled, act on it, and then poll, because the pages and the unit answer
 * through messages and not inside the click. Answers to popup menus, choosers and questions are
 * put into the shared dialogs object before the click that asks for them. Several tests go below
 * the components, to window peers or the window system itself, to check which window receives a
 * key or a click.
 */
#include "PlayerInputFixture.h"

// The manager's tests are a suite of their own, so that the two halves run side by side.
using PlayerInputInTheManager = PlayerInput;

// The name is checked at two stations: in the manager's list after Return, and in the unit's own
// state after the save.
TEST_F (PlayerInput, aNameTypedAfterF2IsSavedToTheUnit)
{
    // A fatal assertion inside a helper returns from that helper only. The wrapper passes the
    // failure on, so the test stops here and does not go on with a page that never opened.
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    constexpr int slot = 5;
    const auto before = rowName (slot);
    // If the slot had this name already, the later checks would pass without any renaming.
    ASSERT_NE (before, "GUI Renamed");

    auto* cell = librarian().getMemoryList()->getCell (slot);
    click (*cell);
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F2Key)));
    ASSERT_TRUE (cell->isRenameEditorOpen());
    // With the old name selected, the first typed character replaces it; otherwise the new text
    // would be joined to the old.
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
    // The state is read into an object of its own, so the name is checked against the unit's copy
    // and not only against the list that was just edited.
    ASSERT_TRUE (stopUnitAndRead (stored));
    EXPECT_EQ (stored.getPresetName (slot), "GUI Renamed");
    // A save that went one slot too far would show up here, with slot 6 changed in place of slot
    // 5.
    EXPECT_EQ (stored.getPresetName (slot + 1), rowName (slot + 1)) << "its neighbour keeps its name";
}

// Checks that the unit stores its own number for a category, which need not be the category's
// place in the menu.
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

    // Each expected number differs from the one before it (3, 2, 6), so the wait at the end of a
    // pass cannot be met by the value the previous pass left on the unit.
    for (const auto& choice : { std::pair<const char*, int>{ "Scene", 3 }, { "Preset", 2 }, { "Layout", 6 } })
    {
        const auto* name = choice.first;
        const auto number = choice.second;
        SCOPED_TRACE (name);
        // Stays -1 when no item has the name, which the assertion after the search turns into a
        // failure.
        int item = -1;

        for (int i = 0; i < category->getNumItems(); ++i)
            if (category->getItem (i)->name.equalsIgnoreCase (name))
                item = i;

        ASSERT_GE (item, 0) << "offered";
        // Menu results count from 1, as 0 means a menu closed without a choice; the item at index
        // 0 is therefore answered with 1. The answer must be in place before the click that opens
        // the menu.
        dialogs.popupMenuAnswer = item + 1;
        click (*category->getValueLabel());
        ASSERT_TRUE (waitUntilSettled());
        EXPECT_TRUE (waitFor ([&]
                              { return unitValue (PxSwitchEditor::layoutBlock, categoryParam) == number; }))
            << unitValue (PxSwitchEditor::layoutBlock, categoryParam);
    }

    keepPicture ("PlayerInput-switch-category");
}

// Follows the keyboard through the dialog: Return on Browse, Return on OK, and on a second opening
// Escape. In between it checks which of the two windows takes the clicks.
TEST_F (PlayerInputInTheManager, theFolderScanDialogOpensInFrontOfTheManagerAndTakesItsKeys)
{
    const auto folder = folders.getRoot().getChildFile ("impulses");
    ASSERT_TRUE (BrowserScanFiles::write (folder.getChildFile ("Room.wav"), BrowserScanFiles::wavFile (1)));
    ASSERT_TRUE (BrowserScanFiles::write (folder.getChildFile ("Hall.ir"), BrowserScanFiles::irFile ("Hall")));
    // Set ahead of time, because the Return on Browse asks for the folder at once and nobody is
    // there to choose one.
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
    // Return goes to the control with the focus. Sent before the scan has ended and the focus has
    // moved to OK, it could press Browse a second time, so all three conditions are awaited.
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialog.isScanning() && dialog.getOkButton()->isEnabled() && dialog.getOkButton()->hasKeyboardFocus (false); }));
    keepPicture ("PlayerInput-scan-done");
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialog.isVisible(); }));
    // One entry for each file written above, the .wav and the .ir, so both formats have to be
    // recognised.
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

// A single click on each field must be enough to start typing; no double click or extra key is
// sent.
TEST_F (PlayerInputInTheManager, oneClickStartsTypingInTheManagersSearchFields)
{
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    // Typing the name of slot 7 guarantees at least one match, whatever names the unit holds. An
    // empty name would leave nothing to type, hence the check that follows.
    const auto wanted = rowName (7);
    ASSERT_TRUE (wanted.isNotEmpty());

    auto* search = dynamic_cast<VarnexReadout*> (librarian().findChildWithID ("editSearch"));
    ASSERT_NE (search, nullptr);
    click (*search);
    ASSERT_NO_FATAL_FAILURE (type (wanted));
    // Asks only that slot 7 is among the matches, since other presets may contain the same text.
    EXPECT_TRUE (waitFor ([&]
                          { return librarian().getSearchMatches().contains (7); }))
        << "the list's search found nothing typed";
    keepPicture ("PlayerInput-search");

    // The browser pane's own search field, the same way.
    VarnexReadout* paneSearch = nullptr;
    // The helper finds the field and hands it back through the second argument, which is null
    // until then.
    ASSERT_NO_FATAL_FAILURE (typeIntoTheBrowsersSearch ("Room", paneSearch));
    EXPECT_TRUE (waitFor ([&]
                          { return paneSearch->isValueEditorOpen(); }));
    // A label has a text editor only while it is being edited, and returns null otherwise, so the
    // pointer is checked before its text is read.
    auto* editor = paneSearch->getInlineLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Room");
}

// Compares the dialog's rows with the grid read from the unit: a row whose block is not on the
// grid must have its boxes disabled and unticked.
TEST_F (PlayerInputInTheManager, theBundleExportOffersTheCabsOfTheCabBlocksThePresetHolds)
{
    ASSERT_TRUE (performFromMenuBar (1005));
    auto& dialog = page<PresetCabBundleExport> (MainContentComponent::bundleExportDialog);
    ASSERT_TRUE (waitFor ([&]
                          { return dialog.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());
    keepPicture ("PlayerInput-bundle-export");

    std::set<int> onGrid;

    // The cells are numbered down the columns: the remainder by gridRows is the row and the
    // quotient the column, so cell gridRows + 1 is row 1 of column 1, counted from 0. Only the
    // first part of each cell, the block's id, goes into the set, where repeated ids collapse into
    // one.
    for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
        onGrid.insert (cellOnUnit (cell % SimulatedUnitState::gridRows, cell / SimulatedUnitState::gridRows).first);

    ASSERT_EQ (dialog.blockRows.size(), 2);
    int rowsOfHeldBlocks = 0;

    for (const auto* row : dialog.blockRows)
    {
        // A row whose block is on the grid is only counted; what its boxes offer is not checked
        // here.
        if (onGrid.count (row->blockId) != 0)
        {
            ++rowsOfHeldBlocks;
            continue;
        }

        for (const auto* box : row->checkBoxes)
        {
            EXPECT_FALSE (box->isEnabled()) << row->blockId << " " << box->getButtonText();
            EXPECT_FALSE (box->getToggleState()) << row->blockId << " " << box->getButtonText();
            // With trailing blanks removed, three characters are all that the box of an empty slot
            // may show, so a cab's name left behind would make the text too long.
            EXPECT_EQ (box->getButtonText().trimEnd().length(), 3) << "a slot without a cab names none: " << box->getButtonText();
        }
    }

    // With two rows in all, one held block also means that the checks on disabled boxes ran for
    // exactly one row and were not skipped.
    EXPECT_EQ (rowsOfHeldBlocks, 1) << "the preset holds one cab block";
}

// Asks the same question twice, first answered with Cancel and then with OK, and reads the layout
// buttons after each answer.
TEST_F (PlayerInput, cancellingTheMasterLayoutQuestionKeepsTheLayoutAndItsButtonLit)
{
    ASSERT_TRUE (performFromMenuBar (2406));
    auto& layoutEditor = page<PxSwitchEditor> (MainContentComponent::switchEditor);
    ASSERT_TRUE (waitFor ([&]
                          { return layoutEditor.isShowing(); }));
    ASSERT_TRUE (waitUntilSettled());

    // Gives one character per layout, 1 for a lit button and 0 for an unlit one, so a single
    // comparison covers both the button that must be lit and those that must not. "100000000"
    // means that layout 1 alone is lit. Every call reads the buttons afresh.
    const auto lit = [&]
    {
        juce::String buttons;

        for (int n = 0; n < PxSwitchEditor::numLayouts; ++n)
            buttons << (layoutEditor.getLayoutButton (n)->getToggleState() ? "1" : "0");

        return buttons;
    };

    ASSERT_EQ (lit(), "100000000");
    // Indices count from 0, so 8 is the ninth and last layout.
    auto* master = layoutEditor.getLayoutButton (8);
    ASSERT_TRUE (waitFor ([&]
                          { return master->isEnabled(); }));

    dialogs.okCancelAnswer = false;
    click (*master);
    ASSERT_TRUE (waitFor ([&]
                          { return ! dialogs.okCancelBoxes.empty(); }))
        << "the Master Layout question";
    EXPECT_TRUE (dialogs.okCancelBoxes.back().text.startsWith ("Layout 9 is the \"Master Layout Menu\""));
    // The button could also change in a message posted after the answer. Those messages are
    // handled first, so that the check sees the lasting state.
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

// Types labels into the custom field and reads the characters back from the unit one parameter at
// a time.
TEST_F (PlayerInput, aTypedCustomLabelOfAPerPresetSwitchKeepsElevenCharactersOnTheUnit)
{
    // Per-preset switch 1 taps "Select in Bank" of the preset category, which can show a custom label.
    for (const auto& [field, value] : { std::pair<int, int>{ PPSwitchEditor::fieldCategory, 2 }, { PPSwitchEditor::fieldFunction, 1 } })
        ASSERT_TRUE (tellUnit ("param 200 " + juce::String (PPSwitchEditor::paramOf (true, field, 0)) + " " + juce::String (value)).startsWith ("ok"));

    // Opened after the unit has been given its category and function, so that the page finds them
    // there when it reads the switch.
    ASSERT_TRUE (performFromMenuBar (2513));
    auto& perPreset = page<PPSwitchEditor> (MainContentComponent::perPresetSwitchEditor);
    ASSERT_TRUE (waitFor ([&]
                          { return perPreset.isShowing() && perPreset.getSelectedSwitch() == 0; }));

    auto* display = perPreset.getSideDropDown (true, PPSwitchEditor::fieldDisplay);
    auto* custom = perPreset.getSideDropDown (true, PPSwitchEditor::fieldCustom);
    ASSERT_NE (display, nullptr);
    ASSERT_NE (custom, nullptr);

    // Filled in by the wait below as a side effect. The list may still be empty when the page
    // appears, so the search is repeated on each poll until it finds the item.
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
    // The custom field becomes usable only after "Custom" is chosen for the display, so typing has
    // to wait for it.
    ASSERT_TRUE (waitFor ([&]
                          { return custom->isEnabled(); }));
    ASSERT_TRUE (waitUntilSettled());

    // The label lies in consecutive parameters, one character in each, starting with this one.
    const auto firstCharacter = PPSwitchEditor::paramOf (true, PPSwitchEditor::fieldCustom, 0);

    // Blanks typed before the label cost none of its characters, and none reaches the unit.
    for (const auto& [typed, stored] : { std::pair<const char*, const char*>{ "Lead Boost!!", "Lead Boost!" }, { "  Solo Boost", "Solo Boost" } })
    {
        SCOPED_TRACE (typed);
        // "Lead Boost!!" has 12 characters and loses the last. "  Solo Boost" also has 12, two of
        // them leading blanks: trimmed first, all 10 characters of the label fit, while cutting to
        // 11 first would leave "Solo Boos".
        ASSERT_NO_FATAL_FAILURE (typeIntoLabel (*custom, typed));
        EXPECT_EQ (textOnUnit (PPSwitchEditor::perPresetBlock, firstCharacter, 11), juce::String (stored));
    }

    // "Solo Boost" fills offsets 0 to 9. Offset 10 held the "!" of the label before it, so a zero
    // here shows that a shorter label leaves no tail of a longer one. The cases must keep this
    // order for the check to mean anything.
    EXPECT_EQ (unitValue (PPSwitchEditor::perPresetBlock, (uint16_t) (firstCharacter + 10)), 0) << "the last character is cleared";
    keepPicture ("PlayerInput-per-preset-custom-label");
}

// The same limit as for the per-preset switches, checked on a layout switch, with the label also
// followed back into the field on the page.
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

    // The menu is answered with the item's position, but the unit stores the item's value, so the
    // two are kept apart.
    const auto customValue = display->getItem (customItem)->value;
    dialogs.popupMenuAnswer = customItem + 1;
    click (*display->getValueLabel());
    EXPECT_TRUE (waitFor ([&]
                          { return unitValue (PxSwitchEditor::layoutBlock, display->paramId) == customValue; }))
        << "the unit holds the choice";
    // The unit holding the value does not mean that the page has taken it over yet. Typing starts
    // only when the page shows the choice and has enabled the field.
    ASSERT_TRUE (waitFor ([&]
                          { return layoutEditor().getFunctionValue (true, 2) == customValue && custom->isEnabled(); }))
        << "the page shows the unit's choice: " << layoutEditor().getFunctionValue (true, 2) << ", the field is "
        << (custom->isEnabled() ? "enabled" : "disabled");
    keepPicture ("PlayerInput-layout-custom-chosen");

    const auto firstParam = custom->paramId;

    // The blanks before a label cost none of its eleven characters: trimmed first, then cut.
    for (const auto& [typed, stored] : { std::pair<const char*, const char*>{ "Lead Boost!!", "Lead Boost!" }, { "  Hello ", "Hello" }, { "  Lead Boost!", "Lead Boost!" } })
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (waitUntilSettled());
        // "  Lead Boost!" is 13 characters long with its blanks. Trimmed first it is exactly 11
        // and stays whole; cut first it would come out as "Lead Boos".
        ASSERT_NO_FATAL_FAILURE (typeIntoLabel (*custom, typed));

        const juce::String expected (stored);
        EXPECT_EQ (textOnUnit (PxSwitchEditor::layoutBlock, firstParam, PxSwitchEditor::customLabelLength), expected);

        // For "Hello" this covers offset 5 up to the last character, all of which the longer label
        // before it had filled. For a label of full length the loop has nothing to check.
        for (int c = expected.length(); c < PxSwitchEditor::customLabelLength; ++c)
            EXPECT_EQ (unitValue (PxSwitchEditor::layoutBlock, (uint16_t) (firstParam + c)), 0) << "character " << c << " is cleared";

        // The field is polled separately from the unit, because its text may follow the stored
        // label a little later.
        EXPECT_TRUE (waitFor ([&]
                              { return custom->getValueLabel()->getText().trim() == expected; }))
            << "the field shows the unit's label, not \"" << custom->getValueLabel()->getText() << "\"";
    }

    keepPicture ("PlayerInput-layout-custom-typed");
}

// Keeps two numberings apart: the preset's index, which the unit stores, and the number shown to
// the player, which is the index plus the offset from the settings.
TEST_F (PlayerInput, aPresetValueOfALayoutSwitchIsChosenByNumberAndNameInThePicker)
{
    // Switch 1 of layout 1 taps "Select by #" of the preset category: its value is a preset.
    MoxDropDownCtrl* value = nullptr;
    ASSERT_NO_FATAL_FAILURE (openThePresetValueOfSwitch1 (value));

    juce::StringArray names;
    application->getSingletons()->getDeviceManager()->getPresetNameList (names, true);
    ASSERT_EQ (names.size(), SimulatedUnitState::numPresets);
    const auto offset = (int) application->getSingletons()->getSettings()->presetNumberOffset;
    constexpr int chosen = 7;

    // The first, one inner and the last entry are enough to reveal a list that is shifted or cut
    // short. With an offset of 1, item 7 would have the value 7 and show "008".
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
    // The picker can belong to another control, so that it is showing is not enough; its owner
    // must be this list. The click on an entry also waits until the picker reports that its guard
    // is over.
    ASSERT_TRUE (waitFor ([&]
                          { return picker.isShowing() && picker.getOwner() == value && picker.isPastChoiceGuard(); }))
        << "the preset list opens in the picker: showing " << (int) picker.isShowing() << ", its owner "
        << (picker.getOwner() == value ? "the list" : "another control") << ", past its guard " << (int) picker.isPastChoiceGuard();
    keepPicture ("PlayerInput-layout-preset-picker");

    ScrollableListCell* entry = nullptr;

    // Presets may share a name, so the number has to match as well. The search ends at the first
    // cell that fits.
    for (int i = 0; i < picker.getList()->getNumCells() && entry == nullptr; ++i)
        if (auto* cell = picker.getList()->getCell (i); cell->getItem().nameText == names[chosen] && cell->getItem().numberText.trim() == juce::String::formatted ("%03d", chosen + offset))
            entry = cell;

    ASSERT_NE (entry, nullptr) << "the picker lists the preset by number and name";
    ASSERT_TRUE (takesClickAt (*entry));
    click (*entry);
    // The unit must hold the index 7 itself, without the display offset.
    EXPECT_TRUE (waitFor ([&]
                          { return unitValue (PxSwitchEditor::layoutBlock, value->paramId) == chosen; }))
        << "the unit holds " << unitValue (PxSwitchEditor::layoutBlock, value->paramId);
    EXPECT_TRUE (waitFor ([&]
                          { return ! picker.isShowing() && value->getSelectedValue() == chosen; }))
        << "the list shows the unit's preset";
    keepPicture ("PlayerInput-layout-preset-chosen");
}

// Hands the key straight to the peer that has the keyboard focus, so it fails if the focus is not
// on a window where Return reaches the box.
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
    // The Return that closes the box must not go on to close the manager as well.
    EXPECT_TRUE (librarian().isShowing());
}

// Differs from the test before it in leaving the choice of window to the window system.
TEST_F (PlayerInputInTheManager, returnOnTheKeyboardClosesTheBoxTheManagerShowsAtItsFirstOpening)
{
    ManagersFirstBox first;
    ASSERT_NO_FATAL_FAILURE (openManagerWithItsIntroBox (first));

    // Return on the keyboard: the window system gives it to the window it holds focused, whichever that is.
    ASSERT_TRUE (typeKeyThroughWindowSystem (0xff0d /* Return */)) << "no window system test extension";
    EXPECT_TRUE (waitFor ([]
                          {
                              // The key comes back from the window system at a moment of its own,
                              // so the events are fetched anew on each poll; fetching them once
                              // before the wait could miss it.
                              deliverWindowSystemEvents();
                              return openBoxes().empty();
                          }))
        << "Return left the box open";
    EXPECT_TRUE (librarian().isShowing());
    keepPicture ("PlayerInput-manager-intro-box-closed-by-the-keyboard");
}

// The OK button lies over a row of the list, so any part of the click that falls through to the
// window beneath would change the selection.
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
    // The box is gone by now, and later events of the same click may go to the manager. They are
    // delivered and handled before the selection is read, or a stray one would go unnoticed.
    ASSERT_TRUE (deliverWindowSystemEvents());
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (librarianIdle());

    EXPECT_EQ (librarian().getMemoryList()->getSelectedIndices(), placed.selectedBefore) << "the click on OK reached the row beneath";
    keepPicture ("PlayerInput-manager-intro-box-closed-by-a-click-on-the-screen");
}

// Builds the same click by hand from peer events, so that the order and the receiver of each step
// are fixed.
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
    // The peer expects positions relative to its own window, while the button's position is known
    // on the screen.
    const auto inBox = boxPeer->globalToLocal (okOnScreen.toFloat());
    auto time = juce::Time::currentTimeMillis();

    // A move without buttons, then the press, then the release, all at one point. The release
    // closes the box, so it has to be the last use of the box's peer.
    for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        // Each event is stamped 100 ms after the one before, which gives the click a plain order
        // in time even if the loop runs faster.
        boxPeer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inBox, buttons, juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time += 100);
        ASSERT_TRUE (drainMessageQueue());
    }

    ASSERT_TRUE (waitFor ([]
                          { return openBoxes().empty(); }))
        << "the OK closed the box";

    // The window beneath then has the pointer: what the window system tells it is a move there.
    ASSERT_TRUE (deliverWindowSystemEvents());
    // The position is converted from the screen to the window. Keyboard modifiers are dropped and
    // the mouse button state is kept as it is, so a button wrongly left down would be passed on as
    // a drag.
    sendMouse (window().getLocalPoint (nullptr, okOnScreen.toFloat()), juce::ModifierKeys::currentModifiers.withOnlyMouseButtons());
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_TRUE (librarianIdle());

    EXPECT_EQ (librarian().getMemoryList()->getSelectedIndices(), placed.selectedBefore) << "the click on OK reached the row beneath";
    keepPicture ("PlayerInput-manager-intro-box-closed");
}

// Exports a bundle, opens the same file for import and sends it back to its own locations,
// comparing the messages shown with the file, the rows and the unit.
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
    // The file must exist and the dialog be closed before the message is looked for, so a failure
    // shows which of the steps was missed.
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
    // Gives an empty text while the label does not exist, so a wait on it goes on polling and does
    // not follow a null pointer.
    const auto selectedText = [&]
    { return importDialog.getItemsSelectedLabel() != nullptr ? importDialog.getItemsSelectedLabel()->getText() : juce::String(); };
    const auto chosenShown = [&]
    {
        int shown = 0;

        // A cell whose text begins with "(" counts as not chosen; any other text counts as a
        // location.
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
    // The label has to count as many locations as there are rows, and the import button must be
    // enabled before it is clicked.
    ASSERT_TRUE (waitFor ([&]
                          { return selectedText() == "LOCATIONS SELECTED: " + juce::String (rows) && importDialog.getImportButton()->isEnabled(); }))
        << selectedText();
    EXPECT_EQ (chosenShown(), rows);
    keepPicture ("PlayerInput-bundle-import-chosen");

    // Where the preset is to go is noted before the import, as an index for the unit and as text
    // for the message. Row 0 of the table is the preset's.
    const auto presetAt = (int) model.bundle.location;
    const auto presetWhere = model.getLocationText (0);
    // The export's message is still in the list. Left there, it would satisfy the wait below
    // before the import had said anything.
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
    // The full stop belongs to the search: without it, a location such as 12 would also be found
    // in 123.
    EXPECT_TRUE (said.text.contains ("saved to " + presetWhere + ".")) << said.text;

    int places = 0;

    // Each line of the message that names a place counts once, so the total can be compared with
    // the number of rows.
    for (const auto& line : juce::StringArray::fromLines (said.text))
        places += line.contains (" saved to ") ? 1 : 0;

    EXPECT_EQ (places, rows) << "as many places as locations selected";
    // The message alone could name a place that was never written, so the unit is asked as well.
    EXPECT_EQ (presetOnUnit(), presetAt) << "the unit holds the imported preset where it was said to go";
    keepPicture ("PlayerInput-bundle-imported");
}
