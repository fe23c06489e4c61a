/*
 * Tests list cells and what their list makes of them: drag modes, backgrounds, texts that are too
 * wide, renaming, and drops of cells and files. A cell outside a list is watched by
 * CellEventRecorder, which takes over the events the cell holds. In the fixture's tests the list
 * posts codes of its own, and these are compared once the message queue has run. Dialogs go to a
 * recording service, so a warning can be read without anyone closing it.
 */
#include "ScrollableListTestSupport.h"

#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

namespace
{
    using Events = std::vector<int>;

    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int command = juce::ModifierKeys::commandModifier;

    /** Records the cell events of a cell that sits in no list, as its list would take them. */
    class CellEventRecorder : public juce::ChangeListener
    {
    public:
        explicit CellEventRecorder (ScrollableListCell& cellToWatch) : cell (cellToWatch) { cell.addChangeListener (this); }
        ~CellEventRecorder() override { cell.removeChangeListener (this); }

        // One change message may stand for several events, so everything takeEvents returns is
        // stored instead of one code per callback.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            for (const auto& event : cell.takeEvents())
                codes.push_back (event.code);
        }

        // Delivers pending messages first, then hands out what was collected and starts afresh, so
        // a second call does not return the same events again.
        Events take()
        {
            drainMessageQueue();
            auto taken = codes;
            codes.clear();
            return taken;
        }

        Events codes;

