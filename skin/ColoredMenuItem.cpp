/*
 * Paints one menu item in layers: the swatch, the text, then a hover outline that the repaints on
 * mouse enter and exit bring up and remove.
 */
#include "skin/ColoredMenuItem.h"

void ColoredMenuItem::paint (juce::Graphics& g)
{
    const auto colour = juce::Colour (swatchColour);

    if (colour.getAlpha() != 0)
        g.fillAll (colour);

    g.setColour (juce::Colour (textColour));
    g.setFont (font.withHeight (fontHeight));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);

    if (! isMouseOver (false))
        return;

    // A side below 5 counts as 4, so the outline's side is never negative: 3 gives 0, 100 gives
    // 96.
    const auto width = (float) (getWidth() < 5 ? 4 : getWidth());
    const auto height = (float) (getHeight() < 5 ? 4 : getHeight());
    juce::Path outline;
    outline.addRectangle (2.0f, 2.0f, width - 4.0f, height - 4.0f);

    juce::Path dashed;
    const float dashes[] = { 3.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colour (0xff000000));
    g.fillPath (dashed);
}
