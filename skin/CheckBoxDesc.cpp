/*
 * Fills a check box description from one XML element, after putting every field back to its
 * default so that nothing from an earlier parse survives. The skin is needed only for the font.
 */
#include "skin/CheckBoxDesc.h"

#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

void CheckBoxDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    *this = CheckBoxDesc();

    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    readRectangle (e, "bounds", bounds);
    text = getText (e, "text");
    toolTip = getText (e, "toolTip");
    maxLines = readInt (e, "maxLines", 1);
    readFont (*skin, e, "font", font);
    // The cast drops any fraction, so 11.9 becomes 11.
    fontSize = static_cast<int> (readFontSize (e, "fontSize", 0.0f));
    readColour (e, "focusedOutlineColor", focusedOutlineColor);
    readColour (e, "textColor", textColor);
    readColour (e, "buttonColor", buttonColor);

    // The fallback copies textColor, so this must stay after the line that reads it.
    if (! readColour (e, "tickColor", tickColor))
        tickColor = textColor;

    readColour (e, "tickDisabledColor", tickDisabledColor);
    squareTickBox = readBool (e, "squareTickBox", false);
    leftTickBox = readBool (e, "leftTickBox", false); // a parsed element without it has the box at the right
    textJustify = readJustification (e, "textJustify");
}
