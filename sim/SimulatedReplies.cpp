/*
 * Fills in and frames the simulated unit's answers: a caller starts the reply half, changes its
 * value, payload or flag, then builds the message from the same codec.
 */
#include "sim/SimulatedReplies.h"

#include "sim/SimulatedUnitState.h"

#include <algorithm>
#include <cstring>

ParamMessageHalf& SimulatedReplies::startReply (ParamCodec& codec, const ParamMessageHalf& request)
{
    auto& reply = codec.record.reply;
    reply.requestId = request.requestId;   // the editor matches a reply by its request id alone
    reply.a = request.a;
    reply.b = request.b;
    reply.value = request.value;
    reply.length = 0;
    reply.flag = 0;
    return reply;
}

juce::MidiMessage SimulatedReplies::build (ParamCodec& codec)
{
    juce::MidiMessage out;
    codec.build (out, codec.record.reply);
    return out;
}

void SimulatedReplies::setText (ParamMessageHalf& reply, const juce::String& text)
{
    const auto bytes = text.toStdString();
    // One byte is kept for the closing 0, so a longer text is cut and an empty one gives a payload
    // of length 1.
    const int length = std::min ((int) bytes.size(), SimulatedUnitState::nameLength - 1);

    for (int i = 0; i < length; ++i)
        reply.payload[i] = (uint8_t) (bytes[(size_t) i] & 0x7F);

    reply.payload[length] = 0;
    reply.length = (uint32_t) length + 1;
}

