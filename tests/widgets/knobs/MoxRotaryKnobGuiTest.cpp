/*
 * Checks a rotary knob by its angles, its painted pixels and the events it reports. Drawables made
 * in code fill a style, the style creates a knob, and the knob is either painted to an image whose
 * pixels are sampled or placed in a test host and worked with mouse and keys. A recorder collects
 * the codes that user input causes, while values pushed in from the unit change the text, title
 * and toggle state. The style points at the drawables without owning them, so each test declares
 * the drawables first. The last test paints a sheet of knob states to a file.
 */
#include "widgets/knobs/MoxRotaryKnob.h"

#include "layout/KnobStyle.h"
#include "layout/ParamEvent.h"
#include "support/MessageLoop.h"
#include "widgets/WidgetTestHost.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
    // The colours are far enough apart for the pixel counters to tell the parts from one another;
    // the body's green of 0x48, for example, is well below the 150 that pointerPixels asks for.
    const juce::Colour bodyColour (0xff404850);
    const juce::Colour pointerColour (0xff00ff00);
    const juce::Colour trackColour (0xff0000ff);
    const juce::Colour valueColour (0xffff0000);

    float degrees (float d) { return juce::degreesToRadians (d); }

    /** The skin's drawables for the fixture: a round body and a top with a pointer bar, both 40 by 40. */
    struct KnobDrawables
    {
        KnobDrawables()
        {
            juce::Path circle;
            circle.addEllipse (0.0f, 0.0f, 40.0f, 40.0f);
            body.setPath (circle);
            body.setFill (bodyColour);

            juce::Path bar;
            // The pointer is 4 wide and centred on x = 20, so it points straight up at angle 0 and
            // turns about the middle of the 40 by 40 area.
            bar.addRectangle (18.0f, 2.0f, 4.0f, 16.0f);
            bar.addRectangle (0.0f, 0.0f, 0.01f, 40.0f); // gives the top the body's 40 by 40 bounds
            bar.addRectangle (39.99f, 0.0f, 0.01f, 40.0f);
            top.setPath (bar);
            top.setFill (pointerColour);

            juce::Path square;
            square.addRectangle (0.0f, 0.0f, 12.0f, 12.0f);
            mixUp.setPath (square);
            mixUp.setFill (juce::Colours::grey);
            mixDown.setPath (square);
            mixDown.setFill (juce::Colours::orange);
        }

        juce::DrawablePath body, top, mixUp, mixDown;
    };

    /**
        A small knob style: 100 by 110, a body and top 40 by 40 at (30, 20), both arcs in a square of
        80 at (10, 0) with a width of 6, the value box under the knob and the name label at the bottom.
    */
    KnobStyle makeStyle (const KnobDrawables& drawables)
    {
        KnobStyle style;
        style.loaded = true;
        style.bounds = { 0, 0, 100, 110 };
        // The style only stores the address, so the drawables passed in must outlive the style for
        // as long as knobs are created from it.
        style.knobBase = &drawables.body;
        style.knobBaseRect = { 30.0f, 20.0f, 40.0f, 40.0f };
        style.knobTop = &drawables.top;
        style.knobTopRect = { 30.0f, 20.0f, 40.0f, 40.0f };
        style.labelFontColor = juce::Colours::white;
        style.labelFontSize = 12.0f;
        style.labelTextJustify = juce::Justification::centred;
        // The three parts stack without overlap: the value box ends at 76 + 16 = 92, where the
        // label begins, and the label ends at 110, the knob's height.
        style.labelTextRect = { 0, 92, 100, 18 };
        style.valueText.fieldRect = { 25, 76, 50, 16 };
        style.valueText.fieldColor = juce::Colour (0xff202020);
        style.valueText.fieldFontSize = 11.0f;
        style.valueText.fieldFontColor = juce::Colours::white;
        style.valueText.fieldTextJustify = juce::Justification::centred;
        style.modifier.bounds = { 88.0f, 2.0f, 8.0f, 8.0f };
        style.modifier.onColor = juce::Colours::yellow;
        style.modifier.onFill = true;
        style.modifier.offColor = juce::Colours::grey;
        style.modifier.offLineThickness = 1.0f;
        style.globalMixUp = &drawables.mixUp;
        style.globalMixDown = &drawables.mixDown;
        style.globalMixPlacement = { 2, 2, 12, 12 };
        // The arcs' centre is (10 + 40, 0 + 40) = (50, 40), the same as the body's (30 + 20, 20 +
        // 20), so pointer and arcs turn about one point. arcPixel relies on these numbers.
        style.arcBounds = { 10.0f, 0.0f, 80.0f, 80.0f };
        style.arcValueColor = valueColour;
        style.arcTrackColor = trackColour;
        style.arcWidth = 6.0f;
        return style;
    }

    /** The colour at the middle of the arcs' stroke at an angle (0 up, clockwise). */
    juce::Colour arcPixel (const juce::Image& image, float angle)
    {
        // Half the stroke's width of 6 is taken off the outer radius to reach its middle. At 90
        // degrees the sample is (50 + 37, 40) = (87, 40), and at -45 degrees it is (24, 14).
        const float radius = 40.0f - 3.0f;
        const auto x = 50.0f + radius * std::sin (angle);
        const auto y = 40.0f - radius * std::cos (angle);
        return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    }

    /** Pixels of the green pointer, at whatever opacity. */
    int pointerPixels (const juce::Image& image)
    {
        // Red, green and blue are tested apart from the alpha, so a pointer drawn fainter still
        // counts.
        return countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0 && c.getGreen() > 150 && c.getRed() < 80; });
    }

    int pixelsOf (const juce::Image& image, juce::Colour colour)
    {
        // The tolerance of 30 lets slightly blended edge pixels count as the colour.
        return countPixels (image, image.getBounds(), [colour] (juce::Colour c) { return isNear (c, colour, 30); });
    }
}

