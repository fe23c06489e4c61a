#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/**
    The parameter definitions the simulated Ostra reports: for every parameter of every effect type the
    unit holds, its display format, unit, range, scale, default, whether it takes a modifier and, for an
    enumerated parameter, the names of its values. They follow the parameter tables the editor carries
    (a parameter's symbolic name decides what kind of value it is) and are the same on every call.

    Pure functions of constant tables: any thread.
*/
class SimulatedDefinitions
{
public:
    /** The function-0x01 requests answered from these tables. */
    static constexpr uint32_t requestParamDefinition = 28;
    static constexpr uint32_t requestValueName = 31;

    /** Reply flags for a parameter the unit does not have, and for a value that has no name. */
    static constexpr uint32_t errorUnknownParameter = 1;
    static constexpr uint32_t errorUnknownValue = 2;

    /** The display formats these definitions use (bits 4-7 of the info word). */
    static constexpr int formatEnumerated = 1;
    static constexpr int formatNumber = 2;
    static constexpr int formatInteger = 10;
    static constexpr int formatOnOff = 13;

    /** The payload sizes a definition reply may have. */
    static constexpr int shortPayloadSize = 32;
    static constexpr int longPayloadSize = 36;

    /** What the unit reports about one parameter. */
    struct Definition
    {
        uint16_t paramId = 0;
        int effectType = 0;

        /** The symbolic name from the editor's parameter tables; empty for a parameter they do not name. */
        juce::String name;

        int displayFormat = formatInteger;

        /** An id of the editor's parameter unit table (0 none, 1 dB, 2 Hz, 3 sec, 4 ms, 5 %, 6 deg, 7 ct). */
        int unitId = 0;

        /**
            The unit the unit's screen writes after the number where the editor's unit table has none
            (a pitch shift's semitones, "st"); empty otherwise. It is part of the value's text only,
            never of the definition the unit reports.
        */
        juce::String shownUnit;

        float minValue = 0.0f;
        float maxValue = 0.0f;
        float scale = 1.0f;
        float defaultValue = 0.0f;
        bool modifiable = false;

        /** The number of named values, 0 for a parameter whose values have no names; value v is named at index v - minValue. */
        int numValueNames = 0;

        /** The names of the values, or nullptr when they are made from namePrefix ("TYPE 1", "TYPE 2" ...). */
        const char* const* valueNames = nullptr;
        juce::String namePrefix;
    };

    /** Whether the unit has blocks of the effect type (types of no block, the shunt and types without parameters do not count). */
    static bool holdsEffectType (int effectType) noexcept;

    /** The definition of a parameter of a block, or none for a block or parameter the unit does not have. */
    static std::optional<Definition> findDefinition (uint32_t blockId, uint32_t paramId);

    /** The name of one value of a block's enumerated parameter, or none when it has no such named value. */
    static std::optional<juce::String> findValueName (uint32_t blockId, uint32_t paramId, int32_t value);

    /** The name of the value at an index of a definition's names (0 to numValueNames - 1). */
    static juce::String getValueName (const Definition& definition, int index);

    /**
        Writes the payload of a definition reply, 32 or 36 bytes (any other size is taken as 32), into
        out, which must hold 36 bytes. Returns the number of bytes written.
    */
    static int writePayload (const Definition& definition, int payloadSize, uint8_t* out);
};
