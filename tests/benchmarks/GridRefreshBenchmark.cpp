#include <benchmark/benchmark.h>

#include "pages/GridTestSupport.h"

namespace
{
    /** A grid with a block in every cell of rows 0 to 4, each fed by its left neighbour; the preset number tells two apart. */
    void storeFullGrid (GridModel& model, int presetNumber)
    {
        std::vector<std::array<int, 3>> cells;
        int shunt = 1024;

        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 14; ++c)
                cells.push_back ({ c * 6 + r, shunt++, c > 0 ? 1 << r : 0 });

        model.setGrid (cells, {}, presetNumber);
    }

    /*  What the player waits for after choosing another preset: the grid page notices the new block
        list on its refresh tick and rebuilds all 84 tiles and their cables from it. Aim: far below
        one 33 ms heartbeat tick.
    */
    void refreshTheGridAfterAPresetChange (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        GridPageParts parts;

        if (! parts.skinLoaded)
        {
            state.SkipWithError ("the editor skin did not load");
            return;
        }

        GridModel model;
        auto page = parts.makePage (&model);
        int preset = 0;

        for (auto _ : state)
        {
            storeFullGrid (model, ++preset % 2);
            page->refreshTick();
            benchmark::DoNotOptimize (page->getCables().size());
        }
    }

    /*  The tick of an unchanged preset: the device model's two change counts read, nothing copied or compared. */
    void refreshAnUnchangedGrid (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        GridPageParts parts;
        GridModel model;
        storeFullGrid (model, 1);
        auto page = parts.makePage (&model);
        page->refreshTick();

        for (auto _ : state)
            page->refreshTick();
    }
}

BENCHMARK (refreshTheGridAfterAPresetChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshAnUnchangedGrid)->Unit (benchmark::kMicrosecond);
