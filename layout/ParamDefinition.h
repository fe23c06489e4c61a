#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    What the unit reported about one parameter of one effect type: its display format, range, scale,
    flags, the names of its values and a list of numbers. The unit's preset and cabinet name lists are
    stored the same way, as the value texts of pseudo-parameters.

    A plain value: the effect definitions manager keeps its own records under its lock and hands out
    copies, so a copy may be read on any thread without further locking.
*/
struct ParamDefinition
{
    /** Bit 0 of flags: the parameter accepts a modifier. */
    static constexpr uint32_t acceptsModifierFlag = 0x00000001u;

    /** Bit 15 of flags: the values have names (set, with bits 16-31, when the unit's condition word is non-zero). */
    static constexpr uint32_t namedValuesFlag = 0x00008000u;

    /** The flag bits that a non-zero condition word sets. */
    static constexpr uint32_t conditionFlags = 0xFFFF8000u;

    uint16_t paramId = 0;

    /** Bits 4-7 hold the display format code; the rest is the unit's own. */
    uint32_t info = 0;

    float minValue = 0.0f;
    float maxValue = 0.0f;
    float scale = 0.0f;
    float fourthValue = 0.0f;
    uint32_t flags = 0;

    /** Texts of an enumerated parameter's values in value order, or the entries of a name list. */
    juce::StringArray valueTexts;

    /** Numbers that go with the texts at the same index (the cabinet numbers of a cabinet name list). */
    std::vector<uint32_t> values;

    /** Set when created and on every change; cleared when read back from the cache file. */
    bool changed = true;

    /** The display format code: 1, 10, 11 and 12 are integer-like, 13 on/off. */
    int getValueFormat() const noexcept { return (int) ((info >> 4) & 0x0Fu); }

    bool acceptsModifier() const noexcept { return (flags & acceptsModifierFlag) != 0; }
    bool hasNamedValues() const noexcept { return (flags & namedValuesFlag) != 0; }

    /** Whether the display format is one that shows whole numbers (1, 10, 11, 12). */
    bool isIntegerFormat() const noexcept
    {
        const auto format = getValueFormat();
        return format == 1 || format == 10 || format == 11 || format == 12;
    }

    bool operator== (const ParamDefinition& other) const
    {
        return paramId == other.paramId && info == other.info && minValue == other.minValue
            && maxValue == other.maxValue && scale == other.scale && fourthValue == other.fourthValue
            && flags == other.flags && valueTexts == other.valueTexts && values == other.values
            && changed == other.changed;
    }

    bool operator!= (const ParamDefinition& other) const { return ! operator== (other); }
};

/**
    The last report of one parameter in one block and channel: what a value-and-text reply of the unit
    carried. Copied whole into and out of the effect definitions manager; any thread may read a copy.
*/
struct ParamValueRecord
{
    uint16_t blockId = 0;
    uint16_t paramId = 0;

    /** The reply's request id and flag, as the unit sent them. */
    uint32_t requestId = 0;
    uint32_t flag = 0;

    /** Knob or slider position 0..127. */
    uint16_t position = 0;

    /** Whether a modifier is attached and enabled. */
    bool modifierEnabled = false;

    float floatValue = 0.0f;

    /** For an enumerated parameter, the index into its definition's value texts. */
    int32_t intValue = 0;

    juce::String text;

    /**
        Which store put the record there (the effect definitions manager numbers its stores from 1;
        0 for a record never stored): tells a value stored after a moment from one stored before it.
        Not compared.
    */
    uint64_t storeNumber = 0;

    bool operator== (const ParamValueRecord& other) const
    {
        return blockId == other.blockId && paramId == other.paramId && requestId == other.requestId
            && flag == other.flag && position == other.position && modifierEnabled == other.modifierEnabled
            && floatValue == other.floatValue && intValue == other.intValue && text == other.text;
    }
};

/** Every definition of one effect type, in the order first stored: a copy of one of the manager's type records. */
struct EffectTypeDefs
{
    uint32_t effectType = 0;
    std::vector<ParamDefinition> definitions;
};
