#pragma once

#include "skin/KelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KELDrawableButton;
class SkinManager;

/**
    Builds a picture button from one skin "Widget" element: a KELDrawableButton whose eight
    state pictures (normal, over, down, disabled, and the same four while toggled on) are
    images of the skin, named by "upImage", "overImage", "downImage", "disabledImage",
    "upImageOn", "overImageOn", "downImageOn" and "disabledImageOn". A name the skin lacks shows
    its missing-image picture; an absent name leaves the state without a picture.

    The button gets the component name given here, the "style" ("ImageStretched" when none is
    given, ImageRaw for a name the framework's drawable button does not have), the "toolTip"
    when it is not empty, and the rectangle from "bounds" (else "positionX", "positionY",
    "width", "height"), a width or height of 0 taking the up picture's. A "labelTextRect" adds
    an empty caption label over that rectangle (a width or height of 0 spans the button), in
    the "labelFont" typeface at "labelFontSize", justified by "labelTextJustify", coloured
    "labelFontColor" and, while the mouse is over or pressing, "labelFontColorOver" and
    "labelFontColorDown" (each the normal colour when not given); the program sets its text
    through the button's binding name.

    The button answers the left mouse button, and the others too when respondsToOtherButtons is
    true; the listener, when given, is added to it. Returns a new button owned by the caller,
    or nullptr when the skin or the element is null; reports nothing.

    Message thread only.
*/
std::unique_ptr<KELDrawableButton> buildImageButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                             const juce::String& componentName,
                                                             juce::Button::Listener* listener = nullptr,
                                                             bool respondsToOtherButtons = false);

/** The builder the look-and-feel makes its title-bar buttons with: buildImageButtonFromSkin's buttons. */
KelLookAndFeel::ImageButtonBuilder titleBarButtonBuilder();
