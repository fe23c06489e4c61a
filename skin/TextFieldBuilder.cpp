/*
 * Turns one skin XML element into a ready-made juce::TextEditor in two stages. The attributes are
 * first gathered into a TextFieldDesc, and the builder then configures a new editor from that
 * value without going back to the XML. Colours stay as text until the last loop, which walks a
 * table pairing description members with JUCE colour ids.
 */
#include "skin/TextFieldBuilder.h"

#include "skin/SkinAttributeValues.h"
#include "skin/SkinManager.h"
#include "skin/SkinWidgetAttributes.h"

#include <array>

namespace
{
    /** Each colour of the description with the framework's colour ids it is set under, in the order they are set. */
    struct FieldColour
    {
        // A pointer to member, so the constant table can name a colour before any description
        // exists; the builder's loop applies it to its own desc with .* to get the text.
        juce::String TextFieldDesc::*text;
        int colourId;
    };

    // The array size must equal the number of rows: a spare element would hold a null member
    // pointer, which the loop would then dereference. emptyTextColor has no row because it is
    // passed along with the placeholder text.
    const std::array<FieldColour, 8> fieldColours{ {
        { &TextFieldDesc::colorBackground, juce::TextEditor::backgroundColourId },
        { &TextFieldDesc::colorText, juce::TextEditor::textColourId },
        { &TextFieldDesc::colorText, juce::CaretComponent::caretColourId },
        { &TextFieldDesc::colorHighlight, juce::TextEditor::highlightColourId },
        { &TextFieldDesc::colorHighlightText, juce::TextEditor::highlightedTextColourId },
        { &TextFieldDesc::colorBoxOutline, juce::TextEditor::outlineColourId },
        { &TextFieldDesc::colorFocusOutline, juce::TextEditor::focusedOutlineColourId },
        { &TextFieldDesc::colorBoxShadow, juce::TextEditor::shadowColourId },
    } };
} // namespace

TextFieldDesc TextFieldDesc::read (const SkinManager& skin, const juce::XmlElement& element)
{
    using namespace SkinWidgetAttributes;

    const auto& e = element;
    TextFieldDesc desc;

    readRectangle (e, "bounds", desc.bounds);
    desc.colorBackground = getText (e, "colorBackground");
    desc.colorText = getText (e, "colorText");
    desc.colorHighlight = getText (e, "colorHighlight");
    desc.colorHighlightText = getText (e, "colorHighlightText");
    desc.colorBoxOutline = getText (e, "colorBoxOutline");
    desc.colorFocusOutline = getText (e, "colorFocusOutline");
    desc.colorBoxShadow = getText (e, "colorBoxShadow");
    desc.toolTip = getText (e, "toolTip");
    desc.emptyText = getText (e, "emptyText");
    desc.emptyTextColor = getText (e, "emptyTextColor");

    readFont (skin, e, "font", desc.font);
    desc.fontSize = readFontSize (e, "fontSize", 0.0f);
    // Must follow readFont, since it replaces whatever height the skin's font came with.
    desc.font.setHeight (desc.fontSize);

    desc.multiline = readBool (e, "multiline", false);
    desc.caretVisible = readBool (e, "caretVisible", false);
    desc.readOnly = readBool (e, "readOnly", false);
    desc.selectAllWhenFocused = readBool (e, "selectAllWhenFocused", false);

    if (isGiven (e, "textJustify"))
        desc.justification = readJustification (e, "textJustify");

    return desc;
}

std::unique_ptr<juce::TextEditor> buildTextFieldFromSkin (const SkinManager* skin, const juce::XmlElement* element,
                                                          const juce::String& componentName)
{
    // Checked first because read takes both by reference.
    if (skin == nullptr || element == nullptr)
        return nullptr;

    const auto desc = TextFieldDesc::read (*skin, *element);

    auto field = std::make_unique<juce::TextEditor>();
    field->setMultiLine (desc.multiline, desc.multiline);
    field->setCaretVisible (desc.caretVisible);
    field->setReadOnly (desc.readOnly);
    field->setSelectAllWhenFocused (desc.selectAllWhenFocused);

    // Tab moves the focus on, and Escape and Return belong to the dialog around the field.
    field->setTabKeyUsedAsCharacter (false);
    field->setEscapeAndReturnKeysConsumed (false);

    field->setTooltip (desc.toolTip);
    field->setJustification (desc.justification);

    if (desc.emptyTextColor.isNotEmpty())
        field->setTextToShowWhenEmpty (desc.emptyText, parseSkinColour (desc.emptyTextColor));

    // JUCE applies this font to text inserted afterwards; the field is still empty here, so text
    // the caller adds later gets it.
    field->setFont (desc.font);
    // Has to precede the indent calculation below, which reads the height back from the field.
    field->setBounds (desc.bounds);

    if (desc.multiline)
    {
        field->setReturnKeyStartsNewLine (true);
    }
    else
    {
        // Centres the one line; a font taller than the field gives a negative indent, which
        // still centres it (both edges clipped alike).
        const auto topIndent = (int) ((float) field->getHeight() / 2.0f - desc.font.getHeight() / 2.0f);
        // The cast drops the fraction towards zero: height 24 with font height 14 gives 12 - 7 =
        // 5, and height 20 with font height 23 gives -1.5, so -1. The 4 is the left indent in
        // pixels.
        field->setIndents (4, topIndent);
    }

    for (const auto& colour : fieldColours)
    {
        const auto& text = desc.*(colour.text);

        // Setting a colour overrides the look-and-feel, so an empty text must be skipped, not
        // parsed.
        if (text.isNotEmpty())
            field->setColour (colour.colourId, parseSkinColour (text));
    }

    field->setName (componentName);
    return field;
}
