#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SkinManager;

/**
    The description of a vector-painted button (a rounded rectangle with border, fill and label
    per state, optionally with state images), read from one skin or layout element and turned
    into a button by the widget library's painted-button factory; control styles keep it to
    build further buttons.

    A plain value: constructed with the defaults below, filled by parse(). The state images
    point to drawables of the skin manager, which stay valid while the skin is loaded.
    Message thread.
*/
struct PaintedButtonDesc
{
    /** The fill of one state: a plain colour, or a gradient from colour 1 to colour 2. */
    struct Fill
    {
        bool gradient = false;
        juce::Colour colour1;
        juce::Colour colour2;

        bool operator== (const Fill& other) const noexcept
        {
            return gradient == other.gradient && colour1 == other.colour1 && colour2 == other.colour2;
        }
    };

    /** True once parse() has read an element; the factory builds no button from an invalid description. */
    bool valid = false;

    juce::Rectangle<int> bounds;         ///< "bounds", else "positionX", "positionY", "width", "height"
    bool toggleMode = false;             ///< "toggleMode"
    bool overColoursGiven = false;       ///< true when "borderOverColor", "fillOverColor1", "fillOverColor2" or "labelOverColor" is given
    bool useFocusRect = false;           ///< "useFocusRect"
    juce::String toolTip;                ///< "toolTip"
    juce::String accessibilityLabel;     ///< "accessibilityLabel"
    float cornerSize = 0.0f;             ///< "radius" when given, else "buttonCornerSize"
    float borderThickness = 0.0f;        ///< "borderThickness"

    juce::Colour borderNormalColor;      ///< "borderNormalColor", which also sets the other two
    juce::Colour borderOverColor;        ///< "borderOverColor"
    juce::Colour borderDownColor;        ///< "borderDownColor"

    Fill fillNormal;                     ///< "fillNormalGradient", "fillNormalColor1", "fillNormalColor2" (each also sets the other states)
    Fill fillOver;                       ///< "fillOverGradient", "fillOverColor1", "fillOverColor2"
    Fill fillDown;                       ///< "fillDownGradient", "fillDownColor1", "fillDownColor2"

    juce::Colour labelNormalColor;       ///< "labelNormalColor", which also sets the other two
    juce::Colour labelOverColor;         ///< "labelOverColor"
    juce::Colour labelDownColor;         ///< "labelDownColor"

    juce::String labelText;                            ///< "labelText"
    juce::Justification labelJustify { juce::Justification::centred };  ///< "labelJustify"
    juce::Font labelFont;                              ///< "labelFont": the skin typeface of that member name
    float labelFontSize = 0.0f;                        ///< "labelFontSize"
    int labelLineCount = 1;                            ///< "labelLineCount"
    juce::Rectangle<int> labelBounds;                  ///< "labelBounds"

    const juce::Drawable* imageNormal = nullptr;       ///< "imageNormal": the skin manager's drawable, not owned
    const juce::Drawable* imageOver = nullptr;         ///< "imageOver"
    const juce::Drawable* imageDown = nullptr;         ///< "imageDown"
    juce::Rectangle<float> imageBounds;                ///< "imageBounds", with fractions

    bool useOpacity = false;             ///< "useOpacity"
    float opacityNormal = 0.0f;          ///< "opacityNormal" (1.0 when a parsed element does not give it)
    float opacityDown = 0.0f;            ///< "opacityDown" (likewise)
    float opacityOver = 0.0f;            ///< "opacityOver" (likewise)

    bool useAlpha = false;               ///< "useAlpha"
    float alphaEnabled = 0.0f;           ///< "alphaEnabled" (0 when a parsed element does not give it)
    float alphaDisabled = 0.0f;          ///< "alphaDisabled" (likewise)

    bool mouseOverChangesLabelOnly = false;  ///< "mouseOverChangesLabelOnly"

    /**
        Resets the description (to the constructed defaults, but with opacityNormal, opacityDown,
        alphaEnabled and alphaDisabled at 1.0) and, when both skin and element are given, fills
        it from the element's attributes and sets valid. Reports nothing.

        The widget library's KELPaintedButton::createFromLayout is this operation.
    */
    void parse (const SkinManager* skin, const juce::XmlElement* element);
};
