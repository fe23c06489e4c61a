/*
 * Drives a message bubble through its whole life: layout, showing, and hiding by a click or by
 * expiry. The bubble polls from a timer, comparing the desktop's click counter with the count
 * stored when it was shown and the clock with its expiry time. Both must therefore be set before
 * the timer starts, as show does. A bubble can be owned by someone else, as in the fixture, or
 * delete itself once it hides.
 */
#include "widgets/readouts/MoxBubbleMessage.h"

#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    /** A bubble in a real window, shown as the main content shows it. */
    class MoxBubbleMessageGui : public testing::Test
    {
    protected:
        MoxBubbleMessageGui() { host.addChildComponent (bubble); }

        void show (const juce::String& text, int64_t expiryTimeMs)
        {
            // The layout comes first because BubbleComponent::setPosition asks for the content
            // size, which is computed from it. The allowed placement must be set before
            // setPosition for the same reason.
            juce::AttributedString attributed;
            attributed.append (text, juce::Font (16.0f), juce::Colours::black);
            bubble.textLayout.createLayoutWithBalancedLineLengths (attributed, bubble.maxTextWidth);
            bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffbbbbbb));
            bubble.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff222222));
            bubble.setAllowedPlacement (juce::BubbleComponent::below);
            bubble.setPosition (juce::Rectangle<int> (240, 10, 1, 1));
            // A test may show the bubble twice, so it starts opaque whatever an earlier fade left
            // behind.
            bubble.setAlpha (1.0f);
            bubble.setVisible (true);
            bubble.expiryTimeMs = expiryTimeMs;
            // Clicks made before this moment do not count; the bubble hides once the counter moves
            // past this number.
            bubble.mouseClickCount = juce::Desktop::getInstance().getMouseButtonClickCounter();
            bubble.startTimer (10);
        }

        // Members are destroyed in reverse order, so the bubble leaves its parent while the host
        // still exists.
        WidgetTestHost host;
        MoxBubbleMessage bubble;
    };
} // namespace

TEST_F (MoxBubbleMessageGui, itsContentIsTheLaidOutTextWithItsMargins)
{
    show ("Communications can only be paused from the Ostra-Edit home screen.", 0);

    int width = 0, height = 0;
    bubble.getContentSize (width, height);
    // The margins add 20 to the width and 14 to the height before the cast cuts off the fraction:
    // a text 180.6 wide gives 200.
    EXPECT_EQ (width, (int) (bubble.textLayout.getWidth() + 20.0f));
    EXPECT_EQ (height, (int) (bubble.textLayout.getHeight() + 14.0f));
    EXPECT_LE (bubble.textLayout.getWidth(), bubble.maxTextWidth);

    // Its timer's ticks, with no click since it showed and no expiry, leave it showing.
    for (int tick = 0; tick < 3; ++tick)
        bubble.timerCallback();

    ASSERT_TRUE (drainMessageQueue());
    EXPECT_TRUE (bubble.isVisible()) << "an expiry of 0 keeps the message";
    EXPECT_TRUE (bubble.isTimerRunning());

    juce::Image picture (juce::Image::ARGB, host.getWidth(), 120, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::darkgrey);
        g.drawImageAt (paintedImageOf (bubble), bubble.getX(), bubble.getY());
    }

    EXPECT_TRUE (saveScreenshot (picture, "bubble-message.png").existsAsFile());
}

TEST_F (MoxBubbleMessageGui, aClickAnywhereHidesItAtOnceAndAnExpiryFadesItOut)
{
    show ("Clicked away", 0);
    host.pressAt ({ 400.0f, 300.0f });
    host.release();
    // The timer needs a running message loop to tick, so the test waits in the loop and goes on as
    // soon as the bubble is hidden.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! bubble.isVisible(); },
                                      30000));
    EXPECT_FALSE (bubble.isTimerRunning());

    // The expiry is a point on the millisecond counter, not a duration. Widening to 64 bits before
    // adding 50 keeps the sum from wrapping at the end of the 32-bit counter.
    show ("Expires", (int64_t) juce::Time::getMillisecondCounter() + 50);
    EXPECT_TRUE (bubble.isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! bubble.isVisible(); },
                                      30000));
    EXPECT_FALSE (bubble.isTimerRunning());
}

TEST (MoxBubbleMessage, aBubbleNobodyOwnsDeletesItselfWhenItHides)
{
    WidgetTestHost host;
    // No one else may delete this bubble, and the SafePointer turns null when it deletes itself. A
    // bubble held as a member must leave deleteAfterUse off, or it would be destroyed twice.
    juce::Component::SafePointer<MoxBubbleMessage> bubble (new MoxBubbleMessage());
    host.addAndMakeVisible (bubble.getComponent());
    bubble->deleteAfterUse = true;
    bubble->fadeOutMs = 0;
    // Time 1 is long past on the counter, so expiry ends the bubble; the click count below is
    // current, which rules out the click path.
    bubble->expiryTimeMs = 1;
    bubble->mouseClickCount = juce::Desktop::getInstance().getMouseButtonClickCounter();
    bubble->startTimer (10);

    EXPECT_TRUE (runMessageLoopUntil ([&bubble]
                                      { return bubble == nullptr; },
                                      30000));
}
