#pragma once

#include "layout/ColourStyle.h"
#include "skin/LabelDesc.h"
#include "skin/SkinShapeDesc.h"

#include <vector>

/**
    The look of one drop-down type ("dropdown1" ... "dropdownExpertSmall"): bounds, the enabled and
    disabled field shapes, the modifier indicator, the caption, value and image labels, the images
    of the list items and the accessibility label. Filled by DropDownCtrl::parseProps.

    A plain value: copying gives the copy its own item-image list that refers to the same drawables,
    which stay the skin manager's. Every drop-down keeps its own copy. Message thread.
*/
struct DropDownStyle
{
    juce::Rectangle<int> bounds;               ///< "bounds"
    SkinShapeDesc field;                       ///< child "field"
    SkinShapeDesc fieldDisabled;               ///< child "fieldDisabled"
    ColourStyle modifier;                      ///< child "modifier"
    LabelDesc label;                           ///< child "label": the caption
    LabelDesc valueLabel;                      ///< child "labelValue"
    LabelDesc imageLabel;                      ///< child "labelImage"
    std::vector<const juce::Drawable*> itemImages;  ///< one per "LabelImage" element; nullptr when unnamed or unknown
    juce::String accessibilityLabel;           ///< "accessibilityLabel"
};
