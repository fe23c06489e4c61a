/*
 * Paints a badge from back to front: the ring disc, a fill disc one pixel smaller, then the number
 * through juce::Label.
 */
#include "widgets/readouts/GlobalBlockLabel.h"

void GlobalBlockLabel::paint (juce::Graphics& g)
{
    const auto side = (float) juce::jmin (getWidth(), getHeight());
    const auto disc = juce::Rectangle<float> ((float) getWidth() * 0.5f - side * 0.5f, 0.0f, side, side);

    g.setColour (ringColour);
    g.fillEllipse (disc);
    g.setColour (fillColour);
    g.fillEllipse (disc.reduced (1.0f));

    juce::Label::paint (g);
}
