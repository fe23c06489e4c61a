/*
 * Walks the chosen folders and files on a background thread and turns usable presets, cabinets and
 * impulse responses into entries that another thread can collect. run fixes the patterns and the
 * chosen folders, scanFolder recurses, processFile reads the bytes within a size limit, and the
 * methods behind it judge, split and name them. Whatever is listed goes through addEntry, which
 * enforces the scan's limits. Job, kind and model must be set before the thread starts, because
 * run holds the job lock to its end and the kind is read again for each file.
 */
#include "librarian/BrowserWorkerThread.h"

#include "comm/SysExClassification.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransfers.h"
#include "core/DataFiles.h"
#include "files/CabIRProcessor.h"
#include "files/PresetTranslator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr uint8_t deepResFunction = SysExCodec::functionLargeCabHeader;
    constexpr uint8_t irFunction = SysExCodec::functionCabHeader;
    constexpr uint8_t presetHeaderFunction = SysExCodec::functionPresetHeader;

    // Asking for 6 bytes rather than the 4 compared lets callers use bytes[4], the model, and
    // bytes[5], the function, once this returns true.
    bool hasUnitHeader (const uint8_t* bytes, size_t size) noexcept
    {
        return size >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74;
    }

    uint32_t readLittleEndian32 (const uint8_t* bytes) noexcept
    {
        // Byte 0 is the lowest: the bytes 00 00 01 00 give 1 << 16, which is 65536.
        return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
    }

    /** The DeepRes form of IR bytes: a 0x5A message, or a headerless image whose word at byte 64 is 65536. */
    bool isDeepResForm (const uint8_t* bytes, size_t size) noexcept
    {
        if (hasUnitHeader (bytes, size))
            return bytes[5] == deepResFunction;

        // The word takes bytes 64 to 67, hence at least 68; a shorter headerless image counts as
        // the ordinary form.
        return size >= 68 && readLittleEndian32 (bytes + 64) == 65536u;
    }

    /** The path with every link and "." or ".." resolved, or empty when it cannot be resolved. */
    juce::String realPathOf (const juce::File& file)
    {
        char resolved[PATH_MAX + 1] = {};

        if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};

        return juce::String::fromUTF8 (resolved);
    }

    // The added slash keeps the match on whole path parts: "/cabs" holds "/cabs/a" but not
    // "/cabs2". Both paths must be resolved first, as this compares text only.
    bool isSameOrInside (const juce::String& path, const juce::String& folder)
    {
        return path == folder || path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
    }
} // namespace

BrowserWorkerThread::BrowserWorkerThread()
    : juce::Thread ("BrowserWorkerThread")
{
}

BrowserWorkerThread::~BrowserWorkerThread()
{
    // Never killed: a scan is asked to end and waited for; no file takes long to read.
    signalThreadShouldExit();
    // -1 waits without a time limit. The wait belongs here and not in the base class, whose
    // destructor runs after the locks and results used by run are already destroyed.
    waitForThreadToExit (-1);
}

//==============================================================================
void BrowserWorkerThread::setKind (int newKind)
{
    const juce::ScopedLock sl (kindLock);
    kind = newKind;
}

int BrowserWorkerThread::getKind() const
{
    const juce::ScopedLock sl (kindLock);
    return kind;
}

void BrowserWorkerThread::setDeviceModel (uint8_t model)
{
    const juce::ScopedLock sl (deviceLock);
    deviceModel = model;
}

void BrowserWorkerThread::setWavImportFormat (int format)
{
    const juce::ScopedLock sl (wavFormatLock);
    wavImportFormat = format;
}

void BrowserWorkerThread::setJob (const juce::StringArray& pathsToScan, bool scanSubFolders, bool readBankFiles)
{
    const juce::ScopedLock sl (jobLock);
    paths = pathsToScan;
    recursive = scanSubFolders;
    includeBanks = readBankFiles;
}

