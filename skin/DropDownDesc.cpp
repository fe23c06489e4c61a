/*
 * Reads a drop-down in two steps: its own attributes, then its nested widgets, each handed to the
 * label or shape parser that its name selects.
 */
#include "skin/DropDownDesc.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

void DropDownDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    *this = DropDownDesc();

    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    readRectangle (e, "bounds", bounds);
    toolTip = getText (e, "toolTip");
    accessibilityLabel = getText (e, "accessibilityLabel");

    for (auto* child : getWidgetChildren (e))
    {
        // The comparisons below are case-sensitive, so "Label" would be skipped; the order of
        // differently named children does not matter.
        const auto& name = getText (*child, "name");

        if (name == "label")
            label.parse (skin, child);
        else if (name == "labelValue")
            labelValue.parse (skin, child);
        else if (name == "field")
            parseSkinShape (child, field);
        else if (name == "fieldDisabled")
            parseSkinShape (child, fieldDisabled);
    }
}
