/*
 * Checks how a text field is built from a skin's XML element: its bounds, font, colours, flags,
 * indents and hint text. Each test makes a skin with TestSkinArchive, passes it with a short
 * element to the builder and inspects the JUCE text editor that comes back, without showing a
 * window. Attributes left out or empty matter as much as given ones, since they decide which
 * defaults the field keeps. The last test looks at the description that is read from the element
 * rather than at a finished field.
 */
#include "skin/TextFieldBuilder.h"

#include "skin/TestSkinArchive.h"

#include <gtest/gtest.h>

namespace
{
    // The parsed element is a temporary that lives until the call returns, so the pointer is valid
    // only while the field is being built. The last argument becomes the component's name.
    std::unique_ptr<juce::TextEditor> build (const SkinManager& skin, const char* xml)
    {
        return buildTextFieldFromSkin (&skin, xmlOf (xml).get(), "editorTest");
    }
} // namespace

TEST (TextFieldBuilder, buildsNothingWithoutSkinOrElement)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget bounds=\"1,2,3,4\"/>");

    // Either pointer may be null, and the result is then null instead of a field with defaults.
    EXPECT_EQ (buildTextFieldFromSkin (nullptr, element.get(), "f"), nullptr);
    EXPECT_EQ (buildTextFieldFromSkin (&archive.getSkin(), nullptr, "f"), nullptr);
}

TEST (TextFieldBuilder, aReadOnlyDisplayFieldTakesItsFontFlagsAndTextColour)
{
    TestSkinArchive archive;
    const auto field = build (archive.getSkin(), "<Widget name=\"editorDirectory\" bounds=\"364,286,300,26\" caretVisible=\"false\" "
                                                 "readOnly=\"true\" font=\"fonts/test.stf\" fontSize=\"16\" colorText=\"black\"/>");
    ASSERT_NE (field, nullptr);

    // The name comes from the caller's argument; the element's own name, "editorDirectory", is not
    // used.
    EXPECT_EQ (field->getName(), "editorTest");
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (364, 286, 300, 26));
    EXPECT_TRUE (field->isReadOnly());
    EXPECT_FALSE (field->isCaretVisible());
    EXPECT_FALSE (field->isMultiLine());
    EXPECT_FALSE (field->getReturnKeyStartsNewLine());
    EXPECT_EQ (field->getFont().getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (field->getFont().getHeight(), 16.0f);
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colour (0xff000000));
    // colorText sets the caret's colour as well, so the caret stays visible against the same
    // background as the text.
    EXPECT_EQ (field->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xff000000));
    EXPECT_EQ (field->getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_TRUE (field->getTextToShowWhenEmpty().isEmpty());
}

TEST (TextFieldBuilder, aSingleLineFieldCentresItsLineWithTheTopIndent)
{
    TestSkinArchive archive;

    const struct
    {
        const char* xml;
        // The indent is half of what the font leaves of the height: (26 - 16) / 2 = 5. It goes
        // negative when the font is taller than the field, as in (10 - 16) / 2 = -3, and without
        // bounds it is (0 - 16) / 2 = -8. Cutting toward zero instead of rounding down makes -3.5
        // into -3, not -4.
        int top;
    } cases[] = {
        { "<Widget bounds=\"0,0,100,26\" fontSize=\"16\"/>", 5 },
        { "<Widget bounds=\"0,0,100,10\" fontSize=\"16\"/>", -3 },
        { "<Widget bounds=\"0,0,100,25\" fontSize=\"16\"/>", 4 }, // 4.5 cut toward zero
        { "<Widget bounds=\"0,0,100,9\" fontSize=\"16\"/>", -3 }, // -3.5 cut toward zero
        { "<Widget fontSize=\"16\"/>", -8 },                      // no bounds: 0 by 0
    };

    for (const auto& c : cases)
    {
        const auto field = build (archive.getSkin(), c.xml);
        EXPECT_EQ (field->getLeftIndent(), 4) << c.xml;
        EXPECT_EQ (field->getTopIndent(), c.top) << c.xml;
    }
}

TEST (TextFieldBuilder, everyGivenColourLandsUnderItsIdAndEmptyOnesStayTheLookAndFeels)
{
    TestSkinArchive archive;

    const struct
    {
        const char* attribute;
        // colorText is listed twice because one attribute sets two colour ids.
        int colourId;
    } cases[] = {
        { "colorBackground", juce::TextEditor::backgroundColourId },
        { "colorText", juce::TextEditor::textColourId },
        { "colorText", juce::CaretComponent::caretColourId },
        { "colorHighlight", juce::TextEditor::highlightColourId },
        { "colorHighlightText", juce::TextEditor::highlightedTextColourId },
        { "colorBoxOutline", juce::TextEditor::outlineColourId },
        { "colorFocusOutline", juce::TextEditor::focusedOutlineColourId },
        { "colorBoxShadow", juce::TextEditor::shadowColourId },
    };

    for (const auto& c : cases)
    {
        const auto given = build (archive.getSkin(), (juce::String ("<Widget ") + c.attribute + "=\"ff123456\"/>").toRawUTF8());
        // Looks for a colour set on the field itself. findColour alone would not do, as it also
        // returns the look and feel's colour when the field has none.
        EXPECT_TRUE (given->isColourSpecified (c.colourId)) << c.attribute;
        EXPECT_EQ (given->findColour (c.colourId), juce::Colour (0xff123456)) << c.attribute;

        const auto empty = build (archive.getSkin(), (juce::String ("<Widget ") + c.attribute + "=\"\"/>").toRawUTF8());
        EXPECT_FALSE (empty->isColourSpecified (c.colourId)) << c.attribute;
    }
}

