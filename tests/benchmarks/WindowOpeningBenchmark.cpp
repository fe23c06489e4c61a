#include <benchmark/benchmark.h>

#include "UnitProcessRig.h"

#include "app/CorvaCommandTarget.h"
#include "app/MainAppWindow.h"
#include "app/MainContentComponent.h"
#include "app/OstraSingletonContainer.h"
#include "app/VarnEditApplication.h"
#include "app/WindowRepaintPump.h"
#include "device/OstraDeviceManager.h"
#include "files/PresetCabBundleExport.h"
#include "files/PresetCabBundleImport.h"
#include "librarian/VarnManageDialog.h"
#include "online/FakeExchange.h"
#include "online/VarnChangeWindow.h"
#include "pages/editor/EffectEditorContent.h"
#include "pages/grid/GridUnitContent.h"
#include "pages/tools/PresetLevelingWindow.h"
#include "pages/setlists/SongSetListDlg.h"
#include "pages/setlists/SongSetListThread.h"
#include "pages/tools/TunerContent.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "support/TestServiceFactory.h"
#include "support/X11TestDisplay.h"
#include "utility/NorvaneBotDialog.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

/*  What the player waits for when opening each window of the editor: the whole editor (as the
    program builds it) connected to a full unit, ostra-sim as its own process, its start-up reads
    done (512 preset names, every cabinet slot). Each opening is timed from the command, as a menu
    item runs it, until the window shows, has been painted once, and every read from the unit it
    started has ended (the editor then stays quiet with the unit for 300 ms; the wait ends at the
    last busy moment). The counters split the time: "shown ms" until the window is visible (for
    the windows that show only after their reads, those reads too), "paint ms" the one paint of the
    window, "reads ms" until its last read ended (0 when it read nothing after showing).
*/

namespace
{
    class WindowBenchApplication : public VarnEditApplication
    {
    public:
        using VarnEditApplication::VarnEditApplication;

    protected:
        void quitFramework() override {}
    };

