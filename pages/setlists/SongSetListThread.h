#pragma once

#include "device/DeviceManagerThread.h"
#include "pages/setlists/SongSetListRecords.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/**
    The worker of the setlist and song dialog: runs one operation on the unit's songs or setlists per
    start, one request at a time, each waited for before the next, so that the dialog stays responsive
    while hundreds of values go to and from the unit.

    The owner creates a worker per command, fills the inputs (setlist, slot, song, section,
    otherSection, preset, songRecord, songs, setlists) and the operation code, and starts the thread;
    while it runs it reads only the status text (getStatusText) and whether the thread runs; once it
    has ended it reads the results (songRecord, songs, setlists) and the outcome, and deletes it.

    Unlike the other job threads this one tells what it could not do: a request the unit did not
    answer, or refused, counts as failed (getFailedRequestCount), the final status says so
    ("Export incomplete: ..." instead of "Export complete."), and hasFailed() is true, so that its
    owner never writes a file of values that were never read. Nothing it writes is a value it did
    not read: a move, copy or swap whose read failed leaves the target as it was, and deleting a slot
    stops (without emptying the last slot) when a later slot could not be read. Values that do not
    fit the unit (a preset above 512, a scene above 8, a slot above 128, any negative one, as an
    imported file may hold) are written as 0 and counted (getRefusedValueCount). Asked to stop, an
    operation ends after the song, section or slot in hand (the request it waits for is cancelled),
    and its final status says it was stopped.

    Message thread for the owner's side; the operation runs on the worker's own thread.
*/
class SongSetListThread : public DeviceManagerThread
{
public:
    /** The operations, chosen by opCode. */
    enum Operation : int32_t
    {
        opDeleteSlot = 1,
        opClearSetlist = 2,
        opExportSetlists = 3,
        opImportSetlists = 4,
        opClearSection = 5,
        opCopySection = 6,
        opSwapSections = 7,
        opSetAllPresets = 8,
        opClearSong = 9,
        opReadSong = 10,
        opWriteSong = 11,
        opClearAllSongs = 12,
        opExportSongs = 13,
        opImportSongs = 14
    };

    SongSetListThread (const DeviceInformation& deviceInformation, const Services& servicesToUse);
    ~SongSetListThread() override;

    //==============================================================================
    // Inputs, set by the owner before the start (opCode last).
    int32_t opCode = 0;
    int32_t setlist = 0;
    int32_t slot = 0;
    int32_t song = 0;
    int32_t section = 0;
    int32_t otherSection = 0;
    int32_t preset = 0;

    // Inputs and results; the owner touches them only while the thread is stopped.
    SongRecord songRecord;
    std::vector<SongRecord> songs;
    std::vector<SetlistRecord> setlists;

    /** Whether the last run left work undone (a failed request, an exit request before the end). False while running. */
    bool hasFailed() const noexcept { return ! isThreadRunning() && (failedRequests.load() > 0 || stopped.load()); }

    /** The requests of the last run that the unit did not answer or refused. */
    int getFailedRequestCount() const noexcept { return failedRequests.load(); }

    /** The status text the last run ended with (what getStatusText showed last). Once the thread has ended. */
    juce::String getEndStatusText() const;

    /** The values of the last run that did not fit the unit and were written as 0. */
    int getRefusedValueCount() const noexcept { return refusedValues.load(); }

    //==============================================================================
    // The primitives. The worker's own thread (tests call them from one other thread while it is stopped).

    /** Writes a name's five values from firstId on (request 9); true when the unit took all five. */
    bool writeName (uint32_t firstId, const juce::String& text);

    /** Clears the section's name (request 15 on its five ids), then sets its preset and scene to 0. */
    bool clearSection (int songIndex, int sectionIndex);

    /** Clears sections 5 down to 0, then the song's name. */
    bool clearSong (int songIndex);

    /** Reads the song into record (reset first, index set); a field whose read fails keeps its reset value. */
    bool readSong (int songIndex, SongRecord& record);

    /** Writes the record's name and sections to song songIndex; the record's own index is not used. */
    bool writeSong (int songIndex, const SongRecord& record);

    //==============================================================================
    static constexpr const char* exportCompleteText = "Export complete.";
    static constexpr const char* importCompleteText = "Import complete.";
    static constexpr const char* clearCompleteText = "Clear complete.";

private:
    void run() override;
    void runOperation();

    void deleteSlot();
    void clearSetlist();
    void exportSetlists();
    void importSetlists();
    void copySection();
    void swapSections();
    void setAllPresets();
    void clearAllSongs();
    void exportSongs();
    void importSongs();

    /** The setlists operations 3 and 4 act on: all four for a negative setlist, none above 3. */
    std::vector<int> getSetlistTargets() const;

    bool setValue (uint32_t paramId, int32_t value);
    bool clearName (uint32_t firstId);
    bool readInteger (uint32_t paramId, int32_t& value);
    bool readName (uint32_t firstId, juce::String& name);

    /** value when it fits (valid), else 0, counted as refused. */
    int32_t checkedValue (int32_t value, bool valid);

    /** The final status of a whole-list run: done, or what could not be done. */
    void setEndStatus (const char* doneText, const char* verb);

    std::atomic<int> failedRequests { 0 };
    std::atomic<int> refusedValues { 0 };
    std::atomic<bool> stopped { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSetListThread)
};
