/*
 * Clicks, double-clicks and sends keys to an image toggle button in a window, then checks its on
 * state and the last event code a recorder heard from its binding. In these tests a flip reports
 * 2, a double click 9 and a request for the modifier 3. The fixture builds a fresh button for each
 * test with clicks limited to the left mouse button, and tests switch on further flags as they
 * need them. Taking the last code also clears it, so a later check for no event is not met by an
 * old one.
 */
#include "widgets/buttons/KELToggleButton.h"

#include "support/MessageQueueDrain.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    using Codes = std::vector<int>;

    constexpr int shift = juce::ModifierKeys::shiftModifier;

    juce::Image filled (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        // The temporary Graphics is gone at the end of the statement, so the drawing is finished
        // before the image is returned.
        juce::Graphics (image).fillAll (colour);
        return image;
    }

    /** A valid button of 120 x 60 in a real window: its image at the left, a caption at the right. */
    class ToggleButtonGui : public testing::Test
    {
    protected:
        ToggleButtonGui()
        {
            // The button is larger than its image, which fills just the top left 40 by 20. That
            // leaves room to press inside the button but beside the image.
            button.setBounds (20, 20, 120, 60);
            button.imageRectangle = { 0, 0, 40, 20 };
            button.modifierRectangle = { 100, 0, 10, 10 };
            button.offImage = filled (juce::Colours::darkgrey);
            button.onImage = filled (juce::Colours::orange);
            button.modifierOnImage = filled (juce::Colours::yellow);
            button.modifierOffImage = filled (juce::Colours::black);
            button.valid = true;
            button.leftClick = true;
            button.labels[0].bounds = { 0, 30, 120, 30 };
            button.labels[0].text = "Engage";
            host.addAndMakeVisible (button);
            // Delivers whatever the setup has posted, so that a test starts with an empty queue.
            drainMessageQueue();
        }

        ~ToggleButtonGui() override
        {
            recorder.stopWatching();
            // The current modifiers are one static value for the whole process. Without this
            // reset, the Shift set by the double click test would still be held in the next test.
            juce::ModifierKeys::currentModifiers = {};
        }

        // The point (10, 10) of the button, inside its image, converted to the host's coordinates
        // because the host's mouse calls expect those.
        juce::Point<float> onImage() { return host.getLocalPoint (&button, juce::Point<float> (10.0f, 10.0f)); }

        WidgetTestHost host;
        KELToggleButton button;
        // Declared last, so it is built after the button it watches and destroyed before it.
        BindingEventRecorder recorder { button };
    };
} // namespace

TEST_F (ToggleButtonGui, clicksOnTheImageFlipTheStateWithTheMouseButtonsItReactsTo)
{
    struct Case
    {
        bool leftClick, rightClick;
        juce::ModifierKeys::Flags button;
        bool flips;
    };

    const Case cases[] = {
        { true, false, juce::ModifierKeys::leftButtonModifier, true },
        { true, false, juce::ModifierKeys::rightButtonModifier, false },
        { false, false, juce::ModifierKeys::leftButtonModifier, false },
        { false, true, juce::ModifierKeys::leftButtonModifier, false },
        { true, true, juce::ModifierKeys::leftButtonModifier, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.leftClick) + juce::String ((int) c.rightClick) + " button " + juce::String ((int) c.button));
        button.leftClick = c.leftClick;
        button.rightClick = c.rightClick;
        // The state carries over from row to row, so a flip is judged against the state just
        // before the press and not against a fixed value.
        const auto before = button.on;

        host.pressAt (onImage(), c.button);
        host.release();

        EXPECT_EQ (button.on != before, c.flips);
        EXPECT_EQ (recorder.takeLastCode(), c.flips ? std::optional<int> (2) : std::nullopt);
    }

    // x = 60 is inside the 120 wide button but past the image's right edge at 40. The last row
    // left both mouse buttons accepted, so the position alone makes this press count for nothing.
    host.pressAt (host.getLocalPoint (&button, juce::Point<float> (60.0f, 10.0f)));
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a press beside the image";
}

TEST_F (ToggleButtonGui, aDoubleClickSendsNineUnlessItsKeysDifferFromTheBindings)
{
    // The page hears the last event of a double click: 9, after the first press flipped the state.
    host.doubleClickAt (onImage());
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 9);
    EXPECT_TRUE (button.on) << "only the first press flips";

    // With Shift held the keys no longer match the binding's, so the second press is handled as an
    // ordinary one. The state goes from on to off and back to on, and the last code is 2 instead
    // of 9.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (shift);
    host.doubleClickAt (onImage());
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 2);
    EXPECT_TRUE (button.on) << "with Shift both presses flip";
}

