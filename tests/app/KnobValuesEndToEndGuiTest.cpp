#include "EditorEndToEndFixture.h"

#include "widgets/knobs/ParamValueBubble.h"

#include <cmath>

// What a knob of the block page shows against a slow or faulty unit: the values the unit takes
// while the player turns it, the unit's value once it is let go and after an answer went astray,
// nothing of another preset, and one undo step per turn that brings the unit back.

class KnobValues : public EditorEndToEnd
{
protected:
    /** Starts the unit and the editor and opens a block page with a knob that shows the unit's value. */
    void openKnob()
    {
        ASSERT_TRUE (startUnit());
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());

        KELRotaryKnob* knob = nullptr;
        openBlockWithAKnob (knob);
        ASSERT_NE (knob, nullptr) << "no block of the preset has a knob on its page";
        blockId = knob->blockId;
        paramId = knob->paramId;
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return showsTheUnit(); },
                                          30000))
            << shown();

        // A turn away from the nearer end, so that every step moves the value.
        direction = knob->getAngle() > 0.0f ? 1.0f : -1.0f;
    }

    juce::String knobText() { return EditorEndToEnd::knobText (blockId, paramId); }

    juce::String textOf (float value) const { return SimulatedParameters::getDisplayText (blockId, paramId, value); }

    std::optional<float> onUnit() const { return parameterOnUnit (blockId, paramId); }

    /** Whether the knob's readout says what the unit holds. */
    bool showsTheUnit()
    {
        const auto value = onUnit();
        return value.has_value() && knobText() == textOf (*value);
    }

    std::string shown()
    {
        const auto value = onUnit();
        return ("the knob shows \"" + knobText() + "\", the unit holds " + (value.has_value() ? textOf (*value) : juce::String ("nothing")))
            .toStdString();
    }

    /** Where a drag of the knob starts: its middle, in window coordinates. */
    juce::Point<float> knobCentre()
    {
        auto* knob = findKnob (blockId, paramId);
        return knob != nullptr ? window().getLocalPoint (knob, knob->getLocalBounds().getCentre().toFloat()) : juce::Point<float>();
    }

    /** Presses the knob and moves the pointer up or down by pixels in steps, holding the button; returns where it is. */
    juce::Point<float> pressAndTurn (float pixels, int steps, const std::function<void()>& beforeEachStep = {})
    {
        const auto from = knobCentre();
        sendMouse (from, {});
        sendMouse (from, juce::ModifierKeys::leftButtonModifier);
        auto at = from;

        for (int step = 1; step <= steps; ++step)
        {
            if (beforeEachStep)
                beforeEachStep();

            at = from + juce::Point<float> (0.0f, -direction * pixels * (float) step / (float) steps);
            sendMouse (at, juce::ModifierKeys::leftButtonModifier);
            EXPECT_TRUE (drainMessageQueue (1));
        }

        return at;
    }

    void release (juce::Point<float> at)
    {
        sendMouse (at, {});
        EXPECT_TRUE (drainMessageQueue());
    }

    uint16_t blockId = 0, paramId = 0;
    float direction = 1.0f;

    /** How far the page's clock runs ahead of the real one (see the slow drag). */
    uint32_t clockAhead = 0;
};

