/*
 * Checks that a colour style is read from XML attributes and painted as a filled disc or a ring,
 * depending on the on state. modifierWidget builds the element, parseColourStyle fills the style
 * from it, and drawn paints the style on a small image whose pixels the tests read.
 */
#include "widgets/KELWidgets.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<juce::XmlElement> modifierWidget (const char* bounds)
    {
        auto element = std::make_unique<juce::XmlElement> ("Widget");
        element->setAttribute ("name", "modifier");
        element->setAttribute ("bounds", bounds);
        element->setAttribute ("onFill", "true");
        element->setAttribute ("onColor", "kelYellow");
        element->setAttribute ("onLineThickness", "0");
        element->setAttribute ("offFill", "false");
        element->setAttribute ("offColor", "kelYellowDim");
        element->setAttribute ("offLineThickness", "1.5");
        return element;
    }

    juce::Image drawn (const ColourStyle& style, bool isOn)
    {
        // The image starts cleared, so an alpha of 0 means that nothing was painted there.
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        KELWidgets::applyColourStyle (g, style, isOn);
        return image;
    }
} // namespace

TEST (ColourStyle, theModifierDotIsAFilledDiscWhenOnAndARingWhenOff)
{
    ColourStyle style;
    KELWidgets::parseColourStyle (modifierWidget ("5,11,6,6").get(), style);

    EXPECT_EQ (style.bounds, juce::Rectangle<float> (5, 11, 6, 6));
    EXPECT_TRUE (style.onFill);
    EXPECT_FALSE (style.offFill);
    EXPECT_EQ (style.onColor, juce::Colour (0xFFFFBC00));
    EXPECT_EQ (style.offColor, juce::Colour (0xFFA47C16));
    EXPECT_FLOAT_EQ (style.offLineThickness, 1.5f);

    // The parsed 6 by 6 area is swapped for a larger one: with a radius of 8, a ring 1.5 thick
    // stays well away from the centre at (10, 10).
    style.bounds = { 2, 2, 16, 16 };
    const auto on = drawn (style, true);
    const auto off = drawn (style, false);
    EXPECT_EQ (on.getPixelAt (10, 10), juce::Colour (0xFFFFBC00));  // the centre is filled
    EXPECT_EQ (off.getPixelAt (10, 10).getAlpha(), 0);              // the ring leaves it clear
    EXPECT_GT (off.getPixelAt (10, 2).getAlpha(), 100);              // and draws the edge
}

TEST (ColourStyle, aShortBoundsTextDrawsNothingAndANullElementChangesNothing)
{
    ColourStyle style;
    KELWidgets::parseColourStyle (modifierWidget ("5,11").get(), style);
    // The missing width and height read as 0, which leaves no area to paint although onFill is
    // true.
    EXPECT_EQ (style.bounds, juce::Rectangle<float> (5, 11, 0, 0));

    const auto image = drawn (style, true);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    // The position (5, 11) differs from an empty rectangle, so a null element that reset the style
    // would be noticed.
    const auto before = style.bounds;
    KELWidgets::parseColourStyle (nullptr, style);
    EXPECT_EQ (style.bounds, before);
}
