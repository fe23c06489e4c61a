/*
 * Opens the shipped picker in a real window and works it with clicks, a drag, a key press and
 * typed text, then checks what it shows and what it answers. The fixture builds skin, colour tags,
 * settings, picker and window in that order, and each test fills the picker with generated
 * presets, songs or cabinets. An answer reaches AnswerCounter as a change message, so a test has
 * to run the message loop before it reads the counter. Choices made right after opening are
 * ignored, so tests first wait until the guard has run out. Message boxes, menus and file choosers
 * go to a recording service that supplies prepared answers.
 */
#include "librarian/PickerWindow.h"

#include "core/OstraGlobalConfiguration.h"
#include "pages/GridTestSupport.h"
#include "skin/EmbeddedSkins.h"
#include "skin/OstraImageDepot.h"
#include "skin/SkinManager.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"
#include "support/Screenshots.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

namespace
{
    // Opaque ARGB values used in two roles: as the swatch colours of the tags and as the group
    // numbers stored in settings.colourAssignments. Lookups and filters compare these values, so
    // both places must use the same constants.
    constexpr uint32_t green = 0xFFD7F184, blue = 0xFFBEE0FB;

    /** Counts the picker's answers as its owner would hear them. */
    struct AnswerCounter : public juce::ChangeListener
    {
        // Each answer overwrites action and numbers, so they hold the latest one only. Tests set
        // answers back to 0 before the next gesture, which lets "answers > 0" mean that a new
        // answer has come in.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++answers;
            picker->getAnswer (action, numbers);
        }

