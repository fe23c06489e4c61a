// Skin and layout attribute texts, and whole widget elements, read into values and widget
// descriptions: whatever the text, every parser must give a value without crashing, and no
// number may come out infinite or undefined.

#include "skin/CheckBoxDesc.h"
#include "skin/DrawableButtonDesc.h"
#include "skin/DropDownDesc.h"
#include "skin/LabelDesc.h"
#include "skin/PaintedButtonDesc.h"
#include "core/SafeXmlParser.h"
#include "skin/SkinAttributeValues.h"
#include "skin/SkinResourceChecks.h"
#include "skin/SkinShapeDesc.h"
#include "../skin/TestSkinArchive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    /** Every attribute name the descriptions read, so that arbitrary values reach every field. */
    const char* const attributeNames[] =
    {
        "name", "bounds", "positionX", "positionY", "width", "height", "text", "tooltip", "toolTip",
        "accessibilityLabel", "font", "fontSize", "fontColor", "textJustify", "minHorzScale", "maxLineCount",
        "borderSize", "backgroundImage", "backgroundSvg", "backgroundSvgPlacement", "backgroundImagePlacement",
        "groupLinesColor", "groupLinesStyle", "groupLinesWidth", "normalTextColor", "normalBgColor",
        "selectedTextColor", "selectedBgColor", "mouseOverTextColor", "mouseOverBgColor", "bgField",
        "bgFieldRadius", "useAlpha", "alpha", "useCharMask", "charMaskIndex", "charMaskAlpha", "emptyTextAlpha",
        "emptyText", "useDropshadow", "dropshadowColor", "dropshadowOffset", "dropshadowRadius", "toggleMode",
        "useFocusRect", "radius", "buttonCornerSize", "borderThickness", "borderNormalColor", "borderOverColor",
        "borderDownColor", "fillNormalGradient", "fillOverGradient", "fillDownGradient", "fillNormalColor1",
        "fillOverColor1", "fillDownColor1", "fillNormalColor2", "fillOverColor2", "fillDownColor2",
        "labelNormalColor", "labelOverColor", "labelDownColor", "labelText", "labelJustify", "labelFont",
        "labelFontSize", "labelLineCount", "labelBounds", "imageNormal", "imageOver", "imageDown",
        "imageNormalOn", "imageOverOn", "imageDownOn", "imageBounds", "useOpacity", "opacityNormal",
        "opacityDown", "opacityOver", "alphaEnabled", "alphaDisabled", "mouseOverChangesLabelOnly", "maxLines",
        "focusedOutlineColor", "textColor", "buttonColor", "tickColor", "tickDisabledColor", "squareTickBox",
        "leftTickBox", "style", "fillColor", "stroke", "strokeColor", "dividerColor", "dividerRadius",
        "boundsDivider1", "boundsDivider2", "gradient_valid", "gradient_vertical", "gradient_clr1",
        "gradient_clr2", "gradient_offset1", "gradient_offset2",
    };

    const char* const childNames[] = { "label", "labelValue", "field", "fieldDisabled" };

    /**
        The bytes up to the first zero as text: UTF-8 when they are valid UTF-8, else one
        character per byte (the framework's UTF-8 reader trusts its input to be valid).
    */
    juce::String textOf (const uint8_t* data, size_t size)
    {
        const auto* chars = reinterpret_cast<const char*> (data);
        const auto length = static_cast<int> (std::find (data, data + size, uint8_t { 0 }) - data);

        if (juce::CharPointer_UTF8::isValidString (chars, length))
            return juce::String::fromUTF8 (chars, length);

        std::vector<juce::CharPointer_UTF32::CharType> wide (data, data + length);
        wide.push_back (0);

        return juce::String (juce::CharPointer_UTF32 (wide.data()));
    }

    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    void checkFinite (float value)
    {
        check (std::isfinite (value));
    }

    void checkFinite (const juce::Rectangle<float>& r)
    {
        checkFinite (r.getX());
        checkFinite (r.getY());
        checkFinite (r.getWidth());
        checkFinite (r.getHeight());
    }

    void checkShape (const SkinShapeDesc& shape)
    {
        for (auto value : { shape.radius, shape.gradientOffset1, shape.gradientOffset2, shape.strokeWidth, shape.dividerRadius })
            checkFinite (value);

        checkFinite (shape.bounds);
        checkFinite (shape.dividerBounds1);
        checkFinite (shape.dividerBounds2);
    }

    void checkLabel (const LabelDesc& desc)
    {
        for (auto value : { desc.fontSize, desc.groupLinesWidth, desc.bgFieldRadius, desc.alpha, desc.charMaskAlpha, desc.emptyTextAlpha })
            checkFinite (value);

        check (std::isfinite (desc.minHorzScale));
    }

    /** Reads the element as every kind of description, as a dialog might by mistake. */
    void parseAsEveryDescription (const SkinManager& skin, const juce::XmlElement& element)
    {
        LabelDesc label;
        label.parse (&skin, &element);
        checkLabel (label);

        PaintedButtonDesc button;
        button.parse (&skin, &element);

        for (auto value : { button.cornerSize, button.borderThickness, button.labelFontSize, button.opacityNormal,
                            button.opacityDown, button.opacityOver, button.alphaEnabled, button.alphaDisabled })
            checkFinite (value);

        checkFinite (button.imageBounds);

        CheckBoxDesc checkBox;
        checkBox.parse (&skin, &element);

        DropDownDesc dropDown;
        dropDown.parse (&skin, &element);
        checkLabel (dropDown.label);
        checkLabel (dropDown.labelValue);
        checkShape (dropDown.field);
        checkShape (dropDown.fieldDisabled);

        DrawableButtonDesc drawableButton;
        drawableButton.parse (&skin, &element);
        const DrawableButtonDesc copy (drawableButton);

        for (auto value : { drawableButton.opacityNormal, drawableButton.opacityDown, drawableButton.opacityOver })
            checkFinite (value);

        SkinShapeDesc shape;
        parseSkinShape (&element, shape);
        checkShape (shape);
    }

    /** The attribute names as identifiers, pooled once rather than on every run. */
    const std::vector<juce::Identifier>& getAttributeIds()
    {
        static const auto ids = []
        {
            std::vector<juce::Identifier> result;

            for (const auto* name : attributeNames)
                result.emplace_back (name);

            return result;
        }();

        return ids;
    }

    const SkinManager& getSkin()
    {
        static TestSkinArchive archive (true);
        return archive.getSkin();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Drawables are components; the skin's vector graphics are built once, up front.
    juce::MessageManager::getInstance();
    getSkin();
    getAttributeIds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = textOf (data, size);
    const auto& skin = getSkin();

    // The value parsers on the whole text.
    parseSkinInt (text);
    check (std::isfinite (parseSkinDouble (text)));
    checkFinite (parseSkinFloat (text));
    check (std::abs (parseSkinFloat (text)) <= (float) maxSkinCoordinate);
    const auto rectangle = parseSkinRectangle (text);
    for (const auto value : { rectangle.getX(), rectangle.getY(), rectangle.getWidth(), rectangle.getHeight() })
        check (std::abs (value) <= maxSkinCoordinate);
    checkFinite (parseSkinFloatRectangle (text));
    parseSkinColour (text);
    parseSkinJustification (text);

    // Odd first bytes fill every attribute of a widget and of its named children with the text's
    // lines in turn; even ones read the text as a skin section (parsed as the skin manager parses
    // its component file), its root and its widgets. One or the other per run keeps the runs
    // quick.
    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto values = juce::StringArray::fromLines (text);

        if (values.isEmpty())
            return 0;

        juce::XmlElement widget ("Widget");
        int next = 0;

        const auto fill = [&] (juce::XmlElement& element)
        {
            for (const auto& id : getAttributeIds())
                element.setAttribute (id, values[next++ % values.size()]);
        };

        fill (widget);

        for (const auto* childName : childNames)
        {
            auto* child = widget.createNewChildElement ("Widget");
            fill (*child);
            child->setAttribute ("name", childName);
        }

        parseAsEveryDescription (skin, widget);
    }
    else if (auto section = SafeXmlParser::parseText (text, SkinResourceChecks::componentFileXml))
    {
        parseAsEveryDescription (skin, *section);

        int count = 0;

        for (auto* child : section->getChildIterator())
            if (++count <= 16)
                parseAsEveryDescription (skin, *child);
    }

    return 0;
}
