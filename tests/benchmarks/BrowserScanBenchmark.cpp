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

/** 10,000 single-preset ".syx" files: each read, classified, unpacked and named. */
static void BM_BrowserScan10000Presets (benchmark::State& state)
{
    scanTree (state, makeTree ("presets", 10000, BrowserScanFiles::presetDump ("Preset"), ".syx"), 0, 10000);
}
BENCHMARK (BM_BrowserScan10000Presets)->Unit (benchmark::kMillisecond)->UseRealTime();
