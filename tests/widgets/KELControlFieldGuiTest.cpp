/*
 * Checks how a control field gets its look from skin XML and how it paints that look. parseDesc
 * fills a WidgetTextStyle from an element and its named children; applyDesc gives it to a field,
 * which takes its bounds and builds two labels; painting then draws the panel. The shape tests
 * skip the component, draw straight onto a blank image and compare chosen pixels, while the fading
 * tests paint a disabled field and look at its alpha. The last test saves pictures of the field
 * for viewing.
 */
#include <gtest/gtest.h>

#include "skin/TestSkinArchive.h"
#include "widgets/KELControlField.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/SkinRoundedRectDesc.h"
#include "WidgetTestHost.h"

namespace
{
    juce::Image paintShape (const SkinShapeDesc& shape, int width = 40, int height = 20)
    {
        // The last argument clears the image to transparent, so a pixel with any alpha was drawn
        // by the shape. The default size equals the bounds that the tests give their shapes.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        KELControlField::paintField (g, shape);
        return image;
    }

    juce::Image paintRoundedRect (const SkinRoundedRectDesc& shape, int width = 40, int height = 20)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // Takes the free function for this simpler shape type, which has no gradient, outline or
        // dividers in these tests.
        fillSkinShape (g, shape);
        return image;
    }

    bool isBlank (const juce::Image& image)
    {
        // The highest alpha over the whole image is 0 only when no pixel was touched, which a few
        // sampled pixels could not show.
        return maxAlpha (image, image.getBounds()) == 0;
    }
}

//==============================================================================
TEST (KELControlField, parseDescReadsTheFieldItsPanelAndBothLabels)
{
    TestSkinArchive archive;
    WidgetTextStyle desc;
    // Differs from both the 0.4 in the XML and the default of 0.66, so an old value left in place
    // would be noticed.
    desc.alphaDisabled = 0.1f;
    // The temporary from xmlOf lives until the end of this statement, so the raw pointer is valid
    // for the whole call. The upper-case WIDGET child is accepted, so tag names match whatever
    // their case. The last two children are decoys: "Label" differs from "label" by its capital,
    // and the other has the right name but the wrong tag.
    KELControlField::parseDesc (&archive.getSkin(), xmlOf (
        "<Widget name=\"group\" bounds=\"10,20,200,80\" useAlpha=\"true\" alphaDisabled=\"0.4\">"
        "  <Widget name=\"field_control\" radius=\"6\" fillColor=\"ff2d2d2d\" stroke=\"1\" strokeColor=\"ff808080\"/>"
        "  <WIDGET name=\"label\" text=\"ACTIVE SET\" bounds=\"8,2,100,16\"/>"
        "  <Widget name=\"label2\" text=\"second\"/>"
        "  <Widget name=\"Label\" text=\"names match exactly\"/>"
        "  <Other name=\"label2\" text=\"not a widget\"/>"
        "</Widget>").get(), desc);

    EXPECT_EQ (desc.bounds, juce::Rectangle<int> (10, 20, 200, 80));
    EXPECT_TRUE (desc.useAlpha);
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.4f);
    EXPECT_FLOAT_EQ (desc.fieldShape.radius, 6.0f);
    EXPECT_EQ (desc.fieldShape.fillColour.getARGB(), 0xFF2D2D2Du);
    // The panel has no bounds of its own in the XML, so they stay empty here; applyDesc fills them
    // in later.
    EXPECT_EQ (desc.fieldShape.bounds, juce::Rectangle<float>());
    EXPECT_TRUE (desc.label.valid);
    EXPECT_EQ (desc.label.text, "ACTIVE SET");
    EXPECT_EQ (desc.label2.text, "second");
}

TEST (KELControlField, parseDescWithoutSkinOrElementLeavesAFreshDescription)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget bounds=\"1,2,3,4\" useAlpha=\"1\"/>");

    // One of the two inputs is missing in each pass: first the skin, with a usable element, then
    // the element, with a usable skin.
    for (auto withSkin : { false, true })
    {
        WidgetTextStyle desc;
        // Old values are put in first to show that the description is reset even when nothing can
        // be parsed.
        desc.bounds = { 5, 5, 5, 5 };
        desc.fieldShape.radius = 3.0f;
        KELControlField::parseDesc (withSkin ? &archive.getSkin() : nullptr, withSkin ? nullptr : element.get(), desc);

        EXPECT_EQ (desc.bounds, juce::Rectangle<int>());
        EXPECT_FALSE (desc.useAlpha);
        EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.66f);
        EXPECT_EQ (desc.fieldShape, SkinShapeDesc());
        EXPECT_FALSE (desc.label.valid);
    }

    WidgetTextStyle desc;
    KELControlField::parseDesc (&archive.getSkin(), xmlOf ("<Widget alphaDisabled=\"half\"/>").get(), desc);
    // An attribute that is present but not a number reads as 0, whereas an absent one keeps 0.66.
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.0f);
}

