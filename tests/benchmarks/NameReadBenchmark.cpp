#include <benchmark/benchmark.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "device/DeviceManagerThread.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedUnitPorts.h"

#include <juce_events/juce_events.h>

namespace
{
    /** The Ostra's device manager once the unit's firmware and system information have been read. */
    class OstraWithIdentity : public OstraDeviceManager
    {
    public:
        explicit OstraWithIdentity (const Services& services)
            : OstraDeviceManager (services)
        {
            firmwareVersion.major = 12;
            firmwareVersion.model = ostraModelByte;
            versionValid = 1;
            sysInfo.field4 = 512;
            sysInfoValid = 1;
        }
    };

    /**
        The real engine and the Ostra's job thread reading from a simulated unit that answers at once. JUCE
        (with a message manager on this thread) lives exactly as long as the rig.
    */
    struct NameReadRig
    {
        NameReadRig()
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            unit = SimulatedUnitPorts::publishInProcess (3, "Bench Ostra", "Bench Ostra");
            engine = std::make_unique<MidiProcessing>();
            started = unit != nullptr && engine->openPorts ("Bench Ostra", "Bench Ostra", true);

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        ~NameReadRig()
        {
            manager.reset();
            engine.reset();
            unit.reset();
        }

        /** Runs one job to its end; returns the thread for its results, or nullptr when it did not end. */
        std::unique_ptr<DeviceManagerThread> runJob (uint32_t code, uint32_t argument)
        {
            auto thread = manager->createDeviceManagerThread (manager->getDeviceInformation(), {});

            if (! thread->setJob (code, argument) || ! thread->startThread() || ! thread->waitForThreadToExit (120000))
            {
                thread->stopAndWait();
                return nullptr;
            }

            return thread;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<SimulatedUnitPorts> unit;
        std::unique_ptr<MidiProcessing> engine;
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        bool started = false;
    };

    void runNameJob (benchmark::State& state, uint32_t code, std::initializer_list<int32_t> arguments, int namesPerRun)
    {
        NameReadRig rig;

        if (! rig.started)
        {
            state.SkipWithError ("the simulated unit's ports did not open");
            return;
        }

        for (auto _ : state)
        {
            for (const auto argument : arguments)
            {
                if (rig.runJob (code, (uint32_t) argument) == nullptr)
                {
                    state.SkipWithError ("a name job did not end");
                    return;
                }
            }
        }

        state.counters["names"] = namesPerRun;
        state.counters["names/s"] = benchmark::Counter ((double) namesPerRun * (double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

// Job 4: every preset name of the unit, one request each, as "Refresh Preset Names" reads them.
// The aim is all 512 in under 2 s.
static void ReadAll512PresetNames (benchmark::State& state)
{
    runNameJob (state, DeviceManagerThread::jobReadPresetNames, { 0 }, 512);
}

// Job 5 over every cabinet bank: Factory 1, Factory 2, User, Legacy and the scratchpad (3277 slots).
static void ReadAllCabinetNames (benchmark::State& state)
{
    runNameJob (state, DeviceManagerThread::jobReadCabinetNames, { 0, 1, 2, 3, 4 }, 3 * 1024 + 189 + 16);
}

BENCHMARK (ReadAll512PresetNames)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (ReadAllCabinetNames)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