TEST_F (KnobValues, aSlowDragIsOneUndoStepAndOneUndoBringsTheUnitBack)
{
    openKnob();
    ASSERT_FALSE (HasFatalFailure());
    const auto before = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (tellUnit ("fault delay 150").startsWith ("ok"));

    // A player who turns slowly: the page's clock moves on 300 ms at every step of the drag, so
    // that no two of its edits are close enough in time to be taken for one.
    editor().setMillisecondClock ([this] { return juce::Time::getMillisecondCounter() + clockAhead; });
    const auto stepsBefore = undoStepsOfTheBlockPage();
    const auto at = pressAndTurn (60.0f, 12, [this] { clockAhead += 300; });
    release (at);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return onUnit().has_value() && textOf (*onUnit()) != textOf (*before); },
                                      30000));
    EXPECT_EQ (undoStepsOfTheBlockPage() - stepsBefore, 1) << "one drag, press to release, is one undo step";

    ASSERT_TRUE (performFromMenuBar (undoCommand));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return onUnit().has_value() && textOf (*onUnit()) == textOf (*before) && showsTheUnit(); },
                                      60000))
        << shown() << "; before the turn " << textOf (*before);
    const auto after = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (textOf (*after), textOf (*before)) << "one undo takes the unit back to the value before the turn";
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    editor().setMillisecondClock ({});
    EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
}

TEST_F (KnobValues, anUndoWhileTheTurnsLastValueIsOnItsWayEndsWithTheUnitAtTheUndoneValue)
{
    openKnob();
    ASSERT_FALSE (HasFatalFailure());
    const auto before = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (tellUnit ("fault delay 700").startsWith ("ok"));

    // A turn at a player's pace: the page's clock moves on 150 ms at every step.
    editor().setMillisecondClock ([this] { return juce::Time::getMillisecondCounter() + clockAhead; });
    const auto stepsBefore = undoStepsOfTheBlockPage();
    release (pressAndTurn (50.0f, 10, [this] { clockAhead += 150; }));
    EXPECT_EQ (undoStepsOfTheBlockPage() - stepsBefore, 1);

    // The unit answers 700 ms late: the turn's last value is still on its way.
    EXPECT_TRUE (editor().getLane (0).parked.blockId == blockId || editor().getLane (0).inFlight != nullptr);
    ASSERT_TRUE (performFromMenuBar (undoCommand));
    EXPECT_FALSE (editor().undoManager.canUndo());

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return onUnit().has_value() && textOf (*onUnit()) == textOf (*before) && showsTheUnit(); },
                                      60000))
        << shown() << "; before the turn " << textOf (*before);
    const auto after = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (after.has_value());
    EXPECT_EQ (textOf (*after), textOf (*before)) << "the unit ends at the undone value";
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    editor().setMillisecondClock ({});
    EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
}

TEST_F (KnobValues, aHeldKnobsReadoutAndBubbleFollowTheTurnAndTheKnobSettlesOnTheUnitsValue)
{
    openKnob();
    ASSERT_FALSE (HasFatalFailure());
    const auto before = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (tellUnit ("fault delay 400").startsWith ("ok"));

    // The pointer rests on the knob until the value bubble shows, then turns it and holds it.
    sendMouse (knobCentre(), {});
    auto& bubble = *editor().valueBubble;
    ASSERT_TRUE (runMessageLoopUntil ([&bubble] { return bubble.isVisible(); }, 30000));
    const auto at = pressAndTurn (50.0f, 10);
    auto* knob = findKnob (blockId, paramId);
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->isHeldByPlayer());

    // Still held: the readout and the bubble come to what the unit took from the turn.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return onUnit().has_value() && textOf (*onUnit()) != textOf (*before) && showsTheUnit(); },
                                      30000))
        << shown() << "; before the turn " << textOf (*before);
    EXPECT_TRUE (knob->isHeldByPlayer());
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.getValueText(), knobText());
    keepPicture ("knob-held");

    // Let go: the knob settles on the unit's value and stays there.
    release (at);
    const auto settled = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (settled.has_value());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
}

