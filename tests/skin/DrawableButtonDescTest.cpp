/*
 * Checks how DrawableButtonDesc::parse turns one XML element and a skin into bounds, style, texts
 * and one drawable per button state. Each test builds its own TestSkinArchive, and most feed
 * markup through parsedButton and then look inside the drawables with layersOf. The last two tests
 * start from a filled description: one parses again without an element, the other copies and
 * assigns it. The pictures' sizes, 32 by 12 for the drawing and 4 by 3 for the bitmap, are what
 * the expected bounds are built on.
 */
#include <gtest/gtest.h>

#include "skin/DrawableButtonDesc.h"
#include "TestSkinArchive.h"

namespace
{
    // The XML element is a temporary that dies when the parse statement ends, so the returned
    // description must not depend on it.
    DrawableButtonDesc parsedButton (SkinManager& skin, const juce::String& xml)
    {
        DrawableButtonDesc desc;
        desc.parse (&skin, xmlOf (xml.toRawUTF8()).get());
        return desc;
    }

    /** The layers of a state's drawable, bottom first. */
    juce::Array<juce::Component*> layersOf (const std::shared_ptr<const juce::Drawable>& drawable)
    {
        // A null drawable and one without children both give an empty array. Tests that need to
        // tell them apart check the pointer first.
        return drawable != nullptr ? drawable->getChildren() : juce::Array<juce::Component*>();
    }
}

//==============================================================================
TEST (DrawableButtonDesc, aZeroSizeTakesTheRoundedSizeOfTheNormalDrawable)
{
    struct Case
    {
        const char* attributes;
        juce::Rectangle<int> expected;
    };

    // A zero width or height is filled in separately: "5,6,0,40" keeps its height and becomes 5,
    // 6, 32, 40. Without bounds only the position counts, so width 50 and height 60 are ignored
    // and the drawing gives 32 by 12. Non-empty bounds win over positionX, while empty bounds fall
    // back to it, with a missing positionY read as 0. Only the normal image supplies a size, so a
    // lone imageOver leaves 0 by 0.
    const Case cases[] =
    {
        { "positionX=\"10\" positionY=\"20\" imageNormal=\"svg/box.svg\"", { 10, 20, 32, 12 } },
        { "positionX=\"10\" positionY=\"20\" width=\"50\" height=\"60\" imageNormal=\"svg/box.svg\"", { 10, 20, 32, 12 } },
        { "bounds=\"5,6,0,40\" imageNormal=\"svg/box.svg\"", { 5, 6, 32, 40 } },
        { "bounds=\"5,6,70,40\" imageNormal=\"svg/box.svg\"", { 5, 6, 70, 40 } },
        { "bounds=\"5,6,70,40\" positionX=\"1\"", { 5, 6, 70, 40 } },
        { "positionX=\"10\" positionY=\"20\" imageOver=\"svg/box.svg\"", { 10, 20, 0, 0 } },
        { "bounds=\"\" positionX=\"3\" imageNormal=\"img/dot.png\"", { 3, 0, 4, 3 } },
    };

    TestSkinArchive archive;

    // The attributes are printed on failure, since the rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ (parsedButton (archive.getSkin(), juce::String ("<Widget ") + c.attributes + "/>").bounds, c.expected) << c.attributes;
}

TEST (DrawableButtonDesc, theStyleIsOneOfFiveNamesElseImageRaw)
{
    struct Case
    {
        const char* style;
        int expected;
    };

    // The numbers are those of juce::DrawableButton's style enumeration. Value 4,
    // ImageOnButtonBackgroundOriginalSize, is not among the accepted names and so reads as
    // ImageRaw, which is 1. Matching is exact: other letter case, a digit or an empty string also
    // end at 1.
    const Case cases[] =
    {
        { "ImageFitted", 0 },
        { "ImageRaw", 1 },
        { "ImageAboveTextLabel", 2 },
        { "ImageOnButtonBackground", 3 },
        { "ImageStretched", 5 },
        { "ImageOnButtonBackgroundOriginalSize", 1 },
        { "imagefitted", 1 },
        { "0", 1 },
        { "", 1 },
    };

    TestSkinArchive archive;

    for (const auto& c : cases)
        EXPECT_EQ (static_cast<int> (parsedButton (archive.getSkin(), juce::String ("<Widget style=\"") + c.style + "\"/>").style), c.expected) << c.style;
}

TEST (DrawableButtonDesc, anImageAttributeLayersItsNamesFirstAtTheBottom)
{
    TestSkinArchive archive;
    // The two lists use different separators and stray spaces, and hold the same names in opposite
    // order. This shows that layering follows the list and not the kind of picture.
    const auto desc = parsedButton (archive.getSkin(), "<Widget imageNormal=\"svg/box.svg; img/dot.png\" imageDown=\" img/dot.png ,svg/box.svg\"/>");

    const auto normal = layersOf (desc.imageNormal);
    // A fatal assertion, because the layers are indexed next.
    ASSERT_EQ (normal.size(), 2);
    EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (normal[0]), nullptr);  // the vector graphic
    ASSERT_NE (dynamic_cast<juce::DrawableImage*> (normal[1]), nullptr);      // the picture over it
    EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (normal[1])->getImage().getBounds(), juce::Rectangle<int> (4, 3));

    const auto down = layersOf (desc.imageDown);
    ASSERT_EQ (down.size(), 2);
    EXPECT_NE (dynamic_cast<juce::DrawableImage*> (down[0]), nullptr);
    EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (down[1]), nullptr);

    // A copy, not the skin's own drawable.
    EXPECT_NE (normal[0], archive.getSkin().getDrawable ("svg/box.svg", false));
}

