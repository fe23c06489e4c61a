/*
 * Lays out a GenericDialogContent directly, without a window, and checks the rectangles it
 * computes for its text and icon. A last test puts the content in a DialogWindow that counts close
 * requests, then drives it with button events and key presses. The size checks read their
 * rectangles after an explicit layout() call, made once skin, size, message and kind are set.
 */
#include "layout/ParamEvent.h"
#include "widgets/devicechooser/GenericDialogContent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include "support/MessageLoop.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    DialogSkin skinWithLineHeight (float lineHeight)
    {
        DialogSkin skin;
        skin.isLoaded = true;
        // The height goes into both the font and textFontSize so that the two agree.
        skin.textFont = juce::Font (lineHeight);
        skin.textFontSize = lineHeight;
        skin.backgroundColor = juce::Colour (0xffacacac);
        skin.textFontColor = juce::Colour (0xff161616);
        return skin;
    }

    juce::Image iconOf (int size)
    {
        return juce::Image (juce::Image::ARGB, size, size, true);
    }
}

TEST (GenericDialogContent, theTextTakesItsLinesPlusTwoAtTheLineHeight)
{
    GenericDialogContent content;
    content.skin = skinWithLineHeight (15.0f);
    content.setSize (200, 10);
    content.message = "one\ntwo\nthree";
    content.layout();
    // Three lines plus two at 15 pixels each: 5 * 15 = 75. An empty message has no lines, leaving
    // 2 * 15 = 30.
    EXPECT_EQ (content.getTextRectangle().getHeight(), 75);

    content.message = {};
    content.layout();
    EXPECT_EQ (content.getTextRectangle().getHeight(), 30);
}

TEST (GenericDialogContent, aKindIconWidensTheContentAndInsetsTheText)
{
    GenericDialogContent content;
    content.skin = skinWithLineHeight (15.0f);
    content.skin.iconStop = iconOf (32);
    content.setSize (200, 10);
    content.message = "x";

    content.kind = 0;
    content.layout();
    EXPECT_EQ (content.getTextRectangle().getX(), 0);
    EXPECT_EQ (content.getTextRectangle().getWidth(), 200);

    // A line of 300 pixels with a 32-pixel icon: 300 + 64 + 10.
    const auto font = content.skin.textFont;
    juce::String line;

    // Stopping at 299.5 or more makes the rounded-up width at least 300. The last letter may
    // overshoot, so the expectation uses the measured width.
    while (font.getStringWidthFloat (line) < 299.5f)
        line << "i";

    content.message = line;
    content.kind = 1;
    content.layout();
    const auto widest = (int) std::ceil (font.getStringWidthFloat (line));
    EXPECT_EQ (content.getWidth(), widest + 64 + 10);
    EXPECT_EQ (content.getTextRectangle().getX(), 32);
    EXPECT_EQ (content.getIconRectangle(), juce::Rectangle<int> (0, 0, 32, 32));
}

TEST (GenericDialogContent, onlyAClickOfItsButtonOrAClosingKeyClosesTheWindow)
{
    struct Window : public juce::DialogWindow
    {
        Window() : juce::DialogWindow ("test", juce::Colours::grey, true, false) {}
        void closeButtonPressed() override { ++closes; }
        int closes = 0;
    };

    Window window;
    auto* content = new GenericDialogContent();
    content->skin = skinWithLineHeight (15.0f);
    content->setSize (200, 100);
    auto button = std::make_unique<KELPaintedButton> (0, 0, 60, 24);
    // Kept because the move below hands the button to the content, and the test still has to send
    // events through it.
    auto* buttonBinding = button.get();
    content->setButton (std::move (button));
    content->layout();
    // The window takes ownership of the raw pointer and deletes the content with itself.
    window.setContentOwned (content, true);

    buttonBinding->sendParamEvent (ParamEvent::select, true, 0);
    EXPECT_EQ (window.closes, 0);
    buttonBinding->sendParamEvent (ParamEvent::clicked, true, 0);
    EXPECT_EQ (window.closes, 1);

    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (window.closes, 2);
    EXPECT_FALSE (content->keyPressed (juce::KeyPress ('a', {}, 'a')));

    GenericDialogContent loose;
    EXPECT_TRUE (loose.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "consumed even without a window";
}
