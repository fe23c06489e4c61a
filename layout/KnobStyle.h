#pragma once

#include "layout/ColourStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The value box of a knob: where and how its value text is drawn. A plain value. Message thread. */
struct KnobValueTextStyle
{
    juce::Rectangle<int> boxRectangle;       ///< "fieldRect"
    juce::Image boxBackground;               ///< not read from the skin
    juce::Colour boxColour;                  ///< "fieldColor"
    juce::Font font;                         ///< "fieldFont"
    float fontSize = 0.0f;                   ///< "fieldFontSize"
    juce::Colour fontColour;                 ///< "fieldFontColor"
    juce::Justification justification { 0 }; ///< "fieldTextJustify"
    float minimumHorizontalScale = 1.0f;     ///< "fieldMinHorzScaling"
    juce::Rectangle<int> textRectangle;      ///< "fieldTextRect"
    bool hidden = false;                     ///< "fieldHide"
};

/**
    The look of one knob type ("knob", "knobCompact" ...): its size, background, the base and top
    drawables with their rectangles, the label and value text, the modifier indicator, the global-mix
    switch and the value arc.

    A plain value. Drawables are the skin manager's own objects, never deleted here; images and fonts
    are shared. Filled by the control manager's skin reader, read by the knob widget. Message thread.
*/
struct KnobStyle
{
    /** Arc directions. */
    static constexpr int32_t arcForward = 0;
    static constexpr int32_t arcReverse = 1;
    static constexpr int32_t arcBipolar = 2;

    bool loaded = false;                          ///< a skin definition filled the record
    juce::Rectangle<int> bounds;                  ///< "bounds", else 0, 0, "controlWidth", "controlHeight"
    juce::Image background;                       ///< "background"
    juce::Rectangle<float> backgroundRectangle;   ///< "backgroundRect"
    const juce::Drawable* knobBase = nullptr;     ///< "knobBase"
    juce::Rectangle<float> knobBaseRectangle;     ///< "knobBaseRect", centred on "knobCenter"
    const juce::Drawable* knobTop = nullptr;      ///< "knobTop"
    juce::Rectangle<float> knobTopRectangle;      ///< "knobTopRect", centred on "knobCenter"
    juce::Point<float> knobCentre;                ///< "knobCenter"
    juce::Font labelFont;                         ///< "labelFont"
    juce::Colour labelFontColour;                 ///< "labelFontColor"
    float labelFontSize = 0.0f;                   ///< "labelFontSize"
    juce::Justification labelJustification { 0 }; ///< "labelTextJustify"
    juce::Rectangle<int> labelTextRectangle;      ///< "labelTextRect"
    juce::String text;                            ///< not read from the skin
    KnobValueTextStyle valueText;                 ///< the attributes beginning with "field"
    ColourStyle modifier;                         ///< child "Widget" named "modifier"
    const juce::Drawable* globalMixUp = nullptr;   ///< "globalmix_up"
    const juce::Drawable* globalMixDown = nullptr; ///< "globalmix_down"
    juce::Rectangle<int> globalMixPlacement;      ///< "globalmix_placement"
    juce::Rectangle<float> arcBounds;             ///< "arcBounds", centred on "knobCenter"
    juce::Colour arcValueColour;                  ///< "arcValueColor"
    juce::Colour arcTrackColour;                  ///< "arcTrackColor"
    float arcAlpha = 1.0f;                        ///< not read from the skin: the opacity of the arc value colour
    float arcWidth = 0.0f;                        ///< "arcWidth"
    int32_t arcDirection = arcForward;            ///< "arcDirection"
};
