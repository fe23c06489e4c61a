/*
 * Fills and copies block records: setData replaces the blob list, addChannelData only ever
 * appends.
 */
#include "pages/BlockRecord.h"

BlockRecord::BlockRecord() = default;

BlockRecord::~BlockRecord() = default;

void BlockRecord::copyFrom (const BlockRecord& source)
{
    if (&source == this)
        return;

    effectType = source.effectType;
    blockId = source.blockId;
    modified = source.modified;
    channelOnly = source.channelOnly;
    savedChannel = source.savedChannel;
    dataBlobs = source.dataBlobs;
    channelData = source.channelData;
}

void BlockRecord::setData (const juce::MemoryBlock& bytes)
{
    // bytes must not refer to a blob of this record, as clearing destroys those before the copy is
    // taken.
    dataBlobs.clearQuick();
    dataBlobs.add (bytes);
    modified = 1;
}

void BlockRecord::addChannelData (uint16_t paramId, const juce::MemoryBlock& bytes)
{
    BlockChannelData entry;
    entry.channel = paramId;
    entry.data = bytes;
    channelData.add (entry);
}
