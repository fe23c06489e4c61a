#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    The simulated Ostra's answer to request 53, which connects or disconnects two cells of the
    current preset's routing grid: payload byte 0 is the source cell (its output feeds), byte 1 the
    destination cell (its input is fed), the value the action (1 connect, 2 disconnect).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - A cable runs only between neighbouring columns: the destination's column is the source's plus
      one. Connecting sets bit (source row) of the destination's input mask, disconnecting clears
      it; either marks the preset edited. Disconnecting a cable that does not exist answers flag 0.
    - Both cells must hold a block (a shunt counts) to be connected; the editor fills empty cells
      with shunts first. Cells outside the grid, cells that are not neighbours, an empty cell to
      connect, another action or a payload shorter than 2 bytes are refused with
      SimulatedDefinitions::errorUnknownValue, and the grid is left as it was.

    A pure function of the state it is given: any thread (the state has its own lock).
*/
class SimulatedGridConnections
{
public:
    static constexpr uint32_t requestBlockConnect = ParamCodec::requestBlockConnect;
    static constexpr uint32_t actionConnect = 1;
    static constexpr uint32_t actionDisconnect = 2;

    static bool answers (uint32_t requestId) noexcept { return requestId == requestBlockConnect; }

    /** The reply to request 53, changing the grid when the unit accepts it. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);
};
