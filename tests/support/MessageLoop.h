#pragma once

#include <functional>

/**
    Runs JUCE's message loop on the calling (message) thread until the condition holds
    or the time-out passes, so that tests drive the real timers and threads.
    Returns whether the condition held. The time-out only bounds a failing wait: give it room.
    It is lengthened by the build's wait scale (core/WaitScale.h), as the editor's time-outs are.

    This is the test's own top-level loop, as the application's main loop is the program's. It may
    not be entered from inside a callback that a loop dispatched: the test runners fail any such
    nested loop (see NestedLoopGuard.cpp), the program's code included.
*/
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

/**
    Waits until the condition holds or the time-out passes without delivering any message, so that
    what the test looks at next meets the messages posted meanwhile still waiting, in their order.
    Returns whether the condition held. The time-out is lengthened as runMessageLoopUntil's.
*/
bool waitWithoutDeliveringUntil (const std::function<bool()>& condition, int timeoutMs);

/** Runs JUCE's message loop for the given time (as written: a time, not a deadline). */
void runMessageLoopFor (int milliseconds);
