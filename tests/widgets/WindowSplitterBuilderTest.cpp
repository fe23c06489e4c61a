/*
 * Turns small skin XML snippets into splitter bars and checks which attributes count, what missing
 * or unusable values become, and how the bar then places and paints itself. Each test passes its
 * text through splitterFrom and compares the getters, the bounds after a move, or the pixels of an
 * image painted in memory. No desktop window is opened for this.
 */
#include "widgets/WindowSplitterBuilder.h"

#include "skin/TestSkinArchive.h"
#include "widgets/KELWindowSplitter.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<KELWindowSplitter> splitterFrom (const juce::String& xml)
    {
        return buildSplitterFromSkin (xmlOf (xml.toRawUTF8()).get());
    }

    // WidgetTestHost.h declares a function of the same name and signature at global scope, so
    // including that header here would make the unqualified calls below ambiguous.
    juce::Image paintedImageOf (juce::Component& component)
    {
        // A bar of size 0 by 0 still gets a 1 by 1 image. The image starts transparent, so any
        // alpha found later was painted by the component.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }
} // namespace

TEST (WindowSplitterBuilder, buildsNothingWithoutAnElement)
{
    EXPECT_EQ (buildSplitterFromSkin (nullptr), nullptr);
}

TEST (WindowSplitterBuilder, readsThePresetExchangeSplitter)
{
    // The corner comes from windowBounds and the size from width and height, so the bar is 5 high
    // although its rectangle is 479 high. The colours cover three spellings: plain hex, a name and
    // hex with a 0x prefix.
    const auto splitter = splitterFrom ("<Widget windowBounds=\"9,162,1007,479\" width=\"1007\" height=\"5\" vertical=\"false\" "
                                        "defaultPosition=\"0.65\" centerStripeWidth=\"3\" centerDotWidth=\"7\" centerDotHeight=\"4\" "
                                        "clrBackground=\"FFd5d5d5\" clrCenterStripe=\"white\" clrCenterDot=\"0xFF112233\" "
                                        "bounds=\"1,2,3,4\" toolTip=\"ignored\" name=\"windowSplitter\"/>");

    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (9, 162, 1007, 5)); // "bounds" is not the splitter's
    EXPECT_EQ (splitter->getWindowRectangle(), juce::Rectangle<int> (9, 162, 1007, 479));
    EXPECT_FALSE (splitter->isVertical());
    EXPECT_DOUBLE_EQ (splitter->getDefaultPosition(), 0.65);
    EXPECT_EQ (splitter->getCenterStripeWidth(), 3);
    EXPECT_EQ (splitter->getCenterDotWidth(), 7);
    EXPECT_EQ (splitter->getCenterDotHeight(), 4);
    EXPECT_EQ (splitter->getBackgroundColour(), juce::Colour (0xffd5d5d5));
    EXPECT_EQ (splitter->getStripeColour(), juce::Colours::white);
    EXPECT_EQ (splitter->getDotColour(), juce::Colour (0xff112233));
    EXPECT_TRUE (splitter->getName().isEmpty());
    // Building a splitter must not look like a move made by the user.
    EXPECT_EQ (splitter->getChangeType(), KELWindowSplitter::noChange);
}

TEST (WindowSplitterBuilder, missingAttributesGiveAnInvisibleBarOfNoSizeAtTheOrigin)
{
    const auto splitter = splitterFrom ("<Widget/>");

    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int>());
    EXPECT_EQ (splitter->getWindowRectangle(), juce::Rectangle<int>());
    EXPECT_FALSE (splitter->isVertical());
    EXPECT_EQ (splitter->getCenterStripeWidth(), 0);
    EXPECT_EQ (splitter->getCenterDotWidth(), 0);
    EXPECT_EQ (splitter->getCenterDotHeight(), 0);
    EXPECT_EQ (splitter->getDefaultPosition(), 0.0);

    // Given a size by its owner it still draws nothing: all three colours are transparent.
    splitter->setSize (13, 40);
    const auto image = paintedImageOf (*splitter);

    // ASSERT ends the test at the first painted pixel instead of reporting up to 13 * 40 = 520
    // failures.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST (WindowSplitterBuilder, theDefaultPositionIsClampedToZeroToOne)
{
    // NaN has its own row because each ordered comparison with it is false, so a clamp made of
    // comparisons alone could let it through.
    const std::pair<const char*, double> cases[] = {
        { "1.5", 1.0 },
        { "-0.3", 0.0 },
        { "0.28", 0.28 },
        { "abc", 0.0 },
        { "nan", 0.0 },
        { "", 0.0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (splitterFrom (juce::String ("<Widget defaultPosition=\"") + text + "\"/>")->getDefaultPosition(), expected) << text;
}

TEST (WindowSplitterBuilder, theDefaultPositionIsAFractionOfTheFreeLength)
{
    // A vertical bar 13 wide in a rectangle at x 100 that is 413 wide: the free length is 400.
    const auto splitter = splitterFrom ("<Widget windowBounds=\"100,20,413,60\" width=\"13\" height=\"60\" vertical=\"true\" "
                                        "defaultPosition=\"0.25\"/>");

    splitter->setPosition (-1.0, false); // out of range: the default position, as a double click uses it
    // A quarter of 400 is 100, added to the rectangle's left edge at 100: x is 200.
    EXPECT_EQ (splitter->getBounds(), juce::Rectangle<int> (200, 20, 13, 60));
}

TEST (WindowSplitterBuilder, aStripeAtLeastAsWideAsTheBarFillsItWithTheStripeColour)
{
    // The background is opaque blue, so a column the stripe failed to cover would show up as a
    // pixel that is not white.
    const auto splitter = splitterFrom ("<Widget width=\"13\" height=\"30\" vertical=\"true\" centerStripeWidth=\"13\" "
                                        "clrBackground=\"ff0000ff\" clrCenterStripe=\"ffffffff\"/>");

    const auto image = paintedImageOf (*splitter);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}
