#include "pages/library/BlockLibraryManager.h"

#include "core/DialogService.h"
#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockFileWriter.h"
#include "pages/library/BlockLibraryFolderWalk.h"
#include "core/NameUtilities.h"

namespace
{
    /** The effect types the unit's block table knows: 0 to 58 without 27. */
    bool isKnownEffectType (uint32_t effectType) noexcept
    {
        return effectType <= 58 && effectType != 27;
    }

    /** What the framework's file logger keeps of an existing log when it opens it. */
    constexpr juce::uint64 logKeepBytes = 128 * 1024;
} // namespace

//==============================================================================
void BlockLibraryManager::beginLoad()
{
    stopLoading();

    const auto libraryFolder = getLibraryFolder();
    const juce::ScopedLock sl (lock);
    entries.clear();
    links.clear();
    changed = 1;
    nextEntryId = 1;
    errorsLogged = false;
    failuresThisLoad = 0;
    loadIndex = {};
    loadSteps = 0;
    folderWalk.reset();

    // Opened again at the first failure of this load, when the framework trims it to its last part.
    log.reset();

    if (libraryFolder != juce::File() && libraryFolder.isDirectory())
        folderWalk = std::make_unique<BlockLibraryFolderWalk> (libraryFolder, maxEntries, maxFolders);
}

bool BlockLibraryManager::loadBlockFile (juce::String& path, int& code)
{
    juce::File file;

    {
        const juce::ScopedLock sl (lock);

        if (folder == juce::File() || folderWalk == nullptr)
            return false;

        const auto next = folderWalk->next();

        if (! next.has_value())
        {
            if (folderWalk->wasCutShort())
                logFailure (folder.getFullPathName() + ": the library holds more than " + juce::String (maxEntries)
                            + " block files or " + juce::String (maxFolders) + " folders; the rest were not read");

            folderWalk.reset();
            return false;
        }

        file = *next;

        // A file that an entry already stands for (one saved while the load ran) is not read again.
        updateLoadIndex();

        if (loadIndex.paths.count (file.getFullPathName()) != 0)
            return true;
    }

    juce::String message;

    if (readBlockFile (file, code, message) != 0)
        path = file.getFullPathName();

    return true;
}

uint16_t BlockLibraryManager::readBlockFile (const juce::File& file, int& code, juce::String& message)
{
    code = BlockFileReader::cannotOpen;
    message.clear();

    // The entry read before from this file goes first: a file that no longer reads stands for no
    // settings the player could insert, and the log says why it is gone. The file itself stays.
    {
        const juce::ScopedLock sl (lock);
        updateLoadIndex();

        if (loadIndex.paths.count (file.getFullPathName()) != 0)
        {
            for (int i = 0; i < entries.size(); ++i)
            {
                if (entries.getUnchecked (i)->filePath == file.getFullPathName())
                {
                    removeEntry (i);
                    changed = 1;
                    break;
                }
            }

            loadIndex.entriesSeen = -1;
            updateLoadIndex();
        }
    }

    auto record = std::make_unique<BlockRecord>();
    record->filePath = file.getFullPathName();
    code = BlockFileReader::readFile (file, *record);

    // A name the unit would refuse (none at all, or one holding control codes) never reaches a list.
    if (code == BlockFileReader::loaded && ! isAcceptableName (record->name))
        code = BlockFileReader::invalidName;

    if (code == BlockFileReader::loaded)
        code = checkAndConvert (*record);

    if (code != BlockFileReader::loaded)
    {
        message = file.getFullPathName() + ": " + BlockFileReader::getMessage (code, *record);
        logFailure (message);
        return 0;
    }

    const juce::ScopedLock sl (lock);
    updateLoadIndex();

    if (loadIndex.names.count (nameKey (record->effectType, record->name)) != 0)
        record->name = makeUniqueLoadedName (record->effectType, record->name);

    while (loadIndex.uuids.count (record->uuid.toString()) != 0)
        record->uuid = juce::Uuid();

    record->entryId = takeNextEntryId();
    const auto id = record->entryId;
    indexEntry (*record);
    entries.add (record.release());
    loadIndex.entriesSeen = entries.size();
    changed = 1;
    return id;
}

