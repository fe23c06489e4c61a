#include <benchmark/benchmark.h>

#include "UnitProcessRig.h"

#include "comm/MidiPortLayer.h"
#include "comm/VirtualMidiPorts.h"
#include "support/TempUserFolders.h"

#include <atomic>

namespace
{
    /** The program's input: counts what arrives and wakes the waiting sender. */
    class EchoCounter final : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
        {
            ++received;
            arrived.signal();
        }

        std::atomic<int> received{ 0 };
        juce::WaitableEvent arrived;
    };

    juce::MidiMessage makeRequest (int size)
    {
        juce::HeapBlock<uint8_t> bytes (static_cast<size_t> (size));
        bytes[0] = 0xf0;
        for (int i = 1; i < size - 1; ++i)
            bytes[i] = static_cast<uint8_t> (i & 0x7f);

        bytes[size - 1] = 0xf7;
        return juce::MidiMessage (bytes.get(), size);
    }

    /**
        One round trip per iteration: the program sends a SysEx on the pair's output, the far end
        echoes it, and the program waits until the echo reaches its input.
    */
    void runRoundTrips (benchmark::State& state, bool overSocket)
    {
        // Sockets go into a temporary folder, never into the user's runtime folder.
        TempUserFolders folders;
        MidiPortLayer::setSystemPortsEnabled (false);

        auto pair = overSocket ? VirtualMidiPorts::publishToOtherProcesses ("Bench In", "Bench Out")
                               : VirtualMidiPorts::publishInProcess ("Bench In", "Bench Out");
        if (pair == nullptr)
        {
            state.SkipWithError ("could not publish the pair");
            return;
        }

        auto* far = pair.get();
        pair->setMessageHandler ([far] (const juce::MidiMessage& m)
                                 { far->sendToHost (m); });

        EchoCounter counter;
        auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), counter);
        auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
        if (input == nullptr || output == nullptr)
        {
            state.SkipWithError ("could not open the ports");
            return;
        }

        input->start();
        const auto request = makeRequest (static_cast<int> (state.range (0)));
        int expected = 0;

        for (auto _ : state)
        {
            output->sendMessageNow (request);
            ++expected;

            while (counter.received.load() < expected)
            {
                if (! counter.arrived.wait (2000))
                {
                    state.SkipWithError ("an echo did not come back");
                    break;
                }
            }
        }

        state.SetItemsProcessed (state.iterations());
        state.SetBytesProcessed (state.iterations() * state.range (0) * 2);

        input.reset();
        output.reset();
        pair->setMessageHandler (nullptr);
    }

    void inProcessRoundTrip (benchmark::State& state)
    {
        runRoundTrips (state, false);
    }
    void socketRoundTrip (benchmark::State& state)
    {
        runRoundTrips (state, true);
    }

    /** The limit beside the two above: a 20-byte datagram echoed by a forked peer over a plain socket pair. */
    void rawEchoRoundTrip (benchmark::State& state)
    {
        constexpr int echoesPerIteration = 2000;

        for (auto _ : state)
        {
            const auto micros = UnitProcess::measureRawEchoMicros (echoesPerIteration);

            if (micros < 0.0)
            {
                state.SkipWithError ("the raw echo could not be measured");
                return;
            }

            state.SetIterationTime (micros / 1.0e6);
        }
    }
} // namespace

// Message sizes: a parameter request, a preset-dump chunk, and a large cabinet SysEx.
BENCHMARK (inProcessRoundTrip)->Arg (20)->Arg (2048)->Arg (70000)->UseRealTime();
BENCHMARK (socketRoundTrip)->Arg (20)->Arg (2048)->Arg (70000)->UseRealTime();
BENCHMARK (rawEchoRoundTrip)->UseManualTime()->Iterations (10);
