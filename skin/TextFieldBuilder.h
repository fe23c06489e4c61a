#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SkinManager;

/**
    What a text field element says, collected before the field is made. Colours stay as their
    texts: an empty text means "not given", and the field then keeps its look-and-feel's colour.
    A plain value. Message thread (the font comes from the skin manager).
*/
struct TextFieldDesc
{
    juce::Rectangle<int> bounds;                                       ///< "bounds" (0, 0, 0, 0 when not given)
    juce::String colorBackground;                                      ///< "colorBackground"
    juce::String colorText;                                            ///< "colorText": text and caret
    juce::String colorHighlight;                                       ///< "colorHighlight"
    juce::String colorHighlightText;                                   ///< "colorHighlightText"
    juce::String colorBoxOutline;                                      ///< "colorBoxOutline"
    juce::String colorFocusOutline;                                    ///< "colorFocusOutline"
    juce::String colorBoxShadow;                                       ///< "colorBoxShadow"
    juce::Font font;                                                   ///< "font": the skin typeface of that member name, with the height fontSize
    float fontSize = 0.0f;                                             ///< "fontSize"
    juce::Justification justification{ juce::Justification::topLeft }; ///< "textJustify"
    juce::String toolTip;                                              ///< "toolTip"
    juce::String emptyText;                                            ///< "emptyText": shown while the field is empty
    juce::String emptyTextColor;                                       ///< "emptyTextColor": without it there is no empty text at all
    bool multiline = false;                                            ///< "multiline": several lines, word-wrapped
    bool caretVisible = false;                                         ///< "caretVisible"
    bool readOnly = false;                                             ///< "readOnly"
    bool selectAllWhenFocused = false;                                 ///< "selectAllWhenFocused"

    /** Reads a text field element; attributes not given keep the values above. */
    static TextFieldDesc read (const SkinManager& skin, const juce::XmlElement& element);
};

/**
    Builds a plain text field from one skin "Widget" element (read through TextFieldDesc): its
    rectangle, colours (text colour also for the caret), font, justification, tooltip, text
    shown while empty, and the single- or multi-line, caret, read-only and select-on-focus
    flags. Tab is never typed into it and Escape and Return are not consumed, so they reach its
    listeners and parents; Return starts a new line in a multi-line field, and a single-line
    field centres its one line vertically.

    Returns a new field with the component name given here, owned by the caller, or nullptr
    when the skin or the element is null; reports nothing. Message thread only.
*/
std::unique_ptr<juce::TextEditor> buildTextFieldFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                          const juce::String& componentName);
