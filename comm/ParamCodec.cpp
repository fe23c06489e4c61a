/*
 * Turns parameter requests into function-0x01 SysEx messages and takes the replies apart again. A
 * builder writes its fields into the request half of the codec's record, and build encodes the
 * numbers as 7-bit groups, appends the packed payload and has the frame put around it. In the
 * other direction parse checks the frame and its announced length, then fills a reply half from
 * which the reply parsers copy their outputs. Both halves live on between calls, so the order of
 * calls shows in what is sent: a field that a builder does not set goes out with its earlier
 * value.
 */
#include "comm/ParamCodec.h"

#include "core/NameUtilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    // Offsets count from the start of the frame's payload. Each field takes two 7-bit groups
    // except value, which takes five because four hold just 28 of its 32 bits. The last field ends
    // at 13 + 2 = 15, which is fixedPayloadBytes, so a change here must keep the two in step.
    constexpr int requestIdOffset = 0;
    constexpr int aOffset = 2;
    constexpr int bOffset = 4;
    constexpr int valueOffset = 6;
    constexpr int flagOffset = 11;
    constexpr int lengthOffset = 13;

    /** Where the payload starts in the message: after F0, the manufacturer id, model and function. */
    constexpr int messagePayloadStart = 6;

    /** The checksum and F7 that close every frame. */
    constexpr int frameTrailerBytes = 2;

    /** The shortest message parse accepts: every fixed field present (the F7 may be missing). */
    constexpr int shortestReply = 22;

    constexpr auto nameFieldBytes = static_cast<uint32_t> (nameFieldSize);
    constexpr uint32_t shortTextLimit = 31;
    constexpr uint32_t valueTextLimit = 32;

    /**
        Up to limit payload bytes (never past length), stopping at the first 0. Bytes above 0x7F are
        taken as Latin-1, or replaced by blanks.
    */
    juce::String payloadText (const ParamMessageHalf& half, uint32_t limit, bool blankHighBytes)
    {
        // The third bound is the size of the payload array, so a half whose length was set too
        // high is still not read past its end.
        const auto count = std::min ({half.length, limit, static_cast<uint32_t> (SysExCodec::maxPayloadBytes)});
        juce::String text;

        for (uint32_t i = 0; i < count && half.payload[i] != 0; ++i)
        {
            const auto byte = half.payload[i];
            text += (blankHighBytes && byte >= 0x80) ? static_cast<juce::juce_wchar> (' ')
                                                     : static_cast<juce::juce_wchar> (byte);
        }

        return text;
    }

    /**
        Parses the message into the reply half and returns what the reply parsers return before they
        set their outputs: malformedReply for a message that did not parse, else the reply's flag.
    */
    uint32_t parseReplyStatus (const juce::MidiMessage& message, ParamMessageHalf& reply)
    {
        if (! ParamCodec::parse (message, reply))
            return ParamCodec::malformedReply;

        return reply.flag;
    }

    /** A name slot the unit marks as empty starts with a byte above 0x7F. */
    bool startsWithHighByte (const ParamMessageHalf& half)
    {
        // The length has to be tested first: parse does not touch payload when the length is 0, so
        // payload[0] may still belong to an earlier reply.
        return half.length > 0 && half.payload[0] >= 0x80;
    }
} // namespace

ParamCodec::ParamCodec (uint8_t modelByte) noexcept
    : model (modelByte)
{
}

