#include "pages/grid/GridUnitContent.h"

#include "pages/MainWindowServices.h"
#include "device/CorvaDeviceManager.h"

#include <cmath>
#include <cstring>

void GridUnitContent::refreshFromDevice()
{
    const bool statesValid = deviceManager != nullptr && deviceManager->isPresetValid();

    // While a row or column is dragged the preview must stay.
    if (dragImage != nullptr)
    {
        shownStates.shown = false;
        return;
    }

    // Read before the records, so that a change made while they are read shows on the next refresh.
    const auto generation = deviceManager != nullptr ? deviceManager->getBlockTableGeneration() : 0u;

    if (shownStates.shown && shownStates.valid == statesValid && shownStates.generation == generation)
        return;

    shownStates = { true, statesValid, generation };
    ++modelReads;

    for (int i = 0; i < PresetBlockList::numCells; ++i)
    {
        auto* cell = getCell (i % numRows, i / numRows);

        if (cell == nullptr)
            continue;

        cell->setBlockState (statesValid ? deviceManager->getBlockTableRecord (i) : BlockStateRecord());
        cell->setStateValid (statesValid);
    }
}

void GridUnitContent::removeAllCables()
{
    for (auto* cable : cables)
    {
        cable->removeChangeListener (this);
        removeChildComponent (cable);
    }

    cables.clear();
}

CableComponent* GridUnitContent::makeCableComponent (int fromRow, int fromColumn, int toRow, int toColumn)
{
    const auto gx = gridBlockBounds.getX(), gy = gridBlockBounds.getY();
    const auto gw = gridBlockBounds.getWidth(), gh = gridBlockBounds.getHeight();
    const auto halfHeight = (int) std::nearbyint ((float) gh * 0.5f);

    juce::Point<int> start, end;

    if (fromRow < numRows && fromColumn < numColumns)
        start = { gx + gw + blockSpacingX * fromColumn, blockSpacingY * fromRow + gy + halfHeight };

    if (toRow < numRows && toColumn < numColumns)
        end = { blockSpacingX * toColumn + gx, blockSpacingY * toRow + gy + halfHeight };

    auto* cable = new CableComponent();
    cable->endRadius = inputJackProps.jackWidth / 2;
    cable->cableThickness = cableThickness;
    cable->cableColor = cableColor;
    cable->cableColorSelected = cableColorSelected;
    cable->fromCell = { fromRow, fromColumn };
    cable->toCell = { toRow, toColumn };
    cable->setClickingTogglesState (true);
    cable->setRadioGroupId (4);
    cable->setTriggeredOnMouseDown (true);
    cable->setTooltip (cableToolTip);
    cable->addListener (this);
    cable->addChangeListener (this);
    cable->setScaleFactor (scaleFactor);
    cable->applyScale (false);
    cable->startPoint = start;
    cable->endPoint = end;
    cable->setEndPoints (start.x, start.y, end.x, end.y);
    cable->repaint();
    return cable;
}

void GridUnitContent::placeCablesUnderTheJacks()
{
    // A cable crossing the gap between two columns passes over the jacks of the rows between its
    // ends: the jacks lie above it, so that a click on one reaches the jack, not the cable.
    juce::Component* lowestJack = nullptr;

    for (auto* child : getChildren())
        if (dynamic_cast<JackComponent*> (child) != nullptr)
        {
            lowestJack = child;
            break;
        }

    if (lowestJack != nullptr)
        for (auto* cable : cables)
            cable->toBehind (lowestJack);
}

void GridUnitContent::rebuildGeneratedComponents()
{
    shownStates.shown = false;
    removeAllCables();

    for (int i = 0; i < PresetBlockList::numCells; ++i)
    {
        const int row = i % numRows, column = i / numRows;
        auto* cell = getCell (row, column);

        if (cell == nullptr)
            continue;

        const auto gridCell = blockListValid ? appliedBlockList.getCell (i) : PresetBlockList::GridCell();
        cell->resetState();

        const auto state = deviceManager != nullptr ? deviceManager->getBlockTableRecord (i) : BlockStateRecord();

        if (state.getBlockId() == gridCell.blockId)
            cell->setBlockState (state);
        else
            cell->setBlockId (gridCell.blockId);

        if (column == 0)
            continue;

        for (int r = 0; r < numRows; ++r)
        {
            if ((gridCell.inputMask & (1u << r)) == 0)
                continue;

            auto* cable = cables.add (makeCableComponent (r, column - 1, row, column));
            cable->setEnabled (cell->isEnabled());
            addAndMakeVisible (cable);
        }
    }

    placeCablesUnderTheJacks();

    if (pendingSelectCell.isSet)
    {
        pendingSelectCell.isSet = false;

        if (auto* cell = getCell (pendingSelectCell.row, pendingSelectCell.column))
            cell->setToggleState (true, juce::sendNotificationSync);
    }
    else if (pendingSelectBlockId.isSet)
    {
        pendingSelectBlockId.isSet = false;
        selectCellWithBlockId (pendingSelectBlockId.blockId, false);
    }

    selectFollowedBlock();
}