TEST_F (KnobValues, aPresetWhoseValuesCannotBeReadShowsNoValueOfTheOneBefore)
{
    openKnob();
    ASSERT_FALSE (HasFatalFailure());
    const auto first = presetOnUnit();
    ASSERT_GE (first, 0);
    const auto second = (first + 1) % SimulatedUnitState::numPresets;

    // The next preset is a copy of this one, so the page keeps the block, and its values cannot be
    // read: even a value equal to the one shown before is not shown, as it was not read.
    const auto value = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (value.has_value());
    ASSERT_TRUE (tellUnit ("save " + juce::String (second)).startsWith ("ok"));
    ASSERT_TRUE (tellUnit ("fault value-errors " + juce::String (second)).startsWith ("ok"));
    ASSERT_TRUE (tellUnit ("preset " + juce::String (second)).startsWith ("ok"));

    // The page's reads are refused as soon as the unit has turned, which is often before the page
    // has heard of the turn: until then it rightly shows the preset it knows. So it is looked at once
    // it names the new preset, and again once the unit has refused it the new preset's values.
    const auto offset = (int) application->getSingletons()->getSettings()->presetNumberOffset;
    const auto secondsNumber = juce::String::formatted ("Preset %0.3d:", second + offset);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().labelPresetNumber != nullptr && editor().labelPresetNumber->getText() == secondsNumber; },
                                      60000))
        << "the page names \"" << (editor().labelPresetNumber != nullptr ? editor().labelPresetNumber->getText() : juce::String()) << "\"";
    ASSERT_EQ (editor().getBlockId(), blockId) << "the page still shows the block, now of the other preset";
    ASSERT_NE (findKnob (blockId, paramId), nullptr);

    const auto expectNoValueShown = [this] (const char* when)
    {
        SCOPED_TRACE (when);

        for (int i = 0; i < editor().getNumPageControls(); ++i)
        {
            auto* knob = dynamic_cast<KELRotaryKnob*> (editor().getPageControl (i));

            if (knob == nullptr || ! knob->isBound() || ! SimulatedParameters::findShape (knob->blockId, knob->paramId).has_value())
                continue;

            EXPECT_TRUE (knob->valueText.isEmpty()) << "parameter " << knob->paramId << " shows \"" << knob->valueText << "\"";
            EXPECT_TRUE (knob->isValueNotRead()) << "parameter " << knob->paramId;
        }
    };

    expectNoValueShown ("once the page names the new preset");
    const auto refusalsBefore = editor().readRefusals;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().readErrorNotice != nullptr && editor().readErrorNotice->isVisible() && editor().readRefusals >= refusalsBefore + 2; },
                                      60000))
        << "the page asks again for the values it could not read";
    keepPicture ("values-not-read");
    ASSERT_EQ (presetOnUnit(), second);
    expectNoValueShown ("once the unit has refused the new preset's values");

    // Once the values read again, the knob shows the new preset's.
    ASSERT_TRUE (tellUnit ("fault value-errors").startsWith ("ok"));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    EXPECT_FALSE (findKnob (blockId, paramId)->isValueNotRead());
}

/** One answer of the unit that goes astray, about the knob's parameter, after a turn. */
class KnobValuesAfterOneFault : public KnobValues,
                                public testing::WithParamInterface<const char*>
{
};

TEST_P (KnobValuesAfterOneFault, theKnobShowsTheUnitsValueOnceTheUnitAnswersAgain)
{
    openKnob();
    ASSERT_FALSE (HasFatalFailure());
    const auto before = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (before.has_value());

    // The answer to the turn's last value goes astray, and so does the first read of the value after it.
    const auto lastValues = "fault target fn=1 a=" + juce::String (blockId) + " b=" + juce::String (paramId);
    ASSERT_TRUE (tellUnit (lastValues).startsWith ("ok"));
    ASSERT_TRUE (tellUnit (juce::String ("fault ") + GetParam()).startsWith ("ok"));

    release (pressAndTurn (30.0f, 1));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return onUnit().has_value() && textOf (*onUnit()) != textOf (*before); },
                                      30000));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    const auto settled = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (settled.has_value());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return showsTheUnit(); }, 30000)) << shown();
    EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
}

INSTANTIATE_TEST_SUITE_P (Faults, KnobValuesAfterOneFault, testing::Values ("drop 2", "late 2 6000", "garble 2"));