//==============================================================================
void ParamCodec::build (juce::MidiMessage& out, const ParamMessageHalf& half) const
{
    const auto length = static_cast<int> (std::min (half.length, static_cast<uint32_t> (SysExCodec::maxPayloadBytes)));
    std::vector<uint8_t> payload (static_cast<size_t> (fixedPayloadBytes + SysExCodec::bitStreamLength (length)), 0);

    SysExCodec::encode7BitInt (half.requestId, payload.data() + requestIdOffset, 2);
    SysExCodec::encode7BitInt (half.a, payload.data() + aOffset, 2);
    SysExCodec::encode7BitInt (half.b, payload.data() + bOffset, 2);
    SysExCodec::encode7BitInt (half.value, payload.data() + valueOffset, 5);
    SysExCodec::encode7BitInt (half.flag, payload.data() + flagOffset, 2);
    // The clamped length is announced, not half.length, so that the field agrees with the bytes
    // packed below; parse refuses a message whose stream is shorter than announced.
    SysExCodec::encode7BitInt (static_cast<uint32_t> (length), payload.data() + lengthOffset, 2);

    if (length > 0)
        SysExCodec::packBitStream (half.payload, length, payload.data() + fixedPayloadBytes);

    SysExCodec::buildFrame (out, SysExCodec::functionParameter, payload.data(), static_cast<int> (payload.size()), model);
}

std::function<bool (const juce::MidiMessage&)> ParamCodec::makeEchoFilter (const ParamMessageHalf& request, bool withValue)
{
    // Reply fields are decoded from two 7-bit groups, so the request's must be cut to 14 bits as
    // well or large ones could not compare equal: a = 0x4001 comes back as 1.
    const auto a = request.a & 0x3FFFu;
    const auto b = request.b & 0x3FFFu;
    const auto value = request.value;

    // Captures copies, because the next message built with the codec overwrites its request half
    // while this filter may still be in use.
    return [a, b, value, withValue] (const juce::MidiMessage& message)
    {
        ParamMessageHalf reply;

        if (! ParamCodec::parse (message, reply))
            return false;

        return reply.a == a && reply.b == b && (! withValue || reply.value == value);
    };
}

bool ParamCodec::parse (const juce::MidiMessage& message, ParamMessageHalf& reply)
{
    const auto* bytes = message.getRawData();
    const auto size = message.getRawDataSize();

    // The size test stands before the reads of bytes 0 and 5. The 22 bytes are 6 before the
    // payload, 15 of fixed fields and the checksum.
    if (bytes == nullptr || size < shortestReply || bytes[0] != 0xF0 || bytes[5] != SysExCodec::functionParameter)
        return false;

    const auto field = [bytes, size] (int payloadOffset, int groups)
    {
        return SysExCodec::decode7BitInt (bytes, size, messagePayloadStart + payloadOffset, groups);
    };

    // The length comes from the unit: a reply that holds fewer bytes than it announces (or more
    // than any reply may carry) lost part of itself on the way, and reading the missing groups as
    // zeros would invent data.
    const auto announced = field (lengthOffset, 2);
    const auto streamStart = messagePayloadStart + fixedPayloadBytes;
    // The stream starts at 21, so a 22-byte message gives 22 - 21 - 2 = -1, which is raised to 0.
    const auto available = std::max (0, size - streamStart - frameTrailerBytes);

    // The limit is tested first, which keeps the cast to int small and the unpacking below inside
    // the payload array.
    if (announced > static_cast<uint32_t> (SysExCodec::maxPayloadBytes)
        || available < SysExCodec::bitStreamLength (static_cast<int> (announced)))
        return false;

    // Nothing is written to reply before this point; that is how a refused message leaves it
    // unchanged.
    reply.requestId = field (requestIdOffset, 2);
    reply.a = field (aOffset, 2);
    reply.b = field (bOffset, 2);
    reply.value = field (valueOffset, 5);
    reply.flag = field (flagOffset, 2);
    reply.length = announced;

    if (reply.length != 0)
    {
        // Clears what a longer earlier reply left beyond the new length. With length 0 the array
        // stays as it was, so readers must go by length before they look at payload.
        std::fill (std::begin (reply.payload), std::end (reply.payload), uint8_t{0});
        SysExCodec::unpackBitStream (bytes + streamStart, available, reply.payload, static_cast<int> (reply.length));
    }

    return true;
}

//==============================================================================
bool ParamCodec::takesRequestIds() const noexcept
{
    return model >= SysExCodec::modelVarnexTrio && model <= SysExCodec::modelOstra;
}

uint32_t ParamCodec::requestIdFor (uint32_t id) const noexcept
{
    return takesRequestIds() ? id : 0;
}

