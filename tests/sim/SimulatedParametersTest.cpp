/*
 * Checks how a simulated unit sets, steps, reads and shows parameter values. The tests look up a
 * parameter of a suitable format, send requests to it with ask, and compare the reply's number and
 * text with the value kept in the shared state. Values sent travel as the bits of a float. Most
 * replies give the number as a fraction of the parameter's range, while request 27 gives the whole
 * number itself. Further tests cover the edited mark, storage per channel, refused input and label
 * texts.
 */
#include "sim/SimulatedParameters.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include "device/ParameterSearch.h"
#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>


TEST (SimulatedParameters, setsStepsAndReadsAWholeNumberWithinItsRange)
{
    const auto found = findSimulatedParameter (SimulatedDefinitions::formatInteger, 20.0f);
    ASSERT_TRUE (found.has_value());
    const auto minimum = found->definition.minValue;
    const auto maximum = found->definition.maxValue;
    // Used as a divisor below, and the steps need room for minimum + 4 + largeStep under the
    // maximum.
    const auto range = maximum - minimum;

    SimulatedUnitState state;
    SimulatedUnit unit (state);

    struct Step
    {
        // Request 9 sets the value itself and 82 a fraction of the range. 10 and 11 step up and
        // down by one, 12 and 13 by a large step, 14 goes to the other end of the range, and 15
        // restores the default.
        uint32_t requestId;
        float value;    // what is sent (bits of the float)
        float expected; // the unit's value afterwards
    };

    // A tenth of the range in whole numbers, but never less than 1: a range of 20 steps by 2, one
    // of 127 by 13, and one of 4 by 1 because 0.4 rounds to 0.
    const auto largeStep = std::max (1.0f, std::round (range / 10.0f));
    // The steps run in order on one state, so an expected value rests on the row before it. With a
    // range of 0 to 20 the values go 4, 5, 4, 6, 4, then 20 at fraction 1.0. The fraction -3.0 is
    // held at 0, and request 14 goes from 0 to 20 and back.
    const Step steps[] = {
        { 9, minimum + 4.4f, minimum + 4.0f }, // whole numbers only
        { 10, 0.0f, minimum + 5.0f },
        { 11, 0.0f, minimum + 4.0f },
        { 12, 0.0f, minimum + 4.0f + largeStep },
        { 13, 0.0f, minimum + 4.0f },
        { 82, 1.0f, maximum },
        { 10, 0.0f, maximum }, // steps stop at the end of the range
        { 9, maximum + 1000.0f, maximum },
        { 82, -3.0f, minimum },
        { 11, 0.0f, minimum },
        { 14, 0.0f, maximum },
        { 14, 0.0f, minimum },
        { 16, 7.0f, minimum }, // execute changes nothing
        { 9, maximum, maximum },
        { 15, 1.0f, minimum < 0.0f && maximum > 0.0f ? 0.0f : minimum }, // back to the default
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("request " + std::to_string (step.requestId));
        const auto reply = ask (unit, step.requestId, found->blockId, found->paramId, ParamCodec::bitsOfFloat (step.value));

        EXPECT_EQ (reply.requestId, step.requestId);
        EXPECT_EQ (reply.flag, 0u);
        EXPECT_EQ (reply.a, found->blockId);
        EXPECT_EQ (reply.b, found->paramId);
        EXPECT_FLOAT_EQ (state.getParameter (found->blockId, 0, found->paramId), step.expected);
        // The reply carries the fraction even when the request carried the value: 4 in a range of
        // 0 to 20 comes back as 0.2.
        EXPECT_NEAR (ParamCodec::floatOfBits (reply.value), (step.expected - minimum) / range, 1.0e-6f);
        EXPECT_EQ (textOf (reply), SimulatedParameters::getDisplayText (found->blockId, found->paramId, step.expected));
    }

    ask (unit, 9, found->blockId, found->paramId, ParamCodec::bitsOfFloat (minimum + 3.0f));
    // Request 27 puts the integer's own bits in the value, so the cast to a signed type matters
    // when the minimum is negative: -10 + 3 must read as -7.
    EXPECT_EQ ((int32_t) ask (unit, 27, found->blockId, found->paramId).value, (int32_t) minimum + 3);

    const auto normalised = ask (unit, 25, found->blockId, found->paramId);
    EXPECT_NEAR (ParamCodec::floatOfBits (normalised.value), 3.0f / range, 1.0e-6f);
    // Request 25 gives the number without a text; 26 below gives both.
    EXPECT_EQ (normalised.length, 0u);

    const auto valueAndText = ask (unit, 26, found->blockId, found->paramId);
    EXPECT_NEAR (ParamCodec::floatOfBits (valueAndText.value), 3.0f / range, 1.0e-6f);
    // The text starts with the number; a cabinet's number is shown counted from 1, as on the unit's screen.
    const auto shown = (int) minimum + 3 + (SimulatedParameters::isCabinetChoice (found->blockId, found->paramId) ? 1 : 0);
    EXPECT_TRUE (textOf (valueAndText).startsWith (juce::String (shown))) << textOf (valueAndText);
    EXPECT_TRUE (state.isEdited());
}

