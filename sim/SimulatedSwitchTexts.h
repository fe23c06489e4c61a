#pragma once

#include "sim/SimulatedUnitState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/**
    What the simulated Ostra says about a foot-controller switch's category and function when it is
    asked for their value and text (request 26): the category's name, and the function's name in
    that category, from the switch function table of its firmware (PxSwitchTables), which the editor
    and the simulated unit share as they share the block table.

    The parameters: block 200 tap and hold category (0-23, 216-239) and function (24-47, 240-263) of
    the per-preset switches; block 199 tap category and function of the layout switches (0-107,
    108-215). A function is named in the category its switch has now; a category or function the
    table does not know is named by its number. Any other parameter has no such text.

    Pure functions of the state: any thread.
*/
namespace SimulatedSwitchTexts
{
    /** The category names the unit shows, 0 to 13 ("--" for none). */
    juce::String getCategoryName (int category);

    /** The text of a category or function parameter, or none for any other parameter. */
    std::optional<juce::String> getText (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId);

    /**
        The value a step request (10 and 12 up, 11 and 13 down; 12 and 13 by ten) gives a switch
        parameter: a category stays within 0 to 13, a function within its category's functions, any
        other value within -32768 to 32767.
    */
    int32_t stepValue (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId, uint32_t requestId, int32_t value);
} // namespace SimulatedSwitchTexts
