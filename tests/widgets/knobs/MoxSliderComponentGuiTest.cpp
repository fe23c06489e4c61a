/*
 * Sends pointer, wheel and key input to a fader on a test host and checks the event codes it
 * sends, its normalised position and its thumb's pixel row. In the input tests, FaderStyle
 * supplies a fixed geometry, makeFader puts a fader on the host, a BindingEventRecorder listens,
 * and the last recorded code is compared. The table-driven ones set the starting state before the
 * recorder exists, so that only the tested input is recorded. The expected rows and positions are
 * worked out from the FaderStyle layout, so a changed rectangle there changes them too.
 */
#include "widgets/knobs/MoxSliderComponent.h"

#include "layout/ParamEvent.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/knobs/KELSliderButton.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // JUCE maps this to the Command key on macOS and to Ctrl elsewhere, so the "Ctrl" cases below
    // use the platform's own shortcut key.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);

    /** Holds the keyboard modifiers for the events sent while it lives. */
    struct HeldKeys
    {
        // Writes JUCE's global modifier state, which stays set for everything that reads it until
        // the destructor runs.
        explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
        // Clears all keys instead of restoring the earlier state, so two of these must not be
        // nested: the inner one would end the outer one's keys.
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
    };

    /** A composite drawable holding one filled rectangle of the size. */
    std::unique_ptr<juce::DrawableComposite> block (juce::Colour colour, float width, float height)
    {
        auto composite = std::make_unique<juce::DrawableComposite>();
        auto path = std::make_unique<juce::DrawablePath>();
        juce::Path shape;
        shape.addRectangle (0.0f, 0.0f, width, height);
        path->setPath (shape);
        path->setFill (colour);
        // The composite takes over the path here, since a DrawableComposite deletes its children
        // when it is destroyed.
        composite->addAndMakeVisible (path.release());
        composite->resetBoundingBoxToContentArea();
        return composite;
    }

    /**
        A vertical fader 60 by 320: background at y 20..280, a 40 by 73 thumb travelling 28..205 (so
        its centre follows the pointer from y 64 to 241), a value field at the top and the label below
        the background. At (20, 20) of the host.
    */
    struct FaderStyle
    {
        FaderStyle()
        {
            style.loaded = true;
            style.bounds = { 20, 20, 60, 320 };
            style.background = juce::Image (juce::Image::ARGB, 60, 260, true);
            juce::Graphics (style.background).fillAll (juce::Colour (0xff404850));
            style.backgroundRectangle = { 0, 20, 60, 260 };
            // A raw pointer into a member of this struct. The constructor body runs after the
            // member initialisers, so slot and thumb already exist. The tests declare their
            // FaderStyle before the fader, so the drawables outlive it.
            style.slot = slot.get();
            style.slotRectangle = { 27, 40, 6, 220 };
            style.fader = thumb.get();
            style.faderRectangle = { 10, 205, 40, 73 };
            // The travel limits apply to the thumb's top edge and span 205 - 28 = 177 pixels.
            // Position p puts the top at 205 - 177p, so 0 gives 205 and 1 gives 28.
            style.faderTravelMinimum = 28;
            style.faderTravelMaximum = 205;
            style.vertical = true;
            style.valueBoxRectangle = { 0, 0, 60, 18 };
            style.valueBoxColour = juce::Colours::black;
            style.valueFontColour = juce::Colours::white;
            style.valueFontSize = 12.0f;
            style.valueJustification = juce::Justification::centred;
            style.labelTextRectangle = { 0, 290, 60, 30 };
            style.labelFontColour = juce::Colours::white;
            style.labelFontSize = 12.0f;
            style.labelJustification = juce::Justification::centred;
            // The dot fills y 282 to 290, between the end of the background at 280 and the label
            // at 290, so its pixels can be counted apart from both.
            style.modifier.bounds = { 26.0f, 282.0f, 8.0f, 8.0f };
            style.modifier.onColor = juce::Colours::yellow;
            style.modifier.onFill = true;
            style.modifier.offColor = juce::Colours::yellow.darker();
            style.modifier.offLineThickness = 1.5f;
            style.indicatorType = SliderStyle::indicatorVerticalCentreOut;
            style.indicatorRectangle = { 52.0f, 40.0f, 4.0f, 220.0f };
            style.indicatorColour = juce::Colours::orange;
        }

        // Declared before style, so that style, which points at both drawables, is destroyed
        // first.
        std::unique_ptr<juce::DrawableComposite> slot = block (juce::Colours::black, 6.0f, 220.0f);
        std::unique_ptr<juce::DrawableComposite> thumb = block (juce::Colour (0xffc0c0c0), 40.0f, 73.0f);
        SliderStyle style;
    };

    // The caller owns the fader; the host only shows it. A JUCE component leaves its parent when
    // destroyed, so a loop that makes one fader per case never has two on the host.
    std::unique_ptr<MoxSliderComponent> makeFader (WidgetTestHost& host, const FaderStyle& look)
    {
        auto fader = MoxSliderComponent::create (look.style, "Level");
        host.addAndMakeVisible (*fader);
        return fader;
    }

    /** A point of the fader, in host coordinates. */
    juce::Point<float> at (int x, int y) { return { 20.0f + (float) x, 20.0f + (float) y }; }
}

