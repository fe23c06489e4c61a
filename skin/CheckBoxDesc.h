#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    The description of a skinned check box: its rectangle, text, font and colours, from which
    the widget library's check box paints itself. Filled by parse() from a layout element, or
    partly by the check-box builder, which reads a smaller vocabulary straight from a skin
    element.

    A plain value. Message thread.
*/
struct CheckBoxDesc
{
    juce::Rectangle<int> bounds;                             ///< "bounds"
    juce::String text;                                       ///< "text"
    juce::String toolTip;                                    ///< "toolTip"
    juce::Font font;                                         ///< "font": the skin typeface of that member name
    int fontSize = 10;                                       ///< "fontSize", whole points (0 when a parsed element does not give it)
    int maxLines = 1;                                        ///< "maxLines"
    juce::Justification textJustify { juce::Justification::centredLeft };  ///< "textJustify" (0 when a parsed element does not give it)
    juce::Colour focusedOutlineColor { 0xFFD3D3D3 };         ///< "focusedOutlineColor"
    juce::Colour textColor { 0xFF000000 };                   ///< "textColor"
    juce::Colour buttonColor { 0xFFBBBBFF };                 ///< "buttonColor": the tick box
    juce::Colour tickColor { 0xFF000000 };                   ///< "tickColor", else the text colour as read
    juce::Colour tickDisabledColor { 0xFF555555 };           ///< "tickDisabledColor"
    bool squareTickBox = false;                              ///< "squareTickBox"
    bool leftTickBox = true;                                 ///< "leftTickBox": the box left of the text (a parsed element without it: false)
    float disabledOpacity = 0.5f;                            ///< opacity of the text while disabled; set by the check-box builder only

    /**
        Resets the description to its constructed defaults and, when both skin and element are
        given, fills it from the element's attributes ("disabledOpacity" is left to the
        check-box builder). Reports nothing.

        The widget library's KELCheckBox::createFromLayout is this operation.
    */
    void parse (const SkinManager* skin, const juce::XmlElement* element);
};