        // Not owned. The callback uses it without a null check, so SetUp sets it before a test can
        // open the picker.
        PickerWindow* picker = nullptr;
        int answers = 0, action = 0;
        juce::Array<uint32_t> numbers;
    };

    /** The shipped picker in a real window of the main content's size, with the editor's skin and colour tags. */
    class PickerWindowTest : public ::testing::Test
    {
    protected:
        // The picker builds its children from the skin in its constructor, so the skin must be
        // loaded before the picker is made. A failed ASSERT here makes GoogleTest skip the test
        // body, while TearDown still runs.
        void SetUp() override
        {
            const auto archive = EmbeddedSkins::getEditorSkinArchive();
            ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());

            // The order is part of the colour test: its menu answers pick a tag by position, and
            // Blue must stay the third. "None" has the value 0, which is also what an untagged
            // cell reports.
            const std::pair<const char*, uint32_t> tags[] = { { "None", 0u }, { "Green", green }, { "Blue", blue } };

            for (const auto& [name, colour] : tags)
            {
                auto* tag = depot.colourFilterItems.add (new ColoredMenuItem());
                tag->text = name;
                tag->swatchColour = colour;
            }

            // The search test relies on this: opening at entry 1027 has to show bank 1 alone, not
            // all three banks.
            settings.defaultAllBanks = false;
            // Assignments are looked up by list and name, not by slot. One line therefore serves
            // slot 1 of each bank, as showCabinets gives all three the name "4x12 Green".
            settings.colourAssignments.addString (StringGroupTable::cabinetListId, "4x12 Green", green);
            // The services are passed as addresses of fixture members. These are declared before
            // the picker and so outlive it.
            picker = std::make_unique<PickerWindow> (PickerWindow::Services { &skin, &settings, &depot });
            counter.picker = picker.get();
            window = std::make_unique<GridWindow> (*picker);
        }

        void TearDown() override
        {
            // The window was built on a reference to the picker, so it has to go first.
            window.reset();
            picker.reset();
            settingsFolder.deleteRecursively();
        }

        /** The unit's presets as the preset commands hand them over, numbered as the unit numbers them. */
        juce::Array<PresetPicker::Item> makePresets (int count, int offset) const
        {
            // item.number is the position counted from 0 and is what an answer carries. Only
            // numberText moves with the offset: with offset 1, item 20 reads "021" but is still
            // answered as 20.
            juce::Array<PresetPicker::Item> items;

            for (int i = 0; i < count; ++i)
            {
                PresetPicker::Item item;
                item.number = (uint32_t) i;
                item.numberText = juce::String (i + offset).paddedLeft ('0', 3);
                // Items 4, 13, 22 and so on are empty slots. The presets the tests choose (2, 5,
                // 9, 20 and 300) are all named ones.
                item.name = i % 9 == 4 ? juce::String ("<EMPTY>") : "Preset " + juce::String (i);
                items.add (item);
            }

            return items;
        }

        /** Cabinet slots in three banks, as the cabinet control hands them over. */
        void showCabinets (uint32_t current)
        {
            // Builds 6 + 5 + 4 = 15 entries, pushed bank by bank in the same order as the bank
            // list and its sizes.
            std::vector<PickerItem> entries;
            std::vector<PickerBank> banks;
            const char* const prefixes[] = { "F1.", "U.", "S." };
            const int sizes[] = { 6, 5, 4 };

            for (int bank = 0; bank < 3; ++bank)
            {
                banks.push_back ({ juce::String ("Bank ") + juce::String (bank + 1), sizes[bank] });

                for (int slot = 0; slot < sizes[bank]; ++slot)
                {
                    PickerItem item;
                    // Each bank starts at a multiple of 1024, so bank 1, slot 3 has id 1027 and
                    // the text "U.0004". Tests write such ids as 1024 + 3.
                    item.id = bank * 1024 + slot;
                    item.numberText = prefixes[bank] + juce::String (slot + 1).paddedLeft ('0', 4);
                    // Slot 2 is the empty one and slot 1 has the same name in each bank. The
                    // remaining names spell out bank and slot, such as "Cab 1-3", so a filtered
                    // list shows where its entries came from.
                    item.nameText = slot == 2 ? "<EMPTY>" : (slot == 1 ? "4x12 Green" : "Cab " + juce::String (bank) + "-" + juce::String (slot));
                    item.dimmed = slot == 2;
                    entries.push_back (item);
                }
            }

            picker->showPicker (&counter, entries, banks, current, "Cabinet");
            picker->selectItem (true, StringGroupTable::cabinetListId);
        }

        /** Lets the guard against the opening click run out. */
        void waitPastTheGuard()
        {
            // Waits on the picker's own state instead of sleeping for a fixed time. A failed
            // ASSERT leaves only this helper; the calling test goes on with the failure recorded.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return picker->isPastChoiceGuard(); },
                                              30000));
        }

        /** The cell of the list that shows the entry numbered number. */
        ScrollableListCell* cellOf (uint32_t number) const
        {
            // Only cells now in the list are searched, so an entry hidden by bank, search or
            // colour filter gives nullptr. Callers that dereference the result at once must first
            // make sure that the entry is shown.
            auto* list = picker->getList();

            for (int i = 0; i < list->getNumCells(); ++i)
                if (auto* cell = list->getCell (i); cell != nullptr && cell->getItem().hasContent() && (uint32_t) cell->getItem().id == number)
                    return cell;

            return nullptr;
        }

        juce::StringArray shownNames() const
        {
            // Names come in cell order, so the result can check sorting as well as filtering.
            // Empty slots have content and appear as "<EMPTY>"; blank cells are left out.
            juce::StringArray names;
            auto* list = picker->getList();

            for (int i = 0; i < list->getNumCells(); ++i)
                if (auto* cell = list->getCell (i); cell != nullptr && cell->getItem().hasContent())
                    names.add (cell->getItem().nameText);

            return names;
        }

        void clickCell (uint32_t number)
        {
            auto* cell = cellOf (number);
            ASSERT_NE (cell, nullptr) << number;
            // The click goes to a point in the window, so a cell outside the view has to be
            // scrolled in first. The queue is drained before the point is worked out, so that it
            // is taken from the cell's final position.
            picker->getList()->scrollCellIntoView (picker->getList()->indexOf (*cell));
            ASSERT_TRUE (drainMessageQueue());
            window->clickAt (window->getLocalPoint (cell, cell->getLocalBounds().getCentre()).toFloat());
        }

        void keepPicture (const juce::String& name)
        {
            // Lets pending updates run first, so the picture shows the state the test has just
            // reached.
            ASSERT_TRUE (drainMessageQueue());
            keepScreenshot (window->createComponentSnapshot (window->getLocalBounds()), name);
        }

        static void keepScreenshot (const juce::Image& image, const juce::String& name)
        {
            EXPECT_TRUE (saveScreenshot (image, name + ".png").existsAsFile());
        }

        // Member order matters here, since members are destroyed in reverse. The replacement holds
        // on to the recorder and so must end before it, and settings takes its path from
        // settingsFolder, which has to be initialised earlier.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogScope { dialogs };
        SkinManager skin;
        OstraImageDepot depot;
        juce::File settingsFolder = []
        {
            // createTempFile only finds an unused path; the folder exists once createDirectory has
            // run.
            auto folder = juce::File::createTempFile ("picker-settings");
            folder.createDirectory();
            return folder;
        }();
        OstraGlobalConfiguration settings { settingsFolder.getChildFile ("Ostra-Edit.settings") };
        std::unique_ptr<PickerWindow> picker;
        std::unique_ptr<GridWindow> window;
        AnswerCounter counter;
    };
} // namespace

