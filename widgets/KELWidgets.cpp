#include "widgets/KELWidgets.h"

#include "skin/SkinAttributeValues.h"

namespace
{
    bool readFlag (const juce::XmlElement& element, const char* name)
    {
        const auto first = element.getStringAttribute (name).trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }
} // namespace

void KELWidgets::parseColourStyle (const juce::XmlElement* element, ColourStyle& style)
{
    if (element == nullptr)
        return;

    const auto bounds = element->getStringAttribute ("bounds");

    if (bounds.isNotEmpty())
        style.bounds = parseSkinFloatRectangle (bounds);

    style.onFill = readFlag (*element, "onFill");
    style.onColor = parseSkinColour (element->getStringAttribute ("onColor"));
    style.onLineThickness = parseSkinFloat (element->getStringAttribute ("onLineThickness"));
    style.offFill = readFlag (*element, "offFill");
    style.offColor = parseSkinColour (element->getStringAttribute ("offColor"));
    style.offLineThickness = parseSkinFloat (element->getStringAttribute ("offLineThickness"));
}

void KELWidgets::applyColourStyle (juce::Graphics& g, const ColourStyle& style, bool isOn)
{
    const auto& area = style.bounds;

    if (area.isEmpty())
        return;

    if (isOn)
    {
        g.setColour (style.onColor);

        if (style.onFill)
        {
            // A filled dot whose off state is a ring keeps that ring under the fill.
            if (! style.offFill)
                g.drawEllipse (area, style.offLineThickness);

            g.fillEllipse (area);
        }
        else
        {
            g.drawEllipse (area, style.onLineThickness);
        }

        return;
    }

    g.setColour (style.offColor);

    if (style.offFill)
        g.fillEllipse (area);
    else
        g.drawEllipse (area, style.offLineThickness);
}
