#pragma once

class MidiProcessing;

/**
    Sends the unit a probe through the engine and waits (message loop running) for its answer.
    The engine sends in the order it was asked, so whatever was queued before has reached the
    unit by then: after this, a request that has not arrived was never sent. The probe is no
    function-0x01 request, so the unit's parameter requests do not count it. Returns whether the
    unit answered within timeoutMs (which only matters when something hangs).
*/
bool roundTripToUnit (MidiProcessing& engine, int timeoutMs = 60000);
