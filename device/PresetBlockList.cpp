/*
 * Reads and edits the preset record directly in its byte array, with no decoded copy beside it.
 * Numbers and names are converted at fixed offsets on each call, so a setter's change shows at
 * once in the getters, in getBytes() and in comparisons. Scene and cell indices are range-checked
 * before they become byte offsets.
 */
#include "device/PresetBlockList.h"

#include "comm/ParamCodec.h"
#include "device/WireRecordFields.h"

#include <algorithm>

using namespace WireRecordFields;

//==============================================================================
std::optional<PresetBlockList> PresetBlockList::fromPayload (const uint8_t* data, size_t size)
{
    // A short list would leave the rest of the grid looking empty: the preset would seem to have
    // lost its blocks, so it is refused rather than padded. Bytes beyond the layout are not ours.
    PresetBlockList list;

    if (! copyFromPayload (list.bytes, data, size))
        return std::nullopt;

    return list;
}

std::optional<PresetBlockList> PresetBlockList::fromReply (const ParamMessageHalf& reply)
{
    return recordFromReply<PresetBlockList> (reply);
}

//==============================================================================
uint32_t PresetBlockList::getPresetNumber() const noexcept         { return readU32<presetNumberOffset> (bytes); }
void PresetBlockList::setPresetNumber (uint32_t presetNumber) noexcept { writeU32<presetNumberOffset> (bytes, presetNumber); }

uint32_t PresetBlockList::getEditedFlag() const noexcept           { return readU32<editedOffset> (bytes); }
void PresetBlockList::setEditedFlag (uint32_t flag) noexcept       { writeU32<editedOffset> (bytes, flag); }

uint32_t PresetBlockList::getScene() const noexcept                { return readU32<sceneOffset> (bytes); }
void PresetBlockList::setScene (uint32_t scene) noexcept           { writeU32<sceneOffset> (bytes, scene); }

float PresetBlockList::getCpuUsage() const noexcept                { return readF32<cpuUsageOffset> (bytes); }
void PresetBlockList::setCpuUsage (float percent) noexcept         { writeF32<cpuUsageOffset> (bytes, percent); }

juce::String PresetBlockList::getPresetName() const
{
    return readText (bytes.data() + nameOffset, nameLength);
}

void PresetBlockList::setPresetName (const juce::String& name)
{
    // A name of 32 characters fills the field and leaves no 0 byte, so readers must stop at
    // nameLength.
    writeText (bytes.data() + nameOffset, nameLength, nameLength, name, ' ');
}

juce::String PresetBlockList::getSceneName (int scene) const
{
    if (! juce::isPositiveAndBelow (scene, numScenes))
        return {};

    // Scene 7 starts at 48 + 7 x 32 = 272 and ends at 304, where the grid begins.
    return readText (bytes.data() + sceneNamesOffset + scene * nameLength, nameLength);
}

void PresetBlockList::setSceneName (int scene, const juce::String& name)
{
    if (juce::isPositiveAndBelow (scene, numScenes))
        writeText (bytes.data() + sceneNamesOffset + scene * nameLength, nameLength, nameLength, name, ' ');
}

//==============================================================================
int PresetBlockList::getCellIndex (int column, int row) noexcept
{
    if (! juce::isPositiveAndBelow (column, numColumns) || ! juce::isPositiveAndBelow (row, numRows))
        return -1;

    // Cells run down each column before moving right: column 2, row 3 is cell 15, and the last,
    // column 13, row 5, is cell 83.
    return column * numRows + row;
}

PresetBlockList::GridCell PresetBlockList::getCell (int cellIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (cellIndex, numCells))
        return {};

    // Cell 83 starts at 304 + 83 x 4 = 636 and takes the record's last four bytes.
    const auto* cell = bytes.data() + gridOffset + cellIndex * cellBytes;
    return { juce::ByteOrder::littleEndianShort (cell), juce::ByteOrder::littleEndianShort (cell + 2) };
}

void PresetBlockList::setCell (int cellIndex, GridCell cell) noexcept
{
    if (! juce::isPositiveAndBelow (cellIndex, numCells))
        return;

    auto* target = bytes.data() + gridOffset + cellIndex * cellBytes;
    // Low byte first, matching getCell() on a host of either byte order: block id 0x0123 is stored
    // as 23 01.
    target[0] = (uint8_t) (cell.blockId & 0xFF);
    target[1] = (uint8_t) (cell.blockId >> 8);
    target[2] = (uint8_t) (cell.inputMask & 0xFF);
    target[3] = (uint8_t) (cell.inputMask >> 8);
}

int PresetBlockList::findCellOfBlock (uint32_t blockId) const noexcept
{
    // Empty cells hold id 0, so searching for it would return the first gap as if it were a block.
    // Ids above 0xFFFF cannot fit a cell's 16 bits.
    if (blockId == 0 || blockId > 0xFFFF)
        return -1;

    for (int cell = 0; cell < numCells; ++cell)
        if (getCell (cell).blockId == blockId)
            return cell;

    return -1;
}

//==============================================================================
bool PresetBlockList::isSameIgnoringCpuUsage (const PresetBlockList& other) const noexcept
{
    // Skips bytes 12 to 15 and compares 0 to 11 and 16 to 639. Comparing bytes means uninterpreted
    // content counts as a difference too, as does a name that differs only in its padding.
    const auto cpuEnd = (size_t) (cpuUsageOffset + 4);

    return std::equal (bytes.begin(), bytes.begin() + cpuUsageOffset, other.bytes.begin())
        && std::equal (bytes.begin() + (std::ptrdiff_t) cpuEnd, bytes.end(), other.bytes.begin() + (std::ptrdiff_t) cpuEnd);
}