TEST (KELControlField, aDescriptionWithoutItsOptionalPartsKeepsTheirDefaultsAndCopiesWhole)
{
    TestSkinArchive archive;
    WidgetTextStyle desc;
    KELControlField::parseDesc (&archive.getSkin(), xmlOf (
        "<Widget bounds=\"0,0,360,270\">"
        "  <Widget name=\"field_control\" radius=\"4\" stroke=\"1\" strokeColor=\"ffbebebe\"/>"
        "  <Widget name=\"label\" text=\"CAB BLOCK 1\" bounds=\"70,9,0,34\"/>"
        "</Widget>").get(), desc);

    EXPECT_FALSE (desc.useAlpha);
    EXPECT_FLOAT_EQ (desc.alphaDisabled, 0.66f);
    EXPECT_EQ (desc.label.text, "CAB BLOCK 1");
    EXPECT_FALSE (desc.label2.valid);
    // Compared with a new LabelDesc, so the test holds whatever default text that type has.
    EXPECT_EQ (desc.label2.text, LabelDesc().text);

    // Assigned to itself it stays as it was; a copy is equal in every field.
    auto& same = desc;
    // Goes through a reference because compilers warn about a plain desc = desc.
    desc = same;
    EXPECT_EQ (desc.label.text, "CAB BLOCK 1");
    EXPECT_FLOAT_EQ (desc.fieldShape.radius, 4.0f);

    // Declared first and assigned afterwards so that the assignment operator runs; an initialiser
    // would call the copy constructor instead.
    WidgetTextStyle copy;
    copy = desc;
    EXPECT_EQ (copy.bounds, desc.bounds);
    EXPECT_EQ (copy.fieldShape, desc.fieldShape);
    EXPECT_EQ (copy.label.text, desc.label.text);
    EXPECT_FLOAT_EQ (copy.alphaDisabled, desc.alphaDisabled);
}

//==============================================================================
TEST (KELControlField, aPanelWithoutFillColourDrawsOnlyItsGradient)
{
    SkinShapeDesc shape;
    shape.bounds = { 0.0f, 0.0f, 40.0f, 20.0f };
    shape.gradientValid = true;
    shape.gradientColour1 = juce::Colours::red;
    shape.gradientColour2 = juce::Colours::blue;
    // Offsets are pixels along the gradient's axis, so 0 to 40 spans the full width. The pixels at
    // x 1 and 38 are then about 4 % away from the pure end colours, within the tolerance of 20.
    shape.gradientOffset1 = 0.0f;
    shape.gradientOffset2 = 40.0f;

    const auto image = paintShape (shape);
    EXPECT_TRUE (isNear (image.getPixelAt (1, 10), juce::Colours::red, 20));
    EXPECT_TRUE (isNear (image.getPixelAt (38, 10), juce::Colours::blue, 20));

    shape.gradientVertical = true;
    // The offset now runs downwards and has to shrink to the height of 20. Left at 40, the bottom
    // row would be only about halfway to blue.
    shape.gradientOffset2 = 20.0f;
    const auto vertical = paintShape (shape);
    EXPECT_TRUE (isNear (vertical.getPixelAt (20, 0), juce::Colours::red, 30));
    EXPECT_TRUE (isNear (vertical.getPixelAt (20, 19), juce::Colours::blue, 30));
    // Two far-apart pixels in one row must match, which shows that nothing of the horizontal
    // gradient remains.
    EXPECT_TRUE (isNear (vertical.getPixelAt (2, 10), vertical.getPixelAt (37, 10), 2));
}

TEST (KELControlField, aPanelWithNoColourAndNoGradientDrawsNothing)
{
    SkinShapeDesc shape;
    shape.bounds = { 0.0f, 0.0f, 40.0f, 20.0f };
    shape.radius = 4.0f;
    // The outline and the divider have a size but no colour, and size alone must not draw
    // anything.
    shape.strokeWidth = 2.0f;
    shape.dividerBounds1 = { 10.0f, 0.0f, 2.0f, 20.0f };

    EXPECT_TRUE (isBlank (paintShape (shape)));
}

