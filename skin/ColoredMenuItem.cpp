#include "skin/ColoredMenuItem.h"

void ColoredMenuItem::paint (juce::Graphics& g)
{
    const auto swatch = juce::Rectangle<int> (0, 0, getHeight(), getHeight()).reduced (2);
    g.setColour (juce::Colour (swatchColour));
    g.fillRect (swatch);

    g.setColour (juce::Colour (textColour));
    g.setFont (font.withHeight (fontHeight));
    g.drawText (text, getLocalBounds().withTrimmedLeft (getHeight() + 4), juce::Justification::centredLeft, true);
}
