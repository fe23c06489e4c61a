#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The data of one channel of a block, as the unit returned it. */
struct BlockChannelData
{
    uint16_t reserved = 0;
    /** 0 = channel A; 65535 = no channel. */
    uint16_t channel = 0;
    juce::MemoryBlock data;
};

/**
    The editor's copy of one block's settings: a block or channel on the clipboard, a block library
    entry, the contents of a block file.

    So far only what the device model's clipboards need: the block's kind and id, its data blobs and
    channel data, the one-channel marks and the modified flag, and a full copy. The identity fields,
    names and the block file format come with the block library.

    Plain data owned by whoever holds it; copied only through copyFrom. Not thread-safe.
*/
class BlockRecord
{
public:
    /** An empty record: no blobs, no channel data, every flag 0. */
    BlockRecord();
    ~BlockRecord();

    /** Makes this record a full copy of source, every field and list. */
    void copyFrom (const BlockRecord& source);

    /** The effect type (0 to 58) of the block kind. */
    uint32_t effectType = 0;

    /** The unit's block id the data was read from. */
    uint16_t blockId = 0;

    /** The record differs from its file. */
    uint8_t modified = 0;

    /** The record holds only one channel of the block: savedChannel (0 = A). */
    uint8_t channelOnly = 0;
    uint32_t savedChannel = 0;

    /** The block's data as the unit returned it; the first blob is the block's dump. */
    juce::Array<juce::MemoryBlock> dataBlobs;

    /** One entry per channel of the block. */
    juce::Array<BlockChannelData> channelData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockRecord)
};
