#include "support/CostProbe.h"

#include <ctime>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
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

    double processorSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }

    /** Sets the peak resident memory back to what is resident now (Linux 4.0 on). */
    void resetPeak()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }
} // namespace

juce::int64 CostProbe::residentBytes()
{
    return readStatusBytes ("VmRSS:");
}

CostProbe::Cost CostProbe::measure (const std::function<void()>& work)
{
    resetPeak();
    const auto before = residentBytes();
    const auto started = processorSeconds();

    work();

    Cost cost;
    cost.seconds = processorSeconds() - started;
    cost.peakGrowthBytes = juce::jmax ((juce::int64) 0, readStatusBytes ("VmHWM:") - before);
    return cost;
}