//==============================================================================
TEST (MoxRotaryKnob, createBuildsTheKnobItsReadoutAndItsLabelFromTheStyle)
{
    KnobDrawables drawables;
    auto style = makeStyle (drawables);
    auto knob = MoxRotaryKnob::create (style, "Drive", false, 0);
    ASSERT_NE (knob, nullptr);

    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (0, 0, 100, 110));
    ASSERT_NE (knob->bodyDrawable, nullptr);
    EXPECT_NE (knob->bodyDrawable.get(), style.knobBase) << "the knob draws a copy, never the skin's own";
    ASSERT_NE (knob->topDrawable, nullptr);
    EXPECT_EQ (knob->topArea, style.knobTopRect);

    // The drawings a style made once are shared by every knob of it, and outlive the style's copy.
    auto shared = style;
    shared.drawnBase = std::shared_ptr<const juce::Drawable> (drawables.body.createCopy());
    shared.drawnTop = std::shared_ptr<const juce::Drawable> (drawables.top.createCopy());
    auto second = MoxRotaryKnob::create (shared, "Level", false, 0);
    auto third = MoxRotaryKnob::create (shared, "Tone", false, 0);
    ASSERT_TRUE (second != nullptr && third != nullptr);
    // Equal pointers show that the drawing is shared and not copied, unlike the knob above, whose
    // style has only the skin's drawables.
    EXPECT_EQ (second->bodyDrawable, shared.drawnBase);
    EXPECT_EQ (third->bodyDrawable, second->bodyDrawable);
    EXPECT_EQ (third->topDrawable, second->topDrawable);
    // Emptying the style drops its hold on the drawings; the knobs' own shared pointers keep them
    // alive.
    shared = {};
    EXPECT_NE (third->bodyDrawable, nullptr);

    ASSERT_NE (knob->getValueReadout(), nullptr);
    EXPECT_EQ (knob->getValueReadout()->getBounds(), juce::Rectangle<int> (25, 76, 50, 16));
    EXPECT_TRUE (knob->getValueReadout()->isVisible());

    auto* label = knob->getNameLabel();
    ASSERT_NE (label, nullptr);
    // The qualified call reads the name of the JUCE component itself, which is fixed, while the
    // text and the knob's title carry the parameter's name.
    EXPECT_EQ (label->juce::Component::getName(), "Label");
    EXPECT_EQ (label->getText(), "Drive");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 92, 100, 18));
    EXPECT_EQ (knob->getTitle(), "Drive") << "the binding's name is the accessible title";
    EXPECT_EQ (knob->getGlobalMixButton(), nullptr);

    // As created, the track reaches 3 degrees past the pointer's travel at each end, 138 against
    // 135. setRotaryRange widens this to 6, so the same travel of 270 degrees then gives 141.
    EXPECT_NEAR (knob->getMinAngle(), degrees (-135.0f), 1.0e-5f);
    EXPECT_NEAR (knob->getTrackStart(), degrees (-138.0f), 1.0e-5f);
    EXPECT_NEAR (knob->getTrackEnd(), degrees (138.0f), 1.0e-5f);

    style.labelTextRect = {};
    style.valueText.fieldHide = true;
    // Assigning the new knob destroys the old one together with its label, so the label is asked
    // for again and the earlier pointer is not used any more.
    knob = MoxRotaryKnob::create (style, "Drive", false, 0);
    EXPECT_EQ (knob->getNameLabel()->getBounds(), knob->getLocalBounds()) << "a label rectangle of 0 by 0 takes the knob's size";
    EXPECT_FALSE (knob->getValueReadout()->isVisible()) << "a hidden field shows only while typing";

    style.loaded = false;
    EXPECT_EQ (MoxRotaryKnob::create (style, "Drive", false, 0), nullptr) << "no knob from a style that was not loaded";
}

