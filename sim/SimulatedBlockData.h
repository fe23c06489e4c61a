#pragma once

#include "comm/SysExTransfers.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

/**
    The simulated Ostra's block value lists and the grid and modifier requests of block copy and paste.

    - Function 0x1F (a block or modifier id) is answered with the block's values: a 0x74 header
      {first = id, count}, 0x75 data messages of at most 256 values and a 0x76 end carrying the XOR of
      the values (21 bits), all read from the unit's state when the request arrives.
    - Uploaded lists (0x74 header, 0x75 data, 0x76 end) are stored into the block the header names
      once the end arrives; each message is acknowledged with the result ListUpload gives.
    - Function-0x01 requests 57 (which modifier drives block a's parameter b), 58 (attach a new
      modifier to it) and 53 (connect or disconnect one cable of the grid).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - A block's list holds its values channel after channel, the channel and parameter counts being
      those its block state reports; the modifier blocks 3 to 34 hold one channel of 25 values. Value i
      is parameter (i mod P) of channel (i / P), as the 16-bit word the unit stores in a preset
      (SimulatedParameters::toStoredWord), so a list read and written back leaves every value exactly
      as it was; a value never set reads 0. A block the unit does not have gets no answer.
    - A modifier's value 8 is the block it acts on and value 9 the parameter; a modifier whose value 8
      is 0 is free. Request 58 takes the lowest free modifier and refuses (flag 1) when none is left.
    - An uploaded list (ListUpload) is stored when its values add up to the header's count and the
      end's checksum matches; an end without a payload (as the editor's modifier lists send it)
      carries no checksum and is stored on its count alone. Otherwise the acknowledgement carries the
      unit's error code: 6 a block it does not have, 10 a count that does not add up, 19 a wrong
      checksum, 16 data or an end without a header, 17 a message shorter than its fields. The values
      are stored only up to the block's size.
    - Request 53: value 1 connects, 2 disconnects, payload {source cell, destination cell} with cell =
      column x 6 + row; only a source in the column just before the destination can feed it; anything
      else is refused with flag 1. The destination's input mask bit (source row) is set or cleared.

    Any thread: the state has its own lock, and the list being received has one of its own.
*/
class SimulatedBlockData
{
public:
    static constexpr uint32_t requestModifierId = 57;
    static constexpr uint32_t requestAttachModifier = 58;
    static constexpr uint32_t requestConnect = 53;

    static constexpr int firstModifierBlock = 3;
    static constexpr int lastModifierBlock = 34;
    static constexpr int modifierValues = 25;
    static constexpr int modifierTargetBlockIndex = 8;
    static constexpr int modifierTargetParamIndex = 9;
    static constexpr int valuesPerDataMessage = 256;

    /**
        The replies to a message this part of the unit answers. A list upload message is taken in and
        answers nothing here (the caller acknowledges it); so does every message it does not handle.
    */
    static std::vector<juce::MidiMessage> respond (SimulatedUnitState& state, const juce::MidiMessage& message);

    /** A block's channel and parameter counts (modifiers 1 and 25); 0 and 0 for a block the unit does not have. */
    static std::pair<int, int> getBlockShape (int blockId);

    /** The block's values as its 0x1F list holds them; empty for a block the unit does not have. */
    static std::vector<uint16_t> getBlockValues (const SimulatedUnitState& state, int blockId);

    /** Sets the block's values from the start (values beyond its size are ignored). */
    static void setBlockValues (SimulatedUnitState& state, int blockId, const std::vector<uint16_t>& values);

    /** One list upload being received (0x74, 0x75 ..., 0x76). Not locked: its owner guards it. */
    class ListUpload
    {
    public:
        /** Takes one list message (a valid Ostra frame) and answers its acknowledgement's result; stores the list at a good end. */
        uint8_t receive (SimulatedUnitState& state, const juce::MidiMessage& message);

        void abandon() noexcept;

    private:
        bool open = false;
        ListHeader header;
        std::vector<uint16_t> values;
    };
};
