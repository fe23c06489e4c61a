/*
 * Drives a KELRotaryKnob with simulated mouse, wheel and key input and with direct calls, then
 * checks its pointer angle and the ParamEvent codes it sends. Angles are radians with 0 pointing
 * up, and the usual travel runs from -knobMax to knobMax. Most tests place a fresh knob in a
 * WidgetTestHost, settle its focus and options, and only then attach a BindingEventRecorder, so
 * that setup leaves no code behind. Reading a code also takes it, so an empty result means nothing
 * was sent since the last read. Modifier keys are global and are held for a scope around the
 * input.
 */
#include "widgets/knobs/KELRotaryKnob.h"

#include "layout/ParamEvent.h"
#include "support/MessageLoop.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float knobMax = 2.356194f; // ±135 degrees, the knob's own travel

    const juce::ModifierKeys noKeys;
    // JUCE's commandModifier is the Ctrl key on Windows and Linux and the Command key on macOS, so
    // "Ctrl" in the case names means that key.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    /** A 100 by 100 knob whose top area (where a drag starts) is the whole knob, at (10, 10) of the host. */
    std::unique_ptr<KELRotaryKnob> makeKnob (WidgetTestHost& host)
    {
        // The caller owns the knob. The host merely shows it, and destroying it takes it out of
        // the host, so each loop pass starts with an empty place at the same spot.
        auto knob = std::make_unique<KELRotaryKnob>();
        knob->setBounds (10, 10, 100, 100);
        knob->topArea = { 0.0f, 0.0f, 100.0f, 100.0f };
        host.addAndMakeVisible (*knob);
        return knob;
    }

    /** A point of the knob, in host coordinates. */
    juce::Point<float> at (int x, int y) { return { 10.0f + (float) x, 10.0f + (float) y }; }

    /** Holds the keyboard modifiers for the events sent while it lives, as the windowing system would report them. */
    struct HeldKeys
    {
        explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
        // Clears the keys instead of restoring earlier ones, so these scopes are not meant to be
        // nested.
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
    };

    /** A parent that counts the wheel events passed on to it. */
    struct WheelCounter : juce::Component
    {
        // The base class is not called, so the event ends here and the count covers just what the
        // knob passed up.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++count; }
        int count = 0;
    };
}

