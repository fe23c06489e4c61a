#include "core/BlockIdFunctions.h"

#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"
#include "core/IdNameTables.h"

#include <iterator>

namespace
{
    /**
        Short block names for menus, lists and status texts: the names the unit's own foot-switch
        lists use ("Comp 1", "MultDly 2", "Looper"), and names of the same kind for the blocks those
        lists leave out. The same ids as the extended block-name table. Most blocks come in numbered
        runs of one kind, so the table lists runs: count blocks from firstId named "stem 1",
        "stem 2" and so on (from firstNumber), or, with a count of 0, one block named stem alone.
    */
    struct ShortNameRun
    {
        int32_t firstId;
        int32_t count;
        const char* stem;
        int32_t firstNumber = 1;
    };

    constexpr ShortNameRun shortBlockNameRuns[] =
    {
        { 0, 0, "NULL" },
        { 1, 0, "Global" },
        { 2, 0, "Controllers" },
        { 3, 32, "Mod" },
        { 35, 0, "Tuner" },
        { 36, 0, "IR Cap" },
        { 37, 4, "In" },
        { 41, 0, "In USB" },
        { 42, 4, "Out" },
        { 46, 4, "Comp" },
        { 50, 4, "GEQ" },
        { 54, 4, "PEQ" },
        { 58, 4, "Amp" },
        { 62, 4, "Cab" },
        { 66, 4, "Reverb" },
        { 70, 4, "Delay" },
        { 74, 4, "MultDly" },
        { 78, 4, "Chorus" },
        { 82, 4, "Flanger" },
        { 86, 4, "Rotary" },
        { 90, 4, "Phaser" },
        { 94, 4, "Wah" },
        { 98, 4, "Formant" },
        { 102, 4, "Vol/Pan" },
        { 106, 4, "TremPan" },
        { 110, 4, "Pitch" },
        { 114, 4, "Filter" },
        { 118, 4, "Drive" },
        { 122, 4, "Enhance" },
        { 126, 4, "Mixer" },
        { 130, 4, "Synth" },
        { 134, 4, "Vocoder" },
        { 138, 4, "Megatap" },
        { 142, 4, "X-Over" },
        { 146, 4, "Gate" },
        { 150, 4, "RingMod" },
        { 154, 4, "MultCmp" },
        { 158, 4, "Ten-Tap" },
        { 162, 4, "Reso" },
        { 166, 0, "Looper" },
        { 167, 3, "Looper", 2 },
        { 170, 4, "TimbFit" },
        { 174, 4, "RTA" },
        { 178, 4, "Plex" },
        { 182, 4, "FB Send" },
        { 186, 4, "FB Rtn" },
        { 190, 0, "MIDI" },
        { 191, 4, "MultPlx" },
        { 195, 4, "IR Play" },
        { 199, 0, "FootCtrl" },
        { 200, 0, "Preset PX" },
        { 201, 0, "Perform" },
        { 202, 4, "DynDist" },
        { 1024, 0, "Shunt" },
    };

    constexpr int32_t countShortNames()
    {
        int32_t names = 0;

        for (const auto& run : shortBlockNameRuns)
            names += run.count == 0 ? 1 : run.count;

        return names;
    }

    static_assert (countShortNames() == 207, "one short name for each of the 207 named blocks");

    juce::String shortBlockName (int32_t blockId)
    {
        for (const auto& run : shortBlockNameRuns)
        {
            if (run.count == 0 && blockId == run.firstId)
                return juce::String::fromUTF8 (run.stem);

            if (blockId >= run.firstId && blockId - run.firstId < run.count)
                return juce::String::fromUTF8 (run.stem) + " " + juce::String (run.firstNumber + blockId - run.firstId);
        }

        return {};
    }

    /** A table entry whose type is at or above its model's bound counts as type 0 (NULL). */
    constexpr int32_t firstInvalidVarnexTrioType = 61;
    constexpr int32_t firstInvalidOstraType = 59;

    /** Every id from here up is a shunt for the type lookups, without consulting a table. */
    constexpr uint32_t firstShuntTypeId = 1024;
    constexpr uint32_t shuntEffectType = 6;

    template <typename Table>
    uint32_t findEffectType (const Table& table, uint32_t blockId, int32_t firstInvalidType) noexcept
    {
        if (blockId >= firstShuntTypeId)
            return shuntEffectType;

        const auto id = (int32_t) (blockId & 0xFFFFu);

        for (const auto& pair : table)
        {
            if (pair.effectType == -1)
                break;

            if (pair.blockId == id)
                return (pair.effectType < 0 || pair.effectType >= firstInvalidType) ? 0u : (uint32_t) pair.effectType;
        }

        return 0;
    }

    constexpr uint8_t ostraModel = 18;

    constexpr bool isWithin (uint32_t value, uint32_t first, uint32_t last) noexcept
    {
        return value >= first && value <= last;
    }
}

