/*
 * Builds LEDs from skin elements and checks which of two kinds results. If the skin can supply a
 * picture for imageOn, even its missing-image picture, the LED shows images, takes its size from
 * the on image and ignores stroke and fills. Otherwise it is drawn from the element's rectangle,
 * stroke and fill colours. The tests read the component's properties rather than paint it. The LED
 * comes back hidden and without a parent, owned by the caller.
 */
#include "widgets/meters/LedBuilder.h"

#include "skin/TestSkinArchive.h"
#include "widgets/meters/KELLedComponent.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<KELLedComponent> build (const SkinManager& skin, const char* xml)
    {
        return buildLedFromSkin (&skin, xmlOf (xml).get(), "ledTest");
    }
} // namespace

TEST (LedBuilder, buildsNothingWithoutSkinOrElement)
{
    TestSkinArchive archive;
    const auto element = xmlOf ("<Widget bounds=\"1,2,3,4\"/>");

    // Skin and element are left out in turn, which shows that neither is enough alone.
    EXPECT_EQ (buildLedFromSkin (nullptr, element.get(), "led"), nullptr);
    EXPECT_EQ (buildLedFromSkin (&archive.getSkin(), nullptr, "led"), nullptr);
}

TEST (LedBuilder, anOnImageMakesAnImageLedOfTheImagesSizeAtTheElementsPosition)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget bounds=\"10,20,50,50\" imageOn=\"img/dot.png\" imageOff=\"absent.png\" "
                                               "strokeWidth=\"3\" fillColorOn=\"white\"/>");
    ASSERT_NE (led, nullptr);

    EXPECT_TRUE (led->usesImages());
    // Position 10,20 comes from the bounds, but their 50 by 50 size gives way to the 4 by 3 of the
    // on image.
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (10, 20, 4, 3));
    EXPECT_EQ (led->getImageOn().getBounds(), juce::Rectangle<int> (0, 0, 4, 3));
    EXPECT_EQ (led->getImageOff().getBounds(), juce::Rectangle<int> (0, 0, 2, 2)); // the missing-image picture
    EXPECT_FLOAT_EQ (led->getStrokeWidth(), 0.0f);
    EXPECT_EQ (led->getFillColourOn(), juce::Colour (0u));
    EXPECT_EQ (led->getName(), "ledTest");
    EXPECT_FALSE (led->isVisible());
    EXPECT_EQ (led->getParentComponent(), nullptr);
}

TEST (LedBuilder, anImageLedMayHaveNoOffImage)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget positionX=\"3\" positionY=\"4\" imageOn=\"img/dot.png\" imageOff=\"\"/>");
    EXPECT_TRUE (led->usesImages());
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (3, 4, 4, 3));
    // An empty imageOff means no off image, whereas a name the skin lacks gets the missing-image
    // picture, as in the test above.
    EXPECT_FALSE (led->getImageOff().isValid());
}

TEST (LedBuilder, aMisspeltOnImageStillSelectsImageModeWithTheMissingImagePicture)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget bounds=\"1,1,9,9\" imageOn=\"img/dto.png\"/>");
    EXPECT_TRUE (led->usesImages());
    // The 2 by 2 size shows which picture was taken: img/dot.png would give 4 by 3.
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (1, 1, 2, 2));
}

TEST (LedBuilder, anOnImageNoSkinPictureCanSupplyLeavesTheLedDrawn)
{
    SkinManager empty; // no images and no missing-image picture
    const auto led = buildLedFromSkin (&empty, xmlOf ("<Widget bounds=\"1,2,9,8\" imageOn=\"img/dot.png\" "
                                                      "fillColorOn=\"white\"/>")
                                                   .get(),
                                       "led");
    ASSERT_NE (led, nullptr);
    EXPECT_FALSE (led->usesImages());
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (1, 2, 9, 8));
    EXPECT_EQ (led->getFillColourOn(), juce::Colour (0xffffffff));
}

TEST (LedBuilder, aDrawnLedTakesTheElementsRectangleStrokeAndFills)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget name=\"ledSave\" bounds=\"7,9,17,17\" fillColorOn=\"kelYellow\" "
                                               "fillColorOff=\"ff6a4c27\" strokeWidth=\"1.5\" strokeColor=\"ff262626\" "
                                               "width=\"99\"/>");
    ASSERT_NE (led, nullptr);

    EXPECT_FALSE (led->usesImages());
    // With bounds present the separate width of 99 is ignored.
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (7, 9, 17, 17));
    EXPECT_FLOAT_EQ (led->getStrokeWidth(), 1.5f);
    EXPECT_EQ (led->getStrokeColour(), juce::Colour (0xff262626));
    EXPECT_EQ (led->getFillColourOn(), juce::Colour (0xffffbc00));
    EXPECT_EQ (led->getFillColourOff(), juce::Colour (0xff6a4c27));
    EXPECT_FALSE (led->getImageOn().isValid());
}

TEST (LedBuilder, anElementWithOnlyBoundsPaintsNothingVisible)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget bounds=\"0,0,10,10\" strokeColor=\"\"/>");
    EXPECT_FALSE (led->usesImages());
    EXPECT_FLOAT_EQ (led->getStrokeWidth(), 0.0f);
    // An empty colour text gives 0, fully transparent, just as the absent fill colours do.
    EXPECT_EQ (led->getStrokeColour(), juce::Colour (0u));
    EXPECT_EQ (led->getFillColourOn(), juce::Colour (0u));
    EXPECT_EQ (led->getFillColourOff(), juce::Colour (0u));
}

TEST (LedBuilder, positionAttributesStandInForMissingBounds)
{
    TestSkinArchive archive;

    // An empty bounds text counts as missing, and then each absent attribute is 0. When bounds has
    // a value it wins outright over positionX. Numbers are read as far as they go: "12px" is 12
    // and "abc" is 0.
    const struct
    {
        const char* xml;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "<Widget positionX=\"5\"/>", { 5, 0, 0, 0 } },
        { "<Widget bounds=\"\" positionX=\"5\" positionY=\"6\" width=\"7\" height=\"8\"/>", { 5, 6, 7, 8 } },
        { "<Widget bounds=\"1,2,3,4\" positionX=\"5\"/>", { 1, 2, 3, 4 } },
        { "<Widget positionX=\"12px\" width=\"abc\"/>", { 12, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (build (archive.getSkin(), c.xml)->getBounds(), c.expected) << c.xml;
}

TEST (LedBuilder, onlyANonEmptyToolTipIsSet)
{
    TestSkinArchive archive;
    EXPECT_EQ (build (archive.getSkin(), "<Widget toolTip=\"Preset changed\"/>")->getTooltip(), "Preset changed");
    EXPECT_TRUE (build (archive.getSkin(), "<Widget toolTip=\"\"/>")->getTooltip().isEmpty());
}

TEST (LedBuilder, disablingTheParentDarkensTheLed)
{
    TestSkinArchive archive;
    const auto led = build (archive.getSkin(), "<Widget bounds=\"0,0,10,10\" fillColorOn=\"white\" fillColorOff=\"black\"/>");

    juce::Component parent;
    parent.addChildComponent (*led);
    // A disabled parent disables its children in JUCE, so the LED goes dark without being told
    // itself. It counts as lit beforehand although it is still hidden.
    EXPECT_TRUE (led->isLit());

    parent.setEnabled (false);
    EXPECT_FALSE (led->isLit());
    // The parent does not own the LED, and it is destroyed first because it was declared later;
    // detaching ends the link while both exist.
    parent.removeChildComponent (led.get());
}
