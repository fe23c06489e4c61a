#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <limits>

/** The result of a function-0x64 acknowledgement: the acknowledged function and the unit's result (0 accepted). */
struct AckRecord
{
    uint8_t function = 0;
    uint8_t result = 0;
};

/**
    Walks a stream of stored SysEx bytes message by message (see SysExCodec::initStreamSplitter
    and SysExCodec::nextStreamMessage). Callers read messageCount directly for progress.
*/
struct SysExStreamSplitter
{
    uint8_t header[5] = {};
    int headerLength = 0;
    juce::MemoryBlock data;
    uint32_t messageCount = 0;
    uint32_t readPosition = 0;
};

/**
    The SysEx frame of the unit's protocol and its value packings.

    Every message is F0 00 01 74, a model byte, a function byte, the payload, a checksum
    (XOR of every earlier byte, AND 0x7F) and F7. Values inside a payload are cut into
    7-bit groups. These functions keep no state except currentModel and may be called
    from any thread.
*/
namespace SysExCodec
{
    /** Model bytes of the units that speak this protocol. */
    enum Model : uint8_t
    {
        modelVarnexTrio = 0x10,
        modelPell = 0x11,
        modelOstra = 0x12,
        modelRudd = 0x14,
        modelQuillo = 0x15,
        modelProbe = 0x7F,
        modelAny = 254,       // splitter wildcard: any model byte
        modelAnyHeader = 255  // splitter wildcard: any F0 at all
    };

    enum Function : uint8_t
    {
        functionParameter = 0x01,
        functionAck = 0x64
    };

    /** Largest number of unpacked payload bytes a function-0x01 message carries. */
    constexpr int maxPayloadBytes = 1024;

    /**
        The model byte written by every builder that is not handed one: initially 3, set to the
        connected unit's model byte. Atomic because the message thread, the engine and the job
        threads build messages while the device finder or the device manager may set it.
    */
    extern std::atomic<uint8_t> currentModel;

    /** The manufacturer id that follows F0 in every frame. */
    constexpr uint8_t manufacturerId[3] = { 0x00, 0x01, 0x74 };

    /**
        Replaces target with a copy of source. JUCE 7.0.5's move assignment of juce::MidiMessage
        does not free the storage of a long message it replaces, so code that may replace a long
        message copies instead of moving.
    */
    void assignMessage (juce::MidiMessage& target, const juce::MidiMessage& source);

    /** Builds the frame around length payload bytes (each already 0..0x7F) and replaces out with it. */
    void buildFrame (juce::MidiMessage& out, int function, const uint8_t* payload, int length, uint8_t model);

    /** The checksum of bytes [0, count): their XOR, AND 0x7F. */
    uint8_t checksum (const uint8_t* bytes, int count) noexcept;

    /** OR of (byte[offset + i] AND 0x7F) << 7i for i < count (at most 5); 0 when out of range. */
    uint32_t decode7BitInt (const juce::MidiMessage& message, int offset, int count);

    /** The same as decode7BitInt on raw bytes; 0 when the groups do not all lie within size. */
    uint32_t decode7BitInt (const uint8_t* bytes, int size, int offset, int count) noexcept;

    /** Writes value as count (1..5) low-first 7-bit groups at out. */
    void encode7BitInt (uint32_t value, uint8_t* out, int count) noexcept;

    /** A 16-bit word as three bytes: bits 0-6, 7-13, 14-15. */
    void encodeWordTriple (uint16_t word, uint8_t* out) noexcept;
    uint16_t decodeWordTriple (const uint8_t* in) noexcept;

    /** The number of message bytes that n data bytes take as a bit stream: (8n + 6) / 7. */
    constexpr int bitStreamLength (int n) noexcept { return n <= 0 ? 0 : (8 * n + 6) / 7; }

    /** Packs n bytes as a bit stream, most significant bit first; writes bitStreamLength (n) bytes. */
    void packBitStream (const uint8_t* in, int n, uint8_t* out) noexcept;

    /**
        Unpacks n bytes from a bit stream of available message bytes; groups beyond available read as 0.
        Reads at most bitStreamLength (n) groups and writes exactly n bytes.
    */
    void unpackBitStream (const uint8_t* in, int available, uint8_t* out, int n) noexcept;

    /** True for a function-0x64 acknowledgement of at least 8 bytes; fills out. */
    bool parseAck (const juce::MidiMessage& message, AckRecord& out);

    /**
        Starts a splitter on a copy of the data; model 255 any F0, 254 any model. Counts into
        messageCount the messages nextStreamMessage will yield. False when data is null.
    */
    bool initStreamSplitter (SysExStreamSplitter& splitter, const void* data, size_t size, uint8_t model);

    /**
        Appends the next message to out (out is not cleared first) and returns true, or returns
        false at the end of the stream. A message runs from its header to its F7; bytes between
        messages belong to none of them and are skipped, so each counted header yields exactly one
        message. A message without an F7 runs up to the next header or the end of the data.
        A header with nothing after it, or with another header straight after it, is no message.
    */
    bool nextStreamMessage (SysExStreamSplitter& splitter, juce::MemoryBlock& out);

    /**
        Cuts the data at every header F0 00 01 74 model [function] (function 255: any) and appends
        the pieces: each runs from its header to the next one; bytes before the first header form a
        first piece of their own. Appends nothing for null or empty data. At most maxPieces are
        appended; the last runs from its header to the next one all the same, and the rest of the
        data is not looked at.
    */
    void splitMessages (const void* data, size_t size, uint8_t function, uint8_t model,
                        juce::OwnedArray<juce::MemoryBlock>& pieces, int maxPieces = std::numeric_limits<int>::max());

    /** The index of the first occurrence of pattern in buffer, or -1 (also for null or empty arguments). */
    int findBytes (const uint8_t* buffer, int bufferLength, const uint8_t* pattern, int patternLength);
}
