/*
 * Checks how a list control arranges its cells in columns, selects them by mouse and keyboard, and
 * paints itself. The layout tests build a bare list; the others share a fixture whose list is
 * given the keyboard focus. Most of those set a starting selection, send a click or key, and
 * compare the resulting selection and the event codes held by the recorder. Taking the events also
 * empties the record, so some tests take once after set-up. The fixture's grid starts with 25
 * items in five rows, filled down the columns.
 */
#include "ScrollableListTestSupport.h"

#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    using Selection = std::set<int>;
    using Events = std::vector<int>;

    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int command = juce::ModifierKeys::commandModifier;

    class ScrollableListGui : public ScrollableListFixture
    {
    protected:
        ScrollableListGui() { giveFocus (list); }
    };
} // namespace

//==============================================================================
TEST (ScrollableListLayout, rowsFitTheViewAndItemsContinueAtTheTopOfTheNextColumn)
{
    struct Case
    {
        int mode, fixedCount, viewHeight, count;
        int rows, columns, emptyCells;
    };

    // With cells 20 high, a view of 118 holds 118 / 20 = 5 full rows, so 26 items need 6 columns
    // and leave 30 - 26 = 4 cells empty. Eight fixed rows for 20 items give 3 columns and 24
    // cells; four fixed columns for 10 items give 3 rows and 12 cells. Mode 7 yields no rows,
    // columns or cells although there are 3 items.
    const Case cases[] = {
        { KelScrollableListCtrl::rowsFitView, 0, 118, 25, 5, 5, 0 },
        { KelScrollableListCtrl::rowsFitView, 0, 118, 26, 5, 6, 4 },
        { KelScrollableListCtrl::fixedRows, 8, 118, 20, 8, 3, 4 },
        { KelScrollableListCtrl::fixedColumns, 4, 118, 10, 3, 4, 2 },
        { KelScrollableListCtrl::rowsFitView, 0, 10, 3, 1, 3, 0 },  // a view lower than one cell still shows a row
        { KelScrollableListCtrl::fixedRows, 0, 118, 3, 1, 3, 0 },   // a fixed count of 0 counts one, never divides by 0
        { KelScrollableListCtrl::fixedColumns, 0, 118, 3, 3, 1, 0 },
        { 7, 0, 118, 3, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.count));
        KelScrollableListCtrl list (0, 0, 400, c.viewHeight);
        list.useThickScrollBars();
        list.configuredCellHeight = 20;
        list.layoutMode = c.mode;
        list.fixedCount = c.fixedCount;
        list.setItems (makeListItems (c.count));

        EXPECT_EQ (list.getRows(), c.rows);
        EXPECT_EQ (list.getColumns(), c.columns);
        ASSERT_EQ (list.getNumCells(), c.rows * c.columns);

        int empty = 0;

        for (int i = 0; i < list.getNumCells(); ++i)
            empty += list.getCell (i)->hasContent() ? 0 : 1;

        EXPECT_EQ (empty, c.emptyCells);

        // Item k sits in column k / rows, row k % rows.
        if (c.rows > 0 && c.count > 0)
        {
            // With 26 items in 5 rows the last one, index 25, lands in column 5, row 0. Its y is
            // 1, since the rows start one pixel below the top.
            auto* last = list.getCell (c.count - 1);
            EXPECT_EQ (last->getItem().id, c.count - 1);
            EXPECT_EQ (last->getColumn(), (c.count - 1) / c.rows);
            EXPECT_EQ (last->getRow(), (c.count - 1) % c.rows);
            EXPECT_EQ (last->getBounds(), juce::Rectangle<int> (list.getCellWidth() * last->getColumn(), 20 * last->getRow() + 1,
                                                                 list.getCellWidth(), 20));
        }
    }
}

