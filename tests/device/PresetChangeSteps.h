#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitPorts.h"

#include <algorithm>
#include <string>
#include <vector>

/**
    Every request of a write, as a front-panel preset change can pick it: a test runs the write once
    untouched, takes the requests the unit received as the write's steps, and then runs it again
    once per step with the unit turned to another preset the moment that step's request arrives.
*/
struct RequestStep
{
    SimulatedUnitPorts::FaultTarget target;
    std::string description;
};

/** What a request is known by: its function, and its function-0x01 fields or the bytes after its function. */
inline SimulatedUnitPorts::FaultTarget targetOfRequest (const juce::MidiMessage& message)
{
    constexpr int contentBytes = 3;
    SimulatedUnitPorts::FaultTarget target;
    const auto* bytes = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 8)
        return target;

    target.function = bytes[5];
    ParamMessageHalf half;

    if (bytes[5] == 0x01 && ParamCodec::parse (message, half))
    {
        target.requestId = half.requestId;
        target.a = half.a;
        target.b = half.b;
        target.value = half.value;
        return target;
    }

    // The payload's first bytes (a dump request's bank and slot, an image header's destination),
    // never the checksum and end.
    const auto payloadBytes = std::min (contentBytes, size - 8);
    target.data.assign (bytes + 6, bytes + 6 + payloadBytes);
    return target;
}

/** The steps of a write from the requests the unit received, each counting the like requests before it. */
inline std::vector<RequestStep> stepsOfRequests (const std::vector<juce::MidiMessage>& received)
{
    std::vector<RequestStep> steps;

    for (size_t i = 0; i < received.size(); ++i)
    {
        auto target = targetOfRequest (received[i]);

        for (size_t j = 0; j < i; ++j)
            if (target.matches (received[j]))
                ++target.skip;

        std::string description = "request " + std::to_string (i + 1) + " of " + std::to_string (received.size())
                                + ": function " + std::to_string (target.function);

        if (target.requestId >= 0)
            description += ", request " + std::to_string (target.requestId) + " a " + std::to_string (target.a) + " b "
                         + std::to_string (target.b) + " value " + std::to_string (target.value);

        for (const auto byte : target.data)
            description += " " + std::to_string (byte);

        steps.push_back ({ target, description + " (after " + std::to_string (target.skip) + " like it)" });
    }

    return steps;
}
