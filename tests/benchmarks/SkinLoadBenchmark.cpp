#include <benchmark/benchmark.h>

#include "skin/EmbeddedSkins.h"
#include "skin/OstraSkinManager.h"

namespace
{
    /*  What the editor does once at start-up before its first window can show: open the
        built-in skin archive, check its component file and decode every image, drawing and
        font it holds. The player waits for all of it; aim: under 150 ms.
    */
    void loadTheEditorSkin (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto archive = EmbeddedSkins::getEditorSkinArchive();

        for (auto _ : state)
        {
            OstraSkinManager skin;
            const auto result = skin.loadSkinArchive (archive.data, archive.size);

            if (result.failed())
            {
                state.SkipWithError (result.getErrorMessage().toRawUTF8());
                break;
            }

            benchmark::DoNotOptimize (skin.getNumImages());
        }
    }
}

BENCHMARK (loadTheEditorSkin)->Unit (benchmark::kMillisecond);