//==============================================================================
TEST (KELRotaryKnob, dragsTurnThePointerByTheirModeFactorAndKeys)
{
    struct Case
    {
        const char* what;
        int dragMode;
        juce::ModifierKeys keys;
        float startAngle;
        // The press and the moves are in the knob's own coordinates, with the centre at (50, 50);
        // at() converts them for the host.
        juce::Point<int> press;
        std::vector<juce::Point<int>> moves;
        float expectedAngle;
    };

    // A linear drag turns by 1.5 / 180 radians per pixel, so 100 pixels give about 0.833. There is
    // no factor of pi in it: this is not a conversion from degrees.
    const float linear100 = 100.0f * 1.5f / 180.0f;

    // Linear drags add rightward and upward pixels: 10 left and 20 down is -30, so 0.5 becomes
    // 0.25, and 2.0 + 300 * 1.5 / 180 = 4.5 is cut to knobMax. Circular drags take the direction
    // from the centre: (90, 50) is due right, pi / 2, while (52, 53) is about 3.6 pixels away and
    // gives 0. Crossing the gap at the bottom must not jump to the other end. The crossing is
    // remembered: (95, 60) lies within the travel again, yet the pointer stays at -knobMax.
    const Case cases[] = {
        { "linear, 100 pixels right", KELRotaryKnob::linearDrag, noKeys, 0.0f, { 20, 50 }, { { 120, 50 } }, linear100 },
        { "linear, 100 pixels right in steps", KELRotaryKnob::linearDrag, noKeys, 0.0f, { 20, 50 }, { { 50, 50 }, { 80, 50 }, { 120, 50 } }, linear100 },
        { "linear fine with Ctrl", KELRotaryKnob::linearDrag, ctrl, 0.0f, { 20, 50 }, { { 120, 50 } }, 100.0f * 0.1f / 180.0f },
        { "Ctrl and Shift is not the fine combination", KELRotaryKnob::linearDrag, ctrlShift, 0.0f, { 20, 50 }, { { 120, 50 } }, linear100 },
        { "10 right and 10 up count 20", KELRotaryKnob::linearDrag, noKeys, 0.0f, { 50, 50 }, { { 60, 40 } }, 20.0f * 1.5f / 180.0f },
        { "down and left turn back", KELRotaryKnob::linearDrag, noKeys, 0.5f, { 50, 50 }, { { 40, 70 } }, 0.5f - 30.0f * 1.5f / 180.0f },
        { "linear stops at the end", KELRotaryKnob::linearDrag, noKeys, 2.0f, { 20, 50 }, { { 320, 50 } }, knobMax },
        { "Alt makes a linear drag circular", KELRotaryKnob::linearDrag, alt, 0.0f, { 50, 20 }, { { 90, 50 } }, pi / 2.0f },
        { "circular follows the mouse round the centre", KELRotaryKnob::circularDrag, noKeys, 0.0f, { 50, 20 }, { { 90, 50 } }, pi / 2.0f },
        { "circular to the upper left", KELRotaryKnob::circularDrag, noKeys, 0.0f, { 50, 20 }, { { 20, 20 } }, -pi / 4.0f },
        { "Alt makes a circular drag linear", KELRotaryKnob::circularDrag, alt, 0.0f, { 20, 30 }, { { 80, 30 } }, 60.0f * 1.5f / 180.0f },
        { "within 5 pixels of the centre it points up", KELRotaryKnob::circularDrag, noKeys, 1.0f, { 80, 50 }, { { 52, 53 } }, 0.0f },
        { "across the bottom from the left it stops at the start",
          KELRotaryKnob::circularDrag, noKeys, -2.0f, { 20, 80 }, { { 25, 85 }, { 50, 95 }, { 75, 85 }, { 80, 80 }, { 95, 60 } }, -knobMax },
        { "across the bottom in one step it stops at the start", KELRotaryKnob::circularDrag, noKeys, -2.0f, { 20, 80 }, { { 80, 80 } }, -knobMax },
        { "across the bottom from the right it stops at the end",
          KELRotaryKnob::circularDrag, noKeys, 2.0f, { 80, 80 }, { { 75, 85 }, { 50, 95 }, { 25, 85 }, { 20, 80 } }, knobMax },
    };

    WidgetTestHost host;

    for (const auto& c : cases)
    {
        auto knob = makeKnob (host);
        knob->dragMode = c.dragMode;
        knob->setAngle (c.startAngle);
        ASSERT_TRUE (giveFocus (*knob));
        BindingEventRecorder recorder (*knob);

        {
            // The keys stay down from the press to the release, so the mode and the fine factor
            // hold for the whole drag.
            HeldKeys keys (c.keys);
            host.pressAt (at (c.press.x, c.press.y));
            EXPECT_TRUE (knob->isDragging()) << c.what;

            for (auto move : c.moves)
                host.dragTo (at (move.x, move.y));

            host.release();
        }

        EXPECT_FALSE (knob->isDragging()) << c.what;
        // The tolerance allows for rounding when a drag is made of several moves.
        EXPECT_NEAR (knob->getAngle(), c.expectedAngle, 0.002f) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::valueChanged)) << c.what;
    }
}

TEST (KELRotaryKnob, aDragMovesNothingWhileDisabledInactiveOrStartedOutsideTheTop)
{
    struct Case
    {
        const char* what;
        std::function<void (KELRotaryKnob&)> prepare;
    };

    const Case cases[] = {
        { "disabled", [] (KELRotaryKnob& k) { k.setEnabled (false); } },
        { "not modifier-editable", [] (KELRotaryKnob& k) { k.setModifierEditable (false); } },
        { "pressed outside the top area", [] (KELRotaryKnob& k) { k.topArea = { 60.0f, 60.0f, 40.0f, 40.0f }; } },
    };

    WidgetTestHost host;

    for (const auto& c : cases)
    {
        auto knob = makeKnob (host);
        // The knob gets the focus before it is prepared, because JUCE does not hand the focus to a
        // disabled child, and before the recorder exists. Otherwise focus gained by the press
        // could send select and spoil the check that nothing is sent.
        ASSERT_TRUE (giveFocus (*knob));
        c.prepare (*knob);
        BindingEventRecorder recorder (*knob);

        // On an enabled linear knob this same gesture turns the pointer by about 0.83, so an angle
        // of exactly 0 shows that the drag was refused. In the last case the press at (20, 50)
        // lies outside the area that starts at (60, 60).
        host.pressAt (at (20, 50));
        host.dragTo (at (120, 50));
        host.release();

        EXPECT_EQ (knob->getAngle(), 0.0f) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << c.what;
    }
}

