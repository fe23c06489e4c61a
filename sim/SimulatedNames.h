#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

/**
    The simulated Ostra's answers to the requests that change the current preset and read the names of
    presets and cabinets: 39 (change preset, value = preset number), 42 (a preset's name, value = preset
    number) and 75 (a cabinet slot's name and status code, value = bank x 1024 + slot); and the block
    queries 86 and 176, which the editor sends and whose answers it does not read.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - A preset name travels as the unit stores it: 32 bytes of 7-bit characters, padded with blanks.
      Numbers outside 0 to 511 are refused with SimulatedDefinitions::errorUnknownValue, for 39 and 42.
    - Request 75 is answered by SimulatedCabinets, which holds what is written to the unit; the
      cabinets below are what a slot holds until then.
    - The cabinets are the unit's own, the same on every call for a seed: Factory 1 and Factory 2 hold
      1024 named cabinets each, Legacy 189, User 1024 and Scratchpad 16. In the user bank and the
      scratchpad about a quarter of the slots are empty; the other slots hold "User Cab 0001" style
      names. Factory and user cabinets report the status code 0x10, legacy ones 0x20, empty slots 0.
    - An empty user slot answers a name whose first byte is 0xFF (the unit's "no name"); an empty
      scratchpad slot answers the text "EMPTY", the other form the editor knows.
    - A slot beyond its bank's size, or a bank above 4, is refused with
      SimulatedDefinitions::errorUnknownParameter.
    - The reply echoes a, b and the value of the request; replies to 75 carry the status code as value.
    - A block query is answered with flag 0 and nothing else, whatever block it names.

    Pure functions of the state they are given: any thread (the state has its own lock).
*/
class SimulatedNames
{
public:
    static constexpr uint32_t requestChangePreset = 39;
    static constexpr uint32_t requestPresetName = 42;
    static constexpr uint32_t requestCabinetName = 75;
    static constexpr uint32_t requestBlockQuery = 86;
    static constexpr uint32_t requestExtendedBlockQuery = 176;

    static constexpr int numCabinetBanks = 5;
    static constexpr int cabinetIdStride = 1024;
    static constexpr int cabinetSlots[numCabinetBanks] = { 1024, 1024, 1024, 189, 16 };

    static constexpr uint32_t namedCabinetCode = 0x10;
    static constexpr uint32_t legacyCabinetCode = 0x20;

    /** What the unit holds in one cabinet slot. */
    struct Cabinet
    {
        /** Empty for an empty slot. */
        juce::String name;
        uint32_t code = 0;

        bool isEmpty() const noexcept { return name.isEmpty(); }
    };

    /** Whether the request id is answered here. */
    static bool answers (uint32_t requestId) noexcept;

    /** The reply to a request whose id answers() accepts; 39 changes the state's current preset. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);

    /** The cabinet in a bank's slot for the seed, or none for a slot the bank does not have. */
    static std::optional<Cabinet> getCabinet (int64_t seed, int bank, int slot);
};
