// Feeds arbitrary bytes to the simulated unit's state-file reader as the bytes of a state file,
// and checks that whatever it takes is what the unit itself would hold: names without control
// codes, and cabinets only in the slots an upload writes, exactly as such an upload stores them.

#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnitState.h"

#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace
{
    SimulatedUnitState& getState()
    {
        static SimulatedUnitState state (1);
        return state;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& state = getState();

    if (SimulatedStateFile::read (state, data, size).failed())
        return 0;

    check (! SimulatedUnitState::hasControlCharacter (state.getUnitName()));

    for (const auto& [number, cabinet] : state.getWrittenCabinets())
    {
        const auto bank = number / SimulatedCabinets::bankStride;
        const auto slot = number % SimulatedCabinets::bankStride;
        check (SimulatedCabinets::isWritableSlot (bank, slot));

        if (cabinet.isEmpty())
        {
            check (cabinet.name.isEmpty() && cabinet.code == 0);
            continue;
        }

        SimulatedUnitState::Cabinet uploaded;
        check (SimulatedCabinets::makeCabinet (bank, slot, cabinet.words, uploaded) == SimulatedCabinets::accepted);
        check (uploaded == cabinet);
        check (! SimulatedUnitState::hasControlCharacter (cabinet.name));
    }

    return 0;
}
