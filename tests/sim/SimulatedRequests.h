#pragma once

#include "comm/ParamCodec.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

/** Sends one function-0x01 request to the unit and parses its one reply. */
inline ParamMessageHalf ask (SimulatedUnit& unit, uint32_t requestId, uint32_t a, uint32_t b, uint32_t value = 0,
                             const std::vector<uint8_t>& payload = {})
{
    ParamCodec codec (SysExCodec::modelOstra);
    auto& request = codec.record.request;
    request.requestId = requestId;
    request.a = a;
    request.b = b;
    request.value = value;
    std::copy (payload.begin(), payload.end(), request.payload);
    request.length = (uint32_t) payload.size();

    juce::MidiMessage message;
    codec.build (message, request);
    const auto replies = unit.respond (message);

    ParamMessageHalf reply;
    EXPECT_EQ (replies.size(), 1u);

    if (! replies.empty())
    {
        EXPECT_TRUE (SimulatedUnit::isValidFrame (replies[0]));
        EXPECT_TRUE (ParamCodec::parse (replies[0], reply));
    }

    return reply;
}

/** The text of a reply: its payload up to the first 0, at most 31 characters. */
inline juce::String textOf (const ParamMessageHalf& reply)
{
    juce::String text;

    for (uint32_t i = 0; i < std::min<uint32_t> (reply.length, 31) && reply.payload[i] != 0; ++i)
        text += (char) reply.payload[i];

    return text;
}

/** Sets the process-wide model byte that the editor's request builders write, for one scope. */
struct ScopedOstraModel
{
    ScopedOstraModel() : saved (SysExCodec::currentModel.load()) { SysExCodec::currentModel = SysExCodec::modelOstra; }
    ~ScopedOstraModel() { SysExCodec::currentModel = saved; }

    uint8_t saved;
};

/**
    Hands the transaction's request to the unit and its replies to the editor's reply matcher, as the
    engine does; true when the transaction is complete (every reply it expects arrived and matched).
*/
inline bool exchange (SimulatedUnit& unit, SysExTransaction& transaction)
{
    for (const auto& reply : unit.respond (transaction.request))
        ReplyMatcher::matchReply (reply, &transaction);

    return transaction.getStatus() == SysExTransaction::complete;
}

/** The unit's acknowledgement results for each message of a stream, in order. */
inline std::vector<int> sendStream (SimulatedUnit& unit, const std::vector<juce::MidiMessage>& messages)
{
    std::vector<int> results;

    for (const auto& message : messages)
    {
        const auto replies = unit.respond (message);
        AckRecord ack;
        EXPECT_EQ (replies.size(), 1u);
        results.push_back (replies.size() == 1 && SysExCodec::parseAck (replies[0], ack) ? (int) ack.result : -1);
    }

    return results;
}
