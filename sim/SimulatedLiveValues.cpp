/*
 * Answers the editor's polling with values computed on demand from the millisecond clock and the
 * unit's state, so no animation state is stored here. answers() decides whether a request belongs
 * here, and respond() then builds the reply, handing the per-scene requests to a helper. Meters,
 * tuner and analyser move with time, while the other curves follow the block's parameters.
 * Requests that change a scene or detach a modifier write to the state and mark the preset edited.
 */
#include "sim/SimulatedLiveValues.h"

#include "core/BlockIdFunctions.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedReplies.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr uint32_t realtimeAnalyserType = 52;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    bool endsWithAny (const juce::String& name, std::initializer_list<const char*> endings)
    {
        for (const auto* ending : endings)
            if (name.endsWith (ending))
                return true;

        return false;
    }

    // The position within a repeating period, from 0 to just below 1: 5000 ms in a period of 4000
    // gives 0.25. The remainder is taken in integers first, since a float would lose milliseconds
    // of a large counter. The period must not be 0.
    float phaseOf (uint32_t milliseconds, uint32_t periodMs) noexcept
    {
        return (float) (milliseconds % periodMs) / (float) periodMs;
    }

    /** Requests 87 to 90; false with the error to answer when refused. */
    bool answerSceneRequest (SimulatedUnitState& state, const ParamMessageHalf& request, ParamMessageHalf& reply, uint32_t& error)
    {
        // The error is set ahead of the check it belongs to, so each early return carries the
        // right code. It still holds a code after success, so the caller may read it only when the
        // answer is false.
        error = SimulatedDefinitions::errorUnknownParameter;

        if (! SimulatedPresetState::hasBlock (request.a))
            return false;

        error = SimulatedDefinitions::errorUnknownValue;

        if (request.length < 1 || request.payload[0] >= SimulatedUnitState::numScenes)
            return false;

        const auto blockId = (int) request.a;
        const int scene = request.payload[0];
        // Channel and bypass share one record per scene: it is read whole, changed in one field
        // and written back, which keeps the other field.
        auto block = state.getBlockStateInScene (blockId, scene);

        switch (request.requestId)
        {
            case SimulatedLiveValues::requestSceneChannel:
                if (request.value >= (uint32_t) SimulatedUnitState::numChannels)
                    return false;

                block.channel = (int) request.value;
                state.setBlockStateInScene (blockId, scene, block);
                state.setEdited (true);
                break;

            case SimulatedLiveValues::requestSceneBypass:
                block.bypassed = request.value != 0;
                state.setBlockStateInScene (blockId, scene, block);
                state.setEdited (true);
                break;

            case SimulatedLiveValues::requestAskSceneChannel:
                reply.value = (uint32_t) block.channel;
                break;

            // Only the four scene requests reach this switch, so what is left here is the question
            // for a scene's bypass.
            default:
                reply.value = block.bypassed ? 1u : 0u;
                break;
        }

        return true;
    }
} // namespace

bool SimulatedLiveValues::isLiveParameter (uint32_t blockId, uint32_t paramId)
{
    if (blockId == (uint32_t) tunerBlock)
        return paramId >= 1 && paramId <= 4;

    const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId);

    if (! definition.has_value())
        return false;

    // Graph cursors, level meters and the monitors of what a block does (gain reduction, supply
    // voltage, detector ...): GAINMONITOR, VCCMON, GAINMON2.
    const auto name = definition->name.trimCharactersAtEnd ("0123456789");
    // The first list is matched against the full name, the second against the name without
    // trailing digits. GAINMON2 therefore counts as live, while a name ending in METER2 would not.
    return endsWithAny (definition->name, { "XMARK", "YMARK", "METER", "_VUL", "_VUR" }) || endsWithAny (name, { "MONITOR", "MON" });
}

