/*
 * Answers questions about the unit's model: which blocks it offers, the state and channel of a
 * block, how the preset's grid is wired, and which preset names and library entries to show.
 * Queries that return a success flag write their result into the caller's argument, and leave that
 * argument untouched when they return false. The preset's block list and the block table share one
 * cell index, so a cell found in the first selects the record in the second. Preset data counts
 * only while presetValid is set. Firmware-dependent blocks are decided by the version gate, so the
 * availability table must be filled again once the unit's identity is known.
 */
#include "device/CorvaDeviceManager.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iterator>
#include <optional>

// The questions pages, dialogs and worker threads ask the device model. Each copies what it answers
// out under the lock that guards it; the preset lock always comes before the block-table lock.

namespace
{
    // Both ends belong to the range: { 42, 44 } stands for three ids, which is why the count adds
    // 1 to each difference.
    struct BlockIdRange
    {
        uint32_t first;
        uint32_t last;
    };

    /** The blocks every firmware of the unit has. */
    constexpr BlockIdRange availableBlockRanges[] = {
        { 0, 40 },    { 42, 44 },   { 46, 47 },   { 50, 59 },   { 62, 63 },   { 66, 67 },   { 70, 71 },
        { 74, 74 },   { 78, 79 },   { 82, 83 },   { 86, 87 },   { 90, 91 },   { 94, 95 },   { 98, 99 },
        { 102, 107 }, { 110, 110 }, { 114, 120 }, { 122, 123 }, { 126, 130 }, { 138, 139 }, { 142, 143 },
        { 146, 150 }, { 154, 155 }, { 158, 159 }, { 162, 163 }, { 166, 166 }, { 178, 178 }, { 182, 183 },
        { 186, 187 }, { 190, 192 },
    };

    constexpr uint32_t countIds (const BlockIdRange* ranges, size_t numRanges)
    {
        uint32_t count = 0;

        for (size_t i = 0; i < numRanges; ++i)
            count += ranges[i].last - ranges[i].first + 1;

        return count;
    }

    // Stops the build when an edit to the ranges changes the total, so adding a block for every
    // firmware means raising this number too. The gated ids below are not counted.
    static_assert (countIds (availableBlockRanges, std::size (availableBlockRanges)) == 120,
                   "the unit has 120 blocks on every firmware");

    /** The multi-delay's fourth instance came with firmware 8.02. */
    constexpr uint32_t lateMultiDelayBlockId = 75;

    /** Blocks of a later generation that only featureGate7 admits. */
    constexpr uint32_t gatedBlockIds[] = { 202, 203 };

    // Cells are numbered down the columns, cell = column * 6 + row, so cell 20 is column 3, row 2.
    constexpr int numGridColumns = 14;
    constexpr int numGridRows = 6;
}

//==============================================================================
bool CorvaDeviceManager::hasFirmwareAtLeast (uint32_t major, uint32_t minor) const noexcept
{
    if (! isIdentityKnown())
        return false;

    const auto gateMajor = getGateMajor();
    // The minor number matters only when the majors are equal: asked for 8.2, major 9 with minor 0
    // passes and 8.1 does not.
    return gateMajor > major || (gateMajor == major && firmwareVersion.minor >= minor);
}

void CorvaDeviceManager::fillBlockAvailability()
{
    // Cleared first, so that ids admitted for one firmware do not stay available after a refill
    // for another.
    blockAvailable.fill (0);

    for (const auto& range : availableBlockRanges)
        for (auto id = range.first; id <= range.last; ++id)
            blockAvailable[(size_t) id] = 1;

    if (hasFirmwareAtLeast (8, 2))
        blockAvailable[(size_t) lateMultiDelayBlockId] = 1;

    if (featureGate7())
        for (auto id : gatedBlockIds)
            blockAvailable[(size_t) id] = 1;
}

//==============================================================================
bool CorvaDeviceManager::getBlockState (uint32_t blockId, BlockStateRecord& state) const
{
    const juce::ScopedLock presetScope (presetLock);
    const juce::ScopedLock tableScope (blockTableLock);

    if (blockId == 0)
    {
        state = {};
        return true;
    }

    // Own records are looked up before the preset is tested, so these blocks have a state even
    // while no preset is valid.
    if (auto* ownRecord = const_cast<CorvaDeviceManager*> (this)->findOwnStateRecord (blockId))
    {
        state = *ownRecord;
        return true;
    }

    if (presetValid == 0)
        return false;

    const auto cell = presetBlockList.findCellOfBlock (blockId);

    if (cell < 0)
        return false;

    state = blockTable[(size_t) cell];
    return true;
}

// Unlike getBlockState, this needs a valid preset even for blocks with an own record, and it finds
// other blocks by searching the table for the id. findReplyChannel turns a false answer into
// channel 0.
bool CorvaDeviceManager::getBlockChannel (uint32_t blockId, uint32_t& channel) const
{
    if (! isPresetValid())
        return false;

    if (isShuntBlockId (blockId) || blockId == 1)
    {
        channel = 0;
        return true;
    }

    const juce::ScopedLock tableScope (blockTableLock);

    if (auto* ownRecord = const_cast<CorvaDeviceManager*> (this)->findOwnStateRecord (blockId))
    {
        channel = ownRecord->getChannel();
        return true;
    }

    for (const auto& record : blockTable)
    {
        if (record.getBlockId() == blockId)
        {
            channel = record.getChannel();
            return true;
        }
    }

    return false;
}

