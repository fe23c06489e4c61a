#pragma once

#include <cstdio>
#include <cstdlib>

/** A fuzzer's own check: a failed condition prints its line and aborts, so libFuzzer keeps the input. */
inline void fuzzCheckAt (bool condition, int line)
{
    if (! condition)
    {
        std::fprintf (stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

#define check(condition) fuzzCheckAt ((condition), __LINE__)
