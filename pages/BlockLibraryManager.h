#pragma once

#include "pages/BlockRecord.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** A block (or one channel of it, -1 for the whole block) of the current preset that stands for a library entry. */
struct BlockLink
{
    uint16_t blockId = 0;
    int32_t channel = -1;
    uint16_t entryId = 0;
    uint8_t matches = 1;
};

/**
    The block library: the block files of the library folder, read into records.

    So far only what the "Library Load" job of the device model needs: the entries, the block links,
    the library folder and the recursive search of it that loadBlockFile walks. Decoding block files,
    names, saving and compatibility checks come with the library's own pages; until then a file
    loads as an entry that holds the file's bytes as its data.

    The "Library Load" job rebuilds the lists on the device model's worker thread while the
    operation runs; the pages read them only once it has ended.
*/
class BlockLibraryManager
{
public:
    /** A file larger than this is not a block file: it is passed over and counted as an error. */
    static constexpr int64_t maxBlockFileBytes = 1 << 20;

    /** A unit whose block files the library takes: model byte, firmware major and minor version, a flag. */
    struct CompatibleDevice
    {
        int32_t model = 0;
        int32_t firmwareMajor = 0;
        int32_t firmwareMinor = 0;
        int32_t flag = 0;
    };

    /** The model value that ends a table of compatible devices. */
    static constexpr int32_t endOfDeviceTable = -1;

    BlockLibraryManager();
    ~BlockLibraryManager();

    /** Appends a copy of each entry of a table ended by the model endOfDeviceTable; a null table adds nothing. */
    void addCompatibleDevices (const CompatibleDevice* table);

    /** The units the library takes block files from, in the order they were added. */
    juce::Array<CompatibleDevice> compatibleDevices;

    void setLibraryFolder (const juce::File& newFolder);
    juce::File getLibraryFolder() const;

    /**
        Replaces the folder search by a recursive search of the library folder for files ending in
        ".blk"; without a folder (or with one that does not exist) there is no search afterwards.
    */
    void startFolderSearch();

    /**
        Takes the next file of the search and loads it into the library, handing out its full path
        and code 0. A file that cannot be read is passed over (with errorsLogged set) and the next one
        tried. False, loading nothing, when there is no search or no further file.
    */
    bool loadBlockFile (juce::String& path, int& code);

    juce::OwnedArray<BlockRecord> entries;
    juce::OwnedArray<BlockLink> links;

    /** Set to 1 whenever the entries change, so that the pages rebuild their lists. */
    uint16_t changed = 0;

    /** The id the next entry added gets; 1 after a load starts. */
    uint32_t nextEntryId = 1;

    /** Set when a file of the last load could not be read. */
    bool errorsLogged = false;

private:
    juce::File folder;
    std::unique_ptr<juce::RangedDirectoryIterator> folderSearch;
    juce::RangedDirectoryIterator folderSearchEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockLibraryManager)
};
