/*
 * Answers the requests that read, set, step, toggle or reset a single block parameter, and
 * converts its value between the parameter's own units, the 0 to 1 scale, the stored 16-bit word
 * and the display text. The range and number kind that findShape works out drive these
 * conversions. respond takes the current value from the unit state, derives a candidate from it or
 * from the request, rejects it if it is not finite, then limits it, stores it if the request is a
 * changing one, and encodes the answer. The code keeps no state of its own; values, channels and
 * the edited flag live in SimulatedUnitState.
 */
#include "sim/SimulatedParameters.h"

#include "core/BlockIdFunctions.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedReplies.h"
#include "core/IdNameTables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr uint8_t ostraModel = SimulatedUnitState::modelByte;

    // Blocks without definitions whose parameters the unit still holds: the global block, the
    // controllers, the foot-controller layouts and switch data, and the performance controls.
    constexpr uint32_t blocksWithoutDefinitions[] = { 1, 2, 199, 200, 201 };

    // An empty range gives 0 instead of a division by zero, and values outside the range end at 0
    // or 1. With a range of -12 to 12, a value of 6 gives 18 / 24 = 0.75.
    float normalise (const SimulatedParameters::Shape& shape, float value) noexcept
    {
        const auto range = shape.maxValue - shape.minValue;
        return range > 0.0f ? juce::jlimit (0.0f, 1.0f, (value - shape.minValue) / range) : 0.0f;
    }

    // Limits first, then rounds whole-number parameters. A NaN passes through the limiting
    // unchanged, so respond tests a new value for finiteness before it calls this.
    float withinRange (const SimulatedParameters::Shape& shape, float value) noexcept
    {
        const auto limited = juce::jlimit (shape.minValue, shape.maxValue, value);
        return shape.wholeNumbers ? std::round (limited) : limited;
    }

    float stepOf (const SimulatedParameters::Shape& shape, bool large) noexcept
    {
        const auto range = shape.maxValue - shape.minValue;

        if (! shape.wholeNumbers)
            return range / (large ? 10.0f : 100.0f);

        // A tenth of a short range can round to 0, which would make a large step do nothing, hence
        // the minimum of 1. A range of 0 to 4 gives 0.4, rounded to 0, so the step is 1; a range
        // of 0 to 127 gives 12.7, so the step is 13.
        return large ? std::max (1.0f, std::round (range / 10.0f)) : 1.0f;
    }

    // The block's current channel, limited to the channels that exist, so that it can be used
    // directly to look up parameter values.
    int channelOf (SimulatedUnitState& state, uint32_t blockId)
    {
        return juce::jlimit (0, SimulatedUnitState::numChannels - 1, state.getBlockState ((int) blockId).channel);
    }
} // namespace

bool SimulatedParameters::answers (uint32_t requestId) noexcept
{
    // respond does not refuse an id missing from this list: it would treat it as a read and answer
    // the value with its text. A new changing request therefore needs an entry here, a case in
    // respond and a place in its test for changes.
    switch (requestId)
    {
        case requestSetValue:
        case requestStepUp:
        case requestStepDown:
        case requestLargeStepUp:
        case requestLargeStepDown:
        case requestToggle:
        case requestResetDefault:
        case requestExecute:
        case requestReadNormalised:
        case requestValueAndText:
        case requestReadWholeValue:
        case requestSetNormalised:
            return true;

        default:
            return false;
    }
}

