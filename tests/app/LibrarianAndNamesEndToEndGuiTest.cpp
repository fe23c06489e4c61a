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
    auto* paneSearch = browserPane().getSearchField();
    ASSERT_NE (paneSearch, nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return paneSearch->isShowing(); }));
    click (*paneSearch);
    ASSERT_NO_FATAL_FAILURE (type ("Room"));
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
    ASSERT_TRUE (tellUnit ("switch 1 1 tap 2 0").startsWith ("ok"));
    ASSERT_NO_FATAL_FAILURE (openLayoutEditorAtSwitch1());
    auto* value = layoutEditor().getFunctionDropDown (true, 4);
    ASSERT_NE (value, nullptr);
    ASSERT_TRUE (waitFor ([&]
                          { return value->isShowing() && value->isEnabled() && value->getValueLabel()->isEnabled()
                                   && value->numericMode == 0 && value->getNumItems() == SimulatedUnitState::numPresets; }));
    ASSERT_TRUE (waitUntilSettled());

    auto& picker = page<PickerWindow> (MainContentComponent::picker);
    click (*value->getValueLabel());
    ASSERT_TRUE (waitFor ([&]
                          { return picker.isShowing() && picker.getOwner() == value && picker.isPastChoiceGuard(); }));
    keepPicture ("LibrarianAndNames-preset-list-jumps");

    auto* list = picker.getList();
    const auto numberOf = [list] (int cell) { return list->getCell (cell)->getItem().numberText.trim(); };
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
