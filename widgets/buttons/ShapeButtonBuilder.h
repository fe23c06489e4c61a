#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class RectTextButton;
class SkinManager;

/**
    Builds a shape-drawn button (RectTextButton) from one skin "Widget" element and its
    children, and changes its label texts later.

    The element gives the button's "name", "bounds" (numbers with fractions, rounded to the
    nearest pixel, halves to even), "toolTip" (also the accessibility description unless
    "accessibility_description" is given) and "isToggle". Its children, in document order,
    fill the five appearances:
    - "shape": "bounds", "color", "opacity", "type" ("rect_fill", "rect_line", "rect_path",
      "ellipse_fill", "ellipse_line", "down_arrow"; any other text a filled rectangle),
      "lineThickness", "radius"; appended to its appearance's shapes;
    - "label": "text", "bounds" (an empty width or height covers the whole button), "color",
      "textJustify", "font", "fontSize", "useDropshadow", "dropshadowColor",
      "dropshadowOffset", "dropshadowRadius"; replaces its appearance's label;
    - "master_label" (the first one only): text, bounds, colour, justification and font as a
      label, drawn in every state;
    - "image": a copy of the skin drawable "image" (an element naming none is skipped) in
      "imageBounds" at "opacityNormal"; an image without "imageBounds" takes the last image
      rectangle read for this button, the whole button at first.
    Each shape, label and image is filed by "btnState" ("buttonNormal", "buttonOver",
    "buttonDown") and "mouseOver" (which picks the hover appearance of the normal and down
    states); any other or no "btnState" files it under all three states.

    Message thread only, like the skin manager; keeps no state.
*/

/** A new button, owned by the caller, built from the element; nullptr when skin or element is null. */
std::unique_ptr<RectTextButton> buildShapeButtonFromSkin (const SkinManager* skin, const juce::XmlElement* element);

/**
    Sets the label text of the normal (state 0), over (1) or down (2) appearance, never of a
    hover one; any other state changes nothing. Repaints only when the text differs.
*/
void setStateLabelText (RectTextButton& button, int32_t state, const juce::String& text);

/** Sets the master label's text; repaints only when it differs. */
void setMasterLabelText (RectTextButton& button, const juce::String& text);
