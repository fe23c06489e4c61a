#include <benchmark/benchmark.h>

#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "device/DeviceManagerThread.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedUnitPorts.h"

#include <juce_events/juce_events.h>

#include <functional>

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
    struct DeviceRig
    {
        DeviceRig()
        {
            MidiPortLayer::setSystemPortsEnabled (false);
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte; // the connection step learns it
            unit = SimulatedUnitPorts::publishInProcess (3, "Bench Ostra", "Bench Ostra");
            engine = std::make_unique<MidiProcessing>();
            started = unit != nullptr && engine->openPorts ("Bench Ostra", "Bench Ostra", true);

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        ~DeviceRig()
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

        /**
            Queues an operation and ticks it as the main window's 33 ms timer would, only without the
            wait between ticks; true when it ended done.
        */
        bool runOperation (OperationId id, const std::function<void (PresetStateMachine&)>& setUp)
        {
            auto& operation = manager->getOperation (id);

            if (! manager->queueOperation (&operation))
                return false;

            setUp (operation);
            return tickUntilEnded (operation);
        }

        bool tickUntilEnded (PresetStateMachine& operation)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;

            while (operation.active != 0 && juce::Time::getMillisecondCounter() < deadline)
            {
                manager->processReplies();
                manager->deliverPendingEvent();
                manager->runHeadOperation();
                manager->deliverPendingEvent();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }

            return operation.active == 0 && operation.status == KelStateMachine::done;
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
        DeviceRig rig;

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

// "Get Preset Data" of a stored preset (a 0x03 request answered by ten messages, 16 KB of image),
// then "Paste Preset" of that dump into another slot (ten messages, each acknowledged by the unit).
static void PresetDumpAndPaste (benchmark::State& state)
{
    DeviceRig rig;

    if (! rig.started)
    {
        state.SkipWithError ("the simulated unit's ports did not open");
        return;
    }

    for (auto _ : state)
    {
        const auto dumped = rig.runOperation (OperationId::getPresetData, [] (PresetStateMachine& operation)
                                              {
                                                  operation.dumpBank = 0;
                                                  operation.dumpSlot = 5;
                                              });
        const auto dump = rig.manager->getPresetDumpData();

        if (! dumped || dump.isEmpty() || ! rig.manager->requestPastePreset (2, 44, &dump)
            || ! rig.tickUntilEnded (rig.manager->getOperation (OperationId::pastePreset)))
        {
            state.SkipWithError ("a preset transfer did not end done");
            return;
        }
    }
}

BENCHMARK (PresetDumpAndPaste)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