    private:
        // Not owned; the cell must outlive the recorder, whose destructor still calls it.
        ScrollableListCell& cell;
    };

    class ScrollableListCellGui : public ScrollableListFixture
    {
    protected:
        ScrollableListCellGui()
        {
            list.multiSelection = true;
            list.dragEnabled = true;
            list.dragDescription = "presets";
        }

        /**
            Presses on a cell, drags to a point of another cell (a share of its height down) and
            releases there, holding the keys from the first drag step on (a press with them would
            change the selection).
        */
        void dragCell (KelScrollableListCtrl& from, int source, KelScrollableListCtrl& to, int target, float heightShare = 0.5f, int keys = 0)
        {
            const auto start = host.centreOf (*from.getCell (source));
            pointer.press (start);
            drainMessageQueue();
            HeldKeys held (keys);

            // Small steps with the queue run between them let the drag start near its source
            // before the pointer jumps to the target.
            for (float dx : { 6.0f, 12.0f, 18.0f })
            {
                pointer.dragTo (start + juce::Point<float> (dx, 0.0f));
                drainMessageQueue();
            }

            auto* targetCell = to.getCell (target);
            const auto end = host.getLocalPoint (targetCell, juce::Point<float> ((float) targetCell->getWidth() / 2.0f,
                                                                                 (float) targetCell->getHeight() * heightShare));

            // Despite its name, dy is added to x: the pointer shifts 0.4 pixels sideways and back.
            // The target gets further moves while the height within the cell, which decides the
            // insertion line, stays the same.
            for (float dy : { 0.0f, 0.4f, 0.0f })
            {
                pointer.dragTo (end + juce::Point<float> (dy, 0.0f));
                drainMessageQueue();
            }

            pointer.release();

            // The framework's drag image goes on its own timer after the release; until then a
            // list takes a new drag for the same one and ignores it.
            auto* container = from.getDragContainer();
            EXPECT_TRUE (runMessageLoopUntil ([container]
                                              { return ! container->isDragAndDropActive(); },
                                              30000));
            drainMessageQueue();
        }

        RecordingDialogService dialogs;
        // Declared after dialogs so that it is destroyed first, and the replacement ends while
        // dialogs still exists.
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

//==============================================================================
TEST (ScrollableListCell, dragModesFollowTheItemsFlagsAndTheKeys)
{
    struct Case
    {
        bool defaultMove, shiftCopy, commandInsert;
        int keys;
        int mode;
    };

    // With all three flags set, no key gives 3, shift 2 and command 1, and both keys together give
    // 3 again. A key whose flag is off falls back to the result without keys. Without defaultMove
    // that result is 1 if commandInsert is set, otherwise 2 if shiftCopy is set, otherwise 0.
    const Case cases[] = {
        { true, true, true, 0, 3 },
        { true, true, true, shift, 2 },
        { true, true, true, command, 1 },
        { true, true, true, shift | command, 3 },
        { true, false, true, shift, 3 },
        { true, true, false, command, 3 },
        { false, true, true, shift, 2 },
        { false, false, true, shift, 1 },
        { false, true, true, 0, 1 },
        { false, true, true, command, 1 },
        { false, true, false, 0, 2 },
        { false, false, false, shift, 0 },
    };

    for (const auto& c : cases)
    {
        PickerItem item;
        item.defaultMove = c.defaultMove;
        item.shiftCopy = c.shiftCopy;
        item.commandInsert = c.commandInsert;
        EXPECT_EQ (ScrollableListCell::computeDragMode (item, juce::ModifierKeys (c.keys)), c.mode)
            << c.defaultMove << c.shiftCopy << c.commandInsert << " keys " << c.keys;
    }
}

TEST (ScrollableListCell, checkTextFitsReportsOnlyTextsWiderThanTheCell)
{
    ScrollableListCell cell (0, 0);
    cell.setBounds (0, 0, 120, 20);
    CellEventRecorder recorder (cell);
    const juce::Font font (12.0f);
    const auto number = (int) std::ceil (font.getStringWidthFloat ("123"));

    // Builds the longest run of i that still fits into maximum together with a W as reserve. The
    // loop measures the next length before growing, so the result itself fits; a maximum too small
    // for iW gives an empty name.
    auto nameOfWidth = [&font] (int maximum)
    {
        juce::String name;

        while ((int) std::ceil (font.getStringWidthFloat (name + "iW")) <= maximum)
            name << "i";

        return name;
    };

    // The number takes its share of the 120 pixels first and the name gets the rest. One more i
    // would already be too wide, so the second call, with two more, is past the limit.
    const auto fits = nameOfWidth (120 - number);
    cell.checkTextFits ("123", fits);
    EXPECT_TRUE (recorder.take().empty());

    cell.checkTextFits ("123", fits + "ii");
    EXPECT_EQ (recorder.take(), Events { ScrollableListCell::textTooWide });
}

TEST (ScrollableListCell, backgroundsFollowSelectionHoverAndTheItem)
{
    struct Case
    {
        bool content, selected, hovered, itemBackground;
        juce::Colour expected;
    };

    const juce::Colour mouseOver (0xffadd8e6), selection (0xff00008b), overlapping (0xffee82ee), own (0xff00ff00);
    // The order of precedence: a selected cell under the mouse gets the overlapping colour, a
    // selected one the selection colour, and hovering beats the item's own background. A cell
    // without content stays clear even under the mouse.
    const Case cases[] = {
        { true, false, false, false, juce::Colours::transparentBlack },
        { true, false, false, true, own },
        { true, true, false, false, selection },
        { true, true, true, false, overlapping },
        { true, false, true, true, mouseOver },
        { false, false, true, false, juce::Colours::transparentBlack },
    };

    for (const auto& c : cases)
    {
        WidgetTestHost host;
        KelScrollableListCtrl list (0, 0, 300, 100);
        host.addAndMakeVisible (list);
        auto items = makeListItems (2);
        items[0].hasItemBackground = c.itemBackground;
        items[0].itemBackground = own;
        // A null entry keeps its place in the grid as a cell without content.
        list.setItems (std::vector<const PickerItem*> { c.content ? &items[0] : nullptr });
        ASSERT_GE (list.getNumCells(), 1);
        auto* cell = list.getCell (0);
        cell->setSelected (c.selected);

        // Hovering is set by calling mouseEnter with a made-up event, so the result does not
        // depend on where the real mouse is.
        if (c.hovered)
            cell->mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                cell, cell, juce::Time(), {}, juce::Time(), 1, false));

        const auto picture = paintedImageOf (*cell);
        // A pixel right of the texts; the outermost column stays clear.
        EXPECT_TRUE (isNear (picture.getPixelAt (cell->getWidth() - 3, 2), c.expected, 2))
            << c.content << c.selected << c.hovered << c.itemBackground << " " << picture.getPixelAt (cell->getWidth() - 3, 2).toString();
        EXPECT_EQ (picture.getPixelAt (0, 2).getAlpha(), 0);
    }
}