TEST (KELControlField, aPanelPaintsFillOutlineAndDividersInTheirColours)
{
    SkinShapeDesc shape;
    shape.bounds = { 0.0f, 0.0f, 40.0f, 20.0f };
    shape.fillColour = juce::Colour (0xFF202020);
    shape.strokeWidth = 2.0f;
    shape.strokeColour = juce::Colour (0xFFFFFFFF);
    shape.dividerColour = juce::Colour (0xFFFF0000);
    shape.dividerBounds1 = { 10.0f, 5.0f, 2.0f, 10.0f };
    shape.dividerBounds2 = { 30.0f, 5.0f, 2.0f, 10.0f };

    // The pixels are picked one per part: (20, 10) is fill between the dividers, (20, 0) lies in
    // the 2 pixel outline, and x 10 and 31 fall inside the dividers covering 10 to 12 and 30 to
    // 32. They are covered completely, so the colours can be compared exactly.
    const auto image = paintShape (shape);
    EXPECT_EQ (image.getPixelAt (20, 10).getARGB(), 0xFF202020u);
    EXPECT_EQ (image.getPixelAt (20, 0).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (31, 10).getARGB(), 0xFFFF0000u);
}

TEST (KELControlField, aGradientWhoseOffsetsCoincideIsAHardStep)
{
    // Both offsets absent: the gradient has no length, which the renderer would divide by.
    SkinShapeDesc shape;
    shape.bounds = { 0.0f, 0.0f, 40.0f, 20.0f };
    shape.gradientValid = true;
    shape.gradientColour1 = juce::Colours::red;
    shape.gradientColour2 = juce::Colours::blue;

    for (auto vertical : { false, true })
    {
        shape.gradientVertical = vertical;
        const auto image = paintShape (shape);
        // With both offsets at 0, these pixels lie past the step and take the second colour, in
        // either direction.
        EXPECT_TRUE (isNear (image.getPixelAt (20, 10), juce::Colours::blue, 2)) << vertical;
        EXPECT_TRUE (isNear (image.getPixelAt (39, 19), juce::Colours::blue, 2)) << vertical;
    }
}

//==============================================================================
TEST (KELControlField, applyDescGivesAnUnsizedPanelTheFieldsSizeAndBuildsVisibleLabels)
{
    TestSkinArchive archive;
    WidgetTextStyle desc;
    KELControlField::parseDesc (&archive.getSkin(), xmlOf (
        "<Widget bounds=\"10,20,120,40\">"
        "  <Widget name=\"field_control\" fillColor=\"ff2d2d2d\"/>"
        "  <Widget name=\"label\" text=\"Title\" bounds=\"4,2,80,16\"/>"
        "</Widget>").get(), desc);

    KELControlField field;
    field.applyDesc (desc);

    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (10, 20, 120, 40));
    // The panel gets the field's size at origin 0,0, not at 10,20, because it is painted in the
    // field's own coordinates.
    EXPECT_EQ (field.getDesc().fieldShape.bounds, juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 40.0f));

    ASSERT_NE (field.getLabel(), nullptr);
    EXPECT_EQ (field.getLabel()->getText(), "Title");
    EXPECT_TRUE (field.getLabel()->isVisible());
    EXPECT_EQ (field.getLabel()->getParentComponent(), &field);
    // The second label is built although the XML has none, hence the two children counted next.
    ASSERT_NE (field.getLabel2(), nullptr);
    EXPECT_EQ (field.getNumChildComponents(), 2);

    const auto image = paintedImageOf (field);
    // Close to the bottom right corner and outside the title's area, so it shows that the fill
    // reaches across the whole field.
    EXPECT_EQ (image.getPixelAt (117, 37).getARGB(), 0xFF2D2D2Du);

    // Applying again replaces the labels rather than adding more.
    desc.label.text = "Other";
    field.applyDesc (desc);
    EXPECT_EQ (field.getNumChildComponents(), 2);
    // The label is fetched again because a pointer taken before the second applyDesc would refer
    // to the replaced one.
    EXPECT_EQ (field.getLabel()->getText(), "Other");
}