TEST (SimulatedParameters, onlyTheRequestsThatSetAValueMarkThePresetEdited)
{
    const auto found = findSimulatedParameter (SimulatedDefinitions::formatInteger, 20.0f);
    ASSERT_TRUE (found.has_value());

    struct Case
    {
        uint32_t requestId;
        bool edits;
    };

    // Request 0 is what the control bar sends on the tempo after each preset change; its meaning is
    // the unit's own, and it must not show the new preset as edited.
    const Case cases[] = { { 0, false }, { 16, false }, { 25, false }, { 26, false }, { 27, false }, { 57, false },
                           { 9, true }, { 10, true }, { 13, true }, { 14, true }, { 15, true }, { 82, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("request " + std::to_string (c.requestId));
        // The edited mark stays once set, so each request needs a state of its own.
        SimulatedUnitState state;
        SimulatedUnit unit (state);
        ask (unit, c.requestId, found->blockId, found->paramId, ParamCodec::bitsOfFloat (found->definition.minValue + 1.0f));
        // The mark follows the kind of request and not a difference in value: request 15 counts as
        // an edit even here, where nothing was set before it.
        EXPECT_EQ (state.isEdited(), c.edits);
    }
}

TEST (SimulatedParameters, valuesAreKeptPerChannelOfTheBlock)
{
    const auto found = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (found.has_value());

    SimulatedUnitState state;
    SimulatedUnit unit (state);

    ask (unit, 82, found->blockId, found->paramId, ParamCodec::bitsOfFloat (0.25f));
    // Moves the block to channel 2 without a bypass. The same request then writes there, and the
    // 0.25 on channel 0 must survive.
    state.setBlockState (found->blockId, { false, 2 });
    ask (unit, 82, found->blockId, found->paramId, ParamCodec::bitsOfFloat (0.75f));

    // Kept as the unit stores a value, to one step of its 16-bit word.
    const auto minimum = found->definition.minValue;
    const auto range = found->definition.maxValue - minimum;
    // The distance between two neighbouring 16-bit words, 65535 steps across the range; a range of
    // 10 gives about 0.00015.
    const auto step = range / 65535.0f;
    EXPECT_NEAR (state.getParameter (found->blockId, 0, found->paramId), minimum + 0.25f * range, step);
    EXPECT_NEAR (state.getParameter (found->blockId, 2, found->paramId), minimum + 0.75f * range, step);
    // Request 25 reads the channel that is now active. Rounding to the nearest word is off by at
    // most half of 1 / 65535, about 7.6e-6, which fits the tolerance.
    EXPECT_NEAR (ParamCodec::floatOfBits (ask (unit, 25, found->blockId, found->paramId).value), 0.75f, 1.0e-5f);
}

TEST (SimulatedParameters, anEnumeratedValueShowsItsNameAndAnAbsentBlockOrABadValueIsRefused)
{
    const auto enumerated = findSimulatedParameter (SimulatedDefinitions::formatEnumerated);
    ASSERT_TRUE (enumerated.has_value());

    SimulatedUnitState state;
    SimulatedUnit unit (state);

    const auto reply = ask (unit, 9, enumerated->blockId, enumerated->paramId, ParamCodec::bitsOfFloat (enumerated->definition.minValue + 1.0f));
    // Names are indexed from the minimum, so minimum + 1 shows name 1 whatever the minimum is.
    EXPECT_EQ (textOf (reply), SimulatedDefinitions::getValueName (enumerated->definition, 1));

    EXPECT_EQ (ask (unit, 26, 1000, 3).flag, SimulatedDefinitions::errorUnknownParameter);
    EXPECT_EQ (ask (unit, 9, 1000, 3, ParamCodec::bitsOfFloat (1.0f)).flag, SimulatedDefinitions::errorUnknownParameter);
    // The one value is the enumerated one set above; the refused write to block 1000 must not
    // leave an entry.
    EXPECT_EQ (state.getNumParameterValues(), 1);

    // NaN compares false with both ends of a range, so holding the value between them isn't enough
    // to catch it.
    EXPECT_EQ (ask (unit, 9, enumerated->blockId, enumerated->paramId, ParamCodec::bitsOfFloat (std::numeric_limits<float>::quiet_NaN())).flag,
               SimulatedDefinitions::errorUnknownValue);

    // The performance controls have no definitions but hold whole numbers.
    const auto control = ask (unit, 9, 201, 40, ParamCodec::bitsOfFloat (65.0f));
    EXPECT_EQ (control.flag, 0u);
    // This control shows its number, 65, although that is also a character code; the label
    // parameters in the next test show characters.
    EXPECT_EQ (textOf (control), "65");
    EXPECT_EQ ((int32_t) ask (unit, 27, 201, 40).value, 65);
}

TEST (SimulatedParameters, aPerformanceLabelReadsAsTheTextOfItsCharactersUpToAZeroOrItsEnd)
{
    SimulatedUnitState state;
    SimulatedUnit unit (state);

    // Per-preset slot 1's first label (parameters 46-61) holds "Gain"; global slot 0's second label (8499-8514) all sixteen.
    for (const auto& [param, code] : { std::pair { 46, 'G' }, { 47, 'a' }, { 48, 'i' }, { 49, 'n' }, { 50, 0 }, { 51, 'x' } })
        ASSERT_EQ (ask (unit, 9, 201, (uint32_t) param, ParamCodec::bitsOfFloat ((float) code)).flag, 0u);

    // Writes one character more than the label holds. The 'q' goes to parameter 8515, past the
    // label's end, and must not appear in its text.
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ (ask (unit, 9, 1, (uint32_t) (8499 + i), ParamCodec::bitsOfFloat ((float) ('a' + i))).flag, 0u);

    // The zero at parameter 50 ends the text, so the 'x' stored after it stays hidden.
    EXPECT_EQ (textOf (ask (unit, 26, 201, 46)), "Gain");
    // Reading from inside a label gives the rest of that label, not the whole of it.
    EXPECT_EQ (textOf (ask (unit, 26, 201, 48)), "in");
    EXPECT_EQ (textOf (ask (unit, 26, 1, 8499)), "abcdefghijklmnop");
    // Request 27 reads a whole number and brings no text, even for a label's character.
    EXPECT_EQ (textOf (ask (unit, 27, 201, 46)), "");
}
