/*
 * Turns one finished function-0x01 reply into the page callback that belongs to its request id.
 * handleReply checks the raw bytes, parses them into the codec's reply record and branches:
 * answers to value changes go to handleParameterReply, the rest through a switch on the id. The
 * handlers that report a parameter's state build a ParamStateRecord, correct its value where the
 * block calls for it, add a whole number from the parameter's definition and only then call back.
 * Bookkeeping about the answered parameter comes before the callback, so a page asking from inside
 * it gets up-to-date results.
 */
#include "device/MoxComponentComm.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "core/BlockIdFunctions.h"
#include "layout/EffectManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// How the mixin turns the unit's function-0x01 replies into its callbacks.

namespace
{
    // Offsets count from the 0xF0 start byte. The request id takes two 7-bit bytes, at 6 and 7, so
    // the nine-byte minimum keeps each of these reads inside the message.
    constexpr int functionByteIndex = 5;
    constexpr int requestIdByteIndex = 6;
    constexpr int shortestParameterReply = 9;
    constexpr uint32_t firstHandledRequestId = ParamValueRequest::setInteger;
    constexpr uint32_t lastHandledRequestId = MoxComponentComm::trackedBlockRequest;

    // Block 1's global-block parameters report their value as a number in the text, in hundredths.
    constexpr uint16_t firstGlobalBlockParam = 1332;
    constexpr uint16_t lastGlobalBlockParam = 1347;

    // On the two earlier models one parameter of effect type 10 reports its units directly.
    constexpr uint32_t unscaledEffectType = 10;
    constexpr uint16_t unscaledParamId = 134;

    /** A number from the unit as an int32, without undefined conversions for values out of range or not finite. */
    int32_t toInt32 (double value) noexcept
    {
        // NaN compares false with both limits and would pass through the clamp into an undefined
        // cast. Infinities give 0 here too, not the nearest limit.
        if (! std::isfinite (value))
            return 0;

        // Both int32 limits are exact as doubles, so clamping before the cast is enough:
        // 3000000000.0 becomes 2147483647.
        constexpr auto lowest = (double) std::numeric_limits<int32_t>::min();
        constexpr auto highest = (double) std::numeric_limits<int32_t>::max();
        return (int32_t) juce::jlimit (lowest, highest, value);
    }

    bool isParameterReplyId (uint32_t requestId) noexcept
    {
        // The ids that change a value form one run, plus setNormalised, which lies outside it.
        return (requestId >= ParamValueRequest::setInteger && requestId <= ParamValueRequest::execute) || requestId == ParamValueRequest::setNormalised;
    }
} // namespace