TEST_F (PickerWindowTest, theShippedLayoutStandsWhereTheSkinPutsIt)
{
    EXPECT_EQ (picker->getDialogBounds(), juce::Rectangle<int> (24, 90, 1234, 808));
    EXPECT_EQ (picker->getList()->getBounds(), juce::Rectangle<int> (25, 146, 1232, 694));
    // Child 0 is the rearmost in JUCE's drawing order, so the buttons and the search field lie in
    // front of the list.
    EXPECT_EQ (picker->getChildComponent (0), picker->getList());

    // The buttons stand 44 pixels apart and are 39 wide, which leaves gaps of 5.
    const int jumpX[] = { 125, 169, 213, 257, 301, 345 };
    // These are the labels before showPicker has run. Opening with presets counts them anew, and
    // the second then reads "128" instead of "127".
    const char* const labels[] = { "000", "127", "255", "383", "511", "" };

    for (int i = 0; i < 6; ++i)
    {
        auto* button = picker->getJumpButton (i);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (jumpX[i], 100, 39, 36)) << i;
        EXPECT_EQ (button->getLabelText(), juce::String (labels[i])) << i;
    }

    EXPECT_EQ (picker->getJumpButton (5)->getTooltip(), "Jump to current selection");
    EXPECT_EQ (picker->getSearchEditor()->getBounds().getPosition(), juce::Point<int> (810, 106));

    // A skin without the element gives a picker without children, which still opens and closes.
    PickerWindow bare ({ &skin, &settings, &depot }, 1280, 932, "NoSuchPicker");
    EXPECT_EQ (bare.getNumChildComponents(), 0);
    bare.showPicker (&counter, makePresets (3, 0), {}, 1, false);
    bare.hidePicker();
}

TEST_F (PickerWindowTest, choosingAPresetToLoadAndItsGuardAgainstTheOpeningClick)
{
    picker->showPicker (&counter, makePresets (512, 0), {}, 7, false);
    // Save is hidden here, so a single click on a cell is already the choice. The next test shows
    // Save and needs a second step.
    picker->setButtons (false, true, PresetPicker::listModeChoose);

    // A choice at once comes from the click that opened the picker.
    picker->chooseSelection (KelScrollableListCtrl::cellChosen);
    // An answer would arrive as a message, so the queue has to be emptied before a count of 0
    // proves anything.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (counter.answers, 0);

    ASSERT_TRUE (picker->isVisible());
    EXPECT_TRUE (picker->getManageButton()->isVisible());
    EXPECT_FALSE (picker->getSaveButton()->isVisible());
    keepPicture ("picker-preset-list");
    waitPastTheGuard();
    clickCell (9);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultConfirmed);
    EXPECT_EQ (counter.numbers, juce::Array<uint32_t> { 9u });

    // Escape and a press on the veil close it; Refresh and Manage ask the owner.
    counter.answers = 0;
    // The picker is not reopened between the gestures: one showPicker serves all five answers of
    // this test, and the test ends the session itself with hidePicker.
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultCancelled);
    // A cancelled answer carries no numbers, so the 9 from the answer before must be gone.
    EXPECT_TRUE (counter.numbers.isEmpty());

    counter.answers = 0;
    // The dialog starts at (24, 90), so this point lies outside it, on the veil.
    window->clickAt ({ 5.0f, 5.0f });
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultCancelled);

    counter.answers = 0;
    window->click (*picker->getRefreshButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultRefreshRequested);

    counter.answers = 0;
    window->click (*picker->getManageButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultManageRequested);

    picker->hidePicker();
    EXPECT_FALSE (picker->isVisible());
    // Hiding also drops the entries, so the next opening has to hand over its own.
    EXPECT_TRUE (picker->getEntries().empty());
}