TEST (MoxRotaryKnob, theArcDirectionDecidesWhereTheValueArcStarts)
{
    KnobDrawables drawables;
    auto style = makeStyle (drawables);

    struct Case
    {
        int32_t direction;
        float expectedStart;
    };

    // Forward fills from the left end of the track, reverse from the right end and bipolar from
    // the top. The start is the track's end at 138 degrees, not the pointer's at 135.
    for (const auto& c : { Case { KnobStyle::arcForward, degrees (-138.0f) }, Case { KnobStyle::arcReverse, degrees (138.0f) },
                           Case { KnobStyle::arcBipolar, 0.0f } })
    {
        style.arcDirection = c.direction;
        auto knob = MoxRotaryKnob::create (style, "Drive", false, 0);
        EXPECT_NEAR (knob->valueStart, c.expectedStart, 1.0e-5f) << c.direction;
    }
}

TEST (MoxRotaryKnob, theTrackIsSixDegreesWiderAtEachEndThanThePointersTravel)
{
    struct Case
    {
        float degreesGiven;
        float pointerHalf;
        float trackHalf;
    };

    // The range is first held between 0 and 360 and then halved: 400 becomes 360 and gives 180,
    // -10 becomes 0. Six degrees are added afterwards, so the track can reach 186, past a full
    // turn.
    for (const auto& c : { Case { 300.0f, 150.0f, 156.0f }, Case { -10.0f, 0.0f, 6.0f }, Case { 400.0f, 180.0f, 186.0f },
                           Case { 270.0f, 135.0f, 141.0f } })
    {
        MoxRotaryKnob knob;
        knob.setRotaryRange (c.degreesGiven);
        EXPECT_NEAR (knob.getMaxAngle(), degrees (c.pointerHalf), 1.0e-5f) << c.degreesGiven;
        EXPECT_NEAR (knob.getMinAngle(), -degrees (c.pointerHalf), 1.0e-5f) << c.degreesGiven;
        EXPECT_NEAR (knob.getTrackEnd(), degrees (c.trackHalf), 1.0e-5f) << c.degreesGiven;
        EXPECT_NEAR (knob.getTrackStart(), -degrees (c.trackHalf), 1.0e-5f) << c.degreesGiven;
    }

    MoxRotaryKnob knob;
    knob.setRotaryRange (300.0f);
    // The angle itself is not limited, only the end of the value arc is. With a range of 300 the
    // arc stops at 150 + 6 = 156 degrees while the pointer goes on to 170.
    knob.setAngle (degrees (170.0f));
    EXPECT_NEAR (knob.getAngle(), degrees (170.0f), 1.0e-5f) << "the pointer turns to the angle given";
    EXPECT_NEAR (knob.getValueEnd(), degrees (156.0f), 1.0e-5f) << "the value arc stops at the track's end";
    knob.setAngle (degrees (-200.0f));
    EXPECT_NEAR (knob.getValueEnd(), degrees (-156.0f), 1.0e-5f);
}

