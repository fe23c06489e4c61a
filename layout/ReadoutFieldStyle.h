#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of a boxed value field (VarnexReadout): bounds, background, font, text placement,
    outline, tooltip, alpha and character-mask settings and the input restriction. Filled by
    VarnexReadout::createFromLayout. A plain value. Message thread.
*/
struct ReadoutFieldStyle
{
    /** The 95 printable ASCII characters, blank to tilde: what a field accepts unless restricted. */
    static juce::String printableAscii()
    {
        juce::String characters;

        for (juce::juce_wchar c = 32; c <= 126; ++c)
            characters += juce::String::charToString (c);

        return characters;
    }

    juce::Rectangle<int> bounds;
    juce::Colour backgroundColour;
    juce::Font font;
    float fontSize = 0.0f;
    juce::Justification justification { 0 };
    juce::Colour fontColour;
    float minimumHorizontalScale = 0.0f;
    juce::Rectangle<int> textRectangle;
    float strokeWidth = 0.0f;
    juce::Colour strokeColour;
    juce::Colour strokeColourHover;
    juce::String tooltip;
    juce::String accessibilityLabel;
    bool editable = true;
    bool useDisabledAlpha = false;
    float disabledAlpha = 1.0f;
    bool useCharMask = false;
    int32_t charMaskIndex = 0;
    float charMaskAlpha = 1.0f;
    bool hasInputRestriction = false;
    int32_t inputMaximumLength = 0;
    juce::String allowedInputCharacters = printableAscii();
};