//==============================================================================
void BrowserWorkerThread::run()
{
    const juce::ScopedLock job (jobLock);

    // The patterns are fixed once here, while processFile asks for the kind again. A kind changed
    // mid-scan would pair one kind's patterns with another's rules.
    switch (getKind())
    {
        case 0: patterns = { "*.syx" }; break;
        case 1:
        case 2: patterns = { "*.syx", "*.wav", "*.ir" }; break;
        default: patterns.clear(); break;
    }

    {
        // Only the tallies restart: entries still waiting in results stay, and entryCounter runs
        // on, so a new scan does not start its ids over.
        const juce::ScopedLock sl (resultsLock);
        scanBytes = 0;
        scanEntries = 0;
    }

    // The chosen folders, as the links inside them may lead: nowhere else.
    chosenFolders.clear();
    visitedFolders.clear();

    // Gathered in full before the walk, because a link in the first folder may lead into the
    // second: with /a and /b chosen, /a/x pointing to /b/c is followed.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            if (const auto real = realPathOf (juce::File (path)); real.isNotEmpty())
                chosenFolders.add (real);

    for (const auto& path : paths)
    {
        if (threadShouldExit() || isFull())
            break;

        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        const juce::File item (path);

        if (item.isDirectory())
        {
            const auto real = realPathOf (item);

            // Keyed by the resolved path, so a folder given twice, or already walked as part of an
            // earlier one, is not scanned again. insert reports in second whether the path was
            // new.
            if (real.isNotEmpty() && visitedFolders.insert (real).second)
                scanFolder (item, 0);
        }
        else if (item.existsAsFile())
        {
            // A file named in the job itself is not matched against the patterns; processFile
            // still picks by extension and kind. Links are followed, as the path was chosen
            // directly.
            processFile (item, true);
        }
    }

    visitedFolders.clear();
}

void BrowserWorkerThread::scanFolder (const juce::File& folder, int depth)
{
    // Neither recursive nor following links, so that each sub-folder comes through the link, depth
    // and visited checks below.
    for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                             juce::File::FollowSymlinks::no))
    {
        if (threadShouldExit() || isFull())
            return;

        const auto file = child.getFile();
        const auto isLink = file.isSymbolicLink();
        juce::String real;

        if (isLink)
        {
            // A link is followed only to a place inside the chosen folders.
            real = realPathOf (file);

            if (real.isEmpty() || ! isInsideChosenFolders (real))
                continue;
        }

        if (file.isDirectory())
        {
            // The chosen folder is depth 0, so with a limit of 32 the deepest folder read is depth
            // 31. This also bounds the recursion on the thread's stack.
            if (! recursive || depth + 1 >= maxFolderDepth)
                continue;

            if (real.isEmpty())
                real = realPathOf (file);

            // Each folder once: a loop of links ends here.
            if (real.isNotEmpty() && visitedFolders.insert (real).second)
                scanFolder (file, depth + 1);
        }
        else if (matchesPattern (file.getFileName()))
        {
            // isLink is passed on as leave to follow: a link was checked above, while a plain file
            // is read with following turned off.
            processFile (file, isLink);
        }
    }
}

bool BrowserWorkerThread::isInsideChosenFolders (const juce::String& realPath) const
{
    for (const auto& folder : chosenFolders)
        if (isSameOrInside (realPath, folder))
            return true;

    return false;
}

bool BrowserWorkerThread::matchesPattern (const juce::String& fileName) const
{
    for (const auto& pattern : patterns)
        if (fileName.matchesWildcard (pattern, true))
            return true;

    return false;
}

bool BrowserWorkerThread::isFull() const
{
    const juce::ScopedLock sl (resultsLock);
    return scanEntries >= maxScanEntries || scanBytes >= maxScanBytes;
}

