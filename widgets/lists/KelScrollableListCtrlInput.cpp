/*
 * Cells queue their mouse, rename and file-drop events and broadcast a change;
 * changeListenerCallback drains the queue and turns each event into a selection change or a code
 * sent through postEvent. A press and its release share changedOnPress, and Shift ranges start at
 * anchorIndex, so events must be handled in the order they happened. The arrow keys turn a cell
 * index into row and column, with cells numbered down each column. Drags call in directly from the
 * cells and leave the dragged indices, drop index and source in members before the event is
 * posted.
 */
#include "widgets/lists/KelScrollableListCtrl.h"

// The list's answers to its cells' events, the mouse selection, the keys, and dragging and
// dropping cells and files.

namespace
{
    bool isCommandAlone (juce::ModifierKeys keys) noexcept { return keys.isCommandDown() && ! keys.isShiftDown(); }
    bool hasNoModifier (juce::ModifierKeys keys) noexcept { return ! keys.isCommandDown() && ! keys.isShiftDown(); }
}

//==============================================================================
void KelScrollableListCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* cell = dynamic_cast<ScrollableListCell*> (source);

    // A source that is not a cell gives a null cast and is ignored, as is a cell that has left the
    // content component or the list of cells.
    if (cell == nullptr || cell->getParentComponent() != content.get() || indexOf (*cell) < 0)
        return;

    // The owner may rebuild the list while it handles an event: the cells it replaces then outlive
    // this broadcast (deleteCells hands them to the reaper), and their later events are dropped.
    ++dispatchDepth;

    // takeEvents empties the cell's queue, so an event posted while this loop runs waits for the
    // next broadcast instead of lengthening this one.
    for (const auto& event : cell->takeEvents())
    {
        // Tested before each event, because handling the previous one may have led to this cell
        // being replaced; its remaining events are then discarded.
        if (cell->getParentComponent() != content.get())
            break;

        switch (event.code)
        {
            case ScrollableListCell::pressed: cellPressed (*cell, event.argument != 0, event.keys); break;
            case ScrollableListCell::released: cellReleased (*cell, event.argument != 0, event.keys); break;
            case ScrollableListCell::activated: cellActivated (*cell, itemActivated); break;
            case ScrollableListCell::filesDroppedOnCell: cellFilesDropped (*cell); break;
            case ScrollableListCell::renamed: cellRenamed (*cell); break;
            case ScrollableListCell::contextPressed: cellContextPressed (*cell); break;
            case ScrollableListCell::contextReleased: cellContextReleased (*cell); break;
            case ScrollableListCell::textTooWide: cellTextTooWide (*cell); break;
            default: break;
        }
    }

    --dispatchDepth;
}

// Moves the anchor for later Shift ranges to this cell and records that the press changed the
// selection, so that the release after it does not also ask for a rename.
void KelScrollableListCtrl::selectOnly (int index)
{
    setSelected (index, true, true, true);
    anchorIndex = index;
    changedOnPress = true;
}

void KelScrollableListCtrl::cellPressed (ScrollableListCell& cell, bool onIcon, juce::ModifierKeys keys)
{
    const auto index = indexOf (cell);

    if (index < 0)
        return;

    // Single selection is settled wholly on the press; cellReleased then only clears
    // changedOnPress.
    if (! multiSelection)
    {
        setSelected (index, true, true, false);
        changedOnPress = true;
        postEvent (onIcon && iconClickActivates ? iconActivated : cellChosen);
        return;
    }

    // A Command press adds an unselected cell at once. On a selected cell nothing happens yet:
    // cellReleased takes it out, and since a drag ends without a release event, dragging keeps the
    // whole selection.
    if (isCommandAlone (keys))
    {
        if (! cell.isSelected())
        {
            setSelected (index, true, false, true);
            anchorIndex = index;
            changedOnPress = true;
        }

        return;
    }

    // Shift selects from the anchor to the pressed cell, both included: anchor 7 and a press on 4
    // give 4 to 7. The anchor stays put, so the next Shift press spans from the same cell.
    if (keys.isShiftDown())
    {
        // An anchor beyond the last cell would run the range past the end. With 10 cells, anchor
        // 12 and a press on 3, the range becomes 0 to 3.
        if (anchorIndex >= (int) cells.size())
            anchorIndex = 0;

        // With Command held as well, the earlier selection is kept and the range is added to it.
        if (! keys.isCommandDown())
            setSelected (-1, false, false, true);

        for (int i = juce::jmin (index, anchorIndex); i <= juce::jmax (index, anchorIndex); ++i)
            setSelected (i, true, false, true);

        changedOnPress = true;
        return;
    }

    // No modifier. With several cells selected a press on one of them keeps the selection, so that it can be dragged.
    if (cell.isSelected())
    {
        // A lone selected cell reports the choice again although the selection does not change.
        // With two or more, the decision waits for cellReleased.
        if (countSelected() < 2)
            postEvent (cellChosen);

        return;
    }

    selectOnly (index);
}

