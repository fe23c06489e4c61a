#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A panel shape read from a skin "Widget" element: a rounded rectangle with a fill (plain
    and/or a linear gradient), an outline and two divider bars, which the widget that holds it
    paints behind its content (the field of a drop-down, of a value field, of a page).

    A plain value; every field is zero until parsed. Any thread may use it.
*/
struct SkinShapeDesc
{
    float radius = 0.0f;
    juce::Colour fillColour;
    bool gradientValid = false;
    bool gradientVertical = false;
    juce::Colour gradientColour1;
    juce::Colour gradientColour2;
    float gradientOffset1 = 0.0f;
    float gradientOffset2 = 0.0f;
    float strokeWidth = 0.0f;
    juce::Colour strokeColour;
    juce::Rectangle<float> bounds;
    juce::Rectangle<float> dividerBounds1;
    juce::Rectangle<float> dividerBounds2;
    juce::Colour dividerColour;
    float dividerRadius = 0.0f;

    bool operator== (const SkinShapeDesc& other) const noexcept;
    bool operator!= (const SkinShapeDesc& other) const noexcept { return ! operator== (other); }
};

/**
    Zeroes the shape and, when element is not nullptr, reads it from the element's attributes:
    "bounds", "boundsDivider1", "boundsDivider2" (four numbers with fractions each), "radius",
    "stroke", "dividerRadius", "gradient_offset1", "gradient_offset2" (numbers), "fillColor",
    "strokeColor", "dividerColor", "gradient_clr1", "gradient_clr2" (colours) and
    "gradient_valid", "gradient_vertical" (flags). Whatever is not given stays zero.

    Message thread (as every skin reader); keeps no state.
*/
void parseSkinShape (const juce::XmlElement* element, SkinShapeDesc& shape);
