#pragma once

#include "core/IdNameTables.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One effect type's symbolic parameter names: `count` entries {parameter id, name} in lookup order,
    followed by an end entry {-1, ""}. Within a table no name and no id occurs twice; the ids are not
    sorted. `entries` is nullptr for a type that has no table.

    The tables are generated from layout/ParamNameTables.txt by scripts/generate-param-tables.
*/
struct ParamNameTable
{
    const IdNameEntry* entries;
    int count;
};

/**
    The Ostra's answers to the two questions every page, the layout reader and the control factory ask:
    which effect type a block id is, and which parameter id a symbolic parameter name (as the layout
    files write it, "REVERB_MIX") has within an effect type. The layout manager's model class hands its
    lookups on to these.

    Everything here reads constant tables and keeps no state: any thread may call it.
*/
namespace OstraEffectTables
{
    /** What findParamId answers when the type's table does not hold the name (all 32 bits set). */
    constexpr uint32_t paramIdNotFound = 0xFFFFFFFFu;

    /**
        What findParamId answers for a type that has no table at all: a type outside 1..58, and the
        inputs and outputs 44, 45, 48 and 49. No table lists the id 666, so it never names a found
        parameter; use isParamIdFound rather than comparing with paramIdNotFound alone.
    */
    constexpr uint32_t paramIdNoTable = 666;

    /**
        The effect type of a block id: 6 (shunt) for any id above 1023; otherwise the type that the
        block-type table gives the id's low 16 bits; 0 (NULL) for an id the table does not list
        (202 to 1023) and for a listed type of 59 or more.
    */
    uint32_t getEffectTypeIndex (uint32_t blockId) noexcept;

    /**
        The parameter id of a symbolic name within an effect type.

        Returns paramIdNoTable (666) for a type below 1 or above 58 and for types 44, 45, 48 and 49;
        paramIdNotFound for types 4, 6 and 27 and for a name the type's table does not hold (an empty
        or null name included). Types 41-43 share one table, as do 46 and 47; type 58's is empty. The
        table is scanned in its order and the first entry whose name equals the given one exactly
        (case-sensitive, byte for byte) wins.
    */
    uint32_t findParamId (int32_t effectType, const char* utf8Name) noexcept;

    /** findParamId for a juce::String name. */
    uint32_t findParamId (int32_t effectType, const juce::String& name) noexcept;

    /** True when a findParamId answer is a parameter id: false for paramIdNotFound and paramIdNoTable. */
    constexpr bool isParamIdFound (uint32_t answer) noexcept
    {
        return answer != paramIdNotFound && answer != paramIdNoTable;
    }

    /**
        The symbolic-name table that findParamId scans for an effect type: the shared table for types
        41-43 and 46-47, an empty table (count 0, end entry only) for type 58, and { nullptr, 0 } for a
        type that has none (4, 6, 27, 44, 45, 48, 49) or lies outside 0..58.
    */
    ParamNameTable getParamNameTable (int32_t effectType) noexcept;

    /** The number of distinct symbolic-name tables (48), counting each shared table once. */
    int getNumParamNameTables() noexcept;
}