// Finishes what the press left open: reducing a multiple selection to one cell, asking for a
// rename, or taking a cell out with Command. changedOnPress tells a cell that this press selected
// from one that was selected before.
void KelScrollableListCtrl::cellReleased (ScrollableListCell& cell, bool onIcon, juce::ModifierKeys keys)
{
    const auto index = indexOf (cell);

    if (! multiSelection || index < 0)
    {
        changedOnPress = false;
        return;
    }

    if (hasNoModifier (keys))
    {
        const auto selectedCount = countSelected();

        if (onIcon && iconClickActivates)
        {
            postEvent (iconActivated);
        }
        else if (selectedCount >= 2 && cell.isSelected())
        {
            // A plain click inside a multiple selection reduces it on release: with 2, 5 and 6
            // selected, a click on 5 leaves only 5, which also becomes the anchor.
            setSelected (-1, false, false, false);
            setSelected (index, true, false, true);
            anchorIndex = index;
        }
        else if (selectedCount == 1 && cell.isSelected() && ! changedOnPress && cell.renamable)
        {
            // Reached by a click on a cell that was already the only one selected. The press has
            // posted cellChosen for the same click.
            postEvent (renameRequested);
        }
    }
    else if (isCommandAlone (keys) && cell.isSelected() && ! changedOnPress)
    {
        // Without the changedOnPress test, a Command click on an unselected cell would select it
        // on the press and deselect it again here.
        setSelected (index, false, false, true);
    }

    changedOnPress = false;
}

void KelScrollableListCtrl::cellActivated (ScrollableListCell&, int32_t code)
{
    postEvent (code);
}

void KelScrollableListCtrl::cellFilesDropped (ScrollableListCell& cell)
{
    // Stored before the event is posted, so that the index is in place when the event is handled.
    dropTargetIndex = indexOf (cell);
    postEvent (filesDroppedOnCell);

    // Clears all cells, since setDropHighlight may have marked a run of them and not just this
    // one.
    for (auto& each : cells)
        each->setDropTarget (false);
}

void KelScrollableListCtrl::cellRenamed (ScrollableListCell&)
{
    postEvent (itemRenamed);
}

void KelScrollableListCtrl::cellContextPressed (ScrollableListCell& cell)
{
    // A context press inside the selection leaves it whole, so the menu can apply to several
    // cells; elsewhere it first selects the pressed cell. The menu event itself waits for the
    // release.
    if (! cell.isSelected())
        setSelected (indexOf (cell), true, true, true);
}

void KelScrollableListCtrl::cellContextReleased (ScrollableListCell&)
{
    postEvent (contextMenuReleased);
}

void KelScrollableListCtrl::cellTextTooWide (ScrollableListCell&)
{
    if (! refitOnOverflow)
        return;

    // The items are laid out again in the same order, so each cell index names the same item
    // afterwards: the selection and the current item come back by index (item ids are no indices).
    std::vector<PickerItem> copies (cells.size());
    // These point into copies, which has its full size from the start and does not grow, so the
    // pointers hold through setItems even if the cells the items came from are replaced. A null
    // entry keeps the place of a cell without an item.
    std::vector<const PickerItem*> items (cells.size(), nullptr);
    juce::Array<int> selected, current;

    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (cells[i]->hasItem())
        {
            copies[i] = cells[i]->getItem();
            items[i] = &copies[i];
        }

        if (cells[i]->isSelected())
            selected.add ((int) i);

        if (cells[i]->isCurrent())
            current.add ((int) i);
    }

    // Only trailing gaps are dropped; one in the middle must stay, or later items would move to
    // other indices. Item, null, item, null becomes item, null, item.
    while (! items.empty() && items.back() == nullptr)
        items.pop_back();

    setItems (items);

    // Set on the cells themselves, which only repaint. getCell is checked because the new layout
    // may have fewer cells than the old one.
    for (auto index : selected)
        if (auto* cell = getCell (index))
            cell->setSelected (true);

    for (auto index : current)
        if (auto* cell = getCell (index))
            cell->setCurrent (true);

    if (! selected.isEmpty())
        scrollCellIntoView (selected.getFirst());
}

