/*
 * Fills a DropDownStyle from a skin element in two passes: named Widget children go to fixed
 * slots, then LabelImage children form an ordered list.
 */
#include "widgets/DropDownCtrl.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"
#include "widgets/KELWidgets.h"

void DropDownCtrl::parseProps (const SkinManager* skin, const juce::XmlElement* element, DropDownStyle& style)
{
    // Resetting before the null check gives the caller defaults, not stale values, when skin or
    // element is missing.
    style = DropDownStyle();

    if (skin == nullptr || element == nullptr)
        return;

    using namespace SkinWidgetAttributes;
    readRectangle (*element, "bounds", style.bounds);
    style.accessibilityLabel = getText (*element, "accessibilityLabel");

    for (auto* child : getWidgetChildren (*element))
    {
        const auto& name = getText (*child, "name");

        if (name == "label")
            style.label.parse (skin, child);
        else if (name == "labelValue")
            style.valueLabel.parse (skin, child);
        else if (name == "labelImage")
            style.imageLabel.parse (skin, child);
        else if (name == "field")
            parseSkinShape (child, style.field);
        else if (name == "fieldDisabled")
            parseSkinShape (child, style.fieldDisabled);
        else if (name == "modifier")
            KELWidgets::parseColourStyle (child, style.modifier);
    }

    // An image that is not found still adds a nullptr entry, so later ones keep their index: with
    // the second of three unknown, the third stays at 2.
    for (auto* child : element->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("LabelImage"))
            style.itemImages.push_back (readSkinDrawable (*skin, *child, "image"));
}