TEST (ScrollableListLayout, cellsAreAsWideAsTheWidestNumberAndNameOrTheConfiguredWidthPlusTheSpacer)
{
    KelScrollableListCtrl list (0, 0, 400, 118);
    list.spacer = 16;
    auto items = makeListItems (3);
    items[1].nameText = "A rather long name for a cabinet slot";

    const juce::Font font;
    const auto numberWidth = (int) std::ceil (font.withHeight (12.0f).getStringWidthFloat ("002"));
    const auto nameWidth = (int) std::ceil (font.withHeight (12.0f).getStringWidthFloat (items[1].nameText + "W"));

    list.configuredCellWidth = 20;
    list.setItems (items);
    EXPECT_EQ (list.getCellWidth(), numberWidth + nameWidth + 16);
    EXPECT_EQ (list.getCell (0)->numberArea, juce::Rectangle<int> (16, 0, numberWidth, list.getCellHeight()));
    EXPECT_EQ (list.getCell (0)->iconArea, juce::Rectangle<int> (0, 0, 16, list.getCellHeight()));

    // The configured width is a minimum that excludes the spacer: 20 loses against the measured
    // texts, while 900 wins and gives 900 + 16 = 916. The new value takes effect with the next
    // setItems.
    list.configuredCellWidth = 900;
    list.setItems (items);
    EXPECT_EQ (list.getCellWidth(), 916);
}

//==============================================================================
TEST_F (ScrollableListGui, mouseSelectionInMultiSelectionMode)
{
    struct Case
    {
        const char* name;
        Selection before;
        int anchor;
        int cell, keys;
        Selection after;
        Events events;
    };

    // Each case starts from its own selection and anchor (the anchor set by a plain click first).
    const Case cases[] = {
        { "a plain click selects one cell", {}, 0, 2, 0, { 2 }, { 11 } },
        { "a plain click moves the selection", { 4 }, 4, 7, 0, { 7 }, { 11 } },
        { "shift selects the range from the anchor", { 3 }, 3, 7, shift, { 3, 4, 5, 6, 7 }, { 11 } },
        { "shift selects a range upwards", { 8 }, 8, 5, shift, { 5, 6, 7, 8 }, { 11 } },
        { "command and shift add the range", { 0, 3 }, 3, 5, shift | command, { 0, 3, 4, 5 }, { 11 } },
        { "command adds a cell", { 1 }, 1, 4, command, { 1, 4 }, { 11 } },
        { "command on a selected cell takes it out on release", { 1, 4 }, 1, 4, command, { 1 }, { 11 } },
        { "a click on one of several selected cells keeps only it", { 1, 2, 3 }, 1, 2, 0, { 2 }, { 11 } },
        { "a click on the only selected cell changes nothing", { 6 }, 6, 6, 0, { 6 }, { 1 } },
    };

    list.multiSelection = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The click sets the anchor that shift ranges start from. selectOnly then empties the
        // selection, and the loop adds the starting cells one by one without clearing the others.
        // The anchor has to survive both steps, or the shift cases would start from another cell.
        clickCell (c.anchor);
        selectOnly ({});

        for (auto index : c.before)
            list.setSelected (index, true, false, false);

        recorder.take();

        EXPECT_EQ (clickCell (c.cell, c.keys), c.events);
        EXPECT_EQ (selectionOf (list), c.after);
    }
}

TEST_F (ScrollableListGui, aClickOnTheOnlySelectedRenamableCellAsksForARenameAndAClickThatSelectedItDoesNot)
{
    // The first click finds cell 5 unselected, selects it and posts 11; the second finds it as the
    // sole selection and posts 8, the request for a rename. Changes to items reach the list
    // through setItems.
    list.multiSelection = true;
    items[5].renamable = true;
    list.setItems (items);

    EXPECT_EQ (clickCell (5), Events { 11 });
    EXPECT_EQ (clickCell (5), Events { 8 });

    items[5].renamable = false;
    list.setItems (items);
    clickCell (5);
    EXPECT_EQ (clickCell (5), Events { 1 }) << "not renamable";
}

