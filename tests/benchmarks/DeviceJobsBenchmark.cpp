#include <benchmark/benchmark.h>

#include "UnitProcessRig.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceManagerThread.h"
#include "device/OstraDeviceManager.h"
#include "layout/OstraEffectManager.h"
#include "librarian/VarnManageThread.h"
#include "sim/SimulatedUnitPorts.h"
#include "support/MessageLoop.h"

#include <functional>
#include <vector>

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
        The real engine and the Ostra's job thread reading from ostra-sim, a process of its own as the
        player's unit is a device of its own, beside the raw echo and the port layer's ping-pong measured first. JUCE (with
        a message manager on this thread) lives exactly as long as the rig.
    */
    struct DeviceRig
    {
        DeviceRig()
        {
            if ((failure = UnitProcess::startBeside (unit, folders)) != nullptr)
                return;

            rawEchoMicros = UnitProcess::measureRawEchoMicros();
            pingPongMicros = UnitProcess::measureSocketPingPongMicros();
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte; // the connection step learns it
            engine = std::make_unique<MidiProcessing>();

            if (! engine->openPorts (SimulatedUnitPorts::defaultPortName, SimulatedUnitPorts::defaultPortName, true))
                failure = "the simulated unit's ports did not open";

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        ~DeviceRig()
        {
            manager.reset();
            engine.reset();
            ::unsetenv ("OSTRA_USER_ROOT");
        }

        /**
            Sets the raw echo (the limit) and the port layer's ping-pong beside a request time (all in
            microseconds): the ratio of the raw echo to the request is how near the limit a request comes.
        */
        void reportBesidePingPong (benchmark::State& state, double requestMicros) const
        {
            state.counters["raw echo us"] = rawEchoMicros;
            state.counters["ping-pong us"] = pingPongMicros;

            if (requestMicros > 0.0)
            {
                state.counters["raw echo / request"] = rawEchoMicros / requestMicros;
                state.counters["ping-pong / request"] = pingPongMicros / requestMicros;
            }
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
                runMessageLoopFor (1);
            }

            return operation.active == 0 && operation.status == KelStateMachine::done;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        TempUserFolders folders;
        SimulatorProcess unit;
        double rawEchoMicros = -1.0;
        double pingPongMicros = -1.0;
        std::unique_ptr<MidiProcessing> engine;
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        const char* failure = nullptr;
    };

    void runNameJob (benchmark::State& state, uint32_t code, std::initializer_list<int32_t> arguments, int namesPerRun)
    {
        DeviceRig rig;

        if (rig.failure != nullptr)
        {
            state.SkipWithError (rig.failure);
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
        rig.reportBesidePingPong (state, -1.0);
    }
}

// Job 4: every preset name of the unit, one request each, as "Refresh Preset Names" reads them.
// The aim is all 512 in under 150 ms.
static void ReadAll512PresetNames (benchmark::State& state)
{
    runNameJob (state, DeviceManagerThread::jobReadPresetNames, { 0 }, 512);
}

// Job 5 over every cabinet bank: Factory 1, Factory 2, User, Legacy and the scratchpad (3277 slots).
// The aim is all of them in under 1 s.
static void ReadAllCabinetNames (benchmark::State& state)
{
    runNameJob (state, DeviceManagerThread::jobReadCabinetNames, { 0, 1, 2, 3, 4 }, 3 * 1024 + 189 + 16);
}

BENCHMARK (ReadAll512PresetNames)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (ReadAllCabinetNames)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

namespace
{
    /** Request and answer exchanges of one preset written by the librarian: select the slot, ten
        image messages each accepted by the unit, store, read the stored name back. */
    constexpr int exchangesPerPresetWrite = 13;

    /**
        Runs one librarian job over the items fill adds, the message loop turning meanwhile (the
        writes send their messages from a timer on the message thread, as in the librarian
        window); the failure's text, or null when every item ended done.
    */
    const char* runLibrarianJob (DeviceRig& rig, int code, const std::function<void (VarnManageThread&)>& fill,
                                 std::vector<juce::MemoryBlock>* dumps = nullptr)
    {
        VarnManageThread::Services services;
        services.midi = rig.engine.get();
        services.deviceManager = rig.manager.get();
        VarnManageThread job (rig.manager->getDeviceInformation(), services);
        job.setJobCode (code);
        fill (job);

        if (! job.startThread())
            return "the librarian job did not start";

        const auto deadline = juce::Time::getMillisecondCounter() + 240000;

        while (job.isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
            runMessageLoopFor (1);

        if (job.isThreadRunning())
        {
            job.stopAndWait();
            return "the librarian job did not end";
        }

        for (int i = 0; i < job.getNumJobItems(); ++i)
        {
            if (! job.getJobItem (i)->done)
                return "a preset was not read or written";

            if (dumps != nullptr)
                dumps->push_back (job.getJobItem (i)->data);
        }

        return nullptr;
    }

    /** Sets the bare limit of a job beside its time: the raw echo times its request count. */
    void reportBareLimit (benchmark::State& state, const DeviceRig& rig, int exchanges)
    {
        rig.reportBesidePingPong (state, -1.0);
        state.counters["exchanges"] = exchanges;
        state.counters["bare limit ms"] = rig.rawEchoMicros * exchanges / 1000.0;
    }
} // namespace

// The librarian's read job over every preset of the unit: 512 dumps (a 0x03 request answered by ten
// messages, 16 KB of image each), as "Export" or a move of every slot reads them before it is applied.
// Its bare limit is 512 raw echoes.
static void LibrarianReadAll512Presets (benchmark::State& state)
{
    DeviceRig rig;

    if (rig.failure != nullptr)
    {
        state.SkipWithError (rig.failure);
        return;
    }

    for (auto _ : state)
    {
        if (const auto* failure = runLibrarianJob (rig, VarnManageThread::jobReadPresets, [] (VarnManageThread& job)
                                                   {
                                                       for (int n = 0; n < 512; ++n)
                                                           job.addJobItem (n, n);
                                                   }))
        {
            state.SkipWithError (failure);
            return;
        }
    }

    state.counters["presets/s"] = benchmark::Counter (512.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    reportBareLimit (state, rig, 512);
}

BENCHMARK (LibrarianReadAll512Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The librarian's write job over every preset of the unit, as SAVE after a change of every slot:
// each of the 512 dumps (read once before) written back into its own slot, the unit left as it was.
// Its bare limit is 13 raw echoes a preset.
static void LibrarianWriteAll512Presets (benchmark::State& state)
{
    DeviceRig rig;

    if (rig.failure != nullptr)
    {
        state.SkipWithError (rig.failure);
        return;
    }

    std::vector<juce::MemoryBlock> dumps;

    if (const auto* failure = runLibrarianJob (rig, VarnManageThread::jobReadPresets, [] (VarnManageThread& job)
                                               {
                                                   for (int n = 0; n < 512; ++n)
                                                       job.addJobItem (n, n);
                                               },
                                               &dumps))
    {
        state.SkipWithError (failure);
        return;
    }

    for (auto _ : state)
    {
        if (const auto* failure = runLibrarianJob (rig, VarnManageThread::jobWritePresets, [&dumps] (VarnManageThread& job)
                                                   {
                                                       for (int n = 0; n < 512; ++n)
                                                           job.addJobItem (n, n, dumps[(size_t) n], 0, {});
                                                   }))
        {
            state.SkipWithError (failure);
            return;
        }
    }

    state.counters["presets/s"] = benchmark::Counter (512.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    reportBareLimit (state, rig, 512 * exchangesPerPresetWrite);
}

BENCHMARK (LibrarianWriteAll512Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

// "Get Preset Data" of a stored preset (a 0x03 request answered by ten messages, 16 KB of image),
// then "Paste Preset" of that dump into another slot (ten messages, each acknowledged by the unit).
static void PresetDumpAndPaste (benchmark::State& state)
{
    DeviceRig rig;

    if (rig.failure != nullptr)
    {
        state.SkipWithError (rig.failure);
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

namespace
{
    /**
        A job's thread that sends one kind of request through the job thread's own request function
        (sendRequest) in batches, as a job does between its answers: the benchmark's own thread is the
        message thread, which a job never is.
    */
    class RequestLoop final : private juce::Thread
    {
    public:
        RequestLoop (DeviceManagerThread& jobToUse, uint32_t requestIdToUse, uint32_t argumentToUse)
            : juce::Thread ("RequestLoop"), job (jobToUse), requestId (requestIdToUse), argument (argumentToUse)
        {
            startThread();
        }

        ~RequestLoop() override
        {
            signalThreadShouldExit();
            start.signal();
            stopThread (10000);
        }

        /** Sends count requests one after another on the loop's thread; false when one was not answered. */
        bool runBatch (int count)
        {
            batchSize = count;
            start.signal();
            return done.wait (60000) && answeredAll;
        }

    private:
        void run() override
        {
            while (start.wait (-1) && ! threadShouldExit())
            {
                answeredAll = true;

                for (int i = 0; i < batchSize && answeredAll; ++i)
                    answeredAll = job.sendRequest (requestId, argument, 0, 0);

                done.signal();
            }
        }

        DeviceManagerThread& job;
        const uint32_t requestId, argument;
        int batchSize = 0;
        bool answeredAll = false;
        juce::WaitableEvent start, done;
    };
}

// One request and its answer as a job sees it: a function-0x01 request sent by the job thread's own
// request function (sendRequest) on a job's thread, through the engine and a socket to ostra-sim and
// back, the job woken by its answer. Arg 0 asks for the block list, arg 1 for a block's state. Set
// beside the raw echo of the same run (and the port layer's ping-pong); the aim is a ratio of raw
// echo to request of at least 0.5.
static void JobRequestRoundTrip (benchmark::State& state)
{
    DeviceRig rig;

    if (rig.failure != nullptr)
    {
        state.SkipWithError (rig.failure);
        return;
    }

    auto thread = rig.manager->createDeviceManagerThread (rig.manager->getDeviceInformation(), {});
    const auto requestId = state.range (0) == 0 ? DeviceManagerThread::blockListRequestId : DeviceManagerThread::blockStateRequestId;
    RequestLoop loop (*thread, requestId, state.range (0) == 0 ? 0u : 2u);
    constexpr int requestsPerBatch = 64;
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    int64_t requests = 0;

    for (auto _ : state)
    {
        if (! loop.runBatch (requestsPerBatch))
        {
            state.SkipWithError ("the unit did not answer a request");
            return;
        }

        requests += requestsPerBatch;
    }

    const auto micros = (juce::Time::getMillisecondCounterHiRes() - startedAt) * 1000.0 / (double) juce::jmax<int64_t> (1, requests);
    state.counters["requests/s"] = benchmark::Counter ((double) requests, benchmark::Counter::kIsRate);
    state.counters["request us"] = micros;
    rig.reportBesidePingPong (state, micros);
}

BENCHMARK (JobRequestRoundTrip)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

// Stopping the polling thread while it reads the unit's block list and states without a pause (as
// Pause, a lost connection or quitting stops it): from the stop until the thread has ended. It
// finishes the batch of requests in flight and asks nothing more.
static void PollingStopWhileItReads (benchmark::State& state)
{
    DeviceRig rig;

    if (rig.failure != nullptr)
    {
        state.SkipWithError (rig.failure);
        return;
    }

    OstraGlobalConfiguration configuration (rig.folders.getRoot().getChildFile ("polling.settings"));
    configuration.blockListPeriodMs = 1;
    configuration.blockStatePeriodMs = 1;

    DeviceManagerThread::Services services;
    services.engine = rig.engine.get();
    services.configuration = &configuration;
    DeviceInformation information;
    information.model = SysExCodec::modelOstra;

    for (auto _ : state)
    {
        DeviceManagerThread polling (DeviceManagerThread::pollingThreadName, information, services);

        if (! polling.setJob (DeviceManagerThread::jobPollDevice, 0) || ! polling.startThread())
        {
            state.SkipWithError ("the polling did not start");
            return;
        }

        // Once a whole pass has been published the thread is reading the next.
        juce::Array<BlockStateRecord> states;
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (! (polling.tryGetPublishedStates (states) && ! states.isEmpty()) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        const auto stoppingAt = juce::Time::getMillisecondCounterHiRes();
        const auto stopped = polling.stopAndWait (60000);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - stoppingAt) / 1000.0);

        if (states.isEmpty() || ! stopped)
        {
            state.SkipWithError ("the polling published no states or did not stop");
            return;
        }
    }
}
BENCHMARK (PollingStopWhileItReads)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