//==============================================================================
TEST_F (ScrollableListCellGui, aRenameToAReservedNameInAnyCaseIsRefusedAndTheEditorReopens)
{
    items[4].renamable = true;
    list.setItems (items);
    auto* cell = list.getCell (4);
    cell->reservedNames = { "Scratchpad", "Empty" };

    cell->showRenameEditor();
    ASSERT_TRUE (cell->isRenameEditorOpen());
    auto* editor = cell->getRenameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // The capitals differ from the reserved Scratchpad, so a refusal shows that case is ignored.
    editor->setText ("SCRATCHPAD");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! dialogs.messageBoxes.empty(); },
                                      30000));
    // The wait ends as soon as a warning is recorded; draining then lets the editor open again
    // before it is checked. The earlier editor pointer must not be used from here on, since
    // juce::Label deletes its editor on closing.
    ASSERT_TRUE (drainMessageQueue());

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Warning");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "This name is reserved.\nPlease enter a different name.");
    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (cell->isRenameEditorOpen()) << "opened again";
    EXPECT_EQ (cell->getRenameLabel().getText(), "SCRATCHPAD") << "the rejected text stays";
    EXPECT_TRUE (recorder.take().empty());
}

TEST_F (ScrollableListCellGui, anAllowedRenameReachesTheOwnerInsideTheListsHandlingAndTheOwnerMayRebuild)
{
    items[4].renamable = true;
    list.renameMaxLength = 6;
    list.renameAllowedCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    list.setItems (items);
    auto* cell = list.getCell (4);

    juce::String newName;
    bool insideHandling = false;

    // Plays the owner. It fetches the cell from the list at each use instead of keeping the
    // pointer, because its own setItems rebuilds the list while the event is still being handled.
    // It also refers to local variables of the test, so it must not run once the test body has
    // ended.
    recorder.onEvent = [&] (int code)
    {
        if (code != KelScrollableListCtrl::itemRenamed)
            return;

        newName = list.getCell (4)->getRenameLabel().getText();
        insideHandling = list.getCell (4)->getRenameLabel().isVisible() == false;

        // The owner stores the name and rebuilds at once, inside the cell's own broadcast.
        items[4].nameText = newName;
        list.setItems (items);
    };

    cell->showRenameEditor();
    auto* editor = cell->getRenameLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret ("Clean 9 tone");
    // The 9 is dropped, which leaves two blanks before tone. Clean with both blanks counts as 5,
    // because blanks at the ends are free, but a following t would put them inside and make 8, so
    // the text is cut before it.
    EXPECT_EQ (editor->getText(), "Clean  ") << "the allowed ones, six at most counted without the blanks at the ends";
    const auto* filter = cell->getRenameLabel().getNameFilter();
    ASSERT_NE (filter, nullptr);
    EXPECT_TRUE (filter->getNoteText().contains ("\"9\"")) << filter->getNoteText();
    EXPECT_TRUE (filter->getNoteText().contains ("at most 6 characters")) << filter->getNoteText();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    const auto events = recorder.take();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back(), KelScrollableListCtrl::itemRenamed);
    EXPECT_EQ (newName, "Clean") << "stored without the blanks at its end";
    EXPECT_TRUE (insideHandling);
    EXPECT_EQ (list.getCell (4)->getItem().nameText, "Clean");
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_TRUE (list.hasKeyboardFocus (false)) << "the list takes the keys back when the editor closes";
}