//==============================================================================
bool KelScrollableListCtrl::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();
    const auto keys = key.getModifiers();
    const auto vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    // Left and Right with Command held are not taken here and end up returned as unhandled.
    const auto across = (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && ! keys.isCommandDown();

    if (vertical || across)
    {
        // Read before the move, which changes it. At an edge the target is the same cell and no
        // activation is posted; with nothing selected this is negative, so picking the current
        // cell counts as a move.
        const auto before = getFirstSelected();
        auto* target = vertical ? moveSelectionDown (code == juce::KeyPress::downKey) : moveSelectionAcross (code == juce::KeyPress::rightKey);

        if (keyboardActivation && target != nullptr && indexOf (*target) != before)
            postEvent (keyboardActivationCode);

        // Arrow keys count as handled even when the selection could not move, so they do not
        // travel on to a parent component.
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        // A returnEventCode of 0 turns Return off. It needs exactly one selected cell, whereas
        // Space below accepts one or more.
        if (returnEventCode != 0 && countSelected() == 1)
        {
            postEvent (returnEventCode);
            return true;
        }

        return false;
    }

    if (code == juce::KeyPress::spaceKey)
    {
        if (spaceActivates && countSelected() > 0)
        {
            postEvent (iconActivated);
            return true;
        }

        return false;
    }

    if ((code == 'a' || code == 'A') && keys.isCommandDown() && multiSelection)
    {
        selectAll();
        return true;
    }

    return false;
}

ScrollableListCell* KelScrollableListCtrl::moveSelectionTo (int index)
{
    auto* target = getCell (index);

    if (target == nullptr || ! target->hasContent())
        return target;

    setSelected (index, true, true, true);
    scrollCellIntoView (index);
    return target;
}

// Falls back to cell 0 when no cell is current, which gives the arrow keys a starting point. Both
// callers have checked that there are cells.
int KelScrollableListCtrl::currentCellIndex() const
{
    // Found by the item, not its id.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->isCurrent())
            return (int) i;

    return 0;
}

ScrollableListCell* KelScrollableListCtrl::moveSelectionAcross (bool right)
{
    if (cells.empty() || rows < 1)
        return nullptr;

    auto index = getFirstSelected();

    if (index < 0)
        return moveSelectionTo (currentCellIndex());

    // Cells run down the columns: with 10 rows, index 23 is row 3 of column 2, so Right leads to
    // 33 and Left to 13. In the first and last column the limit keeps the index as it is.
    auto row = index % rows, column = index / rows;

    if (cells[(size_t) index]->hasContent())
        column = juce::jlimit (0, columns - 1, column + (right ? 1 : -1));

    return moveSelectionTo (column * rows + row);
}

ScrollableListCell* KelScrollableListCtrl::moveSelectionDown (bool down)
{
    if (cells.empty() || rows < 1)
        return nullptr;

    auto index = getFirstSelected();

    // With nothing selected, the first key press does not step but goes to the current cell.
    if (index < 0)
        return moveSelectionTo (currentCellIndex());

    auto row = index % rows, column = index / rows;

    if (cells[(size_t) index]->hasContent())
    {
        // Leaving a column at its end carries on in the neighbouring one. With 10 rows, Down from
        // 19 (row 9, column 1) gives row 0 of column 2, index 20, and Up from 20 goes back to 19.
        row += down ? 1 : -1;

        if (row >= rows)
        {
            row = 0;
            ++column;
        }
        else if (row < 0)
        {
            row = rows - 1;
            --column;
        }

        // Past the first or the last column the selection stays where it is.
        if (column < 0 || column >= columns)
            return getCell (index);
    }

    return moveSelectionTo (column * rows + row);
}

//==============================================================================
juce::DragAndDropContainer* KelScrollableListCtrl::getDragContainer() const
{
    // An enclosing container is preferred unless the list is told to use its own; the list itself
    // is the fallback, so the result is not null.
    if (! useOwnDragContainer)
        if (auto* enclosing = juce::DragAndDropContainer::findParentDragContainerFor (const_cast<KelScrollableListCtrl*> (this)))
            return enclosing;

    return const_cast<KelScrollableListCtrl*> (this);
}

const juce::MouseCursor* KelScrollableListCtrl::getDragCursor (int mode) const
{
    // Insert and plain drags share slot 0. An unset slot gives null, and the cell then leaves its
    // cursor as it is.
    const auto& chosen = dragCursors[mode == ScrollableListCell::dragCopy ? 1u : mode == ScrollableListCell::dragMove ? 2u : 0u];
    return chosen.has_value() ? &*chosen : nullptr;
}

