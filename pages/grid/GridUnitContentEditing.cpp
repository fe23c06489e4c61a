/*
 * Turns edits of the block grid into requests to the device manager: cables made or broken, blocks
 * inserted, deleted or cut off from their neighbours. An edit starts from the selected tile, jack
 * or cable, converts grid positions to cell indexes and queues an operation for the unit. The
 * edits do not change the shown blocks or cables themselves. Several of them instead park the
 * selection, as a cell or as a block id, so that it can be restored later. Parking one kind drops
 * the other and ends the following of a moved block.
 */
#include "pages/grid/GridUnitContent.h"

#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "device/IdList.h"

namespace
{
    constexpr uint64_t connectAction = 1;
    constexpr uint64_t disconnectAction = 2;

    /** The unit's answer to an insert that its processor cannot take. */
    constexpr uint32_t insertResultNoCpu = 7;

    // Callers here give the row first, but getCellIndex takes the column first, so the arguments
    // are swapped on the way.
    int cellIndexOf (int row, int column) noexcept
    {
        return PresetBlockList::getCellIndex (column, row);
    }

    // Packs one connection change into a word: the source cell index in bits 0 to 7, the
    // destination in bits 8 to 15 and the action from bit 32 up. Source 9, destination 16 and
    // connectAction give 0x100001009. The action has to be 64 bits wide, as a 32-bit value cannot
    // be shifted by 32.
    uint64_t connectionEntry (int sourceIndex, int destinationIndex, uint64_t action) noexcept
    {
        return ((uint64_t) (sourceIndex & 0xFF)) | ((uint64_t) (destinationIndex & 0xFF) << 8) | (action << 32);
    }

    bool isIdle (const PresetStateMachine& operation) noexcept
    {
        return operation.active == 0;
    }
} // namespace

// At most one parked selection is set after this, so a parked block id is dropped. Clearing
// followedBlock keeps a later selectFollowedBlock from pulling the selection away from the parked
// cell.
void GridUnitContent::parkCellSelection (int row, int column)
{
    pendingSelectCell = { true, row, column };
    pendingSelectBlockId.isSet = false;
    followedBlock = 0;
}

// Parks by block instead of position, for a block whose final cell is not known yet.
// handleDeviceEvent uses it when an operation has failed.
void GridUnitContent::parkBlockSelection (uint16_t blockId)
{
    pendingSelectBlockId = { true, blockId };
    pendingSelectCell.isSet = false;
    followedBlock = 0;
}

void GridUnitContent::selectFollowedBlock()
{
    // 0 means that no block is followed. Without this return the search would match the first tile
    // whose block id is 0.
    if (followedBlock == 0)
        return;

    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            if (auto* cell = getCell (r, c); cell != nullptr && cell->getBlockId() == followedBlock)
            {
                cell->setToggleState (true, juce::sendNotificationSync);
                return;
            }
}

// Direction counts: a cable from A to B is not found when asked for as B to A.
bool GridUnitContent::cableExists (int fromRow, int fromColumn, int toRow, int toColumn) const
{
    for (const auto* cable : cables)
        if (cable->fromCell.row == fromRow && cable->fromCell.column == fromColumn && cable->toCell.row == toRow && cable->toCell.column == toColumn)
            return true;

    return false;
}

