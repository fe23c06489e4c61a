/*
 * Turns one XML element into a plain shape value and tells whether two such values are equal.
 * Parsing resets the shape, then fills it through the shared attribute readers, so the result
 * depends on the element alone and not on earlier contents. Equality covers the same fields that
 * parsing fills.
 */
#include "skin/SkinShapeDesc.h"

#include "skin/SkinWidgetAttributes.h"

// Floats are compared exactly, and the gradient fields count even when gradientValid is false. A
// field added to the struct must be added here too, or operator!= misses its changes.
bool SkinShapeDesc::operator== (const SkinShapeDesc& other) const noexcept
{
    return radius == other.radius
        && fillColour == other.fillColour
        && gradientValid == other.gradientValid
        && gradientVertical == other.gradientVertical
        && gradientColour1 == other.gradientColour1
        && gradientColour2 == other.gradientColour2
        && gradientOffset1 == other.gradientOffset1
        && gradientOffset2 == other.gradientOffset2
        && strokeWidth == other.strokeWidth
        && strokeColour == other.strokeColour
        && bounds == other.bounds
        && dividerBounds1 == other.dividerBounds1
        && dividerBounds2 == other.dividerBounds2
        && dividerColour == other.dividerColour
        && dividerRadius == other.dividerRadius;
}

void parseSkinShape (const juce::XmlElement* element, SkinShapeDesc& shape)
{
    using namespace SkinWidgetAttributes;

    // The colour and rectangle readers leave their target alone when an attribute is not given, so
    // without this reset a reused shape would keep its old fillColour.
    shape = {};

    if (element == nullptr)
        return;

    readFloatRectangle (*element, "bounds", shape.bounds);
    shape.radius = readFloat (*element, "radius", 0.0f);
    readColour (*element, "fillColor", shape.fillColour);
    shape.strokeWidth = readFloat (*element, "stroke", 0.0f);
    readColour (*element, "strokeColor", shape.strokeColour);
    readColour (*element, "dividerColor", shape.dividerColour);
    shape.dividerRadius = readFloat (*element, "dividerRadius", 0.0f);
    readFloatRectangle (*element, "boundsDivider1", shape.dividerBounds1);
    readFloatRectangle (*element, "boundsDivider2", shape.dividerBounds2);
    shape.gradientValid = readBool (*element, "gradient_valid", false);
    shape.gradientVertical = readBool (*element, "gradient_vertical", false);
    readColour (*element, "gradient_clr1", shape.gradientColour1);
    readColour (*element, "gradient_clr2", shape.gradientColour2);
    shape.gradientOffset1 = readFloat (*element, "gradient_offset1", 0.0f);
    shape.gradientOffset2 = readFloat (*element, "gradient_offset2", 0.0f);
}
