#include "support/CostProbe.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define OSTRA_COST_PROBE_COUNTS_ALLOCATIONS 1
#endif
#endif

#if ! defined(OSTRA_COST_PROBE_COUNTS_ALLOCATIONS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define OSTRA_COST_PROBE_COUNTS_ALLOCATIONS 1
#endif

#if OSTRA_COST_PROBE_COUNTS_ALLOCATIONS
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's sanitizer runtime has the hooks but ships no header for them.
extern "C"
{
    int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t), void (*freeHook) (const volatile void*));
    size_t __sanitizer_get_allocated_size (const volatile void* pointer);
}
#endif
#endif

namespace
{
#if OSTRA_COST_PROBE_COUNTS_ALLOCATIONS
    // A sanitizer's allocator keeps shadow memory and a quarantine beside every block, so the
    // resident memory of a sanitized process says little about what the work holds: there the
    // bytes the allocator hands out and takes back are counted instead, through its hooks.
    std::atomic<juce::int64> liveBytes{ 0 };
    std::atomic<juce::int64> highestLiveBytes{ 0 };

    void noteAllocated (const volatile void*, size_t size)
    {
        const auto live = liveBytes.fetch_add ((juce::int64) size, std::memory_order_relaxed) + (juce::int64) size;
        auto highest = highestLiveBytes.load (std::memory_order_relaxed);

        while (live > highest && ! highestLiveBytes.compare_exchange_weak (highest, live, std::memory_order_relaxed))
        {
        }
    }

    void noteReleased (const volatile void* pointer)
    {
        liveBytes.fetch_sub ((juce::int64) __sanitizer_get_allocated_size (pointer), std::memory_order_relaxed);
    }

    const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (noteAllocated, noteReleased) != 0;
#endif

    /** A "VmRSS:"-style line of /proc/self/status, in bytes; 0 when it cannot be read. */
    juce::int64 readStatusBytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stoll (line.substr (std::strlen (field))) * 1024;

        return 0;
    }

    /** Sets the peak resident memory back to what is resident now (Linux 4.0 on). */
    void resetPeak()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }

    /** The quickest of three runs: a loaded machine slows a run down, never speeds one up. */
    double quickestOfThree (const std::function<void()>& work)
    {
        auto quickest = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            const auto started = threadSeconds();
            work();
            quickest = std::min (quickest, threadSeconds() - started);
        }

        return quickest;
    }

    constexpr double leastSmallSeconds = 0.05;
} // namespace

juce::int64 CostProbe::residentBytes()
{
    return readStatusBytes ("VmRSS:");
}

juce::int64 CostProbe::peakGrowthBytes (const std::function<void()>& work)
{
#if OSTRA_COST_PROBE_COUNTS_ALLOCATIONS
    if (hooksInstalled)
    {
        const auto before = liveBytes.load();
        highestLiveBytes.store (before);
        work();
        return juce::jmax ((juce::int64) 0, highestLiveBytes.load() - before);
    }
#endif

    resetPeak();
    const auto before = residentBytes();

    work();

    return juce::jmax ((juce::int64) 0, readStatusBytes ("VmHWM:") - before);
}

juce::String CostProbe::Growth::describe() const
{
    return juce::String (smallUnits) + " units: " + juce::String (smallSeconds, 4) + " s, " + juce::String (sizeRatio * smallUnits)
           + " units: " + juce::String (largeSeconds, 4) + " s (each read " + juce::String (runsEach) + " times a run)";
}

CostProbe::Growth CostProbe::measureGrowth (const WorkOfSize& workOfSize, int units, int maxLargeUnits)
{
    Growth growth;

#if OSTRA_COST_PROBE_COUNTS_ALLOCATIONS
    // A sanitizer's instrumentation costs the same on every element read, so the sizes' ratio
    // holds for smaller inputs; the large ones would take it many minutes (its shadow memory
    // is reset again and again as the inputs grow).
    units = juce::jmax (1, units / Growth::sizeRatio);
#endif

    growth.smallUnits = juce::jlimit (1, juce::jmax (1, maxLargeUnits / Growth::sizeRatio), units);

    const auto timesOver = [&growth] (std::function<void()> work)
    {
        return [&growth, work]
        {
            for (int run = 0; run < growth.runsEach; ++run)
                work();
        };
    };

    for (;;)
    {
        growth.smallSeconds = quickestOfThree (timesOver (workOfSize (growth.smallUnits)));

        if (growth.smallSeconds >= leastSmallSeconds || growth.runsEach >= (1 << 16))
            break;

        if ((juce::int64) Growth::sizeRatio * 2 * growth.smallUnits <= (juce::int64) maxLargeUnits)
            growth.smallUnits *= 2;
        else
            growth.runsEach *= 2;
    }

    growth.largeSeconds = quickestOfThree (timesOver (workOfSize (Growth::sizeRatio * growth.smallUnits)));
    return growth;
}
