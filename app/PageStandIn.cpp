/*
 * Creates the placeholders hidden and paints a page's placeholder with its component name.
 */
#include "app/PageStandIn.h"

PageStandIn::PageStandIn (const juce::String& pageClassName, juce::Rectangle<int> designBounds)
    : juce::Component (pageClassName)
{
    setBounds (designBounds);
    setVisible (false);
}

void PageStandIn::paint (juce::Graphics& g)
{
    // The inset leaves room for the outline, which reaches half a pixel beyond this area.
    const auto area = getLocalBounds().toFloat().reduced (4.0f);
    g.setColour (juce::Colour (0xFF333333));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colour (0xFF4A4A4A));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
    g.setColour (juce::Colour (0xFF8A8A8A));
    g.setFont (16.0f);
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
}

WindowStandIn::WindowStandIn (const juce::String& windowName)
    : juce::DocumentWindow (windowName, juce::Colour (0xFF2A2A2A), juce::DocumentWindow::closeButton, false)
{
    setVisible (false);
}
