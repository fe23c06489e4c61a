/*
 * Turns a drag on a row or column handle into a preview in the grid cells and, on release, into
 * one move command. Each movement works the preview out afresh from the device model's preset and
 * shifts a picture of the dragged line along with the handle. While dragImage exists, the refresh
 * code leaves the cells alone. After release the preview either stays, with awaitingMove set until
 * the polling code settles it, or gives way at once to the applied block list.
 */
#include "pages/grid/GridUnitContent.h"

#include "device/CorvaDeviceManager.h"

#include <cstdlib>

// Packs a move into 16 bits: mode from bit 12, distance in bits 8 to 11, index in the low byte. A
// row is given by its number, a column by the index of its top cell, as cells are numbered down
// the columns. Row 1 moved to row 3 has distance 2 and index 1, so the low 12 bits are 0x201. A
// start outside the grid gives index 255.
uint16_t GridUnitContent::packMove (bool isRow, int from, int to)
{
    const int distance = std::abs (to - from) & 15;
    int index = 0, mode = 0;

    if (isRow)
    {
        index = from >= 0 && from < numRows ? from : 255;
        mode = to >= from ? moveRowDown : moveRowUp;
    }
    else
    {
        index = from >= 0 && from < numColumns ? from * numRows : 255;
        mode = to >= from ? moveColumnRight : moveColumnLeft;
    }

    return (uint16_t) ((mode << 12) | (distance << 8) | (index & 0xFF));
}

void GridUnitContent::gridSliderDragStarted (GridSliderButton* handle)
{
    if (handle == nullptr)
        return;

    lastSliderButtonBounds = handle->getBounds();
    // Read before the calls below clear jacks and marks and rewrite the cells; 0 stands for no
    // selection.
    selectionBeforeMove = getSelectedBlockId();
    deselectAllJacks();
    clearMarks();
    // Distance 0 fits none of the move branches, so this takes the cables away and shows the
    // unmoved preset. The picture is made afterwards and so holds no cables.
    showMovePreview (0, moveColumnLeft, 0);

    const auto slot = handle->getStartSlot();

    if (handle->isRow())
    {
        setCellsMoving (slot, -1, true, true);
        showMoveImage (slot, -1);
    }
    else
    {
        setCellsMoving (-1, slot, true, true);
        showMoveImage (-1, slot);
    }

    setMoveInProgress (true);
}

void GridUnitContent::gridSliderDragMoved (GridSliderButton* handle)
{
    if (handle == nullptr)
        return;

    const int from = handle->getStartSlot(), to = handle->getCurrentSlot();
    const int distance = std::abs (to - from) & 0xFF;

    if (to == from)
    {
        showMovePreview (0, moveColumnLeft, 0);
        setBlocksHighlighted (-1, -1, false, false);
    }
    else if (handle->isRow())
    {
        showMovePreview (from, to < from ? moveRowUp : moveRowDown, distance);
        setBlocksHighlighted (to, -1, true, true);
    }
    else
    {
        showMovePreview (from, to < from ? moveColumnLeft : moveColumnRight, distance);
        setBlocksHighlighted (-1, to, true, true);
    }

    if (dragImage != nullptr)
    {
        // The handle lives in its strip; the image follows its movement on the page.
        const auto handleBounds = handle->getBounds();
        // Only the change since the last call is added: a handle going from x 40 to 46 takes an
        // image at 100 to 106.
        dragImage->setTopLeftPosition (dragImage->getX() + handleBounds.getX() - lastSliderButtonBounds.getX(),
                                       dragImage->getY() + handleBounds.getY() - lastSliderButtonBounds.getY());
        lastSliderButtonBounds = handleBounds;
    }
}

void GridUnitContent::gridSliderDragEnded (GridSliderButton* handle)
{
    if (handle == nullptr)
        return;

    setBlocksHighlighted (-1, -1, false, false);
    setCellsMoving (-1, -1, false, false);
    setMoveInProgress (false);

    const auto selectedBefore = selectionBeforeMove;
    selectionBeforeMove = 0;

    if (selectedBefore != 0)
        parkBlockSelection (selectedBefore);

    const int from = handle->getStartSlot(), to = handle->getCurrentSlot();
    bool performed = false;

    if (from != to && commandTarget != nullptr)
    {
        const auto argument = packMove (handle->isRow(), from, to);
        // The packed move fills the upper 16 bits of the command id, above moveCommand.
        juce::ApplicationCommandTarget::InvocationInfo info (((int) argument << 16) | moveCommand);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        performed = commandTarget->perform (info);

        // A command that accepted the move but queued nothing would leave the preview up for good.
        if (performed && deviceManager != nullptr && deviceManager->getOperation (OperationId::moveBlock).active == 0)
            performed = false;
    }

    if (dragImage != nullptr)
    {
        removeChildComponent (dragImage.get());
        dragImage.reset();
    }

    // applyPolledBlockList clears this when a changed list arrives. The time limit in
    // endMoveWithoutBlockList does not run while moveEndedAtMs is 0, so a slow move keeps its
    // preview.
    awaitingMove = performed;
    moveEndedAtMs = 0;
    // Must be worked out while the cells still hold the preview, as a rebuild overwrites them.
    moveChangesGrid = performed && previewDiffersFromGrid();

    if (performed)
    {
        followedBlock = selectedBefore;
        followedMoveEnded = false;
    }

    if (! performed)
        rebuildGeneratedComponents();
}

