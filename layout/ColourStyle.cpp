/*
 * Fills a modifier indicator's look from one XML element through the shared attribute readers,
 * naming a fallback for each fill flag and line thickness.
 */
#include "layout/ColourStyle.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"

namespace KELWidgets
{
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style)
    {
        // Without an element the style keeps what it held, so the caller's values survive.
        if (element == nullptr)
            return;

        using namespace SkinWidgetAttributes;
        readFloatRectangle (*element, "bounds", style.bounds);
        style.onFill = readBool (*element, "onFill", false);
        style.offFill = readBool (*element, "offFill", false);
        style.onColour = parseSkinColour (getText (*element, "onColor"));
        style.offColour = parseSkinColour (getText (*element, "offColor"));
        style.onLineThickness = readFloat (*element, "onLineThickness", 0.0f);
        style.offLineThickness = readFloat (*element, "offLineThickness", 0.0f);
    }
}
