#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    The description of a skinned label, read from one skin or layout element and turned into a
    label by the widget library's label factory (which also keeps descriptions as styles for
    further labels).

    A plain value: constructed with the defaults below, filled by parse(). The skin drawable
    it may point to belongs to the skin manager and stays valid while the skin is loaded.
    Message thread.
*/
struct LabelDesc
{
    /** True once parse() has read an element. */
    bool valid = false;

    /** "bounds", else "positionX", "positionY", "width", "height". */
    juce::Rectangle<int> bounds;

    juce::String text;                 ///< "text"
    juce::String tooltip;              ///< "tooltip" (lower-case t, unlike the other widgets)
    juce::String accessibilityLabel;   ///< "accessibilityLabel"

    juce::Font font;                   ///< "font": the skin typeface of that member name
    float fontSize = 0.0f;             ///< "fontSize"; also the font's height
    juce::Colour fontColor;            ///< "fontColor", which also sets the three text colours below
    juce::Justification textJustify { 0 };  ///< "textJustify"; 0 when not given
    double minHorzScale = 0.7;         ///< "minHorzScale": the narrowest horizontal squeeze of the text
    int maxLineCount = -1;             ///< "maxLineCount"
    int borderSize = -1;               ///< "borderSize": 0 or more replaces the label's border on all sides; -1 keeps the framework's

    juce::Image backgroundImage;                 ///< "backgroundImage"
    const juce::Drawable* backgroundSvg = nullptr;  ///< "backgroundSvg": the skin manager's drawable, not owned
    juce::Rectangle<int> backgroundPlacement;    ///< "backgroundSvgPlacement", then "backgroundImagePlacement" (the later wins)

    bool hasBackgroundColour = false;  ///< set only by code, never by the skin
    juce::Colour backgroundColour;     ///< set only by code, never by the skin

    bool groupLines = false;           ///< true when "groupLinesColor" is given
    int groupLinesStyle = 0;           ///< "groupLinesStyle" ("none" 2, "up" 1, "down" 0, else its integer); read only with groupLines
    juce::Colour groupLinesColor;      ///< "groupLinesColor"
    float groupLinesWidth = 0.0f;      ///< "groupLinesWidth"; read only with groupLines

    bool useStateColours = false;      ///< true when any of the six state colours is given
    juce::Colour normalTextColor;      ///< "normalTextColor" (which also sets fontColor and the other two text colours)
    juce::Colour normalBgColor;        ///< "normalBgColor" (which also sets the other two background colours)
    juce::Colour selectedTextColor;    ///< "selectedTextColor"
    juce::Colour selectedBgColor;      ///< "selectedBgColor"
    juce::Colour mouseOverTextColor;   ///< "mouseOverTextColor"
    juce::Colour mouseOverBgColor;     ///< "mouseOverBgColor"

    bool bgField = false;              ///< true when "bgField" is given
    juce::Rectangle<int> bgFieldBounds;  ///< "bgField"
    float bgFieldRadius = 0.0f;        ///< "bgFieldRadius" (read whether or not "bgField" is given)

    bool useAlpha = false;             ///< "useAlpha"
    float alpha = 1.0f;                ///< "alpha"

    bool useCharMask = false;          ///< "useCharMask": a one-line label draws its text after charMaskIndex characters fainter
    int charMaskIndex = 0;             ///< "charMaskIndex"
    float charMaskAlpha = 1.0f;        ///< "charMaskAlpha"

    float emptyTextAlpha = 1.0f;       ///< "emptyTextAlpha": alpha of emptyText, drawn while the label's own text is empty
    juce::String emptyText;            ///< "emptyText"

    bool useDropshadow = false;                            ///< "useDropshadow"
    juce::Colour dropshadowColor { 0xFF000000 };           ///< "dropshadowColor"
    juce::Point<int> dropshadowOffset;                     ///< "dropshadowOffset": the first two numbers of a rectangle text
    int dropshadowRadius = 4;                              ///< "dropshadowRadius" (0 when a parsed element does not give it)

    /**
        Resets the description to its constructed defaults and, when both skin and element are
        given, fills it from the element's attributes and sets valid. Reports nothing: malformed
        values read by the rules of SkinWidgetAttributes.

        The widget library's KELLabelComponent::parseDesc is this operation.
    */
    void parse (const SkinManager* skin, const juce::XmlElement* element);
};