void MoxComponentComm::handleReply (SysExTransaction& transaction, uint32_t)
{
    juce::MidiMessage reply;

    if (! transaction.getResponse (reply, 0))
        return;

    const auto* data = reply.getRawData();
    const int size = reply.getRawDataSize();

    // The null and size tests stand first because the later operands index into the data.
    if (data == nullptr || size < shortestParameterReply || data[0] != 0xF0 || data[functionByteIndex] != SysExCodec::functionParameter)
        return;

    // The id is read from the reply itself, not from the transaction, so the unit's answer decides
    // which callback runs.
    const auto requestId = SysExCodec::decode7BitInt (data, size, requestIdByteIndex, 2);

    if (requestId < firstHandledRequestId || requestId > lastHandledRequestId)
        return;

    // A reply too short to hold its fields must not be read through what the previous reply left behind.
    auto& half = codec.record.reply;

    if (! ParamCodec::parse (reply, half))
        return;

    if (isParameterReplyId (requestId))
    {
        // The setter restores the old value on leaving this block, so isHandlingAnswerToChange()
        // is true only while this answer and its callback run.
        const juce::ScopedValueSetter<bool> change (handlingAnswerToChange, true);
        handleParameterReply (reply);
        return;
    }

    const bool accepted = half.flag == 0;

    // Only the three value reads report a refusal. The switch still runs afterwards, but their
    // cases do nothing without acceptance.
    if (! accepted && (requestId == subId25Request || requestId == valueAndTextRequest || requestId == subId27Request))
        onReadRefused (requestId, half.a, half.b, half.flag);

    switch (requestId)
    {
        case subId25Request:
            if (accepted)
                handleReply25 (half);
            break;
        case valueAndTextRequest:
            if (accepted)
                handleReply26 (half);
            break;

        case subId27Request:
            if (accepted)
            {
                noteAnswered (half.a, half.b);
                ParamStateRecord state;
                state.blockId = (uint16_t) half.a;
                state.paramId = (uint16_t) half.b;
                // The value field is taken as a whole number here, while requests 25 and 26 read
                // the same field as the bits of a float.
                state.intValue = (int32_t) half.value;
                onReply27 (state);
            }
            break;

        case paramInfoRequest:
            if (accepted)
            {
                // The definition is stored first so that onParamInfo can already look it up.
                // Without an effect manager the callback still runs.
                if (mixinServices.effectManager != nullptr)
                    mixinServices.effectManager->setParamDefinition ((uint16_t) half.a, (uint16_t) half.b, half.payload,
                                                                     (size_t) std::min<uint32_t> (half.length, SysExCodec::maxPayloadBytes));

                onParamInfo (half.a, half.b);
            }
            break;

        case valueTextRequest:
        {
            uint32_t a = 0, b = 0;
            juce::String text;

            // This parser returns its own status, 0 for success, so the case does not test
            // accepted; a failure still reaches the page, as an empty text.
            if (codec.parseValueTextReply (reply, a, b, text) == 0)
                onTextReply (a, b, 0, text);
            else
                onTextReply (0, 0, 0, {});
            break;
        }

        case subId34Request:
            if (accepted)
            {
                dataParamId = half.b;
                onReply34 (half.a, half.b, half.value);
            }
            break;

        case subId35Request:
            if (accepted)
            {
                // The copy is capped at the buffer's 512 bytes, whatever length the reply states.
                const auto count = std::min<uint32_t> (half.length, (uint32_t) dataBufferSize);
                std::memcpy (dataBuffer, half.payload, count);
                dataParamId = half.b;
                onReply35 (half.a, half.b, dataBuffer, reply35Count);
            }
            break;

        case subId57Request:
        case subId58Request:
            if (accepted)
                onReply57 (half.a, half.b, half.value);
            break;

        case nameRequest:
        {
            juce::String text;
            uint32_t value = 0;

            if (codec.parseNameReply (reply, text, value) == 0)
                onNameReply (text, value);
            break;
        }

        case subId81Request:
            // The flag is itself the result passed on, so it is not treated as a refusal.
            onReply81 (half.flag);
            break;
        case subId88Request:
            if (accepted)
                onReply88 (half.a, half.value);
            break;
        case subId90Request:
            if (accepted)
                onReply90 (half.a, half.value);
            break;
        case subId122Request:
            if (accepted)
                onReply122 (half.a, half.value);
            break;
        case trackedBlockRequest:
            if (accepted)
                handleReply123 (half);
            break;

        default:
            // 59, 87, 89 and 121 are only parsed; the other ids have no answer here.
            break;
    }
}

void MoxComponentComm::handleParameterReply (const juce::MidiMessage& reply)
{
    uint32_t a = 0, b = 0;
    float value = 0.0f;
    juce::String text;

    // A non-zero status leaves before the parameter is marked as confirmed or answered.
    if (codec.parseParameterReply (reply, a, b, value, text) != 0)
        return;

    // Both notes precede onParameterState, so that isChangeOnItsWay() called from the callback
    // counts this answer as handled.
    rememberConfirmed (a, b);
    noteAnswered (a, b);

    ParamStateRecord state;
    state.blockId = (uint16_t) a;
    state.paramId = (uint16_t) b;
    state.text = text;
    state.value = value;
    // Must run before fillUnitsValue, which computes intValue from state.value.
    applyGlobalBlockRule (state);
    fillUnitsValue (state, true, false);
    onParameterState (state);
}

void MoxComponentComm::handleReply25 (const ParamMessageHalf& half)
{
    ParamStateRecord state;
    state.blockId = (uint16_t) half.a;
    state.paramId = (uint16_t) half.b;
    // The field carries the bit pattern of a float: 0x3F000000 is 0.5.
    state.value = ParamCodec::floatOfBits (half.value);
    fillUnitsValue (state, false, false);
    onReply25 (state);
}

