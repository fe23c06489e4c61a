/*
 * Checks how PaintedButtonDesc::parse fills a button description from one XML element and a skin,
 * and what it leaves behind when the skin is missing. Attributes differ in what an empty value
 * means, in what absence gives, and in whether a normal-state value spreads to the over and down
 * states. The tests take those rules one at a time, mostly through a helper that returns a fresh
 * description, before a last one covers the remaining attributes.
 */
#include <gtest/gtest.h>

#include "skin/PaintedButtonDesc.h"
#include "TestSkinArchive.h"

namespace
{
    // Takes a juce::String so that tests can pass joined text directly. The pointer from toRawUTF8
    // belongs to that string, which the caller keeps alive for the whole call.
    PaintedButtonDesc parsedButton (SkinManager& skin, const juce::String& xml)
    {
        PaintedButtonDesc desc;
        desc.parse (&skin, xmlOf (xml.toRawUTF8()).get());
        return desc;
    }
}

//==============================================================================
TEST (PaintedButtonDesc, aResetLeavesOpacitiesAndAlphasAtOneAndTheDescriptionInvalid)
{
    PaintedButtonDesc desc;
    // Gives the reset something to clear. With no skin, labelText is not taken over either,
    // although the element has it.
    desc.useFocusRect = true;
    desc.parse (nullptr, xmlOf ("<Widget labelText=\"Save\"/>").get());

    EXPECT_FALSE (desc.valid);
    EXPECT_FALSE (desc.useFocusRect);
    EXPECT_TRUE (desc.labelText.isEmpty());
    EXPECT_FLOAT_EQ (desc.opacityNormal, 1.0f);
    EXPECT_FLOAT_EQ (desc.opacityDown, 1.0f);
    EXPECT_FLOAT_EQ (desc.opacityOver, 0.0f);
    EXPECT_FLOAT_EQ (desc.alphaEnabled, 1.0f);
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 1.0f);
    // 36 is JUCE's horizontallyCentred (4) plus verticallyCentred (32).
    EXPECT_EQ (desc.labelJustify.getFlags(), 36);
    EXPECT_EQ (desc.labelLineCount, 1);
}

// Three fields differ from a bare reset: opacityOver goes from 0 to 1, and both alphas go from 1
// to 0. Code that sees a valid description cannot count on the reset values.
TEST (PaintedButtonDesc, anEmptyElementGivesTheAbsentValues)
{
    TestSkinArchive archive;
    const auto desc = parsedButton (archive.getSkin(), "<Widget/>");

    EXPECT_TRUE (desc.valid);
    EXPECT_FLOAT_EQ (desc.opacityNormal, 1.0f);
    EXPECT_FLOAT_EQ (desc.opacityDown, 1.0f);
    EXPECT_FLOAT_EQ (desc.opacityOver, 1.0f);
    EXPECT_FLOAT_EQ (desc.alphaEnabled, 0.0f);
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.0f);
    EXPECT_FLOAT_EQ (desc.cornerSize, 0.0f);
    EXPECT_EQ (desc.labelJustify.getFlags(), 36);
    EXPECT_EQ (desc.labelLineCount, 1);
    EXPECT_FALSE (desc.overColoursGiven);
    EXPECT_EQ (desc.imageNormal, nullptr);
}

TEST (PaintedButtonDesc, theCornerSizeComesFromRadiusWhenGivenElseFromButtonCornerSize)
{
    struct Case
    {
        const char* attributes;
        float expected;
    };

    // An empty radius passes the choice on to buttonCornerSize, but a radius of 0 counts as given
    // and wins over 5, so presence must not be tested as non-zero.
    const Case cases[] =
    {
        { "radius=\"3\" buttonCornerSize=\"5\"", 3.0f },
        { "radius=\"\" buttonCornerSize=\"5\"", 5.0f },
        { "buttonCornerSize=\"5.5\"", 5.5f },
        { "radius=\"2.25\"", 2.25f },
        { "radius=\"0\" buttonCornerSize=\"5\"", 0.0f },
        { "", 0.0f },
    };

    TestSkinArchive archive;

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parsedButton (archive.getSkin(), juce::String ("<Widget ") + c.attributes + "/>").cornerSize, c.expected) << c.attributes;
}