//==============================================================================
void BrowserWorkerThread::processFile (const juce::File& file, bool followLinks)
{
    const auto extension = file.getFileExtension();
    const auto scanKind = getKind();
    const auto cabs = scanKind == 1 || scanKind == 2;
    juce::MemoryBlock data;

    if (extension.equalsIgnoreCase (".syx"))
    {
        // One preset is listed from the file's two ends; anything else is read whole.
        juce::MemoryBlock tail;
        juce::uint64 fileSize = 0;

        // Ends here either when the file cannot be read or when processPresetEnds recognises one
        // preset, even one that it chose not to list.
        if (! readDataFileEnds (file, PresetTranslator::dumpHeadBytes, PresetTranslator::dumpTailBytes, data, tail, fileSize, followLinks).wasRead()
            || processPresetEnds (file.getFullPathName(), data, tail, fileSize))
            return;

        // When the file is no longer than the head already read, data holds all of it and no
        // second read is needed.
        if (fileSize > data.getSize() && ! readDataFile (file, maxSysExFileBytes, data, followLinks).wasRead())
            return;

        processFileData (file.getFullPathName(), data);
    }
    else if (extension.equalsIgnoreCase (".ir") && cabs)
    {
        if (readDataFile (file, maxIrFileBytes, data, followLinks).wasRead())
            processFileData (file.getFullPathName(), data);
    }
    else if (extension.equalsIgnoreCase (".wav") && cabs)
    {
        // Only the header is read: a WAV entry carries no data, it is read again when used.
        if (readDataFileHead (file, wavHeaderBytes, data).wasRead())
            processFileData (file.getFullPathName(), data);
    }
}

void BrowserWorkerThread::processFileData (const juce::String& path, const juce::MemoryBlock& data)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();

    if (extension.equalsIgnoreCase (".syx"))
        processSysEx (data, path);
    else if (extension.equalsIgnoreCase (".ir"))
        processIrFile (data, path);
    else if (extension.equalsIgnoreCase (".wav"))
        processWavFile (data, path);
}

bool BrowserWorkerThread::isPresetModelAccepted (uint8_t device, uint8_t file) noexcept
{
    if (device == file)
        return true;

    // The table is read from the unit's side and is not symmetric: a device of 6 takes files of 3
    // and 7, but a device of 3 takes only its own.
    switch (device)
    {
        case 5: return file == 10;
        case 6: return file == 3 || file == 7;
        case 7: return file == 3 || file == 6;
        case 10: return file == 5;
        case 16: return file == 17 || file == 18;
        case 17: return file == 16 || file == 18;
        case 18: return file == 16 || file == 17;
        default: return false;
    }
}