TEST (KELControlField, aDisabledFieldWithUseAlphaFadesFillOutlineAndDividersButNotTheGradient)
{
    // Each shape has a single visible part, so the pixel tested for it can only come from that
    // part.
    SkinShapeDesc fill, outline, divider, gradient;
    fill.fillColour = juce::Colour (0xFF204060);
    outline.strokeWidth = 2.0f;
    outline.strokeColour = juce::Colour (0xFFFFFFFF);
    divider.dividerColour = juce::Colour (0xFFFF0000);
    divider.dividerBounds1 = { 20.0f, 5.0f, 4.0f, 20.0f };
    gradient.gradientValid = true;
    // Equal end colours make the pixel independent of its position along the gradient, so only its
    // alpha matters.
    gradient.gradientColour1 = gradient.gradientColour2 = juce::Colour (0xFF00FF00);
    gradient.gradientOffset2 = 60.0f;

    const struct
    {
        SkinShapeDesc shape;
        juce::Point<int> pixel;
        // The default alphaDisabled of 0.66 gives 0.66 * 255 = 168.3, stored as 168. The gradient
        // keeps 255 because it is not faded.
        int fadedAlpha;
    } cases[] = { { fill, { 40, 15 }, 168 }, { outline, { 40, 0 }, 168 }, { divider, { 22, 15 }, 168 }, { gradient, { 30, 15 }, 255 } };

    for (const auto& c : cases)
    {
        WidgetTextStyle desc;
        desc.bounds = { 0, 0, 60, 30 };
        desc.useAlpha = true;
        desc.fieldShape = c.shape;

        juce::Component parent;
        parent.setBounds (0, 0, 100, 100);
        KELControlField field;
        parent.addAndMakeVisible (field);
        field.applyDesc (desc);

        // Taken before the parent is disabled, as the reference for both the alpha and the colour.
        const auto enabledPixel = paintedImageOf (field).getPixelAt (c.pixel.x, c.pixel.y);
        EXPECT_EQ (enabledPixel.getAlpha(), 255);

        // Disabled through an ancestor counts as disabled.
        parent.setEnabled (false);
        const auto fadedPixel = paintedImageOf (field).getPixelAt (c.pixel.x, c.pixel.y);
        EXPECT_EQ (fadedPixel.getAlpha(), c.fadedAlpha) << c.pixel.toString();
        // Puts the alpha back to full so that only the colour is compared: fading must not shift
        // it. The tolerance of 3 covers rounding, since the image stores its colours multiplied by
        // alpha.
        EXPECT_TRUE (isNear (fadedPixel.withAlpha ((juce::uint8) 255), enabledPixel, 3)) << c.pixel.toString();
    }
}

TEST (KELControlField, fadingLeavesColoursThatDrawNothingUndrawn)
{
    // A panel with only an outline must not turn into a translucent black slab when faded.
    WidgetTextStyle desc;
    desc.bounds = { 0, 0, 60, 30 };
    desc.useAlpha = true;
    desc.fieldShape.strokeWidth = 2.0f;
    desc.fieldShape.strokeColour = juce::Colour (0xFFFFFFFF);

    KELControlField field;
    field.applyDesc (desc);
    field.setEnabled (false);

    const auto image = paintedImageOf (field);
    // The fill is transparent black here. Fading has to scale the alpha it finds, 0 * 0.66 = 0;
    // setting it to 0.66 outright would paint the middle black.
    EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 0).getAlpha(), 168);
}

TEST (KELControlField, withoutUseAlphaADisabledFieldLooksTheSame)
{
    WidgetTextStyle desc;
    desc.bounds = { 0, 0, 30, 20 };
    desc.fieldShape.fillColour = juce::Colour (0xFF336699);

    KELControlField field;
    field.applyDesc (desc);
    field.setEnabled (false);
    // The description still holds an alphaDisabled of 0.66, so it is the useAlpha flag alone that
    // keeps the colour unchanged.
    EXPECT_EQ (paintedImageOf (field).getPixelAt (15, 10).getARGB(), 0xFF336699u);
}

