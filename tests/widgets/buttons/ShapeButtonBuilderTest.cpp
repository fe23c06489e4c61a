/*
 * Builds buttons from small pieces of skin XML and checks what each element and attribute becomes
 * in the finished RectTextButton. The builder gets the skin of a TestSkinArchive and a parsed
 * element, and the tests read the result back through getAppearance and getMasterLabel, without
 * painting. Shapes, labels and images share one filing rule: btnState picks a state, a missing or
 * unknown one means all three, and mouseOver turns normal and pressed into their hover slots. The
 * lists of expected values follow the slot order normal, normalHover, over, pressed, pressedHover.
 */
#include "widgets/buttons/ShapeButtonBuilder.h"
#include "skin/SkinAttributeValues.h"

#include "skin/TestSkinArchive.h"
#include "widgets/buttons/RectTextButton.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
    using Slot = RectTextButton::Slot;

    // The parsed element is a temporary that lives until the return statement has finished, which
    // covers the whole build but nothing after it.
    std::unique_ptr<RectTextButton> buttonFrom (SkinManager& skin, const char* xml)
    {
        return buildShapeButtonFromSkin (&skin, xmlOf (xml).get());
    }

    /** How many shapes each of the five appearances holds. */
    std::vector<size_t> shapeCounts (const RectTextButton& button)
    {
        // One entry per slot, in slot order, so that a whole filing result can be compared with a
        // single list.
        std::vector<size_t> counts;

        for (int slot = 0; slot < Slot::numSlots; ++slot)
            counts.push_back (button.getAppearance ((Slot) slot).shapes.size());

        return counts;
    }

    // A slot that was given no label contributes an empty string, so the positions in the list
    // still match the slots.
    std::vector<juce::String> labelTexts (const RectTextButton& button)
    {
        std::vector<juce::String> texts;

        for (int slot = 0; slot < Slot::numSlots; ++slot)
            texts.push_back (button.getAppearance ((Slot) slot).label.text);

        return texts;
    }
} // namespace

//==============================================================================
TEST (ShapeButtonBuilder, buildsNothingWithoutASkinOrAnElement)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget name=\"b\" bounds=\"0,0,10,10\"/>");

    EXPECT_EQ (buildShapeButtonFromSkin (nullptr, element.get()), nullptr);
    EXPECT_EQ (buildShapeButtonFromSkin (&archive.getSkin(), nullptr), nullptr);
    EXPECT_EQ (buildShapeButtonFromSkin (nullptr, nullptr), nullptr);
    // The same element succeeds once a skin is there, so the null results above come from the
    // missing argument and not from the element.
    EXPECT_NE (buildShapeButtonFromSkin (&archive.getSkin(), element.get()), nullptr);
}