// A click at row y gives the position (241 - y) / 177, limited to 0..1. Row 152 gives 89 / 177 =
// 0.5028, while row 25 would give 1.22 and ends at 1.
TEST (MoxSliderComponent, aClickMapsThePointerToTheThumbCentreAndOnlyTheBackgroundOrThumbCount)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;

    struct Case
    {
        const char* what;
        float start;
        int y;
        float position;
        std::optional<int> expected;
    };

    // A start that differs from the target is needed for an event, because a click that leaves the
    // position unchanged sends none. In the label case the thumb at 0.5 covers about y 116 to 190
    // and the background ends at 280, so row 300 misses both.
    const Case cases[] = {
        { "the top of the centre's travel", 0.0f, 64, 1.0f, ParamEvent::valueChanged },
        { "the bottom of the centre's travel", 1.0f, 241, 0.0f, ParamEvent::valueChanged },
        { "the middle", 0.0f, 152, 0.5028f, ParamEvent::valueChanged },
        { "above the travel clamps", 0.0f, 25, 1.0f, ParamEvent::valueChanged },
        { "below the travel clamps", 0.0f, 275, 0.0f, std::nullopt }, // the thumb already sits at the bottom: no move
        { "the label is neither background nor thumb", 0.5f, 300, 0.5f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        auto fader = makeFader (host, look);
        fader->setNormalisedPosition (c.start);
        ASSERT_TRUE (giveFocus (*fader)); // focus by a click would select the parameter
        BindingEventRecorder recorder (*fader);
        // With the fader at (20, 20), row 64 becomes host point (50, 84). Column 30 is the middle
        // of the 60 pixel width and lies on the thumb.
        host.pressAt (at (30, c.y));
        host.release();
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
        // One pixel of travel is 1 / 177, about 0.0056, so the tolerance allows roughly half a
        // pixel of rounding.
        EXPECT_NEAR (fader->getNormalisedPosition(), c.position, 0.003f) << c.what;
        recorder.stopWatching();
    }
}

// The presses land on row 300, the label, where the test above shows that a plain click does
// nothing. An event from there proves that right-clicks and double-clicks skip the background and
// thumb check.
TEST (MoxSliderComponent, popUpAndDoubleClicksSendTheirEventsAnywhere)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;

    struct Case
    {
        const char* what;
        bool modifiable;
        bool menuEditsModifier;
        bool editable;
        std::optional<int> expected;
    };

    // Only the row with all three flags set gives editModifier; the others fall back to
    // contextMenu. The last row shows that a fader locked against editing still offers its menu.
    const Case cases[] = {
        { "right-click without a modifier", false, true, true, ParamEvent::contextMenu },
        { "right-click with a modifier", true, true, true, ParamEvent::editModifier },
        { "right-click with a modifier, shortcut cleared", true, false, true, ParamEvent::contextMenu },
        { "right-click while not editable", false, true, false, ParamEvent::contextMenu },
    };

    for (const auto& c : cases)
    {
        auto fader = makeFader (host, look);
        fader->setModifiable (c.modifiable);
        fader->menuClickEditsModifier = c.menuEditsModifier;
        fader->setModifierEditable (c.editable);
        BindingEventRecorder recorder (*fader);
        host.pressAt (at (30, 300), juce::ModifierKeys::rightButtonModifier);
        host.release();
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;
        recorder.stopWatching();
    }

    auto fader = makeFader (host, look);
    BindingEventRecorder recorder (*fader);
    host.doubleClickAt (at (30, 300));
    host.release();
    recorder.deliver();
    // A double-click is made of ordinary presses as well, so earlier events are allowed and only
    // the last one is checked.
    ASSERT_FALSE (recorder.events.empty());
    EXPECT_EQ (recorder.events.back().first, ParamEvent::doubleClick) << "on the label too";

    // While the binding is not editable a click moves nothing.
    fader->setModifierEditable (false);
    // Drops the double-click's events so that the next check sees this press alone. Row 64 would
    // otherwise move the fader from 0 to 1.
    recorder.events.clear();
    host.pressAt (at (30, 64));
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    EXPECT_FLOAT_EQ (fader->getNormalisedPosition(), 0.0f);
}

