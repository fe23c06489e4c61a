/*
 * Places blocks in the preset and opens snapshots. A plain insert is checked and passed on as a
 * command whose number carries the block ID. A library entry is checked first, then pasted into a
 * block of its own type, or into a new block when the target has another type; in that case the
 * insert and the paste are queued as device operations with the paste tied behind the insert.
 * Snapshots go through openFile like other files.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "pages/SnapshotList.h"
#include "core/BlockIdFunctions.h"
#include "comm/SysExTransfers.h"
#include "device/CorvaDeviceManager.h"
#include "pages/library/BlockLibraryManager.h"

// Putting blocks into the preset (a block or shunt at the grid's selection, a block-library entry)
// and reaching the preset snapshots.

namespace
{
    constexpr uint32_t controllersBlockId = 2;
    constexpr uint32_t performanceBlockId = 201;
    constexpr uint32_t performanceControlsType = 58;
    constexpr const char* libraryInsertTitle = "Block Libary Insert"; // the unit's editors have always spelled it so

    // Neither an empty cell (0) nor a shunt can take a paste.
    bool isValidTarget (uint32_t blockId) noexcept { return blockId != 0 && ! isShuntBlockId (blockId); }

    uint32_t packInsert (int row, int column, uint32_t blockId) noexcept
    {
        // Cells count down each column of six rows: row 2, column 3 is 3 * 6 + 2 = 20, and with
        // block 37 the result is 20 + 37 * 65536 = 2424852. A position off the 6 by 14 grid
        // becomes cell 255.
        const auto cell = (row >= 0 && row < 6 && column >= 0 && column < 14) ? (uint32_t) (column * 6 + row) : 255u;
        return cell | (blockId << 16);
    }

    juce::String effectTypeNameOf (uint32_t effectType)
    {
        juce::String name;
        getEffectTypeName ((int) effectType, name);
        return name;
    }
} // namespace

void CorvaCommandTarget::insertBlock (uint32_t blockId)
{
    auto* dm = services.deviceManager;

    if (actions == nullptr)
        return;

    juce::Array<uint32_t> cells;

    if (dm != nullptr)
        dm->getPresetBlocks (cells);

    if (isShuntBlockId (blockId))
    {
        blockId = 0;

        // The shunt ID passed in is replaced by the lowest of 1024 to 1087 that no cell uses; with
        // 1024 and 1025 taken it becomes 1026. Without a device manager the cell list is empty, so
        // 1024 is chosen. If all 64 are taken, blockId stays 0 and nothing is inserted.
        for (uint32_t shunt = 1024; shunt < 1088 && blockId == 0; ++shunt)
        {
            bool used = false;

            for (auto cell : cells)
                used = used || (cell & 0xFFFFu) == shunt;

            if (! used)
                blockId = shunt;
        }

        if (blockId == 0)
            return;
    }
    else if (blockId < 37 || blockId > 205)
    {
        return;
    }

    invokeCommand ((int) (blockId * 65536u + 2000u));
}

void CorvaCommandTarget::insertLibraryBlock (uint32_t entryNumber)
{
    auto* dm = services.deviceManager;
    auto* library = services.libraryManager;

    if (dm == nullptr || library == nullptr || actions == nullptr || ! actions->hasGrid())
        return;

    auto& dialogs = DialogService::getInstance();
    // Held until the function returns, so it covers each use of the entry pointer below, including
    // the link set at the end.
    const juce::ScopedLock libraryScope (library->getLock());
    const auto* entry = library->getBlockByEntryId ((uint16_t) entryNumber);

    if (entry == nullptr)
    {
        dialogs.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, libraryInsertTitle,
                                     "Unable to complete Library Insert.\nLibrary object not found.");
        return;
    }

    // The entry loads into one block only: its data must be one whole list of this unit for a block
    // of the entry's own type, or nothing is sent at all.
    if (ListReply list; ! entry->holdsOneBlockList (dm->getModelByte(), list) || layoutTypeOfBlockId (list.header.first) != entry->effectType)
    {
        dialogs.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, libraryInsertTitle,
                                     "Unable to complete Library Insert.\nThe library file \"" + entry->name
                                         + "\" does not hold the settings of one " + effectTypeNameOf (entry->effectType) + " block for this unit.");
        return;
    }

    int row = 0, column = 0;
    uint16_t selectedBlock = 0;
    bool cellSelected = false;
    uint32_t target = 0;

    // The performance type has one fixed target whatever the grid shows, and an open controllers
    // editor comes before the grid selection. The selected cell decides in the remaining cases.
    if (entry->effectType == performanceControlsType)
        target = performanceBlockId;
    else if (actions->hasBlockEditor() && actions->getEditorBlockId() == controllersBlockId)
        target = controllersBlockId;
    else
    {
        cellSelected = actions->getSelectedCell (row, column, selectedBlock);

        // Without a selected cell, just the controllers and performance blocks can go on; the
        // position then falls back to row 0, column 0.
        if (! cellSelected && selectedBlock != controllersBlockId && selectedBlock != performanceBlockId)
            return;

        if (! cellSelected)
            row = column = 0;

        target = selectedBlock;
    }

    // IDs above 1023 in a selected cell are given type 6 directly instead of being looked up.
    const auto targetType = (cellSelected && target > 1023) ? 6u : layoutTypeOfBlockId (target);
    BlockStateRecord state;
    // A block without a readable state counts as being on channel 0. For a channel paste the
    // channel goes above the low 16 bits: channel 2 of block 37 is 2 * 65536 + 37 = 131109.
    const auto channel = dm->getBlockState (target, state) ? state.getChannel() : 0u;
    const bool channelEntry = entry->channelOnly != 0;
    // The link carries the channel for a channel entry and -1 for an entry that covers the whole
    // block.
    int32_t linkChannel = channelEntry ? (int32_t) channel : -1;

    if (targetType == entry->effectType)
    {
        actions->selectBlockWhenRebuilt ((uint16_t) target);

        if (! isValidTarget (target))
            return;

        // A paste of the same kind still waiting keeps its own data; this one is not queued, and the
        // block is not linked to an entry it does not hold.
        const bool queued = channelEntry ? dm->requestPasteChannel (channel * 65536u + target, *entry)
                                         : dm->requestPasteBlock (target, entry);

        if (! queued)
            return;
    }
    else
    {
        uint32_t newBlockId = 0;

        if (! dm->getBlockIdsOfType ((int) entry->effectType, newBlockId))
        {
            juce::String typeName;
            getEffectTypeName ((int) entry->effectType, typeName);
            dialogs.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, libraryInsertTitle,
                                         "Unable to complete Library Insert.\nAll available " + typeName + " blocks are in use.");
            return;
        }

        // With the paste (or the insert) still waiting from before, an insert queued now would
        // leave a new empty block and this paste would be lost: nothing is done.
        const auto pasteId = channelEntry ? OperationId::channelPaste : OperationId::blockPaste;

        if (dm->getOperation (pasteId).active != 0 || dm->getOperation (OperationId::insertBlock).active != 0)
            return;

        // From here the order matters: the insert is requested first, then the paste aimed at the
        // new ID, and last the two are tied together.
        actions->selectCellWhenRebuilt (row, column);
        dm->requestInsertBlocks ({ packInsert (row, column, newBlockId) });
        target = newBlockId;

        if (channelEntry)
        {
            // The paste below passes the bare block ID, which means channel 0 in the packed form,
            // so the link has to name channel 0 too and not the old target's channel.
            linkChannel = 0;

            if (isValidTarget (target))
                dm->requestPasteChannel (target, *entry);
        }
        else
        {
            dm->requestPasteBlock (target, entry);
        }

        // The paste goes only into the block the insert made (see pasteBlock).
        dm->queueAfter (dm->getOperation (pasteId), dm->getOperation (OperationId::insertBlock));
    }

    // The early returns above leave existing links untouched.
    library->setBlockLink ((uint16_t) target, linkChannel, entry->entryId);
}

void CorvaCommandTarget::showSnapshotsFolder()
{
    if (services.configuration == nullptr)
        return;

    const juce::File folder (services.configuration->snapshotsDir);

    // A missing folder is created on demand, and a failure is reported with the reason the system
    // gave.
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed())
        {
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Show Snapshots",
                                                              "Unable to open Snapshots directory: " + created.getErrorMessage());
            return;
        }
    }

    if (folder.isDirectory())
        DesktopLauncher::getInstance().openFolder (folder);
}

// An index outside the list just shows a message. For a listed snapshot, any false from openFile
// removes the entry, whether the file is missing or belongs to another model. A large file counts
// as opened as soon as its background read starts, so its entry stays.
void CorvaCommandTarget::loadSnapshot (int index)
{
    auto* list = services.snapshotList;

    if (list == nullptr)
        return;

    if (index >= 0 && index < list->size())
    {
        const auto path = list->getEntry (index).filePath;

        // The path is tested first because juce::File expects an absolute one.
        if (! juce::File::isAbsolutePath (path) || ! openFile (juce::File (path), false))
            list->remove (index);

        return;
    }

    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, "Load Snapshot", "Unable to locate snapshot file:\n");
}