//==============================================================================
bool GridUnitContent::makeCable (juce::Button* target)
{
    // False tells jackClicked that the click completes no cable, so it takes the jack as a new
    // first choice. True means the click is used up, even if the operation was refused or a
    // warning was shown.
    if (target == nullptr || selectedJack == nullptr || selectedJack->getCell() == nullptr)
        return false;

    auto* targetJack = dynamic_cast<JackComponent*> (target);

    if (targetJack == nullptr || targetJack->getCell() == nullptr)
        return false;

    const int s = selectedJack->getCell()->getGridRow(), t = selectedJack->getCell()->getGridColumn();
    const int u = targetJack->getCell()->getGridRow(), v = targetJack->getCell()->getGridColumn();
    int sourceRow = 0, sourceColumn = 0, destinationRow = 0, destinationColumn = 0;

    // Cables run from left to right, so when an input jack was picked first, the target becomes
    // the source end. With the input at row 2, column 5 selected, targets in column 4 of any row,
    // or in row 2 at columns 0 to 4, are accepted.
    if (selectedJack->isInputJack() && (v == t - 1 || (u == s && v < t)))
    {
        sourceRow = u, sourceColumn = v, destinationRow = s, destinationColumn = t;
    }
    else if (! selectedJack->isInputJack() && ((u == s && v > t) || v == t + 1))
    {
        sourceRow = s, sourceColumn = t, destinationRow = u, destinationColumn = v;
    }
    else
    {
        return false;
    }

    CableComponent* existing = nullptr;

    for (auto* cable : cables)
        if (cable->fromCell.row == sourceRow && cable->fromCell.column == sourceColumn && cable->toCell.row == destinationRow && cable->toCell.column == destinationColumn)
            existing = cable;

    // Joining two cells that already have a cable removes that cable. This is why jackClicked
    // marks such targets as breaks.
    if (existing != nullptr)
    {
        toggleCable (existing);
    }
    else if (deviceManager != nullptr)
    {
        PresetBlockList grid;

        if (deviceManager->isPresetValid())
            grid = deviceManager->getPresetBlockList();

        juce::Array<uint32_t> inserts;
        juce::Array<uint64_t> connections;
        juce::Array<int32_t> chosen;
        bool failed = false;

        // Reserves a free shunt id for an empty cell and adds its insert word: the cell index in
        // the low 16 bits, the block id above it. An occupied cell keeps its block, so a cable can
        // run through blocks that are already there.
        const auto chooseShunt = [&] (int row, int column)
        {
            const auto index = cellIndexOf (row, column);

            if (index < 0 || ! grid.getCell (index).isEmpty())
                return;

            for (int32_t id = IdList::firstShuntId; id < IdList::firstShuntId + IdList::numShuntIds; ++id)
            {
                // An id picked earlier in this call is not in the grid yet, so chosen keeps two
                // cells from getting the same one.
                if (grid.findCellOfBlock ((uint32_t) id) < 0 && ! chosen.contains (id))
                {
                    chosen.add (id);
                    inserts.add ((uint32_t) index | ((uint32_t) id << 16));
                    return;
                }
            }

            failed = true;
        };

        // A cable between two rows joins neighbouring columns, so it needs one connection and at
        // most two shunts.
        if (sourceRow != destinationRow && destinationColumn == sourceColumn + 1)
        {
            chooseShunt (sourceRow, sourceColumn);
            chooseShunt (destinationRow, destinationColumn);
            connections.add (connectionEntry (cellIndexOf (sourceRow, sourceColumn), cellIndexOf (destinationRow, destinationColumn), connectAction));
        }
        else
        {
            // Along a row, each cell from source to destination has to hold a block. Columns 2 to
            // 5 give up to four shunts and three connections: 2 to 3, 3 to 4 and 4 to 5.
            for (int c = sourceColumn; c <= destinationColumn; ++c)
                chooseShunt (sourceRow, c);

            for (int c = sourceColumn + 1; c <= destinationColumn; ++c)
                connections.add (connectionEntry (cellIndexOf (sourceRow, c - 1), cellIndexOf (sourceRow, c), connectAction));
        }

        if (failed)
        {
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, shuntWarningTitle, shuntWarningText);
        }
        else
        {
            auto& insert = deviceManager->getOperation (OperationId::insertBlock);
            auto& connect = deviceManager->getOperation (OperationId::blockConnect);

            // Shunts and the connection that runs through them go together or not at all.
            if (isIdle (connect) && (inserts.isEmpty() || isIdle (insert)))
            {
                deviceManager->requestInsertBlocks (inserts);

                if (deviceManager->queueOperation (&connect))
                {
                    connect.blockList = connections;

                    // The connection entries name cells that stay empty until the shunts are in,
                    // so the connect operation has to wait for the insert.
                    if (! inserts.isEmpty())
                        deviceManager->queueAfter (connect, insert);
                }
            }
        }
    }

    int row = 0, column = 0;

    if (getSelectedPosition (row, column))
        parkCellSelection (row, column);

    return true;
}

