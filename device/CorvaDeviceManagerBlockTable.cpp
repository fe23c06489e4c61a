#include "device/CorvaDeviceManager.h"

// The current preset and the block table, as the main window copies them in from the polling
// thread and as any thread reads them. Lock order: the preset lock before the block-table lock.

bool CorvaDeviceManager::isPresetValid() const
{
    const juce::ScopedLock sl (presetLock);
    return presetValid != 0;
}

PresetBlockList CorvaDeviceManager::getPresetBlockList() const
{
    const juce::ScopedLock sl (presetLock);
    return presetBlockList;
}

bool CorvaDeviceManager::copyPresetBlockList (PresetBlockList& list) const
{
    const juce::ScopedLock sl (presetLock);

    if (presetValid == 0)
        return false;

    list = presetBlockList;
    return true;
}

PresetBlockList::GridCell CorvaDeviceManager::getGridCell (int column, int row) const
{
    const auto cell = PresetBlockList::getCellIndex (column, row);

    if (cell < 0)
        return {};

    const juce::ScopedLock sl (presetLock);
    return presetBlockList.getCell (cell);
}

void CorvaDeviceManager::storePolledBlockList (const PresetBlockList& list)
{
    const juce::ScopedLock sl (presetLock);

    // The same list polled again changes nothing a reader would see.
    if (presetValid == 0 || ! (presetBlockList == list))
        ++presetGeneration;

    presetBlockList = list;
    presetValid = 1;
}

BlockStateRecord* CorvaDeviceManager::findOwnStateRecord (uint32_t blockId) noexcept
{
    switch (blockId)
    {
        case controllersBlockId:
            return &block2State;
        case footControllerBlockId:
            return &block199State;
        case performanceBlockId:
            return &block201State;
        default:
            return nullptr;
    }
}

void CorvaDeviceManager::storePolledBlockStates (const juce::Array<BlockStateRecord>& polledStates)
{
    // The grid decides where each record goes; hold it still while the table is rebuilt.
    const juce::ScopedLock presetScope (presetLock);
    std::array<BlockStateRecord, numGridCells> previousTable;
    std::array<BlockStateRecord, 3> previousOwn;

    {
        const juce::ScopedLock tableScope (blockTableLock);
        previousTable = blockTable;
        previousOwn = { block2State, block199State, block201State };
        blockTable.fill ({});
        block2State = {};
        block199State = {};
        block201State = {};
    }

    for (const auto& record : polledStates)
    {
        const auto blockId = record.getBlockId();

        // Taken per record, so that readers on other threads wait one record at most.
        const juce::ScopedLock tableScope (blockTableLock);

        if (auto* ownRecord = findOwnStateRecord (blockId))
        {
            *ownRecord = record;
            continue;
        }

        if (presetValid == 0)
            continue;

        const auto cell = presetBlockList.findCellOfBlock (blockId);

        if (cell >= 0)
            blockTable[(size_t)cell] = record;
    }

    // The same states polled again change nothing a reader would see.
    const juce::ScopedLock tableScope (blockTableLock);

    if (blockTable != previousTable || previousOwn != std::array<BlockStateRecord, 3> { block2State, block199State, block201State })
        ++blockTableGeneration;
}

void CorvaDeviceManager::clearPreset()
{
    const juce::ScopedLock presetScope (presetLock);
    presetValid = 0;
    presetBlockList = {};
    ++presetGeneration;

    const juce::ScopedLock tableScope (blockTableLock);
    blockTable.fill ({});
    block2State = {};
    block199State = {};
    block201State = {};
    ++blockTableGeneration;
}

BlockStateRecord CorvaDeviceManager::getBlockTableRecord (int cell) const
{
    if (! juce::isPositiveAndBelow (cell, numGridCells))
        return {};

    const juce::ScopedLock sl (blockTableLock);
    return blockTable[(size_t)cell];
}

BlockStateRecord CorvaDeviceManager::getOwnStateRecord (uint32_t blockId) const
{
    const juce::ScopedLock sl (blockTableLock);

    if (auto* record = const_cast<CorvaDeviceManager*> (this)->findOwnStateRecord (blockId))
        return *record;

    return {};
}
