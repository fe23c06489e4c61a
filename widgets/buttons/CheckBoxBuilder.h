#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELCheckBox;
class SkinManager;

/**
    Builds a check box from one skin "Widget" element, with a smaller vocabulary than the
    widget library's own check-box reader: the rectangle ("bounds", else "positionX",
    "positionY", "width", "height"), the "text", the "font" typeface, the "fontSize" in whole
    points, the "disabledOpacity" of the text while disabled (0.5 when not given, not limited),
    and the text, focus-outline, tick-box and tick colours ("fontColor", "focusedOutlineColor",
    "buttonColor", "tickColor"). Every other setting keeps the check-box description's default,
    and a colour that is not given stays the look-and-feel's.

    Returns a new, unticked check box owned by the caller, without a component name or tooltip,
    or nullptr when the skin or the element is null; reports nothing. Message thread only.
*/
std::unique_ptr<KELCheckBox> buildCheckBoxFromSkin (const SkinManager* skin, const juce::XmlElement* element);
