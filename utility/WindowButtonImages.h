#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The six state images, the name and the position of one title-bar button, as a look-and-feel
    reads them from its skin and makes the button from them. Each drawable takes the size of the
    image it is given, which becomes the button's size; the images share their pixels with the
    skin's image cache. Buttons get copies of the drawables. Owned by its look-and-feel, never
    copied. Message thread.
*/
struct WindowButtonImages
{
    juce::DrawableImage upImage;     ///< normal state; its size is the button's size
    juce::DrawableImage overImage;   ///< mouse over
    juce::DrawableImage downImage;   ///< pressed, and disabled
    juce::DrawableImage upImageOn;   ///< normal while toggled on
    juce::DrawableImage overImageOn; ///< mouse over while toggled on
    juce::DrawableImage downImageOn; ///< pressed while toggled on
    juce::String name;               ///< given to the button (the skin's "toolTip")
    int positionX = 0;               ///< left edge, from the title bar's right edge (negative: left of it)
    int positionY = 0;               ///< top edge within the title bar

    WindowButtonImages() = default;

    JUCE_DECLARE_NON_COPYABLE (WindowButtonImages)
};
