/*
 * Keeps the library's block records in memory, finds them by type, name, uuid or entry id, and
 * loads files on a background thread. startLoading prepares a load and starts a LoadingThread,
 * which calls loadBlockFile until it returns false or the thread is told to stop. Two locks divide
 * the state: loadingLock guards the thread object, and lock guards the records, links, compatible
 * devices and device identity. addBlocksAndWrite passes new records through addBlock, which stamps
 * them with the identity and an entry id, and then calls writeBlockFiles.
 */
#include "pages/library/BlockLibraryManager.h"

#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockLibraryFolderWalk.h"

#include <algorithm>
#include <unordered_set>

/** Reads the files of a load begun before it starts, and says when it has ended. */
class BlockLibraryManager::LoadingThread : public juce::Thread
{
public:
    explicit LoadingThread (BlockLibraryManager& libraryToFill)
        : juce::Thread ("Block library load"), library (libraryToFill)
    {
    }

    // It looks at the exit request between files: it is waited for, never killed.
    ~LoadingThread() override { stopThread (-1); }

    bool waitForEnd (int timeoutMs) const { return ended.wait (timeoutMs); }

private:
    void run() override
    {
        juce::String path;
        int code = 0;

        while (! threadShouldExit() && library.loadBlockFile (path, code))
        {
        }

        // Signalled after a stop request as well, so a waiter is released either way. It comes
        // before the change message so that a listener calling isLoading finds the load ended.
        ended.signal();
        library.sendChangeMessage();
    }

    BlockLibraryManager& library;
    // Manual reset: once signalled it stays so, and repeated calls of isLoading or waitForLoad do
    // not use the signal up.
    juce::WaitableEvent ended { true };
};

BlockLibraryManager::BlockLibraryManager() = default;

BlockLibraryManager::~BlockLibraryManager()
{
    // The thread works on this object through a reference, so it must have ended before the
    // members are destroyed.
    stopLoading();
}

//==============================================================================
void BlockLibraryManager::startLoading()
{
    const juce::ScopedLock sl (loadingLock);
    beginLoad();
    // Assigning over an earlier thread object destroys it, which waits for its run to end before
    // the new thread starts.
    loadingThread = std::make_unique<LoadingThread> (*this);
    loadingThread->startThread();
}

bool BlockLibraryManager::isLoading() const
{
    const juce::ScopedLock sl (loadingLock);
    // A timeout of 0 only looks at the event and does not wait.
    return loadingThread != nullptr && ! loadingThread->waitForEnd (0);
}

bool BlockLibraryManager::waitForLoad (int timeoutMs) const
{
    // Held during the whole wait, which keeps the thread object alive but also makes startLoading,
    // stopLoading and isLoading on other threads wait up to timeoutMs.
    const juce::ScopedLock sl (loadingLock);
    return loadingThread == nullptr || loadingThread->waitForEnd (timeoutMs);
}

void BlockLibraryManager::stopLoading()
{
    const juce::ScopedLock sl (loadingLock);
    // Destroying the thread waits without a limit until the file being loaded is done.
    loadingThread.reset();
}

//==============================================================================
void BlockLibraryManager::setLibraryFolder (const juce::File& newFolder)
{
    const juce::ScopedLock sl (lock);
    folder = newFolder;
}

juce::File BlockLibraryManager::getLibraryFolder() const
{
    const juce::ScopedLock sl (lock);
    return folder;
}

void BlockLibraryManager::setDeviceIdentity (uint16_t newDeviceId, uint8_t newFirmwareMajor, uint8_t newFirmwareMinor)
{
    const juce::ScopedLock sl (lock);
    deviceId = newDeviceId;
    firmwareMajor = newFirmwareMajor;
    firmwareMinor = newFirmwareMinor;
}

void BlockLibraryManager::addCompatibleDevices (const CompatibleDevice* table)
{
    const juce::ScopedLock sl (lock);

    // The table has no count: it must end with an entry whose deviceId is endOfTable. A null table
    // adds nothing, and repeated calls append.
    for (; table != nullptr && table->deviceId != endOfTable; ++table)
        compatibleDevices.add (*table);
}

//==============================================================================
void BlockLibraryManager::getBlocksOfType (uint32_t effectType, juce::Array<juce::Uuid>& uuids) const
{
    // Adds to uuids without clearing it. Names sort naturally and without regard to case, so "Amp
    // 2" comes before "Amp 10".
    const juce::ScopedLock sl (lock);
    std::vector<const BlockRecord*> sorted;

    for (const auto* entry : entries)
        if (entry->effectType == effectType)
            sorted.push_back (entry);

    // Stable, so that equal names keep their library order.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const BlockRecord* a, const BlockRecord* b)
                      { return a->name.compareNatural (b->name, false) < 0; });

    for (const auto* entry : sorted)
        uuids.add (entry->uuid);
}

bool BlockLibraryManager::isNameFree (uint32_t effectType, const juce::String& name) const
{
    return getBlockByName (effectType, name) == nullptr;
}

// The name must match exactly, case included. The record stays owned by the library and the lock
// is released on return, so the pointer is valid only while the entry exists.
BlockRecord* BlockLibraryManager::getBlockByName (uint32_t effectType, const juce::String& name) const
{
    const juce::ScopedLock sl (lock);

    for (auto* entry : entries)
        if (entry->effectType == effectType && entry->name == name)
            return entry;

    return nullptr;
}

