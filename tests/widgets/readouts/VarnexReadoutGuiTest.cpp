/*
 * Tests a value field that shows a number with its unit and opens an inline text editor when
 * clicked. Text set from code is formatted with the unit; typed text goes through the editor, is
 * validated and clamped if those options are on, and is then reported as valueEntered. Most tests
 * use ReadoutInWindow, because clicks, focus and the editor need a real window and a running
 * message loop. Events reach the recorder's list after deliver, so that call comes before the
 * checks. Drawing and the accessible title are tested without a window.
 */
#include "layout/ParamEvent.h"
#include "widgets/readouts/VarnexReadout.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<VarnexReadout> makeReadout()
    {
        ReadoutFieldStyle style;
        style.bounds = { 10, 10, 120, 24 };
        style.fontSize = 14.0f;
        style.fontColour = juce::Colours::white;
        style.justification = juce::Justification::centred;
        return VarnexReadout::create (style);
    }

    /** A readout in a real window, with the events of its binding recorded. */
    struct ReadoutInWindow
    {
        // The recorder attaches to the readout, so readout must stay declared before recorder:
        // members are initialised in the order of declaration, not in the order of this list.
        ReadoutInWindow()
            : readout (makeReadout()),
              recorder (*readout)
        {
            host.addAndMakeVisible (*readout);
            drainMessageQueue();
        }

        // The recorder lets go of the readout before any member is destroyed.
        ~ReadoutInWindow() { recorder.stopWatching(); }

        // Null while no editor is open. The label owns the editor and deletes it on closing, so
        // the pointer is fetched anew for each use and not kept.
        juce::TextEditor* editor() { return readout->getInlineLabel().getCurrentTextEditor(); }

        /** Opens the editor by a click, types the text and presses a key. */
        void type (const juce::String& text, const juce::KeyPress& key = juce::KeyPress (juce::KeyPress::returnKey))
        {
            host.clickOn (*readout);
            // The editor may appear some time after the click, so the loop runs until it exists. A
            // failed ASSERT leaves this function but not the test that called it.
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              { return editor() != nullptr; },
                                              30000));
            editor()->setText (text, true);
            // Return or Escape closes the editor, so it must not be touched after this call.
            editor()->keyPressed (key);
            recorder.deliver();
        }

        WidgetTestHost host;
        std::unique_ptr<VarnexReadout> readout;
        BindingEventRecorder recorder;
    };
}

TEST (VarnexReadout, theUnitIsAppendedOrRemovedAsItsKindSays)
{
    struct Case
    {
        const char* unit;
        const char* text;
        const char* shown;
    };

    // A unit is added once, after a space: "12" and "12 dB" both show "12 dB". Empty text stays
    // empty rather than showing a bare unit, and SAMPLES is taken off instead of added. A name
    // that is not known is still appended as it stands.
    const Case cases[] = {
        { "dB", "12", "12 dB" },
        { "dB", "12 dB", "12 dB" },
        { "dB", "", "" },
        { "SAMPLES", "128 SAMPLES", "128" },
        { "", "7", "7" },
        { "furlongs", "3", "3 furlongs" },
    };

    for (const auto& c : cases)
    {
        auto readout = makeReadout();
        readout->setUnitByName (c.unit);
        readout->setText (c.text);
        EXPECT_EQ (readout->getText(), juce::String (c.shown)) << c.unit << " " << c.text;
    }

    auto readout = makeReadout();
    readout->setUnitByName ("ms");
    EXPECT_EQ (readout->getUnitId(), 4);
    readout->setUnitByName ("furlongs");
    // The id and the text can therefore disagree: the id is still that of "ms" while the text says
    // "furlongs".
    EXPECT_EQ (readout->getUnitId(), 4) << "an unknown name keeps the id";
    EXPECT_EQ (readout->getUnitText(), "furlongs");
}

TEST (VarnexReadout, aClickOpensTheEditorOnTheNumberAndReturnCommits)
{
    ReadoutInWindow window;
    window.readout->setUnitByName ("dB");
    window.readout->setText ("12.5");

    window.host.clickOn (*window.readout);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.editor() != nullptr; },
                                      30000));
    EXPECT_EQ (window.editor()->getText(), "12.5") << "the unit left out";
    EXPECT_TRUE (window.readout->isValueEditorOpen());

    // The number is typed without its unit; the commit stores -3 as the value and puts the unit
    // back for display.
    window.editor()->setText ("-3", true);
    window.editor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    window.recorder.deliver();

    EXPECT_FALSE (window.readout->isValueEditorOpen());
    EXPECT_FLOAT_EQ (window.readout->getFloatValue(), -3.0f);
    EXPECT_EQ (window.readout->getText(), "-3 dB");
    ASSERT_FALSE (window.recorder.events.empty());
    EXPECT_EQ (window.recorder.events.back().first, ParamEvent::valueEntered);
}

TEST (VarnexReadout, committedTextIsValidatedAndClamped)
{
    struct Case
    {
        bool allowSign;
        const char* typed;
        bool committed;
        const char* shown;
    };

    // The field starts at 5 and allows 1 to 8. With signs allowed, -3 is accepted and raised to 1,
    // and 12 is lowered to 8. Without signs, -3 is refused rather than clamped. A lone "-" or "."
    // holds no number, so it is refused like "abc", and the old 5 remains.
    const Case cases[] = {
        { false, "-3", false, "5" },
        { true, "-3", true, "1" },
        { true, "12", true, "8" },
        { true, "4.5", true, "4.5" },
        { true, "-", false, "5" },
        { true, ".", false, "5" },
        { true, "abc", false, "5" },
    };

    for (const auto& c : cases)
    {
        // A new window for each case starts with an empty event list, so the count below belongs
        // to this case.
        ReadoutInWindow window;
        window.readout->validateNumeric = true;
        window.readout->allowSign = c.allowSign;
        window.readout->clampToRange = true;
        window.readout->minimum = 1.0f;
        window.readout->maximum = 8.0f;
        window.readout->setText ("5");

        window.type (c.typed);

        // Just valueEntered is counted, since closing the editor without a commit can leave other
        // codes in the list, as Escape does.
        const auto entered = std::count_if (window.recorder.events.begin(), window.recorder.events.end(),
                                            [] (auto e) { return e.first == ParamEvent::valueEntered; });
        EXPECT_EQ (entered > 0, c.committed) << c.typed;
        EXPECT_EQ (window.readout->getText(), juce::String (c.shown)) << c.typed;
    }
}

