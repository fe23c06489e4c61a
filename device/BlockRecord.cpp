#include "device/BlockRecord.h"

BlockRecord::BlockRecord() = default;

BlockRecord::~BlockRecord() = default;

void BlockRecord::copyFrom (const BlockRecord& source)
{
    if (&source != this)
    {
        deviceId = source.deviceId;
        firmwareMajor = source.firmwareMajor;
        firmwareMinor = source.firmwareMinor;
        uuid = source.uuid;
        entryId = source.entryId;
        timestampName = source.timestampName;
        filePath = source.filePath;
        effectType = source.effectType;
        blockId = source.blockId;
        values = source.values;
        channelOnly = source.channelOnly;
        savedChannel = source.savedChannel;
        name = source.name;
        auxText = source.auxText;
        folder = source.folder;
        dataBlobs = source.dataBlobs;
        channelData = source.channelData;
    }

    modified = 1;
}

void BlockRecord::copyDataFrom (const BlockRecord* source)
{
    if (source == nullptr || source == this)
        return;

    dataBlobs = source->dataBlobs;
    channelData = source->channelData;
}

void BlockRecord::addDataBlob (const juce::MemoryBlock& bytes, bool markModified)
{
    dataBlobs.add (bytes);

    if (markModified)
        modified = 1;
}

void BlockRecord::setData (const juce::MemoryBlock& bytes)
{
    dataBlobs.clearQuick();
    dataBlobs.add (bytes);
    modified = 1;
}

void BlockRecord::addChannelData (uint16_t channel, const juce::MemoryBlock& bytes)
{
    BlockChannelData entry;
    entry.channel = channel;
    entry.data = bytes;
    channelData.add (entry);
}
