#include <benchmark/benchmark.h>

#include "app/MainAppWindow.h"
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
#include "support/X11TestDisplay.h"

#include <cstdlib>

#include <sys/resource.h>

// The running editor's own costs once it is up: the heartbeat every 33 ms and the memory it holds.
// The unit is ostra-sim, a process of its own, as a player's would be a device of its own.

namespace
{
    /** The editor's application with the framework's quit left out. */
    class SessionApplication : public VarnEditApplication
    {
    public:
        using VarnEditApplication::VarnEditApplication;

    protected:
        void quitFramework() override {}
    };

    /** The CPU time (user and system) this process has used so far, in seconds. */
    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    }

    /** The resident memory of this process in kB (VmRSS of /proc/self/status), or -1. */
    double residentKilobytes()
    {
        juce::StringArray lines;
        juce::File ("/proc/self/status").readLines (lines);

        for (const auto& line : lines)
            if (line.startsWith ("VmRSS:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();

        return -1.0;
    }

    /**
        The whole editor in temporary user folders, with ostra-sim started beside it when asked. JUCE
        lives exactly as long as the session.
    */
    struct EditorSession
    {
        explicit EditorSession (bool withUnit)
        {
            ::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1);
            MidiPortLayer::setSystemPortsEnabled (false);
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

            if (withUnit)
            {
                if (! SimulatorProcess::find().existsAsFile()
                    || ! unit.process.start (juce::StringArray { SimulatorProcess::find().getFullPathName() }, 0)
                    || ! runMessageLoopUntil ([] { return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, "status", 500).has_value(); }, 10000))
                {
                    failure = "ostra-sim did not start";
                    return;
                }
            }

            application = std::make_unique<SessionApplication> (factory, EmbeddedSkins::getEditorSkinArchive());
            application->initialise ({});

            if (withUnit && ! runMessageLoopUntil ([this] { return application->getMainWindow()->isConnectedToUnit(); }, 10000))
                failure = "the main window did not connect to ostra-sim";

            // Whatever connection brings with it (the first reads, the first paints) is over.
            runMessageLoopFor (2000);
        }

        ~EditorSession()
        {
            if (application != nullptr)
                application->shutdown();

            application.reset();
            ::unsetenv ("OSTRA_USER_ROOT");
        }

        // Made before JUCE connects to the display, which looks its atoms up once (X11TestDisplay.h).
        bool windowManagerAtoms = ensureWindowManagerAtoms();
        juce::ScopedJuceInitialiser_GUI juce;
        TempUserFolders folders;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        SimulatorProcess unit;
        TestServiceFactory factory;
        std::unique_ptr<SessionApplication> application;
        const char* failure = nullptr;
    };

    /*  One heartbeat of the main window (events, ports, the device-operation pump, polling, window
        actions), called directly, with nothing plugged in (arg 0) and connected to ostra-sim (arg 1).
        It runs every 33 ms on the message thread, so it must cost far less than that.
    */
    void heartbeatTick (benchmark::State& state)
    {
        EditorSession session (state.range (0) != 0);

        if (session.failure != nullptr)
        {
            state.SkipWithError (session.failure);
            return;
        }

        auto& window = *session.application->getMainWindow();

        for (auto _ : state)
            window.timerCallback();
    }

    /*  The resident memory of the editor's process with its main window up and connected to the unit
        (the process holds the editor only: the unit runs in its own).
    */
    void memoryOfTheConnectedEditor (benchmark::State& state)
    {
        for (auto _ : state)
        {
            EditorSession session (true);

            if (session.failure != nullptr)
            {
                state.SkipWithError (session.failure);
                return;
            }

            state.counters["RSS MB"] = residentKilobytes() / 1024.0;
        }
    }
    /*  The whole editor at rest: connected to ostra-sim, nothing asked of it, its main window's
        heartbeat, the polling thread (the block list every 750 ms, the block states every 500 ms) and
        the engine running as they do for the player. The CPU time of the editor's process over ten
        seconds of its message loop, as a percentage of one core. Aim: under 1 %.
    */
    void idleConnectedEditor (benchmark::State& state)
    {
        EditorSession session (true);

        if (session.failure != nullptr)
        {
            state.SkipWithError (session.failure);
            return;
        }

        // The start-up reads (every definition on a first start) are over: nothing queued, no window action, for a second.
        auto& window = *session.application->getMainWindow();
        auto& deviceManager = *session.application->getSingletons()->getDeviceManager();
        auto lastBusy = juce::Time::getMillisecondCounterHiRes();

        if (! runMessageLoopUntil ([&]
                                   {
                                       const auto now = juce::Time::getMillisecondCounterHiRes();

                                       if (! deviceManager.getOperationQueue().isEmpty() || window.getCurrentAction() != MainAppWindow::noAction)
                                           lastBusy = now;

                                       return now - lastBusy >= 1000.0;
                                   },
                                   120000))
        {
            state.SkipWithError ("the start-up reads did not end");
            return;
        }

        double percent = 0.0;

        for (auto _ : state)
        {
            const auto cpuBefore = processCpuSeconds();
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            runMessageLoopFor (10000);
            const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            percent = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
        }

        state.counters["CPU % of a core"] = percent;
    }
} // namespace

BENCHMARK (idleConnectedEditor)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (heartbeatTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (memoryOfTheConnectedEditor)->Unit (benchmark::kMillisecond)->Iterations (1);
