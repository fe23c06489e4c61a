#pragma once

#include <cstdint>
#include <limits>

#ifndef OSTRA_WAIT_SCALE
#define OSTRA_WAIT_SCALE 1
#endif

/**
    How many times longer than written this build waits for what it waits on: 1 in the ordinary
    build, more in the sanitizer builds (the build sets OSTRA_WAIT_SCALE from OSTRA_SANITIZE or
    OSTRA_TSAN), where every memory access is checked and the editor, the simulated unit and the tests
    run several times slower, the more so on a busy machine.

    The waits scale alike, so that they keep their order: the time-out of each request to the unit,
    the stop of a thread that may wait on one, the simulated unit's late answers (which a test times
    against a time-out) and the tests' deadlines. Periods, ticks and holds keep their length.
*/
namespace WaitScale
{
    inline constexpr int factor = OSTRA_WAIT_SCALE;
    static_assert (factor >= 1, "the wait scale only lengthens waits");

    /** A wait in milliseconds as this build waits it; a negative one (no limit) stays as it is. */
    constexpr int scaled (int milliseconds) noexcept
    {
        if (milliseconds <= 0)
            return milliseconds;

        return milliseconds > std::numeric_limits<int>::max() / factor ? std::numeric_limits<int>::max() : milliseconds * factor;
    }

    constexpr uint32_t scaled (uint32_t milliseconds) noexcept
    {
        return milliseconds > std::numeric_limits<uint32_t>::max() / (uint32_t) factor ? std::numeric_limits<uint32_t>::max()
                                                                                       : milliseconds * (uint32_t) factor;
    }
} // namespace WaitScale