TEST (MoxRotaryKnob, theValueArcTakesItsAlphaFromTheBrightnessOverAnAlwaysVisibleTrack)
{
    KnobDrawables drawables;
    auto style = makeStyle (drawables);
    // With the track made transparent, the sampled alpha belongs to the value arc alone.
    style.arcTrackColor = juce::Colours::transparentBlack;
    auto knob = MoxRotaryKnob::create (style, "Drive", false, 0);
    // Turned fully up, the value arc covers the 90 degree position that is sampled below.
    knob->setAngle (knob->getTrackEnd());

    struct Case
    {
        float brightness;
        int expectedAlpha;
    };

    // The alpha is the brightness times 255, with the brightness held between 0 and 1: 0.75 gives
    // 191.25, read as 191, while -1 gives 0 and 2 gives 255. The check allows a rounding
    // difference of 1.
    for (const auto& c : { Case { 1.0f, 255 }, Case { 0.75f, 191 }, Case { 0.5f, 128 }, Case { 0.0f, 0 }, Case { -1.0f, 0 },
                           Case { 2.0f, 255 } })
    {
        knob->arcBrightness = c.brightness;
        const auto pixel = arcPixel (paintedImageOf (*knob), degrees (90.0f));
        EXPECT_NEAR ((int) pixel.getAlpha(), c.expectedAlpha, 1) << c.brightness;
    }

    // A new knob with the blue track back in place shows what lies under an invisible value arc.
    knob = MoxRotaryKnob::create (makeStyle (drawables), "Drive", false, 0);
    knob->setAngle (knob->getTrackEnd());
    knob->arcBrightness = 0.0f;
    EXPECT_TRUE (isNear (arcPixel (paintedImageOf (*knob), degrees (90.0f)), trackColour)) << "brightness 0 leaves the track";
}

TEST (MoxRotaryKnob, aBipolarArcRunsFromTheTopToThePointer)
{
    KnobDrawables drawables;
    auto style = makeStyle (drawables);
    style.arcDirection = KnobStyle::arcBipolar;
    auto knob = MoxRotaryKnob::create (style, "Pan", false, 0);

    // Start and end are both 0 degrees here, and an arc without length must not leave a dot of
    // colour at the top.
    knob->setAngle (0.0f);
    auto image = paintedImageOf (*knob);
    EXPECT_EQ (pixelsOf (image, valueColour), 0) << "at the centre the value arc is empty";

    knob->setAngle (degrees (-90.0f));
    image = paintedImageOf (*knob);
    // The value arc covers -90 to 0 degrees, so -45 lies in it and 45 lies on the bare track.
    EXPECT_TRUE (isNear (arcPixel (image, degrees (-45.0f)), valueColour)) << "turned left it runs back from the top";
    EXPECT_TRUE (isNear (arcPixel (image, degrees (45.0f)), trackColour));
}

TEST (MoxRotaryKnob, aDisabledKnobCanHideItsPointerButKeepsItsArcs)
{
    KnobDrawables drawables;
    auto knob = MoxRotaryKnob::create (makeStyle (drawables), "Drive", false, 0);
    // The pointer is upright and the forward arc ends at the top, so the sample at 90 degrees
    // below sees only the track.
    knob->setAngle (0.0f);

    EXPECT_GT (pointerPixels (paintedImageOf (*knob)), 20);

    knob->setEnabled (false);
    // Being disabled is not enough to hide the pointer; the flag set below has to be on as well.
    EXPECT_GT (pointerPixels (paintedImageOf (*knob)), 20) << "disabled, the pointer still shows";

    knob->hidePointerWhenDisabled = true;
    const auto image = paintedImageOf (*knob);
    EXPECT_EQ (pointerPixels (image), 0);
    EXPECT_GT (arcPixel (image, degrees (90.0f)).getAlpha(), 0) << "the track is still drawn";
}