// Works in order: processing blocks the unit lacks are turned away, then a definition supplies the
// shape, and finally blocks without a definition get the raw whole-number range 0 to 65535. No
// result means the block holds no such parameter, and respond turns that into an error flag.
std::optional<SimulatedParameters::Shape> SimulatedParameters::findShape (uint32_t blockId, uint32_t paramId)
{
    Shape shape;

    // A processing block the unit does not have (a third amp, say) holds no values, definition or not.
    constexpr uint32_t firstProcessingBlock = 37, lastProcessingBlock = 198;

    if (blockId >= firstProcessingBlock && blockId <= lastProcessingBlock && ! isBlockIdAvailable (blockId, ostraModel))
        return std::nullopt;

    if (const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId))
    {
        shape.minValue = definition->minValue;
        // A definition whose maximum lies below its minimum becomes an empty range, because the
        // limiting calls need ordered bounds.
        shape.maxValue = std::max (definition->minValue, definition->maxValue);
        shape.scale = definition->scale;
        shape.displayFormat = definition->displayFormat;
        shape.unitId = definition->unitId;
        shape.shownUnit = definition->shownUnit;
        // Every display format except the plain number one, such as on/off, counts as whole
        // numbers. This choice also decides the step size, the rounding and the stored word's
        // form.
        shape.wholeNumbers = definition->displayFormat != SimulatedDefinitions::formatNumber;
        shape.hasDefinition = true;
        shape.defaultValue = std::isfinite (definition->defaultValue) ? juce::jlimit (shape.minValue, shape.maxValue, definition->defaultValue)
                                                                      : shape.minValue;

        if (shape.wholeNumbers)
            shape.defaultValue = std::round (shape.defaultValue);

        return shape;
    }

    const bool heldWithoutDefinition = std::find (std::begin (blocksWithoutDefinitions), std::end (blocksWithoutDefinitions), blockId) != std::end (blocksWithoutDefinitions);

    // The earlier availability test covers only blocks 37 to 198, so ids outside that span are
    // tested here, unless they are in the list of blocks held without definitions.
    if (! heldWithoutDefinition && ! isBlockIdAvailable (blockId, ostraModel))
        return std::nullopt;

    shape.displayFormat = SimulatedDefinitions::formatInteger;
    shape.defaultValue = shape.minValue < 0.0f && shape.maxValue > 0.0f ? 0.0f : shape.minValue;
    return shape;
}

namespace
{
    constexpr uint32_t perPresetSwitchBlock = 200;
    constexpr float fullScale = 65535.0f;

    // Writing and reading a word must agree on this, or negative values come back wrong: -3 is
    // stored as 0xFFFD, which would read as 65533 if taken as unsigned. Block 200 is named
    // explicitly because a shape without a definition starts at 0 and would not show that its
    // words are signed.
    bool isSignedWord (uint32_t blockId, const SimulatedParameters::Shape& shape) noexcept
    {
        return blockId == perPresetSwitchBlock || shape.minValue < 0.0f;
    }

    /** A continuous value's word: its position in the range, 0 to 65535. */
    uint16_t wordOfPosition (const SimulatedParameters::Shape& shape, float value) noexcept
    {
        const auto range = shape.maxValue - shape.minValue;
        const auto position = range > 0.0f ? (value - shape.minValue) / range : 0.0f;
        return (uint16_t) std::lround (juce::jlimit (0.0f, 1.0f, position) * fullScale);
    }
} // namespace

// A parameter without a shape is treated as a raw whole number, and a value that is not finite is
// stored as 0. Whole numbers are limited only to what the word can hold, not to the parameter's
// range.
uint16_t SimulatedParameters::toStoredWord (uint32_t blockId, uint32_t paramId, float value)
{
    const auto shape = findShape (blockId, paramId).value_or (Shape {});

    if (! std::isfinite (value))
        return 0;

    if (shape.wholeNumbers)
    {
        // The limits are applied while the value is still a float, since converting a float too
        // large for the integer type is undefined. The next step narrows to the signed or unsigned
        // word: 40000 becomes 32767 in a signed word, and -5 becomes 0 in an unsigned one.
        const auto whole = (int32_t) juce::jlimit (-32768.0f, 65535.0f, std::round (value));
        return isSignedWord (blockId, shape) ? (uint16_t) (int16_t) juce::jlimit (-32768, 32767, whole) : (uint16_t) juce::jlimit (0, 65535, whole);
    }

    return wordOfPosition (shape, value);
}

float SimulatedParameters::fromStoredWord (uint32_t blockId, uint32_t paramId, uint16_t word)
{
    const auto shape = findShape (blockId, paramId).value_or (Shape {});

    if (shape.wholeNumbers)
        return isSignedWord (blockId, shape) ? (float) (int16_t) word : (float) word;

    // With a range of 0 to 10 and a default of 5, the position 32767.5 rounds to word 32768, which
    // would decode to about 5.00008. Comparing words returns exactly 5, and any other value that
    // shares this word also reads as the default.
    if (word == wordOfPosition (shape, shape.defaultValue))
        return shape.defaultValue;

    return shape.minValue + (float) word / fullScale * (shape.maxValue - shape.minValue);
}