TEST (ShapeButtonBuilder, boundsWithFractionsRoundToTheNearestPixelHalvesToEven)
{
    TestSkinArchive archive;

    struct Case
    {
        const char* bounds;
        juce::Rectangle<int> expected;
    };

    // Halves go to the even neighbour: 10.5 becomes 10, 11.5 becomes 12 and 99.5 becomes 100. Each
    // number is rounded by itself. In the second row the right edge lies at 11.5 + 98.6 = 110.1,
    // and rounding the edges would give a width of 98, but the width 98.6 becomes 99.
    const Case cases[] = {
        { "10.5,20.5,99.5,30.5", { 10, 20, 100, 30 } },
        { "11.5,21.4,98.6,0.5", { 12, 21, 99, 0 } },
        { "-2.5,3.7,1e12,4", { -2, 4, maxSkinCoordinate, 4 } }, // out of range: held at the skin's limit
        { "", { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<Widget bounds=\"") + c.bounds + "\"/>";
        // The pointer from toRawUTF8 belongs to the string, so the text is kept in a local that
        // outlives the call.
        const auto button = buttonFrom (archive.getSkin(), xml.toRawUTF8());
        EXPECT_EQ (button->getBounds(), c.expected) << c.bounds;
    }
}

TEST (ShapeButtonBuilder, readsNameTooltipAccessibilityDescriptionAndToggling)
{
    TestSkinArchive archive;

    const auto plain = buttonFrom (archive.getSkin(), "<Widget name=\"browse\" toolTip=\"Browse files\"/>");
    EXPECT_EQ (plain->juce::Component::getName(), "browse");
    EXPECT_EQ (plain->getTooltip(), "Browse files");
    // There is no accessibility_description here, so the tooltip text serves as the description
    // too.
    EXPECT_EQ (plain->juce::Component::getDescription(), "Browse files");
    EXPECT_FALSE (plain->getClickingTogglesState());

    // With both attributes present each keeps its own text, and the tooltip no longer supplies the
    // description.
    const auto described = buttonFrom (archive.getSkin(), "<Widget toolTip=\"Browse\" accessibility_description=\"Opens a folder\" isToggle=\"true\"/>");
    EXPECT_EQ (described->getTooltip(), "Browse");
    EXPECT_EQ (described->juce::Component::getDescription(), "Opens a folder");
    EXPECT_TRUE (described->getClickingTogglesState());
}

TEST (ShapeButtonBuilder, shapesAreFiledByTheirStateAndHoverFlag)
{
    TestSkinArchive archive;

    struct Case
    {
        const char* attributes;
        std::vector<size_t> expected; // normal, normal-hover, over, pressed, pressed-hover
    };

    // With mouseOver alone the shape goes to all three states in their hover form: normalHover,
    // over and pressedHover. Over has no hover variant, so it takes the shape with or without the
    // flag. The value "1" counts as true just like "true".
    const std::vector<Case> cases = {
        { "", { 1, 0, 1, 1, 0 } },
        { "mouseOver=\"true\"", { 0, 1, 1, 0, 1 } },
        { "btnState=\"buttonNormal\"", { 1, 0, 0, 0, 0 } },
        { "btnState=\"buttonNormal\" mouseOver=\"true\"", { 0, 1, 0, 0, 0 } },
        { "btnState=\"buttonOver\" mouseOver=\"true\"", { 0, 0, 1, 0, 0 } },
        { "btnState=\"buttonDown\"", { 0, 0, 0, 1, 0 } },
        { "btnState=\"buttonDown\" mouseOver=\"1\"", { 0, 0, 0, 0, 1 } },
        { "btnState=\"buttondown\"", { 1, 0, 1, 1, 0 } }, // names are exact: an unknown state means all three
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::String ("<Widget bounds=\"0,0,50,20\"><shape color=\"ffff0000\" ") + c.attributes + "/></Widget>";
        EXPECT_EQ (shapeCounts (*buttonFrom (archive.getSkin(), xml.toRawUTF8())), c.expected) << c.attributes;
    }
}

TEST (ShapeButtonBuilder, readsTheFieldsOfAShape)
{
    TestSkinArchive archive;
    // All eight shapes name buttonNormal, so they gather in one slot in the order of the document
    // and can be checked by index.
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="0,0,50,20">
          <shape btnState="buttonNormal" bounds="1.5,2,30.25,10" color="80ff0000" opacity="0.5" type="rect_line"
                 lineThickness="1.5" radius="3"/>
          <shape btnState="buttonNormal"/>
          <shape btnState="buttonNormal" type="ellipse_fill"/><shape btnState="buttonNormal" type="ellipse_line"/>
          <shape btnState="buttonNormal" type="rect_path"/><shape btnState="buttonNormal" type="down_arrow"/>
          <shape btnState="buttonNormal" type="rect_fill"/><shape btnState="buttonNormal" type="triangle"/>
        </Widget>)");

    const auto& shapes = button->getAppearance (Slot::normal).shapes;
    // Stops the test on a wrong count, because the indexing below would otherwise run past the
    // end.
    ASSERT_EQ (shapes.size(), 8u);

    const auto& first = shapes[0];
    EXPECT_EQ (first.rectangle, juce::Rectangle<float> (1.5f, 2.0f, 30.25f, 10.0f));
    // The alpha within the colour and the separate opacity are stored side by side. They are not
    // multiplied together while the button is built.
    EXPECT_EQ (first.colour, juce::Colour (0x80ff0000));
    EXPECT_FLOAT_EQ (first.opacity, 0.5f);
    EXPECT_EQ (first.type, RectTextButton::outlinedRectangle);
    EXPECT_FLOAT_EQ (first.lineThickness, 1.5f);
    EXPECT_FLOAT_EQ (first.cornerSize, 3.0f);
    EXPECT_FALSE (first.hoverVariant);

    // Missing attributes: transparent (not drawn), fully opaque, a filled rectangle, no outline, square.
    const auto& bare = shapes[1];
    EXPECT_EQ (bare.colour.getARGB(), 0u);
    EXPECT_FLOAT_EQ (bare.opacity, 1.0f);
    EXPECT_EQ (bare.type, RectTextButton::filledRectangle);
    EXPECT_TRUE (bare.rectangle.isEmpty());
    EXPECT_FLOAT_EQ (bare.cornerSize, 0.0f);
    EXPECT_FALSE (bare.gradient);

    // Types of the shapes from index 2 on, after the two checked above. The last one, "triangle",
    // is not a known name and becomes a filled rectangle; the name for the triangle is
    // "down_arrow".
    const int32_t expectedTypes[] = { RectTextButton::filledEllipse, RectTextButton::outlinedEllipse, RectTextButton::cornerPathRectangle,
                                      RectTextButton::filledTriangle, RectTextButton::filledRectangle, RectTextButton::filledRectangle };

    for (size_t i = 0; i < std::size (expectedTypes); ++i)
        EXPECT_EQ (shapes[i + 2].type, expectedTypes[i]) << i;
}

