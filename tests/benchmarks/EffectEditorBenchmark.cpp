#include <benchmark/benchmark.h>

#include "device/SimulatedJobFixture.h"
#include "pages/EffectEditorTestSupport.h"

namespace
{
    /*  What the player waits for after selecting a block in the grid: the block editor page finds the
        effect type's layout, chooses the variant and tabs and creates every control of the first tab,
        each bound to its parameter. One run per effect type (the argument); types without a block of
        their own are skipped. Aim: well below 100 ms for the fullest page.
    */
    void openABlockPage (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        EditorParts parts;

        if (! parts.skinLoaded)
        {
            state.SkipWithError ("the editor skin did not load");
            return;
        }

        const auto effectType = (int32_t) state.range (0);
        const auto blockId = firstBlockOfType (effectType);

        if (blockId == 0 || parts.layouts.findLayoutById (effectType) == nullptr)
        {
            state.SkipWithError ("no block or no layout of this effect type");
            return;
        }

        // The device model of a connected unit with firmware 12.00, whose layouts the pages follow.
        OstraWithIdentity model { CorvaDeviceManager::Services() };
        auto page = parts.makePage (&model, nullptr);
        juce::String name;
        getEffectTypeName (effectType, name);
        state.SetLabel (name.toStdString());

        for (auto _ : state)
        {
            page->showBlock (blockId, false);
            benchmark::DoNotOptimize (page->getNumPageControls());
            page->showBlock (0, false);
        }

        page.reset();
    }
} // namespace

BENCHMARK (openABlockPage)->DenseRange (0, 58)->Unit (benchmark::kMillisecond);
