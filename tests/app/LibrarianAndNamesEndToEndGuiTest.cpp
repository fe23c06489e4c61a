#include "PlayerInputFixture.h"

#include "sim/SimulatedCabinets.h"

// The preset manager, the pickers and the name fields as a player meets them: clicks and keys
// through the window's peer to the real widgets, against ostra-sim as its own process, and what
// the unit holds read back from it.

class LibrarianAndNames : public PlayerInput
{
protected:
    /** The search field of the manager (its list of the unit's slots). */
    VarnexReadout& managerSearch()
    {
        auto* search = dynamic_cast<VarnexReadout*> (librarian().findChildWithID ("editSearch"));
        jassert (search != nullptr);
        return *search;
    }

    /** The name of a user cabinet slot (from 0) as the unit's front panel gives it; "<EMPTY>" for an empty slot. */
    static juce::String userCabOnUnit (int slot)
    {
        const auto answer = tellUnit ("cab " + juce::String (SimulatedCabinets::userBank) + " " + juce::String (slot + 1));

        if (answer.endsWith (" empty"))
            return "<EMPTY>";

        return answer.fromFirstOccurrenceOf (" = ", false, false).upToLastOccurrenceOf (" words ", false, false).trim();
    }

    /** How many notes about typed names show in the window. */
    int notesShown()
    {
        int shown = 0;

        if (auto* content = window().getContentComponent())
            for (auto* child : content->getChildren())
                shown += child->getComponentID() == "nameNote" && child->isVisible() ? 1 : 0;

        return shown;
    }

    /** The text of the search field's open editor; "(closed)" when none is open. */
    static juce::String editorText (VarnexReadout& field)
    {
        auto* editor = field.getInlineLabel().getCurrentTextEditor();
        return editor != nullptr ? editor->getText() : juce::String ("(closed)");
    }
};

TEST_F (LibrarianAndNames, oneClickOnTheCabsTabShowsTheUnitsCabinetsAndKeepsTheManagerOpen)
{
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    auto* cabsTab = librarian().getTabButton (1);
    ASSERT_NE (cabsTab, nullptr);
    ASSERT_TRUE (takesClickAt (*cabsTab));

    click (*cabsTab);
    ASSERT_TRUE (waitFor ([this]
                          { return librarian().getCurrentTab() == 1; }));

    // The cabinet names are read again for the tab; once read, the tab shows them.
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (librarianIdle());
    ASSERT_TRUE (drainMessageQueue());
    keepPicture ("LibrarianAndNames-cabs-tab");

    EXPECT_TRUE (librarian().isShowing()) << "the manager closed when the cabinet names had been read";
    EXPECT_EQ (librarian().getCurrentTab(), 1);
    EXPECT_TRUE (cabsTab->getToggleState());

    for (int slot = 0; slot < 4 && librarian().isShowing(); ++slot)
        EXPECT_EQ (rowName (slot).trim(), userCabOnUnit (slot)) << "user cabinet " << slot + 1;
}

TEST_F (LibrarianAndNames, oneClickOnTheManagersSearchFieldAfterTheBrowsersTakesWhatIsTyped)
{
    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    const auto wanted = rowName (7);
    ASSERT_TRUE (wanted.isNotEmpty());

    // First the browser pane's search field, typed into.
    VarnexReadout* paneSearch = nullptr;
    ASSERT_NO_FATAL_FAILURE (typeIntoTheBrowsersSearch ("Room", paneSearch));
    ASSERT_EQ (editorText (*paneSearch), "Room");

    // Then one click on the manager's own search field, and the name typed there.
    auto& search = managerSearch();
    click (search);
    ASSERT_NO_FATAL_FAILURE (type (wanted));
    ASSERT_TRUE (drainMessageQueue());
    keepPicture ("LibrarianAndNames-search-after-browser");

    EXPECT_EQ (editorText (search), wanted) << "the manager's search field lost what was typed";
    EXPECT_TRUE (waitFor ([&]
                          { return librarian().getSearchMatches().contains (7); }))
        << "the list's search found nothing typed";
}

TEST_F (LibrarianAndNames, theQuickJumpButtonsOfAPresetListReadAsItsRowsAreNumbered)
{
    // Switch 1 of layout 1 taps "Select by #" of the preset category: its value is a preset, chosen in the picker.
    MoxDropDownCtrl* value = nullptr;
    ASSERT_NO_FATAL_FAILURE (openThePresetValueOfSwitch1 (value));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (waitFor ([&]
                          { return value->isEnabled() && value->getValueLabel()->isEnabled(); }));

    auto& picker = page<PickerWindow> (MainContentComponent::picker);
    click (*value->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return picker.isShowing() && picker.getOwner() == value && picker.isPastChoiceGuard(); }));
    keepPicture ("LibrarianAndNames-preset-list-jumps");

    auto* list = picker.getList();
    const auto numberOf = [list] (int cell)
    { return list->getCell (cell)->getItem().numberText.trim(); };
    ASSERT_EQ (numberOf (0), juce::String::formatted ("%03d", (int) application->getSingletons()->getSettings()->presetNumberOffset));

    // Each numbered button reads the number of the row it shows.
    for (int i = 0; i < 5; ++i)
    {
        auto* button = picker.getJumpButton (i);
        ASSERT_NE (button, nullptr);
        click (*button);
        ASSERT_TRUE (waitFor ([&]
                              { return list->countSelected() == 1; }));
        EXPECT_EQ (button->getLabelText(), numberOf (list->getFirstSelected())) << "button " << i + 1;
    }
}

