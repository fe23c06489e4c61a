#pragma once

#include "sim/SimulatedDefinitions.h"

#include <cstdint>
#include <optional>

/** A block parameter of the simulated unit, found by what kind of value it holds. */
struct FoundParameter
{
    uint16_t blockId = 0;
    uint16_t paramId = 0;
    SimulatedDefinitions::Definition definition;
};

/**
    The first parameter (block ids 37 up, parameter ids 0 up) whose definition has the display format
    and a range of at least minimumRange units. skip finds a later one.
*/
inline std::optional<FoundParameter> findSimulatedParameter (int displayFormat, float minimumRange = 2.0f, int skip = 0)
{
    for (uint16_t blockId = 37; blockId < 200; ++blockId)
    {
        for (uint16_t paramId = 0; paramId < 200; ++paramId)
        {
            const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId);

            if (! definition.has_value() || definition->displayFormat != displayFormat || definition->maxValue - definition->minValue < minimumRange)
                continue;

            if (skip-- > 0)
                continue;

            return FoundParameter{ blockId, paramId, *definition };
        }
    }

    return std::nullopt;
}
