#pragma once

#include "layout/ColourStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Small drawing helpers shared by the device-page controls and the grid. Message thread.
*/
namespace KELWidgets
{
    /**
        Fills style from a "modifier" element: "bounds" (a float rectangle, only when its text is not empty),
        "onFill", "onColor", "onLineThickness", "offFill", "offColor", "offLineThickness";
        absent attributes read as false, transparent and 0. A null element changes nothing.
    */
    void parseColourStyle (const juce::XmlElement* element, ColourStyle& style);

    /**
        Draws the style as an ellipse in its bounds. On: a filled ellipse in the on colour when
        onFill is set (first outlined in the on colour at the off thickness when offFill is clear),
        else an outline at the on thickness. Off: in the off colour, filled when offFill is set,
        else an outline at the off thickness.
    */
    void applyColourStyle (juce::Graphics& g, const ColourStyle& style, bool on);

    /**
        The look of a floating dialog over the editor: the whole component dimmed, the panel a
        rounded rectangle in panelColour, and its content area one in contentColour whose top
        corners are square under the title strip.
    */
    void paintOverlayPanel (juce::Graphics& g, juce::Rectangle<int> panel, juce::Rectangle<int> content,
                            juce::Colour panelColour, juce::Colour contentColour);

    /** An alpha byte for an opacity: 0 at or below 0, 255 at or above 1, else the nearest, a half going to the even one. */
    juce::uint8 alphaByte (float opacity);
}