// Here presence alone decides: an opacity that is there but empty reads as 0, where leaving it out
// gives 1. An empty radius or colour, by contrast, counts as not given.
TEST (PaintedButtonDesc, anOpacityThatIsPresentButEmptyReadsAsZero)
{
    TestSkinArchive archive;
    const auto desc = parsedButton (archive.getSkin(), "<Widget opacityNormal=\"\" opacityDown=\"\" opacityOver=\"\"/>");

    EXPECT_FLOAT_EQ (desc.opacityNormal, 0.0f);
    EXPECT_FLOAT_EQ (desc.opacityDown, 0.0f);
    EXPECT_FLOAT_EQ (desc.opacityOver, 0.0f);
}

// Turning useAlpha on brings no default with it, so an element that gives just alphaDisabled ends
// up with an enabled alpha of 0.
TEST (PaintedButtonDesc, useAlphaWithoutAlphaEnabledLeavesItAtZero)
{
    TestSkinArchive archive;
    const auto desc = parsedButton (archive.getSkin(), "<Widget useAlpha=\"true\" alphaDisabled=\"0.4\"/>");

    EXPECT_TRUE (desc.useAlpha);
    EXPECT_FLOAT_EQ (desc.alphaEnabled, 0.0f);
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.4f);
}

TEST (PaintedButtonDesc, normalStateColoursSetAllStatesAndTheOthersTheirOwn)
{
    TestSkinArchive archive;
    // Each property gives the normal state and one other, leaving the third to inherit. For the
    // border, ff000001 passes to over while down keeps ff000002. The gradient's explicit 0 for
    // over is a value of its own and holds against the 1 from normal.
    const auto desc = parsedButton (archive.getSkin(),
        "<Widget borderNormalColor=\"ff000001\" borderDownColor=\"ff000002\""
        " fillNormalGradient=\"1\" fillOverGradient=\"0\" fillNormalColor1=\"ff000003\" fillDownColor1=\"ff000004\""
        " fillNormalColor2=\"ff000005\" fillOverColor2=\"ff000006\""
        " labelNormalColor=\"ff000007\" labelOverColor=\"ff000008\"/>");

    EXPECT_EQ (desc.borderNormalColor.getARGB(), 0xFF000001u);
    EXPECT_EQ (desc.borderOverColor.getARGB(), 0xFF000001u);
    EXPECT_EQ (desc.borderDownColor.getARGB(), 0xFF000002u);

    EXPECT_TRUE (desc.fillNormal.gradient);
    EXPECT_FALSE (desc.fillOver.gradient);
    EXPECT_TRUE (desc.fillDown.gradient);
    EXPECT_EQ (desc.fillNormal.colour1.getARGB(), 0xFF000003u);
    EXPECT_EQ (desc.fillOver.colour1.getARGB(), 0xFF000003u);
    EXPECT_EQ (desc.fillDown.colour1.getARGB(), 0xFF000004u);
    EXPECT_EQ (desc.fillNormal.colour2.getARGB(), 0xFF000005u);
    EXPECT_EQ (desc.fillOver.colour2.getARGB(), 0xFF000006u);
    EXPECT_EQ (desc.fillDown.colour2.getARGB(), 0xFF000005u);

    EXPECT_EQ (desc.labelNormalColor.getARGB(), 0xFF000007u);
    EXPECT_EQ (desc.labelOverColor.getARGB(), 0xFF000008u);
    EXPECT_EQ (desc.labelDownColor.getARGB(), 0xFF000007u);
    EXPECT_TRUE (desc.overColoursGiven);
}