TEST (MoxRotaryKnob, theModifierIndicatorShowsWhetherTheModifierIsEnabled)
{
    KnobDrawables drawables;
    auto knob = MoxRotaryKnob::create (makeStyle (drawables), "Drive", false, 0);
    // The inner 4 by 4 of the 8 by 8 indicator at (88, 2), away from its outline. Its nearest
    // corner to the arcs' centre is about 51 pixels off, beyond their radius of 40, so no arc
    // colour gets in.
    const juce::Rectangle<int> dot (90, 4, 4, 4);

    EXPECT_EQ (countPixels (paintedImageOf (*knob), dot, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0) << "no modifier, no indicator";

    // Modifiable but not enabled, the indicator may be drawn, but its middle must not be yellow.
    knob->setModifiable (true);
    EXPECT_EQ (countPixels (paintedImageOf (*knob), dot, [] (juce::Colour c) { return isNear (c, juce::Colours::yellow, 40); }), 0);

    knob->setModifierEnabled (true);
    // The enabled indicator is filled, so all 4 * 4 = 16 pixels of the middle count.
    EXPECT_EQ (countPixels (paintedImageOf (*knob), dot, [] (juce::Colour c) { return isNear (c, juce::Colours::yellow, 40); }), 16);
}

TEST (MoxRotaryKnob, theGlobalMixButtonTogglesAndReportsItsClick)
{
    KnobDrawables drawables;
    WidgetTestHost host;
    auto knob = MoxRotaryKnob::create (makeStyle (drawables), "Mix", true, 0x2A);
    host.addAndMakeVisible (*knob);

    auto* button = knob->getGlobalMixButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->juce::Component::getName(), "Global Mix");
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (2, 2, 12, 12));
    EXPECT_EQ (knob->secondaryParamId, 0x2A);
    // The cast compares the button through its parameter base class, the type in which the second
    // binding is handed out.
    EXPECT_EQ (knob->getSecondaryBinding(), static_cast<KELEffectParam*> (button));

    ASSERT_TRUE (giveFocus (*knob));
    BindingEventRecorder recorder (*knob);
    host.clickOn (*button);
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::secondaryButton));
    EXPECT_EQ (knob->getValue2(), 1);

    // The click on the button may have moved the focus, and the key goes to whichever component
    // has it, so the knob takes it again. The 'g' key toggles the value back from 1 to 0 with the
    // same code as the click.
    ASSERT_TRUE (giveFocus (*knob));
    EXPECT_TRUE (host.getPeer()->handleKeyPress (juce::KeyPress ('g', {}, 'g')));
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::secondaryButton));
    EXPECT_EQ (knob->getValue2(), 0);

    // Any value other than 0 counts as on, so 5 sets the toggle.
    knob->setValue2 (5);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "a value from the unit sends nothing";
}

TEST (MoxRotaryKnob, pressesOnTheNameLabelSelectOrDoubleClickTheParameter)
{
    KnobDrawables drawables;
    WidgetTestHost host;
    auto knob = MoxRotaryKnob::create (makeStyle (drawables), "Drive", false, 0);
    host.addAndMakeVisible (*knob);
    ASSERT_TRUE (giveFocus (*knob));
    BindingEventRecorder recorder (*knob);

    // The point is worked out once in host coordinates and serves both the single and the double
    // click.
    const auto onLabel = host.centreOf (*knob->getNameLabel());
    host.pressAt (onLabel);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::select));

    host.doubleClickAt (onLabel);
    host.release();
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::doubleClick));
    // A press on the label must not leave the knob in a drag, even after a double click.
    EXPECT_FALSE (knob->isDragging());
}