TEST (MoxSliderComponent, draggingTheThumbSendsEachMoveAndHoldsItAgainstTheUnit)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;
    auto fader = makeFader (host, look);
    BindingEventRecorder recorder (*fader);

    auto* thumb = fader->getThumb();
    ASSERT_NE (thumb, nullptr);
    EXPECT_EQ (thumb->getY(), 205) << "position 0 puts a vertical thumb at the travel maximum";

    // The message loop stays still while the button is held: the windowing system would end the drag.
    host.pressAt (at (30, 241));
    // The press at row 241 hit the centre of the resting thumb, so these drags make the first real
    // moves.
    host.dragTo (at (30, 200));
    host.dragTo (at (30, 150));
    EXPECT_TRUE (fader->isDragging());

    const auto held = thumb->getY();
    // Half of the 73 pixel thumb is 36.5, cut to 36, so the pointer at row 150 holds the top edge
    // at 114.
    EXPECT_EQ (held, 150 - 36);

    // A value from the unit while the thumb is held: the text shows, the thumb stays.
    fader->setDeviceValue (0, 0, "-3.0");
    // The unit's position 0 belongs at row 205, so a thumb still at 114 shows that only the text
    // and the float value were taken over.
    EXPECT_EQ (thumb->getY(), held);
    EXPECT_EQ (fader->getValueField()->getText(), "-3.0");
    EXPECT_FLOAT_EQ (fader->getFloatValue(), -3.0f);

    host.dragTo (at (30, 120));
    host.release();
    EXPECT_FALSE (fader->isDragging());
    EXPECT_EQ (thumb->getY(), 120 - 36);
    // Queued events are delivered only now, after the release, because running the message loop
    // earlier could end the drag.
    recorder.deliver();
    ASSERT_FALSE (recorder.events.empty());
    EXPECT_EQ (recorder.events.back().first, ParamEvent::valueChanged);

    fader->setDeviceValue (0, 0, "-60.0");
    EXPECT_EQ (thumb->getY(), 205) << "after the release the unit moves it again";

    fader->userEditing = true;
    // The value 127 belongs at the other end of the travel from 0, so an unmoved thumb proves that
    // userEditing blocks the unit just as a drag does.
    fader->setDeviceValue (0, 127, "0.0");
    EXPECT_EQ (thumb->getY(), 205) << "nor while the page holds it";
}

