#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELLedComponent;
class SkinManager;

/**
    Builds an on/off lamp from one skin "Widget" element.

    With an "imageOn" (a skin image; a name the skin lacks gives its missing-image picture) the
    lamp shows that image while lit and "imageOff" while dark, at the x and y of "bounds" (else
    "positionX", "positionY") and at the on image's pixel size. Without one it is a circle over
    the element's rectangle ("bounds", else "positionX", "positionY", "width", "height") filled
    with "fillColorOn" or "fillColorOff" and outlined "strokeWidth" wide in "strokeColor"
    (transparent and 0 when not given). The lamp gets the component name given here and the
    "toolTip" when that is not empty.

    Returns a new lamp owned by the caller (not visible, without a parent), or nullptr when the
    skin or the element is null; reports nothing. Message thread only.
*/
std::unique_ptr<KELLedComponent> buildLedFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                   const juce::String& componentName);
