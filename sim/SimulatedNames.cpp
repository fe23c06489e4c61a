#include "sim/SimulatedNames.h"

#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedReplies.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int factory1Bank = 0;
    constexpr int factory2Bank = 1;
    constexpr int userBank = 2;
    constexpr int legacyBank = 3;
    constexpr int scratchpadBank = 4;

    /** The first byte of a name the unit sends for a slot that holds nothing. */
    constexpr uint8_t noNameByte = 0xFF;

    /** Whether a user or scratchpad slot is empty for the seed: about one slot in four, the same every time. */
    bool isEmptySlot (int64_t seed, int bank, int slot)
    {
        // A generator seeded with neighbouring numbers starts alike; a mixing step spreads the slots.
        auto mixed = (uint64_t) seed * 0x9E3779B97F4A7C15ull + (uint64_t) (bank * 4099 + slot);
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        mixed ^= mixed >> 31;
        return (mixed & 3u) == 0;
    }

    /** Writes the text as the unit stores a name: 32 bytes of 7-bit characters, padded with blanks. */
    void setPaddedName (ParamMessageHalf& reply, const juce::String& text)
    {
        std::memset (reply.payload, ' ', (size_t) SimulatedUnitState::nameLength);
        const auto bytes = text.toStdString();

        for (int i = 0; i < SimulatedUnitState::nameLength && i < (int) bytes.size(); ++i)
            reply.payload[i] = (uint8_t) (bytes[(size_t) i] & 0x7F);

        reply.length = (uint32_t) SimulatedUnitState::nameLength;
    }
}

bool SimulatedNames::answers (uint32_t requestId) noexcept
{
    return requestId == requestChangePreset || requestId == requestPresetName || requestId == requestCabinetName
        || requestId == requestBlockQuery || requestId == requestExtendedBlockQuery;
}

std::optional<SimulatedNames::Cabinet> SimulatedNames::getCabinet (int64_t seed, int bank, int slot)
{
    if (bank < 0 || bank >= numCabinetBanks || slot < 0 || slot >= cabinetSlots[bank])
        return std::nullopt;

    Cabinet cabinet;

    switch (bank)
    {
        case factory1Bank:
        case factory2Bank:
            cabinet.name = juce::String::formatted ("F%d Cab %04d", bank + 1, slot + 1);
            cabinet.code = namedCabinetCode;
            break;

        case legacyBank:
            cabinet.name = juce::String::formatted ("Legacy %03d", slot + 1);
            cabinet.code = legacyCabinetCode;
            break;

        case userBank:
        case scratchpadBank:
        default:
            if (! isEmptySlot (seed, bank, slot))
            {
                cabinet.name = juce::String::formatted (bank == userBank ? "User Cab %04d" : "Scratch %02d", slot + 1);
                cabinet.code = namedCabinetCode;
            }

            break;
    }

    return cabinet;
}

juce::MidiMessage SimulatedNames::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);

    const auto number = (int64_t) request.value;

    if (request.requestId == requestBlockQuery || request.requestId == requestExtendedBlockQuery)
    {
        // Answered so that the request does not wait for its time-out; the editor reads nothing from it.
    }
    else if (request.requestId == requestChangePreset || request.requestId == requestPresetName)
    {
        if (number < 0 || number >= SimulatedUnitState::numPresets)
        {
            reply.flag = SimulatedDefinitions::errorUnknownValue;
        }
        else if (request.requestId == requestChangePreset)
        {
            state.setCurrentPreset ((int) number);
        }
        else if (state.isPresetBlank ((int) number))
        {
            reply.payload[0] = noNameByte;
            reply.length = 1;
        }
        else
        {
            setPaddedName (reply, state.getPresetName ((int) number));
        }
    }
    else
    {
        return SimulatedCabinets::respondToNameRequest (state, request);
    }

    return SimulatedReplies::build (codec);
}
