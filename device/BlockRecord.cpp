/*
 * Holds one block's settings as a value that is copied, filled and checked here. Data reaches
 * dataBlobs through setData, which replaces, or addDataBlob, which appends, while addChannelData
 * fills a separate list. Only the first blob is judged by holdsOneBlockList, so the order of
 * adding matters. Changes to modified differ from method to method, so a caller relying on that
 * mark must know which one it used.
 */
#include "device/BlockRecord.h"

#include "comm/SysExTransfers.h"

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

    // Set last and outside the self-check, so source's own mark is not taken over and even a
    // self-copy marks the record.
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

bool BlockRecord::holdsOneBlockList (uint8_t model, ListReply& out) const
{
    if (dataBlobs.isEmpty())
        return false;

    const auto& blob = dataBlobs.getReference (0);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    const auto size = blob.getSize();
    // Counted from each 0xF0, so a message starting at index 10 has its model byte at 14; a stream
    // ending before that is refused.
    constexpr size_t modelByteIndex = 4;

    // Every message of the stream is this model's (the list parser takes any model's).
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] == 0xF0 && (i + modelByteIndex >= size || bytes[i + modelByteIndex] != (model & 0x7F)))
            return false;

    // Parsed into a local so that a failed parse leaves out untouched.
    ListReply list;

    if (size == 0 || bytes[0] != 0xF0 || ! SysExCodec::parseFunction74Stream (bytes, size, list))
        return false;

    out = std::move (list);
    return true;
}
