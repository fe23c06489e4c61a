/*
 * Measures latency, not pipelined throughput: each pass queues one transaction on an engine joined
 * to an in-process simulated unit and spins until its status changes before the next begins.
 */
#include <benchmark/benchmark.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "sim/SimulatedUnitPorts.h"

#include <juce_events/juce_events.h>

#include <thread>

// A firmware-version question answered by the simulated unit: the editor's whole cost per request
// (engine, port layer, matching) plus the simulator's, with no answer delay.
static void SimulatedUnitRoundTrip (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MidiPortLayer::setSystemPortsEnabled (false);

    auto unit = SimulatedUnitPorts::publishInProcess (1, "Bench Sim", "Bench Sim");
    auto engine = std::make_unique<MidiProcessing>();
    if (unit == nullptr || ! engine->openPorts ("Bench Sim", "Bench Sim", true))
    {
        state.SkipWithError ("the simulated unit's ports did not open");
        return;
    }

    for (auto _ : state)
    {
        // The engine gets a pointer to this stack object, so the pass must not end while the
        // status is still 0.
        SysExTransaction transaction (3000);
        SysExCodec::buildFirmwareVersionRequest (transaction.request, SysExCodec::modelOstra);
        engine->queueTransaction (&transaction);

        // Yielding instead of sleeping keeps a timer's granularity out of the measured time.
        while (transaction.getStatus() == 0)
            std::this_thread::yield();

        if (transaction.getStatus() != SysExTransaction::complete)
        {
            state.SkipWithError ("a round trip did not complete");
            break;
        }
    }

    // kIsRate divides by elapsed time: 500 passes in 2 s give 250.
    state.counters["roundTripsPerSecond"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
    // The engine goes before the unit whose ports it opened; the early return destroys them in the
    // same order.
    engine.reset();
    unit.reset();
}
BENCHMARK (SimulatedUnitRoundTrip)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