juce::int64 BlockLibraryManager::getLoadSteps() const
{
    const juce::ScopedLock sl (lock);
    return loadSteps;
}

juce::String BlockLibraryManager::nameKey (uint32_t effectType, const juce::String& name)
{
    return juce::String (effectType) + "/" + name;
}

void BlockLibraryManager::updateLoadIndex()
{
    if (loadIndex.entriesSeen == entries.size())
        return;

    loadIndex = {};

    for (const auto* entry : entries)
        indexEntry (*entry);

    loadIndex.entriesSeen = entries.size();
}

void BlockLibraryManager::indexEntry (const BlockRecord& entry)
{
    ++loadSteps;
    ++loadIndex.names[nameKey (entry.effectType, entry.name)];
    loadIndex.paths.insert (entry.filePath);
    loadIndex.uuids.insert (entry.uuid.toString());
}

juce::String BlockLibraryManager::makeUniqueLoadedName (uint32_t effectType, const juce::String& name)
{
    // Each base name goes on from the number it handed out last, so that a thousand files of one
    // name cost a thousand steps, not a million.
    auto& last = loadIndex.lastSuffix[nameKey (effectType, name)];

    for (;;)
    {
        ++loadSteps;
        const auto candidate = name + "(" + juce::String (++last) + ")";

        if (loadIndex.names.count (nameKey (effectType, candidate)) == 0)
            return candidate;
    }
}

int BlockLibraryManager::checkAndConvert (BlockRecord& record) const
{
    if (! isKnownEffectType (record.effectType))
        return BlockFileReader::incompatibleEffectType;

    BlockFileHead head;
    head.deviceId = record.deviceId;
    head.firmwareMajor = record.firmwareMajor;
    head.firmwareMinor = record.firmwareMinor;

    bool needsTranslation = false;

    if (const auto result = checkCompatibility (&head, record.effectType, needsTranslation); result != 0)
        return result;

    if (! needsTranslation)
        return BlockFileReader::loaded;

    BlockFileHead source;
    source.deviceId = (uint32_t) (record.deviceId & 0xFF);
    source.firmwareMajor = record.firmwareMajor;
    source.firmwareMinor = record.firmwareMinor;

    auto data = record.dataBlobs.isEmpty() ? juce::MemoryBlock() : record.dataBlobs.getReference (0);

    if (const auto result = translateBlockData (source, data); result != 0)
        return result;

    record.dataBlobs.clearQuick();
    record.dataBlobs.add (data);

    for (auto& entry : record.channelData)
        if (const auto result = translateBlockData (source, entry.data); result != 0)
            return result;

    return BlockFileReader::loaded;
}

void BlockLibraryManager::logFailure (const juce::String& line)
{
    const auto libraryFolder = getLibraryFolder();
    const juce::ScopedLock sl (lock);
    errorsLogged = true;

    // One load writes at most so many lines, so the log never grows faster than the library is read.
    if (++failuresThisLoad > maxLoggedFailuresPerLoad)
        return;

    if (log == nullptr && libraryFolder != juce::File() && libraryFolder.isDirectory())
        log = std::make_unique<juce::FileLogger> (libraryFolder.getChildFile (logFileName), juce::String(), logKeepBytes);

    if (log != nullptr)
        log->logMessage (failuresThisLoad < maxLoggedFailuresPerLoad ? line : line + " (further failures of this load are not logged)");
}

//==============================================================================
bool BlockLibraryManager::deleteBlockFile (const juce::Uuid& uuid, bool deleteTheFile)
{
    std::unique_ptr<BlockRecord> entry;

    {
        const juce::ScopedLock sl (lock);

        for (int i = 0; i < entries.size() && entry == nullptr; ++i)
            if (entries.getUnchecked (i)->uuid == uuid)
                entry = removeEntry (i);
    }

    if (entry == nullptr)
        return false;

    if (! deleteTheFile || ! juce::File::isAbsolutePath (entry->filePath))
        return true;

    const juce::File file (entry->filePath);

    if (file.existsAsFile() && ! file.deleteFile())
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Library",
                                                     "Failed deleting file:" + file.getFullPathName()
                                                         + "\n\nwriteAccess(" + juce::String (file.hasWriteAccess() ? 1 : 0)
                                                         + "), hidden(" + juce::String (file.isHidden() ? 1 : 0) + ").");
    return true;
}

