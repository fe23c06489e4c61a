#pragma once

#include "librarian/BrowserEntry.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

/**
    The folder scan behind the librarian's browser pane: a thread ("BrowserWorkerThread") that walks
    the folders and files it is given, reads every preset, cabinet and impulse-response file it finds,
    keeps those that suit the connected unit and the pane that asked (the kind: 0 presets, 1 user cabs,
    2 DeepRes cabs, 3 profiles, which finds nothing), and makes one BrowserEntry of each usable item.

    A ".syx" file that holds one preset is listed from its two ends (its header, the data message
    holding the name and its end message; PresetTranslator::readDumpEnds) and read whole only when
    the player uses it (readEntryBytes), so that a scan's cost and memory do not grow with the size
    of such files; any other file is read whole.

    Outside data is bounded: only regular files are read, each up to a size limit (a WAV file only as
    far as its header), the walk goes at most maxFolderDepth folders deep, a scan keeps at most
    maxScanEntries entries and maxScanBytes of data, and a symbolic link is followed only when it
    leads to a place inside the chosen folders that the walk has not been to yet (so neither a loop
    nor a link out of the chosen folders is ever walked). Files it cannot use are passed over in
    silence. A stop request is seen between files, and no file takes long to read.

    Owned by the folder-scan dialog (BrowserChooserDlg), which sets the job while the thread is not
    running, starts it, polls the count and the progress text, and takes the entries once it ended.
    Every shared field has its own lock; the job lock is held by the thread for the whole scan.
    The thread never touches a widget. The destructor asks a running scan to end and waits for it
    (it is never killed).
*/
class BrowserWorkerThread : public juce::Thread
{
public:
    /** The state of a worker that has been reset (or never ran): its results were given up. */
    static constexpr int stateReset = 3;

    static constexpr size_t maxSysExFileBytes = 64u * 1024u * 1024u;
    static constexpr size_t maxIrFileBytes = 4u * 1024u * 1024u;
    static constexpr size_t wavHeaderBytes = 64u * 1024u;
    static constexpr int maxFolderDepth = 32;
    static constexpr int maxScanEntries = 100000;
    static constexpr size_t maxScanBytes = 512u * 1024u * 1024u;

    BrowserWorkerThread();
    ~BrowserWorkerThread() override;

    //==============================================================================
    // The job, set by the dialog while the thread is not running.

    /** The browser kind of the scan (kind lock). */
    void setKind (int newKind);
    /** The connected unit's model byte (device lock). */
    void setDeviceModel (uint8_t model);
    /** Channels taken from stereo WAV files: 1 left, 2 right, 3 both (WAV-format lock). */
    void setWavImportFormat (int format);
    /** The folders and files to scan, in order, with the sub-folder and bank-file choices (job lock). */
    void setJob (const juce::StringArray& pathsToScan, bool scanSubFolders, bool readBankFiles);

    int getKind() const;

    //==============================================================================
    /** One scan of the paths for the kind; returns when done or asked to exit. */
    void run() override;

    /** Reads one file and adds its entries (the scan's own step; the tests call it directly). */
    void processFile (const juce::File& file, bool followLinks = true);

    /**
        Adds the entries of a file's bytes as read (for a WAV file, its head): the extension of
        fileName decides how they are read. The scan's reading of outside data; any bytes are safe.
    */
    void processFileData (const juce::String& path, const juce::MemoryBlock& data);

    //==============================================================================
    // What the dialog reads. Any thread.

    /** How many entries wait in the results (results lock). */
    int getNumResults() const;

    /** The progress text given with the last entry added (progress lock). */
    juce::String getStatusText() const;
    void clearStatusText();

    /** Moves every waiting entry, in order, to the end of the array (results lock). */
    void takeResults (juce::OwnedArray<BrowserEntry>& into);

    /** Forgets every entry found. */
    void clearResults();

    /** The state, under its lock. Any thread. */
    int getState() const;
    void setState (int newState);

    //==============================================================================
    /**
        Whether a preset made for fileModel may be listed for a unit of deviceModel: the same model,
        or one of the pairs of a family of models that share a preset format.
    */
    static bool isPresetModelAccepted (uint8_t deviceModel, uint8_t fileModel) noexcept;

    /**
        The bytes of an entry as the player uses them (to audition, drop, transfer or save it):
        those read by the scan, or for an entry listed from its file's ends the whole file read
        again now, given only when it still holds one whole preset dump that unpacks. False, out
        empty, when there are none. Any thread.
    */
    static bool readEntryBytes (const BrowserEntry& entry, juce::MemoryBlock& out);

private:
    void scanFolder (const juce::File& folder, int depth);
    void processSysEx (const juce::MemoryBlock& data, const juce::String& path);
    void processIrFile (const juce::MemoryBlock& data, const juce::String& path);
    void processWavFile (const juce::MemoryBlock& head, const juce::String& path);
    bool processPresetEnds (const juce::String& path, const juce::MemoryBlock& head, const juce::MemoryBlock& tail, juce::uint64 fileSize);
    void addPresetEntry (const juce::MemoryBlock& data, const juce::String& path, const juce::String& progress, uint8_t model);
    void addIrEntry (const void* bytes, size_t size, const juce::String& path, const juce::String& progress);
    void addEntry (const juce::String& path, const juce::String& progress, const juce::String& name, int32_t type,
                   const void* bytes, size_t size, bool readOnUse = false);
    bool isFull() const;
    bool isInsideChosenFolders (const juce::String& realPath) const;
    bool matchesPattern (const juce::String& fileName) const;

    juce::CriticalSection resultsLock, deviceLock, kindLock, jobLock, progressLock, wavFormatLock, stateLock;

    juce::OwnedArray<BrowserEntry> results; // resultsLock
    int32_t entryCounter = 0;               // resultsLock
    size_t scanBytes = 0;                   // resultsLock
    int scanEntries = 0;                    // resultsLock
    uint8_t deviceModel = 0;                // deviceLock
    int kind = 0;                           // kindLock
    juce::StringArray paths;                // jobLock
    bool recursive = true;                  // jobLock
    bool includeBanks = true;               // jobLock
    juce::String progressText;              // progressLock
    int wavImportFormat = 3;                // wavFormatLock
    int state = stateReset;                 // stateLock

    // The walk's own state (the scanning thread only, under the job lock).
    juce::StringArray patterns;
    juce::StringArray chosenFolders;
    std::set<juce::String> visitedFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserWorkerThread)
};
