#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    One item of the librarian's colour-filter menu: a colour swatch and the colour's name.

    The main content makes one per "Widget" of the skin's "ColorFilterMenu" section and hands them to
    the image depot, which owns them; the menus show them as custom items. Message thread only.
*/
class ColoredMenuItem : public juce::Component
{
public:
    ColoredMenuItem() = default;

    juce::String text;
    uint32_t swatchColour = 0;
    juce::Font font;
    float fontHeight = 16.0f;
    uint32_t textColour = 0xFF000000;

    /**
        The whole item in its colour (nothing for a colour whose alpha is 0), the name centred in it
        without ellipsis, and, while the mouse is over the item, a dashed black outline 2 pixels
        inside its edges.
    */
    void paint (juce::Graphics& g) override;

    /** The outline shows exactly while the mouse is over the item. */
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColoredMenuItem)
};
