#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/**
    The look of the editor's generic message dialogs, as the skin's "GenericDialog" section gives
    it: the logo, the kind icons in two sizes, the text style, the background and the OK button's
    pictures and label style.

    A plain value: the application's look-and-feel fills one at start-up, and a dialog's content
    copies it. Until a section was read, isLoaded is false, every number and colour is 0, every
    image is invalid and both fonts are the framework's default. Message thread.
*/
struct DialogSkin
{
    /** Set once a "GenericDialog" section was read. */
    bool isLoaded = false;

    juce::Image imageLogo;           ///< "imageLogo"
    juce::Rectangle<int> logoBounds; ///< 0, 0 and the logo's size

    juce::Image iconQuestion;      ///< "iconQuestion"
    juce::Image iconQuestionSmall; ///< "iconQuestionSmall"
    juce::Image iconWarning;       ///< "iconWarning"
    juce::Image iconWarningSmall;  ///< "iconWarningSmall"
    juce::Image iconStop;          ///< "iconStop"
    juce::Image iconStopSmall;     ///< "iconStopSmall"

    juce::Font textFont;                ///< "textFont", at the height "textFontSize"
    float textFontSize = 0.0f;          ///< "textFontSize"
    juce::Colour textFontColor{ 0u };   ///< "textFontColor"
    juce::Colour backgroundColor{ 0u }; ///< "backgroundColor"
    int32_t yOffsetImage = 0;           ///< "yOffsetImage": the dialog's top margin

    juce::Image okImageUp;               ///< "imageUp" of the widget named "okButton"
    juce::Image okImageDown;             ///< "imageDown" of that widget
    juce::Rectangle<int> okButtonBounds; ///< 0, 0 and the size of okImageUp

    juce::Font labelFont;                    ///< "labelFont", at the height "labelFontSize"
    float labelFontSize = 0.0f;              ///< "labelFontSize"
    juce::Rectangle<int> labelTextRect;      ///< "labelTextRect": x, y, width, height
    int32_t labelTextJustify = 0;            ///< "labelTextJustify": juce::Justification flags, written as a number
    juce::Colour labelFontColor{ 0u };       ///< "labelFontColor"
    juce::Colour labelFontColorOver{ 0u };   ///< "labelFontColorOver"
    juce::Colour labelFontColorDown{ 0u };   ///< "labelFontColorDown"
    juce::Colour labelFontColorActive{ 0u }; ///< "labelFontColorActive"
};