// Compares block ids only, not cables. Without a valid applied list each cell is compared with 0,
// so a single block in the preview gives true. Dragging an empty column past empty ones gives
// false.
bool GridUnitContent::previewDiffersFromGrid()
{
    for (int i = 0; i < PresetBlockList::numCells; ++i)
        if (auto* cell = getCell (i % numRows, i / numRows))
            if (cell->getBlockId() != (blockListValid ? appliedBlockList.getCell (i).blockId : 0))
                return true;

    return false;
}

void GridUnitContent::showMovePreview (int from, int mode, int distance)
{
    if (deviceManager == nullptr)
        return;

    PresetBlockList grid;

    if (deviceManager->isPresetValid())
        grid = deviceManager->getPresetBlockList();

    std::array<PresetBlockList::GridCell, PresetBlockList::numCells> copy;

    // Starting from the preset, not from the cells, keeps successive drag steps from adding up.
    for (int i = 0; i < PresetBlockList::numCells; ++i)
        copy[(size_t) i] = { grid.getCell (i).blockId, 0 };

    const auto at = [&copy] (int row, int column) -> PresetBlockList::GridCell&
    { return copy[(size_t) (column * numRows + row)]; };

    const auto moveInto = [&] (int toRow, int toColumn, int fromRow, int fromColumn)
    {
        at (toRow, toColumn) = at (fromRow, fromColumn);
        at (fromRow, fromColumn).blockId = 0;
    };

    // Column 3 moved left by 2: column 2 goes to 3, then 1 to 2, and column 1 stays empty as the
    // gap for the dragged line, whose blocks show only in the picture. Working from the start slot
    // towards the target reads each column before it is overwritten; the other direction would
    // lose column 2.
    if (mode == moveColumnLeft && from >= 1 && from - distance >= 0 && distance >= 1)
    {
        for (int c = from; c >= from - distance + 1; --c)
            for (int r = 0; r < numRows; ++r)
                moveInto (r, c, r, c - 1);
    }
    else if (mode == moveColumnRight && from <= numColumns - 2 && from + distance <= numColumns - 1 && distance >= 1)
    {
        for (int c = from; c <= from + distance - 1; ++c)
            for (int r = 0; r < numRows; ++r)
                moveInto (r, c, r, c + 1);
    }
    else if (mode == moveRowUp && from >= 1 && from - distance >= 0 && distance >= 1)
    {
        for (int r = from; r >= from - distance + 1; --r)
            for (int c = 0; c < numColumns; ++c)
                moveInto (r, c, r - 1, c);
    }
    else if (mode == moveRowDown && from <= numRows - 2 && from + distance <= numRows - 1 && distance >= 1)
    {
        for (int r = from; r <= from + distance - 1; ++r)
            for (int c = 0; c < numColumns; ++c)
                moveInto (r, c, r + 1, c);
    }

    removeAllCables();

    for (int i = 0; i < PresetBlockList::numCells; ++i)
        if (auto* cell = getCell (i % numRows, i / numRows))
            cell->setBlockId (copy[(size_t) i].blockId);
}

// A row of -1 means the whole column and a column of -1 the whole row; two valid indexes mean one
// cell.
void GridUnitContent::showMoveImage (int row, int column)
{
    juce::Rectangle<int> area;

    if (row < 0 && column >= 0)
    {
        const auto* top = getCell (0, column);
        const auto* bottom = getCell (numRows - 1, column);

        if (top == nullptr || bottom == nullptr)
            return;

        area = top->getBounds().withBottom (bottom->getBottom());
    }
    else if (column < 0 && row >= 0)
    {
        const auto* left = getCell (row, 0);
        const auto* right = getCell (row, numColumns - 1);

        if (left == nullptr || right == nullptr)
            return;

        area = left->getBounds().withRight (right->getRight());
    }
    else if (const auto* cell = getCell (row, column))
    {
        area = cell->getBounds();
    }

    area = area.getIntersection (getLocalBounds());

    if (area.isEmpty())
        return;

    const auto snapshot = createComponentSnapshot (area, true, 1.0f).convertedToFormat (juce::Image::ARGB);

    if (dragImage != nullptr)
        removeChildComponent (dragImage.get());

    dragImage = std::make_unique<juce::ImageComponent>();
    dragImage->setImagePlacement (juce::RectanglePlacement::centred);
    dragImage->setImage (snapshot);
    dragImage->setBounds (area);
    // Lets mouse events through to the components under the image.
    dragImage->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dragImage.get());
    dragImage->toFront (false);
}