TEST_F (ToggleButtonGui, popUpClicksAndTheMKeyAskForTheModifierOnlyWhenThereIsOne)
{
    // Even with right clicks accepted, a right press does nothing while there is no modifier: it
    // sends no code and does not flip the state.
    button.rightClick = true;
    host.pressAt (onImage(), juce::ModifierKeys::rightButtonModifier);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('m')));

    button.setModifiable (true);
    host.pressAt (onImage(), juce::ModifierKeys::rightButtonModifier);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), 3);
    EXPECT_TRUE (button.keyPressed (juce::KeyPress ('M')));
    EXPECT_EQ (recorder.takeLastCode(), 3);
    // The M key counts in either case, but not together with the command key, so that shortcut
    // stays free for others.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 'm')));
    EXPECT_FALSE (button.on);
}

TEST_F (ToggleButtonGui, keysFlipTheStateOnlyInTheirDirectionAndWhenEnabled)
{
    button.arrowKeys = true;
    button.returnKey = true;
    button.spaceKey = true;

    // The arrows set a direction instead of toggling: up means on, down means off. When the state
    // is already there the key is not consumed and returns false.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << "already off";
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (button.on);
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "already on";
    EXPECT_EQ (recorder.takeLastCode(), 2);

    // Return and space toggle whatever the state is: return takes it from on to off, space back to
    // on.
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (button.on);
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (button.on);

    button.valid = false;
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (button.on) << "an invalid button never flips";
}

TEST_F (ToggleButtonGui, theActiveFlagOffIgnoresPresses)
{
    button.setModifierEditable (false);
    host.pressAt (onImage());
    // Looked at before the release, which would end a pressed look anyway.
    EXPECT_FALSE (button.isPressed());
    host.release();
    EXPECT_FALSE (button.on);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
}

TEST_F (ToggleButtonGui, theUnitsValueSetsTheStateWithoutAnEventAndTheValueFollowsInversion)
{
    struct Case
    {
        bool inverted;
        int32_t value;
        bool on;
        uint16_t reported;
    };

    // The button is on when the value is non-zero, or when it is zero if inverted. The reported
    // value undoes the inversion and is 0 or 1: an inverted 5 turns the button off yet reports 1.
    const Case cases[] = { { false, 1, true, 1 }, { false, 0, false, 0 }, { true, 5, false, 1 }, { true, 0, true, 0 } };

    for (const auto& c : cases)
    {
        button.inverted = c.inverted;
        button.setDeviceValue (c.value, 0, {});
        EXPECT_EQ (button.on, c.on);
        EXPECT_EQ (button.getValue16(), c.reported);
        EXPECT_EQ (button.getFloatValue(), (float) c.reported);
    }

    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
}

TEST_F (ToggleButtonGui, labelsShowTheDownColourWhilePressedAndTheModifierImageWhenModifiable)
{
    auto& label = button.labels[0];
    label.usesStateColours = true;
    label.normalColour = juce::Colours::white;
    label.overColour = juce::Colours::cyan;
    label.downColour = juce::Colours::red;
    label.onColour = juce::Colours::lime;
    // Large bold upright strokes leave enough solid pixels in the pure text colour to count,
    // despite smoothed edges.
    label.font = juce::Font (28.0f, juce::Font::bold);
    label.fontHeight = 28.0f;
    label.text = "IIIII";
    button.setModifiable (true);

    const auto countOf = [this] (juce::Colour colour)
    {
        // Counts within the label's own rectangle, so the images above it cannot add to the
        // result.
        return countPixels (paintedImageOf (button), { 0, 30, 120, 30 }, [colour] (juce::Colour c) { return isNear (c, colour, 40); });
    };

    host.moveTo (onImage());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_GT (countOf (juce::Colours::cyan), 10);

    host.pressAt (onImage());
    EXPECT_GT (countOf (juce::Colours::red), 10) << "down wins over the mouse being over the button";
    host.release();

    // (105, 5) is the middle of the 10 by 10 modifier rectangle at (100, 0). Its picture is black
    // while the modifier is disabled and yellow once it is enabled.
    EXPECT_TRUE (isNear (paintedImageOf (button).getPixelAt (105, 5), juce::Colours::black));
    button.setModifierEnabled (true);
    EXPECT_TRUE (isNear (paintedImageOf (button).getPixelAt (105, 5), juce::Colours::yellow));

    const auto picture = paintedImageOf (button);
    EXPECT_TRUE (saveScreenshot (picture, "image-toggle-button.png").existsAsFile());
}