TEST (MoxSliderComponent, keysAndTheWheelSendSteps)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;

    struct KeyCase
    {
        const char* what;
        juce::KeyPress key;
        int stepMode;
        bool modifiable;
        bool handled;
        std::optional<int> expected;
    };

    // Step mode 2 swaps the two sizes: plain arrows send the large step and Ctrl with an arrow the
    // small one. The m key counts only without Ctrl and only on a modifiable fader; otherwise it
    // is reported as unhandled, which leaves it free for other components.
    const KeyCase keys[] = {
        { "up", juce::KeyPress (juce::KeyPress::upKey), 1, false, true, ParamEvent::stepUp },
        { "Ctrl+up", juce::KeyPress (juce::KeyPress::upKey, ctrl, 0), 1, false, true, ParamEvent::stepUpLarge },
        { "down", juce::KeyPress (juce::KeyPress::downKey), 1, false, true, ParamEvent::stepDown },
        { "Ctrl+down in step mode 2", juce::KeyPress (juce::KeyPress::downKey, ctrl, 0), 2, false, true, ParamEvent::stepDown },
        { "up in step mode 2", juce::KeyPress (juce::KeyPress::upKey), 2, false, true, ParamEvent::stepUpLarge },
        { "m with a modifier", juce::KeyPress ('m', {}, 'm'), 1, true, true, ParamEvent::editModifier },
        { "m without a modifier", juce::KeyPress ('m', {}, 'm'), 1, false, false, std::nullopt },
        { "Ctrl+M", juce::KeyPress ('M', ctrl, 0), 1, true, false, std::nullopt },
        { "another key", juce::KeyPress ('x', {}, 'x'), 1, false, false, std::nullopt },
    };

    for (const auto& c : keys)
    {
        auto fader = makeFader (host, look);
        fader->stepMode = c.stepMode;
        fader->setModifiable (c.modifiable);
        ASSERT_TRUE (giveFocus (*fader));
        BindingEventRecorder recorder (*fader);
        // The peer passes keys to the focused component, hence the focus given first. Its result
        // tells whether the key was consumed.
        EXPECT_EQ (host.getPeer()->handleKeyPress (c.key), c.handled) << c.what;
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;

        fader->setEnabled (false);
        // Calls the handler directly, because a disabled component does not keep the keyboard
        // focus and the peer would not reach it. This tests the fader's own check.
        EXPECT_FALSE (fader->keyPressed (c.key)) << c.what << ": a disabled fader handles no key";
        recorder.stopWatching();
    }

    struct WheelCase
    {
        const char* what;
        float deltaY;
        bool reverse;
        juce::ModifierKeys held;
        std::optional<int> expected;
    };

    // The sign of deltaY picks the direction, the reverse flag flips it and a zero delta sends
    // nothing. Ctrl enlarges the step as it does for the arrow keys.
    const WheelCase wheels[] = {
        { "towards the player", -0.5f, false, {}, ParamEvent::stepDown },
        { "away from the player", 0.5f, false, {}, ParamEvent::stepUp },
        { "towards, reversed", -0.5f, true, {}, ParamEvent::stepUp },
        { "with the step keys held", 0.5f, false, ctrl, ParamEvent::stepUpLarge },
        { "sideways only", 0.0f, false, {}, std::nullopt },
    };

    for (const auto& c : wheels)
    {
        auto fader = makeFader (host, look);
        fader->setOptionFlags (true, c.reverse);
        BindingEventRecorder recorder (*fader);
        // Lives until the end of the pass, so the same keys are held for both wheel turns.
        const HeldKeys held (c.held);
        host.wheelAt (at (30, 150), c.deltaY);
        EXPECT_EQ (recorder.takeLastCode(), c.expected) << c.what;

        // Repeats the same turn with only the first flag changed, so the silence that follows
        // comes from that flag.
        fader->setOptionFlags (false, c.reverse);
        host.wheelAt (at (30, 150), c.deltaY);
        EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << c.what << ": the wheel is off";
        recorder.stopWatching();
    }
}

TEST (MoxSliderComponent, focusByClickOrTabSelectsAndReturnOpensTheValueField)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;
    auto fader = makeFader (host, look);
    BindingEventRecorder recorder (*fader);

    // Calling the handler by hand isolates the cause of the focus change: focus set by code stays
    // silent, while the Tab key selects the parameter.
    fader->focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt);
    fader->focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    // The calls above moved no real focus, and the Return key needs it to reach the fader through
    // the peer.
    ASSERT_TRUE (giveFocus (*fader));
    EXPECT_TRUE (host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (fader->isValueEditorOpen());
    fader->closeValueEditor();
    EXPECT_FALSE (fader->isValueEditorOpen());
}

