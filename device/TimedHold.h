#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    A hold on one value: after a value changed, the page leaves it alone (does not ask the unit for it
    again, does not overwrite what the user is doing) until the hold runs out.

    The object sets of the device model and every parameter binding carry one. Times are
    juce::Time::getMillisecondCounter() values; elapsed time is the unsigned 32-bit difference, so the
    counter's wrap-around does not matter.

    A plain record: it belongs to its owner and is used on its owner's thread.
*/
struct TimedHold
{
    bool active = false;
    uint32_t startMs = 0;
    uint32_t keptValues[2] = { 0, 0 }; // what the owner's reply handling keeps while it holds
    uint32_t durationMs = 3000;
    int32_t value = 0;
    juce::String firstText;
    juce::String secondText;
};