TEST (ShapeButtonBuilder, labelsReplaceTheLabelOfTheirAppearanceAndTheLastOneWins)
{
    TestSkinArchive archive;
    // Applied from top to bottom. "second" replaces "first" in normal, and "over" lands in over in
    // spite of its flag. The last label names no state, so it fills normalHover and pressedHover
    // and replaces "over" as well. Nothing reaches pressed, which stays empty.
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="5,5,120,30">
          <label btnState="buttonNormal" text="first"/>
          <label btnState="buttonNormal" text="second"/>
          <label btnState="buttonOver" mouseOver="true" text="over"/>
          <label mouseOver="true" text="hover"/>
        </Widget>)");

    EXPECT_EQ (labelTexts (*button), (std::vector<juce::String>{ "second", "hover", "hover", "", "hover" }));
}

TEST (ShapeButtonBuilder, readsTheFieldsOfALabel)
{
    TestSkinArchive archive;
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="5,5,120,30">
          <label btnState="buttonNormal" text="Go" color="ff00ff00" textJustify="centredLeft" font="fonts/test.stf"
                 fontSize="15.5" bounds="2,3,60.5,20" useDropshadow="true" dropshadowColor="40ffffff"
                 dropshadowOffset="2,-1" dropshadowRadius="3"/>
          <label btnState="buttonDown" text="Bare" bounds="10,10,0,20"/>
        </Widget>)");

    const auto& label = button->getAppearance (Slot::normal).label;
    EXPECT_EQ (label.colour, juce::Colour (0xff00ff00));
    EXPECT_EQ (label.justification, juce::Justification (juce::Justification::centredLeft));
    // The typeface name shows that the font attribute was resolved through the skin's own font
    // file.
    EXPECT_EQ (label.font.getTypefaceName(), "SkinTestFace");
    EXPECT_FLOAT_EQ (label.fontHeight, 15.5f);
    // The size has to arrive in both places, in the label's fontHeight and in the font object
    // itself.
    EXPECT_FLOAT_EQ (label.font.getHeight(), 15.5f);
    EXPECT_EQ (label.rectangle, juce::Rectangle<float> (2.0f, 3.0f, 60.5f, 20.0f));
    EXPECT_TRUE (label.dropShadow);
    EXPECT_EQ (label.shadow.colour, juce::Colour (0x40ffffff));
    EXPECT_EQ (label.shadow.offset, juce::Point<int> (2, -1));
    EXPECT_EQ (label.shadow.radius, 3);

    // Missing attributes; a rectangle without width covers the whole button from its own origin.
    const auto& bare = button->getAppearance (Slot::pressed).label;
    // These defaults belong to the label element: no colour, no justification flags, a font height
    // of 12, and an opaque black shadow without offset or blur.
    EXPECT_EQ (bare.colour.getARGB(), 0u);
    EXPECT_EQ (bare.justification.getFlags(), 0);
    EXPECT_FLOAT_EQ (bare.fontHeight, 12.0f);
    // The width of 0 discards the whole rectangle, including its 10,10 position and its height of
    // 20. The size comes from the button's 120 by 30, while its own position of 5,5 is left out.
    EXPECT_EQ (bare.rectangle, juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 30.0f));
    EXPECT_FALSE (bare.dropShadow);
    EXPECT_EQ (bare.shadow.colour, juce::Colour (0xff000000));
    EXPECT_EQ (bare.shadow.offset, juce::Point<int>());
    EXPECT_EQ (bare.shadow.radius, 0);
}