TEST (KELRotaryKnob, theWheelSendsOneStepPerEventInItsDirectionAndPassesItOn)
{
    struct Case
    {
        const char* what;
        float deltaY;
        bool reversed;
        int stepMode;
        juce::ModifierKeys keys;
        bool wheelEnabled;
        std::optional<int> expected;
    };

    // The sign of the delta picks the direction and reversed flips it; the amount does not matter,
    // and 0 sends nothing. Step mode 1 gives normal steps and mode 2 large ones. Ctrl exchanges
    // the two modes, so in mode 2 it makes the step smaller, not larger.
    const Case cases[] = {
        { "turned away from the player (above 0) turns it up", 0.5f, false, 1, noKeys, true, ParamEvent::stepUp },
        { "turned towards the player (below 0) turns it down", -0.5f, false, 1, noKeys, true, ParamEvent::stepDown },
        { "a sideways scroll steps nothing", 0.0f, false, 1, noKeys, true, std::nullopt },
        { "reversed, below 0 goes up", -0.5f, true, 1, noKeys, true, ParamEvent::stepUp },
        { "reversed, above 0 goes down", 0.5f, true, 1, noKeys, true, ParamEvent::stepDown },
        { "Ctrl swaps step mode 1 to 2", 0.5f, false, 1, ctrl, true, ParamEvent::stepUpLarge },
        { "step mode 2", -0.5f, false, 2, noKeys, true, ParamEvent::stepDownLarge },
        { "Ctrl swaps step mode 2 to 1", -0.5f, false, 2, ctrl, true, ParamEvent::stepDown },
        { "wheel switched off", 0.5f, false, 1, noKeys, false, std::nullopt },
    };

    WidgetTestHost host;
    // Sits between the host and the knob so that it receives what the knob passes on. It is
    // declared before the knobs and therefore outlives them.
    WheelCounter parent;
    parent.setBounds (0, 0, 300, 200);
    host.addAndMakeVisible (parent);

    for (const auto& c : cases)
    {
        auto knob = std::make_unique<KELRotaryKnob>();
        knob->setBounds (10, 10, 100, 100);
        parent.addAndMakeVisible (*knob);
        knob->stepMode = c.stepMode;
        knob->setOptionFlags (c.wheelEnabled, c.reversed);
        BindingEventRecorder recorder (*knob);
        parent.count = 0;

        {
            HeldKeys keys (c.keys);
            host.wheelAt (at (50, 50), c.deltaY);
        }

        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
        // One event is expected in every case, including a switched-off wheel and a delta of 0, so
        // a surrounding view can still scroll.
        EXPECT_EQ (parent.count, 1) << c.what << ": the wheel event goes on to the parent";
    }

    auto knob = std::make_unique<KELRotaryKnob>();
    knob->setBounds (10, 10, 100, 100);
    parent.addAndMakeVisible (*knob);
    BindingEventRecorder recorder (*knob);
    parent.count = 0;

    // wheelAt() returns the time stamp it used, which lets the second call repeat it. The knob
    // compares stamps to avoid stepping twice for one event, but the repeated event still travels
    // on to the parent.
    const auto stamp = host.wheelAt (at (50, 50), 0.5f);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::stepUp));
    host.wheelAt (at (50, 50), 0.5f, stamp);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a second event with the same time stamp is the same wheel event";
    EXPECT_EQ (parent.count, 2) << "both are passed on";
}