void BrowserWorkerThread::processSysEx (const juce::MemoryBlock& data, const juce::String& path)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    const auto fileModel = hasUnitHeader (bytes, size) ? bytes[4] : (uint8_t) 0;
    const auto dataClass = SysExCodec::classifySysExData (bytes, size);
    uint8_t device = 0;
    int scanKind = 0;
    bool accepted = false;

    {
        // Both values are copied out under their locks, so the slow parsing below holds neither.
        // processPresetEnds takes the two in the same order; the reverse order elsewhere could
        // deadlock.
        const juce::ScopedLock devices (deviceLock);
        const juce::ScopedLock kinds (kindLock);
        device = deviceModel;
        scanKind = kind;
    }

    switch (dataClass)
    {
        case SysExCodec::kindSingleCabinet:
        case SysExCodec::kindCabinetBank:
        {
            // Without the header there is no function byte to go by, so such a cabinet counts as
            // not DeepRes and suits only a user cab scan.
            const auto deepRes = hasUnitHeader (bytes, size) && bytes[5] == deepResFunction;
            bool converted = false;
            accepted = ((scanKind == 2 && deepRes) || (scanKind == 1 && ! deepRes))
                       && SysExCodec::modelsCompatible (device, fileModel, converted);
            break;
        }
        case SysExCodec::kindSinglePreset:
        case SysExCodec::kindPresetBank:
            accepted = scanKind == 0 && isPresetModelAccepted (device, fileModel);
            break;
        case SysExCodec::kindPresetWithCabinets:
        case SysExCodec::kindPresetsWithCabinets:
            accepted = isPresetModelAccepted (device, fileModel);
            break;
        default:
            break;
    }

    if (! accepted)
        return;

    bool banks = true;
    {
        // The job lock is this thread's for the whole scan; taking it again is free.
        const juce::ScopedLock job (jobLock);
        banks = includeBanks;
    }

    const auto fileName = juce::File::createFileWithoutCheckingPath (path).getFileName();

    switch (dataClass)
    {
        case SysExCodec::kindSingleCabinet:
            addIrEntry (bytes, size, path, {});
            break;

        case SysExCodec::kindCabinetBank:
        {
            if (! banks)
                break;

            bool deepRes = false;
            CabIRProcessor::detectIrFormat (bytes, size, deepRes);
            juce::OwnedArray<juce::MemoryBlock> parts;
            SysExCodec::splitMessages (bytes, size, deepRes ? deepResFunction : irFunction, fileModel, parts, maxScanEntries);

            for (auto* part : parts)
            {
                // A bank can yield up to maxScanEntries parts, so stop requests are looked for
                // between parts as well as between files.
                if (threadShouldExit() || isFull())
                    break;

                addIrEntry (part->getData(), part->getSize(), path, fileName);
            }

            break;
        }

        case SysExCodec::kindSinglePreset:
            addPresetEntry (data, path, {}, fileModel);
            break;

        case SysExCodec::kindPresetBank:
        {
            if (! banks)
                break;

            juce::OwnedArray<juce::MemoryBlock> parts;
            SysExCodec::splitMessages (bytes, size, presetHeaderFunction, fileModel, parts, maxScanEntries);

            for (auto* part : parts)
            {
                if (threadShouldExit() || isFull())
                    break;

                std::vector<uint8_t> image;

                // A part that does not unpack is skipped alone. The entry keeps the packed
                // message; the image serves only for its name.
                if (! PresetTranslator::unpackWords (*part, fileModel, image))
                    continue;

                addEntry (path, fileName, PresetTranslator::readImageName (image.data(), image.size()), BrowserEntry::preset,
                          part->getData(), part->getSize());
            }

            break;
        }

        case SysExCodec::kindPresetWithCabinets:
        {
            CollectionHeader header;
            juce::OwnedArray<juce::MemoryBlock> items;

            if (! SysExCodec::splitCollection (bytes, size, fileModel, header, items) || items.isEmpty())
                break;

            // Item 0 is listed by a preset scan and the rest by a user cab scan: with three items
            // the latter adds up to two entries. A DeepRes scan adds nothing from here.
            if (scanKind == 0)
                addPresetEntry (*items[0], path, {}, fileModel);
            else if (scanKind == 1 && items.size() >= 2)
                for (int i = 1; i < items.size(); ++i)
                    addIrEntry (items[i]->getData(), items[i]->getSize(), path, {});

            break;
        }

        default:
            break;
    }
}

bool BrowserWorkerThread::processPresetEnds (const juce::String& path, const juce::MemoryBlock& head, const juce::MemoryBlock& tail,
                                             juce::uint64 fileSize)
{
    PresetTranslator::DumpEnds found;

    // False hands the file back to processFile, which then reads it whole. Nothing has been added
    // by then.
    if (! PresetTranslator::readDumpEnds (static_cast<const uint8_t*> (head.getData()), head.getSize(),
                                          static_cast<const uint8_t*> (tail.getData()), tail.getSize(), fileSize, found))
        return false;

    uint8_t device = 0;
    int scanKind = 0;

    {
        const juce::ScopedLock devices (deviceLock);
        const juce::ScopedLock kinds (kindLock);
        device = deviceModel;
        scanKind = kind;
    }

    // One preset: listed by a preset scan of the unit's family, by no other.
    if (scanKind == 0 && isPresetModelAccepted (device, found.model))
        addEntry (path, {}, found.name, BrowserEntry::preset, nullptr, 0, true);

    // True also when the preset was not listed: the file is known to hold one preset, so reading
    // it whole would be wasted.
    return true;
}

