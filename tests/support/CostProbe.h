#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Measures what a piece of work costs: the processor time the test process spent on it (all its
    threads; unlike the wall time it hardly grows when other processes load the machine) and how far
    the process's resident memory rose above where it stood before (the peak, not what stays held).
    For tests that check that a reader of outside data costs time and memory in proportion to its
    input: give them generous limits, or compare two sizes, since other threads of the test process
    count too.
*/
namespace CostProbe
{
    struct Cost
    {
        double seconds = 0.0;
        juce::int64 peakGrowthBytes = 0;
    };

    /** Runs the work on this thread and says what it cost. */
    Cost measure (const std::function<void()>& work);

    /** The process's resident memory now, in bytes. */
    juce::int64 residentBytes();

    constexpr juce::int64 mebibytes (juce::int64 count) noexcept { return count * 1024 * 1024; }
} // namespace CostProbe
