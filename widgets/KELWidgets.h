#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The two-state dot that parameter controls show as their modifier indicator, read from a
    control's child "Widget" named "modifier": on, the dot is filled or ringed in onColor; off,
    in offColor. bounds is in the control's own coordinates. A plain value inside its control.
*/
struct ColourStyle
{
    juce::Colour onColor;
    bool onFill = false;
    float onLineThickness = 0.0f;
    juce::Colour offColor;
    bool offFill = false;
    float offLineThickness = 0.0f;
    juce::Rectangle<float> bounds;
};

/** Shared readers and painters of the first-generation widgets. Message thread. */
namespace KELWidgets
{
    /**
        Reads a ColourStyle: "bounds" (when not empty: four numbers, missing ones 0), "onFill",
        "onColor", "onLineThickness", "offFill", "offColor", "offLineThickness" (missing: false,
        transparent, 0). A null element changes nothing.
    */
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style);

    /** Draws the dot, on or off, as an ellipse inscribed in the style's bounds. */
    void applyColourStyle (juce::Graphics& g, const ColourStyle& style, bool isOn);
} // namespace KELWidgets
