#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

struct ListReply;

/**
    One channel's data of a block record. For a block copied from the unit the key is a parameter
    id and the data the dump of the modifier attached to that parameter; in a block file the key is
    the channel (0 = A; noChannel for the channel records of version-1 files).
*/
struct BlockChannelData
{
    /** No channel number: what the channel records of version-1 files load as. */
    static constexpr uint16_t noChannel = 0xFFFF;

    /** 0 when made by the editor; as read from version-4 and version-5 files. */
    uint16_t reserved = 0;
    uint16_t channel = 0;
    juce::MemoryBlock data;
};

/**
    The editor's copy of one block's settings: a block or channel on the clipboard, a block library
    entry, the contents of a ".blk" block file (see BlockFileReader and BlockFileWriter).

    Plain data owned by whoever holds it (the library owns its entries); copied only through
    copyFrom. Not thread-safe.
*/
class BlockRecord
{
public:
    /** An empty record: numbers 0, texts and lists empty, not modified, timestampName set, a fresh random uuid. */
    BlockRecord();
    ~BlockRecord();

    /** Makes this record a full copy of source, every field and list, then marks it modified. */
    void copyFrom (const BlockRecord& source);

    /** Replaces the data blobs and channel data by copies of source's; nullptr leaves them. Does not touch modified. */
    void copyDataFrom (const BlockRecord* source);

    /** Appends a copy of bytes as a data blob; marks the record modified when markModified is set. */
    void addDataBlob (const juce::MemoryBlock& bytes, bool markModified);

    /** Makes bytes (the block's dump) the record's only blob, and marks the record modified. */
    void setData (const juce::MemoryBlock& bytes);

    /** Appends {reserved 0, channel, a copy of bytes} to the channel data. Does not touch modified. */
    void addChannelData (uint16_t channel, const juce::MemoryBlock& bytes);

    /**
        Whether the block's data (the first blob) is exactly one whole list of this model byte and
        nothing else: its header, its data messages and its end message, as many values as the
        header counts. The list is written to out only then.
    */
    bool holdsOneBlockList (uint8_t model, ListReply& out) const;

    //==============================================================================
    /** The model id of the unit whose settings these are (18 the Ostra). */
    uint16_t deviceId = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;

    /** Identifies a library entry for the life of the program; stored in the file. */
    juce::Uuid uuid;

    /** The library entry id (1 and up) once the record is a library entry; 0 before. */
    uint16_t entryId = 0;

    /** The record differs from its file: the library writes only modified records. */
    uint8_t modified = 0;

    /** A file name made for the record gets the "_YYYYMMDD_HHMMSS" suffix. */
    uint8_t timestampName = 1;

    /** Full path of the record's ".blk" file; empty when it has none. */
    juce::String filePath;

    /** The effect type (0 to 58) of the block kind. */
    uint32_t effectType = 0;

    /** The unit's block id the data was read from; not stored in files. */
    uint16_t blockId = 0;

    /** Carried by version-5 files and written back as read. */
    juce::Array<uint32_t> values;

    /** The record holds only one channel of the block: savedChannel (0 = A). */
    uint8_t channelOnly = 0;
    uint32_t savedChannel = 0;

    juce::String name;

    /** A second text stored in every file version and written back as read. */
    juce::String auxText;

    /** The library sub-folder a new file goes to; empty: the effect type's folder. Not stored in files. */
    juce::String folder;

    /** The block's data as the unit returned it; the first blob is the block's dump. */
    juce::Array<juce::MemoryBlock> dataBlobs;

    /** The data of the block's channels (or, on the clipboard, of its modifiers), in order. */
    juce::Array<BlockChannelData> channelData;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockRecord)
};
