#include <benchmark/benchmark.h>

#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "app/OstraSingletonContainer.h"
#include "app/VarnEditApplication.h"
#include "app/WindowRepaintPump.h"
#include "comm/MidiPortLayer.h"
#include "device/OstraDeviceManager.h"
#include "pages/tools/TunerContent.h"
#include "sim/SimulatedControlSocket.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/SimulatorProcess.h"
#include "support/TempUserFolders.h"
#include "support/TestServiceFactory.h"
#include "support/X11TestDisplay.h"

#include <cstdlib>
#include <ctime>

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

    /** The processor time of this process (every thread), in seconds. */
    double processSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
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

            // Whatever connection brings with it (the start-up reads, the first paints) is over: the
            // editor has had nothing queued for the unit and no window action running for a second.
            if (withUnit && failure == nullptr && ! waitUntilAtRest())
                failure = "the start-up reads did not end";

            runMessageLoopFor (1000);
        }

        bool waitUntilAtRest()
        {
            auto& window = *application->getMainWindow();
            auto& deviceManager = *application->getSingletons()->getDeviceManager();
            auto lastBusy = juce::Time::getMillisecondCounterHiRes();

            return runMessageLoopUntil ([&]
                                        {
                                            const auto now = juce::Time::getMillisecondCounterHiRes();

                                            if (! deviceManager.getOperationQueue().isEmpty() || window.getCurrentAction() != MainAppWindow::noAction)
                                                lastBusy = now;

                                            return now - lastBusy >= 1000.0;
                                        },
                                        120000);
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

    /*  The editor while the tuner shows (opened as its menu command does), connected to ostra-sim:
        the tuner asks for its five readings on every heartbeat and repaints what their answers
        change. "CPU %" is the processor time of the editor's process (every thread; the unit runs in
        its own) as a share of one core over three seconds; "frames/s" the frames the repaint pump
        painted a second, about one a heartbeat at most (a frame timer would paint a hundred).
    */
    void theTunerShowing (benchmark::State& state)
    {
        EditorSession session (true);

        if (session.failure != nullptr)
        {
            state.SkipWithError (session.failure);
            return;
        }

        auto& window = *session.application->getMainWindow();
        auto* pump = session.application->getRepaintPump();
        auto* tuner = dynamic_cast<TunerContent*> (window.getMainContent()->getPage (MainContentComponent::tuner));
        juce::ApplicationCommandTarget::InvocationInfo openTuner (1301);
        openTuner.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;

        if (pump == nullptr || tuner == nullptr || ! session.application->getSingletons()->getCommandTarget()->perform (openTuner)
            || ! runMessageLoopUntil ([tuner] { return tuner->isShowing() && tuner->getNoteText().trim().isNotEmpty(); }, 10000))
        {
            state.SkipWithError ("the tuner did not show the unit's reading");
            return;
        }

        for (auto _ : state)
        {
            const auto framesBefore = pump->getFramesPainted();
            const auto processBefore = processSeconds();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            runMessageLoopFor (3000);
            const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

            state.SetIterationTime (wallSeconds);
            state.counters["CPU %"] = 100.0 * (processSeconds() - processBefore) / wallSeconds;
            state.counters["frames/s"] = (pump->getFramesPainted() - framesBefore) / wallSeconds;
        }

        tuner->close();
    }
} // namespace

BENCHMARK (heartbeatTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (memoryOfTheConnectedEditor)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (theTunerShowing)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