TEST_F (ScrollableListCellGui, aRenameOfWhichNothingIsLeftKeepsTheNameAndSaysSo)
{
    items[4].renamable = true;
    list.renameMaxLength = 31;
    list.renameAllowedCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
    list.setItems (items);
    auto* cell = list.getCell (4);
    const auto before = cell->getItem().nameText;
    ASSERT_TRUE (before.isNotEmpty());

    // Blanks alone, then characters the list does not take: each time the name stays.
    for (const auto* typed : { "   ", "123" })
    {
        SCOPED_TRACE (typed);
        cell->showRenameEditor();
        auto* editor = cell->getRenameLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // With all text selected, the insertion replaces the old name. Three blanks trim to
        // nothing and 123 has no allowed character, so both leave an empty name, which is refused
        // without an event.
        editor->selectAll();
        editor->insertTextAtCaret (typed);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (recorder.take().empty()) << "a rename was reported";
        EXPECT_EQ (list.getCell (4)->getItem().nameText, before);
        const auto* filter = cell->getRenameLabel().getNameFilter();
        ASSERT_NE (filter, nullptr);
        EXPECT_TRUE (filter->getNoteText().endsWith ("the name stays \"" + before.trim() + "\".")) << filter->getNoteText();
    }
}

//==============================================================================
TEST_F (ScrollableListCellGui, cellsDraggedWithinTheListReportTheirIndicesTheTargetAndTheMode)
{
    struct Case
    {
        int keys;
        float heightShare;
        int event, argument;
    };

    // For an insert, the share of the cell's height decides the line: 0.15 gives the top, 0.85 the
    // bottom and 0.5 none. Move and copy report 0.
    const Case cases[] = {
        { 0, 0.5f, KelScrollableListCtrl::droppedMove, 0 },
        { shift, 0.5f, KelScrollableListCtrl::droppedCopy, 0 },
        { command, 0.15f, KelScrollableListCtrl::droppedInsert, ScrollableListCell::lineAtTop },
        { command, 0.5f, KelScrollableListCtrl::droppedInsert, ScrollableListCell::noLine },
        { command, 0.85f, KelScrollableListCtrl::droppedInsert, ScrollableListCell::lineAtBottom },
    };

    for (auto& item : items)
        item.insertionLine = true;

    list.setItems (items);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.keys) + " " + juce::String (c.heightShare));
        // Dragging cell 1 while 1 and 2 are selected takes both along, which draggedIndices shows
        // below.
        selectOnly ({ 1, 2 });

        dragCell (list, 1, list, 8, c.heightShare, c.keys);

        const auto events = recorder.take();
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back(), c.event);
        EXPECT_EQ (std::vector<int> (list.draggedIndices.begin(), list.draggedIndices.end()), (std::vector<int> { 1, 2 }));
        EXPECT_EQ (list.dropTargetIndex, 8);
        EXPECT_TRUE (list.dragSourceIsThisList);
        EXPECT_EQ (list.dropArgument, c.argument);

        for (int i = 0; i < list.getNumCells(); ++i)
            EXPECT_FALSE (list.getCell (i)->isDropTarget()) << i;
    }
}

TEST_F (ScrollableListCellGui, aDropFromAnotherListNamesTheForeignCellAndWithoutDraggingNothingIsDropped)
{
    // Two lists in one window that runs their drags, as the librarian's window does.
    struct Window : public juce::Component, public juce::DragAndDropContainer
    {
    } window;

    window.setBounds (host.getLocalBounds());
    host.addAndMakeVisible (window);
    // Moving the fixture's list into window makes window the nearest drag container for both
    // lists, as JUCE searches upwards through the parents. A drag can then pass from one list to
    // the other.
    window.addAndMakeVisible (list);
    list.setBounds (10, 10, 200, 118);
    fill (10);
    KelScrollableListCtrl other (230, 10, 200, 118);
    other.configuredCellWidth = 90;
    other.configuredCellHeight = 20;
    other.multiSelection = true;
    other.dragEnabled = true;
    other.dragDescription = "cabs";
    // Needed because the descriptions differ: list drags presets, while other drags cabs.
    other.acceptedDescriptions.add ("presets");
    window.addAndMakeVisible (other);
    other.setItems (makeListItems (10));
    ListEventRecorder otherRecorder (other);

    selectOnly ({ 3 });
    dragCell (list, 3, other, 6);

    const auto events = otherRecorder.take();
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back(), KelScrollableListCtrl::droppedMove);
    // For a foreign drop the target leaves its own draggedIndices empty, since the numbers belong
    // to the other list. A reader follows dragSource to the cell and finds the indices in the
    // source list.
    EXPECT_FALSE (other.dragSourceIsThisList);
    EXPECT_EQ (other.dragSource.getComponent(), list.getCell (3));
    EXPECT_EQ (other.dropTargetIndex, 6);
    EXPECT_TRUE (other.draggedIndices.isEmpty());
    EXPECT_EQ (list.draggedIndices, juce::Array<int> { 3 }) << "the source list keeps what was dragged";

    other.dragEnabled = false;
    selectOnly ({ 4 });
    dragCell (list, 4, other, 2);
    EXPECT_TRUE (otherRecorder.take().empty()) << "a list that does not drag takes no drops";
}

