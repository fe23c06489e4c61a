// Feeds arbitrary bytes, cut into messages at every F0, to the simulated unit as the messages a
// program sends it, and checks that every answer is a whole frame of the protocol.
//
// Input: byte 0 holds options (bit 0: repair each message's checksum so that the requests beyond
// the checksum test are reached), then the messages. One unit answers every input, so uploads
// begun by one input may go on in the next, as they would on a unit that stays plugged in.

#include "comm/SysExCodec.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    SimulatedUnit& getUnit()
    {
        static SimulatedUnitState state (1);
        static SimulatedUnit unit (state);
        return unit;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const bool repairChecksums = (data[0] & 1) != 0;
    size_t start = 1;

    while (start < size)
    {
        if (data[start] != 0xF0)
        {
            ++start;
            continue;
        }

        auto end = start + 1;

        while (end < size && data[end] != 0xF0)
            ++end;

        std::vector<uint8_t> bytes (data + start, data + end);

        if (repairChecksums && bytes.size() >= 8)
            bytes[bytes.size() - 2] = SysExCodec::checksum (bytes.data(), static_cast<int> (bytes.size()) - 2);

        const juce::MidiMessage message (bytes.data(), static_cast<int> (bytes.size()));

        for (const auto& reply : getUnit().respond (message))
        {
            require (SimulatedUnit::isValidFrame (reply));
            const auto model = reply.getRawData()[4];
            require (model == SimulatedUnitState::modelByte || model == SimulatedUnit::utilityCodecModel);
        }

        start = end;
    }

    return 0;
}