bool BrowserWorkerThread::readEntryBytes (const BrowserEntry& entry, juce::MemoryBlock& out)
{
    // A WAV entry holds no data and is not marked readOnUse, so it gives false here.
    if (! entry.readOnUse)
    {
        out = entry.data;
        return ! out.isEmpty();
    }

    // The file may have changed since the scan: only one whole preset that unpacks is given.
    out.reset();
    std::vector<uint8_t> image;

    // The order matters: byte 4, the model, is looked at only after the bytes are known to be one
    // preset. unpackWords serves as the last test, and image is thrown away.
    if (! juce::File::isAbsolutePath (entry.path) || ! readDataFile (juce::File (entry.path), maxSysExFileBytes, out).wasRead()
        || SysExCodec::classifySysExData (out.getData(), out.getSize()) != SysExCodec::kindSinglePreset
        || ! PresetTranslator::unpackWords (out, static_cast<const uint8_t*> (out.getData())[4], image))
    {
        out.reset();
        return false;
    }

    return true;
}

void BrowserWorkerThread::processIrFile (const juce::MemoryBlock& data, const juce::String& path)
{
    if (const auto scanKind = getKind(); (scanKind != 1 && scanKind != 2) || data.getSize() < 17)
        return;

    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    const auto nameLength = juce::jmin (size, (size_t) 64);
    juce::String name;

    // The name ends at a zero byte or after 64 bytes, or sooner in a smaller file, as 17 bytes are
    // enough to get here.
    for (size_t i = 0; i < nameLength && bytes[i] != 0; ++i)
        name += juce::String::charToString ((juce::juce_wchar) bytes[i]);

    name = name.trim();

    if (name.isEmpty())
        name = "EMPTY";

    const auto deepRes = isDeepResForm (bytes, size);
    addEntry (path, {}, name, deepRes ? BrowserEntry::deepResIrFile : BrowserEntry::irFile, bytes, size);
}

void BrowserWorkerThread::processWavFile (const juce::MemoryBlock& head, const juce::String& path)
{
    if (const auto scanKind = getKind(); (scanKind != 1 && scanKind != 2) || head.isEmpty())
        return;

    juce::WavAudioFormat format;
    // The stream reads head in place (false means no copy), so head must outlive the reader. JUCE
    // deletes the stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (head, false), true));

    if (reader == nullptr)
        return;

    const auto channels = reader->numChannels;
    reader.reset();

    const auto file = juce::File::createFileWithoutCheckingPath (path);
    const auto name = file.getFileNameWithoutExtension();
    const auto progress = file.getFileName();

    if (channels == 1)
    {
        addEntry (path, progress, name, BrowserEntry::monoWav, nullptr, 0);
        return;
    }

    if (channels != 2)
        return;

    int wavFormat = 3;
    {
        const juce::ScopedLock sl (wavFormatLock);
        wavFormat = wavImportFormat;
    }

    // Left is the fallback: a format outside 1 to 3, such as 0, gives left only. Format 3 passes
    // both tests and adds two entries for one file.
    if (wavFormat != 2)
        addEntry (path, progress, name + " (L)", BrowserEntry::leftWav, nullptr, 0);

    if (wavFormat == 2 || wavFormat == 3)
        addEntry (path, progress, name + " (R)", BrowserEntry::rightWav, nullptr, 0);
}