void GridUnitContent::setAllBlocksFlag (int mode)
{
    // Asked on every tick: the 84 cells are looked at only when the mode changed or cells were made.
    if (mode == blocksFlagApplied)
        return;

    blocksFlagApplied = mode;

    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if (auto* cell = getCell (r, c); cell != nullptr && cell->getInfoDisplayMode() != mode)
            {
                cell->setInfoDisplayMode (mode);
                cell->updateGlobalBlockLabel();
                cell->repaint();
            }
}

void GridUnitContent::setBlockInfoShown (bool shouldShow)
{
    blockInfoShown = shouldShow;
    setAllBlocksFlag (shouldShow ? MoxBlockComponent::displayBlockInformation : MoxBlockComponent::displayNormal);
}

void GridUnitContent::refreshTick()
{
    refreshFromDevice();

    // The block list is read only when the device model's preset changed since the grid last compared
    // it (the model counts its changes), so a tick at rest reads nothing. A list that came in while a
    // row or column was dragged is compared on the first tick after the drag.
    const auto generation = deviceManager != nullptr ? deviceManager->getPresetGeneration() : 0u;

    if (dragImage == nullptr && ! (comparedList.made && comparedList.generation == generation))
    {
        comparedList = { true, generation, applyPolledBlockList() };
    }
    else if (dragImage == nullptr && comparedList.valid)
    {
        // Nothing new: what the model holds is what the grid applied when it last looked.
        endMoveWithoutBlockList();
    }

    // Holding the option key shows the other display for as long as it is held.
    const bool altHeld = juce::ModifierKeys::currentModifiers.isAltDown();
    const bool informationShown = blockInfoShown != altHeld;
    setAllBlocksFlag (informationShown ? MoxBlockComponent::displayBlockInformation : MoxBlockComponent::displayNormal);
}

bool GridUnitContent::applyPolledBlockList()
{
    bool copied = false;

    if (deviceManager != nullptr)
    {
        ++modelReads;
        const juce::ScopedLock presetScope (deviceManager->getPresetLock());

        if (deviceManager->isPresetValid())
        {
            polledBlockList = deviceManager->getPresetBlockList();
            copied = true;
        }
    }

    if (! copied)
        return false;

    const auto& polled = polledBlockList.getBytes();
    const auto& applied = appliedBlockList.getBytes();
    const auto gridBytes = (size_t) (PresetBlockList::numCells * PresetBlockList::cellBytes);

    const bool changed = ! blockListValid || std::memcmp (polled.data() + PresetBlockList::gridOffset, applied.data() + PresetBlockList::gridOffset, gridBytes) != 0 || polledBlockList.getPresetNumber() != appliedBlockList.getPresetNumber() || polledBlockList.getScene() != appliedBlockList.getScene();

    if (! changed)
    {
        endMoveWithoutBlockList();
        return true;
    }

    blockListValid = true;
    appliedBlockList = polledBlockList;
    awaitingMove = false;
    moveEndedAtMs = 0;
    rebuildGeneratedComponents();

    if (followedMoveEnded)
        followedBlock = 0;

    SelectedCell selection;

    if (getSelectedCell (selection))
        showInEditor (selection.blockId);

    return true;
}

void GridUnitContent::endMoveWithoutBlockList()
{
    // A move the unit reported done whose block list never came (nothing changed after all):
    // the preview gives way to the device model's grid.
    constexpr uint32_t moveListWaitMs = 2500;

    if (awaitingMove && moveEndedAtMs != 0 && juce::Time::getMillisecondCounter() - moveEndedAtMs > moveListWaitMs)
    {
        awaitingMove = false;
        moveEndedAtMs = 0;
        rebuildGeneratedComponents();
    }
}

void GridUnitContent::setConnected (bool isConnected)
{
    if (connected == isConnected)
        return;

    connected = isConnected;

    if (connected)
        return;

    blockListValid = false;
    appliedBlockList = PresetBlockList();
    polledBlockList = PresetBlockList();
    comparedList = {};
    pendingSelectCell.isSet = false;
    pendingSelectBlockId.isSet = false;
    clickWhileHeld.isSet = false;
    gridFocusMode = false;
    untoggleAllCables();
    deselectAllJacks();
    deselectAllCells();
    clearMarks();
    refreshFromDevice();
    removeAllCables();
    setBlockInfoShown (false);
    setGridEnabled (false);
    repaint();
}