TEST (MoxRotaryKnob, returnOpensValueEntryAndATypedValueReachesThePage)
{
    KnobDrawables drawables;
    WidgetTestHost host;
    auto knob = MoxRotaryKnob::create (makeStyle (drawables), "Drive", false, 0);
    host.addAndMakeVisible (*knob);
    // The float value comes from the text and not from the position: 64 lies near the middle of
    // the travel, yet the value is 4.2.
    knob->setDeviceValue (0, 64, "4.2");
    EXPECT_EQ (knob->getValueReadout()->getText(), "4.2");
    EXPECT_EQ (knob->getTitle(), "Drive: 4.2");
    EXPECT_FLOAT_EQ (knob->getFloatValue(), 4.2f);

    ASSERT_TRUE (giveFocus (*knob));
    BindingEventRecorder recorder (*knob);
    EXPECT_TRUE (host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (knob->isValueEditorOpen());

    // The open editor holds the keyboard focus, so it is found through the focused component. The
    // pointer is good only until the editor closes.
    auto* editor = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (editor, nullptr);
    editor->setText ("3.5", false);
    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    // The editor closes by way of the message loop and not inside the key press, so the loop has
    // to run before the code and the value are read.
    EXPECT_TRUE (runMessageLoopUntil ([&knob]
                                      { return ! knob->isValueEditorOpen(); },
                                      30000))
        << "Return closes the editor";
    EXPECT_EQ (recorder.takeLastCode(), std::optional<int> (ParamEvent::valueEntered));
    EXPECT_FLOAT_EQ (knob->getFloatValue(), 3.5f);

    // The editor had the focus while it was open, so the knob needs it back before Return can open
    // the editor again.
    ASSERT_TRUE (giveFocus (*knob));
    EXPECT_TRUE (host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (knob->isValueEditorOpen());
    // Closing from the page takes effect at once, without running the message loop, and unlike
    // Return it reports no value.
    knob->closeValueEditor();
    EXPECT_FALSE (knob->isValueEditorOpen());
    EXPECT_EQ (recorder.takeLastCode(), std::nullopt) << "closing the editor from the page discards it silently";
}

TEST (MoxRotaryKnob, screenshotOfKnobsInTheirStates)
{
    KnobDrawables drawables;
    ScreenshotSheet sheet;

    // One picture on the sheet: the position goes from 0 to 127, and change may be empty when the
    // knob needs nothing beyond its value.
    struct State
    {
        const char* caption;
        int32_t direction;
        uint16_t position;
        std::function<void (MoxRotaryKnob&)> change;
    };

    const State states[] = {
        { "forward, at the start", KnobStyle::arcForward, 0, nullptr },
        { "forward, in the middle", KnobStyle::arcForward, 64, nullptr },
        { "forward, at the end", KnobStyle::arcForward, 127, nullptr },
        { "reverse, a quarter", KnobStyle::arcReverse, 32, nullptr },
        { "bipolar, turned left", KnobStyle::arcBipolar, 30, nullptr },
        { "bipolar, turned right", KnobStyle::arcBipolar, 100, nullptr },
        { "brightness 0.5", KnobStyle::arcForward, 90, [] (MoxRotaryKnob& k) { k.arcBrightness = 0.5f; } },
        { "modifier enabled", KnobStyle::arcForward, 64,
          [] (MoxRotaryKnob& k) { k.setModifiable (true); k.setModifierEnabled (true); } },
        { "greyed out by its value", KnobStyle::arcForward, 64,
          [] (MoxRotaryKnob& k) { k.disableOnMarker = true; k.disableMarker = '('; k.updateValueText ("(off)"); } },
    };

    for (const auto& state : states)
    {
        auto style = makeStyle (drawables);
        style.arcDirection = state.direction;
        auto knob = MoxRotaryKnob::create (style, "Drive", state.direction == KnobStyle::arcBipolar, 0);
        knob->setRotaryRange (300.0f);
        // The text is the position scaled to 0 to 10 with one decimal: 127 gives "10.0" and 64
        // gives "5.0".
        knob->setDeviceValue (0, state.position, juce::String (state.position / 12.7f, 1));

        // The change comes after the value, because setDeviceValue brings its own text and would
        // otherwise replace the "(off)" of the greyed-out state.
        if (state.change)
            state.change (*knob);

        sheet.add (state.caption, paintedImageOf (*knob));
    }

    // Only the writing of the file is checked; how the knobs look is left to whoever opens the
    // sheet.
    const auto file = sheet.save ("MoxRotaryKnob.png");
    EXPECT_TRUE (file.existsAsFile());
}
