/*
 * Parses small Widget elements into a CheckBoxDesc and compares the fields with expected values.
 * Three sets of values have to be kept apart: those of a description that was not parsed, those an
 * element gives for attributes it lacks, and those it states. The cases then cover the tick
 * colour's fallback to the text colour, the limits on sizes and coordinates, and which attributes
 * place the box. The skin comes from a TestSkinArchive that each test keeps alive while it parses.
 */
#include <gtest/gtest.h>

#include "skin/CheckBoxDesc.h"
#include "skin/SkinAttributeValues.h"
#include "TestSkinArchive.h"

namespace
{
    // The element is a temporary that is destroyed when the parse statement ends, so the checks
    // see only what the description took from it.
    CheckBoxDesc parsedCheckBox (SkinManager& skin, const char* xml)
    {
        CheckBoxDesc desc;
        desc.parse (&skin, xmlOf (xml).get());
        return desc;
    }
}

//==============================================================================
TEST (CheckBoxDesc, aConstructedOrUnparsedDescriptionHasTheDefaults)
{
    CheckBoxDesc desc;
    desc.text = "left over";
    // With no skin, parse reads nothing from the element but still resets the description: text
    // ends up neither "left over" nor "x".
    desc.parse (nullptr, xmlOf ("<Widget text=\"x\"/>").get());

    EXPECT_TRUE (desc.text.isEmpty());
    EXPECT_EQ (desc.fontSize, 10);
    EXPECT_EQ (desc.maxLines, 1);
    // 33 is juce's left (1) plus verticallyCentred (32), which is centredLeft.
    EXPECT_EQ (desc.textJustify.getFlags(), 33);
    EXPECT_EQ (desc.focusedOutlineColor.getARGB(), 0xFFD3D3D3u);
    EXPECT_EQ (desc.textColor.getARGB(), 0xFF000000u);
    EXPECT_EQ (desc.buttonColor.getARGB(), 0xFFBBBBFFu);
    EXPECT_EQ (desc.tickColor.getARGB(), 0xFF000000u);
    EXPECT_EQ (desc.tickDisabledColor.getARGB(), 0xFF555555u);
    EXPECT_FALSE (desc.squareTickBox);
    EXPECT_TRUE (desc.leftTickBox);
    EXPECT_FLOAT_EQ (desc.disabledOpacity, 0.5f);
}

// An empty tickColor counts as a missing one, so both take the ff303030 of the text. A stated
// colour wins over the text colour, and with neither attribute the tick is opaque black.
TEST (CheckBoxDesc, withoutTickColourTheTickTakesTheTextColourAsRead)
{
    TestSkinArchive archive;

    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget textColor=\"ff303030\"/>").tickColor.getARGB(), 0xFF303030u);
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget textColor=\"ff303030\" tickColor=\"\"/>").tickColor.getARGB(), 0xFF303030u);
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget textColor=\"ff303030\" tickColor=\"white\"/>").tickColor.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget/>").tickColor.getARGB(), 0xFF000000u);
}

TEST (CheckBoxDesc, aParsedElementGivesTheAbsentValues)
{
    TestSkinArchive archive;
    const auto desc = parsedCheckBox (archive.getSkin(), "<Widget/>");

    EXPECT_EQ (desc.textJustify.getFlags(), 0);  // not centredLeft, as a constructed description has
    EXPECT_EQ (desc.fontSize, 0);
    // An absent maxLines still gives one line, whereas an absent fontSize falls to 0 instead of
    // the constructed 10.
    EXPECT_EQ (desc.maxLines, 1);
    EXPECT_FALSE (desc.leftTickBox); // the box at the right, unlike a constructed description
    EXPECT_FALSE (desc.squareTickBox);
    EXPECT_EQ (desc.buttonColor.getARGB(), 0xFFBBBBFFu);
}

TEST (CheckBoxDesc, everyAttributeFillsItsField)
{
    TestSkinArchive archive;
    const auto desc = parsedCheckBox (archive.getSkin(),
        "<Widget bounds=\"26,8,600,40\" text=\"Read the Preset names at startup.\" toolTip=\"Tip\" font=\"fonts/test.stf\""
        " fontSize=\"17.9\" maxLines=\"2\" textJustify=\"centred\" focusedOutlineColor=\"00000000\" textColor=\"ff303030\""
        " buttonColor=\"ff808080\" tickColor=\"ff010203\" tickDisabledColor=\"ff040506\" squareTickBox=\"1\" leftTickBox=\"false\""
        " disabledOpacity=\"0.2\"/>");

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (26, 8, 600, 40));
    EXPECT_EQ (desc.text, "Read the Preset names at startup.");
    EXPECT_EQ (desc.toolTip, "Tip");
    EXPECT_EQ (desc.font.getTypefaceName(), "SkinTestFace");
    // The fraction is dropped, not rounded: 17.9 gives 17, where rounding would give 18.
    EXPECT_EQ (desc.fontSize, 17);
    EXPECT_EQ (desc.maxLines, 2);
    // 36 is horizontallyCentred (4) plus verticallyCentred (32), juce's centred.
    EXPECT_EQ (desc.textJustify.getFlags(), 36);
    EXPECT_EQ (desc.focusedOutlineColor.getARGB(), 0u);
    EXPECT_EQ (desc.textColor.getARGB(), 0xFF303030u);
    EXPECT_EQ (desc.buttonColor.getARGB(), 0xFF808080u);
    EXPECT_EQ (desc.tickColor.getARGB(), 0xFF010203u);
    EXPECT_EQ (desc.tickDisabledColor.getARGB(), 0xFF040506u);
    EXPECT_TRUE (desc.squareTickBox);
    EXPECT_FALSE (desc.leftTickBox);
    EXPECT_FLOAT_EQ (desc.disabledOpacity, 0.5f);  // read only by the check-box builder
}

TEST (CheckBoxDesc, theFontSizeIsNeverNegativeNorBeyondTheSkinsLimit)
{
    TestSkinArchive archive;

    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget fontSize=\"-12\"/>").fontSize, 0);
    // 99999999999 does not fit a 32-bit int, so the limit has to be applied before the value is
    // narrowed; otherwise it could wrap to some unrelated size.
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget fontSize=\"99999999999\"/>").fontSize, (int) maxSkinFontSize) << "a font size is cut to what a window can show";
    // Coordinates are limited in both directions and keep their sign, so the negative height stays
    // negative. The numbers here are separated by spaces, which bounds accepts as well as commas.
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget bounds=\"0 0 99999999999 -99999999999\"/>").bounds,
               juce::Rectangle<int> (0, 0, maxSkinCoordinate, -maxSkinCoordinate));
}

// positionX and width have no effect on their own, which leaves an empty rectangle, and positionX
// does not shift a stated bounds: x stays 1, not 4.
TEST (CheckBoxDesc, onlyBoundsPlacesTheCheckBox)
{
    TestSkinArchive archive;

    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget positionX=\"4\" width=\"100\"/>").bounds, juce::Rectangle<int>());
    EXPECT_EQ (parsedCheckBox (archive.getSkin(), "<Widget bounds=\"1,2,3,4\" positionX=\"4\"/>").bounds, juce::Rectangle<int> (1, 2, 3, 4));
}
