#pragma once

#include "layout/ColourStyle.h"
#include "skin/LabelDesc.h"

class SkinManager;

/**
    The look of the flat expert slider (KELSliderBar, "sliderExpert"): bounds, label, modifier
    indicator, the slider's rectangles and colours, its text box and font. Filled by readSliderSkin.
    A plain value. Message thread.
*/
struct SliderBarSkin
{
    juce::Rectangle<int> bounds;
    LabelDesc label;
    ColourStyle modifier;
    juce::Rectangle<int> sliderBounds;        ///< "bounds" of child "slider"
    juce::Rectangle<int> sliderRectangle;     ///< "boundsSlider"
    juce::Rectangle<int> textBoxRectangle;    ///< "boundsTextBox"
    juce::Colour backgroundColour;
    juce::Colour trackColour;
    juce::Colour borderColour;
    float borderLineThickness = 1.0f;
    juce::Colour textBackgroundColour;
    juce::Colour textColour;
    juce::Colour textOutlineColour;
    juce::Colour textEditBackgroundColour;
    juce::Colour textEditColour;
    juce::Colour textEditHighlightColour;
    juce::Colour textEditHighlightedTextColour;
    juce::Colour textEditOutlineColour;
    juce::Justification textJustify { juce::Justification::centred };
    juce::Font font;
    float fontSize = 10.0f;
};

/**
    Resets skin to a fresh record; when both skinManager and element are given, reads the element's
    "bounds" and its child "Widget"s by name: "label" (LabelDesc), "modifier" (ColourStyle) and
    "slider" (the rectangles, colours, justification, font and size). Reports nothing. Message thread.
*/
void readSliderSkin (const SkinManager* skinManager, const juce::XmlElement* element, SliderBarSkin& skin);
