#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    A hold on one value: after a value changed, the page leaves it alone (does not ask the unit for it
    again, does not overwrite what the user is doing) until the hold runs out.

    The object sets of the device model and every parameter binding carry one. Times are
    juce::Time::getMillisecondCounter() values; elapsed time is the unsigned 32-bit difference, so the
    counter's wrap-around does not matter. A hold started at t is in force up to and including
    t + durationMs and has run out from t + durationMs + 1 on.

    A plain record: it belongs to its owner and is used on its owner's thread.
*/
struct TimedHold
{
    /** The hold of a new entry or binding. */
    static constexpr uint32_t defaultDurationMs = 3000;

    bool active = false;
    uint32_t startMs = 0;
    uint32_t keptValues[2] = { 0, 0 }; // what the owner's reply handling keeps while it holds
    uint32_t durationMs = defaultDurationMs;
    int32_t value = 0;
    juce::String firstText;
    juce::String secondText;

    /** Starts (or restarts) the hold at nowMs. */
    void start (uint32_t nowMs) noexcept
    {
        active = true;
        startMs = nowMs;
    }

    /** Ends the hold at once. */
    void release() noexcept { active = false; }

    /** Whether the hold is active and has not run out at nowMs. Changes nothing. */
    bool isInForce (uint32_t nowMs) const noexcept
    {
        return active && nowMs - startMs <= durationMs;
    }

    /**
        Whether the hold no longer holds at nowMs: true when it is not active, or when it has run out,
        in which case it is also ended (active cleared); false while it is in force.
    */
    bool endIfRunOut (uint32_t nowMs) noexcept
    {
        if (isInForce (nowMs))
            return false;

        active = false;
        return true;
    }
};