float SimulatedLiveValues::getLiveValue (uint32_t blockId, uint32_t paramId, uint32_t milliseconds)
{
    if (blockId == (uint32_t) tunerBlock)
    {
        // Pitch and cents come from this one swing of 12 cents either way over four seconds, so
        // they agree at a given time: a quarter through, 12 cents and about 82.98 Hz.
        const auto cents = 12.0f * std::sin (twoPi * phaseOf (milliseconds, 4000));

        switch (paramId)
        {
            case 1:
                return 7.0f; // E, in semitones above A
            case 2:
                return 82.407f * std::pow (2.0f, cents / 1200.0f); // Hz
            case 3:
                return cents;
            default:
                return 5.0f; // the sixth string, zero-based
        }
    }

    const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId);

    // Cursors sweep from 0 to 1 every four seconds, shifted by block ID so that blocks do not run
    // in step. YMARK values take the meter swing below.
    if (definition.has_value() && definition->name.endsWith ("XMARK"))
        return phaseOf (milliseconds + blockId * 137u, 4000);

    // Meters: a swing between about 0.3 and 0.8 with a faster flutter on top.
    const auto slow = std::sin (twoPi * phaseOf (milliseconds + blockId * 251u, 2300));
    // The block ID shifts the slow swing and the parameter ID the flutter, so the meters of one
    // block rise and fall together but can flutter apart.
    const auto fast = std::sin (twoPi * phaseOf (milliseconds + paramId * 97u, 170));
    return juce::jlimit (0.0f, 1.0f, 0.55f + 0.22f * slow + 0.03f * fast);
}

std::vector<float> SimulatedLiveValues::getCurvePoints (const SimulatedUnitState& state, uint32_t blockId, uint32_t curve, uint32_t milliseconds)
{
    std::vector<float> points ((size_t) numCurvePoints);

    if (layoutTypeOfBlockId (blockId) == realtimeAnalyserType)
    {
        // Linear powers of a spectrum falling 40 dB across the display, with a moving ripple.
        for (int i = 0; i < numCurvePoints; ++i)
        {
            // Dividing by one less than the number of points puts the last point at exactly 1.
            const auto x = (float) i / (float) (numCurvePoints - 1);
            const auto decibels = -20.0f - 40.0f * x + 3.0f * std::sin (twoPi * (x * 3.0f + phaseOf (milliseconds, 1500)));
            // Decibels of power are divided by 10, not 20: -20 dB becomes 0.01 and -60 dB becomes
            // 0.000001.
            points[(size_t) i] = std::pow (10.0f, decibels / 10.0f);
        }

        return points;
    }

    // A curve shaped by the block's current values: changing a knob changes the picture.
    const auto [channels, params] = SimulatedBlockData::getBlockShape ((int) blockId);
    const auto channel = state.getBlockState ((int) blockId).channel;
    float sum = 0.0f;

    // Each value is weighted by its position, so exchanging two different values also alters the
    // sum. At most the first 16 parameters count, and a block with a single channel is read at
    // channel 0 whatever its state says.
    for (int p = 0; p < std::min (params, 16); ++p)
        sum += state.getParameter ((int) blockId, channels > 1 ? channel : 0, p) * (float) (p + 1);

    // Keeps the fraction as a share of a full turn: a sum of 100 gives 1.3, hence 0.3.
    const auto phase = std::fmod (std::abs (sum) * 0.013f, 1.0f);

    for (int i = 0; i < numCurvePoints; ++i)
    {
        const auto x = (float) i / (float) (numCurvePoints - 1);
        // Curve 0 spans half a sine wave and each further curve adds another half. The result
        // stays between 0.1 and 0.9.
        points[(size_t) i] = juce::jlimit (0.0f, 1.0f, 0.5f + 0.4f * std::sin (juce::MathConstants<float>::pi * x * (1.0f + (float) curve) + twoPi * phase));
    }

    return points;
}

float SimulatedLiveValues::getCpuLoad (const SimulatedUnitState& state)
{
    return SimulatedPresetState::makeBlockList (state).getCpuUsage();
}

