#include <gtest/gtest.h>

#include "widgets/WidgetTestHost.h"
#include "widgets/meters/KELLedComponent.h"

namespace
{
    constexpr juce::uint32 onFill = 0xFFFFBC00, offFill = 0xFF6A4C27, stroke = 0xFF262626;

    std::unique_ptr<KELLedComponent> paintedLed()
    {
        auto led = std::make_unique<KELLedComponent>();
        led->setPaintedLook (1.0f, juce::Colour (stroke), juce::Colour (onFill), juce::Colour (offFill));
        led->setBounds (7, 9, 17, 17);
        return led;
    }

    juce::Image plainImage (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 2, 2, true);
        image.clear (image.getBounds(), colour);
        return image;
    }
}

//==============================================================================
TEST (KELLedComponent, isLitInItsOnColourWhileEnabledAndDarkWhileDisabled)
{
    const auto led = paintedLed();
    EXPECT_TRUE (led->isLit());
    auto image = paintedImageOf (*led);
    EXPECT_EQ (image.getPixelAt (8, 8).getARGB(), onFill);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);            // outside the circle
    // The outline straddles the edge: the top row mixes it with the fill, far darker than the fill alone.
    EXPECT_GT (image.getPixelAt (8, 0).getAlpha(), 100);
    EXPECT_LT (image.getPixelAt (8, 0).getRed(), 0xC0);

    led->setEnabled (false);
    EXPECT_FALSE (led->isLit());
    image = paintedImageOf (*led);
    EXPECT_EQ (image.getPixelAt (8, 8).getARGB(), offFill);
}

TEST (KELLedComponent, anLedWhoseParentIsDisabledIsDark)
{
    juce::Component button;
    button.setBounds (0, 0, 100, 40);
    const auto led = paintedLed();
    button.addAndMakeVisible (*led);

    button.setEnabled (false);
    EXPECT_TRUE (led->isEnabled() == false);
    EXPECT_EQ (paintedImageOf (*led).getPixelAt (8, 8).getARGB(), offFill);

    button.setEnabled (true);
    EXPECT_EQ (paintedImageOf (*led).getPixelAt (8, 8).getARGB(), onFill);
}

TEST (KELLedComponent, imagesAreStretchedOverTheLedAndAMissingImageDrawsNothing)
{
    KELLedComponent led;
    led.setImages (plainImage (juce::Colours::red), {});
    led.setBounds (0, 0, 12, 8);

    EXPECT_TRUE (led.usesImages());
    auto image = paintedImageOf (led);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (6, 4).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (10, 6).getARGB(), 0xFFFF0000u);

    led.setEnabled (false);
    EXPECT_EQ (maxAlpha (paintedImageOf (led), led.getLocalBounds()), 0);

    led.setImages (plainImage (juce::Colours::red), plainImage (juce::Colours::blue));
    EXPECT_EQ (paintedImageOf (led).getPixelAt (6, 4).getARGB(), 0xFF0000FFu);
}

TEST (KELLedComponent, applyScaleRecordsTheDesignBoundsOnceAndScales)
{
    const auto led = paintedLed();
    EXPECT_DOUBLE_EQ (led->getScaleFactor(), 1.0);
    EXPECT_TRUE (led->getDesignRectangle().isEmpty());

    led->setScaleFactor (2.0);
    led->applyScale (false);
    EXPECT_EQ (led->getDesignRectangle(), juce::Rectangle<int> (7, 9, 17, 17));
    EXPECT_TRUE (led->getTransform().isIdentity());

    led->setBounds (0, 0, 5, 5);
    led->applyScale (true);
    EXPECT_EQ (led->getDesignRectangle(), juce::Rectangle<int> (7, 9, 17, 17));
    EXPECT_EQ (led->getTransform(), juce::AffineTransform::scale (2.0f));
}

TEST (KELLedComponent, keepsItsTooltip)
{
    const auto led = paintedLed();
    led->setTooltip ("Preset edited");
    EXPECT_EQ (led->getTooltip(), "Preset edited");
}

//==============================================================================
TEST (KELLedComponent, savesAPictureOfItsLooksForReview)
{
    juce::Component panel;
    panel.setSize (80, 30);
    const auto on = paintedLed();
    const auto off = paintedLed();
    on->setTopLeftPosition (5, 6);
    off->setTopLeftPosition (40, 6);
    off->setEnabled (false);
    panel.addAndMakeVisible (*on);
    panel.addAndMakeVisible (*off);

    juce::Image image (juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF3A3A3A));
        panel.paintEntireComponent (g, false);
    }

    ScreenshotSheet sheet;
    sheet.add ("LED on, LED off", image);
    EXPECT_TRUE (sheet.save ("KELLedComponent.png").existsAsFile());
}
