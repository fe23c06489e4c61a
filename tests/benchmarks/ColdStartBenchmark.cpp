#include <benchmark/benchmark.h>

#include "app/MainAppWindow.h"
#include "app/VarnEditApplication.h"
#include "comm/MidiPortLayer.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/SimulatorProcess.h"
#include "support/TempUserFolders.h"
#include "support/TestServiceFactory.h"

#include <cstdlib>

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

    /*  What the player waits for when starting the editor with the unit plugged in: the services and
        the embedded skin, the main window with its pages, and the heartbeat opening the unit's ports
        until the window counts as connected. The unit is ostra-sim, a process of its own. Aim: well
        under a second.
    */
    void coldStartToAConnectedMainWindow (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TempUserFolders folders;
        const auto simulator = SimulatorProcess::find();

        if (! simulator.existsAsFile())
        {
            state.SkipWithError ("no ostra-sim in the build folder");
            return;
        }

        ::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1);
        MidiPortLayer::setSystemPortsEnabled (false);
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

        SimulatorProcess unit;

        if (! unit.process.start (juce::StringArray { simulator.getFullPathName() }, 0))
        {
            state.SkipWithError ("ostra-sim did not start");
            return;
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement (dialogs);

        for (auto _ : state)
        {
            TestServiceFactory factory;
            auto application = std::make_unique<BenchmarkApplication> (factory, EmbeddedSkins::getEditorSkinArchive());
            application->initialise ({});

            const bool connected = runMessageLoopUntil ([&]
                                                        {
                                                            auto* window = application->getMainWindow();
                                                            return window != nullptr && window->isConnectedToUnit();
                                                        },
                                                        10000);

            state.PauseTiming();
            application->shutdown();
            application.reset();
            state.ResumeTiming();

            if (! connected)
            {
                state.SkipWithError ("the main window did not connect to ostra-sim");
                return;
            }
        }
    }
} // namespace

BENCHMARK (coldStartToAConnectedMainWindow)->Unit (benchmark::kMillisecond)->Iterations (5);