TEST_F (PickerWindowTest, choosingACopysTargetTakesADoubleClickOrSave)
{
    picker->showPicker (&counter, makePresets (512, 1), {}, 3, false);
    picker->setButtons (true, false, PresetPicker::listModeTarget);
    picker->setTitle (false, {});
    waitPastTheGuard();

    // One click only selects while Save is shown.
    clickCell (20);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (counter.answers, 0);
    // Selecting a cell is what makes Save usable, and the click on it below depends on that.
    EXPECT_TRUE (picker->getSaveButton()->isEnabled());
    keepPicture ("picker-save-target");

    window->click (*picker->getSaveButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultConfirmed);
    // The cell reads "021", as these presets are numbered from 1, but the answer is the zero-based
    // 20.
    EXPECT_EQ (counter.numbers, juce::Array<uint32_t> { 20u });

    // Save with nothing selected says so and answers nothing.
    counter.answers = 0;
    // Index -1 clears the selection.
    picker->getList()->setSelected (-1, false, false, false);
    // Called directly and not through the button, whose enabled state follows the selection.
    picker->saveSelection();
    ASSERT_FALSE (dialogs.messageBoxes.empty());
    EXPECT_EQ (dialogs.messageBoxes.back().text, "You must select an item from the list.");
    EXPECT_EQ (dialogs.messageBoxes.back().title, "Ostra-Edit");
    ASSERT_TRUE (drainMessageQueue());
    // Checked after draining, so that a late answer would be counted too.
    EXPECT_EQ (counter.answers, 0);
}

TEST_F (PickerWindowTest, aBatchChangeChoosesSeveralPresets)
{
    // The unit numbers from 1 here, as the entries' numbers say: the jump labels follow.
    settings.presetNumberOffset = 1;
    picker->showPicker (&counter, makePresets (512, 1), {}, 0, true);
    // The last argument of showPicker alone turns on multiple selection and shows Save; setButtons
    // is not called here.
    ASSERT_TRUE (picker->getSaveButton()->isVisible());
    ASSERT_TRUE (picker->getList()->multiSelection);
    EXPECT_EQ (picker->getJumpButton (0)->getLabelText(), "001");
    waitPastTheGuard();

    auto* list = picker->getList();
    // Starts from no selection, so that the current entry 0 cannot end up among the answered
    // numbers.
    list->setSelected (-1, false, false, false);

    // With no search active all 512 presets have a cell, so cellOf finds each of the three and may
    // be dereferenced.
    for (auto number : { 2u, 5u, 300u })
        list->setSelected (list->indexOf (*cellOf (number)), true, false, true);

    // Save is enabled through the message loop and not within setSelected, so clicking at once
    // could hit a button that is still disabled.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return picker->getSaveButton()->isEnabled(); },
                                      30000));

    keepPicture ("picker-batch-change");
    window->click (*picker->getSaveButton());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return counter.answers > 0; },
                                      30000));
    EXPECT_EQ (counter.action, PresetPicker::resultConfirmed);
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    EXPECT_EQ (counter.numbers, (juce::Array<uint32_t> { 2u, 5u, 300u }));
}

