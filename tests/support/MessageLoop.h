#pragma once

#include <functional>

/**
    Runs JUCE's message loop on the calling (message) thread until the condition holds
    or the time-out passes, so that tests drive the real timers and threads.
    Returns whether the condition held.
*/
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

/** Runs JUCE's message loop for the given time. */
void runMessageLoopFor (int milliseconds);
