#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of a control's modifier indicator: a small ellipse drawn in an "on" look while the
    modifier of the control's parameter is enabled and in an "off" look otherwise
    (KELWidgets::applyColourStyle). Read from a style's child "Widget" named "modifier"
    (KELWidgets::parseColourStyle).

    A plain value; message thread.
*/
struct ColourStyle
{
    juce::Colour onColor;          ///< "onColor"
    bool onFill = false;           ///< "onFill"
    float onLineThickness = 0.0f;  ///< "onLineThickness"
    juce::Colour offColor;         ///< "offColor"
    bool offFill = false;          ///< "offFill"
    float offLineThickness = 0.0f; ///< "offLineThickness"
    juce::Rectangle<float> bounds; ///< "bounds"
};
