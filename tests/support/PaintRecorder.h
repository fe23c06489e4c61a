#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What a component's paint asked of the renderer, for tests that check a painter's work is
    bounded by what it shows: a degenerate input (a dash pattern too fine to walk, a curve of
    huge or endless values, a font size from a skin) must not make it draw millions of pieces,
    shapes far larger than the picture (the rasteriser pays for their size), or text taller than
    a window. It counts and measures instead of timing, so it holds on a loaded machine.
*/
struct PaintRecord
{
    /** A paint that draws more shapes than this is stopped (a runaway fails its test instead of hanging it). */
    static constexpr int maxShapes = 1000000;

    /** The rectangles, paths, lines, images and glyphs drawn (more than maxShapes: the paint was stopped). */
    int shapes = 0;

    /** The largest distance from the picture's origin, in pixels, of any shape's bounds; infinite for a bound that is not a number. */
    float farthestReach = 0.0f;

    /** The tallest font set while painting. */
    float tallestFont = 0.0f;

    /** The glyphs drawn. */
    int glyphs = 0;
};

/**
    Paints the whole component into an image of its size, as paintEntireComponent does, and says
    what the paint drew; with an area, only that part of it, as a repaint of the part would.
    The picture painted is left in picture when one is given.
*/
PaintRecord recordPaint (juce::Component& component, juce::Rectangle<int> area = {}, juce::Image* picture = nullptr);
