#pragma once

#include "skin/LabelDesc.h"
#include "skin/SkinShapeDesc.h"

class SkinManager;

/**
    The description of a skinned drop-down: its rectangle and tooltip, the panel shapes of its
    field (enabled and disabled) and the descriptions of its caption and value labels, each read
    from a "Widget" child of the drop-down's element.

    A plain value. Message thread.
*/
struct DropDownDesc
{
    juce::Rectangle<int> bounds;       ///< "bounds" (no position attributes)
    juce::String toolTip;              ///< "toolTip"
    juce::String accessibilityLabel;   ///< "accessibilityLabel"
    SkinShapeDesc field;               ///< child "Widget" named "field"
    SkinShapeDesc fieldDisabled;       ///< child "Widget" named "fieldDisabled"
    LabelDesc label;                   ///< child "Widget" named "label": the caption
    LabelDesc labelValue;              ///< child "Widget" named "labelValue": the chosen value

    /**
        Resets the description to its constructed defaults and, when both skin and element are
        given, reads "bounds", "toolTip" and "accessibilityLabel", then the element's "Widget"
        children by their "name": "label" and "labelValue" as labels, "field" and
        "fieldDisabled" as panel shapes. Other names are skipped; a later child of a name
        replaces the earlier reading. Reports nothing.

        The widget library's KELPaintedDropDown::createFromLayout is this operation.
    */
    void parse (const SkinManager* skin, const juce::XmlElement* element);
};
