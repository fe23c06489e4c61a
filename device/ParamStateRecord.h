#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What a page receives for one parameter reply of the unit: which parameter, its display text, its
    normalised value and, where the parameter's definition gives a range, the value in its own units.
    A plain value.
*/
struct ParamStateRecord
{
    static constexpr int rawTextSize = 32;

    uint16_t blockId = 0;
    uint16_t paramId = 0;

    /** The reply's text bytes as they came (filled for request 26 only); the last byte is always 0. */
    uint8_t rawText[rawTextSize] = {};

    juce::String text;

    /** The normalised value 0..1 (for block 1's global-block parameters, the number of the text / 100). */
    float value = 0.0f;

    /** The value in the parameter's own units where its display format has a range, else 0. */
    int32_t intValue = 0;
};