BlockRecord* BlockLibraryManager::getBlockByUuid (const juce::Uuid& uuid) const
{
    const juce::ScopedLock sl (lock);

    for (auto* entry : entries)
        if (entry->uuid == uuid)
            return entry;

    return nullptr;
}

BlockRecord* BlockLibraryManager::getBlockByEntryId (uint16_t entryId) const
{
    const juce::ScopedLock sl (lock);

    // An entryId of 0 matches nothing, even an entry that itself holds 0.
    for (auto* entry : entries)
        if (entryId != 0 && entry->entryId == entryId)
            return entry;

    return nullptr;
}

// Adds a number even when the plain name is free: "Lead" gives "Lead(1)", or "Lead(2)" if that is
// taken within the same effect type. uniqueName is written only on success.
bool BlockLibraryManager::makeUniqueName (uint32_t effectType, const juce::String& name, juce::String& uniqueName) const
{
    const juce::ScopedLock sl (lock);
    std::unordered_set<juce::String> taken;

    for (const auto* entry : entries)
        if (entry->effectType == effectType)
            taken.insert (entry->name);

    // Only as many candidates as there are entries can be taken, so this ends long before the limit.
    for (int n = 1; n < 2147483647; ++n)
    {
        const auto candidate = name + "(" + juce::String (n) + ")";

        if (taken.count (candidate) == 0)
        {
            uniqueName = candidate;
            return true;
        }
    }

    return false;
}

// Takes no lock itself; addBlock calls it with the lock held. After 65535 the next id is 1.
uint16_t BlockLibraryManager::takeNextEntryId()
{
    const auto id = nextEntryId;
    nextEntryId = (uint16_t) (nextEntryId == 0xFFFF ? 1 : nextEntryId + 1); // 0 is never handed out
    return id;
}

void BlockLibraryManager::addBlocksAndWrite (juce::OwnedArray<BlockRecord>& records)
{
    // Taking from the front keeps the records in their order, and the caller's array ends up
    // empty.
    while (! records.isEmpty())
        addBlock (std::unique_ptr<BlockRecord> (records.removeAndReturn (0)));

    writeBlockFiles();
}

uint16_t BlockLibraryManager::addBlock (std::unique_ptr<BlockRecord> record)
{
    if (record == nullptr)
        return 0;

    const juce::ScopedLock sl (lock);
    // Replaces whatever identity the record came with by the one last given to setDeviceIdentity.
    record->deviceId = deviceId;
    record->firmwareMajor = firmwareMajor;
    record->firmwareMinor = firmwareMinor;
    record->modified = 1;
    record->entryId = takeNextEntryId();
    // Copied now because record is null once its ownership has passed to entries.
    const auto id = record->entryId;
    entries.add (record.release());
    changed = 1;
    return id;
}

//==============================================================================
void BlockLibraryManager::setBlockLink (uint16_t blockId, int32_t channel, uint16_t entryId)
{
    const juce::ScopedLock sl (lock);

    // Runs backwards so that a removal does not shift links still to be visited. A negative
    // channel clears all links of the block; channel 2 clears the link of channel 2 and a
    // whole-block link (-1), but leaves that of channel 0.
    for (int i = links.size(); --i >= 0;)
    {
        const auto* link = links.getUnchecked (i);

        if (link->blockId == blockId && (channel < 0 || link->channel == channel || link->channel == -1))
            links.remove (i);
    }

    auto* link = links.add (new BlockLink());
    link->blockId = blockId;
    link->channel = channel;
    link->entryId = entryId;
    link->matches = 1;
}

void BlockLibraryManager::removeBlockLink (uint16_t blockId, int32_t channel)
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < links.size(); ++i)
    {
        // Matches the channel exactly: -1 removes only the whole-block link here, not those of
        // single channels.
        if (links.getUnchecked (i)->blockId == blockId && links.getUnchecked (i)->channel == channel)
        {
            links.remove (i);
            return;
        }
    }
}

void BlockLibraryManager::clearBlockLinks()
{
    const juce::ScopedLock sl (lock);
    links.clear();
}

//==============================================================================
int BlockLibraryManager::checkCompatibility (const BlockFileHead* head, uint32_t, bool& needsTranslation) const
{
    if (head == nullptr)
        return BlockFileReader::deviceMismatch;

    const juce::ScopedLock sl (lock);

    for (const auto& device : compatibleDevices)
    {
        if (device.deviceId != head->deviceId)
            continue;

        // Set even when the firmware turns out too old, but left untouched when the device is not
        // in the table. The first entry for a device decides.
        needsTranslation = device.needsTranslation != 0;
        // The minor number counts only when the majors are equal: with a minimum of 7.5, 7.4 is
        // too old while 7.5 and 8.0 pass.
        const bool older = (int64_t) head->firmwareMajor < device.minMajor
                           || ((int64_t) head->firmwareMajor == device.minMajor && (int64_t) head->firmwareMinor < device.minMinor);
        return older ? BlockFileReader::firmwareMismatch : BlockFileReader::loaded;
    }

    return BlockFileReader::deviceMismatch;
}

int BlockLibraryManager::translateBlockData (const BlockFileHead&, juce::MemoryBlock&) const
{
    return BlockFileReader::loaded;
}
