#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/**
    A plain rounded rectangle read from a skin "Widget" element: the slots behind buttons and
    meters. Pages that draw a row or column of copies move each copy by deltaX and deltaY
    from the previous one; fillSkinShape() draws a single copy.

    A plain value, all zero when constructed. Any thread may use it.
*/
struct SkinRoundedRectDesc
{
    juce::Colour fillColour;
    float radius = 0.0f;
    juce::Rectangle<float> bounds;
    int32_t deltaX = 0;
    int32_t deltaY = 0;

    bool operator== (const SkinRoundedRectDesc& other) const noexcept;
    bool operator!= (const SkinRoundedRectDesc& other) const noexcept { return ! operator== (other); }
};

/**
    Reads a rounded rectangle from the element's attributes when element is not nullptr:
    "bounds" (four numbers with fractions; only when given, else the bounds stay as they
    were), "radius" (0 when absent), "fillColor" (transparent black when absent), "deltaX" and
    "deltaY" (leading integers, 0 when absent). Unlike the other shape readers it does not
    reset the record first, so a page can give its slots default bounds.

    Message thread (as every skin reader); keeps no state.
*/
void parseSkinRoundedRect (const juce::XmlElement* element, SkinRoundedRectDesc& shape);

/**
    Fills one copy of the rounded rectangle in its fill colour: the ellipse inscribed in the
    bounds when the bounds are not higher than the radius (a pill-shaped slot that small is
    drawn round), a sharp rectangle when the radius is 0, else a rounded rectangle.

    Message thread (painting).
*/
void fillSkinShape (juce::Graphics& g, const SkinRoundedRectDesc& shape);