TEST (KELRotaryKnob, keysSendStepsAndTheModifierShortcut)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        int stepMode;
        bool modifiable;
        bool handled;
        std::optional<int> expected;
    };

    // Arrows follow the same rule as the wheel: Ctrl exchanges normal and large steps, so
    // Ctrl+down in mode 2 is a normal step. M works in either case, and with Shift, but needs a
    // modifiable knob and no Ctrl. Unused keys must return false so that others can handle them;
    // this includes Return and g on a knob that has no readout or Global Mix button.
    const Case cases[] = {
        { "up", juce::KeyPress (juce::KeyPress::upKey), 1, false, true, ParamEvent::stepUp },
        { "Ctrl+up", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), 1, false, true, ParamEvent::stepUpLarge },
        { "down", juce::KeyPress (juce::KeyPress::downKey), 1, false, true, ParamEvent::stepDown },
        { "Ctrl+down", juce::KeyPress (juce::KeyPress::downKey, ctrl, 0), 1, false, true, ParamEvent::stepDownLarge },
        { "up in step mode 2", juce::KeyPress (juce::KeyPress::upKey), 2, false, true, ParamEvent::stepUpLarge },
        { "Ctrl+down in step mode 2", juce::KeyPress (juce::KeyPress::downKey, ctrl, 0), 2, false, true, ParamEvent::stepDown },
        { "M with a modifier", juce::KeyPress ('M', juce::ModifierKeys::shiftModifier, 'M'), 1, true, true, ParamEvent::editModifier },
        { "m with a modifier", juce::KeyPress ('m', {}, 'm'), 1, true, true, ParamEvent::editModifier },
        { "m without a modifier", juce::KeyPress ('m', {}, 'm'), 1, false, false, std::nullopt },
        { "Ctrl+M", juce::KeyPress ('M', ctrl, 0), 1, true, false, std::nullopt },
        { "Return without a readout", juce::KeyPress (juce::KeyPress::returnKey), 1, false, false, std::nullopt },
        { "g without a Global Mix button", juce::KeyPress ('g', {}, 'g'), 1, false, false, std::nullopt },
        { "another key", juce::KeyPress ('x', {}, 'x'), 1, true, false, std::nullopt },
    };

    WidgetTestHost host;

    for (const auto& c : cases)
    {
        auto knob = makeKnob (host);
        knob->stepMode = c.stepMode;
        knob->setModifiable (c.modifiable);
        ASSERT_TRUE (giveFocus (*knob));
        BindingEventRecorder recorder (*knob);

        // Sent through the window peer, which passes the key to the focused component, so both the
        // focus set above and the handled result are part of the check.
        EXPECT_EQ (host.getPeer()->handleKeyPress (c.key), c.handled) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;

        knob->setEnabled (false);
        // Called directly on the knob, so the refusal comes from the knob's own check and not from
        // how keys are routed to disabled components.
        EXPECT_FALSE (knob->keyPressed (c.key)) << c.what << ": a disabled knob handles no key";
    }
}

TEST (KELRotaryKnob, pressesSendTheContextEventsAndDoubleClicksFollowTheirKeys)
{
    WidgetTestHost host;

    struct Case
    {
        const char* what;
        bool modifiable;
        bool menuClickEditsModifier;
        int expected;
    };

    // Editing the modifier needs both a modifiable knob and menuClickEditsModifier. If either is
    // missing the right click falls back to the context menu, so it still sends something.
    const Case rightClicks[] = {
        { "right click", false, true, ParamEvent::contextMenu },
        { "right click with a modifier", true, true, ParamEvent::editModifier },
        { "right click with a modifier but the shortcut off", true, false, ParamEvent::contextMenu },
    };

    for (const auto& c : rightClicks)
    {
        auto knob = makeKnob (host);
        ASSERT_TRUE (giveFocus (*knob));
        knob->setModifiable (c.modifiable);
        knob->menuClickEditsModifier = c.menuClickEditsModifier;
        BindingEventRecorder recorder (*knob);

        host.pressAt (at (50, 50), juce::ModifierKeys::rightButtonModifier);
        host.release();

        EXPECT_FALSE (knob->isDragging()) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (c.expected)) << c.what;
    }

    auto knob = makeKnob (host);
    ASSERT_TRUE (giveFocus (*knob));
    BindingEventRecorder recorder (*knob);
    host.doubleClickAt (at (50, 50));
    host.release();
    // The presses within a double click may send codes of their own; the recorder gives the last
    // one, which has to be doubleClick.
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::doubleClick)) << "a plain double click";

    {
        HeldKeys keys (juce::ModifierKeys::shiftModifier);
        host.doubleClickAt (at (50, 50));
        host.release();
    }

    // makeKnob() attaches no readout, so value entry cannot open, and the knob must not send the
    // plain doubleClick code in its place.
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "with Shift a double click opens value entry, which needs a readout";

    knob->setEnabled (false);
    host.pressAt (at (50, 50), juce::ModifierKeys::rightButtonModifier);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a disabled knob ignores presses";
}