std::unique_ptr<BlockRecord> BlockLibraryManager::removeEntry (int index)
{
    changed = 1;
    return std::unique_ptr<BlockRecord> (entries.removeAndReturn (index));
}

//==============================================================================
juce::File BlockLibraryManager::makeNewTarget (const BlockRecord& entry, const juce::String& timeSuffix,
                                               const juce::Array<juce::File>& takenThisPass) const
{
    const auto libraryFolder = getLibraryFolder();

    const auto folderName = entry.folder.isNotEmpty() ? entry.folder : BlockFileWriter::getEffectTypeFolderName (entry.effectType);

    // A folder of several levels ("20261215-170000/0001_Clean") keeps them when each level is a
    // legal name as it stands; any other folder is made one legal name as a whole.
    const auto levels = juce::StringArray::fromTokens (folderName, "/", {});
    bool keepLevels = levels.size() > 1;

    for (const auto& level : levels)
        keepLevels = keepLevels && BlockFileWriter::makeLegalFolderName (level) == level;

    auto targetFolder = libraryFolder;

    if (keepLevels)
    {
        for (const auto& level : levels)
            targetFolder = targetFolder.getChildFile (level);
    }
    else if (const auto subFolder = BlockFileWriter::makeLegalFolderName (folderName); subFolder.isNotEmpty())
    {
        targetFolder = libraryFolder.getChildFile (subFolder);
    }

    const auto baseName = BlockFileWriter::makeBaseFileName (entry.name) + (entry.timestampName != 0 ? timeSuffix : juce::String());

    // A new file never replaces one that is there already (another entry's, or one of this pass):
    // it takes the next free "(2)", "(3)" ... name instead.
    auto target = targetFolder.getChildFile (baseName + ".blk");

    for (int n = 2; target.exists() || takenThisPass.contains (target); ++n)
        target = targetFolder.getChildFile (baseName + "(" + juce::String (n) + ").blk");

    return target;
}

void BlockLibraryManager::writeBlockFiles()
{
    const auto libraryFolder = getLibraryFolder();

    if (libraryFolder == juce::File())
        return;

    const auto timeSuffix = BlockFileWriter::formatTimeSuffix (juce::Time::getCurrentTime());
    juce::Array<juce::File> writtenThisPass;
    juce::StringArray failures;

    {
        const juce::ScopedLock sl (lock);

        for (auto* entry : entries)
        {
            if (entry->modified == 0)
                continue;

            const juce::File existing (juce::File::isAbsolutePath (entry->filePath) ? juce::File (entry->filePath) : juce::File());
            const auto target = existing.existsAsFile() ? existing : makeNewTarget (*entry, timeSuffix, writtenThisPass);

            if (! target.isAChildOf (libraryFolder) && ! existing.existsAsFile())
            {
                failures.add ("Cannot write \"" + target.getFullPathName() + "\": outside the library folder");
                continue;
            }

            const auto result = writeDataFile (target.getFullPathName(), BlockFileWriter::encode (*entry));

            if (result.failed())
            {
                failures.add (result.getErrorMessage());
                continue; // it still differs from its file
            }

            entry->filePath = target.getFullPathName();
            entry->modified = 0;
            writtenThisPass.add (target);
        }
    }

    showWriteFailures (failures, 0);
}

void BlockLibraryManager::showWriteFailures (const juce::StringArray& failures, int index)
{
    if (index >= failures.size())
        return;

    // One box at a time, the next once the player has dismissed this one (boxes do not wait to be dismissed).
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Library Write", failures[index],
                                                 [failures, index] { showWriteFailures (failures, index + 1); });
}
