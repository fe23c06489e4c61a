#include <benchmark/benchmark.h>

#include "librarian/BrowserWorkerThread.h"
#include "support/BrowserScanFiles.h"

#include <juce_core/juce_core.h>

#include <map>

namespace
{
    /** A folder of small files in 20 sub-folders, made once and kept for the run. */
    const juce::File& makeTree (const juce::String& name, int count, const juce::MemoryBlock& bytes, const char* extension)
    {
        struct Trees
        {
            ~Trees()
            {
                for (auto& [key, folder] : folders)
                    folder.deleteRecursively();
            }

            std::map<juce::String, juce::File> folders;
        };

        static Trees trees;
        auto& folder = trees.folders[name];

        if (folder == juce::File())
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostra-scan-" + name, {});

            for (int i = 0; i < count; ++i)
                BrowserScanFiles::write (folder.getChildFile ("d" + juce::String (i % 20) + "/f" + juce::String (i) + extension), bytes);
        }

        return folder;
    }

    /** One whole scan of the tree, as the folder-scan dialog runs it, until its entries are taken. */
    void scanTree (benchmark::State& state, const juce::File& folder, int kind, int expected)
    {
        BrowserWorkerThread worker;
        worker.setDeviceModel (18);
        worker.setKind (kind);
        worker.setJob ({ folder.getFullPathName() }, true, true);

        for (auto _ : state)
        {
            worker.startThread();
            worker.waitForThreadToExit (-1);
            juce::OwnedArray<BrowserEntry> entries;
            worker.takeResults (entries);

            if (entries.size() != expected)
                state.SkipWithError ("the scan did not find every file");
        }

        state.SetItemsProcessed (state.iterations() * expected);
    }
} // namespace

/** 10,000 ".ir" files: the walk, the reads and the entries, per file. */
static void BM_BrowserScan10000IrFiles (benchmark::State& state)
{
    scanTree (state, makeTree ("ir", 10000, BrowserScanFiles::irFile ("Cab"), ".ir"), 1, 10000);
}
BENCHMARK (BM_BrowserScan10000IrFiles)->Unit (benchmark::kMillisecond)->UseRealTime();

/** 10,000 single-preset ".syx" files of the unit's own size (24,680 bytes each): each read, classified and named. */
static void BM_BrowserScan10000Presets (benchmark::State& state)
{
    scanTree (state, makeTree ("presets", 10000, BrowserScanFiles::realSizePresetDump ("Preset"), ".syx"), 0, 10000);
}
BENCHMARK (BM_BrowserScan10000Presets)->Unit (benchmark::kMillisecond)->UseRealTime();

/*  The player's Cancel in the middle of a scan of 10,000 single-preset ".syx" files: from the
    worker being asked to stop (as the dialog's Cancel asks it) until its thread has ended and the
    dialog can show "Scan Canceled.". The worker stops after the file it is reading.
*/
static void BM_BrowserScanCancel (benchmark::State& state)
{
    const auto& folder = makeTree ("presets", 10000, BrowserScanFiles::realSizePresetDump ("Preset"), ".syx");
    BrowserWorkerThread worker;
    worker.setDeviceModel (18);
    worker.setKind (0);
    worker.setJob ({ folder.getFullPathName() }, true, true);

    for (auto _ : state)
    {
        worker.clearResults();
        worker.startThread();

        // Well into the scan: some entries found, most files still to read.
        while (worker.getNumResults() < 100 && worker.isThreadRunning())
            juce::Thread::sleep (1);

        if (! worker.isThreadRunning())
        {
            state.SkipWithError ("the scan ended before it could be cancelled");
            break;
        }

        const auto askedAt = juce::Time::getMillisecondCounterHiRes();
        worker.signalThreadShouldExit();
        worker.waitForThreadToExit (-1);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - askedAt) / 1000.0);
    }
}
BENCHMARK (BM_BrowserScanCancel)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
