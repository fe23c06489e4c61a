#pragma once

#include "comm/ParamCodec.h"
#include "device/BlockStateRecord.h"
#include "device/PresetBlockList.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

/**
    The simulated Ostra's answers to the polling's two questions about its current preset:
    request 46, the preset's block list (a 640-byte PresetBlockList), and request 1, the state of one
    block (an 80-byte BlockStateRecord, a = the block id). Both are read from the unit's state when the
    question arrives, so a change made "on the unit" (another preset or scene, a block moved, switched
    off or set to another channel) shows in the next answer.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - The CPU usage is 12 % plus 3.5 % per block in the grid, with a wobble of up to 0.9 % that changes
      every 250 ms, as a real meter would: the editor must not take that change for a new preset.
    - A block's state reports its type in the Ostra's block-type numbering, its instance as the count of
      lower block ids of the same type, the channel and parameter counts of its effect type, its short
      name, its global-block link (0 for none) and no scene bypass-all flag. Blocks that are not in the grid read as
      engaged on channel A.
    - The blocks it answers for are those the Ostra has, and blocks 1 (global), 199, 200 and 201 (the
      foot-controller and performance blocks); any other id is refused with
      SimulatedDefinitions::errorUnknownParameter.

    Pure functions of the state they are given: any thread (the state has its own lock).
*/
class SimulatedPresetState
{
public:
    static constexpr uint32_t requestBlockState = 1;
    static constexpr uint32_t requestBlockList = 46;

    /** Whether the unit has this block: the blocks of its grid, shunts, and blocks 1, 199, 200 and 201. */
    static bool hasBlock (uint32_t blockId) noexcept;

    /** Whether the request id is answered here. */
    static bool answers (uint32_t requestId) noexcept;

    /** The reply to a request whose id answers() accepts. */
    static juce::MidiMessage respond (const SimulatedUnitState& state, const ParamMessageHalf& request);

    /** The current preset's block list as the unit reports it. */
    static PresetBlockList makeBlockList (const SimulatedUnitState& state);

    /** The state of a block as the unit reports it; none for a block the unit does not have. */
    static std::optional<BlockStateRecord> makeBlockState (const SimulatedUnitState& state, uint32_t blockId);

    /** The CPU usage the block list reports for a grid of that many blocks, at the given millisecond counter. */
    static float getCpuUsage (int numBlocks, uint32_t milliseconds) noexcept;
};
