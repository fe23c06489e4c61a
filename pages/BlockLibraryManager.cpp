/*
 * Keeps the library's block records in memory, with the links from blocks to their entries and the
 * table of devices whose files can be loaded. addBlock() stamps a record with the current device
 * identity and a fresh entry id, and the lookups then find it by name, uuid or that id. An entry
 * id of 0 means no entry throughout. The lock guards this shared state and is re-entrant, so a
 * method holding it may call another that takes it.
 */
#include "pages/BlockLibraryManager.h"

#include "pages/BlockFileReader.h"

BlockLibraryManager::BlockLibraryManager() = default;

BlockLibraryManager::~BlockLibraryManager() = default;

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
    // Only blocks added from now on get this identity; records already in the library keep theirs.
    deviceId = newDeviceId;
    firmwareMajor = newFirmwareMajor;
    firmwareMinor = newFirmwareMinor;
}

void BlockLibraryManager::addCompatibleDevices (const CompatibleDevice* table)
{
    const juce::ScopedLock sl (lock);

    // The table ends at an entry whose deviceId is endOfTable, and a null table adds nothing.
    // Entries are appended, and checkCompatibility() takes the first match, so an earlier table
    // wins for the same device.
    for (; table != nullptr && table->deviceId != endOfTable; ++table)
        compatibleDevices.add (*table);
}

//==============================================================================
void BlockLibraryManager::getBlocksOfType (uint32_t effectType, juce::Array<juce::Uuid>& uuids) const
{
    const juce::ScopedLock sl (lock);
    // Sorted through pointers, so the library's own order stays as it is. The uuids are appended
    // to whatever the caller's array already holds.
    juce::Array<const BlockRecord*> sorted;

    for (const auto* entry : entries)
    {
        if (entry->effectType != effectType)
            continue;

        // After every entry of an equal name, so that equal names keep their library order.
        int low = 0, high = sorted.size();

        while (low < high)
        {
            const int middle = (low + high) / 2;

            // Natural order without regard to case puts "Amp 2" before "Amp 10". An equal name
            // moves low past it: a second "B" going into A, B tests index 1, sets low to 2 and
            // lands at the end.
            if (entry->name.compareNatural (sorted[middle]->name, false) < 0)
                high = middle;
            else
                low = middle + 1;
        }

        sorted.insert (low, entry);
    }

    for (const auto* entry : sorted)
        uuids.add (entry->uuid);
}

bool BlockLibraryManager::isNameFree (uint32_t effectType, const juce::String& name) const
{
    return getBlockByName (effectType, name) == nullptr;
}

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

    for (auto* entry : entries)
        if (entryId != 0 && entry->entryId == entryId)
            return entry;

    return nullptr;
}

bool BlockLibraryManager::makeUniqueName (uint32_t effectType, const juce::String& name, juce::String& uniqueName) const
{
    // Held over the whole search, so no other thread can add a block between two tries;
    // isNameFree() takes it again inside.
    const juce::ScopedLock sl (lock);

    // Only as many candidates as there are entries can be taken, so this ends long before the limit.
    for (int n = 1; n < 2147483647; ++n)
    {
        // The plain name is not tried: "Clean" gives "Clean(1)", or "Clean(2)" if that is taken.
        const auto candidate = name + "(" + juce::String (n) + ")";

        if (isNameFree (effectType, candidate))
        {
            uniqueName = candidate;
            return true;
        }
    }

    return false;
}

uint16_t BlockLibraryManager::takeNextEntryId()
{
    // Takes no lock itself; addBlock() calls it with the lock held. After 0xFFFF the count goes on
    // at 1.
    const auto id = nextEntryId;
    nextEntryId = (uint16_t) (nextEntryId == 0xFFFF ? 1 : nextEntryId + 1); // 0 is never handed out
    return id;
}

uint16_t BlockLibraryManager::addBlock (std::unique_ptr<BlockRecord> record)
{
    if (record == nullptr)
        return 0;

    const juce::ScopedLock sl (lock);
    record->deviceId = deviceId;
    record->firmwareMajor = firmwareMajor;
    record->firmwareMinor = firmwareMinor;
    record->modified = 1;
    record->entryId = takeNextEntryId();
    // Copied before release(), after which record is null and can no longer be read.
    const auto id = record->entryId;
    entries.add (record.release());
    changed = 1;
    return id;
}

//==============================================================================
void BlockLibraryManager::setBlockLink (uint16_t blockId, int32_t channel, uint16_t entryId)
{
    const juce::ScopedLock sl (lock);

    // Runs backwards because a removal shifts the links after it.
    for (int i = links.size(); --i >= 0;)
    {
        const auto* link = links.getUnchecked (i);

        // A negative channel replaces every link of the block. Otherwise the link for that channel
        // goes, and so does one for the whole block (-1): with links on 0 and 1, setting 1 leaves
        // 0 alone.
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
        // Here the channel must match exactly, so -1 removes only a link stored with -1, not the
        // block's other links.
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
    // needsTranslation is written only when the device is found; on a mismatch it keeps the
    // caller's value.
    if (head == nullptr)
        return BlockFileReader::deviceMismatch;

    const juce::ScopedLock sl (lock);

    for (const auto& device : compatibleDevices)
    {
        if (device.deviceId != head->deviceId)
            continue;

        needsTranslation = device.needsTranslation != 0;
        // The minor number counts only when the major ones are equal: with a minimum of 2.5,
        // firmware 2.4 and 1.9 are older, 3.0 is not.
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
