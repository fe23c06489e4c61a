/*
 * Turns a finished reply into a damaged or misleading one. Faults in the framing work on a copy of
 * the raw bytes, and the checksum is computed again only where the fault has to get past a
 * checksum test. Faults in the meaning of a function-0x01 reply go through ParamCodec instead: the
 * reply is parsed into a ParamMessageHalf, its fields are changed and a new message is built from
 * them.
 */
#include "sim/SimulatedFaultBytes.h"

#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"

#include <cstring>
#include <optional>
#include <vector>

namespace
{
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function ... checksum, F7

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        return std::vector<uint8_t> (data, data + message.getRawDataSize());
    }

    juce::MidiMessage messageOf (const std::vector<uint8_t>& bytes)
    {
        return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0);
    }

    // Tests only the length and the two end bytes. From 8 bytes on, the fixed positions used below
    // (4, 6 and size - 2) all exist.
    bool isFrame (const std::vector<uint8_t>& bytes)
    {
        return bytes.size() >= (size_t) frameOverhead && bytes.front() == 0xF0 && bytes.back() == 0xF7;
    }

    // The closing F7 must already be in place, because the checksum's position is counted back
    // from the end.
    void fixChecksum (std::vector<uint8_t>& bytes)
    {
        bytes[bytes.size() - 2] = SysExCodec::checksum (bytes.data(), (int) bytes.size() - 2);
    }

    std::optional<ParamMessageHalf> parameterReplyOf (const juce::MidiMessage& reply)
    {
        ParamMessageHalf half;

        if (! ParamCodec::parse (reply, half))
            return std::nullopt;

        return half;
    }

    juce::MidiMessage rebuild (const juce::MidiMessage& original, const ParamMessageHalf& half)
    {
        ParamCodec codec (original.getRawData()[4]);
        juce::MidiMessage out;
        codec.build (out, half);
        return out;
    }
}

juce::MidiMessage SimulatedFaultBytes::flipPayloadBit (const juce::MidiMessage& reply, juce::Random& random)
{
    auto bytes = bytesOf (reply);

    if (! isFrame (bytes))
        return reply;

    // A payload byte lies between the function byte (5) and the checksum (size - 2).
    const int payloadSize = (int) bytes.size() - frameOverhead;
    // In a 12-byte frame the payload is 4 bytes long and the index falls in 6 to 9; in an 8-byte
    // frame it is 6, the checksum.
    const int index = payloadSize > 0 ? 6 + random.nextInt (payloadSize) : (int) bytes.size() - 2;
    // Changing only the lowest bit keeps a data byte below 0x80, so the message is still
    // well-formed SysEx.
    bytes[(size_t) index] = (uint8_t) (bytes[(size_t) index] ^ 0x01);
    return messageOf (bytes);
}

juce::MidiMessage SimulatedFaultBytes::cutPayloadKeepingChecksum (const juce::MidiMessage& reply)
{
    auto bytes = bytesOf (reply);

    if (! isFrame (bytes))
        return reply;

    const int payloadSize = (int) bytes.size() - frameOverhead;
    const int keep = payloadSize / 2;
    std::vector<uint8_t> cut (bytes.begin(), bytes.begin() + 6 + keep);
    // Holds the checksum's place until fixChecksum fills it in.
    cut.push_back (0);
    cut.push_back (0xF7);
    fixChecksum (cut);
    return messageOf (cut);
}

juce::MidiMessage SimulatedFaultBytes::cutTail (const juce::MidiMessage& reply, int keepBytes)
{
    const int size = reply.getRawDataSize();
    // The upper limit makes the result at least one byte shorter than a normal frame: of 20 bytes
    // at most 18 are kept, plus F7.
    const int keep = juce::jlimit (1, juce::jmax (1, size - 2), keepBytes < 0 ? size / 2 : keepBytes);
    std::vector<uint8_t> bytes (reply.getRawData(), reply.getRawData() + keep);
    bytes.push_back (0xF7);
    return messageOf (bytes);
}

juce::MidiMessage SimulatedFaultBytes::withModel (const juce::MidiMessage& reply, uint8_t model)
{
    auto bytes = bytesOf (reply);

    if (! isFrame (bytes))
        return reply;

    bytes[4] = (uint8_t) (model & 0x7F);
    fixChecksum (bytes);
    return messageOf (bytes);
}

juce::MidiMessage SimulatedFaultBytes::withErrorFlag (const juce::MidiMessage& reply, uint32_t code)
{
    auto half = parameterReplyOf (reply);

    if (! half.has_value())
        return reply;

    half->flag = code;
    half->length = 0;
    return rebuild (reply, *half);
}

juce::MidiMessage SimulatedFaultBytes::makeUnasked (const juce::MidiMessage& reply, const juce::MidiMessage* previous)
{
    if (auto half = parameterReplyOf (reply))
    {
        // The mask wraps 0x3FFF round to 0, so the sum stays within 14 bits.
        half->a = (half->a + 1) & 0x3FFF;
        half->value += 1;

        if (half->length > 0)
            half->payload[0] = (uint8_t) (half->payload[0] == 'Z' ? 'Y' : 'Z');

        return rebuild (reply, *half);
    }

    return previous != nullptr ? *previous : reply;
}

bool SimulatedFaultBytes::isParameterRequest (uint32_t requestId) noexcept
{
    return (requestId >= 9 && requestId <= 16) || requestId == 26 || requestId == 27 || requestId == 82;
}
