#pragma once

#include "layout/EffectManager.h"

#include <cstddef>
#include <cstdint>
#include <optional>

/**
    The Ostra's effect definitions manager: parses the unit's definition replies, folds the parameters
    that the unit groups under one definition, and names modifiers from the values it holds.

    Thread rules are the base class's: any thread.
*/
class OstraEffectManager : public EffectManager
{
public:
    /** The two sizes of a definition reply's payload the unit sends. */
    static constexpr size_t shortPayloadSize = 32;
    static constexpr size_t longPayloadSize = 36;

    OstraEffectManager() = default;
    ~OstraEffectManager() override = default;

    /**
        Reads a definition payload: 32 bytes {ignored, info, minimum, maximum, scale, fourth, condition,
        flags} or 36 bytes {ignored, info, minimum, maximum, ignored, scale, fourth, condition, flags},
        32-bit little-endian words and IEEE floats. The flags are the flags word with bits 15-31 set when
        the condition is non-zero. Returns the numbers (the lists empty), or none for any other size, a
        null payload, or a minimum, maximum or scale that is not a finite number. Never reads past size.
    */
    static std::optional<ParamDefinition> parseDefinitionPayload (const uint8_t* payload, size_t payloadSize);

    /**
        Parses the payload and stores the definition for the block's effect type (type 0 or above 58
        stores nothing). The Modifier type's MOD_CHANNEL gets the maximum 4. Returns true when stored.
    */
    bool setParamDefinition (uint16_t blockId, uint16_t paramId, const uint8_t* payload, size_t payloadSize) override;

    /**
        The modifier display name of block 3-34 from the values the unit reported: "01 : " and the
        source's value text ("Not Used" when the source is 0 or unknown), then " : " and the short name
        of the block it acts on, then the name of the parameter in brackets, each when known. False,
        text untouched, for another block. Message thread.
    */
    bool getParamDisplayName (uint16_t modifierBlockId, const EffectLayoutManager* layouts, juce::String& text) const override;

    /** The Ostra keeps no modifier list to export: writes nothing and returns false. */
    bool exportModifierList (const juce::File& file) const override;

    /**
        The definition a grouped parameter shares: Global 6993-6998 use 6993, 7000-7023 use 7000,
        7024-7047 use 7024; the foot controller's 0-107 use 0 and 972-1079 use 972; the per-preset
        switches' 0-23 use 0 and 216-239 use 216. Any other id is its own.
    */
    static uint16_t foldGroupedParamId (uint16_t blockId, uint16_t paramId) noexcept;

protected:
    uint16_t foldParamId (uint16_t blockId, uint16_t paramId) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraEffectManager)
};