TEST_F (PickerWindowTest, theJumpLabelsCountAsTheUnitNumbersItsPresets)
{
    for (int offset : { 0, 1 })
    {
        settings.presetNumberOffset = offset;
        picker->showPicker (&counter, makePresets (512, offset), {}, 0, false);

        // The first four labels are 128 * i + offset: i = 2 with offset 1 gives "257". The fifth
        // would be 512 + offset, which no preset has, so it names the last preset instead, 511 +
        // offset.
        const char* const expected[2][5] = { { "000", "128", "256", "384", "511" }, { "001", "129", "257", "385", "512" } };

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (picker->getJumpButton (i)->getLabelText(), juce::String (expected[offset][i])) << offset << " " << i;

        EXPECT_EQ (picker->getEntries().front().numberText, offset == 0 ? "000" : "001");
        EXPECT_EQ (picker->getEntries().back().numberText, offset == 0 ? "511" : "512");

        // The last jump shows the last preset at the left edge of the view.
        waitPastTheGuard();
        window->click (*picker->getJumpButton (4));
        auto* list = picker->getList();
        // The selection can be -1 while the jump is under way, so this is tested before getCell is
        // asked for the cell.
        EXPECT_TRUE (runMessageLoopUntil ([list]
                                          { return list->getFirstSelected() >= 0 && list->getCell (list->getFirstSelected())->getItem().id == 511; },
                                          30000));
        EXPECT_GT (list->getViewport().getViewPositionX(), 0);
        // Closes the picker so that the second round starts from a fresh opening with the other
        // numbering.
        picker->hidePicker();
    }

    // Cabinets count from 1 whatever the preset numbering; no current entry in view says so.
    showCabinets (0xFFFFFFFFu);
    EXPECT_EQ (picker->getJumpButton (0)->getLabelText(), "001");
    // Button 5 jumps to the current entry. The id 0xFFFFFFFF given above belongs to no cabinet, so
    // there is nothing to jump to and the message appears.
    picker->jumpTo (5);
    ASSERT_FALSE (dialogs.messageBoxes.empty());
    EXPECT_EQ (dialogs.messageBoxes.back().text, "The selected value is not in the current view.\nPlease change the bank and/or search criteria.");
}

TEST_F (PickerWindowTest, searchSortAndBanksNarrowTheCabinets)
{
    // Entry 1027 is in bank 1, so the picker opens on that bank and lists its five slots only.
    showCabinets (1024 + 3);
    EXPECT_EQ (picker->getShownBank(), 1);
    EXPECT_EQ (shownNames().joinIntoString (","), "Cab 1-0,4x12 Green,<EMPTY>,Cab 1-3,Cab 1-4");

    picker->showBank (PickerWindow::allBanks);
    EXPECT_EQ (shownNames().size(), 15);

    // Typing into the search field filters as it goes, one character at a time, and the field keeps
    // its editor (the rebuilt list must not take the focus from it).
    window->click (*picker->getSearchEditor());
    // A SafePointer turns null when its component is deleted. If rebuilding the list closed the
    // editor, the checks below would report it instead of using a dangling pointer.
    juce::Component::SafePointer<juce::TextEditor> editor (picker->getSearchEditor()->getInlineLabel().getCurrentTextEditor());
    ASSERT_NE (editor.getComponent(), nullptr);
    editor->grabKeyboardFocus();

    const auto shownText = [&editor] { return editor != nullptr ? editor->getText() : juce::String ("(editor closed)"); };
    juce::String typed;

    for (auto character : juce::StringArray { "c", "a", "b", " ", "2" })
    {
        ASSERT_NE (editor.getComponent(), nullptr) << "before typing '" << character << "'";
        editor->insertTextAtCaret (character);
        typed << character;
        // Waits after each character until the picker has taken the text over, so that a lost
        // focus or closed editor is blamed on the character that caused it.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return picker->getSearchText() == typed; },
                                          30000))
            << picker->getSearchText() << " / " << shownText();
        ASSERT_NE (editor.getComponent(), nullptr) << "after typing '" << character << "'";
        EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "after typing '" << character << "'";
    }

    // The search ignores case. "cab 2" leaves slots 0 and 3 of bank 2, as its slots 1 and 2 are
    // named "4x12 Green" and "<EMPTY>".
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return shownNames().size() == 2; },
                                      30000))
        << shownNames().joinIntoString (",");
    EXPECT_EQ (shownText(), "cab 2");
    EXPECT_EQ (shownNames().joinIntoString (","), "Cab 2-0,Cab 2-3");
    keepPicture ("picker-cabinet-search");

    if (editor != nullptr)
        picker->getSearchEditor()->endEditing();
    ASSERT_TRUE (drainMessageQueue());

    picker->clearSearch (false);
    picker->setSortChoice (true);
    const auto sorted = shownNames();
    EXPECT_EQ (sorted[0], "4x12 Green");
    // Empty slots sort last by rule: a plain character comparison would put "<" before the letters
    // of "Cab".
    EXPECT_EQ (sorted[sorted.size() - 1], "<EMPTY>");
}

