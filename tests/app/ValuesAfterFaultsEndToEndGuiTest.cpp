#include "EditorEndToEndFixture.h"

// A knob turned while the unit's answers to the turn go missing, come late or arrive garbled: the
// open page does not keep showing what it sent, but reads the control again and shows what the
// unit holds, within a few refreshes.

class ValuesAfterFaults : public EditorEndToEnd,
                          public testing::WithParamInterface<const char*>
{
};

TEST_P (ValuesAfterFaults, aKnobShowsWhatTheUnitHoldsWhenItsAnswersGoAstray)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());

    KELRotaryKnob* knob = nullptr;
    openBlockWithAKnob (knob);
    ASSERT_NE (knob, nullptr) << "no block of the preset has a knob on its page";
    const auto blockId = knob->blockId;
    const auto paramId = knob->paramId;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return knobText (blockId, paramId).isNotEmpty(); },
                                      30000));
    const auto valueBefore = parameterOnUnit (blockId, paramId);
    ASSERT_TRUE (valueBefore.has_value());

    // Every answer to this knob's edits goes astray as the case says; reads of it pass.
    const auto target = "fault target id=" + juce::String (ParamValueRequest::setNormalised) + " a=" + juce::String (blockId) + " b=" + juce::String (paramId);
    ASSERT_TRUE (tellUnit (target).startsWith ("ok")) << tellUnit (target);
    ASSERT_TRUE (tellUnit (juce::String ("fault ") + GetParam()).startsWith ("ok"));

    drag (*findKnob (blockId, paramId), { 0.0f, -47.0f });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return parameterOnUnit (blockId, paramId) != valueBefore; },
                                      30000));

    // An edit held back behind a late answer reaches the unit later: what counts is that the knob
    // ends on what the unit holds once the unit's value stays put.
    const auto showsTheUnit = [&]
    {
        const auto onUnit = parameterOnUnit (blockId, paramId);
        return onUnit.has_value() && knobText (blockId, paramId) == SimulatedParameters::getDisplayText (blockId, paramId, *onUnit);
    };
    EXPECT_TRUE (runMessageLoopUntil (showsTheUnit, 20000));
    const auto steady = steadyParameterOnUnit (blockId, paramId);
    ASSERT_TRUE (steady.has_value());
    EXPECT_TRUE (runMessageLoopUntil (showsTheUnit, 30000))
        << "shows " << knobText (blockId, paramId) << ", the unit holds " << SimulatedParameters::getDisplayText (blockId, paramId, *steady);
    EXPECT_TRUE (tellUnit ("fault clear").startsWith ("ok"));
}

INSTANTIATE_TEST_SUITE_P (Faults, ValuesAfterFaults, testing::Values ("drop 1000", "late 1000 6000", "garble 1000"));
