#include "support/UnitRoundTrip.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "support/MessageLoop.h"

#include <memory>

bool roundTripToUnit (MidiProcessing& engine, int timeoutMs)
{
    // The probe's own time-out ends it well before the wait does, so that it is never deleted
    // while the engine holds it.
    auto probe = std::make_unique<SysExTransaction> ((uint32_t) juce::jmax (1, timeoutMs / 2));
    SysExCodec::buildProbe (probe->request);
    engine.queueTransaction (probe.get());
    runMessageLoopUntil ([&probe]
                         { return probe->getStatus() != SysExTransaction::pending; },
                         timeoutMs);

    // A probe the engine still holds may never be deleted: it is left to the end of the run.
    if (probe->getStatus() == SysExTransaction::pending)
    {
        [[maybe_unused]] auto* held = probe.release();
        return false;
    }

    return probe->getStatus() == SysExTransaction::complete;
}
