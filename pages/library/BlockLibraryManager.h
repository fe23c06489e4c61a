#pragma once

#include "device/BlockRecord.h"
#include "device/BlockLibraryLoader.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

class BlockLibraryFolderWalk;

/** A block (or one channel of it, -1 for the whole block) of the current preset that stands for a library entry. */
struct BlockLink
{
    uint16_t blockId = 0;
    int32_t channel = -1;
    uint16_t entryId = 0;
    uint8_t matches = 1;
};

/** A model whose block files the library accepts, from which firmware on, and whether their data must be converted. */
struct CompatibleDevice
{
    /** 0xFFFFFFFF ends a table given to addCompatibleDevices. */
    uint32_t deviceId = 0;
    int32_t minMajor = 0;
    int32_t minMinor = 0;
    uint8_t needsTranslation = 0;
};

/** Where a block file's settings come from: the model and firmware stored in its head. */
struct BlockFileHead
{
    uint32_t deviceId = 0;
    uint32_t firmwareMajor = 0;
    uint32_t firmwareMinor = 0;
};

/**
    The block library: the user's saved block settings, one BlockRecord per entry, each stored as one
    ".blk" file below the library folder (the BLOCKS_DEFS_DIR setting).

    It gives entries their ids, answers which entries exist for an effect type and by which name,
    adds and deletes them, reads the folder's files when the library is loaded (the device model's
    "Library Load" job, on its worker thread), writes modified entries back atomically, remembers
    which blocks of the current preset match which entry, and judges whether a file saved on another
    model or firmware may be loaded.

    Thread safety: every operation takes the library's lock, so the library's own loading thread may
    fill the entries while the pages use them. Code that walks `entries` or `links` directly holds
    getLock() while it does. File reading happens outside the lock; the lock is held only while lists
    change. A load costs time in proportion to the files it reads (at most maxEntries), never follows
    a link out of the library, and never holds up the unit's other jobs: it runs on its own thread
    and says when it has ended with a change message (on the message thread).
*/
class BlockLibraryManager : public BlockLibraryLoader,
                            public juce::ChangeBroadcaster
{
public:
    /** Entries of addCompatibleDevices tables end at this device id. */
    static constexpr uint32_t endOfTable = 0xFFFFFFFFu;

    /** The most entries a load reads: entry ids are 16 bits, 0 never handed out. */
    static constexpr int maxEntries = 65534;

    /** The most folders a load lists. */
    static constexpr int maxFolders = 65536;

    /** The most failures one load writes to the log; the rest are counted in one last line. */
    static constexpr int maxLoggedFailuresPerLoad = 200;

    BlockLibraryManager();
    ~BlockLibraryManager() override;

    //==============================================================================
    /**
        Sets the library folder (the BLOCKS_DEFS_DIR setting; the application sets it at start-up).
        Without a folder nothing is loaded or written.
    */
    void setLibraryFolder (const juce::File& newFolder);

    juce::File getLibraryFolder() const;

    /** The connected unit's identity: new entries are stamped with it and files are judged against it. */
    void setDeviceIdentity (uint16_t newDeviceId, uint8_t newFirmwareMajor, uint8_t newFirmwareMinor);

    /** Appends a copy of each table entry up to the one whose deviceId is endOfTable; a null table adds nothing. */
    void addCompatibleDevices (const CompatibleDevice* table);

    //==============================================================================
    /** Appends the uuid of every entry of that effect type, in natural name order ignoring case. */
    void getBlocksOfType (uint32_t effectType, juce::Array<juce::Uuid>& uuids) const;

    /** False when an entry of that effect type has exactly that name (letter case counts). */
    bool isNameFree (uint32_t effectType, const juce::String& name) const;

    /** The first entry of that effect type with exactly that name, or nullptr. Valid while the caller holds getLock(). */
    BlockRecord* getBlockByName (uint32_t effectType, const juce::String& name) const;

    /** The entry with that uuid, or nullptr. Valid while the caller holds getLock(). */
    BlockRecord* getBlockByUuid (const juce::Uuid& uuid) const;

    /** The entry with that entry id, or nullptr. Valid while the caller holds getLock(). */
    BlockRecord* getBlockByEntryId (uint16_t entryId) const;

    /**
        The work of the last load so far: entries indexed and new names tried. It grows in proportion
        to the files read, however many share a name (tests).
    */
    juce::int64 getLoadSteps() const;

    /** Hands out name + "(N)" with the lowest N that no entry of that effect type has; false when all are taken. */
    bool makeUniqueName (uint32_t effectType, const juce::String& name, juce::String& uniqueName) const;

    /**
        Takes ownership of record (nullptr is ignored), stamps it with the connected unit's identity,
        marks it modified, gives it the next entry id and appends it. Returns the entry id (0 when ignored).
    */
    uint16_t addBlock (std::unique_ptr<BlockRecord> record);

    /** addBlock for each record (the array is emptied), then writeBlockFiles. Message thread. */
    void addBlocksAndWrite (juce::OwnedArray<BlockRecord>& records);

    /**
        Removes the entry with that uuid, first deleting its file when asked to and it has one (a
        deletion that fails shows the "Library" warning). False when no entry has the uuid.
        Message thread (it may show a box).
    */
    bool deleteBlockFile (const juce::Uuid& uuid, bool deleteTheFile);

    //==============================================================================
    /**
        Starts a load: empties the entries and links, sets the next entry id to 1, clears errorsLogged
        and starts a walk of the library folder for "*.blk" files (none without a folder; see
        BlockLibraryFolderWalk). A load running on the library's thread is stopped first.
    */
    void beginLoad() override;

    /**
        beginLoad, then reads every file of the walk on the library's own thread (loadBlockFile)
        and sends a change message when done. Returns at once; any thread.
    */
    void startLoading() override;

    /** Whether a load started by startLoading is still reading. */
    bool isLoading() const;

    /** Waits until a load started by startLoading has ended; false when it has not within the time. */
    bool waitForLoad (int timeoutMs) const;

    /**
        Stops a load started by startLoading and waits for its thread (the entries read so far stay).
        A subclass that overrides checkCompatibility or translateBlockData calls it in its destructor.
    */
    void stopLoading();

    /**
        Takes the next file of the search and reads it (readBlockFile); hands out its full path when
        it loaded. False, reading nothing, without a library folder, a search or a further file. A
        file that an entry already stands for (saved while the load ran) is not read again.
    */
    bool loadBlockFile (juce::String& path, int& code) override;

    /**
        Reads one ".blk" file into a new entry, replacing an entry loaded from the same file once the
        new one has proved good. Returns the new entry id, or 0 with the code and the log line
        (path ": " message) in message, the line also written to "block_library.log".
    */
    uint16_t readBlockFile (const juce::File& file, int& code, juce::String& message);

    /**
        Writes every modified entry as a file (see BlockFileWriter), each atomically. A file that
        cannot be written shows the "Library Write" warning (one box after the other) and stays
        modified. Message thread.
    */
    void writeBlockFiles();

    //==============================================================================
    /** Remembers that (block, channel) matches the entry; a negative channel first forgets every link of the block. */
    void setBlockLink (uint16_t blockId, int32_t channel, uint16_t entryId);

    /** Forgets the first link of that block and channel. */
    void removeBlockLink (uint16_t blockId, int32_t channel);

    /** Forgets every link. */
    void clearBlockLinks();

    //==============================================================================
    /**
        Whether a file saved with head may be loaded for a block of effectType: 0, 7 (another model)
        or 8 (firmware); sets needsTranslation when its data must be converted first. The base rule
        looks the model up in the compatible devices. head may be nullptr (7).
    */
    virtual int checkCompatibility (const BlockFileHead* head, uint32_t effectType, bool& needsTranslation) const;

    /** Converts block data saved with another model or firmware: 0 when converted, 9 when it cannot be. The base leaves the data. */
    virtual int translateBlockData (const BlockFileHead& source, juce::MemoryBlock& data) const;

    /** The lock every operation takes; hold it while walking entries or links. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    //==============================================================================
    juce::OwnedArray<BlockRecord> entries;
    juce::OwnedArray<BlockLink> links;
    juce::Array<CompatibleDevice> compatibleDevices;

    /** Set to 1 whenever the entries change, so that the pages rebuild their lists. */
    uint16_t changed = 0;

    /** The id the next entry added gets; 1 after a load starts. */
    uint16_t nextEntryId = 1;

    /** Set when a file of the last load could not be read. */
    bool errorsLogged = false;

    /** The connected unit's model and firmware. */
    uint16_t deviceId = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;

    /** The name of the library log in the library folder. */
    static constexpr const char* logFileName = "block_library.log";

private:
    class LoadingThread;

    /**
        What a load looks up for every file it reads, so that each read costs the same however
        many came before: the names, paths and uuids of the entries. Rebuilt from the entries
        whenever their number differs from what it last saw (pages may add or remove entries
        meanwhile); it holds no pointers, so a stale one can at worst rename an entry needlessly.
    */
    struct LoadIndex
    {
        int entriesSeen = -1;
        std::unordered_map<juce::String, int> names; // effect type + "/" + name -> entries
        std::unordered_set<juce::String> paths;
        std::unordered_set<juce::String> uuids;
        std::unordered_map<juce::String, int> lastSuffix; // effect type + "/" + base name -> the last N handed out
    };

    static juce::String nameKey (uint32_t effectType, const juce::String& name);

    /** Shows the write failures from index on, each once the box before it has been dismissed. */
    static void showWriteFailures (const juce::StringArray& failures, int index);
    void updateLoadIndex();
    void indexEntry (const BlockRecord& entry);
    juce::String makeUniqueLoadedName (uint32_t effectType, const juce::String& name);
    uint16_t takeNextEntryId();
    std::unique_ptr<BlockRecord> removeEntry (int index);
    int checkAndConvert (BlockRecord& record) const;
    void logFailure (const juce::String& line);
    juce::File makeNewTarget (const BlockRecord& entry, const juce::String& timeSuffix, const juce::Array<juce::File>& takenThisPass) const;

    juce::CriticalSection lock;
    juce::File folder;
    std::unique_ptr<BlockLibraryFolderWalk> folderWalk;
    LoadIndex loadIndex;
    juce::int64 loadSteps = 0;
    std::unique_ptr<juce::FileLogger> log;
    int failuresThisLoad = 0;

    juce::CriticalSection loadingLock; // taken before lock, never while holding it
    std::unique_ptr<LoadingThread> loadingThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockLibraryManager)
};
