/*
 * Paints the slots of a setlist and turns drags over the table into calls on a listener. Each drag
 * step goes through locateDrop, which maps the mouse to a row and a mode; markDrop stores both in
 * the model, and the repaint that follows draws them in paintRowBackground. A drop locates its
 * place afresh, tells the listener, moves the selection and clears the mark. Clicks and keys go
 * from the model to its Owner without a row number, so the table's selection decides which slot
 * they concern.
 */
#include "pages/setlists/SetListTable.h"

namespace
{
    const juce::Colour selectedRowColour (167, 187, 220);
    const juce::Colour oddRowColour (213, 213, 213);
    const juce::Colour evenRowColour (226, 226, 226);
    const juce::Colour gripColour (157, 157, 157);

    bool isPopupClick (const juce::MouseEvent& event)
    {
        return event.mods.isPopupMenu();
    }
} // namespace

//==============================================================================
SetListTable::SetListModel::SetListModel() = default;
SetListTable::SetListModel::~SetListModel() = default;

juce::String SetListTable::SetListModel::getSlotText (int row) const
{
    if (! SongSetListMap::isSlot (row))
        return {};

    const auto text = slotTexts[(size_t) row].trim();
    return text.isEmpty() ? juce::String ("<Empty>") : text;
}

int SetListTable::SetListModel::getNumRows()
{
    return SongSetListMap::slotsPerSetlist;
}

void SetListTable::SetListModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    g.fillAll (selected ? selectedRowColour : (row % 2 != 0 ? oddRowColour : evenRowColour));

    // The row being dragged shows no mark on itself. For a song drag dragSourceRow is -1, which
    // equals no row, so each slot can show the mark.
    if (dropMode == dropNone || row != dropRow || row == dragSourceRow)
        return;

    g.setColour (juce::Colours::black);

    // The lines are 2 pixels thick and lie inside the row: at a height of 20 the lower one is
    // centred on y = 18 and covers 17 to 19.
    if (dropMode == dropAfter)
        g.drawLine (0.0f, (float) (height - 2), (float) width, (float) (height - 2), 2.0f);
    else if (dropMode == dropBefore)
        g.drawLine (0.0f, 2.0f, (float) width, 2.0f, 2.0f);
    else
        g.drawRect (0, 0, width, height, 1);
}

void SetListTable::SetListModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (column == 1)
    {
        if (! SongSetListMap::isSlot (row))
            return;

        g.setFont (font);
        g.setColour (textColour);
        g.drawText (getSlotText (row), 3, 0, width - 3, height, juce::Justification::centredLeft, true);
    }
    else if (column == 2)
    {
        g.setColour (gripColour);

        // Multiplying before dividing spreads the lines evenly: a cell 40 wide and 22 high gets
        // lines at y = 5, 11 and 16, from x = 10 and 20 wide.
        for (int quarter = 1; quarter <= 3; ++quarter)
            g.fillRect (width / 4, quarter * height / 4, width - width / 4 - width / 4, 1);
    }
}

void SetListTable::SetListModel::cellClicked (int, int, const juce::MouseEvent& event)
{
    if (! isPopupClick (event) || owner == nullptr || table == nullptr)
        return;

    // The selected row is used instead of the clicked one, because the owner's actions work on the
    // selection as well.
    const auto row = table->getSelectedRow();
    auto* rowComponent = row >= 0 ? table->getComponentForRowNumber (row) : nullptr;

    if (rowComponent == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (menuDelete, "Delete");
    menu.addItem (menuSelectSong, "Select Song...");

    // The menu answers after this method has returned. The safe pointer becomes null if the table
    // is deleted meanwhile; the owner is a plain pointer, so it must live at least as long as the
    // table. Dismissing the menu gives 0, which matches neither item.
    juce::Component::SafePointer<juce::TableListBox> safeTable (table);
    auto* menuOwner = owner;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (rowComponent), [safeTable, menuOwner] (int choice)
    {
        if (safeTable == nullptr)
            return;

        if (choice == menuDelete)
            menuOwner->deleteSetlistSlot();
        else if (choice == menuSelectSong)
            menuOwner->showSongPicker();
    });
}

void SetListTable::SetListModel::cellDoubleClicked (int, int, const juce::MouseEvent& event)
{
    if (owner != nullptr && ! isPopupClick (event))
        owner->showSongPicker();
}

void SetListTable::SetListModel::deleteKeyPressed (int)
{
    if (owner != nullptr)
        owner->deleteSetlistSlot();
}