TEST_F (PickerWindowTest, colourTagsAreAssignedFilteredAndKept)
{
    showCabinets (0);
    // Cells of all banks are needed, since this test also looks up entry 1028 in bank 1.
    picker->showBank (PickerWindow::allBanks);
    ASSERT_TRUE (picker->getColourFilterLabel()->isVisible());
    EXPECT_EQ (cellOf (1)->getItem().tagColour, green);

    // Assigning blue to two selected cabinets records it for their names.
    auto* list = picker->getList();
    list->multiSelection = true;
    list->setSelected (-1, false, false, false);
    list->setSelected (list->indexOf (*cellOf (0)), true, false, false);
    list->setSelected (list->indexOf (*cellOf (1024 + 4)), true, false, false);
    // The menu numbers its tags from 1317 by position, so + 2 is Blue. The answer has to be set
    // before the event, because the recorder replies with it as soon as the menu opens.
    dialogs.popupMenuAnswer = 1317 + 2;
    picker->getList()->postEvent (KelScrollableListCtrl::contextMenuReleased);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialogs.popupMenus.empty(); },
                                      30000));
    // The menu being recorded does not yet mean that its result was handled, so the queue is
    // drained before the settings are read.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (settings.colourAssignments.findGroup (StringGroupTable::cabinetListId, "Cab 0-0"), blue);
    EXPECT_EQ (settings.colourAssignments.findGroup (StringGroupTable::cabinetListId, "Cab 1-4"), blue);

    // A result beyond the tags changes nothing.
    dialogs.popupMenuAnswer = 1317 + 9;
    // Position 9 is past the three tags. Entry 2 had no colour before and must still report 0
    // afterwards.
    list->setSelected (list->indexOf (*cellOf (2)), true, true, false);
    picker->getList()->postEvent (KelScrollableListCtrl::contextMenuReleased);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return dialogs.popupMenus.size() == 2; },
                                      30000));
    EXPECT_EQ (cellOf (2)->getItem().tagColour, 0u);

    // The filter shows the blue ones only, and with a search only those matching both.
    dialogs.popupMenuAnswer = 3;
    // This menu counts its items from 1, so the answer 3 is Blue, where the context menu used + 2
    // for the same tag.
    window->click (*picker->getColourFilterLabel());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return picker->getColourFilter() == blue; },
                                      30000));
    EXPECT_EQ (shownNames().joinIntoString (","), "Cab 0-0,Cab 1-4");
    keepPicture ("picker-colour-filter");
    picker->setSearchText ("1-");
    // Both names are blue, but only "Cab 1-4" contains "1-".
    EXPECT_EQ (shownNames().joinIntoString (","), "Cab 1-4");

    picker->hidePicker();
    // The filter ends with the session, so the next opening does not start with a narrowed list.
    EXPECT_EQ (picker->getColourFilter(), 0u);
}