//==============================================================================
void BrowserWorkerThread::addPresetEntry (const juce::MemoryBlock& data, const juce::String& path, const juce::String& progress, uint8_t model)
{
    std::vector<uint8_t> image;

    if (! PresetTranslator::unpackWords (data, model, image))
        return;

    addEntry (path, progress, PresetTranslator::readImageName (image.data(), image.size()), BrowserEntry::preset,
              data.getData(), data.getSize());
}

void BrowserWorkerThread::addIrEntry (const void* bytes, size_t size, const juce::String& path, const juce::String& progress)
{
    const auto* raw = static_cast<const uint8_t*> (bytes);

    if (raw == nullptr || size < 6)
        return;

    // Without the unit's header the bytes must at least hold an image's first words.
    if (! hasUnitHeader (raw, size) && size < 17)
        return;

    juce::MemoryBlock parsed;

    // Parsing proves the bytes usable and gives the image for the name; the entry keeps the
    // original bytes. The size limit also covers the two bytes read next.
    if (! CabIRProcessor::parseIrFile (bytes, size, parsed) || parsed.getSize() < 32)
        return;

    const auto* image = static_cast<const uint8_t*> (parsed.getData());
    juce::String name;

    if (image[0] == 0xFF && image[1] == 0xFF)
        name = "EMPTY";
    else
        CabIRProcessor::trimName (image, name);

    addEntry (path, progress, name, isDeepResForm (raw, size) ? BrowserEntry::deepResSysEx : BrowserEntry::userCabSysEx, bytes, size);
}

void BrowserWorkerThread::addEntry (const juce::String& path, const juce::String& progress, const juce::String& name, int32_t type,
                                    const void* bytes, size_t size, bool readOnUse)
{
    // Built and filled before the lock is taken, so pollers do not wait for the copy. If the scan
    // is full, the unique_ptr frees it on return.
    auto entry = std::make_unique<BrowserEntry>();
    entry->path = path;
    entry->name = name;
    entry->type = type;
    entry->readOnUse = readOnUse;

    if (bytes != nullptr && size > 0)
        entry->data.replaceAll (bytes, size);

    const juce::ScopedLock sl (resultsLock);

    // An item that does not fit closes the scan even if a smaller one still would: with 500 MB
    // held, a 20 MB item is refused and scanBytes jumps to 512 MB, so isFull turns true.
    if (scanEntries >= maxScanEntries || scanBytes + size > maxScanBytes)
    {
        scanBytes = maxScanBytes; // full: the walk stops at its next look
        return;
    }

    entry->id = (uint32_t) entryCounter++;
    results.add (entry.release());
    ++scanEntries;
    scanBytes += size;

    // An empty progress also replaces the text, so a single item after a bank clears the bank's
    // name.
    const juce::ScopedLock progressHold (progressLock);
    progressText = progress;
}

//==============================================================================
int BrowserWorkerThread::getNumResults() const
{
    const juce::ScopedLock sl (resultsLock);
    return results.size();
}

juce::String BrowserWorkerThread::getStatusText() const
{
    const juce::ScopedLock sl (progressLock);
    return progressText;
}

void BrowserWorkerThread::clearStatusText()
{
    const juce::ScopedLock sl (progressLock);
    progressText.clear();
}

void BrowserWorkerThread::takeResults (juce::OwnedArray<BrowserEntry>& into)
{
    const juce::ScopedLock sl (resultsLock);

    for (int i = 0; i < results.size(); ++i)
        into.add (results.getUnchecked (i));

    // false forgets the pointers without deleting them: into owns them now, and a plain clear
    // would leave it with dangling pointers. The tallies stay, so taking entries mid-scan gives
    // the scan no more room.
    results.clear (false);
}

void BrowserWorkerThread::clearResults()
{
    const juce::ScopedLock sl (resultsLock);
    results.clear();
}

int BrowserWorkerThread::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

void BrowserWorkerThread::setState (int newState)
{
    const juce::ScopedLock sl (stateLock);
    // Only stored: run neither reads nor sets the state, so the owner must keep it in step.
    state = newState;
}
