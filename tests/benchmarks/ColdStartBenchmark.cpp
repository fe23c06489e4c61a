#include <benchmark/benchmark.h>

#include "UnitProcessRig.h"

#include "app/MainAppWindow.h"
#include "core/OstraGlobalConfiguration.h"
#include "app/OstraSingletonContainer.h"
#include "app/VarnEditApplication.h"
#include "device/OstraDeviceManager.h"
#include "comm/MidiPortLayer.h"
#include "sim/SimulatedControlSocket.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/SimulatorProcess.h"
#include "support/TempUserFolders.h"
#include "support/TestServiceFactory.h"

#include <cstdlib>
#include <optional>

namespace
{
    /** The editor's application with the framework's quit left out. */
    class BenchmarkApplication : public VarnEditApplication
    {
    public:
        using VarnEditApplication::VarnEditApplication;

    protected:
        void quitFramework() override {}
    };

    /** Points this process's user folders at folders and starts ostra-sim there; the failure's text, or null once it answers. */
    const char* startUnitBeside (SimulatorProcess& unit, const TempUserFolders& folders)
    {
        const auto simulator = SimulatorProcess::find();

        if (! simulator.existsAsFile())
            return "no ostra-sim in the build folder";

        ::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1);
        MidiPortLayer::setSystemPortsEnabled (false);
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