//==============================================================================
TEST (SkinRoundedRect, parseKeepsAbsentBoundsAndZeroesTheRest)
{
    SkinRoundedRectDesc shape;
    shape.bounds = { 1.0f, 2.0f, 3.0f, 4.0f };
    shape.radius = 9.0f;
    shape.fillColour = juce::Colours::red;
    shape.deltaX = 7;

    // Empty bounds count as absent and keep the old rectangle, while the missing radius, colour
    // and deltaX fall to zero. The number is read up to the first character that does not belong
    // to it, so "-12px" gives -12.
    parseSkinRoundedRect (xmlOf ("<Widget bounds=\"\" deltaY=\"-12px\"/>").get(), shape);
    EXPECT_EQ (shape.bounds, juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ (shape.radius, 0.0f);
    EXPECT_EQ (shape.fillColour.getARGB(), 0u);
    EXPECT_EQ (shape.deltaX, 0);
    EXPECT_EQ (shape.deltaY, -12);

    // Parses over the result of the first call. Bounds keep their fraction, and a colour can be
    // given by name as well as in hex.
    parseSkinRoundedRect (xmlOf ("<Widget bounds=\"10.5,20,30,8\" radius=\"4\" fillColor=\"kelYellow\" deltaX=\"46\"/>").get(), shape);
    EXPECT_EQ (shape.bounds, juce::Rectangle<float> (10.5f, 20.0f, 30.0f, 8.0f));
    EXPECT_FLOAT_EQ (shape.radius, 4.0f);
    EXPECT_EQ (shape.fillColour.getARGB(), 0xFFFFBC00u);
    EXPECT_EQ (shape.deltaX, 46);

    const auto before = shape;
    // Without an element nothing changes at all, unlike an element with missing attributes, which
    // zeroes those fields.
    parseSkinRoundedRect (nullptr, shape);
    EXPECT_EQ (shape, before);
}

TEST (SkinRoundedRect, aShapeNoHigherThanItsRadiusIsAnEllipseAndRadiusZeroASharpRectangle)
{
    SkinRoundedRectDesc shape;
    shape.fillColour = juce::Colour (0xFF00FF00);
    shape.bounds = { 0.0f, 0.0f, 40.0f, 10.0f };

    // The height of 10 is not more than the radius, so the shape becomes an ellipse. Pixel (2, 1)
    // tells the two forms apart: it lies outside the 40 by 10 ellipse, but a rectangle with
    // corners rounded by half its height, 5, would cover its centre.
    shape.radius = 10.0f;
    const auto ellipse = paintRoundedRect (shape);
    EXPECT_EQ (ellipse.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (ellipse.getPixelAt (2, 1).getAlpha(), 0);
    EXPECT_EQ (ellipse.getPixelAt (20, 5).getARGB(), 0xFF00FF00u);

    shape.radius = 0.0f;
    const auto sharp = paintRoundedRect (shape);
    EXPECT_EQ (sharp.getPixelAt (0, 0).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (sharp.getPixelAt (39, 9).getARGB(), 0xFF00FF00u);

    // At a height of 20 the radius of 4 rounds just the corners: the corner pixel stays empty
    // while the middle of the top edge is fully covered.
    shape.radius = 4.0f;
    shape.bounds = { 0.0f, 0.0f, 40.0f, 20.0f };
    const auto rounded = paintRoundedRect (shape);
    EXPECT_EQ (rounded.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (rounded.getPixelAt (20, 0).getARGB(), 0xFF00FF00u);
}

//==============================================================================
TEST (KELControlField, savesAPictureOfItsLooksForReview)
{
    TestSkinArchive archive;
    WidgetTextStyle desc;
    KELControlField::parseDesc (&archive.getSkin(), xmlOf (
        "<Widget bounds=\"0,0,220,90\" useAlpha=\"1\">"
        "  <Widget name=\"field_control\" bounds=\"0,0,220,90\" radius=\"8\" fillColor=\"ff2d2d2d\" stroke=\"2\" strokeColor=\"ff8a8a8a\""
        "          dividerColor=\"kelYellow\" dividerRadius=\"1\" boundsDivider1=\"10,30,200,2\" boundsDivider2=\"108,40,2,40\"/>"
        "  <Widget name=\"label\" text=\"ACTIVE SET\" bounds=\"10,6,200,20\" fontColor=\"white\" fontSize=\"15\"/>"
        "  <Widget name=\"label2\" text=\"Song 3\" bounds=\"10,50,90,20\" fontColor=\"kelYellow\" fontSize=\"14\"/>"
        "</Widget>").get(), desc);

    KELControlField field;
    field.applyDesc (desc);

    // Set up in code without any XML. The gradient runs over the full height of 90, and with no
    // label text the picture shows the panel alone.
    WidgetTextStyle gradient;
    gradient.bounds = { 0, 0, 220, 90 };
    gradient.fieldShape.radius = 12.0f;
    gradient.fieldShape.gradientValid = true;
    gradient.fieldShape.gradientColour1 = juce::Colour (0xFF404040);
    gradient.fieldShape.gradientColour2 = juce::Colour (0xFF101010);
    gradient.fieldShape.gradientVertical = true;
    gradient.fieldShape.gradientOffset2 = 90.0f;
    KELControlField gradientField;
    gradientField.applyDesc (gradient);

    ScreenshotSheet sheet;
    // Painted before the field is disabled; the same object is painted again afterwards, so the
    // order of these calls decides what each caption shows.
    sheet.add ("field with two labels", paintedImageOf (field));
    field.setEnabled (false);
    sheet.add ("the same, disabled", paintedImageOf (field));
    sheet.add ("vertical gradient", paintedImageOf (gradientField));
    EXPECT_TRUE (sheet.save ("KELControlField.png").existsAsFile());
}