void CorvaDeviceManager::getPresetBlocks (juce::Array<uint32_t>& cells) const
{
    const juce::ScopedLock presetScope (presetLock);

    // Returning before the clear leaves the caller's old cells in place, so an unchanged array
    // does not mean an empty grid.
    if (presetValid == 0)
        return;

    cells.clearQuick();
    cells.ensureStorageAllocated (numGridCells);

    for (int cell = 0; cell < numGridCells; ++cell)
    {
        const auto gridCell = presetBlockList.getCell (cell);
        // The block id fills the low 16 bits and the input mask the high 16: block 58 fed from
        // rows 0 and 2 (mask 5) becomes 5 * 65536 + 58 = 327738.
        cells.add ((uint32_t) gridCell.blockId | ((uint32_t) gridCell.inputMask << 16));
    }
}

// Gives a single id: the first in table order that has the type, is available on this unit and is
// not yet in the preset. Without a valid preset no block counts as used.
bool CorvaDeviceManager::getBlockIdsOfType (int effectType, uint32_t& blockId) const
{
    const juce::ScopedLock presetScope (presetLock);

    for (const auto& pair : BlockTypeTable)
    {
        // A negative block id marks the end of the table.
        if (pair.blockId < 0)
            break;

        if (pair.effectType != effectType || ! isBlockAvailable ((uint32_t) pair.blockId))
            continue;

        if (presetValid != 0 && presetBlockList.findCellOfBlock ((uint32_t) pair.blockId) >= 0)
            continue;

        blockId = (uint32_t) pair.blockId;
        return true;
    }

    return false;
}

// Appends to both arrays without clearing them. A cell stores only its inputs, one bit per row of
// the column before it, so outputs are found by reading the masks of the next column. For cell 20,
// mask bit 0 means input cell 12, and cell 24 is an output if its mask has bit 2 set.
void CorvaDeviceManager::getBlockInputsOutputs (int cell, juce::Array<int>& inputCells, juce::Array<int>& outputCells) const
{
    if (! juce::isPositiveAndBelow (cell, numGridCells))
        return;

    const juce::ScopedLock presetScope (presetLock);

    if (presetValid == 0)
        return;

    const int column = cell / numGridRows;
    const int row = cell % numGridRows;

    if (column >= 1)
    {
        const auto mask = presetBlockList.getCell (cell).inputMask;

        for (int sourceRow = 0; sourceRow < numGridRows; ++sourceRow)
            if ((mask & (1u << sourceRow)) != 0)
                inputCells.add ((column - 1) * numGridRows + sourceRow);
    }

    if (column < numGridColumns - 1)
    {
        for (int targetRow = 0; targetRow < numGridRows; ++targetRow)
        {
            const int target = (column + 1) * numGridRows + targetRow;

            if ((presetBlockList.getCell (target).inputMask & (1u << row)) != 0)
                outputCells.add (target);
        }
    }
}

void CorvaDeviceManager::getPresetNameList (juce::StringArray& names, bool withCurrentName) const
{
    names.clearQuick();

    if (effectManager != nullptr)
        if (const auto list = effectManager->findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId))
            for (const auto& name : list->valueTexts)
                names.add (NameListTexts::shown (name));

    if (! withCurrentName)
        return;

    PresetBlockList current;

    {
        const juce::ScopedLock presetScope (presetLock);

        if (presetValid == 0 || ! presetBlockList.isEdited())
            return;

        current = presetBlockList;
    }

    // The cap bounds the padding below. With 3 names and number 5, two unread entries fill slots 3
    // and 4 and the edited name lands in slot 5.
    const auto number = (int) juce::jmin (current.getPresetNumber(), (uint32_t) EffectManager::maxListEntries - 1);

    // Appending at the end would give the name to whichever preset the list's size happens to be;
    // slots in between are unknown, not empty.
    while (names.size() < number)
        names.add (NameListTexts::unread);

    if (number < names.size())
        names.set (number, NameListTexts::shown (current.getPresetName()));
    else
        names.add (NameListTexts::shown (current.getPresetName()));
}

// Appends deep copies that the caller's array owns, so they stay usable when the library changes.
void CorvaDeviceManager::getBlockLibraryEntries (juce::OwnedArray<BlockRecord>& entries) const
{
    for (const auto* entry : blockLibraryEntries)
    {
        auto copy = std::make_unique<BlockRecord>();
        copy->copyFrom (*entry);
        entries.add (copy.release());
    }
}

void CorvaDeviceManager::getNumberedPresetNames (juce::PopupMenu& menu) const
{
    if (recentPresets.size() == 0)
    {
        // Disabled, so sharing the id of the Clear item cannot trigger a clear.
        menu.addItem (clearRecentPresetsItemId, "<Empty>", false);
        return;
    }

    std::optional<ParamDefinition> names;

    if (effectManager != nullptr)
        names = effectManager->findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);

    const char* format = sysInfo.field4 > 999 ? "%04d: " : "%03d: ";
    const auto offset = getPresetNumberOffset();

    for (const auto number : recentPresets.getNumbers())
    {
        // The number travels in the upper 16 bits of the item id: one from a damaged settings file
        // that does not fit would choose another preset or no item at all.
        if (number < 0 || number > maxRecentPresetNumber)
            continue;

        juce::String name;

        if (names.has_value())
            NameList::getName (*names, (int) number, name);

        // The id carries the raw number and only the label adds the offset: number 7 with offset 1
        // reads "008: " or "0008: " but still selects 7.
        menu.addItem ((int) number * 65536 + recentPresetItemBase,
                      juce::String::formatted (format, (int) number + offset) + name.trim());
    }

    menu.addSeparator();
    menu.addItem (clearRecentPresetsItemId, "Clear");
}

int CorvaDeviceManager::getPresetNumberOffset() const noexcept
{
    // Limited to 0 or 1 whatever the configuration holds, and 0 without a configuration.
    return configuration != nullptr ? juce::jlimit (0, 1, configuration->presetNumberOffset) : 0;
}