        if (! unit.process.start (juce::StringArray { simulator.getFullPathName() }, 0)
            || ! runMessageLoopUntil ([] { return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, "status", 500).has_value(); }, 10000))
            return "ostra-sim did not start";

        return nullptr;
    }

    /** Runs the message loop until the editor has been idle for half a second: the moment it last had something queued for the unit or a window action running, or empty when it never settled. */
    std::optional<double> lastBusyMoment (MainAppWindow& window, OstraDeviceManager& deviceManager, int timeoutMs)
    {
        auto lastBusy = juce::Time::getMillisecondCounterHiRes();
        const bool quiet = runMessageLoopUntil ([&]
                                                {
                                                    const auto now = juce::Time::getMillisecondCounterHiRes();

                                                    if (! deviceManager.getOperationQueue().isEmpty() || window.getCurrentAction() != MainAppWindow::noAction)
                                                        lastBusy = now;

                                                    return now - lastBusy >= 500.0;
                                                },
                                                timeoutMs);

        if (! quiet)
            return std::nullopt;

        return lastBusy;
    }

    /*  What the player waits for when starting the editor with the unit plugged in: the services and
        the embedded skin, the main window with its pages, the heartbeat opening the unit's ports
        until the window counts as connected, and the start-up reads until the editor is idle (a later
        start: the definitions come from the cache the first start in the process wrote). The unit is
        ostra-sim, a process of its own, already answering. The first start in the process also pays
        for what the process does once (the display connection, fonts) and reads every definition: it
        is the "first start" counter; the time is the mean of all. "connected ms" is the mean time
        until the window counted as connected. Aim: well under a second.
    */
    void coldStartToAConnectedMainWindow (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TempUserFolders folders;
        SimulatorProcess unit;

        if (const auto* failure = startUnitBeside (unit, folders))
        {
            state.SkipWithError (failure);
            return;
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement (dialogs);
        double firstStartMs = -1.0, connectedMsSum = 0.0;

        for (auto _ : state)
        {
            const auto startedAt = juce::Time::getMillisecondCounterHiRes();
            auto factory = std::make_unique<TestServiceFactory>();
            auto application = std::make_unique<BenchmarkApplication> (*factory, EmbeddedSkins::getEditorSkinArchive());
            application->initialise ({});

            const bool connected = runMessageLoopUntil ([&]
                                                        {
                                                            auto* window = application->getMainWindow();
                                                            return window != nullptr && window->isConnectedToUnit();
                                                        },
                                                        10000);
            connectedMsSum += juce::Time::getMillisecondCounterHiRes() - startedAt;

            const auto idleAt = connected ? lastBusyMoment (*application->getMainWindow(), *application->getSingletons()->getDeviceManager(), 120000)
                                          : std::nullopt;
            const auto elapsedMs = idleAt.value_or (juce::Time::getMillisecondCounterHiRes()) - startedAt;
            state.SetIterationTime (elapsedMs / 1000.0);

            if (firstStartMs < 0.0)
                firstStartMs = elapsedMs;

            // Quitting is not part of starting: the services go with the application.
            application->shutdown();
            application.reset();
            factory.reset();

            if (! connected || ! idleAt.has_value())
            {
                state.SkipWithError ("the main window did not connect to ostra-sim, or its start-up reads did not end");
                return;
            }
        }

        state.counters["first start ms"] = firstStartMs;
        state.counters["connected ms"] = connectedMsSum / (double) juce::jmax ((juce::int64) 1, (juce::int64) state.iterations());
        state.counters["raw echo us"] = UnitProcess::measureRawEchoMicros();
        state.counters["ping-pong us"] = UnitProcess::measureSocketPingPongMicros();
    }

    /** Starts the editor once and times its start-up reads (see below) in ms; empty when it failed. */
    std::optional<double> timeStartUpReads (bool clearCache)
    {
        TestServiceFactory factory;
        auto application = std::make_unique<BenchmarkApplication> (factory, EmbeddedSkins::getEditorSkinArchive());
        application->initialise ({});

        // The definitions cache is looked at only once the unit has answered, after this.
        auto& container = *application->getSingletons();

        if (clearCache)
            for (const auto& file : juce::File (container.getSettings()->effectDefsDir).findChildFiles (juce::File::findFiles, false, "*.cache"))
                file.deleteFile();

        auto& window = *application->getMainWindow();
        auto& deviceManager = *container.getDeviceManager();
        const bool connected = runMessageLoopUntil ([&] { return window.isConnectedToUnit(); }, 10000);
        const auto connectedAt = juce::Time::getMillisecondCounterHiRes();
        const auto lastBusy = connected ? lastBusyMoment (window, deviceManager, 120000) : std::nullopt;
        application->shutdown();

        if (! lastBusy.has_value())
            return std::nullopt;

        return *lastBusy - connectedAt;
    }

    /*  What the player waits for once the window is connected: the start-up reads, with the progress
        bar up. Timed from the connection until the editor last had something queued for the unit or
        a window action running (the reads end one after another: the last busy moment before half a
        second of quiet). Arg 0: a first start, nothing cached, so every parameter definition, the
        cabinet names and the preset names are read from the unit; arg 1: a later start, the
        definitions taken from the cache on disk and the names read as the settings ask. The unit is
        ostra-sim, a process of its own.
    */
    void startUpReadsOfNamesAndDefinitions (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TempUserFolders folders;
        SimulatorProcess unit;
        const bool cached = state.range (0) != 0;

        if (const auto* failure = startUnitBeside (unit, folders))
        {
            state.SkipWithError (failure);
            return;
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement (dialogs);

        // A later start finds what the first one cached.
        if (cached && ! timeStartUpReads (true).has_value())
        {
            state.SkipWithError ("the first start's reads did not end");
            return;
        }

        for (auto _ : state)
        {
            const auto elapsedMs = timeStartUpReads (! cached);

            if (! elapsedMs.has_value())
            {
                state.SkipWithError ("the main window did not connect, or its start-up reads did not end");
                return;
            }

            state.SetIterationTime (*elapsedMs / 1000.0);
        }

        state.SetLabel (cached ? "definitions cached" : "first start, nothing cached");
        state.counters["raw echo us"] = UnitProcess::measureRawEchoMicros();
        state.counters["ping-pong us"] = UnitProcess::measureSocketPingPongMicros();
    }
} // namespace

BENCHMARK (coldStartToAConnectedMainWindow)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (startUpReadsOfNamesAndDefinitions)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
