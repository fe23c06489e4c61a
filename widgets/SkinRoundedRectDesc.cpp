/*
 * Compares, reads and fills one rounded rectangle of a skin, keeping whatever bounds the caller
 * set when the element gives none.
 */
#include "widgets/SkinRoundedRectDesc.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"

bool SkinRoundedRectDesc::operator== (const SkinRoundedRectDesc& other) const noexcept
{
    return fillColour == other.fillColour
        && radius == other.radius
        && bounds == other.bounds
        && deltaX == other.deltaX
        && deltaY == other.deltaY;
}

void parseSkinRoundedRect (const juce::XmlElement* element, SkinRoundedRectDesc& shape)
{
    using namespace SkinWidgetAttributes;

    // Without an element the record keeps all its values, not only the bounds.
    if (element == nullptr)
        return;

    const auto& e = *element;

    readFloatRectangle (e, "bounds", shape.bounds);
    shape.radius = readFloat (e, "radius", 0.0f);
    shape.fillColour = parseSkinColour (getText (e, "fillColor"));
    shape.deltaX = readInt (e, "deltaX", 0);
    shape.deltaY = readInt (e, "deltaY", 0);
}

void fillSkinShape (juce::Graphics& g, const SkinRoundedRectDesc& shape)
{
    g.setColour (shape.fillColour);

    // This test comes before the sharp-corner one. With a radius of 6, bounds 6 high give an
    // ellipse and bounds 10 high a rounded rectangle; with a radius of 0 it holds only for bounds
    // without height.
    if (shape.bounds.getHeight() <= shape.radius)
        g.fillEllipse (shape.bounds);
    else if (shape.radius == 0.0f)
        g.fillRect (shape.bounds);
    else
        g.fillRoundedRectangle (shape.bounds, shape.radius);
}
