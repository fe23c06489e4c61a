/*
 * Checks the functions that turn one attribute of a skin's XML element into a typed value. Each
 * test parses or builds a small element and hands it to the readers, which come in two shapes.
 * Some return the value and take what to use when the attribute is missing or empty; others return
 * a bool and write to the caller's variable only when they return true. Tests of the second shape
 * pass one variable through several calls, so each expected value depends on the calls before it.
 * Fonts, images and drawables also need the skin that TestSkinArchive loads.
 */
#include <gtest/gtest.h>

#include "skin/SkinAttributeValues.h"
#include "skin/SkinWidgetAttributes.h"
#include "TestSkinArchive.h"

using namespace SkinWidgetAttributes;

namespace
{
    struct BoundsCase
    {
        const char* xml;
        juce::Rectangle<int> expected;
    };
}

//==============================================================================
TEST (SkinWidgetAttributes, boundsWinOverThePositionAttributesWhenGiven)
{
    // Empty bounds count as not given, so the position attributes apply, each missing one as 0.
    // The name must match in case: "Bounds" is passed over, and "7px" then gives an x of 7. A
    // short list still wins: "9" alone sets x to 9 and leaves the rest at 0.
    const BoundsCase cases[] =
    {
        { "<Widget bounds=\"1,2,3,4\" positionX=\"10\" positionY=\"20\" width=\"30\" height=\"40\"/>", { 1, 2, 3, 4 } },
        { "<Widget bounds=\"\" positionX=\"10\" positionY=\"20\" width=\"30\" height=\"40\"/>", { 10, 20, 30, 40 } },
        { "<Widget positionX=\"10\" positionY=\"20\" width=\"30\" height=\"40\"/>", { 10, 20, 30, 40 } },
        { "<Widget bounds=\"\" positionX=\"4\" width=\"100\"/>", { 4, 0, 100, 0 } },
        { "<Widget Bounds=\"1,2,3,4\" positionX=\"7px\"/>", { 7, 0, 0, 0 } },
        { "<Widget bounds=\"9\"/>", { 9, 0, 0, 0 } },
        { "<Widget/>", { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readBounds (*xmlOf (c.xml)), c.expected) << c.xml;
}

TEST (SkinWidgetAttributes, numbersAndFlagsTakeTheirAbsentValueWhenMissingOrEmpty)
{
    // Each attribute stands for one kind of input: "12px" gives its leading digits, 12, and
    // "2.5e1" is 2.5 times 10, so 25.
    const auto e = xmlOf ("<Widget empty=\"\" digits=\"12px\" letters=\"abc\" fraction=\"2.5e1\" yes=\"yes\" zero=\"0\" spaced=\" T\"/>");

    EXPECT_EQ (readInt (*e, "missing", -1), -1);
    EXPECT_EQ (readInt (*e, "empty", -1), -1);
    EXPECT_EQ (readInt (*e, "digits", -1), 12);
    // Text without a number still counts as given, so the result is 0 and not the absent value of
    // -1.
    EXPECT_EQ (readInt (*e, "letters", -1), 0);

    EXPECT_FLOAT_EQ (readFloat (*e, "missing", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (readFloat (*e, "empty", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (readFloat (*e, "fraction", 1.0f), 25.0f);
    EXPECT_FLOAT_EQ (readFloat (*e, "letters", 1.0f), 0.0f);
    EXPECT_DOUBLE_EQ (readDouble (*e, "missing", 0.7), 0.7);
    EXPECT_DOUBLE_EQ (readDouble (*e, "fraction", 0.7), 25.0);

    // Sizes from a skin are cut to what the painters can take; a length is never negative.
    const auto huge = xmlOf ("<Widget big=\"99999999999\" small=\"-1e99999999999\" negative=\"-5\" bounds=\"0 0 99999999999 99999999999\"/>");
    // 99999999999 does not fit an int, so the cut to the limit has to come before or within the
    // conversion, not after it.
    EXPECT_EQ (readInt (*huge, "big", 0), maxSkinCoordinate);
    EXPECT_FLOAT_EQ (readFloat (*huge, "big", 0.0f), (float) maxSkinCoordinate);
    EXPECT_FLOAT_EQ (readFloat (*huge, "small", 1.0f), 0.0f);
    EXPECT_DOUBLE_EQ (readDouble (*huge, "big", 0.0), (double) maxSkinCoordinate);
    // Only the lower end sets a length apart here: -5 becomes 0, while the upper limit is the same
    // as for readFloat.
    EXPECT_FLOAT_EQ (readLength (*huge, "negative", 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (readLength (*huge, "big", 1.0f), (float) maxSkinCoordinate);
    EXPECT_EQ (readBounds (*huge), juce::Rectangle<int> (0, 0, maxSkinCoordinate, maxSkinCoordinate));

    // Each absent value passed below for a given attribute is the opposite of the expected result,
    // so a reader that ignored the attribute would fail. For missing and empty ones the absent
    // value itself must come back.
    EXPECT_TRUE (readBool (*e, "missing", true));
    EXPECT_TRUE (readBool (*e, "empty", true));
    EXPECT_TRUE (readBool (*e, "yes", false));
    EXPECT_TRUE (readBool (*e, "spaced", false));
    EXPECT_FALSE (readBool (*e, "zero", true));
    EXPECT_FALSE (readBool (*e, "letters", true));
}

TEST (SkinWidgetAttributes, coloursAndRectanglesAreParsedOnlyWhenGiven)
{
    const auto e = xmlOf ("<Widget empty=\"\" colour=\"black\" rectangle=\"1,2,3,4\" shape=\"0.5,1.5,2,3\"/>");

    // The starting colour is one that no attribute holds, so it shows whether a failed read wrote
    // to the variable.
    juce::Colour colour (0xFF123456);
    EXPECT_FALSE (readColour (*e, "missing", colour));
    EXPECT_FALSE (readColour (*e, "empty", colour));
    EXPECT_EQ (colour.getARGB(), 0xFF123456u);
    EXPECT_TRUE (readColour (*e, "colour", colour));
    EXPECT_EQ (colour.getARGB(), 0xFF000000u);

    juce::Rectangle<int> rectangle (5, 6, 7, 8);
    EXPECT_FALSE (readRectangle (*e, "empty", rectangle));
    EXPECT_EQ (rectangle, juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_TRUE (readRectangle (*e, "rectangle", rectangle));
    EXPECT_EQ (rectangle, juce::Rectangle<int> (1, 2, 3, 4));

    juce::Rectangle<float> shape (1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE (readFloatRectangle (*e, "missing", shape));
    EXPECT_TRUE (readFloatRectangle (*e, "shape", shape));
    EXPECT_EQ (shape, juce::Rectangle<float> (0.5f, 1.5f, 2.0f, 3.0f));

    // A missing justification gives no flags at all; a caller that wants a default has to supply
    // it.
    EXPECT_EQ (readJustification (*e, "missing").getFlags(), 0);
}

TEST (SkinWidgetAttributes, attributeNamesMatchWithRegardToCase)
{
    // Both spellings can stand in one element because XML names differ by case; a lookup that
    // ignored case could return the wrong one.
    const auto e = xmlOf ("<Widget text=\"first\" Text=\"other case\"/>");
    EXPECT_EQ (getText (*e, "text"), "first");
    EXPECT_EQ (getText (*e, "TEXT"), "");

    juce::XmlElement built ("Widget");
    built.setAttribute ("toolTip", "only");
    EXPECT_EQ (getText (built, "toolTip"), "only");
    EXPECT_EQ (getText (built, "tooltip"), "");
}

TEST (SkinWidgetAttributes, widgetChildrenAreFoundInDocumentOrderWithoutRegardToCase)
{
    // Element names match in any case but as a whole, so "Widgets" is left out. Only direct
    // children count: the widget inside WIDGET must not appear.
    const auto e = xmlOf ("<Section><Widget name=\"a\"/><Other name=\"x\"/><widget name=\"b\"/>"
                          "<Widgets name=\"y\"/><WIDGET name=\"c\"><Widget name=\"nested\"/></WIDGET></Section>");

    juce::StringArray names;

    for (auto* child : getWidgetChildren (*e))
        names.add (getText (*child, "name"));

    EXPECT_EQ (names, juce::StringArray ("a", "b", "c"));
}

TEST (SkinWidgetAttributes, skinLookupsLeaveTheFieldWhenNotGivenAndFallBackWhenUnknown)
{
    TestSkinArchive archive (true);
    const auto& skin = archive.getSkin();
    const auto e = xmlOf ("<Widget font=\"fonts/test.stf\" unknownFont=\"fonts/none.stf\" empty=\"\""
                          " image=\"img/dot.png\" unknownImage=\"img/none.png\" svg=\"svg/box.svg\" unknownSvg=\"svg/none.svg\"/>");

    juce::Font font;
    const auto defaultName = font.getTypefaceName();
    EXPECT_FALSE (readFont (skin, *e, "empty", font));
    EXPECT_EQ (font.getTypefaceName(), defaultName);
    EXPECT_TRUE (readFont (skin, *e, "font", font));
    EXPECT_EQ (font.getTypefaceName(), "SkinTestFace");
    EXPECT_TRUE (readFont (skin, *e, "unknownFont", font));
    EXPECT_EQ (font.getTypefaceName(), "MissingFace");

    juce::Image image;
    EXPECT_FALSE (readImage (skin, *e, "empty", image));
    EXPECT_FALSE (image.isValid());
    EXPECT_TRUE (readImage (skin, *e, "image", image));
    // The sizes tell the pictures apart: 4 by 3 is the skin's own image, 2 by 2 the placeholder
    // for unknown paths.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (4, 3));
    EXPECT_TRUE (readImage (skin, *e, "unknownImage", image));
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (2, 2));

    EXPECT_EQ (readSkinDrawable (skin, *e, "svg"), skin.getDrawable ("svg/box.svg", false));
    // Needed beside the comparison above, which two null results would pass as well. Unlike
    // images, an unknown drawable has no placeholder and gives null.
    EXPECT_NE (readSkinDrawable (skin, *e, "svg"), nullptr);
    EXPECT_EQ (readSkinDrawable (skin, *e, "unknownSvg"), nullptr);
    EXPECT_EQ (readSkinDrawable (skin, *e, "empty"), nullptr);
}

TEST (SkinWidgetAttributes, anUnknownFontKeepsTheFieldWhenTheSkinHasNoStandIn)
{
    TestSkinArchive archive (false);
    const auto e = xmlOf ("<Widget font=\"fonts/none.stf\"/>");

    juce::Font font;
    const auto defaultName = font.getTypefaceName();
    EXPECT_FALSE (readFont (archive.getSkin(), *e, "font", font));
    EXPECT_EQ (font.getTypefaceName(), defaultName);
}