TEST_F (ScrollableListCellGui, filesDroppedOnACellOrBesideTheCellsAreReported)
{
    const juce::StringArray files { "/tmp/a.syx", "/tmp/b.syx" };
    auto* cell = list.getCell (5);

    EXPECT_TRUE (cell->isInterestedInFileDrag (files));
    EXPECT_FALSE (cell->isInterestedInFileDrag ({}));
    // Called directly in place of a system drag. Two files starting at cell 5 take cells 5 and 6,
    // so both are marked until the drop clears the marks.
    cell->fileDragMove (files, 3, 3);
    EXPECT_TRUE (list.getCell (5)->isDropTarget());
    EXPECT_TRUE (list.getCell (6)->isDropTarget()) << "two files mark two cells";
    cell->filesDropped (files, 3, 3);

    EXPECT_EQ (recorder.take(), Events { KelScrollableListCtrl::filesDroppedOnCell });
    EXPECT_EQ (list.dropTargetIndex, 5);
    EXPECT_EQ (cell->droppedFiles, files);
    EXPECT_FALSE (list.getCell (6)->isDropTarget());

    EXPECT_TRUE (list.isInterestedInFileDrag (files));
    // A drop beside the cells has no target cell, so the index becomes -1 and the files are kept
    // in the list rather than in a cell.
    list.filesDropped (files, 1, 1);
    EXPECT_EQ (recorder.take(), Events { KelScrollableListCtrl::filesDroppedOnList });
    EXPECT_EQ (list.dropTargetIndex, -1);
    EXPECT_EQ (list.droppedFiles, files);

    list.dragEnabled = false;
    EXPECT_FALSE (list.isInterestedInFileDrag (files));
    fill (22);
    EXPECT_FALSE (list.getCell (23)->isInterestedInFileDrag (files)) << "an empty cell";
}

TEST_F (ScrollableListCellGui, aRefitWidensTheCellsAndKeepsTheSelectionOnTheSameItems)
{
    list.refitOnOverflow = true;
    fill (25, 500); // ids are no indices
    selectOnly ({ 3, 9 });
    // Ids run from 500, so 509 is cell 9. Cell 3 is selected again afterwards, so that both cells
    // are selected whatever this call leaves.
    list.selectItemById (509, false);
    list.setSelected (3, true, false, false);
    const auto widthBefore = list.getCellWidth();

    auto renamed = list.getCell (9)->getItem();
    renamed.nameText = "A much longer name than any before it";
    list.getCell (9)->setItem (renamed);
    // The check reports the overflow and the list widens its cells later, from the message loop,
    // hence the wait. Afterwards cell 9 is fetched from the list again rather than held as a
    // pointer across the refit.
    list.getCell (9)->checkTextFits (renamed.numberText, renamed.nameText);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return list.getCellWidth() > widthBefore; },
                                      30000));
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_GT (list.getCellWidth(), widthBefore);
    EXPECT_EQ (selectionOf (list), (std::set<int> { 3, 9 }));
    EXPECT_TRUE (list.getCell (9)->isCurrent());
    EXPECT_EQ (list.getCell (9)->getItem().nameText, renamed.nameText);
    EXPECT_EQ (list.getCell (9)->getItem().id, 509);

    list.refitOnOverflow = false;
    const auto width = list.getCellWidth();
    // Longer than the name the cells were just fitted to, so the text overflows again; with
    // refitOnOverflow off the width must stay all the same.
    renamed.nameText += " and longer still";
    list.getCell (9)->setItem (renamed);
    list.getCell (9)->checkTextFits (renamed.numberText, renamed.nameText);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (list.getCellWidth(), width) << "no refit unless asked";
}
