/*
 * Drives built image buttons with a simulated mouse inside a WidgetTestHost, to check what only
 * shows during interaction: which mouse buttons may click, and how the caption's colour changes. A
 * test adds the button to the host, moves, presses and releases the pointer, and reads the
 * button's state or label between those steps. Clicks are counted by a listener handed to the
 * builder, and the message queue is drained before the count is read.
 */
#include "widgets/buttons/ImageButtonBuilder.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageQueueDrain.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    struct ClickCounter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        int clicks = 0;
    };

    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    // The three colours differ, so one reading of the label tells which mouse state is in effect.
    // A label rectangle of zeros still creates a caption.
    const char* const captionedButton = "<Widget upImage=\"img/dot.png\" bounds=\"20,20,100,30\" labelTextRect=\"0,0,0,0\" "
                                        "labelFontColor=\"ffff0000\" labelFontColorOver=\"ff00ff00\" labelFontColorDown=\"ff0000ff\"/>";
} // namespace

TEST (ImageButtonBuilder, aRightClickPressesTheButtonOnlyWhenTheCallerAllowsOtherButtons)
{
    TestSkinArchive archive;
    WidgetTestHost host;

    for (const bool otherButtons : { false, true })
    {
        ClickCounter counter;
        auto button = buildImageButtonFromSkin (&archive.getSkin(), xmlOf (captionedButton).get(), "btn", &counter, otherButtons);
        host.addAndMakeVisible (*button);

        host.pressOn (*button, rightButton);
        // The press alone must already show the difference: a refused mouse button does not put
        // the button in its down state.
        EXPECT_EQ (button->getState() == juce::Button::buttonDown, otherButtons) << otherButtons;
        host.release();
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_EQ (counter.clicks, otherButtons ? 1 : 0) << otherButtons;

        host.clickOn (*button);
        ASSERT_TRUE (drainMessageQueue());
        // The counter runs on from the right click, so a left click gives 1 + 1 = 2 when other
        // buttons are allowed and 0 + 1 = 1 when they are not.
        EXPECT_EQ (counter.clicks, otherButtons ? 2 : 1) << otherButtons;

        // The host serves both rounds, so the pointer is moved off and this button detached before
        // the next one is added.
        host.moveTo ({ 400.0f, 300.0f });
        host.removeChildComponent (button.get());
        button->removeListener (&counter);
    }
}

TEST (ImageButtonBuilder, theCaptionColourFollowsTheMouse)
{
    TestSkinArchive archive;
    WidgetTestHost host;
    auto button = buildImageButtonFromSkin (&archive.getSkin(), xmlOf (captionedButton).get(), "btn");
    host.addAndMakeVisible (*button);

    auto* label = button->getCaptionLabel();
    ASSERT_NE (label, nullptr);
    const auto colour = [label]
    { return label->findColour (juce::Label::textColourId); };

    EXPECT_EQ (colour(), juce::Colour (0xffff0000));

    host.moveTo (host.centreOf (*button));
    EXPECT_EQ (colour(), juce::Colour (0xff00ff00));

    // The pointer is still over the button here, so the down colour must win over the hover
    // colour.
    host.pressOn (*button);
    EXPECT_EQ (colour(), juce::Colour (0xff0000ff));
    host.release();

    host.moveTo ({ 400.0f, 300.0f });
    EXPECT_EQ (colour(), juce::Colour (0xffff0000));
    host.removeChildComponent (button.get());
}
