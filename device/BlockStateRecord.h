#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct ParamMessageHalf;

/**
    The unit's state of one block: the 80-byte payload of its reply to request 1 (a = block id),
    kept exactly as the unit sent it (numbers little-endian).

    Layout: block id (u32, offset 0), effect type in the block-type tables' numbering (4),
    instance index from 0 (8), an unread word (12), current channel from 0 (16), bypass (20; 0
    engaged), number of channels (24), number of parameters (28), 32 unread bytes (32), the
    short name (8 bytes ended by a 0 byte, 64), global block number (72; 0 none), and the flag that
    keeps the block out of a scene's bypass-all and engage-all (76).

    The numbers are the unit's and are not checked here: whoever uses one as a count or an index
    bounds it first. The unread fields travel on unchanged. A default record is all zero (block 0).
    A plain value; whoever shares one between threads guards it (the device model with its
    block-table lock).
*/
class BlockStateRecord
{
public:
    static constexpr int numBytes = 80;
    static constexpr int shortNameBytes = 8;

    /** An all-zero record. */
    BlockStateRecord() = default;

    /**
        The record from the unpacked payload of a request-1 reply. A payload shorter than 80 bytes
        (or no data) gives nothing; of a longer one only the first 80 bytes are taken.
    */
    static std::optional<BlockStateRecord> fromPayload (const uint8_t* data, size_t size);

    /**
        The record from a parsed reply half: nothing when the unit reported an error (a non-zero flag),
        when the length does not fit the half's payload, or when the payload is too short (fromPayload).
    */
    static std::optional<BlockStateRecord> fromReply (const ParamMessageHalf& reply);

    /** The 80 bytes as the unit sends them. */
    const std::array<uint8_t, numBytes>& getBytes() const noexcept { return bytes; }

    //==============================================================================
    uint32_t getBlockId() const noexcept;
    void setBlockId (uint32_t blockId) noexcept;

    uint32_t getEffectType() const noexcept;
    void setEffectType (uint32_t effectType) noexcept;

    /** The block's instance within its effect type, from 0 (shown as index + 1). */
    uint32_t getInstanceIndex() const noexcept;
    void setInstanceIndex (uint32_t index) noexcept;

    /** The current channel, from 0 (channel "A"). */
    uint32_t getChannel() const noexcept;
    void setChannel (uint32_t channel) noexcept;

    /** The bypass word as sent: 0 engaged, any other value bypassed. */
    uint32_t getBypassState() const noexcept;
    bool isBypassed() const noexcept { return getBypassState() != 0; }
    void setBypassState (uint32_t state) noexcept;

    uint32_t getNumChannels() const noexcept;
    void setNumChannels (uint32_t numChannels) noexcept;

    uint32_t getNumParameters() const noexcept;
    void setNumParameters (uint32_t numParameters) noexcept;

    /** The short name as the unit reports it: up to its 0 byte and never past its 8 bytes; bytes of 0x80 or above shown as blanks. */
    juce::String getShortName() const;

    /** Writes at most 7 characters and a 0 byte; characters outside 7-bit ASCII become blanks. */
    void setShortName (const juce::String& name);

    /** The global block the block is linked to: n of 1 or more, or 0 for none. */
    uint32_t getGlobalBlockNumber() const noexcept;

    /**
        True when the block is linked to a global block. The word 0xFFFFFFFF (-1) counts as no link
        as well, because the block library marks its tiles with it.
    */
    bool isLinkedToGlobalBlock() const noexcept;
    void setGlobalBlockNumber (uint32_t number) noexcept;

    /** The flag at offset 76 as sent; not 0: a scene's bypass-all and engage-all leave the block alone. */
    uint32_t getSceneBypassAllFlag() const noexcept;
    bool isSkippedBySceneBypassAll() const noexcept { return getSceneBypassAllFlag() != 0; }
    void setSceneBypassAllFlag (uint32_t flag) noexcept;

    bool operator== (const BlockStateRecord& other) const noexcept { return bytes == other.bytes; }
    bool operator!= (const BlockStateRecord& other) const noexcept { return bytes != other.bytes; }

    //==============================================================================
    static constexpr int blockIdOffset = 0;
    static constexpr int effectTypeOffset = 4;
    static constexpr int instanceIndexOffset = 8;
    static constexpr int channelOffset = 16;
    static constexpr int bypassOffset = 20;
    static constexpr int numChannelsOffset = 24;
    static constexpr int numParametersOffset = 28;
    static constexpr int shortNameOffset = 64;
    static constexpr int globalBlockOffset = 72;
    static constexpr int sceneBypassAllFlagOffset = 76;

private:
    std::array<uint8_t, numBytes> bytes {};

    static_assert (shortNameOffset + shortNameBytes == globalBlockOffset, "the short name ends where the global block number begins");
    static_assert (sceneBypassAllFlagOffset + 4 == numBytes, "the flag ends the record");
};