TEST (VarnexReadout, escapeCancelsAndAnUnchangedReturnStillCommits)
{
    {
        ReadoutInWindow window;
        window.readout->setText ("7");
        window.type ("9", juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_EQ (window.readout->getText(), "7");
        ASSERT_FALSE (window.recorder.events.empty());
        // Cancelling is not silent: it sends the code none, which tells listeners that the editing
        // ended without a value.
        EXPECT_EQ (window.recorder.events.back().first, ParamEvent::none);
    }

    {
        ReadoutInWindow window;
        window.readout->setText ("7");
        // The same number typed again still counts as an entry, so listeners must not take
        // valueEntered as proof of a change.
        window.type ("7");
        ASSERT_FALSE (window.recorder.events.empty());
        EXPECT_EQ (window.recorder.events.back().first, ParamEvent::valueEntered);
        EXPECT_FLOAT_EQ (window.readout->getFloatValue(), 7.0f);
    }
}

TEST (VarnexReadout, aDisabledOrFixedReadoutOpensNothing)
{
    // Disabling the component and forbidding typing are separate switches, and each must block the
    // editor by itself, without sending an event.
    for (const auto disable : { true, false })
    {
        ReadoutInWindow window;

        if (disable)
            window.readout->setEnabled (false);
        else
            window.readout->setEditable (false);

        window.host.clickOn (*window.readout);
        window.recorder.deliver();
        EXPECT_FALSE (window.readout->isValueEditorOpen());
        EXPECT_TRUE (window.recorder.events.empty());
    }
}

TEST (VarnexReadout, theWheelStepsTheOpenNumberButASidewaysScrollDoesNot)
{
    ReadoutInWindow window;
    window.readout->wheelStepsValue = true;
    window.readout->setText ("5");
    window.host.clickOn (*window.readout);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return window.editor() != nullptr; },
                                      30000));

    // The event is built by hand and passed straight to the readout, so neither the real pointer
    // position nor held keys play a part. The three false values say that the scroll is not
    // reversed, smooth or inertial.
    const auto wheel = [&] (float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                             window.readout.get(), window.readout.get(), juce::Time::getCurrentTime(), {},
                                             juce::Time::getCurrentTime(), 1, false);
        window.readout->mouseWheelMove (event, details);
    };

    // Each move changes the open number by 1, although the delta is 0.5: 5 becomes 6, then two
    // moves down give 4.
    wheel (0.0f, 0.5f);
    EXPECT_EQ (window.editor()->getText(), "6");
    wheel (0.0f, -0.5f);
    wheel (0.0f, -0.5f);
    EXPECT_EQ (window.editor()->getText(), "4");
    wheel (0.5f, 0.0f);
    EXPECT_EQ (window.editor()->getText(), "4") << "a purely sideways scroll names no direction";

    // The second flag reverses the wheel, so an upward scroll now lowers 4 to 3.
    window.readout->setOptionFlags (true, true);
    wheel (0.0f, 0.5f);
    EXPECT_EQ (window.editor()->getText(), "3") << "reversed";
}

TEST (VarnexReadout, theAccessibleTitleTellsTheLabelValueAndModifier)
{
    auto readout = makeReadout();
    readout->setDescription ("Time");
    // The title needs clean text for a screen reader: outer spaces are trimmed and the line break
    // becomes a space, giving "1.5 s".
    readout->setText ("  1.5\ns ");
    EXPECT_EQ (readout->getTitle(), "Time: 1.5 s");
    readout->setModifiable (true);
    // The title is composed again here, now with the modifier's state at the end.
    readout->updateTooltip();
    EXPECT_EQ (readout->getTitle(), "Time: 1.5 s, Modifier Disabled");
}

TEST (VarnexReadout, theCharMaskDrawsTheTailFainter)
{
    ReadoutFieldStyle style;
    style.bounds = { 0, 0, 80, 20 };
    style.fontSize = 16.0f;
    style.fontColour = juce::Colours::white;
    style.justification = juce::Justification::centredLeft;
    style.useCharMask = true;
    // Index 2 leaves the first two characters at full strength and draws "34" with alpha 0.3.
    style.charMaskIndex = 2;
    style.charMaskAlpha = 0.3f;
    auto readout = VarnexReadout::create (style);
    readout->setText ("1234");

    const auto image = paintedImageOf (*readout);
    // The two areas leave out columns 16 to 21, where the change from "2" to "3" falls, so that
    // neither one picks up the other part's pixels.
    const auto head = maxAlpha (image, { 0, 0, 16, 20 });
    const auto tail = maxAlpha (image, { 22, 0, 30, 20 });
    EXPECT_GT (head, 200);
    // An alpha of 0.3 is about 77 of 255. The limits 40 and 110 leave room for differences in
    // glyph smoothing, yet still show that the tail is drawn and is clearly fainter.
    EXPECT_GT (tail, 40);
    EXPECT_LT (tail, 110);
}
