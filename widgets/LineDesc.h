#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    The description of a straight, optionally dashed line (KELLine): the component's bounds,
    the two end points in the component's own coordinates, the dash pattern, the colour and
    the thickness. KELLine::createFromLayout fills it; KELLine::create builds the line.

    A plain value; the reset state is bounds and points 0, no dashes (a solid line), opaque
    black, thickness 1. Message thread.
*/
struct LineDesc
{
    juce::Rectangle<int> bounds;
    juce::Point<float> start;
    juce::Point<float> stop;

    /** Alternating drawn and gap lengths, beginning with a drawn dash; empty for a solid line. Each is above 0. */
    std::vector<float> dashLengths;

    juce::Colour colour { 0xFF000000 };
    float lineThickness = 1.0f;
};