// Only ever disconnects, as makeCable builds new connections itself. The list is filled after the
// queue has accepted the operation, so a refusal leaves the operation's existing list untouched.
bool GridUnitContent::toggleCable (CableComponent* cable)
{
    if (cable == nullptr || deviceManager == nullptr)
        return false;

    auto& connect = deviceManager->getOperation (OperationId::blockConnect);

    if (! deviceManager->queueOperation (&connect))
        return false;

    connect.blockList = { connectionEntry (cellIndexOf (cable->fromCell.row, cable->fromCell.column),
                                           cellIndexOf (cable->toCell.row, cable->toCell.column), disconnectAction) };
    return true;
}

bool GridUnitContent::disconnectSelectedCable()
{
    for (auto* cable : cables)
        if (cable->getToggleState())
            return toggleCable (cable);

    return false;
}

// An empty tile gives false. With a block selected the cell is parked by position, because its
// block id will be gone after the delete.
bool GridUnitContent::deleteSelectedBlock()
{
    SelectedCell selection;

    if (! getSelectedCell (selection) || selection.blockId == 0)
        return false;

    if (deviceManager != nullptr)
    {
        auto& operation = deviceManager->getOperation (OperationId::deleteBlock);
        const auto index = (uint32_t) cellIndexOf (selection.row, selection.column);

        if (deviceManager->queueOperation (&operation))
        {
            operation.positions = { index };
            operation.loopCount = 1;
            operation.gridPosition = index;
        }
    }

    parkCellSelection (selection.row, selection.column);
    return true;
}

void GridUnitContent::insertBlockAtSelection (uint16_t blockId)
{
    SelectedCell selection;

    if (! getSelectedCell (selection) || getCell (selection.row, selection.column) == nullptr)
        return;

    if (deviceManager != nullptr)
        deviceManager->requestInsertBlock (cellIndexOf (selection.row, selection.column), blockId);

    parkCellSelection (selection.row, selection.column);
}

// Puts all neighbours into one request: a block with two inputs and one output gives three
// entries. Direction matters, so an input is packed with the neighbour as source and an output
// with this cell as source.
void GridUnitContent::disconnectSelectedBlock()
{
    SelectedCell selection;

    if (! getSelectedCell (selection) || deviceManager == nullptr)
        return;

    const auto index = cellIndexOf (selection.row, selection.column);
    juce::Array<int> inputs, outputs;
    deviceManager->getBlockInputsOutputs (index, inputs, outputs);

    juce::Array<uint64_t> entries;

    for (auto input : inputs)
        entries.add (connectionEntry (input, index, disconnectAction));

    for (auto output : outputs)
        entries.add (connectionEntry (index, output, disconnectAction));

    auto& connect = deviceManager->getOperation (OperationId::blockConnect);

    if (deviceManager->queueOperation (&connect))
        connect.blockList = entries;
}

bool GridUnitContent::getCellConnections (int row, int column) const
{
    if (row > numRows - 1 || deviceManager == nullptr)
        return false;

    juce::Array<int> inputs, outputs;
    deviceManager->getBlockInputsOutputs (cellIndexOf (row, column), inputs, outputs);
    return ! inputs.isEmpty() || ! outputs.isEmpty();
}

void GridUnitContent::showInsertFailure()
{
    // Other insert results bring no message here. The box is asynchronous, so the device event
    // that led to it is not held up until the user answers.
    if (deviceManager != nullptr && deviceManager->getInsertResult() == insertResultNoCpu)
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                          "Unable to add block: Insufficient CPU %.");
}
