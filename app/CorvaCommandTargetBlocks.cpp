#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"

// The block clipboard and the grid's edit commands: copy, cut, paste, reset, bypass, next channel,
// the row and column moves, the move of one block, undo and redo.

namespace
{
    constexpr uint16_t controllersBlockId = 2;

    bool isValidTarget (uint32_t blockId) noexcept { return blockId != 0 && ! isShuntBlockId (blockId); }

    /** The blocks that bypass and engage leave alone: the mixers, analysers, feedback sends and the scene MIDI block. */
    bool isBypassExempt (uint32_t blockId) noexcept
    {
        return blockId == 0 || isShuntBlockId (blockId) || blockId == controllersBlockId
            || (blockId >= 126 && blockId <= 129) || (blockId >= 174 && blockId <= 177)
            || (blockId >= 182 && blockId <= 185) || blockId == 190;
    }

    /** The effect type of a target block: 6 for shunts and above, the type of its id otherwise (0 for an empty cell). */
    uint32_t targetEffectType (uint32_t blockId) noexcept
    {
        return blockId >= 1024 ? 6u : layoutTypeOfBlockId (blockId);
    }
}

uint16_t CorvaCommandTarget::findTargetBlock (bool editorFirst) const
{
    if (actions == nullptr)
        return 0;

    if (editorFirst && actions->hasBlockEditor())
        if (const auto shown = actions->getEditorBlockId(); shown != 0)
            return shown;

    int row = 0, column = 0;
    uint16_t blockId = 0;

    if (actions->hasGrid() && actions->getSelectedCell (row, column, blockId))
        return blockId;

    return 0;
}

void CorvaCommandTarget::copyBlock()
{
    auto* dm = services.deviceManager;
    const auto blockId = findTargetBlock (true);

    if (dm == nullptr || ! isValidTarget (blockId))
        return;

    auto& operation = dm->getOperation (OperationId::blockCopy);

    if (dm->queueOperation (&operation))
        operation.blockId = blockId;
}

void CorvaCommandTarget::cutBlock()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid())
        return;

    const auto blockId = findTargetBlock (false);

    if (! isValidTarget (blockId))
        return;

    auto& operation = dm->getOperation (OperationId::blockCopy);

    if (dm->queueOperation (&operation))
        operation.blockId = blockId;

    // A copy of another block that is still waiting would leave this block deleted and copied
    // nowhere: the block goes only when its own copy will run before the delete.
    if (operation.active != 0 && operation.blockId == blockId)
        actions->deleteSelectedBlock();
}

void CorvaCommandTarget::pasteBlock()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid() || services.effectManager == nullptr)
        return;

    int row = 0, column = 0;
    uint16_t target = 0;

    if (actions->hasBlockEditor() && actions->getEditorBlockId() == controllersBlockId)
        target = controllersBlockId;
    else if (! actions->getSelectedCell (row, column, target))
        return;

    const auto clipboardType = dm->getBlockClipboard().effectType;

    if (clipboardType == 0)
        return;

    // A paste that is already waiting keeps the paste record: an insert queued now would leave a
    // new empty block behind and lose this paste.
    if (dm->getOperation (OperationId::blockPaste).active != 0)
        return;

    if (targetEffectType (target) != clipboardType)
    {
        uint32_t newBlockId = 0;

        if (! dm->getBlockIdsOfType ((int) clipboardType, newBlockId))
        {
            juce::String typeName;
            getEffectTypeName ((int) clipboardType, typeName);
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Block Paste",
                                                              "Unable to complete Block Paste.\nAll available " + typeName
                                                                  + " blocks are in use.");
            return;
        }

        // The insert must run before the paste; one that cannot be queued now means no paste either.
        if (dm->getOperation (OperationId::insertBlock).active != 0)
            return;

        actions->selectCellWhenRebuilt (row, column);
        dm->requestInsertBlock (PresetBlockList::getCellIndex (column, row), newBlockId);
        target = (uint16_t) newBlockId;
    }
    else
    {
        actions->selectBlockWhenRebuilt (target);
    }

    // Into a new block only once the unit has made it: a refused insert leaves no block of that id
    // for the paste, and another of the type may hold it.
    if (isValidTarget (target) && dm->requestPasteBlock (target, &dm->getBlockClipboard()))
        dm->queueAfter (dm->getOperation (OperationId::blockPaste), dm->getOperation (OperationId::insertBlock));
}

