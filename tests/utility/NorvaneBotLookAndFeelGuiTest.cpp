/*
 * Renders real JUCE components through NorvaneBotLookAndFeel with the embedded utility skin, then
 * checks button bounds and a few chosen pixels. Each test loads the skin archive into its own
 * SkinManager and hands the look-and-feel a pointer to it, so the manager is declared first and
 * destroyed last. Components are given the look-and-feel by pointer too, and are detached from it
 * at the end of the test. The saved screenshots are for looking at; no assertion compares them
 * with a reference.
 */
#include "skin/EmbeddedSkins.h"
#include "skin/SkinManager.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"
#include "utility/NorvaneBotLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image titleBarOf (juce::DocumentWindow& window)
    {
        // The height runs from the window's top to two rows below the title bar, so the picture
        // also shows where the bar meets the content.
        return window.createComponentSnapshot (window.getLocalBounds().withHeight (window.getTitleBarArea().getBottom() + 2));
    }
} // namespace

TEST (NorvaneBotLookAndFeelGui, theTitleBarIsDrawnFromTheSkinWithItsButtons)
{
    SkinManager skin;
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();
    ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());
    NorvaneBotLookAndFeel lf (&skin);

    juce::Image icon (juce::Image::ARGB, 18, 18, true);
    {
        juce::Graphics g (icon);
        g.setColour (juce::Colour (0xFFFFCC00));
        g.fillEllipse (1.0f, 1.0f, 16.0f, 16.0f);
    }

    juce::DocumentWindow window (NorvaneBotLookAndFeel::titleText, juce::Colour (0xFFD3D3D3),
                                 juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton);
    window.setLookAndFeel (&lf);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (28);
    window.setIcon (icon);
    window.setSize (520, 120);
    window.setVisible (true);
    // The snapshot and the active state below are read from a window that is on screen, so the
    // test lets the message loop show it first, for up to 30 seconds.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.isShowing(); },
                                      30000));

    auto* close = window.getCloseButton();
    auto* minimise = window.getMinimiseButton();
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    EXPECT_EQ (close->getName(), "Close");
    // Placed from the title bar's right edge (inside the window's border), whatever the bar's own x.
    const auto bar = window.getTitleBarArea();
    // An 18 pixel button starting 25 from the right edge leaves 7 free beside it. Minimise starts
    // at 52 and ends at 34, which leaves a gap of 9 between the two.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (bar.getWidth() - 25, 6, 18, 18));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (bar.getWidth() - 52, 6, 18, 18));

    const auto active = titleBarOf (window);
    saveScreenshot (active, "norvane-bot-title-bar.png");

    // The gradient's top row: the active colour, or the lightened one when the window is not active.
    const auto top = active.getPixelAt (100, bar.getY());
    // Whether the window becomes active is up to the desktop, so the expected colour is chosen
    // from the state found here.
    const bool windowActive = window.isActiveWindow();
    const auto expected = windowActive ? lf.titleGradientTop : NorvaneBotLookAndFeel::lightenForInactive (lf.titleGradientTop);
    EXPECT_NEAR (top.getRed(), expected.getRed(), 3);

    // Another name is drawn centred, without the icon.
    window.setName ("Norvane-Bot");
    saveScreenshot (titleBarOf (window), "norvane-bot-title-bar-other-name.png");

    window.setLookAndFeel (nullptr);
}

TEST (NorvaneBotLookAndFeelGui, popupMenusAndSlidersDrawWithTheSkin)
{
    SkinManager skin;
    const auto archive = EmbeddedSkins::getUtilitySkinArchive();
    ASSERT_TRUE (skin.loadSkinArchive (archive.data, archive.size).wasOk());
    NorvaneBotLookAndFeel lf (&skin);

    juce::Image image (juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics g (image);
        // The menu background takes the top 80 of the image's 120 rows; the slider is drawn
        // further down, in rows 85 to 114.
        lf.drawPopupMenuBackground (g, 200, 80);
    }

    // Column 0 is the border and column 100 the inside, both halfway down the menu.
    EXPECT_EQ (image.getPixelAt (0, 40), juce::Colour (0xFF111111));
    EXPECT_EQ (image.getPixelAt (100, 40), juce::Colour (0xFFFFFFFF));

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);
    slider.setBounds (0, 0, 200, 30);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF3060C0));
    {
        juce::Graphics g (image);
        g.setOrigin (0, 85);
        // Paints the slider straight into the image, so it needs no window; the shifted origin
        // puts its own row 0 at row 85.
        slider.paintEntireComponent (g, false);
    }

    saveScreenshot (image, "norvane-bot-popup-and-slider.png");
    slider.setLookAndFeel (nullptr);
}