uint32_t ParamCodec::requestIdFrom (const uint32_t (&idsByModel)[3]) const noexcept
{
    // The test guards the index, since model is a public field and may hold a byte outside the
    // table. Model 18 gives index 2, which for a block swap is id 129.
    return takesRequestIds() ? idsByModel[model - SysExCodec::modelVarnexTrio] : 0;
}

void ParamCodec::setNamePayload (const juce::String& name)
{
    padName (name, record.request.payload);
    record.request.length = nameFieldBytes;
}

void ParamCodec::buildCommand (juce::MidiMessage& out, uint32_t id, uint32_t a, uint32_t b)
{
    // A fixed request without payload; the value keeps what the record held from the last message.
    auto& request = record.request;
    request.requestId = requestIdFor (id);
    request.a = a;
    request.b = b;
    // Bytes of an earlier payload stay in the array, but length 0 keeps them out of the message.
    // Like value, flag is left as the record holds it.
    request.length = 0;
    build (out, request);
}

void ParamCodec::buildCommand (juce::MidiMessage& out, uint32_t id, uint32_t a, uint32_t b, uint32_t value)
{
    // Must come first, as the shorter overload builds the message before it returns.
    record.request.value = value;
    buildCommand (out, id, a, b);
}

void ParamCodec::buildSceneChange (juce::MidiMessage& out, uint32_t scene)
{
    buildCommand (out, requestSceneChange, 0, 1, scene);
}

void ParamCodec::buildPresetSave (juce::MidiMessage& out, uint32_t presetNumber)
{
    buildCommand (out, requestPresetSave, 0, 0, presetNumber);
}

void ParamCodec::buildPresetChange (juce::MidiMessage& out, uint32_t presetNumber)
{
    buildCommand (out, requestPresetChange, 0, 0, presetNumber);
}

void ParamCodec::buildPresetName (juce::MidiMessage& out, const juce::String& name)
{
    // buildCommand would reset the length to 0, so a request with a payload fills its fields
    // itself and calls build directly.
    auto& request = record.request;
    request.requestId = requestIdFor (requestPresetName);
    request.a = 0;
    setNamePayload (name);
    build (out, request);
}

void ParamCodec::buildSceneName (juce::MidiMessage& out, uint32_t scene, const juce::String& name)
{
    auto& request = record.request;
    request.requestId = requestIdFor (requestSceneName);
    request.a = 0;
    // The scene travels in b here, whereas buildSceneChange sends it in value.
    request.b = scene;
    setNamePayload (name);
    build (out, request);
}

void ParamCodec::buildGridPosition (juce::MidiMessage& out, uint32_t position)
{
    buildCommand (out, requestGridPosition, 0, 0, position);
}

void ParamCodec::buildBlockInsert (juce::MidiMessage& out, uint32_t blockId)
{
    buildCommand (out, requestBlockInsert, blockId, 0);
}

void ParamCodec::buildBlockDelete (juce::MidiMessage& out)
{
    buildCommand (out, requestBlockDelete, 0, 0);
}

void ParamCodec::buildBlockReset (juce::MidiMessage& out, uint32_t blockId)
{
    buildCommand (out, requestBlockReset, blockId, 0);
}

void ParamCodec::buildBlockMove (juce::MidiMessage& out, uint32_t value)
{
    buildCommand (out, requestBlockMove, 0, 0, value);
}

void ParamCodec::buildBlockSwap (juce::MidiMessage& out, uint32_t blockId, uint8_t first, uint8_t second, uint8_t third)
{
    auto& request = record.request;
    request.requestId = requestIdFrom (blockSwapRequestIds);
    request.a = blockId;
    request.b = 0;
    request.payload[0] = first;
    request.payload[1] = second;
    request.payload[2] = third;
    // Just three bytes were replaced; this length keeps the rest of an earlier name from being
    // sent after them.
    request.length = 3;
    build (out, request);
}

void ParamCodec::buildSetBypass (juce::MidiMessage& out, uint32_t blockId, uint32_t state)
{
    buildCommand (out, requestSetBypass, blockId, 0, state);
}