TEST (MoxSliderComponent, theUnitsPositionAndTheRawValueStayInTheirRanges)
{
    const FaderStyle look;
    auto fader = MoxSliderComponent::create (look.style, "Level");
    auto* thumb = fader->getThumb();

    // Raw values are limited to 0..127 before they are placed, so 200 puts the thumb at the top of
    // its travel, row 28, and not beyond it.
    fader->setValue16 (200);
    EXPECT_EQ (thumb->getY(), 28) << "200 counts as 127";
    fader->setValue16 (0);
    EXPECT_EQ (thumb->getY(), 205);

    struct Case
    {
        float low, high, position;
        int expected;
    };

    // Stepped values: each step owns an equal share of the travel, and full travel is the last step.
    const Case cases[] = {
        { 0.0f, 10.0f, 0.5f, 6 },
        { 0.0f, 10.0f, 1.0f, 10 },
        { 0.0f, 10.0f, 0.0f, 0 },
        { -10.0f, 10.0f, 0.5f, 11 },
        { -10.0f, 10.0f, 1.0f, 20 },
        { 5.0f, 8.0f, 1.0f, 8 },
    };

    fader->valueKind = 1;

    for (const auto& c : cases)
    {
        // The range 0..10 has 11 steps, so half travel is 5.5 steps and reads as 6; full travel
        // stays at 10, not 11. A range that starts below zero is counted from its low end: -10..10
        // gives 20 at full travel. The range 5..8 keeps its own numbers and gives 8.
        fader->setDisplayRange (c.low, c.high);
        fader->setNormalisedPosition (c.position);
        EXPECT_EQ (fader->getValue16(), c.expected) << c.low << ".." << c.high << " at " << c.position;
    }

    fader->valueKind = 2;
    fader->setNormalisedPosition (1.0f);
    EXPECT_EQ (fader->getValue16(), 65534);

    // Without a style the factory builds nothing.
    SliderStyle unloaded;
    EXPECT_EQ (MoxSliderComponent::create (unloaded, "x"), nullptr);
}

TEST (MoxSliderComponent, theModifierIndicatorAndTheDisabledLookFollowTheBinding)
{
    WidgetTestHost host;
    host.setSize (200, 400);
    const FaderStyle look;
    auto fader = makeFader (host, look);
    const juce::Rectangle<int> dot (26, 282, 8, 8);
    // Both yellow and its darker shade pass, so the count measures the painted area and not the
    // brightness. The orange bar would pass as well, which is why counting stays inside the dot.
    auto yellowish = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 120 && c.getGreen() > 120 && c.getBlue() < 60; };

    EXPECT_EQ (countPixels (paintedImageOf (*fader), dot, yellowish), 0) << "no modifier: no indicator";

    fader->setModifiable (true);
    fader->setModifierEnabled (true);
    const auto on = countPixels (paintedImageOf (*fader), dot, yellowish);
    fader->setModifierEnabled (false);
    const auto off = countPixels (paintedImageOf (*fader), dot, yellowish);
    EXPECT_GT (on, off) << "the on look is filled, the off look an outline";

    juce::Component parent;
    host.addAndMakeVisible (parent);
    // Adding the fader here moves it out of the host. Disabling the parent then reaches it by
    // inheritance, without a setEnabled call on the fader itself.
    parent.addAndMakeVisible (*fader);
    parent.setEnabled (false);
    EXPECT_FLOAT_EQ (fader->getAlpha(), 0.6f);
    EXPECT_FALSE (fader->getValueField()->isEnabled());
    parent.setEnabled (true);
    EXPECT_FLOAT_EQ (fader->getAlpha(), 1.0f);
}

TEST (MoxSliderComponent, theIndicatorCoversTheBarForEachMode)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 200.0f);

    struct Case
    {
        int mode;
        float p;
        juce::Rectangle<float> expected;
    };

    // With the area at x 10, y 20 and 100 by 200 in size, modes 0 and 2 cover p from the top or
    // left, and modes 1 and 3 cover 1 - p from the same edges. Modes 4 and 5 grow from the middle,
    // x 60 or y 120: in mode 5, p 0.25 covers 50 pixels below it and 0.75 covers 50 above. A p of
    // 1.5 counts as 1, and an unknown mode gives an empty area.
    const Case cases[] = {
        { 0, 0.25f, { 10.0f, 20.0f, 100.0f, 50.0f } },
        { 1, 0.25f, { 10.0f, 20.0f, 100.0f, 150.0f } },
        { 2, 0.25f, { 10.0f, 20.0f, 25.0f, 200.0f } },
        { 3, 0.25f, { 10.0f, 20.0f, 75.0f, 200.0f } },
        { 4, 0.25f, { 35.0f, 20.0f, 25.0f, 200.0f } },
        { 4, 0.75f, { 60.0f, 20.0f, 25.0f, 200.0f } },
        { 5, 0.25f, { 10.0f, 120.0f, 100.0f, 50.0f } },
        { 5, 0.75f, { 10.0f, 70.0f, 100.0f, 50.0f } },
        { 5, 1.5f, { 10.0f, 20.0f, 100.0f, 100.0f } },
        { 9, 0.5f, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KELSliderComponent::indicatorArea (c.mode, c.p, 0.5f, area), c.expected) << "mode " << c.mode << " at " << c.p;
}
