/*
 * Fills a label description from the attributes of one element. The order of the reads carries
 * meaning: a general colour is first spread over the specific fields, which later attributes then
 * override one by one. Fields are written directly into the freshly reset description, and valid
 * is set at the very end.
 */
#include "skin/LabelDesc.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

#include <utility>

namespace
{
    // The words are matched with their case, so "Up" is not "up" but goes on to the integer
    // parser, which finds no number and gives 0, the same as "down".
    int parseGroupLinesStyle (const juce::String& text)
    {
        if (text == "none")
            return 2;

        if (text == "up")
            return 1;

        if (text == "down")
            return 0;

        return parseSkinInt (text);
    }
}

void LabelDesc::parse (const SkinManager* skin, const juce::XmlElement* element)
{
    using namespace SkinWidgetAttributes;

    *this = LabelDesc();

    // The reset has already happened, so a null argument leaves the defaults with valid false, not
    // the previous contents.
    if (skin == nullptr || element == nullptr)
        return;

    const auto& e = *element;

    bounds = readBounds (e);
    text = getText (e, "text");
    tooltip = getText (e, "tooltip");
    accessibilityLabel = getText (e, "accessibilityLabel");

    readFont (*skin, e, "font", font);

    if (isGiven (e, "fontSize"))
    {
        fontSize = readFontSize (e, "fontSize", 0.0f);
        // Has to follow readFont, since it changes the font just read. Without "fontSize" the font
        // keeps its own height and fontSize stays 0.
        font.setHeight (fontSize);
    }

    // The general colours come first so that the more specific ones below override them.
    if (readColour (e, "fontColor", fontColor))
        normalTextColor = selectedTextColor = mouseOverTextColor = fontColor;

    textJustify = readJustification (e, "textJustify");
    minHorzScale = readDouble (e, "minHorzScale", 0.7);
    maxLineCount = readInt (e, "maxLineCount", -1);
    borderSize = readInt (e, "borderSize", -1);

    readImage (*skin, e, "backgroundImage", backgroundImage);
    backgroundSvg = readSkinDrawable (*skin, e, "backgroundSvg");
    readRectangle (e, "backgroundSvgPlacement", backgroundPlacement);
    readRectangle (e, "backgroundImagePlacement", backgroundPlacement);

    if (readColour (e, "groupLinesColor", groupLinesColor))
    {
        groupLines = true;
        groupLinesStyle = isGiven (e, "groupLinesStyle") ? parseGroupLinesStyle (getText (e, "groupLinesStyle")) : 0;
        groupLinesWidth = readFloat (e, "groupLinesWidth", 0.0f);
    }

    // Overrides "fontColor" in all four text fields. Only the state attributes switch
    // useStateColours on; "fontColor" alone does not.
    if (readColour (e, "normalTextColor", normalTextColor))
    {
        fontColor = selectedTextColor = mouseOverTextColor = normalTextColor;
        useStateColours = true;
    }

    if (readColour (e, "normalBgColor", normalBgColor))
    {
        selectedBgColor = mouseOverBgColor = normalBgColor;
        useStateColours = true;
    }

    // Read last so that each changes just its own field. With normalTextColor blue and
    // selectedTextColor green, the mouse-over text stays blue.
    for (auto [name, field] : { std::pair<const char*, juce::Colour*> { "selectedTextColor", &selectedTextColor },
                                { "selectedBgColor", &selectedBgColor },
                                { "mouseOverTextColor", &mouseOverTextColor },
                                { "mouseOverBgColor", &mouseOverBgColor } })
    {
        if (readColour (e, name, *field))
            useStateColours = true;
    }

    bgField = readRectangle (e, "bgField", bgFieldBounds);
    bgFieldRadius = readFloat (e, "bgFieldRadius", 0.0f);

    useAlpha = readBool (e, "useAlpha", false);
    alpha = readFloat (e, "alpha", 1.0f);

    useCharMask = readBool (e, "useCharMask", false);
    charMaskIndex = readInt (e, "charMaskIndex", 0);
    charMaskAlpha = readFloat (e, "charMaskAlpha", 1.0f);

    emptyTextAlpha = readFloat (e, "emptyTextAlpha", 1.0f);
    emptyText = getText (e, "emptyText");

    useDropshadow = readBool (e, "useDropshadow", false);
    readColour (e, "dropshadowColor", dropshadowColor);

    juce::Rectangle<int> offset;

    // The offset is written as a rectangle, of which only the position is used; when it is not
    // given, the default offset of 0, 0 remains.
    if (readRectangle (e, "dropshadowOffset", offset))
        dropshadowOffset = offset.getPosition();

    dropshadowRadius = readInt (e, "dropshadowRadius", 0);

    valid = true;
}