    /** One folder for every window benchmark's user files: after the first, the editor starts from its cache. */
    const TempUserFolders& sharedFolders()
    {
        static TempUserFolders folders;
        return folders;
    }

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    /** The processor time this thread has used, in ms: set beside a wall time, what of it was work. */
    double threadCpuMs()
    {
        timespec t {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    /** How long this thread has waited for a processor while ready to run, in ms (the kernel's count; 0 where it keeps none). */
    double threadRunQueueWaitMs()
    {
        std::ifstream stats ("/proc/thread-self/schedstat");
        double onCpuNs = 0.0, waitingNs = 0.0;
        stats >> onCpuNs >> waitingNs;
        return stats ? waitingNs / 1.0e6 : 0.0;
    }

    /** Turns the message loop until condition holds; false at the time-out. */
    bool turnLoopUntil (const std::function<bool()>& condition, double timeoutMs)
    {
        return runMessageLoopUntil (condition, (int) timeoutMs);
    }

    /**
        The whole editor with its main window connected to ostra-sim, in the shared user folders, and
        the exchange on 127.0.0.1 as the service address (nothing this benchmark starts reaches out).
        JUCE lives exactly as long as the editor.
    */
    struct ConnectedEditor
    {
        ConnectedEditor()
        {
            ::setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", exchange.getBaseAddress().toRawUTF8(), 1);
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

            if ((failure = UnitProcess::startBeside (unit, sharedFolders())) != nullptr)
                return;

            application = std::make_unique<WindowBenchApplication> (factory, EmbeddedSkins::getEditorSkinArchive());
            application->initialise ({});

            if (! turnLoopUntil ([this] { return window().isConnectedToUnit(); }, 15000))
                failure = "the main window did not connect to ostra-sim";
            else if (settle ({}, 1000.0, 180000.0) < 0.0)
                failure = "the start-up reads did not end";
            else if (! isFull())
                failure = "the start-up reads did not read every preset name and cabinet slot";
        }

        ~ConnectedEditor()
        {
            if (application != nullptr)
                application->shutdown();

            application.reset();
            ::unsetenv ("OSTRA_USER_ROOT");
            ::setenv ("OSTRA_ONLINE_SERVICE_ADDRESS", "http://127.0.0.1:9/", 1);
        }

        MainAppWindow& window() const { return *application->getMainWindow(); }
        MainContentComponent& content() const { return *window().getMainContent(); }
        OstraSingletonContainer& services() const { return *application->getSingletons(); }
        OstraDeviceManager& deviceManager() const { return *services().getDeviceManager(); }

        template <typename Page>
        Page* page (MainContentComponent::PageSlot slot) const
        {
            return dynamic_cast<Page*> (content().getPage (slot));
        }

        /** Runs a command as a menu item does. */
        void perform (int commandId) const
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            services().getCommandTarget()->perform (info);
        }

        /** Whether the editor works with the unit: an operation queued, a window action, or busyToo. */
        bool isBusy (const std::function<bool()>& busyToo) const
        {
            return ! deviceManager().getOperationQueue().isEmpty() || window().getCurrentAction() != MainAppWindow::noAction
                || (busyToo && busyToo());
        }

        /** Turns the loop until the editor has been quiet for quietMs; the last busy moment, or -1 at the time-out. */
        double settle (const std::function<bool()>& busyToo, double quietMs = 300.0, double timeoutMs = 60000.0) const
        {
            auto lastBusy = now();

            if (! turnLoopUntil ([&]
                                 {
                                     if (isBusy (busyToo))
                                         lastBusy = now();

                                     return now() - lastBusy >= quietMs;
                                 },
                                 timeoutMs))
                return -1.0;

            return lastBusy;
        }

        /** 512 preset names and every cabinet slot of the user bank read. */
        bool isFull() const
        {
            juce::StringArray presets, cabs;
            juce::Array<uint32_t> values, ids;
            deviceManager().getPresetNameList (presets, false);
            deviceManager().getCabNameList (2, cabs, values, ids);
            return presets.size() == 512 && cabs.size() == 1024;
        }

        bool windowManagerAtoms = ensureWindowManagerAtoms(); // before JUCE connects to the display
        juce::ScopedJuceInitialiser_GUI juce;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement replacement { dialogs };
        FakeExchange exchange;
        SimulatorProcess unit;
        TestServiceFactory factory;
        std::unique_ptr<WindowBenchApplication> application;
        const char* failure = nullptr;
    };

    /** A window as the benchmark opens and closes it. */
    struct WindowCase
    {
        const char* name;
        std::function<void (ConnectedEditor&)> open;
        /** The window's component once it shows, else null. */
        std::function<juce::Component* (ConnectedEditor&)> shown;
        std::function<void (ConnectedEditor&)> close;
        /** What the window runs of its own besides the device operations (a worker thread); may be empty. */
        std::function<bool (ConnectedEditor&)> busy = {};
        /** Done once, untimed, before the first opening; a failure's text or null. */
        std::function<const char* (ConnectedEditor&)> prepare = {};
    };

    juce::Component* ifVisible (juce::Component* component) { return component != nullptr && component->isVisible() ? component : nullptr; }

    template <typename Page>
    WindowCase commandPage (const char* name, int command, MainContentComponent::PageSlot slot, std::function<void (ConnectedEditor&)> close)
    {
        return { name, [command] (ConnectedEditor& e) { e.perform (command); },
                 [slot] (ConnectedEditor& e) { return ifVisible (e.page<Page> (slot)); }, std::move (close) };
    }

    void hidePopups (ConnectedEditor& e) { e.content().hidePopups (false, false); }

    /** Exports the current preset's bundle into the shared folder once: the file the import opens. */
    juce::File bundleFile() { return sharedFolders().getRoot().getChildFile ("bench.kelBundle"); }

    const char* exportABundle (ConnectedEditor& e)
    {
        e.perform (1005);
        auto* dialog = e.page<PresetCabBundleExport> (MainContentComponent::bundleExportDialog);

        if (dialog == nullptr || ! turnLoopUntil ([dialog] { return dialog->isVisible(); }, 30000))
            return "the bundle export dialog did not open";

        e.dialogs.fileChoiceAnswer = bundleFile();
        bool written = false;
        dialog->exportBundle ([&written] (bool ok) { written = ok; });
        e.dialogs.fileChoiceAnswer.reset();
        dialog->close();
        return written && bundleFile().existsAsFile() ? nullptr : "no bundle was written";
    }

    const std::vector<WindowCase>& windowCases()
    {
        using Slot = MainContentComponent::PageSlot;

        static const std::vector<WindowCase> cases {
            commandPage<VarnManageDialog> ("Manage Presets (512)", 1302, Slot::managerDialog, hidePopups),
            commandPage<VarnManageDialog> ("Manage Cabs (1024 user slots)", 1303, Slot::managerDialog, hidePopups),
            commandPage<juce::Component> ("Change Preset picker (512)", 1117, Slot::picker, hidePopups),
            commandPage<PresetCabBundleExport> ("Export Preset+Cab Bundle", 1005, Slot::bundleExportDialog,
                                                [] (ConnectedEditor& e) { e.page<PresetCabBundleExport> (Slot::bundleExportDialog)->close(); }),
            { "Import Preset+Cab Bundle",
              [] (ConnectedEditor& e) { e.services().getCommandTarget()->openFile (bundleFile(), true); },
              [] (ConnectedEditor& e) { return ifVisible (e.page<PresetCabBundleImport> (Slot::bundleImportDialog)); },
              [] (ConnectedEditor& e) { e.page<PresetCabBundleImport> (Slot::bundleImportDialog)->close(); },
              {},
              exportABundle },
            { "Sets/Songs",
              [] (ConnectedEditor& e) { e.perform (2547); },
              [] (ConnectedEditor& e) { return ifVisible (e.page<SongSetListDlg> (Slot::setlistDialog)); },
              [] (ConnectedEditor& e) { e.content().closeToolPage (CommandPageActions::ToolPage::setlists); },
              [] (ConnectedEditor& e)
              {
                  auto* dialog = e.page<SongSetListDlg> (Slot::setlistDialog);
                  return dialog != nullptr && dialog->getWorker() != nullptr && dialog->getWorker()->isThreadRunning();
              } },
            commandPage<juce::Component> ("Foot-controller layout editor", 2406, Slot::switchEditor, [] (ConnectedEditor& e) { e.perform (2406); }),
            commandPage<juce::Component> ("Per-preset switch editor", 2513, Slot::perPresetSwitchEditor, [] (ConnectedEditor& e) { e.perform (2513); }),
            commandPage<TunerContent> ("Tuner", 1301, Slot::tuner,
                                       [] (ConnectedEditor& e) { e.content().closeToolPage (CommandPageActions::ToolPage::tuner); }),
            commandPage<PresetLevelingWindow> ("Preset Leveling", 2515, Slot::levelingWindow, [] (ConnectedEditor& e) { e.perform (2515); }),
            commandPage<VarnChangeWindow> ("Varn-Change exchange (local server)", 1310, Slot::exchangeWindow,
                                           [] (ConnectedEditor& e) { e.page<VarnChangeWindow> (Slot::exchangeWindow)->closeButtonPressed(); }),
            commandPage<juce::Component> ("Preferences", 1400, Slot::preferences, [] (ConnectedEditor& e) { e.content().hidePopups (true, false); }),
            commandPage<juce::Component> ("Quick Build", 2405, Slot::quickBuild, [] (ConnectedEditor& e) { e.perform (2405); }),
            commandPage<juce::Component> ("Scene Manager", 2407, Slot::sceneManager, [] (ConnectedEditor& e) { e.perform (2407); }),
            commandPage<juce::Component> ("Performance Controls", 2514, Slot::performControls, [] (ConnectedEditor& e) { e.perform (2514); }),
        };

        return cases;
    }

    /** Paints the window once into an image of its size, as its first repaint does. */
    void paintOnce (juce::Component& component)
    {
        juce::Image frame (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (frame);
        component.paintEntireComponent (g, false);
    }

    void openWindow (benchmark::State& state)
    {
        const auto& window = windowCases()[(size_t) state.range (0)];
        state.SetLabel (window.name);
        ConnectedEditor editor;

        if (editor.failure != nullptr)
        {
            state.SkipWithError (editor.failure);
            return;
        }

        if (window.prepare)
        {
            if (const auto* failure = window.prepare (editor))
            {
                state.SkipWithError (failure);
                return;
            }

            editor.settle ({});
        }

        const std::function<bool()> busy = window.busy ? std::function<bool()> ([&] { return window.busy (editor); }) : std::function<bool()>();
        double shownMs = 0.0, paintMs = 0.0, readsMs = 0.0, firstMs = -1.0, bestMs = std::numeric_limits<double>::max();

        for (auto _ : state)
        {
            const auto startedAt = now();
            window.open (editor);
            juce::Component* shown = nullptr;

            if (! turnLoopUntil ([&] { return (shown = window.shown (editor)) != nullptr; }, 60000))
            {
                state.SkipWithError ("the window did not show");
                return;
            }

            const auto shownAt = now();
            const auto paintCpuFrom = threadCpuMs();
            paintOnce (*shown);
            const auto paintedAt = now();
            const auto paintCpuMs = threadCpuMs() - paintCpuFrom;
            const auto lastBusy = editor.settle (busy);

            if (lastBusy < 0.0)
            {
                state.SkipWithError ("the window's reads did not end");
                return;
            }

            const auto endedAt = juce::jmax (paintedAt, lastBusy);
            state.SetIterationTime ((endedAt - startedAt) / 1000.0);
            shownMs += shownAt - startedAt;
            paintMs += paintedAt - shownAt;
            readsMs += juce::jmax (0.0, lastBusy - paintedAt);
            bestMs = juce::jmin (bestMs, endedAt - startedAt);

            if (firstMs < 0.0)
            {
                firstMs = endedAt - startedAt;
                state.counters["first shown ms"] = shownAt - startedAt;
                state.counters["first paint ms"] = paintedAt - shownAt;
                state.counters["first paint cpu ms"] = paintCpuMs;
            }

            window.close (editor);

            if (! turnLoopUntil ([&] { return window.shown (editor) == nullptr; }, 10000) || editor.settle ({}) < 0.0)
            {
                state.SkipWithError ("the window did not close");
                return;
            }
        }

        const auto runs = (double) juce::jmax<int64_t> (1, state.iterations());
        state.counters["shown ms"] = shownMs / runs;
        state.counters["paint ms"] = paintMs / runs;
        state.counters["reads ms"] = readsMs / runs;
        state.counters["best ms"] = bestMs;
        state.counters["first ms"] = firstMs;
    }

    /*  Norvane-Bot, which runs modally: from the command until its panel shows (the utility skin
        loaded, the panel built, the editor's ports handed over) and has been painted once. Closing
        it gives the ports back; that is not timed.
    */
    void openNorvaneBot (benchmark::State& state)
    {
        ConnectedEditor editor;

        if (editor.failure != nullptr)
        {
            state.SkipWithError (editor.failure);
            return;
        }

        /** Watches for the panel once the utility's window shows, paints it once and closes it. */
        struct Watcher : juce::Timer
        {
            explicit Watcher (ConnectedEditor& e) : editor (e) {}

            void timerCallback() override
            {
                auto* panel = editor.content().getFirmwareUtility();

                if (panel == nullptr || ! panel->isShowing() || closed)
                    return;

                shownAt = now();
                paintOnce (*panel);
                paintedAt = now();
                closed = true;

                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (panel->getTopLevelComponent()))
                    dialog->exitModalState (0);
            }

            ConnectedEditor& editor;
            double shownAt = 0.0, paintedAt = 0.0;
            bool closed = false;
        };

        double paintMs = 0.0, firstMs = -1.0;

        for (auto _ : state)
        {
            Watcher watcher (editor);
            watcher.startTimer (1);
            const auto startedAt = now();
            editor.perform (1300);

            if (! turnLoopUntil ([&] { return watcher.closed && editor.content().getFirmwareUtility() == nullptr; }, 30000))
            {
                state.SkipWithError ("Norvane-Bot did not open and close");
                return;
            }

            watcher.stopTimer();
            state.SetIterationTime ((watcher.paintedAt - startedAt) / 1000.0);
            paintMs += watcher.paintedAt - watcher.shownAt;

            if (firstMs < 0.0)
                firstMs = watcher.paintedAt - startedAt;

            if (! turnLoopUntil ([&] { return editor.window().isConnectedToUnit(); }, 15000) || editor.settle ({}) < 0.0)
            {
                state.SkipWithError ("the editor did not take its ports back");
                return;
            }
        }

        state.counters["paint ms"] = paintMs / (double) juce::jmax<int64_t> (1, state.iterations());
        state.counters["first ms"] = firstMs;
    }

    /*  Clicking a block in the grid, as the player does: a press and a release on a tile through the
        main window's peer, timed from the press until the first frame the window paints once the
        block editor shows the block (the first change on the screen). The clicks go round the tiles
        that hold a block, a random 50 to 400 ms apart with the loop turning meanwhile, so that they
        fall at every moment of the heartbeat and of the polling. The counters give the median and the
        slowest, and how much of the slowest was the click's own handling.
    */
    void clickABlockInTheGrid (benchmark::State& state)
    {
        ConnectedEditor editor;

        if (editor.failure != nullptr)
        {
            state.SkipWithError (editor.failure);
            return;
        }

        auto* grid = editor.page<GridUnitContent> (MainContentComponent::blockGrid);
        auto* blockEditor = editor.page<EffectEditorContent> (MainContentComponent::blockEditor);
        auto* pump = editor.application->getRepaintPump();
        auto* peer = editor.window().getPeer();
        std::vector<MoxBlockComponent*> tiles;

        if (grid != nullptr)
            for (int row = 0; row < GridUnitContent::numRows; ++row)
                for (int column = 0; column < GridUnitContent::numColumns; ++column)
                    if (auto* tile = grid->getCell (row, column); tile != nullptr && tile->getBlockId() != 0 && tile->isShowing())
                        tiles.push_back (tile);

        if (blockEditor == nullptr || pump == nullptr || peer == nullptr || tiles.size() < 2)
        {
            state.SkipWithError ("no grid with two blocks, block editor or repaint pump");
            return;
        }

        juce::Random random (1);
        std::vector<double> times, cpuTimes;
        double slowestHandlingMs = 0.0, slowestMs = 0.0, slowestCpuMs = 0.0, slowestWaitMs = 0.0;
        auto eventTime = juce::Time::currentTimeMillis();
        size_t next = 0;

        const auto send = [&] (juce::Point<float> position, juce::ModifierKeys buttons)
        {
            eventTime += 60;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime);
        };

        for (auto _ : state)
        {
            auto* tile = tiles[next++ % tiles.size()];

            if (tile->getBlockId() == blockEditor->getBlockId())
                tile = tiles[next++ % tiles.size()];

            const auto blockId = tile->getBlockId();
            const auto position = editor.window().getLocalPoint (tile, tile->getLocalBounds().getCentre()).toFloat();
            send (position, {});
            runMessageLoopFor (50 + random.nextInt (350));

            const auto startedAt = now();
            const auto cpuFrom = threadCpuMs();
            const auto waitFrom = threadRunQueueWaitMs();
            send (position, juce::ModifierKeys::leftButtonModifier);
            send (position, {});
            const auto handledAt = now();
            int framesWhenShown = -1;

            if (! turnLoopUntil ([&]
                                 {
                                     if (framesWhenShown < 0 && blockEditor->getBlockId() == blockId)
                                         framesWhenShown = pump->getFramesPainted();

                                     return framesWhenShown >= 0 && pump->getFramesPainted() > framesWhenShown;
                                 },
                                 10000))
            {
                state.SkipWithError ("the clicked block's page did not reach the screen");
                return;
            }

            const auto elapsedMs = now() - startedAt;
            const auto cpuMs = threadCpuMs() - cpuFrom;
            const auto waitMs = threadRunQueueWaitMs() - waitFrom;
            state.SetIterationTime (elapsedMs / 1000.0);
            times.push_back (elapsedMs);
            cpuTimes.push_back (cpuMs);

            if (elapsedMs > slowestMs)
            {
                slowestMs = elapsedMs;
                slowestHandlingMs = handledAt - startedAt;
                slowestCpuMs = cpuMs;
                slowestWaitMs = waitMs;
            }
        }

        // Of the slowest click's wall time, the message thread's processor time is work of the
        // editor's own, "ready, no cpu" the wait for a processor of a loaded machine, and the rest
        // the thread asleep (on a lock, or on the window system's answer).
        const auto median = [] (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            return values.empty() ? 0.0 : values[values.size() / 2];
        };
        const auto medianMs = median (times), medianCpuMs = median (cpuTimes);
        state.counters["median ms"] = medianMs;
        state.counters["min ms"] = times.empty() ? 0.0 : *std::min_element (times.begin(), times.end());
        state.counters["max ms"] = slowestMs;
        state.counters["max: handling ms"] = slowestHandlingMs;
        state.counters["max: cpu ms"] = slowestCpuMs;
        state.counters["max: ready, no cpu ms"] = slowestWaitMs;
        state.counters["median cpu ms"] = medianCpuMs;
        state.counters["max cpu ms"] = cpuTimes.empty() ? 0.0 : *std::max_element (cpuTimes.begin(), cpuTimes.end());
        state.counters["clicks over 3x median"] = (double) std::count_if (times.begin(), times.end(), [&] (double t)
                                                                          { return t > 3.0 * medianMs; });
    }
} // namespace

BENCHMARK (clickABlockInTheGrid)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);
BENCHMARK (openWindow)->DenseRange (0, 14)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (openNorvaneBot)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