TEST (DrawableButtonDesc, namesWithOtherEndingsOrUnknownToTheSkinAddNothing)
{
    TestSkinArchive archive;
    // None of the four parts of imageNormal adds a layer: an unknown drawing, an ending that is
    // not used, an empty part and a font. An unknown .png differs, as imageOver shows: it yields a
    // placeholder layer.
    const auto desc = parsedButton (archive.getSkin(),
        "<Widget imageNormal=\"svg/none.svg;img/dot.gif;;fonts/test.stf\" imageOver=\"img/none.png\" imageDown=\"\"/>");

    // A non-empty attribute creates the drawable even when no layer goes into it.
    ASSERT_NE (desc.imageNormal, nullptr);
    EXPECT_TRUE (layersOf (desc.imageNormal).isEmpty());
    EXPECT_EQ (desc.bounds, juce::Rectangle<int>());  // an empty normal drawable has no size to give

    const auto over = layersOf (desc.imageOver);
    ASSERT_EQ (over.size(), 1);  // the skin's missing-image picture
    EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (over[0])->getImage().getBounds(), juce::Rectangle<int> (2, 2));

    // An empty attribute counts the same as an absent one: no drawable at all.
    EXPECT_EQ (desc.imageDown, nullptr);
    EXPECT_EQ (desc.imageNormalOn, nullptr);
}

TEST (DrawableButtonDesc, theOtherAttributesFillTheirFields)
{
    TestSkinArchive archive;
    const auto desc = parsedButton (archive.getSkin(),
        "<Widget toolTip=\"Close\" accessibilityLabel=\"Close window\" useOpacity=\"1\" opacityNormal=\"0.8\" opacityOver=\"0.9\""
        " imageNormalOn=\"svg/box.svg\" imageOverOn=\"svg/box.svg\" imageDownOn=\"img/dot.png\"/>");

    EXPECT_EQ (desc.toolTip, "Close");
    EXPECT_EQ (desc.accessibilityLabel, "Close window");
    EXPECT_TRUE (desc.useOpacity);
    EXPECT_FLOAT_EQ (desc.opacityNormal, 0.8f);
    // The markup has no opacityDown, so this is the value an absent attribute gets when an element
    // is present.
    EXPECT_FLOAT_EQ (desc.opacityDown, 1.0f);
    EXPECT_FLOAT_EQ (desc.opacityOver, 0.9f);
    EXPECT_EQ (layersOf (desc.imageNormalOn).size(), 1);
    EXPECT_EQ (layersOf (desc.imageOverOn).size(), 1);
    EXPECT_EQ (layersOf (desc.imageDownOn).size(), 1);
}

TEST (DrawableButtonDesc, withoutSkinOrElementTheDescriptionIsResetAndOwnsNothing)
{
    TestSkinArchive archive;
    auto desc = parsedButton (archive.getSkin(), "<Widget imageNormal=\"svg/box.svg\" style=\"ImageFitted\" toolTip=\"x\"/>");
    ASSERT_NE (desc.imageNormal, nullptr);

    // Parsing into the filled object shows that old values are cleared and not merely left unread.
    desc.parse (&archive.getSkin(), nullptr);

    EXPECT_EQ (desc.imageNormal, nullptr);
    // The reset style is ImageRaw, the same fallback an unknown name gets, and not the
    // enumeration's zero value.
    EXPECT_EQ (desc.style, juce::DrawableButton::ImageRaw);
    EXPECT_TRUE (desc.toolTip.isEmpty());
    EXPECT_FLOAT_EQ (desc.opacityNormal, 0.0f);
    EXPECT_EQ (desc.bounds, juce::Rectangle<int>());
}

TEST (DrawableButtonDesc, copiesOwnTheirOwnDrawables)
{
    TestSkinArchive archive;
    const auto original = parsedButton (archive.getSkin(), "<Widget positionX=\"1\" imageNormal=\"svg/box.svg;img/dot.png\" toolTip=\"Tip\"/>");

    // Copy construction and assignment are separate operations, so both are exercised and then
    // held to the same checks.
    DrawableButtonDesc copy (original);
    DrawableButtonDesc assigned;
    assigned = original;

    for (const auto* desc : { &copy, &assigned })
    {
        ASSERT_NE (desc->imageNormal, nullptr);
        // Copying only the shared pointer would give equal addresses here. Different addresses
        // with the same two layers show that the drawable itself was duplicated.
        EXPECT_NE (desc->imageNormal.get(), original.imageNormal.get());
        EXPECT_EQ (layersOf (desc->imageNormal).size(), 2);
        EXPECT_EQ (desc->bounds, original.bounds);
        EXPECT_EQ (desc->toolTip, "Tip");
        EXPECT_EQ (desc->imageOver, nullptr);
    }
}