// The mark follows over colours written in the element, not inherited ones: borderNormalColor also
// fills borderOverColor yet leaves the mark off, and so do an empty over colour and
// fillOverGradient.
TEST (PaintedButtonDesc, anyGivenOverColourMarksTheOverLook)
{
    const char* const overAttributes[] = { "borderOverColor", "fillOverColor1", "fillOverColor2", "labelOverColor" };
    TestSkinArchive archive;

    for (const auto* name : overAttributes)
    {
        EXPECT_TRUE (parsedButton (archive.getSkin(), juce::String ("<Widget ") + name + "=\"ff00ff00\"/>").overColoursGiven) << name;
        EXPECT_FALSE (parsedButton (archive.getSkin(), juce::String ("<Widget ") + name + "=\"\"/>").overColoursGiven) << name;
    }

    EXPECT_FALSE (parsedButton (archive.getSkin(), "<Widget fillOverGradient=\"1\" borderNormalColor=\"ff00ff00\"/>").overColoursGiven);
}

TEST (PaintedButtonDesc, everyOtherAttributeFillsItsField)
{
    TestSkinArchive archive;
    auto& skin = archive.getSkin();
    // With no bounds attribute, the rectangle comes from the four separate ones. A button reads
    // toolTip and ignores tooltip, the reverse of LabelDesc, so the spellings cannot be swapped
    // between them.
    const auto desc = parsedButton (skin,
        "<Widget positionX=\"5\" positionY=\"6\" width=\"70\" height=\"20\" toggleMode=\"1\" useFocusRect=\"y\""
        " toolTip=\"Save the preset\" tooltip=\"ignored\" accessibilityLabel=\"Save\" borderThickness=\"1.5\""
        " labelText=\"SAVE\" labelJustify=\"left\" labelFont=\"fonts/test.stf\" labelFontSize=\"13\" labelLineCount=\"2\""
        " labelBounds=\"2,2,60,16\" imageNormal=\"svg/box.svg\" imageOver=\"svg/none.svg\" imageBounds=\"0.5,0.5,10.25,8\""
        " useOpacity=\"1\" opacityNormal=\"0.9\" opacityDown=\"0.5\" opacityOver=\"0.7\" alphaEnabled=\"1\""
        " mouseOverChangesLabelOnly=\"1\"/>");

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (5, 6, 70, 20));
    EXPECT_TRUE (desc.toggleMode);
    EXPECT_TRUE (desc.useFocusRect);
    EXPECT_EQ (desc.toolTip, "Save the preset");
    EXPECT_EQ (desc.accessibilityLabel, "Save");
    EXPECT_FLOAT_EQ (desc.borderThickness, 1.5f);
    EXPECT_EQ (desc.labelText, "SAVE");
    // Just the left flag, without the vertical centring that the default 36 contains.
    EXPECT_EQ (desc.labelJustify.getFlags(), 1);
    EXPECT_EQ (desc.labelFont.getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (desc.labelFontSize, 13.0f);
    EXPECT_EQ (desc.labelLineCount, 2);
    EXPECT_EQ (desc.labelBounds, juce::Rectangle<int> (2, 2, 60, 16));
    EXPECT_EQ (desc.imageNormal, skin.getDrawable ("svg/box.svg", false));
    // The comparison above would also hold if both sides were null, so this rules that out.
    EXPECT_NE (desc.imageNormal, nullptr);
    // imageOver names a drawing the skin does not have and imageDown is absent; both end as null,
    // with no fallback to the normal image.
    EXPECT_EQ (desc.imageOver, nullptr);
    EXPECT_EQ (desc.imageDown, nullptr);
    EXPECT_EQ (desc.imageBounds, juce::Rectangle<float> (0.5f, 0.5f, 10.25f, 8.0f));
    EXPECT_TRUE (desc.useOpacity);
    EXPECT_FLOAT_EQ (desc.opacityNormal, 0.9f);
    EXPECT_FLOAT_EQ (desc.opacityDown, 0.5f);
    EXPECT_FLOAT_EQ (desc.opacityOver, 0.7f);
    EXPECT_FLOAT_EQ (desc.alphaEnabled, 1.0f);
    EXPECT_TRUE (desc.mouseOverChangesLabelOnly);
}
