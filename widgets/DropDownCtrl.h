#pragma once

#include "layout/DropDownStyle.h"

class SkinManager;

/** The reader of the device-page drop-downs' style elements. Message thread. */
struct DropDownCtrl
{
    /**
        Resets style to a fresh record; when both skin and element are given, reads "bounds" (only
        when not empty) and "accessibilityLabel", the child "Widget"s "label", "labelValue",
        "labelImage" (labels), "field", "fieldDisabled" (panel shapes) and "modifier", then appends
        the skin drawable named by each "LabelImage" element's "image" to the item images (nullptr
        for an empty or unknown name). Reports nothing.
    */
    static void parseProps (const SkinManager* skin, const juce::XmlElement* element, DropDownStyle& style);
};