TEST_F (ScrollableListGui, singleSelectionPressesChooseAndDoubleClicksActivate)
{
    EXPECT_EQ (clickCell (3), Events { 1 });
    EXPECT_EQ (selectionOf (list), Selection { 3 });

    {
        // With several selectable, shift would take the whole range from cell 3, clicked before,
        // to cell 6. The braces end the life of keys before the later clicks.
        HeldKeys keys (shift);
        EXPECT_EQ (clickCell (6), Events { 1 }) << "shift counts only with several selectable";
    }

    EXPECT_EQ (selectionOf (list), Selection { 6 });

    pointer.click (centreOfCell (8));
    EXPECT_EQ (recorder.take(), Events { 1 });
    pointer.secondClick();
    EXPECT_EQ (recorder.take(), Events { 2 }) << "the second press of a double click activates";
}

TEST_F (ScrollableListGui, popUpClicksSelectTheCellAndReportTheirRelease)
{
    // A plain left click on cell 2 would reduce this selection to { 2 }. The right button keeps a
    // selection that already contains the cell and replaces one that does not.
    list.multiSelection = true;
    selectOnly ({ 1, 2 });

    pointer.click (centreOfCell (2), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (recorder.take(), Events { 10 });
    EXPECT_EQ (selectionOf (list), (Selection { 1, 2 })) << "a selected cell keeps the selection";

    // The press selects (11) and the release reports (10): the owner, reading after both, sees the last.
    pointer.click (centreOfCell (7), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (recorder.take(), (Events { 10 }));
    EXPECT_EQ (selectionOf (list), Selection { 7 });
}

TEST_F (ScrollableListGui, iconClicksActivateWhenAskedAndEmptyCellsIgnorePresses)
{
    juce::Image dot (juce::Image::ARGB, 12, 12, true);
    juce::Graphics (dot).fillAll (juce::Colours::red);
    list.setCellIcon (dot);
    list.spacer = 16;
    list.iconClickActivates = true;
    fill (22);

    // Point (6, 10) of the cell lies within the 16 pixel wide icon area that the spacer leaves at
    // its left. It is converted to the host's coordinates, in which the pointer is moved.
    const auto iconPoint = host.getLocalPoint (list.getCell (4), juce::Point<int> (6, 10)).toFloat();
    pointer.click (iconPoint);
    EXPECT_EQ (recorder.take(), Events { 12 });

    // 22 items in columns of 5 make 25 cells, so cells 22 to 24 are empty.
    pointer.click (centreOfCell (24));
    EXPECT_TRUE (recorder.take().empty()) << "an empty cell";
}

//==============================================================================
TEST_F (ScrollableListGui, arrowKeysMoveTheSelectionDownTheColumnsAndAcrossThem)
{
    struct Case
    {
        const char* name;
        int from, key;
        int to;
        bool posted;
    };

    // Left and right move by one column, which is 5 indices: 7 goes to 2 or 12. Left from 2 would
    // give -3 and right from 22 would give 27, both outside the 25 cells, so the selection stays.
    // Up and down run on across column ends and stop at 0 and 24.
    const Case cases[] = {
        { "down", 2, juce::KeyPress::downKey, 3, true },
        { "up", 2, juce::KeyPress::upKey, 1, true },
        { "down from the last row continues at the top of the next column", 4, juce::KeyPress::downKey, 5, true },
        { "up from the first row goes to the last row of the previous column", 5, juce::KeyPress::upKey, 4, true },
        { "up from the first cell stays", 0, juce::KeyPress::upKey, 0, false },
        { "down from the last cell stays", 24, juce::KeyPress::downKey, 24, false },
        { "right", 7, juce::KeyPress::rightKey, 12, true },
        { "left", 7, juce::KeyPress::leftKey, 2, true },
        { "left in the first column stays", 2, juce::KeyPress::leftKey, 2, false },
        { "right in the last column stays", 22, juce::KeyPress::rightKey, 22, false },
    };

    // Makes an arrow key that moves the selection post itemActivated, which the posted field
    // checks.
    list.keyboardActivation = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        selectOnly ({ c.from });

        // A key that cannot move the selection still counts as handled.
        EXPECT_TRUE (pressKey (c.key));
        EXPECT_EQ (selectionOf (list), Selection { c.to });
        const auto events = recorder.take();
        EXPECT_EQ (! events.empty() && events.back() == KelScrollableListCtrl::itemActivated, c.posted);
    }

    fill (23);
    selectOnly ({ 22 });
    EXPECT_TRUE (pressKey (juce::KeyPress::downKey));
    EXPECT_EQ (selectionOf (list), Selection { 22 }) << "an empty cell below is not selected";
}

TEST_F (ScrollableListGui, theSelectionMovesIntoViewAndWithoutOneStartsAtTheCurrentItem)
{
    fill (60);
    list.selectItemById (41, false);
    // Clears the selection but leaves item 41 as the current one. Down then lands on 41, not 42,
    // because there is no selected cell to move on from.
    list.setSelected (-1, false, false, false);
    recorder.take();

    EXPECT_TRUE (pressKey (juce::KeyPress::downKey));
    EXPECT_EQ (selectionOf (list), Selection { 41 }) << "the first key selects the current item's cell";

    // Both rectangles are in the coordinates of the viewport's content, so contains tells whether
    // the whole cell was scrolled into view.
    const auto cellBounds = list.getCell (41)->getBoundsInParent();
    const auto view = list.getViewport().getViewArea();
    EXPECT_TRUE (view.contains (cellBounds)) << view.toString() << " " << cellBounds.toString();
}

TEST_F (ScrollableListGui, returnSpaceAndSelectAllAnswerAsConfigured)
{
    list.multiSelection = true;
    selectOnly ({ 3 });
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    EXPECT_EQ (recorder.take(), Events { 2 });

    list.returnEventCode = 12;
    EXPECT_TRUE (pressKey (juce::KeyPress::returnKey));
    EXPECT_EQ (recorder.take(), Events { 12 });

    selectOnly ({ 3, 4 });
    // Return is refused while two cells are selected, and the false result lets JUCE offer the key
    // to a parent component. Space does answer for the same two cells.
    EXPECT_FALSE (pressKey (juce::KeyPress::returnKey)) << "two selected";

    EXPECT_TRUE (pressKey (juce::KeyPress::spaceKey));
    EXPECT_EQ (recorder.take(), Events { 12 });
    list.spaceActivates = false;
    EXPECT_FALSE (pressKey (juce::KeyPress::spaceKey));

    fill (23);
    EXPECT_TRUE (pressKey ('a', command));
    EXPECT_EQ (recorder.take(), Events { 11 });
    EXPECT_EQ (list.countSelected(), 23) << "the two empty cells stay out";

    list.multiSelection = false;
    EXPECT_FALSE (pressKey ('a', command));
    EXPECT_FALSE (pressKey ('x'));
}

TEST_F (ScrollableListGui, aDisabledListHandlesNoKeysAndItsCellsNoPresses)
{
    // JUCE reports a component as disabled when its parent is, so the cells follow the list
    // without being disabled one by one. keyPressed is called directly to ask the list itself,
    // wherever the focus is.
    list.setEnabled (false);
    EXPECT_FALSE (list.getCell (3)->isEnabled());
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));

    pointer.click (centreOfCell (3));
    EXPECT_TRUE (recorder.take().empty());
    EXPECT_TRUE (selectionOf (list).empty());
}