float SimulatedParameters::quantise (uint32_t blockId, uint32_t paramId, float value)
{
    return fromStoredWord (blockId, paramId, toStoredWord (blockId, paramId, value));
}

bool SimulatedParameters::isTempo (uint32_t blockId, uint32_t paramId) noexcept
{
    return blockId == tempoBlock && paramId == tempoParameter;
}

bool SimulatedParameters::isCabinetChoice (uint32_t blockId, uint32_t paramId) noexcept
{
    constexpr uint32_t cabinetType = 11, firstChoice = 4, lastChoice = 7;
    return layoutTypeOfBlockId (blockId) == cabinetType && paramId >= firstChoice && paramId <= lastChoice;
}

bool SimulatedParameters::isPerformanceLabel (uint32_t blockId, uint32_t paramId) noexcept
{
    if (blockId == performanceBlock)
        return paramId >= firstPerPresetLabel && paramId < firstPerPresetLabel + 2 * performanceLabelsLength;

    return blockId == 1 && paramId >= firstGlobalLabel && paramId < firstGlobalLabel + 2 * performanceLabelsLength;
}

// Expects a parameter that isPerformanceLabel accepts; an id below the first label would wrap
// around in the unsigned subtraction.
juce::String SimulatedParameters::getPerformanceLabel (SimulatedUnitState& state, uint32_t blockId, uint32_t paramId)
{
    // A label is sixteen characters, one a parameter: the text runs from the first asked for to a 0 or the label's end.
    const auto first = blockId == performanceBlock ? firstPerPresetLabel : firstGlobalLabel;
    // Finds the end of the label that contains the parameter, so the text never runs into the next
    // one. For block 201 and parameter 50, (50 - 30) / 16 + 1 = 2, so the end is 30 + 32 = 62 and
    // the text covers 50 to 61.
    const auto end = first + ((paramId - first) / labelLength + 1) * labelLength;
    const auto channel = channelOf (state, blockId);
    juce::String text;

    for (auto p = paramId; p < end; ++p)
    {
        const auto code = (int) std::lround (state.getParameter ((int) blockId, channel, (int) p));

        // Any code outside printable ASCII ends the text, not just 0.
        if (code < 32 || code > 126)
            break;

        text += juce::String::charToString ((juce::juce_wchar) code);
    }

    return text;
}

// The special forms come first: tempo, then cabinet choice, then a defined value's name, then ON
// or OFF. Only what is left is shown as a scaled number with its unit. A parameter without a shape
// gives an empty text.
juce::String SimulatedParameters::getDisplayText (uint32_t blockId, uint32_t paramId, float value)
{
    const auto shape = findShape (blockId, paramId);

    if (! shape.has_value())
        return {};

    if (isTempo (blockId, paramId))
        return juce::String ((int) std::lround (value)) + " BPM";

    if (isCabinetChoice (blockId, paramId))
    {
        const auto choice = (int) std::lround (value);
        // Each bank takes 1024 numbers: choice 1026 has remainder 2 and quotient 1, which shows as
        // "3 B".
        return juce::String (choice % 1024 + 1) + " " + juce::String::charToString ((juce::juce_wchar) ('A' + choice / 1024));
    }

    if (shape->hasDefinition)
    {
        if (const auto name = SimulatedDefinitions::findValueName (blockId, paramId, (int32_t) std::lround (value)))
            return *name;

        if (shape->displayFormat == SimulatedDefinitions::formatOnOff)
            return value >= 0.5f ? "ON" : "OFF";
    }

    // A scale of 0 counts as 1, so the number is still shown. A continuous 0.25 with scale 100
    // shows as "25.0".
    const auto shown = value * (shape->scale != 0.0f ? shape->scale : 1.0f);
    auto text = shape->wholeNumbers ? juce::String ((int64_t) std::llround (shown)) : juce::String (shown, 1);
    const auto unit = shape->unitId != 0 ? lookupTextById (ParamUnitTable, shape->unitId) : shape->shownUnit;

    if (unit.isNotEmpty())
        text << " " << unit;

    return text;
}

