#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The value box of a knob: where its editable value readout sits and how it draws its text.
    Filled from the knob Widget's attributes whose names begin with "field".

    A plain value; message thread.
*/
struct KnobValueTextStyle
{
    juce::Rectangle<int> fieldRect;         ///< "fieldRect": the readout's bounds in the knob
    juce::Image fieldImage;                 ///< the box's background image (not read from the skin)
    juce::Colour fieldColor;                ///< "fieldColor": the box's background colour
    juce::Font fieldFont;                   ///< "fieldFont"
    float fieldFontSize = 0.0f;             ///< "fieldFontSize"
    juce::Colour fieldFontColor;            ///< "fieldFontColor"
    juce::Justification fieldTextJustify { 0 }; ///< "fieldTextJustify"
    float fieldMinHorzScaling = 1.0f;       ///< "fieldMinHorzScaling"
    juce::Rectangle<int> fieldTextRect;     ///< "fieldTextRect": the text's area in the readout
    bool fieldHide = false;                 ///< "fieldHide": the readout shows only while the user types
};