//==============================================================================
TEST_F (ScrollableListGui, selectItemByIdMarksTheCurrentCellAndAnUnknownIdClearsEveryMark)
{
    // Ids run from 100 here, so 107 is cell 7. In the second lookup 3 would be a valid index but
    // is no id, which shows that the search goes by id. The failed search also removes the
    // selection and the current mark.
    fill (25, 100);
    EXPECT_TRUE (list.selectItemById (107, true));
    EXPECT_TRUE (list.getCell (7)->isCurrent());
    EXPECT_EQ (selectionOf (list), Selection { 7 });
    EXPECT_EQ (list.getAnchorIndex(), 7);

    EXPECT_FALSE (list.selectItemById (3, true));
    EXPECT_TRUE (selectionOf (list).empty());

    for (int i = 0; i < list.getNumCells(); ++i)
        EXPECT_FALSE (list.getCell (i)->isCurrent());

    EXPECT_TRUE (recorder.take().empty()) << "no event";
}

TEST_F (ScrollableListGui, setSelectedWithIndexMinusOneSetsEveryCellAndNotifiesOnlyWhenAsked)
{
    list.setSelected (-1, true, false, false);
    EXPECT_EQ (list.countSelected(), 25);
    EXPECT_TRUE (recorder.take().empty());

    // With the last two arguments true, the other 24 cells are cleared and 11 is posted. The call
    // with index 999 asks for the same, yet leaves the selection as it was.
    list.setSelected (4, true, true, true);
    EXPECT_EQ (selectionOf (list), Selection { 4 });
    EXPECT_EQ (recorder.take(), Events { 11 });

    list.setSelected (999, true, true, true);
    EXPECT_EQ (selectionOf (list), Selection { 4 }) << "an index outside the grid changes nothing";
}