void SetListTable::SetListModel::returnKeyPressed (int)
{
    if (owner != nullptr)
        owner->showSongPicker();
}

juce::var SetListTable::SetListModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // The text names only the kind of drag. Which slot is moving is read from the table's
    // selection in markDrop and itemDropped.
    return slotDragDescription;
}

//==============================================================================
SetListTable::SetListTable (const juce::String& tableName, juce::TableListBoxModel* tableModel)
    : juce::TableListBox (tableName, tableModel)
{
}

SetListTable::~SetListTable() = default;

SetListTable::SetListModel* SetListTable::getSlotModel() const
{
    return dynamic_cast<SetListModel*> (getModel());
}

int SetListTable::modeForRowPosition (int yInRow, int rowHeight, int row) noexcept
{
    if (rowHeight <= 0)
        return dropNone;

    const auto f = (float) yInRow / (float) rowHeight;

    // In a row 20 pixels high, 0 to 6 is before, 7 to 13 onto and 14 to 19 after; on the last slot
    // 14 to 19 is onto too.
    if (f < 0.33f)
        return dropBefore;

    if (f <= 0.66f || row == SongSetListMap::slotsPerSetlist - 1)
        return dropOnto;

    return dropAfter;
}

bool SetListTable::locateDrop (juce::Point<int> position, int& row, int& mode) const
{
    if (position.x < 0 || position.x >= getWidth())
        return false;

    const auto rowPixels = getRowHeight();
    auto* listViewport = getViewport();

    if (rowPixels <= 0 || listViewport == nullptr)
        return false;

    // Converts from table to list coordinates by adding the scroll offset and taking off the space
    // above the viewport. With rows of 20, a scroll of 100, a viewport at y = 28 and the mouse at
    // y = 50 this gives 122: row 6, 2 pixels in, so before it.
    const auto contentY = listViewport->getViewPositionY() + position.y - listViewport->getY();

    // Integer division that rounds toward minus infinity, so a point above the first row has none.
    row = contentY >= 0 ? contentY / rowPixels : -1;

    auto* tableModel = getModel();

    if (row < 0 || tableModel == nullptr || row >= tableModel->getNumRows())
        return false;

    // A row without a component still returns true, but with dropNone, so callers must expect that
    // mode.
    mode = getComponentForRowNumber (row) != nullptr ? modeForRowPosition (contentY - row * rowPixels, rowPixels, row) : dropNone;
    return true;
}

bool SetListTable::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return details.description.isString() && (description == songDragDescription || description == slotDragDescription);
}

void SetListTable::markDrop (const SourceDetails& details)
{
    int row = 0, mode = 0;

    if (! locateDrop (details.localPosition, row, mode))
        return;

    if (auto* slotModel = getSlotModel())
    {
        const auto description = details.description.toString();

        if (description == songDragDescription)
        {
            slotModel->dropMode = mode;
            slotModel->dropRow = row;
            // A song comes from the other table, so no row here is the source.
            slotModel->dragSourceRow = -1;
        }
        else if (description == slotDragDescription)
        {
            slotModel->dragSourceRow = getSelectedRow();
            slotModel->dropMode = mode;
            slotModel->dropRow = row;
        }
    }

    repaint();
}

void SetListTable::clearDropMark()
{
    if (auto* slotModel = getSlotModel())
    {
        slotModel->dropMode = dropNone;
        slotModel->dropRow = -1;
        slotModel->dragSourceRow = -1;
    }

    repaint();
}

void SetListTable::itemDragEnter (const SourceDetails& details)
{
    markDrop (details);
}

void SetListTable::itemDragMove (const SourceDetails& details)
{
    markDrop (details);
}

void SetListTable::itemDragExit (const SourceDetails&)
{
    clearDropMark();
}

void SetListTable::itemDropped (const SourceDetails& details)
{
    // Read before the selectRow call below replaces the selection with the landing row.
    const auto from = getSelectedRow();
    int row = 0, mode = 0;

    if (locateDrop (details.localPosition, row, mode))
    {
        const auto description = details.description.toString();

        if (listener != nullptr)
        {
            if (description == songDragDescription)
                listener->songDropped (mode, row);
            else if (description == slotDragDescription)
                listener->slotMoved (mode, from, row);
        }

        // A drop after row 4 selects row 5. The index stays in range because modeForRowPosition
        // never gives dropAfter for the last slot. The first true keeps the list from scrolling,
        // the second drops the old selection.
        selectRow (mode == dropAfter ? row + 1 : row, true, true);
    }

    // Runs for a drop without a place too, so no mark outlives the drag.
    clearDropMark();
}
