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
        lists leave out. The same ids as the extended block-name table.
    */
    constexpr IdNameEntry ShortBlockNameTable[] =
    {
        { 0, "NULL" },
        { 1, "Global" },
        { 2, "Controllers" },
        { 3, "Mod 1" },
        { 4, "Mod 2" },
        { 5, "Mod 3" },
        { 6, "Mod 4" },
        { 7, "Mod 5" },
        { 8, "Mod 6" },
        { 9, "Mod 7" },
        { 10, "Mod 8" },
        { 11, "Mod 9" },
        { 12, "Mod 10" },
        { 13, "Mod 11" },
        { 14, "Mod 12" },
        { 15, "Mod 13" },
        { 16, "Mod 14" },
        { 17, "Mod 15" },
        { 18, "Mod 16" },
        { 19, "Mod 17" },
        { 20, "Mod 18" },
        { 21, "Mod 19" },
        { 22, "Mod 20" },
        { 23, "Mod 21" },
        { 24, "Mod 22" },
        { 25, "Mod 23" },
        { 26, "Mod 24" },
        { 27, "Mod 25" },
        { 28, "Mod 26" },
        { 29, "Mod 27" },
        { 30, "Mod 28" },
        { 31, "Mod 29" },
        { 32, "Mod 30" },
        { 33, "Mod 31" },
        { 34, "Mod 32" },
        { 35, "Tuner" },
        { 36, "IR Cap" },
        { 37, "In 1" },
        { 38, "In 2" },
        { 39, "In 3" },
        { 40, "In 4" },
        { 41, "In USB" },
        { 42, "Out 1" },
        { 43, "Out 2" },
        { 44, "Out 3" },
        { 45, "Out 4" },
        { 46, "Comp 1" },
        { 47, "Comp 2" },
        { 48, "Comp 3" },
        { 49, "Comp 4" },
        { 50, "GEQ 1" },
        { 51, "GEQ 2" },
        { 52, "GEQ 3" },
        { 53, "GEQ 4" },
        { 54, "PEQ 1" },
        { 55, "PEQ 2" },
        { 56, "PEQ 3" },
        { 57, "PEQ 4" },
        { 58, "Amp 1" },
        { 59, "Amp 2" },
        { 60, "Amp 3" },
        { 61, "Amp 4" },
        { 62, "Cab 1" },
        { 63, "Cab 2" },
        { 64, "Cab 3" },
        { 65, "Cab 4" },
        { 66, "Reverb 1" },
        { 67, "Reverb 2" },
        { 68, "Reverb 3" },
        { 69, "Reverb 4" },
        { 70, "Delay 1" },
        { 71, "Delay 2" },
        { 72, "Delay 3" },
        { 73, "Delay 4" },
        { 74, "MultDly 1" },
        { 75, "MultDly 2" },
        { 76, "MultDly 3" },
        { 77, "MultDly 4" },
        { 78, "Chorus 1" },
        { 79, "Chorus 2" },
        { 80, "Chorus 3" },
        { 81, "Chorus 4" },
        { 82, "Flanger 1" },
        { 83, "Flanger 2" },
        { 84, "Flanger 3" },
        { 85, "Flanger 4" },
        { 86, "Rotary 1" },
        { 87, "Rotary 2" },
        { 88, "Rotary 3" },
        { 89, "Rotary 4" },
        { 90, "Phaser 1" },
        { 91, "Phaser 2" },
        { 92, "Phaser 3" },
        { 93, "Phaser 4" },
        { 94, "Wah 1" },
        { 95, "Wah 2" },
        { 96, "Wah 3" },
        { 97, "Wah 4" },
        { 98, "Formant 1" },
        { 99, "Formant 2" },
        { 100, "Formant 3" },
        { 101, "Formant 4" },
        { 102, "Vol/Pan 1" },
        { 103, "Vol/Pan 2" },
        { 104, "Vol/Pan 3" },
        { 105, "Vol/Pan 4" },
        { 106, "TremPan 1" },
        { 107, "TremPan 2" },
        { 108, "TremPan 3" },
        { 109, "TremPan 4" },
        { 110, "Pitch 1" },
        { 111, "Pitch 2" },
        { 112, "Pitch 3" },
        { 113, "Pitch 4" },
        { 114, "Filter 1" },
        { 115, "Filter 2" },
        { 116, "Filter 3" },
        { 117, "Filter 4" },
        { 118, "Drive 1" },
        { 119, "Drive 2" },
        { 120, "Drive 3" },
        { 121, "Drive 4" },
        { 122, "Enhance 1" },
        { 123, "Enhance 2" },
        { 124, "Enhance 3" },
        { 125, "Enhance 4" },
        { 126, "Mixer 1" },
        { 127, "Mixer 2" },
        { 128, "Mixer 3" },
        { 129, "Mixer 4" },
        { 130, "Synth 1" },
        { 131, "Synth 2" },
        { 132, "Synth 3" },
        { 133, "Synth 4" },
        { 134, "Vocoder 1" },
        { 135, "Vocoder 2" },
        { 136, "Vocoder 3" },
        { 137, "Vocoder 4" },
        { 138, "Megatap 1" },
        { 139, "Megatap 2" },
        { 140, "Megatap 3" },
        { 141, "Megatap 4" },
        { 142, "X-Over 1" },
        { 143, "X-Over 2" },
        { 144, "X-Over 3" },
        { 145, "X-Over 4" },
        { 146, "Gate 1" },
        { 147, "Gate 2" },
        { 148, "Gate 3" },
        { 149, "Gate 4" },
        { 150, "RingMod 1" },
        { 151, "RingMod 2" },
        { 152, "RingMod 3" },
        { 153, "RingMod 4" },
        { 154, "MultCmp 1" },
        { 155, "MultCmp 2" },
        { 156, "MultCmp 3" },
        { 157, "MultCmp 4" },
        { 158, "Ten-Tap 1" },
        { 159, "Ten-Tap 2" },
        { 160, "Ten-Tap 3" },
        { 161, "Ten-Tap 4" },
        { 162, "Reso 1" },
        { 163, "Reso 2" },
        { 164, "Reso 3" },
        { 165, "Reso 4" },
        { 166, "Looper" },
        { 167, "Looper 2" },
        { 168, "Looper 3" },
        { 169, "Looper 4" },
        { 170, "TimbFit 1" },
        { 171, "TimbFit 2" },
        { 172, "TimbFit 3" },
        { 173, "TimbFit 4" },
        { 174, "RTA 1" },
        { 175, "RTA 2" },
        { 176, "RTA 3" },
        { 177, "RTA 4" },
        { 178, "Plex 1" },
        { 179, "Plex 2" },
        { 180, "Plex 3" },
        { 181, "Plex 4" },
        { 182, "FB Send 1" },
        { 183, "FB Send 2" },
        { 184, "FB Send 3" },
        { 185, "FB Send 4" },
        { 186, "FB Rtn 1" },
        { 187, "FB Rtn 2" },
        { 188, "FB Rtn 3" },
        { 189, "FB Rtn 4" },
        { 190, "MIDI" },
        { 191, "MultPlx 1" },
        { 192, "MultPlx 2" },
        { 193, "MultPlx 3" },
        { 194, "MultPlx 4" },
        { 195, "IR Play 1" },
        { 196, "IR Play 2" },
        { 197, "IR Play 3" },
        { 198, "IR Play 4" },
        { 199, "FootCtrl" },
        { 200, "Preset PX" },
        { 201, "Perform" },
        { 202, "DynDist 1" },
        { 203, "DynDist 2" },
        { 204, "DynDist 3" },
        { 205, "DynDist 4" },
        { 1024, "Shunt" },
        { IdNameEntry::endOfTable, nullptr }
    };

    static_assert (std::size (ShortBlockNameTable) == 207 + 1, "one short name for each of the 207 named blocks");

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
        out = blockId <= 0x7FFFFFFFu ? lookupTextById (ShortBlockNameTable, (int32_t) blockId) : juce::String();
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
