#include "widgets/KELWidgets.h"

#include "skin/SkinAttributeValues.h"

namespace KELWidgets
{
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style)
    {
        if (element == nullptr)
            return;

        const auto bounds = parseSkinFloatRectangle (element->getStringAttribute ("bounds"));

        if (! bounds.isEmpty())
            style.bounds = bounds;

        style.onFill = element->getBoolAttribute ("onFill", false);
        style.onColor = parseSkinColour (element->getStringAttribute ("onColor"));
        style.onLineThickness = parseSkinFloat (element->getStringAttribute ("onLineThickness"));
        style.offFill = element->getBoolAttribute ("offFill", false);
        style.offColor = parseSkinColour (element->getStringAttribute ("offColor"));
        style.offLineThickness = parseSkinFloat (element->getStringAttribute ("offLineThickness"));
    }

    void applyColourStyle (juce::Graphics& g, const ColourStyle& style, bool on)
    {
        const auto area = style.bounds;

        if (on)
        {
            g.setColour (style.onColor);

            if (! style.onFill)
            {
                g.drawEllipse (area, style.onLineThickness);
                return;
            }

            if (! style.offFill)
                g.drawEllipse (area, style.offLineThickness);

            g.fillEllipse (area);
            return;
        }

        g.setColour (style.offColor);

        if (style.offFill)
            g.fillEllipse (area);
        else
            g.drawEllipse (area, style.offLineThickness);
    }
}
