#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One value of the unit as a page tracks it: whether a request for it is in flight (and since
    when), how often it was reported, and the last two values reported with their texts.

    A report stores the old value as previousValue, takes the new one, counts one more change and
    ends the wait. The first report finds changeCount 0; a change is a later report whose value
    differs from the one before. A wait older than timeoutMs counts as over (isAwaiting clears it),
    so that an unanswered request is asked again.

    A plain record, used on its owner's thread.
*/
struct GuardedValue
{
    static constexpr uint32_t defaultTimeoutMs = 3000;

    bool awaiting = false;
    uint32_t requestedMs = 0;
    uint32_t changeCount = 0;
    uint32_t previousValue = 0;
    uint32_t timeoutMs = defaultTimeoutMs;
    uint32_t value = 0;
    juce::String text;
    juce::String auxText;

    /** Back to the state of a new record. */
    void clear() { *this = GuardedValue(); }

    /** A request went out at nowMs. */
    void startWait (uint32_t nowMs) noexcept
    {
        awaiting = true;
        requestedMs = nowMs;
    }

    /** Whether a request is in flight at nowMs; a wait older than the time-out is ended here. */
    bool isAwaiting (uint32_t nowMs) noexcept
    {
        if (awaiting && nowMs - requestedMs > timeoutMs)
            awaiting = false;

        return awaiting;
    }

    /** Takes a report of the unit. */
    void report (uint32_t newValue, const juce::String& newText = {})
    {
        previousValue = value;
        value = newValue;
        text = newText;
        ++changeCount;
        awaiting = false;
    }

    /** Whether the last report was the first one or changed the value. */
    bool isFirstOrChanged() const noexcept { return changeCount == 1 || value != previousValue; }
};
