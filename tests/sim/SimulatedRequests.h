#pragma once

#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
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