TEST_F (LibrarianAndNames, aRenameTheUnitCannotHoldSaysWhatWillBeStoredAndNeverStoresAnEmptyName)
{
    struct Case
    {
        int slot;
        juce::String typed, stored, said;
    };

    const auto thirtyTwo = juce::String ("Thirty Two Characters Long Name!");
    ASSERT_EQ (thirtyTwo.length(), 32);

    ASSERT_NO_FATAL_FAILURE (openPresetManager());
    const auto keptName = rowName (7).trim();
    ASSERT_TRUE (keptName.isNotEmpty());

    const Case cases[] = {
        { 4, juce::String::fromUTF8 ("Caf\xc3\xa9 Cr\xc3\xa8me"), "Caf Crme", juce::String::fromUTF8 ("cannot show \"\xc3\xa9\" or \"\xc3\xa8\"") },
        { 5, juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac Lead"), "Lead", juce::String::fromUTF8 ("cannot show \"\xe6\x97\xa5\" (U+65E5) or \"\xe6\x9c\xac\" (U+672C)") },
        { 6, thirtyTwo, thirtyTwo.substring (0, 31), "at most 31 characters" },
        { 7, juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac"), keptName, "the name stays \"" + keptName + "\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto* cell = librarian().getMemoryList()->getCell (c.slot);
        click (*cell);
        ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::F2Key)));
        ASSERT_TRUE (cell->isRenameEditorOpen());
        ASSERT_NO_FATAL_FAILURE (selectAllTyped());
        ASSERT_NO_FATAL_FAILURE (type (c.typed));

        // Said while typing, before anything is stored: what is left out, and what will be stored.
        const auto* filter = cell->getRenameLabel().getNameFilter();
        ASSERT_NE (filter, nullptr);
        EXPECT_TRUE (filter->isNoteShowing()) << "nothing says what the unit cannot hold";
        EXPECT_EQ (notesShown(), 1) << "a note of an earlier edit still shows";
        EXPECT_TRUE (filter->getNoteText().contains (c.said)) << filter->getNoteText();

        if (c.stored != keptName)
            EXPECT_TRUE (filter->getNoteText().contains ("It will be stored as \"" + c.stored + "\".")) << filter->getNoteText();

        keepPicture (("LibrarianAndNames-rename-note-" + juce::String (c.slot)).toRawUTF8());
        ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (drainMessageQueue());
        ASSERT_TRUE (librarianIdle());
        EXPECT_FALSE (cell->isRenameEditorOpen());
        EXPECT_EQ (rowName (c.slot), c.stored) << "the slot shows what will be stored";
    }

    auto* save = dynamic_cast<juce::Button*> (librarian().findChildWithID ("btnSave"));
    ASSERT_NE (save, nullptr);
    click (*save);
    ASSERT_TRUE (librarianIdle());
    EXPECT_FALSE (librarian().getCurrentState().slots.hasMarkedSlots());

    SimulatedUnitState stored;
    ASSERT_TRUE (stopUnitAndRead (stored));

    for (const auto& c : cases)
        EXPECT_EQ (stored.getPresetName (c.slot).trim(), c.stored) << c.typed;
}

TEST_F (LibrarianAndNames, thePresetNameTypedInTheControlBarIsStoredAsTheUnitKeepsIt)
{
    auto* name = bar().getReadout ("editPresetName");
    ASSERT_NE (name, nullptr);
    const auto preset = presetOnUnit();
    ASSERT_GE (preset, 0);
    const auto before = name->getText().trim();
    ASSERT_TRUE (before.isNotEmpty());

    const auto typeName = [&] (const juce::String& typed)
    {
        click (*name);
        ASSERT_TRUE (waitFor ([&]
                              { return name->isValueEditorOpen(); }));
        ASSERT_NO_FATAL_FAILURE (selectAllTyped());
        ASSERT_NO_FATAL_FAILURE (type (typed));
    };

    // Nothing the unit can show: the name stays, and the unit is asked nothing.
    ASSERT_NO_FATAL_FAILURE (typeName (juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac")));
    const auto* filter = name->getNameFilter();
    ASSERT_NE (filter, nullptr);
    EXPECT_TRUE (filter->isNoteShowing());
    EXPECT_TRUE (filter->getNoteText().contains ("the name stays \"" + before + "\"")) << filter->getNoteText();
    keepPicture ("LibrarianAndNames-bar-name-note");
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_FALSE (isEditedOnUnit()) << "an empty name went to the unit";
    EXPECT_EQ (name->getText().trim(), before);

    // Some of it: what the unit shows, without the blanks at the ends.
    ASSERT_NO_FATAL_FAILURE (typeName (juce::String::fromUTF8 ("  Caf\xc3\xa9  ")));
    EXPECT_TRUE (filter->getNoteText().contains ("It will be stored as \"Caf\".")) << filter->getNoteText();
    ASSERT_TRUE (pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_TRUE (waitFor ([&]
                          { return isEditedOnUnit() && name->getText().trim() == "Caf"; }))
        << name->getText();

    // Stored on the unit's front panel, then read from what the unit keeps.
    ASSERT_TRUE (tellUnit ("save").startsWith ("ok"));
    SimulatedUnitState stored;
    ASSERT_TRUE (stopUnitAndRead (stored));
    EXPECT_EQ (stored.getPresetName (preset).trimEnd(), "Caf");
}
