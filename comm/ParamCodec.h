#pragma once

#include "comm/SysExCodec.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/**
    One half of a function-0x01 message: the request the owner sends, or the reply it received.

    requestId, a, b, flag and length travel as 14 bits; value travels as 32 bits (an integer or the
    bits of a float). Only the first length bytes of payload are in use, and length never exceeds
    SysExCodec::maxPayloadBytes.
*/
struct ParamMessageHalf
{
    uint32_t requestId = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t value = 0;
    uint32_t flag = 0;
    uint32_t length = 0;
    uint8_t payload[SysExCodec::maxPayloadBytes] = {};
};

/** The request half and the reply half of an owner's function-0x01 traffic, reused for every message. */
struct ParamMessageRecord
{
    ParamMessageHalf request;
    ParamMessageHalf reply;
};

/**
    The function-0x01 encoder and decoder with the owner's record.

    A function-0x01 message is a frame whose payload is 15 fixed bytes (request id, a, b, value,
    flag, length) followed by the payload bytes packed as a bit stream. The request builders fill
    only the fields they use: every other field keeps what the record held from the previous
    message built with this codec, as the unit expects.

    Each owner (the device manager, each device job thread, each page's device mixin) has its own
    codec and uses it from one thread at a time. parse may be called from any thread.
*/
class ParamCodec
{
public:
    /**
        Request ids of the function-0x01 requests the editor sends, on the models that take them by
        id (16, 17 and 18); the fixed-request builders below send 0 on the others. The other layers
        take these ids from here.
    */
    enum RequestId : uint32_t
    {
        requestBlockState = 1,
        requestSetValue = 9,
        requestClearValue = 15,
        requestSetBypass = 18,
        requestToggleBypass = 20,
        requestSetChannel = 22,
        requestChannel = 23,
        requestValueAndText = 26,
        requestWholeValue = 27,
        requestParamDefinition = 28,
        requestValueName = 31,
        requestSceneChange = 36,
        requestCurrentScene = 37,
        requestPresetSave = 38,
        requestPresetChange = 39,
        requestPresetName = 40,
        requestReadPresetName = 42,
        requestSceneName = 43,
        requestBlockList = 46,
        requestGridPosition = 48,
        requestBlockInsert = 50,
        requestBlockDelete = 51,
        requestBlockReset = 52,
        requestBlockConnect = 53,
        requestBlockMove = 54,
        requestModifierId = 57,
        requestAttachModifier = 58,
        requestCabinetName = 75,
        requestChannelCopy = 78,
        requestSceneCopy = 79,
        requestSetNormalised = 82,
        requestAskSceneChannel = 88,
        requestAskSceneBypass = 90,
        requestExtendedBlockQuery = 176 // with parameter 16301 on an amp block, also its channel's soft reset
    };

    /** Request ids that differ by model, indexed by model byte - 16 (models 16, 17, 18). */
    static constexpr uint32_t blockSwapRequestIds[3] = {122, 122, 129};
    static constexpr uint32_t modelRequestIds[3] = {104, 159, 164};

    /** Bytes before the bit stream in a function-0x01 payload. */
    static constexpr int fixedPayloadBytes = 15;

    /** Returned by the reply parsers for a message that is not a function-0x01 reply at all. */
    static constexpr uint32_t malformedReply = 0xFFFFFFFFu;

    /** A codec with a zeroed record, writing the given model byte into every message it builds. */
    explicit ParamCodec (uint8_t modelByte = SysExCodec::modelVarnexTrio) noexcept;

    /** The owner's copy of the unit's model byte, written into byte 4 of every message built here. */
    uint8_t model;

    /** The request and reply halves; the builders write the request half, the parsers the reply half. */
    ParamMessageRecord record;

    //==============================================================================
    /**
        Packs a half into a function-0x01 message with this codec's model byte. A length above
        SysExCodec::maxPayloadBytes is sent as that maximum.
    */
    void build (juce::MidiMessage& out, const ParamMessageHalf& half) const;

    /**
        Unpacks a function-0x01 message into reply. Returns false, leaving reply as it was, unless the
        message starts with F0, is at least 22 bytes long and has function 0x01 (model and checksum
        are not examined), and unless it holds every payload group its length field announces: a
        length above SysExCodec::maxPayloadBytes, or a message cut short, is malformed.
    */
    static bool parse (const juce::MidiMessage& message, ParamMessageHalf& reply);