bool SimulatedLiveValues::answers (const ParamMessageHalf& request)
{
    switch (request.requestId)
    {
        case requestLiveValue:
            // The only request whose acceptance depends on its block and parameter. respond() does
            // not repeat this test, so answers() has to be asked first.
            return isLiveParameter (request.a, request.b);

        case requestGreeting:
        case requestCurveRevision:
        case requestCurvePoints:
        case requestCpuLoad:
        case requestDetachModifier:
        case requestSceneChannel:
        case requestAskSceneChannel:
        case requestSceneBypass:
        case requestAskSceneBypass:
        case requestChangeCounter:
        case requestAmpSelected:
            return true;

        default:
            return false;
    }
}

juce::MidiMessage SimulatedLiveValues::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);
    reply.value = 0;
    // Read once, so that all points of a curve belong to the same moment.
    const auto now = juce::Time::getMillisecondCounter();

    switch (request.requestId)
    {
        case requestLiveValue:
            reply.value = ParamCodec::bitsOfFloat (getLiveValue (request.a, request.b, now));
            break;

        case requestCurveRevision:
        case requestCurvePoints:
        {
            // A block shape with no channels marks a block that has no curves to give.
            const bool known = request.b < (uint32_t) numCurves && SimulatedBlockData::getBlockShape ((int) request.a).first > 0;

            if (! known)
            {
                reply.flag = SimulatedDefinitions::errorUnknownParameter;
                break;
            }

            if (request.requestId == requestCurveRevision)
            {
                const bool analyser = layoutTypeOfBlockId (request.a) == realtimeAnalyserType;
                // The spectrum moves by itself, so its revision steps every 100 ms. The other
                // curves depend on the block's values, so the block's change counter serves as
                // theirs.
                reply.value = analyser ? now / 100u : state.getChangeCounter ((int) request.a);
                break;
            }

            const auto points = getCurvePoints (state, request.a, request.b, now);
            static_assert (numCurvePoints * 4 <= SysExCodec::maxPayloadBytes, "the points fit one reply");

            for (size_t i = 0; i < points.size(); ++i)
            {
                const auto bits = ParamCodec::bitsOfFloat (points[i]);

                // Each float travels as four bytes, lowest first, whatever the host's byte order:
                // 1.0 is sent as 00 00 80 3F.
                for (size_t k = 0; k < 4; ++k)
                    reply.payload[4 * i + k] = (uint8_t) (bits >> (8 * k));
            }

            reply.length = (uint32_t) (points.size() * 4);
            break;
        }

        case requestCpuLoad:
            reply.value = ParamCodec::bitsOfFloat (getCpuLoad (state));
            break;

        case requestChangeCounter:
            reply.value = state.getChangeCounter ((int) request.a);
            break;

        case requestDetachModifier:
            if (request.a < (uint32_t) SimulatedBlockData::firstModifierBlock || request.a > (uint32_t) SimulatedBlockData::lastModifierBlock)
            {
                reply.flag = SimulatedDefinitions::errorUnknownParameter;
                break;
            }

            // Block and parameter together name the modifier's target, so both are cleared. Its
            // remaining settings are kept.
            state.setParameter ((int) request.a, 0, SimulatedBlockData::modifierTargetBlockIndex, 0.0f);
            state.setParameter ((int) request.a, 0, SimulatedBlockData::modifierTargetParamIndex, 0.0f);
            state.setEdited (true);
            break;

        case requestSceneChannel:
        case requestAskSceneChannel:
        case requestSceneBypass:
        case requestAskSceneBypass:
        {
            uint32_t error = 0;

            if (! answerSceneRequest (state, request, reply, error))
            {
                reply.value = 0;
                reply.flag = error;
            }

            break;
        }

        // The greeting and the amp selection end here and are answered with value 0.
        default:
            break;
    }

    return SimulatedReplies::build (codec);
}