// Returning true tells the cell that a drag is under way, so it does not ask again until the mouse
// is released. A drag already running is left alone, with its indices.
bool KelScrollableListCtrl::startDragging (ScrollableListCell& source)
{
    if (! dragEnabled)
        return false;

    auto* container = getDragContainer();

    if (container->isDragAndDropActive())
        return true;

    // The whole selection is dragged, not just the pressed cell, and what the previous drop left
    // behind is reset.
    draggedIndices = getSelectedIndices();
    dragSourceIsThisList = true;
    dropTargetIndex = -1;
    dragSource = nullptr;

    if (! draggedIndices.isEmpty())
        if (auto* first = getCell (draggedIndices.getFirst()))
            container->startDragging (dragDescription, first, juce::ScaledImage(), false);

    juce::ignoreUnused (source);
    return true;
}

// Scrolling starts only after the pointer has moved sideways by more than a third of a cell from
// where the drag was first seen. With cells 150 wide that is more than 50 pixels; after that the
// viewport scrolls within 50 pixels of its edges, at a speed of up to 30, or 150 when fast.
void KelScrollableListCtrl::autoScrollDuringDrag (ScrollableListCell& cell, juce::Point<int> positionInCell, bool fast)
{
    // Kept in the list's coordinates, because successive calls may come from different cells and
    // the cells move while the list scrolls.
    const auto position = getLocalPoint (&cell, positionInCell);
    const auto now = juce::Time::getMillisecondCounter();

    // More than a second without a call counts as a new drag. Otherwise a stage left at scrolling
    // by the last drag would make the list scroll at once.
    if (now - autoScroll.lastTime > 1000)
    {
        autoScroll.start = position;
        autoScroll.stage = AutoScroll::armed;
    }
    else if (autoScroll.stage == AutoScroll::idle)
    {
        autoScroll.start = position;
        autoScroll.stage = AutoScroll::armed;
    }
    else if (autoScroll.stage == AutoScroll::armed)
    {
        if (std::abs (position.x - autoScroll.start.x) > cellWidth / 3)
            autoScroll.stage = AutoScroll::scrolling;
    }
    else
    {
        const auto viewPosition = viewport.getLocalPoint (this, position);
        viewport.autoScroll (viewPosition.x, viewPosition.y, juce::jmax (1, cellWidth / 3), juce::jmax (1, fast ? cellWidth : cellWidth / 5));
    }

    autoScroll.lastTime = now;
    autoScroll.last = position;
}

void KelScrollableListCtrl::setDropHighlight (ScrollableListCell& cell, int count, bool on)
{
    if (! on)
    {
        for (auto& each : cells)
            each->setDropTarget (false);

        return;
    }

    const auto first = indexOf (cell);

    // The run is marked only if it fits: 3 items dropped on cell 8 of 12 mark 8, 9 and 10, but
    // with 10 cells the marks stay as they are. For one item, the cell marks itself.
    if (count < 2 || first < 0 || first + count > (int) cells.size())
        return;

    for (size_t i = 0; i < cells.size(); ++i)
        cells[i]->setDropTarget ((int) i >= first && (int) i < first + count);
}

void KelScrollableListCtrl::handleDrop (ScrollableListCell& target, juce::Component* source, int mode, int argument)
{
    if (! dragEnabled)
        return;

    dropTargetIndex = indexOf (target);
    auto* sourceCell = dynamic_cast<ScrollableListCell*> (source);

    // For a cell of this list, the indices stored by startDragging still name the dragged cells.
    // For another source they would be meaningless here, so they are cleared and the source
    // component is kept instead.
    if (sourceCell != nullptr && sourceCell->getParentComponent() == content.get())
    {
        dragSourceIsThisList = true;
        dropArgument = argument;
    }
    else
    {
        dragSourceIsThisList = false;
        draggedIndices.clear();
        dragSource = source;
    }

    // Plain and insert drops post the same event.
    postEvent (mode == ScrollableListCell::dragMove ? droppedMove : mode == ScrollableListCell::dragCopy ? droppedCopy : droppedInsert);

    for (auto& cell : cells)
        cell->setDropTarget (false);
}

//==============================================================================
bool KelScrollableListCtrl::isInterestedInFileDrag (const juce::StringArray& files)
{
    return isEnabled() && dragEnabled && ! files.isEmpty();
}

void KelScrollableListCtrl::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    droppedFiles = files;
    // An index of -1 tells a drop on the list from one on a cell, which stores that cell's index.
    dropTargetIndex = -1;
    dragSource = nullptr;
    postEvent (filesDroppedOnList);
}