juce::MidiMessage SimulatedParameters::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (ostraModel);
    auto& reply = SimulatedReplies::startReply (codec, request);
    reply.value = 0;   // the answer carries the parameter's value, never the request's
    const auto shape = findShape (request.a, request.b);

    if (! shape.has_value())
    {
        reply.flag = SimulatedDefinitions::errorUnknownParameter;
        return SimulatedReplies::build (codec);
    }

    const auto blockId = (int) request.a;
    const auto paramId = (int) request.b;
    const auto channel = channelOf (state, request.a);
    // The stored value is brought into range before use, so steps, toggles and reads start from a
    // valid value whatever the state holds.
    const auto current = withinRange (*shape, state.getParameter (blockId, channel, paramId));
    auto value = current;

    switch (request.requestId)
    {
        case requestSetValue:
            value = ParamCodec::floatOfBits (request.value);
            break;
        case requestSetNormalised:
            // Reverses normalise: 0.75 in a range of -12 to 12 gives -12 + 0.75 * 24 = 6. Input
            // outside 0 to 1 is cut to the range further down.
            value = shape->minValue + ParamCodec::floatOfBits (request.value) * (shape->maxValue - shape->minValue);
            break;
        case requestStepUp:
            value = current + stepOf (*shape, false);
            break;
        case requestStepDown:
            value = current - stepOf (*shape, false);
            break;
        case requestLargeStepUp:
            value = current + stepOf (*shape, true);
            break;
        case requestLargeStepDown:
            value = current - stepOf (*shape, true);
            break;
        case requestToggle:
            // Any value above the minimum, including one in the middle of the range, toggles to
            // the minimum.
            value = current <= shape->minValue ? shape->maxValue : shape->minValue;
            break;
        case requestResetDefault:
            value = shape->defaultValue;
            break;
        default:
            break;
    }

    // Must come before the limiting, which would turn an infinity into a range end and accept it.
    // Returning here leaves the state untouched.
    if (! std::isfinite (value))
    {
        reply.flag = SimulatedDefinitions::errorUnknownValue;
        return SimulatedReplies::build (codec);
    }

    value = withinRange (*shape, value);

    // A preset's values are kept as its image holds them, so a value reads the same after the
    // unit restarts (from its state file) as before.
    if (! shape->wholeNumbers && ! SimulatedUnitState::isUnitWideBlock ((int) blockId))
        value = quantise (blockId, paramId, value);

    // Only the requests that set a value change the preset; any other (reads, and requests such as
    // id 0 whose meaning the unit keeps to itself) leaves the value and the edited flag alone.
    const bool changes = request.requestId == requestSetNormalised
                      || (request.requestId >= requestSetValue && request.requestId <= requestResetDefault);

    // The new value is not compared with the old one, so a step at the end of the range still
    // stores the value and marks a preset block's preset as edited.
    if (changes)
    {
        state.setParameter (blockId, channel, paramId, value);

        // The unit's own settings (the global block, the foot-controller layouts) are not the
        // preset's: changing them, as the editor's start-up does with its refresh flag, leaves the
        // preset as stored.
        if (! SimulatedUnitState::isUnitWideBlock (blockId))
            state.setEdited (true);
    }

    if (request.requestId == requestReadWholeValue)
    {
        // A negative number travels as its two's complement bits, so -3 is sent as 0xFFFFFFFD.
        // This answer gets no text.
        reply.value = (uint32_t) (int32_t) std::lround (value);
    }
    else
    {
        // The tempo is answered in beats per minute: the editor times its beat lamp from it.
        reply.value = ParamCodec::bitsOfFloat (isTempo (request.a, request.b) ? value : normalise (*shape, value));

        if (request.requestId != requestReadNormalised)
            SimulatedReplies::setText (reply, request.requestId == requestValueAndText && isPerformanceLabel (request.a, request.b)
                                                  ? getPerformanceLabel (state, request.a, request.b)
                                                  : getDisplayText (request.a, request.b, value));
    }

    return SimulatedReplies::build (codec);
}
