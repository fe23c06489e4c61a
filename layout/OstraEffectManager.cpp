/*
 * Decodes the unit's parameter definitions, stores them under the block's effect type, and
 * composes the display names of modifiers. setParamDefinition passes only a payload that
 * parseDefinitionPayload accepts on to storeDefinitionNumbers. foldParamId maps the parameters of
 * a group to the group's first id, so that one definition serves them all. getParamDisplayName
 * works from the modifier's channel-zero values: its source, the block it acts on and that block's
 * parameter.
 */
#include "layout/OstraEffectManager.h"

#include "comm/ParamCodec.h"
#include "core/BlockIdFunctions.h"

#include <cmath>

namespace
{
    constexpr uint32_t modifierEffectType = 3;
    constexpr uint16_t modifierChannelParamId = 17;  // MOD_CHANNEL: All, then channels A-D
    constexpr float modifierChannelMaximum = 4.0f;

    constexpr uint16_t modifierSourceParamId = 0;    // MOD_CTRLID
    constexpr uint16_t modifierEffectParamId = 8;    // MOD_EFFECTID
    constexpr uint16_t modifierTargetParamId = 9;    // MOD_PARAM

    constexpr uint16_t globalBlockId = 1;
    constexpr uint16_t footControllerBlockId = 199;
    constexpr uint16_t presetSwitchesBlockId = 200;

    /** A run of parameter ids that share the definition of its first id. */
    struct ParamGroup
    {
        uint16_t blockId;
        uint16_t firstId;
        uint16_t lastId;
    };

    constexpr ParamGroup paramGroups[] = {
        { globalBlockId, 6993, 6998 },
        { globalBlockId, 7000, 7023 },
        { globalBlockId, 7024, 7047 },
        { footControllerBlockId, 0, 107 },
        { footControllerBlockId, 972, 1079 },
        { presetSwitchesBlockId, 0, 23 },
        { presetSwitchesBlockId, 216, 239 },
    };

    // The index counts 32-bit words, so word 5 starts at byte 20. Nothing is checked here: the
    // caller must have tested the payload's size.
    uint32_t readWord (const uint8_t* payload, size_t index) noexcept
    {
        return juce::ByteOrder::littleEndianInt (payload + index * 4);
    }

    float readFloat (const uint8_t* payload, size_t index) noexcept
    {
        return ParamCodec::floatOfBits (readWord (payload, index));
    }
}

std::optional<ParamDefinition> OstraEffectManager::parseDefinitionPayload (const uint8_t* payload, size_t payloadSize)
{
    if (payload == nullptr || (payloadSize != shortPayloadSize && payloadSize != longPayloadSize))
        return std::nullopt;

    // Word 0 is not used; the long form carries one more unused word between the range and the scale.
    const size_t scaleWord = payloadSize == longPayloadSize ? 5 : 4;

    ParamDefinition numbers;
    numbers.info = readWord (payload, 1);
    numbers.minValue = readFloat (payload, 2);
    numbers.maxValue = readFloat (payload, 3);
    numbers.scale = readFloat (payload, scaleWord);
    numbers.fourthValue = readFloat (payload, scaleWord + 1);

    const auto condition = readWord (payload, scaleWord + 2);
    // This is the last word of either form: word 7 (bytes 28 to 31) of the short one, word 8
    // (bytes 32 to 35) of the long one. Reading further would leave the payload.
    numbers.flags = readWord (payload, scaleWord + 3);

    if (condition != 0)
        numbers.flags |= ParamDefinition::conditionFlags;

    // Ranges are multiplied, truncated to integers and counted through: a NaN or infinity there would
    // make every later step undefined, and the unit never means one.
    if (! std::isfinite (numbers.minValue) || ! std::isfinite (numbers.maxValue) || ! std::isfinite (numbers.scale))
        return std::nullopt;

    return numbers;
}

bool OstraEffectManager::setParamDefinition (uint16_t blockId, uint16_t paramId, const uint8_t* payload, size_t payloadSize)
{
    auto numbers = parseDefinitionPayload (payload, payloadSize);

    if (! numbers.has_value())
        return false;

    // The maximum has to be replaced before the store below, which takes the numbers as they are
    // then.
    if (getWritableEffectType (blockId) == modifierEffectType && paramId == modifierChannelParamId)
        numbers->maxValue = modifierChannelMaximum;

    return storeDefinitionNumbers (blockId, paramId, *numbers);
}

// For the Global block 7010 gives 7000, while 6999 lies between two groups and stays 6999. The
// groups do not overlap, so their order in the table does not matter.
uint16_t OstraEffectManager::foldGroupedParamId (uint16_t blockId, uint16_t paramId) noexcept
{
    for (const auto& group : paramGroups)
        if (group.blockId == blockId && paramId >= group.firstId && paramId <= group.lastId)
            return group.firstId;

    return paramId;
}

uint16_t OstraEffectManager::foldParamId (uint16_t blockId, uint16_t paramId) const
{
    return foldGroupedParamId (blockId, paramId);
}

bool OstraEffectManager::getParamDisplayName (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const
{
    // The upper bound is exclusive: the last modifier block is firstModifierBlockId +
    // modifierCount - 1.
    if (modifierBlockId < firstModifierBlockId || modifierBlockId >= firstModifierBlockId + modifierCount)
        return false;

    // Modifiers are numbered from 1 and padded to two digits: with the first block at 3, block 3
    // gives "01 : " and block 12 gives "10 : ".
    auto result = juce::String::formatted ("%0.2d", (int) modifierBlockId - (firstModifierBlockId - 1)) + " : ";
    const auto source = getChannelZeroValue (modifierBlockId, modifierSourceParamId);

    // Without a source the name ends here, so a target block or parameter that is still stored
    // does not appear in it.
    if (! source.has_value() || source->intValue == 0)
    {
        text = result + "Not Used";
        return true;
    }

    // Stays in place when there is no definition to turn the source's number into text.
    juce::String sourceName = "Not Used";

    if (const auto definition = findParamDef (modifierBlockId, modifierSourceParamId))
        NameList::getName (*definition, source->intValue, sourceName);

    result << sourceName;

    juce::String blockName, paramName;

    // The parameter is looked up only inside a valid target block, because its id has a meaning
    // only there. The range tests come before the casts, which would otherwise turn -1 into 65535.
    if (const auto target = getChannelZeroValue (modifierBlockId, modifierEffectParamId))
    {
        // A block id outside 16 bits names no block and no parameter.
        if (target->intValue >= 0 && target->intValue <= 0xFFFF)
        {
            const auto targetBlock = (uint16_t) target->intValue;
            getBlockIdShortName (targetBlock, blockName);

            if (const auto param = getChannelZeroValue (modifierBlockId, modifierTargetParamId))
                if (param->intValue >= 0 && param->intValue <= 0xFFFF)
                    getParamName (targetBlock, (uint16_t) param->intValue, false, layouts, paramName);
        }
    }

    if (blockName.isNotEmpty())
        result << " : " << blockName;

    if (paramName.isNotEmpty())
        result << " (" << paramName << ")";

    // The caller's text is assigned only once the name is complete.
    text = result;
    return true;
}

bool OstraEffectManager::exportModifierList (const juce::File&) const
{
    return false;
}
