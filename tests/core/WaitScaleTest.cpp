/*
 * Pins how a wait is stretched by a factor that depends on the build, for signed and unsigned
 * lengths.
 */
#include "core/WaitScale.h"

#include <gtest/gtest.h>

#include <limits>

#ifndef __has_feature
// Without this fallback the condition below would not parse on compilers that lack __has_feature.
#define __has_feature(x) 0
#endif

TEST (WaitScale, aBuildThatChecksEveryAccessWaitsLongerAndTheOrdinaryBuildAsWritten)
{
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_GT (WaitScale::factor, 1);
#else
    EXPECT_EQ (WaitScale::factor, 1);
#endif
}

TEST (WaitScale, lengthensAWaitButLeavesNoLimitAndNoWaitAlone)
{
    EXPECT_EQ (WaitScale::scaled (3000), 3000 * WaitScale::factor);
    EXPECT_EQ (WaitScale::scaled (3000u), 3000u * (uint32_t) WaitScale::factor);
    EXPECT_EQ (WaitScale::scaled (-1), -1);
    EXPECT_EQ (WaitScale::scaled (0), 0);
    EXPECT_EQ (WaitScale::scaled (0u), 0u);

    // Never wraps round to a short wait.
    EXPECT_GE (WaitScale::scaled (std::numeric_limits<int>::max() - 1), std::numeric_limits<int>::max() - 1);
    // With a factor of 2 the plain product would wrap to 4294967292, below the input, so the
    // scaling has to stop short of that.
    EXPECT_GE (WaitScale::scaled (std::numeric_limits<uint32_t>::max() - 1u), std::numeric_limits<uint32_t>::max() - 1u);
}