void MoxComponentComm::handleReply26 (const ParamMessageHalf& half)
{
    rememberConfirmed (half.a, half.b);
    noteAnswered (half.a, half.b);

    ParamStateRecord state;
    state.blockId = (uint16_t) half.a;
    state.paramId = (uint16_t) half.b;
    state.value = ParamCodec::floatOfBits (half.value);

    // Stopping one short of rawTextSize leaves the last element of the zeroed characters array as
    // the terminator.
    const auto textLength = (int) std::min<uint32_t> (half.length, ParamStateRecord::rawTextSize - 1);
    std::memcpy (state.rawText, half.payload, (size_t) textLength);

    char characters[ParamStateRecord::rawTextSize] = {};

    // Copying ends at the first zero byte, and bytes from 0x80 up become spaces, so the string is
    // built from plain ASCII.
    for (int i = 0; i < textLength && half.payload[i] != 0; ++i)
        characters[i] = half.payload[i] >= 0x80 ? ' ' : (char) half.payload[i];

    state.text = juce::String (characters);
    applyGlobalBlockRule (state);

    const bool earlierModel = codec.model == 16 || codec.model == 17;

    // This parameter's value is already in units, so it is cut toward zero (12.9 gives 12) and not
    // scaled as a fraction of the range. The block id is tested first, so effectTypeOfBlockId is
    // called only for ids below 1024.
    if (earlierModel && state.blockId < 1024 && effectTypeOfBlockId (state.blockId) == unscaledEffectType && state.paramId == unscaledParamId)
        state.intValue = toInt32 (std::trunc ((double) state.value));
    else
        fillUnitsValue (state, false, true);

    onParameterState (state);
}

void MoxComponentComm::handleReply123 (const ParamMessageHalf& half)
{
    if (auto* entry = trackedBlocks.find ((uint16_t) half.a))
    {
        // A zero also resets seenValue to noValueSeen; any other value leaves seenValue as it was.
        if (half.value != 0)
        {
            entry->value = half.value;
        }
        else
        {
            entry->value = 0;
            entry->seenValue = ObjectSetEntry::noValueSeen;
        }

        // With the hold released, refreshTrackedBlocks() can ask for this block again.
        entry->hold.release();
    }

    onTrackedBlockReply (half.a, half.value);
}

void MoxComponentComm::applyGlobalBlockRule (ParamStateRecord& state)
{
    // Both ends of the range are included. A text of "250" gives 2.5, replacing the value that
    // came with the reply.
    if (state.blockId == globalBlockId && state.paramId >= firstGlobalBlockParam && state.paramId <= lastGlobalBlockParam)
        state.value = (float) (state.text.getDoubleValue() / 100.0);
}

void MoxComponentComm::fillUnitsValue (ParamStateRecord& state, bool withOnOff, bool withDisplayKind14) const
{
    if (mixinServices.effectManager == nullptr)
        return;

    const auto definition = mixinServices.effectManager->findParamDef (state.blockId, state.paramId);

    // Without an effect manager or a definition, intValue keeps what it had; the same holds for
    // kinds not handled below.
    if (! definition.has_value())
        return;

    const int kind = definition->getValueFormat();
    // Kind 14 is scaled only when the caller asks for it, which handleReply26 alone does.
    const bool scaled = kind == 1 || kind == 2 || kind == 10 || kind == 11 || kind == 12 || (withDisplayKind14 && kind == 14);

    if (scaled)
    {
        const auto minimum = (double) definition->minValue;
        const auto maximum = (double) definition->maxValue;
        // The value is a fraction of the range: with limits -20 and 20, 0.75 gives -20 + 40 * 0.75
        // = 10. A fraction outside 0 to 1 is not held to the limits, only to int32.
        state.intValue = toInt32 (std::round (minimum + (maximum - minimum) * (double) state.value));
    }
    else if (withOnOff && kind == 13)
    {
        // The on/off kind ignores the limits: 0.5 and above is 1, anything lower is 0.
        state.intValue = state.value >= 0.5f ? 1 : 0;
    }
}
