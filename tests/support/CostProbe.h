#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    What a piece of work costs, for tests that check that a reader of outside data or a loader
    costs memory and time in proportion to its input.

    Memory: how far the process's resident memory rose above where it stood before (the peak, not
    what stays held). Other threads of the test process count too, so give it generous limits.
    Under a sanitizer, whose shadow memory and quarantine swell the resident memory, the bytes its
    allocator hands out and takes back are counted instead.

    Time, only where the work cannot be counted (its cost lies in the framework's code, which the
    test cannot see into): measureGrowth compares the processor time this thread spends on an input
    and on one eight times larger. Processor time, unlike wall time, hardly grows when other
    processes load the machine; the quickest of three runs is taken (a loaded machine slows a run
    down, never speeds one up), and the smaller input is grown until it costs at least 50 ms, so
    that the two differ by far more than the clock's grain. A test never bounds the time itself:
    how fast the work is belongs in ostra-benchmarks.
*/
namespace CostProbe
{
    /** Runs the work on this thread and says how far the resident memory rose above where it stood. */
    juce::int64 peakGrowthBytes (const std::function<void()>& work);

    /** The process's resident memory now, in bytes. */
    juce::int64 residentBytes();

    constexpr juce::int64 mebibytes (juce::int64 count) noexcept { return count * 1024 * 1024; }

    /** What measureGrowth found. */
    struct Growth
    {
        /** The larger input is this many times the smaller. */
        static constexpr int sizeRatio = 8;

        int smallUnits = 0;
        int runsEach = 1; // how many times each timed run reads its input
        double smallSeconds = 0.0;
        double largeSeconds = 0.0;

        /**
            Whether the time grew by less than three times the sizes' ratio: a cost in proportion to
            the input takes about eight times as long for the larger one, a cost that grows with the
            square of the input sixty-four times.
        */
        bool isInProportion() const noexcept { return largeSeconds < 3.0 * sizeRatio * smallSeconds; }

        /** The figures, for a failure's message. */
        juce::String describe() const;
    };

    /** Makes the work for an input of the given size; the input is made outside the time measured. */
    using WorkOfSize = std::function<std::function<void()> (int units)>;

    /**
        The thread's processor time of the work for an input of units and for one sizeRatio times as
        large, each the quickest of three runs. Until the smaller input costs at least 50 ms it is
        doubled, as long as the larger stays within maxLargeUnits (the most the reader takes whole);
        beyond that both inputs are read more times in each run.
    */
    Growth measureGrowth (const WorkOfSize& workOfSize, int units, int maxLargeUnits);
} // namespace CostProbe