void CorvaCommandTarget::resetCurrentChannel()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr)
        return;

    uint16_t blockId = 0;

    if (actions->hasBlockEditor() && actions->getEditorBlockId() == controllersBlockId)
        blockId = controllersBlockId;
    else
        blockId = findTargetBlock (false);

    if (! isValidTarget (blockId))
        return;

    auto& operation = dm->getOperation (OperationId::resetBlock);

    if (dm->queueOperation (&operation))
        operation.blockId = blockId;
}

void CorvaCommandTarget::setBypass (int mode, bool allScenes)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid() || dm->getModelByte() != 18)
        return;

    const auto blockId = findTargetBlock (false);

    if (isBypassExempt (blockId))
        return;

    if (blockId == 0xFFFF)
    {
        auto& operation = dm->getOperation (OperationId::bypassAllBlocks);

        if (dm->queueOperation (&operation))
            operation.jobArgument = (uint32_t) mode;
    }
    else if (allScenes)
    {
        auto& operation = dm->getOperation (OperationId::setBypassInAllScenes);

        if (dm->queueOperation (&operation))
            operation.jobArgument = (uint32_t) mode * 65536u + blockId;
    }
    else
    {
        auto& operation = dm->getOperation (OperationId::bypassBlock);

        if (dm->queueOperation (&operation))
        {
            operation.blockId = blockId;
            operation.number = 2;
        }
    }
}

void CorvaCommandTarget::nextChannel()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid() || ! actions->hasBlockEditor())
        return;

    BlockStateRecord state;

    if (! dm->getBlockState (findTargetBlock (true), state))
        return;

    const auto blockId = state.getBlockId();
    const auto count = state.getNumChannels();

    if (count < 1 || blockId < 1 || isShuntBlockId (blockId))
        return;

    auto next = state.getChannel() + 1;

    if (next >= count)
        next = 0;

    dm->requestSetChannel (blockId, next, false);
}

void CorvaCommandTarget::moveRowOrColumn (int direction)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid())
        return;

    int row = 0, column = 0;
    uint16_t blockId = 0;

    if (! actions->getSelectedCell (row, column, blockId))
        return;

    if (! startAsking (Question::moveRowOrColumn))
        return;

    // The move is of the cell the player asked about, whatever the grid selects by the time of the answer.
    const auto cell = (uint32_t) PresetBlockList::getCellIndex (column, row);

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", getText (114),
                                                  whenAnswered (Question::moveRowOrColumn, [cell, direction] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    auto* manager = target.services.deviceManager;

                                                                    if (! ok || manager == nullptr)
                                                                        return;

                                                                    auto& operation = manager->getOperation (OperationId::moveBlock);

                                                                    if (manager->queueOperation (&operation))
                                                                    {
                                                                        operation.gridPosition = cell;
                                                                        operation.number = (uint32_t) direction;
                                                                        operation.loopCount = 1;
                                                                    } }));
}

void CorvaCommandTarget::moveBlock (uint32_t argument)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    auto& operation = dm->getOperation (OperationId::moveBlock);

    if (dm->queueOperation (&operation))
    {
        operation.gridPosition = argument & 0xFFu;
        operation.loopCount = (argument >> 8) & 0xFu;
        operation.number = (argument >> 12) & 0xFu;
    }
}

void CorvaCommandTarget::undoRedo (bool redo)
{
    if (actions == nullptr)
        return;

    if (auto* undoManager = actions->findFocusedUndoManager())
    {
        if (redo)
            undoManager->redo();
        else
            undoManager->undo();
    }
}
