/*
 * Reads the look of a two-state ellipse from XML and draws it, and adds two independent helpers:
 * an opacity conversion and the backdrop of a dialog. The ColourStyle filled by parseColourStyle()
 * is what applyColourStyle() draws from; no state is kept between calls.
 */
#include "widgets/KELWidgets.h"

#include "skin/SkinAttributeValues.h"

#include <cmath>

namespace KELWidgets
{
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style)
    {
        if (element == nullptr)
            return;

        // A given text always counts, so "5,11" gives (5, 11, 0, 0); only a missing one keeps the bounds.
        const auto boundsText = element->getStringAttribute ("bounds");

        if (boundsText.isNotEmpty())
            style.bounds = parseSkinFloatRectangle (boundsText);

        // Unlike the bounds, these fields are overwritten even when their attributes are absent,
        // so values from an earlier parse do not survive.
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

        // A rectangle without width or height ("5,11") draws nothing, not even the ring.
        if (area.isEmpty())
            return;

        if (on)
        {
            g.setColour (style.onColor);

            if (! style.onFill)
            {
                g.drawEllipse (area, style.onLineThickness);
                return;
            }

            // The outline is centred on the ellipse's edge, so it reaches half its thickness
            // outside the bounds and the fill that follows covers its inner half.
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

    juce::uint8 alphaByte (float opacity)
    {
        if (opacity <= 0.0f)
            return 0;

        if (opacity >= 1.0f)
            return 255;

        // For example, 0.5 gives 127.5, which rounds to 128; the cast alone would cut it to 127.
        return (juce::uint8) std::nearbyint (opacity * 255.0f);
    }
}

void KELWidgets::paintOverlayPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Rectangle<int> content,
                                    juce::Colour panelColour, juce::Colour contentColour)
{
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel.toFloat(), 6.0f);
    g.setColour (contentColour);
    g.fillRoundedRectangle (content.toFloat(), 6.0f);
    // This square strip covers the two rounded top corners just drawn. Its height is capped so
    // that it never runs below a content area shorter than 100.
    g.fillRect (content.withHeight (juce::jmin (100, content.getHeight())));
}