//==============================================================================
uint32_t effectTypeOfBlockId (uint32_t blockId) noexcept
{
    return findEffectType (VarnexTrioBlockTypeTable, blockId, firstInvalidVarnexTrioType);
}

uint32_t layoutTypeOfBlockId (uint32_t blockId) noexcept
{
    return findEffectType (BlockTypeTable, blockId, firstInvalidOstraType);
}

bool isBypassParam (uint32_t blockId, uint32_t paramId) noexcept
{
    const auto* record = getEffectTypeRecord ((int) layoutTypeOfBlockId (blockId));
    return record != nullptr && record->bypassParamId >= 0 && (uint32_t) record->bypassParamId == paramId;
}

void getBlockIdName (uint32_t blockId, juce::String& out)
{
    if (isShuntBlockId (blockId))
        out = "Shunt";
    else
        out = blockId <= 0x7FFFFFFFu ? lookupTextById (BlockNameTableExtended, (int32_t) blockId) : juce::String();
}

void getBlockIdShortName (uint32_t blockId, juce::String& out)
{
    if (isShuntBlockId (blockId))
        out = "Shunt";
    else
        out = blockId <= 0x7FFFFFFFu ? shortBlockName ((int32_t) blockId) : juce::String();
}

void getEffectTypeName (int effectType, juce::String& out)
{
    // Reading past the 59 records would walk off the table: every type without a record keeps out as it was.
    if (const auto* record = getEffectTypeRecord (effectType))
        if (record->name != nullptr)
            out = juce::String::fromUTF8 (record->name);
}

bool isBlockIdAvailable (uint32_t blockId, uint8_t model) noexcept
{
    // One rule for the editor and the simulated unit: the controllers, and every processing block
    // (37 to 198) whose place among the blocks of its type is below the number of blocks of that type
    // the Ostra offers (EffectTypeInfo). So Compressor 1-2, Amp 1-2, Input 1-4, Output 1-3, the
    // Looper, Feedback Send and Return 1-2 and the MIDI block are there; Vocoder, Timbre Fit, the
    // analyser, IR Player and Input USB are not.
    constexpr uint32_t controllersBlockId = 2, firstProcessingBlockId = 37, lastProcessingBlockId = 198;

    if (model != ostraModel)
        return false;

    if (blockId == controllersBlockId)
        return true;

    if (! isWithin (blockId, firstProcessingBlockId, lastProcessingBlockId))
        return false;

    const auto type = layoutTypeOfBlockId (blockId);
    const auto* record = getEffectTypeRecord ((int) type);

    if (type == 0 || record == nullptr)
        return false;

    for (const auto& pair : BlockTypeTable)
        if (pair.effectType == (int32_t) type)
            return blockId - (uint32_t) pair.blockId < (uint32_t) juce::jmax (0, record->instanceCount);

    return false;
}

bool hasBlockChannels (uint32_t blockId, uint8_t model) noexcept
{
    const auto* record = getEffectTypeRecord ((int) layoutTypeOfBlockId (blockId));
    return isBlockIdAvailable (blockId, model) && record != nullptr && record->channelCount > 1;
}

bool isBlockCommandEnabled (uint32_t blockId, uint8_t model) noexcept
{
    if (model != ostraModel || blockId == 0 || isShuntBlockId (blockId))
        return false;

    if (isWithin (blockId, 126, 190))
        return isWithin (blockId, 130, 173) || isWithin (blockId, 178, 181) || isWithin (blockId, 186, 189);

    return blockId != 2;
}

void getCabSlotLabel (int bankKind, int slotNumber, juce::String& out)
{
    static constexpr const char* bankPrefixes[] = { "F1:", "F2:", "U:", "L:", "S:" };

    juce::String label;

    if (juce::isPositiveAndBelow (bankKind, (int) std::size (bankPrefixes)))
        label = bankPrefixes[bankKind];

    // Widened so that the last slot number cannot overflow when 1 is added.
    out = label + juce::String::formatted ("%04lld", (long long) slotNumber + 1);
}

bool parseSceneIndex (const juce::String& text, int& index)
{
    // Digits beyond what 1..8 needs are capped rather than accumulated, so no text can overflow the number.
    constexpr int cap = 1000;
    int number = 0;
    bool hasDigits = false;

    for (auto character : text)
    {
        if (character >= '0' && character <= '9')
        {
            hasDigits = true;
            number = juce::jmin (cap, number * 10 + (int) (character - '0'));
        }
    }

    if (! hasDigits || number < 1 || number > 8)
        return false;

    index = number - 1;
    return true;
}

int findUnitIdInText (const juce::String& text)
{
    // The first entry is the empty text of "no unit", which every text would contain.
    for (const auto* entry = ParamUnitTable + 1; entry->id != IdNameEntry::endOfTable; ++entry)
    {
        if (entry->text == nullptr || *entry->text == 0)
            continue;

        if (text.contains (juce::String::fromUTF8 (entry->text)))
            return entry->id;
    }

    return 0;
}
