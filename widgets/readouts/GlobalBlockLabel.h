#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The small numbered badge a grid tile shows while its block is linked to a global block: a disc
    in the ring colour with a disc one pixel smaller in the fill colour, centred at the top of the
    label, and the number over it as a plain label draws its text.

    Owned by its tile; the grid page gives it its font, colours and place. Message thread only.
*/
class GlobalBlockLabel : public juce::Label
{
public:
    GlobalBlockLabel() = default;

    void setRingColour (juce::Colour colour)
    {
        ringColour = colour;
        repaint();
    }
    void setFillColour (juce::Colour colour)
    {
        fillColour = colour;
        repaint();
    }
    juce::Colour getRingColour() const noexcept { return ringColour; }
    juce::Colour getFillColour() const noexcept { return fillColour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour ringColour;
    juce::Colour fillColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalBlockLabel)
};
