#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The pictures, name and place of one title-bar window button (close, maximise or minimise), as
    a "TitlebarSkin" widget gives them. The look-and-feel makes the window buttons from it; each
    button takes copies of the pictures.

    positionX is an offset from the title bar's right edge (negative in practice), positionY from
    its top. The set owns its six drawable images, which start empty. Message thread.
*/
struct ImageSet
{
    juce::DrawableImage upImage;     ///< "upImage"
    juce::DrawableImage overImage;   ///< "overImage"
    juce::DrawableImage downImage;   ///< "downImage"
    juce::DrawableImage upImageOn;   ///< "upImageOn": shown while toggled on (a maximised window)
    juce::DrawableImage overImageOn; ///< "overImageOn"
    juce::DrawableImage downImageOn; ///< "downImageOn"
    juce::String toolTip;            ///< "toolTip": becomes the button's name
    int32_t positionX = 0;           ///< "positionX"
    int32_t positionY = 0;           ///< "positionY"
};
