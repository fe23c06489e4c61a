#include <benchmark/benchmark.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/VirtualMidiPorts.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    juce::MidiMessage parameterMessage (int requestId)
    {
        const uint8_t payload[] = { static_cast<uint8_t> (requestId & 0x7F), static_cast<uint8_t> ((requestId >> 7) & 0x7F), 0, 0 };
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, 0x01, payload, static_cast<int> (sizeof (payload)), SysExCodec::modelOstra);
        return message;
    }

    /**
        An engine running on a virtual port pair whose far end answers every request at once, as a
        quick unit would. JUCE (with a message manager on this thread) lives exactly as long: shut
        down at static destruction it would outlive the leak detectors of what it deletes.
    */
    struct EngineWithAnsweringPeer
    {
        EngineWithAnsweringPeer()
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            pair = VirtualMidiPorts::publishInProcess ("Bench Ostra In", "Bench Ostra Out");

            auto* far = pair.get();
            pair->setMessageHandler ([far] (const juce::MidiMessage& request) { far->sendToHost (request); });
            engine = std::make_unique<MidiProcessing>();
            started = engine->openPorts ("Bench Ostra In", "Bench Ostra Out", true);
        }

        ~EngineWithAnsweringPeer()
        {
            engine.reset();
            pair->setMessageHandler (nullptr);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<VirtualPortPair> pair;
        std::unique_ptr<MidiProcessing> engine;
        bool started = false;
    };

    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1.0e6; };
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    }
}

// One request out through the engine and the virtual port, the answer back and matched, as a
// requester polling its transaction sees it. The parameter pages live on this path.
static void EngineRoundTrip (benchmark::State& state)
{
    EngineWithAnsweringPeer rig;
    if (! rig.started)
    {
        state.SkipWithError ("the virtual ports did not open");
        return;
    }

    int requestId = 0;
    for (auto _ : state)
    {
        SysExTransaction transaction (3000);
        transaction.request = parameterMessage (++requestId & 0x3FFF);
        rig.engine->queueTransaction (&transaction);

        while (transaction.getStatus() == 0)
            std::this_thread::yield();

        if (transaction.getStatus() != SysExTransaction::complete)
        {
            state.SkipWithError ("a round trip did not complete");
            break;
        }
    }

    state.counters["roundTripsPerSecond"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK (EngineRoundTrip)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

// What a connected but idle engine costs: the whole process's CPU time over two idle seconds,
// as a percentage of one core.
static void EngineIdleCpu (benchmark::State& state)
{
    EngineWithAnsweringPeer rig;
    if (! rig.started)
    {
        state.SkipWithError ("the virtual ports did not open");
        return;
    }

    double percent = 0.0;
    for (auto _ : state)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        std::this_thread::sleep_for (std::chrono::seconds (2));
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        percent = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
    }

    state.counters["idleCpuPercent"] = percent;
}
BENCHMARK (EngineIdleCpu)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

// How late after its time-out an unanswered request is let go, its requester asleep on it: the
// engine's thread sleeps until the deadline of the request in flight, not until a coarse tick.
static void EngineTimeOutLateness (benchmark::State& state)
{
    EngineWithAnsweringPeer rig;
    if (! rig.started)
    {
        state.SkipWithError ("the virtual ports did not open");
        return;
    }

    rig.pair->setMessageHandler (nullptr);
    constexpr uint32_t timeoutMs = 150;

    for (auto _ : state)
    {
        SysExTransaction transaction (timeoutMs);
        transaction.request = parameterMessage (1);
        const auto queuedAt = juce::Time::getMillisecondCounterHiRes();
        rig.engine->queueTransaction (&transaction);

        while (transaction.getStatus() == 0)
            transaction.waitForRelease (1000);

        if (transaction.getStatus() != SysExTransaction::timedOut)
        {
            state.SkipWithError ("an unanswered request did not time out");
            break;
        }

        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - queuedAt - timeoutMs) / 1000.0);
    }
}
BENCHMARK (EngineTimeOutLateness)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);

// Stopping an engine that holds a request in flight and two queued behind it, none of them ever
// answered: every one is let go at once, none waits for its time-out.
static void EngineStopWithRequestsHeld (benchmark::State& state)
{
    for (auto _ : state)
    {
        EngineWithAnsweringPeer rig;
        if (! rig.started)
        {
            state.SkipWithError ("the virtual ports did not open");
            return;
        }

        std::atomic<int> received { 0 };
        rig.pair->setMessageHandler ([&received] (const juce::MidiMessage&) { ++received; });

        std::vector<std::unique_ptr<SysExTransaction>> held;

        for (int i = 0; i < 3; ++i)
        {
            held.push_back (std::make_unique<SysExTransaction> (600000));
            held.back()->request = parameterMessage (i + 1);
            rig.engine->queueTransaction (held.back().get());
        }

        while (received.load() == 0)
            std::this_thread::yield();

        const auto stoppingAt = juce::Time::getMillisecondCounterHiRes();
        rig.engine->stop();
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - stoppingAt) / 1000.0);

        rig.pair->setMessageHandler (nullptr);
    }
}
BENCHMARK (EngineStopWithRequestsHeld)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