TEST (ShapeButtonBuilder, onlyTheFirstMasterLabelCountsAndItReadsNoShadow)
{
    TestSkinArchive archive;
    // The shadow attributes are there on purpose, with values unlike the defaults, so that reading
    // them by mistake would show.
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="0,0,80,24">
          <master_label text="Main" color="ffffffff" fontSize="14" useDropshadow="true" dropshadowRadius="9"
                        dropshadowColor="ffff0000"/>
          <master_label text="Ignored"/>
        </Widget>)");

    const auto& master = button->getMasterLabel();
    EXPECT_EQ (master.text, "Main");
    EXPECT_EQ (master.colour, juce::Colours::white);
    EXPECT_FLOAT_EQ (master.fontHeight, 14.0f);
    // Without bounds the master label covers the button, as a state label with no width does.
    EXPECT_EQ (master.rectangle, juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 24.0f));
    EXPECT_FALSE (master.dropShadow);
    // Radius 4 and colour 0x90000000 are what a juce::DropShadow starts with, so the 9 and the red
    // were not read. An ordinary label without shadow attributes differs: it ends up with radius 0
    // and opaque black.
    EXPECT_EQ (master.shadow.radius, 4);
    EXPECT_EQ (master.shadow.colour, juce::Colour (0x90000000));

    // No label element: the appearances keep empty labels.
    EXPECT_EQ (labelTexts (*button), std::vector<juce::String> (Slot::numSlots));
}

TEST (ShapeButtonBuilder, imagesCopyTheSkinsDrawableAndShareTheLastRectangle)
{
    TestSkinArchive archive;
    // Three of the four elements name buttonNormal and one names no state, so normal would get
    // four images if the second did not refer to a drawable the skin lacks.
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="40,50,60,20">
          <image btnState="buttonNormal" image="svg/box.svg"/>
          <image btnState="buttonNormal" image="svg/none.svg" imageBounds="9,9,9,9"/>
          <image btnState="buttonNormal" image="svg/box.svg" imageBounds="1,2,3.5,4" opacityNormal="0.25"/>
          <image image="svg/box.svg"/>
        </Widget>)");

    const auto& normal = button->getAppearance (Slot::normal).images;
    ASSERT_EQ (normal.size(), 3u); // the unknown drawable is skipped

    // Without a rectangle of its own the first image covers the button; a later one shares the last read.
    EXPECT_EQ (normal[0].rectangle, juce::Rectangle<float> (0.0f, 0.0f, 60.0f, 20.0f));
    EXPECT_FLOAT_EQ (normal[0].opacity, 1.0f);
    EXPECT_EQ (normal[1].rectangle, juce::Rectangle<float> (1.0f, 2.0f, 3.5f, 4.0f));
    EXPECT_FLOAT_EQ (normal[1].opacity, 0.25f);
    // The last element has no imageBounds and takes over the 1,2,3.5,4 of the element before it,
    // so the order of the image elements affects where they are placed.
    EXPECT_EQ (normal[2].rectangle, juce::Rectangle<float> (1.0f, 2.0f, 3.5f, 4.0f));

    // Filed under all three states, each with its own copy, none the skin's own.
    const auto* skinOwn = archive.getSkin().getDrawable ("svg/box.svg", false);
    // Only the last element is filed under over and pressed, so index 0 is its copy there. Using
    // at makes an empty list fail the test with an exception instead of reading past the end.
    const auto* overCopy = button->getAppearance (Slot::over).images.at (0).drawable.get();
    const auto* pressedCopy = button->getAppearance (Slot::pressed).images.at (0).drawable.get();
    EXPECT_NE (overCopy, pressedCopy);
    EXPECT_NE (overCopy, skinOwn);
    EXPECT_NE (normal[2].drawable.get(), skinOwn);
    // An image without mouseOver goes to the plain slots only, so the hover slots stay empty.
    EXPECT_TRUE (button->getAppearance (Slot::normalHover).images.empty());
}

TEST (ShapeButtonBuilder, theLabelSettersChangeOnlyTheNamedTexts)
{
    TestSkinArchive archive;
    // The second label also reaches over, because that slot takes labels with the flag too. Before
    // the setters run the slots therefore hold x, h, h, x, h.
    const auto button = buttonFrom (archive.getSkin(), R"(
        <Widget bounds="0,0,80,24"><label text="x"/><label mouseOver="true" text="h"/><master_label text="m"/></Widget>)");

    setStateLabelText (*button, 0, "normal");
    setStateLabelText (*button, 1, "over");
    setStateLabelText (*button, 2, "down");
    // Neither 3 nor -1 is a state, so these calls must leave the texts as they are; "nowhere"
    // would show up in the list below.
    setStateLabelText (*button, 3, "nowhere");
    setStateLabelText (*button, -1, "nowhere");
    setMasterLabelText (*button, "master");

    // The states 0, 1 and 2 address normal, over and pressed. The two hover slots cannot be
    // reached this way and keep their "h".
    EXPECT_EQ (labelTexts (*button), (std::vector<juce::String>{ "normal", "h", "over", "down", "h" }));
    EXPECT_EQ (button->getMasterLabel().text, "master");
}
