#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The modifier indicator of a control: a small mark with an on look (a modifier is attached and
    enabled) and an off look. Filled from a child "Widget" named "modifier" of a control style.
    A plain value. Message thread.
*/
struct ColourStyle
{
    juce::Colour onColour;            ///< "onColor"
    bool onFill = false;              ///< "onFill"
    float onLineThickness = 0.0f;     ///< "onLineThickness"
    juce::Colour offColour;           ///< "offColor"
    bool offFill = false;             ///< "offFill"
    float offLineThickness = 0.0f;    ///< "offLineThickness"
    juce::Rectangle<float> bounds;    ///< "bounds", relative to the control
};

namespace KELWidgets
{
    /**
        Reads a modifier element into style: nothing when element is nullptr; otherwise "bounds"
        (a number list, only when not empty: the bounds keep their earlier value otherwise), "onFill"
        and "offFill" (flags, false when absent), "onColor" and "offColor" (colours, transparent
        when absent), "onLineThickness" and "offLineThickness" (numbers, 0 when absent).
        Message thread; reports nothing.
    */
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style);
}
