/*
 * Checks DropDownDesc::parse, which reads the drop-down's own attributes and passes child widgets,
 * chosen by name, to label and shape descriptions. The last test calls parseSkinShape directly,
 * which needs no skin, and runs it three times on one object to show that each call starts from
 * defaults. Sub-descriptions that no child fills keep their default values, so the tests check
 * those as well as the filled ones.
 */
#include <gtest/gtest.h>

#include "skin/DropDownDesc.h"
#include "TestSkinArchive.h"

//==============================================================================
TEST (DropDownDesc, onlyTheNamedChildrenAreFilled)
{
    TestSkinArchive archive;
    DropDownDesc desc;
    // Two children must be passed over: one has the right tag but a name that matches no field,
    // the other has a matching name under the wrong tag. The positionX of 99 has no effect beside
    // real bounds.
    desc.parse (&archive.getSkin(), xmlOf (
        "<Widget name=\"dropDown\" bounds=\"10,10,200,24\" positionX=\"99\" toolTip=\"Pick one\" accessibilityLabel=\"Choice\">"
        "  <Widget name=\"labelValue\" text=\"Value\" bounds=\"4,2,180,20\"/>"
        "  <Widget name=\"field\" bounds=\"0,0,200,24\" radius=\"4\" fillColor=\"ff202020\"/>"
        "  <Widget name=\"unknown\" text=\"skipped\"/>"
        "  <Other name=\"label\" text=\"not a widget\"/>"
        "</Widget>").get());

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (10, 10, 200, 24));
    EXPECT_EQ (desc.toolTip, "Pick one");
    EXPECT_EQ (desc.accessibilityLabel, "Choice");

    EXPECT_TRUE (desc.labelValue.valid);
    EXPECT_EQ (desc.labelValue.text, "Value");
    EXPECT_EQ (desc.labelValue.bounds, juce::Rectangle<int> (4, 2, 180, 20));
    EXPECT_EQ (desc.field.bounds, juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 24.0f));
    EXPECT_FLOAT_EQ (desc.field.radius, 4.0f);
    EXPECT_EQ (desc.field.fillColour.getARGB(), 0xFF202020u);

    // The element named "label" was not a Widget, so this label was never read and stays invalid.
    EXPECT_FALSE (desc.label.valid);
    EXPECT_TRUE (desc.label.text.isEmpty());
    // An unread label is not all zeros: its shadow radius defaults to 4.
    EXPECT_EQ (desc.label.dropshadowRadius, 4);
    EXPECT_EQ (desc.fieldDisabled, SkinShapeDesc());
}

TEST (DropDownDesc, aLaterChildOfTheSameNameReplacesTheEarlierReading)
{
    TestSkinArchive archive;
    DropDownDesc desc;
    // Repeated names test replacement against merging. The second label omits useAlpha and the
    // second fieldDisabled omits stroke, so a merge would leave true and 1 behind. The lower-case
    // "widget" tag is accepted too.
    desc.parse (&archive.getSkin(), xmlOf (
        "<Widget>"
        "  <Widget name=\"label\" text=\"first\" useAlpha=\"1\"/>"
        "  <Widget name=\"label\" text=\"second\"/>"
        "  <Widget name=\"fieldDisabled\" radius=\"2\" stroke=\"1\"/>"
        "  <widget name=\"fieldDisabled\" radius=\"3\"/>"
        "</Widget>").get());

    EXPECT_EQ (desc.label.text, "second");
    EXPECT_FALSE (desc.label.useAlpha);
    EXPECT_FLOAT_EQ (desc.fieldDisabled.radius, 3.0f);
    // The earlier child's stroke of 1 is gone although the later child says nothing about it.
    EXPECT_FLOAT_EQ (desc.fieldDisabled.strokeWidth, 0.0f);
}

TEST (DropDownDesc, boundsHaveNoPositionFallbackAndNothingIsReadWithoutSkinOrElement)
{
    TestSkinArchive archive;
    DropDownDesc desc;
    // Empty bounds stay empty here, unlike in DrawableButtonDesc, where positionX would be used
    // instead.
    desc.parse (&archive.getSkin(), xmlOf ("<Widget bounds=\"\" positionX=\"5\" width=\"50\"/>").get());
    EXPECT_EQ (desc.bounds, juce::Rectangle<int>());

    // Without a skin even valid bounds and a known child are left unread.
    desc.parse (nullptr, xmlOf ("<Widget bounds=\"1,2,3,4\"><Widget name=\"label\" text=\"x\"/></Widget>").get());
    EXPECT_EQ (desc.bounds, juce::Rectangle<int>());
    EXPECT_FALSE (desc.label.valid);
}

//==============================================================================
TEST (SkinShapeDesc, everyAttributeFillsItsFieldAndTheRestStaysZero)
{
    SkinShapeDesc shape;
    // A leftover value the parse has to overwrite; it ends as 6.5.
    shape.radius = 99.0f;
    // Fractional numbers survive because shape rectangles are floating point. Colours may be eight
    // hex digits, alpha first, or a name: "kelAqua" gives ff00ffff. Both "1" and "true" read as
    // true.
    parseSkinShape (xmlOf ("<Widget bounds=\"36,130,672.5,72\" radius=\"6.5\" fillColor=\"ff041133\" stroke=\"1.5\""
                           " strokeColor=\"kelAqua\" dividerColor=\"ff0000ff\" dividerRadius=\"2\" boundsDivider1=\"1,2,3,4\""
                           " boundsDivider2=\"5,6,7,8.5\" gradient_valid=\"1\" gradient_vertical=\"true\" gradient_clr1=\"ff111111\""
                           " gradient_clr2=\"ff222222\" gradient_offset1=\"10\" gradient_offset2=\"40.5\"/>").get(), shape);

    EXPECT_EQ (shape.bounds, juce::Rectangle<float> (36.0f, 130.0f, 672.5f, 72.0f));
    EXPECT_FLOAT_EQ (shape.radius, 6.5f);
    EXPECT_EQ (shape.fillColour.getARGB(), 0xFF041133u);
    EXPECT_FLOAT_EQ (shape.strokeWidth, 1.5f);
    EXPECT_EQ (shape.strokeColour.getARGB(), 0xFF00FFFFu);
    EXPECT_EQ (shape.dividerColour.getARGB(), 0xFF0000FFu);
    EXPECT_FLOAT_EQ (shape.dividerRadius, 2.0f);
    EXPECT_EQ (shape.dividerBounds1, juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ (shape.dividerBounds2, juce::Rectangle<float> (5.0f, 6.0f, 7.0f, 8.5f));
    EXPECT_TRUE (shape.gradientValid);
    EXPECT_TRUE (shape.gradientVertical);
    EXPECT_EQ (shape.gradientColour1.getARGB(), 0xFF111111u);
    EXPECT_EQ (shape.gradientColour2.getARGB(), 0xFF222222u);
    EXPECT_FLOAT_EQ (shape.gradientOffset1, 10.0f);
    EXPECT_FLOAT_EQ (shape.gradientOffset2, 40.5f);

    // The shape is still full from the first call, so comparing it with a default shape of radius
    // 2 proves that the other compared fields were reset.
    parseSkinShape (xmlOf ("<Widget radius=\"2\"/>").get(), shape);
    SkinShapeDesc expected;
    expected.radius = 2.0f;
    EXPECT_EQ (shape, expected);

    // A null element resets as well; the radius of 2 does not remain.
    parseSkinShape (nullptr, shape);
    EXPECT_EQ (shape, SkinShapeDesc());
}
