#pragma once

#include "core/IdNameTables.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The symbolic names of the Ostra's block ids, as the layout files, block-library files and cab
    export files write them: 203 entries in block id order ("ID_NULL" 0 to "ID_PERFORM" 201, then
    "ID_SHUNT" 1024), ended by {-1, ""}. Within each block kind the names are numbered 1, 2, ... in
    block id order ("ID_INPUT1" is 37, "ID_OUTPUT1" 42, "ID_CAB1" 62).

    Read the name of an id with lookupTextById. Constant; any thread may read it.
*/
extern const IdNameEntry BlockIdNameTable[];

/** The number of entries in BlockIdNameTable before its end entry (203). */
constexpr int numBlockIdNames = 203;

/**
    The block id whose symbolic name equals the given name exactly (case-sensitive), or -1 when no
    entry has it. The first matching entry wins. Any thread.
*/
int32_t findBlockIdByName (const juce::String& name) noexcept;