TEST (KELRotaryKnob, focusFromAClickOrTabSelectsTheParameterButFocusGivenDirectlyDoesNot)
{
    WidgetTestHost host;
    auto knob = makeKnob (host);
    BindingEventRecorder recorder (*knob);

    // Called directly with each cause, which keeps the test independent of how the window system
    // moves the focus. Since each code is taken when read, the second select must come from the
    // click and cannot be left over from the Tab key.
    knob->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    knob->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
    knob->focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));
}

TEST (KELRotaryKnob, positionsMapOntoTheTravelAndBackToRawValues)
{
    KELRotaryKnob knob;

    struct PositionCase
    {
        uint16_t position;
        float expectedAngle;
    };

    // Positions run from 0 to 127 over the whole travel. Larger ones such as 500 and 1000 are held
    // at the end instead of turning the pointer past it.
    for (const auto& c : { PositionCase { 0, -knobMax }, PositionCase { 127, knobMax }, PositionCase { 500, knobMax },
                           PositionCase { 1000, knobMax } })
    {
        knob.setValue16 (c.position);
        EXPECT_NEAR (knob.getAngle(), c.expectedAngle, 1.0e-5f) << c.position;
    }

    struct RawCase
    {
        const char* what;
        int32_t valueKind;
        float low, high;
        float fraction; // of the travel
        uint16_t expected;
    };

    // Continuous values run from 0 to 65534, so half the travel is 32767. Stepping needs valueKind
    // 1 and a real range, and rounds to the nearest step: 0.44 of 0..10 is 4.4 and gives 4. With a
    // low end of 0 or more the result is the value itself, so 1..4 starts at 1. With a negative
    // low end, which an unsigned result cannot hold, it is the index counted from the low end: in
    // -10..10 the middle is 10 and the end 20.
    const RawCase cases[] = {
        { "continuous at the end", 2, 0.0f, 0.0f, 1.0f, 65534 },
        { "continuous at the start", 2, 0.0f, 0.0f, 0.0f, 0 },
        { "continuous in the middle", 2, 0.0f, 0.0f, 0.5f, 32767 },
        { "stepped without a range is continuous", 1, 0.0f, 0.0f, 1.0f, 65534 },
        { "stepped kind 2 is continuous", 2, 0.0f, 10.0f, 1.0f, 65534 },
        { "0..10 at the end is 10, never 11", 1, 0.0f, 10.0f, 1.0f, 10 },
        { "0..10 in the middle is 5", 1, 0.0f, 10.0f, 0.5f, 5 },
        { "0..10 at the start is 0", 1, 0.0f, 10.0f, 0.0f, 0 },
        { "0..10 just below a half step", 1, 0.0f, 10.0f, 0.44f, 4 },
        { "1..4 at the end is 4", 1, 1.0f, 4.0f, 1.0f, 4 },
        { "1..4 at the start is 1", 1, 1.0f, 4.0f, 0.0f, 1 },
        { "-10..10 at the end is index 20, never 21", 1, -10.0f, 10.0f, 1.0f, 20 },
        { "-10..10 in the middle is index 10", 1, -10.0f, 10.0f, 0.5f, 10 },
        { "-10..10 at the start is index 0", 1, -10.0f, 10.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        // One knob serves all the rows, so each row sets the kind, the range and the angle again
        // and inherits nothing from the row before.
        knob.valueKind = c.valueKind;
        knob.setDisplayRange (c.low, c.high);
        // Turns the fraction into an angle: 0 gives -knobMax, 0.5 gives 0 and 1 gives knobMax.
        knob.setAngle (-knobMax + 2.0f * knobMax * c.fraction);
        EXPECT_EQ (knob.getValue16(), c.expected) << c.what;
    }

    // A negative range becomes a travel of 0, where the start and the end are both angle 0.
    // Reading the value back cannot divide by that travel, so 0 is expected.
    knob.setRotaryRange (-10.0f);
    knob.setValue16 (100);
    EXPECT_EQ (knob.getAngle(), 0.0f) << "a travel of 0 puts every position at the start";
    // The last row above left the knob stepped with a range of -10..10, so it is switched back to
    // continuous here.
    knob.valueKind = 2;
    EXPECT_EQ (knob.getValue16(), 0);
}

TEST (KELRotaryKnob, theRotaryRangeIsHalfTheDegreesEachWay)
{
    struct Case
    {
        float degrees;
        float expectedHalf;
    };

    // Half of 270 degrees is 135, or 2.356194 radians. Ranges above 360 are cut to 360, so 400
    // gives pi, and negative ones are raised to 0.
    for (const auto& c : { Case { 270.0f, 2.356194f }, Case { 300.0f, 2.617994f }, Case { 360.0f, pi }, Case { 400.0f, pi },
                           Case { 0.0f, 0.0f }, Case { -10.0f, 0.0f } })
    {
        KELRotaryKnob knob;
        // 3.0 is already beyond the usual end of about 2.356. That it reads back unchanged shows
        // that neither setAngle() nor setRotaryRange() limits the angle; a drag does that.
        knob.setAngle (3.0f);
        knob.setRotaryRange (c.degrees);
        EXPECT_NEAR (knob.getMaxAngle(), c.expectedHalf, 1.0e-5f) << c.degrees;
        EXPECT_NEAR (knob.getMinAngle(), -c.expectedHalf, 1.0e-5f) << c.degrees;
        EXPECT_EQ (knob.getAngle(), 3.0f) << "the angle is left as it was";
    }
}

TEST (KELRotaryKnob, theMarkerDisablesTheKnobAndSwapsItsTooltip)
{
    WidgetTestHost host;
    auto knob = makeKnob (host);
    // The marker, the replacement tooltip and the normal tooltip are all set before the first text
    // arrives, because each update decides from them.
    knob->disableOnMarker = true;
    knob->disableMarker = '(';
    knob->disabledTooltip = "Not used in this mode";
    knob->setTooltip ("Drive");

    struct Step
    {
        const char* text;
        bool enabled;
        const char* tooltip;
    };

    // The steps build on each other on one knob. Two marked texts in a row check that the
    // replacement tooltip is not saved as the normal one, which would keep "Drive" from coming
    // back at "7.0". The last text shows that the marker counts at the start of the text and not
    // further in.
    const Step steps[] = {
        { "5.0", true, "Drive" },
        { "(5.0)", false, "Not used in this mode" },
        { "(6.0)", false, "Not used in this mode" },
        { "7.0", true, "Drive" },
        { "7(", true, "Drive" },
    };

    for (const auto& step : steps)
    {
        knob->updateValueText (step.text);
        EXPECT_EQ (knob->isEnabled(), step.enabled) << step.text;
        EXPECT_EQ (knob->getTooltip(), juce::String (step.tooltip)) << step.text;
        EXPECT_FLOAT_EQ (knob->getAlpha(), step.enabled ? 1.0f : 0.6f) << step.text;
    }

    // The knob is enabled when the option goes off, since the last step left it so; the marked
    // text must then be ignored.
    knob->disableOnMarker = false;
    knob->updateValueText ("(8.0)");
    EXPECT_TRUE (knob->isEnabled()) << "without disableOnMarker the text changes nothing";
}

TEST (KELRotaryKnob, aValueFromTheUnitDuringADragMovesThePointerOnlyWithAnEnabledModifier)
{
    WidgetTestHost host;
    auto knob = makeKnob (host);
    ASSERT_TRUE (giveFocus (*knob));

    // The button stays down until release() below, so the first two values arrive in the middle of
    // a drag. The mouse has not moved, so the angle is still 0.
    host.pressAt (at (20, 50));
    knob->setDeviceValue (0, 127, "10.0");
    EXPECT_EQ (knob->getAngle(), 0.0f) << "held by the drag";

    knob->setModifierEnabled (true);
    knob->setDeviceValue (0, 127, "10.0");
    EXPECT_NEAR (knob->getAngle(), knobMax, 1.0e-5f) << "an enabled modifier moves it anyway";
    host.release();

    // The modifier is switched off first, because an enabled one might let the value through and
    // hide the effect of userEditing.
    knob->setModifierEnabled (false);
    knob->userEditing = true;
    knob->setDeviceValue (0, 0, "0.0");
    EXPECT_NEAR (knob->getAngle(), knobMax, 1.0e-5f) << "held while the page marks it as being edited";

    knob->userEditing = false;
    // Sent again after the flag is cleared, so this proves that new values are followed, not that
    // a value held back earlier is applied by itself.
    knob->setDeviceValue (0, 0, "0.0");
    EXPECT_NEAR (knob->getAngle(), -knobMax, 1.0e-5f);
}