TEST_F (ScrollableListGui, theEmptyListTextIsDrawnOnlyWithoutCells)
{
    list.emptyListText = "No presets";
    list.emptyListColour = juce::Colours::red;
    list.emptyListArea = { 0, 0, 400, 118 };
    list.emptyListFont = juce::Font (30.0f);
    list.fillBackground = true;
    list.backgroundColour = juce::Colours::white;

    // Counts strongly red pixels in a fresh painting of the list. The white background has green
    // 255 and fails the second condition, so it does not count. While there are 25 cells no text
    // is painted; fill (0) removes them and it appears.
    const auto reds = [this]
    {
        return countPixels (paintedImageOf (list), list.getLocalBounds(), [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80; });
    };

    EXPECT_EQ (reds(), 0);
    fill (0);
    EXPECT_GT (reds(), 50);
}

TEST_F (ScrollableListGui, showsWhatAPlayerSees)
{
    juce::Image dot (juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g (dot);
        g.setColour (juce::Colour (0xff3a7bd5));
        g.fillEllipse (1.0f, 1.0f, 10.0f, 10.0f);
    }

    list.setCellIcon (dot);
    list.spacer = 16;
    list.multiSelection = true;
    list.fillBackground = true;
    list.setCellColours (juce::Colour (0xffdbe8f7), juce::Colour (0xff2457a8), juce::Colour (0xff8a5ad1));
    list.setNumberFont (nullptr, juce::Colours::grey, 13.0f);
    list.setCellFonts (nullptr, nullptr, nullptr, nullptr, juce::Colours::black, 13.0f);

    items = makeListItems (23);
    items[2].bold = true;
    items[9].hasNameColour = true;
    items[9].nameColour = juce::Colours::darkred;
    items[12].hasItemBackground = true;
    items[12].itemBackground = juce::Colour (0xfffff3c4);

    for (auto& item : items)
        item.showIcon = true;

    list.setItems (items);
    // Ids start at 0 and the numbers shown at 1, so id 6 appears as 007 in the caption, and cells
    // 7 and 8 appear as 008 and 009.
    list.selectItemById (6, false);
    list.setSelected (7, true, false, false);
    list.setSelected (8, true, false, false);
    pointer.moveTo (centreOfCell (8));
    ASSERT_TRUE (drainMessageQueue());

    KelScrollableListCtrl empty (0, 0, 400, 60);
    empty.fillBackground = true;
    empty.emptyListText = "There are no user cabs on the unit.";
    empty.emptyListColour = juce::Colours::grey;
    empty.emptyListFont = juce::Font (15.0f);
    empty.emptyListArea = { 0, 0, 400, 60 };

    // The two lists one above the other, each under its caption.
    juce::Image picture (juce::Image::ARGB, 420, 230, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff303030));
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        g.drawText ("23 items: 007 current (underlined) and selected, 008 and 009 selected, the mouse over 009", 10, 4, 400, 16, juce::Justification::centredLeft);
        g.drawImageAt (list.createComponentSnapshot (list.getLocalBounds()), 10, 22);
        g.drawText ("an empty list", 10, 146, 400, 16, juce::Justification::centredLeft);
        g.drawImageAt (empty.createComponentSnapshot (empty.getLocalBounds()), 10, 164);
    }

    EXPECT_TRUE (saveScreenshot (picture, "scrollable-list.png").existsAsFile());
}