void ParamCodec::buildToggleBypass (juce::MidiMessage& out, uint32_t blockId)
{
    buildCommand (out, requestToggleBypass, blockId, 0);
}

void ParamCodec::buildSetChannel (juce::MidiMessage& out, uint32_t blockId, uint32_t channel)
{
    buildCommand (out, requestSetChannel, blockId, 0, channel);
}

void ParamCodec::buildChannelCopy (juce::MidiMessage& out, uint32_t blockId, uint8_t first, uint8_t second)
{
    auto& request = record.request;
    request.requestId = requestIdFor (requestChannelCopy);
    request.a = blockId;
    request.b = 0;
    request.payload[0] = first;
    request.payload[1] = second;
    request.length = 2;
    build (out, request);
}

void ParamCodec::buildModelRequest (juce::MidiMessage& out, uint32_t value)
{
    auto& request = record.request;
    request.requestId = requestIdFrom (modelRequestIds);
    request.a = 0;
    request.value = value;
    request.length = 0;
    build (out, request);
}

//==============================================================================
uint32_t ParamCodec::parseParameterReply (const juce::MidiMessage& message, uint32_t& a, uint32_t& b,
                                          float& value, juce::String& text)
{
    const auto& reply = record.reply;

    // An error reply ends here. It has already replaced the record's reply half, while a message
    // that failed to parse leaves the previous reply there.
    if (const auto status = parseReplyStatus (message, record.reply); status != 0)
        return status;

    a = reply.a;
    b = reply.b;
    value = ParamCodec::floatOfBits (reply.value);
    // The first byte alone decides whether the text is empty; a high byte further on is kept as a
    // Latin-1 character.
    text = startsWithHighByte (reply) ? juce::String() : payloadText (reply, shortTextLimit, false);
    return 0;
}

uint32_t ParamCodec::parseValueTextReply (const juce::MidiMessage& message, uint32_t& a, uint32_t& b, juce::String& text)
{
    const auto& reply = record.reply;

    if (const auto status = parseReplyStatus (message, record.reply); status != 0)
        return status;

    a = reply.a;
    b = reply.b;
    // A text over the limit is dropped whole rather than cut: length 32 is read, length 33 gives
    // an empty string.
    text = reply.length > valueTextLimit ? juce::String() : payloadText (reply, valueTextLimit, true);
    return 0;
}

uint32_t ParamCodec::parseNameReply (const juce::MidiMessage& message, juce::String& text, uint32_t& value)
{
    const auto& reply = record.reply;

    if (const auto status = parseReplyStatus (message, record.reply); status != 0)
        return status;

    if (startsWithHighByte (reply))
    {
        // The status is 0 although value was not written, so the caller needs a starting value of
        // its own. Empty text does not prove this case: a payload that begins with 0 also gives
        // empty text, but does set value.
        text = juce::String();
        return 0;
    }

    text = payloadText (reply, shortTextLimit, true);
    value = reply.value;
    return 0;
}

uint32_t ParamCodec::parsePresetNameReply (const juce::MidiMessage& message, uint32_t& value, juce::String& text)
{
    const auto& reply = record.reply;

    if (const auto status = parseReplyStatus (message, record.reply); status != 0)
        return status;

    // Set even when the slot is empty, unlike in parseNameReply, so the caller can still check
    // which preset was answered.
    value = reply.value;
    text = startsWithHighByte (reply) ? juce::String() : payloadText (reply, nameFieldBytes, false);
    return 0;
}

//==============================================================================
uint32_t ParamCodec::bitsOfFloat (float value) noexcept
{
    uint32_t bits = 0;
    static_assert (sizeof (value) == sizeof (bits), "the unit sends IEEE-754 single floats");
    // Copying the bytes keeps the bit pattern without a numeric conversion or an aliasing pointer
    // cast: 1.0f becomes 0x3F800000, not 1.
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float ParamCodec::floatOfBits (uint32_t bits) noexcept
{
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
