#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** How a meter turns a level into a bar position (KELMeter::levelToPosition). */
enum class MeterType : int32_t
{
    none = 0,        ///< the owner sets the bar position itself
    gain = 1,        ///< "gain": 20 log10 of the level
    vu = 2,          ///< "vu": 10 log10 of the level; clip zone from 0 dB
    vuInternal = 3   ///< "vu_internal": 10 log10 of the level; pre-clip zone from 0 dB, clip zone from +12 dB
};

/**
    The description of a level meter (KELMeter): placement, direction, the on and off colours
    of its three zones (normal, pre-clip, clip), where the two upper zones start (as fractions
    of the bar's length) and how levels map to the bar.

    A plain value; the reset state is all zero: no size, vertical, every colour transparent,
    both zones at 0, type none. KELMeter::createFromLayout fills it. Message thread.
*/
struct MeterDesc
{
    juce::Rectangle<int> bounds;
    bool horizontal = false;          ///< true: fills left to right; false: bottom to top
    juce::Colour colourOn;
    juce::Colour colourOff;
    juce::Colour colourOnPreClip;
    juce::Colour colourOffPreClip;
    juce::Colour colourOnClip;
    juce::Colour colourOffClip;
    float preClipPosition = 0.0f;     ///< start of the pre-clip zone, 0..1 of the length
    float clipPosition = 0.0f;        ///< start of the clip zone, 0..1 of the length
    MeterType type = MeterType::none;
};