    /**
        Whether a message is the answer to request: the unit echoes a request's a and b (and, for the
        requests that name an item by it, the value, when withValue) in its answer; a and b travel
        as 14 bits. Messages that do not parse never match.
    */
    static std::function<bool (const juce::MidiMessage&)> makeEchoFilter (const ParamMessageHalf& request, bool withValue);

    /** The bits of a float as a value field carries them (the unit sends IEEE-754 single floats). */
    static uint32_t bitsOfFloat (float value) noexcept;

    /** The float whose bits a value field carries. */
    static float floatOfBits (uint32_t bits) noexcept;

    //==============================================================================
    // Request builders: each fills the request half's fields it uses and builds the message.
    // On models other than 16, 17 and 18 they send request id 0.

    void buildSceneChange (juce::MidiMessage& out, uint32_t scene);
    void buildPresetSave (juce::MidiMessage& out, uint32_t presetNumber);
    void buildPresetChange (juce::MidiMessage& out, uint32_t presetNumber);

    /** Sends the name as a 32-byte blank-padded field; b and value keep their previous values. */
    void buildPresetName (juce::MidiMessage& out, const juce::String& name);

    /** Sends the name as a 32-byte blank-padded field; value keeps its previous value. */
    void buildSceneName (juce::MidiMessage& out, uint32_t scene, const juce::String& name);

    void buildGridPosition (juce::MidiMessage& out, uint32_t position);

    /** value keeps its previous value. */
    void buildBlockInsert (juce::MidiMessage& out, uint32_t blockId);

    /** value keeps its previous value. */
    void buildBlockDelete (juce::MidiMessage& out);

    /** value keeps its previous value. */
    void buildBlockReset (juce::MidiMessage& out, uint32_t blockId);

    void buildBlockMove (juce::MidiMessage& out, uint32_t value);

    /** Sends the three bytes as the payload; value keeps its previous value. */
    void buildBlockSwap (juce::MidiMessage& out, uint32_t blockId, uint8_t first, uint8_t second, uint8_t third);

    void buildSetBypass (juce::MidiMessage& out, uint32_t blockId, uint32_t state);

    /** value keeps its previous value. */
    void buildToggleBypass (juce::MidiMessage& out, uint32_t blockId);

    void buildSetChannel (juce::MidiMessage& out, uint32_t blockId, uint32_t channel);

    /** Sends the two bytes as the payload; value keeps its previous value. */
    void buildChannelCopy (juce::MidiMessage& out, uint32_t blockId, uint8_t first, uint8_t second);

    /** b keeps its previous value. */
    void buildModelRequest (juce::MidiMessage& out, uint32_t value);

    //==============================================================================
    // Reply parsers: each parses the message into the reply half and returns the reply's flag.
    // 0 means the outputs were set; the unit's error code (or malformedReply for a message that
    // could not be parsed) means the outputs were left untouched.

    /** a, b, the value as a float and the reply text (at most 31 Latin-1 characters). */
    uint32_t parseParameterReply (const juce::MidiMessage& message, uint32_t& a, uint32_t& b,
                                  float& value, juce::String& text);

    /** a, b and the value text (at most 32 characters, bytes above 0x7F as blanks; empty when longer). */
    uint32_t parseValueTextReply (const juce::MidiMessage& message, uint32_t& a, uint32_t& b, juce::String& text);

    /**
        A name (at most 31 characters, bytes above 0x7F as blanks) and the reply's value. A name whose
        first byte is above 0x7F marks an empty slot: text becomes empty and value is not set.
    */
    uint32_t parseNameReply (const juce::MidiMessage& message, juce::String& text, uint32_t& value);

    /**
        A preset name (at most 32 Latin-1 characters) and the preset number the reply's value
        carries (the unit echoes the number it was asked for), so that a late answer to another
        preset's request can be told apart.
    */
    uint32_t parsePresetNameReply (const juce::MidiMessage& message, uint32_t& value, juce::String& text);

private:
    bool takesRequestIds() const noexcept;
    uint32_t requestIdFor (uint32_t id) const noexcept;
    uint32_t requestIdFrom (const uint32_t (&idsByModel)[3]) const noexcept;
    void setNamePayload (const juce::String& name);
    void buildCommand (juce::MidiMessage& out, uint32_t id, uint32_t a, uint32_t b);
    void buildCommand (juce::MidiMessage& out, uint32_t id, uint32_t a, uint32_t b, uint32_t value);
};