TEST_F (PickerWindowTest, theListExportWritesEveryEntryAndADragPointsToTheManager)
{
    showCabinets (0);
    // Narrows the view on purpose: the export below must still write all 15 entries and not just
    // the shown ones.
    picker->setSearchText ("Green");

    const auto file = settingsFolder.getChildFile ("list.txt");
    // Old content shows whether the export replaces the file or adds to it; 15 lines and a correct
    // first line prove that it replaces.
    ASSERT_TRUE (file.replaceWithText ("old list"));
    picker->exportList (file);
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 15);
    EXPECT_EQ (lines[0], "F1.0001,Cab 0-0");
    EXPECT_EQ (lines[8], "U.0003,<EMPTY>");
    EXPECT_TRUE (file.loadFileAsString().endsWith ("S.0004,Cab 2-3\n"));

    // A list that cannot be written leaves the old file as it was and says so.
    const auto blocked = settingsFolder.getChildFile ("folder-as-file");
    // "x" is created as a file and create makes its parent folder too. A path below "x" then needs
    // a folder where a file stands, so writing there must fail.
    ASSERT_TRUE (blocked.getChildFile ("x").create().wasOk());
    picker->exportList (blocked.getChildFile ("x").getChildFile ("list.txt"));
    EXPECT_FALSE (dialogs.messageBoxes.empty());

    // The export gesture asks where to write.
    dialogs.fileChoiceAnswer = file;
    picker->clearSearch (false);
    auto mods = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier
                                    | juce::ModifierKeys::leftButtonModifier);
    // A press on the picker's own top band (not on one of its buttons).
    const auto band = picker->getDialogBounds().withHeight (57);
    juce::Point<int> onTheBand { -1, -1 };

    // Walks along the middle of the band until a point belongs to the picker itself.
    // getComponentAt returns a child where one lies there, so such points are passed over. The x
    // of -1 means that nothing was found yet.
    for (int x = band.getX() + 1; x < band.getRight() && onTheBand.x < 0; x += 4)
        if (picker->getComponentAt (x, band.getCentreY()) == picker.get())
            onTheBand = { x, band.getCentreY() };

    ASSERT_GE (onTheBand.x, 0);
    // A press takes its keys from the keyboard's state, which the test holds down here.
    const auto press = window->getLocalPoint (picker.get(), onTheBand).toFloat();
    juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
    window->send (press, mods, 1000, false);
    window->send (press, {}, 30, false);
    // currentModifiers is static and shared by the whole process, so it has to be cleared or later
    // tests would run with these keys held down.
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_FALSE (dialogs.fileChoices.empty());
    EXPECT_EQ (dialogs.fileChoices.back().title, "Export List Items");
    EXPECT_EQ (dialogs.fileChoices.back().patterns, "*.txt");

    // Dragging a cell tells the player where drag and drop is.
    waitPastTheGuard();
    // The search was cleared above, so entry 3 of bank 0 has a cell again.
    auto* cell = cellOf (3);
    ASSERT_NE (cell, nullptr);
    const auto from = window->getLocalPoint (cell, cell->getLocalBounds().getCentre()).toFloat();
    window->drag (from, from + juce::Point<float> (60.0f, 40.0f));
    ASSERT_FALSE (dialogs.asyncMessageBoxes.empty());
    EXPECT_TRUE (dialogs.asyncMessageBoxes.back().text.startsWith ("Drag and Drop is supported through Manage Presets or Manage Cabs"));
}

TEST_F (PickerWindowTest, thePushpinKeepsTheWindowOpenAndMultipleSelectionFollowsIt)
{
    showCabinets (0);
    picker->setExtraButtonsVisible (true);
    window->click (*picker->getPushpinButton());
    EXPECT_TRUE (picker->isPinned());
    EXPECT_TRUE (picker->getList()->keyboardActivation);

    window->click (*picker->getMultiSelectButton());
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return picker->getList()->multiSelection; },
                                      30000));
    keepPicture ("picker-cabinet-pinned");

    window->click (*picker->getMultiSelectButton());
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return ! picker->getList()->multiSelection; },
                                      30000));
    // Switching multiple selection off also releases the pushpin, though the pin itself was
    // clicked only once.
    EXPECT_FALSE (picker->isPinned());
}

TEST_F (PickerWindowTest, theSongPickerTakesItsOwnSkinLayout)
{
    // Same order as in TearDown: the window refers to the old picker and must be gone before that
    // one is replaced.
    window.reset();
    picker = std::make_unique<PickerWindow> (PickerWindow::Services { &skin, &settings, &depot }, 1280, 932, "SetListSongsPicker");
    window = std::make_unique<GridWindow> (*picker);

    // The dialog is centred in 1280 x 932: (1280 - 1000) / 2 = 140 and (932 - 874) / 2 = 29.
    EXPECT_EQ (picker->getDialogBounds(), juce::Rectangle<int> (140, 29, 1000, 874));
    EXPECT_EQ (picker->getList()->getBounds(), juce::Rectangle<int> (170, 89, 940, 801));
    ASSERT_NE (picker->getSearchEditor(), nullptr);
    // This layout has no jump buttons, and getJumpButton then gives nullptr, so callers must check
    // it.
    EXPECT_EQ (picker->getJumpButton (0), nullptr);

    juce::Array<PresetPicker::Item> songs;

    for (int i = 0; i < 128; ++i)
    {
        PresetPicker::Item item;
        item.number = (uint32_t) i;
        item.numberText = juce::String (i + 1).paddedLeft ('0', 3);
        item.name = i % 7 == 3 ? juce::String ("<EMPTY>") : "Song " + juce::String (i + 1);
        songs.add (item);
    }

    picker->showPicker (&counter, songs, "SONGS", 5, false);
    picker->setTitle (true, "SONGS"); // as the setlist dialog shows it
    keepPicture ("song-picker");
    EXPECT_TRUE (picker->isPickerShown());
}