TEST (TextFieldBuilder, aMultiLineFieldWrapsWordsAndTakesReturnButShowsNoCaretUnlessAsked)
{
    TestSkinArchive archive;
    const auto field = build (archive.getSkin(), "<Widget bounds=\"0,0,60,200\" multiline=\"true\" fontSize=\"12\"/>");

    EXPECT_TRUE (field->isMultiLine());
    EXPECT_TRUE (field->getReturnKeyStartsNewLine());
    EXPECT_FALSE (field->isCaretVisible());

    // Word wrap: a long line without breaks takes several lines in a narrow field.
    field->setText ("one two three four five six seven eight nine ten", false);
    // More than 36 units of height means more than three lines of a 12 unit font, though the text
    // has no line break.
    EXPECT_GT (field->getTextHeight(), 3 * 12);

    const auto withCaret = build (archive.getSkin(), "<Widget caretVisible=\"true\" readOnly=\"0\"/>");
    EXPECT_TRUE (withCaret->isCaretVisible());
    EXPECT_FALSE (withCaret->isReadOnly());
}

TEST (TextFieldBuilder, tabIsNeverTypedAndEscapeAndReturnAreLeftToTheParents)
{
    TestSkinArchive archive;
    const auto field = build (archive.getSkin(), "<Widget bounds=\"0,0,100,20\" fontSize=\"12\"/>");

    EXPECT_FALSE (field->isTabKeyUsedAsCharacter());
    // keyPressed returns false for a key it does not use, and JUCE then offers the key to the
    // parent components. A dialog can so react to Escape and Return while the field has the focus.
    EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (field->getText().isEmpty());
}

TEST (TextFieldBuilder, theEmptyTextNeedsItsColour)
{
    TestSkinArchive archive;

    const auto coloured = build (archive.getSkin(), "<Widget emptyText=\"Search\" emptyTextColor=\"ff808080\"/>");
    EXPECT_EQ (coloured->getTextToShowWhenEmpty(), "Search");

    // An empty colour drops the hint text altogether; it is not shown in some default colour.
    const auto uncoloured = build (archive.getSkin(), "<Widget emptyText=\"Search\" emptyTextColor=\"\"/>");
    EXPECT_TRUE (uncoloured->getTextToShowWhenEmpty().isEmpty());
}

TEST (TextFieldBuilder, justificationToolTipAndSelectAllAreTaken)
{
    TestSkinArchive archive;
    const auto field = build (archive.getSkin(), "<Widget bounds=\"0,0,100,20\" textJustify=\"centred\" toolTip=\"Preset name\" "
                                                 "selectAllWhenFocused=\"true\" fontSize=\"12\"/>");

    EXPECT_EQ (field->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (field->getTooltip(), "Preset name");

    field->setText ("Clean", false);
    // Calls the handler directly, so no window has to be on screen to receive the focus. Through
    // the base class the virtual call still reaches the editor's own version.
    static_cast<juce::Component&> (*field).focusGained (juce::Component::focusChangedByTabKey);
    // "Clean" has five characters, so the range from 0 to 5 is the whole text.
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 5));

    // A number is taken as JUCE's flags directly: 36 is 4 + 32, centred both ways. Empty text
    // falls back to 9, which is 1 + 8, left and top.
    EXPECT_EQ (build (archive.getSkin(), "<Widget textJustify=\"36\"/>")->getJustificationType().getFlags(), 36);
    EXPECT_EQ (build (archive.getSkin(), "<Widget textJustify=\"\"/>")->getJustificationType().getFlags(), 9);
}

TEST (TextFieldBuilder, aFontTheSkinLacksKeepsTheDefaultFontAtTheGivenHeight)
{
    TestSkinArchive archive;
    const auto field = build (archive.getSkin(), "<Widget font=\"fonts/other.stf\" fontSize=\"14.5\"/>");
    EXPECT_EQ (field->getFont().getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_FLOAT_EQ (field->getFont().getHeight(), 14.5f);

    // No size: the least height a font can have.
    EXPECT_LT (build (archive.getSkin(), "<Widget/>")->getFont().getHeight(), 0.2f);
}

TEST (TextFieldBuilder, theDescriptionReadsOnlyBoundsNotThePositionAttributes)
{
    TestSkinArchive archive;
    const auto desc = TextFieldDesc::read (archive.getSkin(), *xmlOf ("<Widget positionX=\"5\" width=\"50\" colorText=\"white\"/>"));
    // The rectangle stays empty although positionX and width are given: a text field does not fall
    // back to them as readBounds does.
    EXPECT_EQ (desc.bounds, juce::Rectangle<int>());
    // The description keeps the colour as the skin's text, not as a parsed colour.
    EXPECT_EQ (desc.colorText, "white");
    EXPECT_FALSE (desc.multiline);
}
