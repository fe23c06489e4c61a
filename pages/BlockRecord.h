#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One keyed extra blob of a block, as the unit returned it. For a block copied from the unit the key
    is a parameter id and the data the dump of the modifier attached to that parameter.
*/
struct BlockChannelData
{
    uint16_t reserved = 0;
    /** The key: the parameter id the modifier acts on. */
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

    /** Makes bytes (the block's dump) the record's only blob, and marks the record modified. */
    void setData (const juce::MemoryBlock& bytes);

    /** Appends the dump of the modifier attached to parameter paramId (as the key of a channelData entry). */
    void addChannelData (uint16_t paramId, const juce::MemoryBlock& bytes);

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

    /** The keyed extra blobs: the dumps of the block's modifiers, in the order they were read. */
    juce::Array<BlockChannelData> channelData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockRecord)
};
