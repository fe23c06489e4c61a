#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELPaintedButton;
class SkinManager;

/**
    Builds a vector-painted button from one skin "Widget" element: its rectangle ("bounds",
    else "positionX", "positionY", "width", "height"), "toggleMode", "buttonCornerSize",
    "borderThickness", the border, fill (flat or "...Gradient" from colour 1 to colour 2) and
    label colours of the normal, over and down looks (an over or down colour not given takes
    the normal one), "labelText", "labelFont", "labelFontSecondary", "labelJustify" (centred
    when not given), "labelFontSize", the "useOpacity" rule with its three opacities (1.0 when
    not given, limited to 0.0..1.0), the "useAlpha" rule with "alphaEnabled" and
    "alphaDisabled" (0.0 when not given, not limited), "useFocusRect" and the "toolTip".

    The button has an over look only when the element gives one of "borderOverColor",
    "fillOverColor1", "fillOverColor2" or "labelOverColor"; otherwise it keeps its normal look
    under the mouse. Attributes that only the widget library's own reader knows ("radius",
    "labelBounds", "labelLineCount", the state images and the like) are ignored.

    The button takes keyboard focus as wantsKeyboardFocus says. Returns a new button owned by
    the caller, without a component name, or nullptr when the skin or the element is null;
    reports nothing. Message thread only.
*/
std::unique_ptr<KELPaintedButton> buildPaintedButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                              bool wantsKeyboardFocus);
