/*
 * Carries out one operation on the unit's songs and setlists, chosen by opCode, as a series of
 * single-parameter requests on a worker thread. run resets the counters and calls runOperation,
 * which picks the method; the methods then go through a few small helpers that send or read one
 * value or name and count what fails. Arguments such as song, section and setlist, and the record
 * lists, are members used here without a lock, so they have to be set before the thread starts and
 * left alone until it ends. Exports fill the lists and imports send them. A failed request is
 * counted and mostly passed over, so a long operation goes on and setEndStatus reports the number.
 */
#include "pages/setlists/SongSetListThread.h"

namespace Map = SongSetListMap;

SongSetListThread::SongSetListThread (const DeviceInformation& deviceInformation, const Services& servicesToUse)
    : DeviceManagerThread ({}, deviceInformation, servicesToUse)
{
}

SongSetListThread::~SongSetListThread() = default;

// Empty while the thread runs, so that a progress text is not taken for the outcome. Afterwards
// the text is copied under the lock.
juce::String SongSetListThread::getEndStatusText() const
{
    if (isThreadRunning())
        return {};

    const juce::ScopedLock sl (statusLock);
    return statusText;
}

//==============================================================================
void SongSetListThread::run()
{
    // The counters describe one run; without the reset, a second start would add to the numbers of
    // the first.
    failedRequests = 0;
    refusedValues = 0;
    stopped = false;

    if (services.engine == nullptr)
    {
        setStatusText ("The unit is not connected.");
        // Counted as a failed request although none was sent, so a caller that looks only at the
        // count does not take this run for a success.
        failedRequests = 1;
        return;
    }

    runOperation();

    // Read once the operation has returned. It records that a stop was asked for by then, which
    // can also be after the last request went out.
    if (threadShouldExit())
        stopped = true;
}

// clearSection, clearSong, readSong and writeSong do not check their indexes, because loops also
// call them with values known to be in range, so the check is made here. The other operations
// check their own arguments. An index out of range sends nothing and counts no failure.
void SongSetListThread::runOperation()
{
    switch (opCode)
    {
        case opDeleteSlot:      deleteSlot(); break;
        case opClearSetlist:    clearSetlist(); break;
        case opExportSetlists:  exportSetlists(); break;
        case opImportSetlists:  importSetlists(); break;
        case opClearSection:    if (Map::isSong (song) && Map::isSection (section)) clearSection (song, section); break;
        case opCopySection:     copySection(); break;
        case opSwapSections:    swapSections(); break;
        case opSetAllPresets:   setAllPresets(); break;
        case opClearSong:       if (Map::isSong (song)) clearSong (song); break;
        case opReadSong:        if (Map::isSong (song)) readSong (song, songRecord); break;
        case opWriteSong:       if (Map::isSong (song)) writeSong (song, songRecord); break;
        case opClearAllSongs:   clearAllSongs(); break;
        case opExportSongs:     exportSongs(); break;
        case opImportSongs:     importSongs(); break;
        default: break;
    }
}

//==============================================================================
bool SongSetListThread::setValue (uint32_t paramId, int32_t value)
{
    // The value travels as a float, which holds whole numbers exactly up to 16777216. The largest
    // value packName makes is 126 + 126 x 256 = 32382, so names arrive unchanged.
    if (sendParameterCommand (Map::blockId, paramId, Map::requestSetInteger, (float) value))
        return true;

    ++failedRequests;
    return false;
}

bool SongSetListThread::clearName (uint32_t firstId)
{
    bool allTaken = true;

    // Goes on after a failure, so one lost request does not keep the remaining parameters from
    // being cleared. Each failure adds one to the count.
    for (uint32_t k = 0; k < (uint32_t) Map::nameParameters; ++k)
        if (! sendParameterCommand (Map::blockId, firstId + k, Map::requestClearName, 0.0f))
        {
            ++failedRequests;
            allTaken = false;
        }

    return allTaken;
}

bool SongSetListThread::readInteger (uint32_t paramId, int32_t& value)
{
    uint32_t read = 0;

    // On failure the caller's value is left untouched. The exports depend on this: a slot that was
    // not read keeps its default 0.
    if (! requestSubId27 (Map::blockId, paramId, read))
    {
        ++failedRequests;
        return false;
    }

    value = (int32_t) read;
    return true;
}

bool SongSetListThread::readName (uint32_t firstId, juce::String& name)
{
    float value = 0.0f;
    juce::String text;

    // One request on the first of the five parameters brings the whole text, unlike writeName,
    // which sends five values. The number that comes with it is not used.
    if (! requestValueAndText (Map::blockId, firstId, value, text))
    {
        ++failedRequests;
        return false;
    }

    name = text;
    return true;
}

// Replaces a value the unit does not keep by 0, which means none, empty or the preset's own scene.
// A preset value of 600 is above 512, so 0 is sent and refusedValues goes up by one. This is not a
// failed request and does not show in the text of setEndStatus.
int32_t SongSetListThread::checkedValue (int32_t value, bool valid)
{
    if (valid)
        return value;

    ++refusedValues;
    return 0;
}

void SongSetListThread::setEndStatus (const char* doneText, const char* verb)
{
    // Loaded once, so the number shown and the choice between "request" and "requests" agree. A
    // stop is reported ahead of failures.
    const int failed = failedRequests.load();

    if (threadShouldExit())
        setStatusText (juce::String (verb) + " stopped before its end.");
    else if (failed > 0)
        setStatusText (juce::String (verb) + " incomplete: the unit did not answer " + juce::String (failed)
                       + (failed == 1 ? " request." : " requests."));
    else
        setStatusText (doneText);
}

//==============================================================================
bool SongSetListThread::writeName (uint32_t firstId, const juce::String& text)
{
    const auto values = Map::packName (text);
    bool allTaken = true;

    // setValue stands left of && so that it runs even after a failure; the other way round, the
    // first failure would skip the rest. All five values are sent for a short name too: "AB" gives
    // 65 + 66 x 256 = 16961 and four zeros, which wipe the tail of a longer old name.
    for (size_t k = 0; k < values.size(); ++k)
        allTaken = setValue (firstId + (uint32_t) k, (int32_t) values[k]) && allTaken;

    return allTaken;
}

bool SongSetListThread::clearSection (int songIndex, int sectionIndex)
{
    bool allTaken = clearName (Map::sectionName (songIndex, sectionIndex));
    allTaken = setValue (Map::sectionPreset (songIndex, sectionIndex), 0) && allTaken;
    return setValue (Map::sectionScene (songIndex, sectionIndex), 0) && allTaken;
}

bool SongSetListThread::clearSong (int songIndex)
{
    bool allTaken = true;

    for (int n = Map::sectionsPerSong - 1; n >= 0; --n)
        allTaken = clearSection (songIndex, n) && allTaken;

    // The name is cleared even when a section failed, since the call comes before &&. A whole song
    // takes 6 x (5 + 2) + 5 = 47 requests.
    return clearName (Map::songName (songIndex)) && allTaken;
}

bool SongSetListThread::readSong (int songIndex, SongRecord& record)
{
    // Reset first, so that a part that cannot be read shows its default and not data of the song
    // read before.
    record.reset();
    record.index = songIndex;
    bool allRead = readName (Map::songName (songIndex), record.name);

    for (int n = 0; n < Map::sectionsPerSong; ++n)
    {
        auto& target = record.sections[(size_t) n];
        allRead = readName (Map::sectionName (songIndex, n), target.name) && allRead;
        allRead = readInteger (Map::sectionPreset (songIndex, n), target.preset) && allRead;
        allRead = readInteger (Map::sectionScene (songIndex, n), target.scene) && allRead;
    }

    return allRead;
}

// The target is songIndex, and record.index is not looked at: opWriteSong writes to the chosen
// song whatever number the record holds, while importSongs passes the record's own number.
bool SongSetListThread::writeSong (int songIndex, const SongRecord& record)
{
    bool allTaken = writeName (Map::songName (songIndex), record.name);

    for (int n = 0; n < Map::sectionsPerSong; ++n)
    {
        const auto& source = record.sections[(size_t) n];
        allTaken = writeName (Map::sectionName (songIndex, n), source.name) && allTaken;
        allTaken = setValue (Map::sectionPreset (songIndex, n), checkedValue (source.preset, Map::isPresetValue (source.preset))) && allTaken;
        allTaken = setValue (Map::sectionScene (songIndex, n), checkedValue (source.scene, Map::isSceneValue (source.scene))) && allTaken;
    }

    return allTaken;
}

//==============================================================================
void SongSetListThread::deleteSlot()
{
    setStatusText ("SetList: deleting song from setlist");

    if (! Map::isSetlist (setlist) || ! Map::isSlot (slot))
        return;

    // Each later song moves up one slot. A slot that cannot be read stops the move there: emptying
    // the last slot then would lose a song and leave another twice.
    for (int k = slot; k < Map::slotsPerSetlist - 1; ++k)
    {
        int32_t next = 0;

        if (! readInteger (Map::slot (setlist, k + 1), next))
            return;

        // With slots 5, 7, 9 and slot 0 deleted, slot 0 takes 7 and slot 1 takes 9. A failed write
        // ends the move, because going on would overwrite the only copy of a song that was not
        // moved.
        if (! setValue (Map::slot (setlist, k), checkedValue (next, Map::isSlotValue (next))))
            return;

        // A stop here leaves the song just moved in both slot k and slot k + 1, and the last slot
        // is not emptied.
        if (threadShouldExit())
            return;
    }

    // Reached only when every move went through. Deleting slot 31 skips the loop and just empties
    // that slot.
    setValue (Map::slot (setlist, Map::slotsPerSetlist - 1), 0);
}

void SongSetListThread::clearSetlist()
{
    if (! Map::isSetlist (setlist))
        return;

    // Empties the slots only; the setlist keeps its name. A failed slot is counted and the next
    // one is still tried.
    for (int i = 0; i < Map::slotsPerSetlist; ++i)
    {
        setStatusText (juce::String::formatted ("Clearing SetList Song: %d of %d", i + 1, Map::slotsPerSetlist));
        setValue (Map::slot (setlist, i), 0);

        if (threadShouldExit())
            return;
    }
}

// A negative setlist means all of them, and one past the end means none. The written-out list has
// to match numSetlists.
std::vector<int> SongSetListThread::getSetlistTargets() const
{
    if (setlist < 0)
        return { 0, 1, 2, 3 };

    if (setlist >= Map::numSetlists)
        return {};

    return { setlist };
}

void SongSetListThread::exportSetlists()
{
    setlists.clear();

    for (int t : getSetlistTargets())
    {
        SetlistRecord record;
        record.index = t;
        // The result is dropped on purpose in this loop: failures are already counted, and the
        // record is kept with an empty name or 0 in the slots that were not read.
        readName (Map::setlistName (t), record.name);

        for (int j = 0; j < Map::slotsPerSetlist; ++j)
        {
            setStatusText (juce::String::formatted ("Exporting Setlist %d: Song %d of %d", t + 1, j + 1, Map::slotsPerSetlist));
            readInteger (Map::slot (t, j), record.songIds[(size_t) j]);
        }

        setlists.push_back (record);

        if (threadShouldExit())
            break;
    }

    setEndStatus (exportCompleteText, "Export");
}

void SongSetListThread::importSetlists()
{
    const auto targets = getSetlistTargets();

    // Records and targets are paired by position. With setlist 2, only the first record is used
    // and goes to setlist 2; with a negative setlist and two records, setlists 0 and 1 are written
    // and 2 and 3 stay as they are.
    for (size_t i = 0; i < targets.size() && i < setlists.size(); ++i)
    {
        const int t = targets[i];
        const auto& record = setlists[i];
        writeName (Map::setlistName (t), record.name);

        for (int j = 0; j < Map::slotsPerSetlist; ++j)
        {
            setStatusText (juce::String::formatted ("Importing Setlist to %d: Song %d of %d", t + 1, j + 1, Map::slotsPerSetlist));
            const auto value = record.songIds[(size_t) j];
            setValue (Map::slot (t, j), checkedValue (value, Map::isSlotValue (value)));
        }

        // Looked at only between setlists, so a stop does not break off the loop over the 32
        // slots.
        if (threadShouldExit())
            break;
    }

    setEndStatus (importCompleteText, "Import");
}

void SongSetListThread::copySection()
{
    if (! Map::isSong (song) || ! Map::isSection (section) || ! Map::isSection (otherSection))
        return;

    const auto from = Map::sectionName (song, section), to = Map::sectionName (song, otherSection);

    // The name moves as its five packed values, each written only when it was read.
    for (uint32_t k = 0; k < (uint32_t) Map::nameParameters; ++k)
    {
        int32_t value = 0;

        if (readInteger (from + k, value))
            setValue (to + k, value);
    }

    // Shared by preset and scene. Each write waits for its own successful read, so a preset left
    // in here cannot be sent as the scene.
    int32_t value = 0;

    if (readInteger (Map::sectionPreset (song, section), value))
        setValue (Map::sectionPreset (song, otherSection), value);

    if (readInteger (Map::sectionScene (song, section), value))
        setValue (Map::sectionScene (song, otherSection), value);
}

void SongSetListThread::swapSections()
{
    setStatusText ("Swapping song sections...");

    if (! Map::isSong (song) || ! Map::isSection (section) || ! Map::isSection (otherSection))
        return;

    // Each pair of values is exchanged only when both were read; a failed read leaves that pair.
    const auto swapPair = [this] (uint32_t a, uint32_t b)
    {
        int32_t valueA = 0, valueB = 0;

        // When the first read fails, the second is not sent, so the pair counts as one failure.
        if (! readInteger (a, valueA) || ! readInteger (b, valueB))
            return;

        // Both values are held before the first write; writing one side before reading the other
        // would lose a value.
        setValue (b, valueA);
        setValue (a, valueB);
    };

    const auto nameA = Map::sectionName (song, section), nameB = Map::sectionName (song, otherSection);

    for (uint32_t k = 0; k < (uint32_t) Map::nameParameters; ++k)
        swapPair (nameA + k, nameB + k);

    swapPair (Map::sectionPreset (song, section), Map::sectionPreset (song, otherSection));
    swapPair (Map::sectionScene (song, section), Map::sectionScene (song, otherSection));
}

void SongSetListThread::setAllPresets()
{
    setStatusText ("Setting song sections to preset...");

    if (! Map::isSong (song))
        return;

    // Checked once, outside the loop, so a refused preset counts once and not six times; all
    // sections then get 0, no preset.
    const auto value = checkedValue (preset, Map::isPresetValue (preset));

    for (int n = 0; n < Map::sectionsPerSong; ++n)
        setValue (Map::sectionPreset (song, n), value);
}

void SongSetListThread::clearAllSongs()
{
    for (int i = 0; i < Map::numSongs; ++i)
    {
        setStatusText (juce::String::formatted ("Clearing Song: %d of %d", i + 1, Map::numSongs));
        clearSong (i);

        // Tested after a whole song, so a stop does not split the 47 requests of one clear. All
        // 128 songs take 6016 requests.
        if (threadShouldExit())
            break;
    }

    setEndStatus (clearCompleteText, "Clear");
}

void SongSetListThread::exportSongs()
{
    songs.clear();

    for (int s = 0; s < Map::numSongs; ++s)
    {
        setStatusText (juce::String::formatted ("Exporting Song: %d of %d", s + 1, Map::numSongs));
        SongRecord record;
        readSong (s, record);
        // Added even when some reads failed, so songs[s] holds song s; the end text then says the
        // export is incomplete.
        songs.push_back (record);

        if (threadShouldExit())
            break;
    }

    setEndStatus (exportCompleteText, "Export");
}

void SongSetListThread::importSongs()
{
    const int count = (int) songs.size();

    for (int i = 0; i < count; ++i)
    {
        setStatusText (juce::String::formatted ("Importing Song: %d of %d", i + 1, count));
        const auto& record = songs[(size_t) i];

        // The record's number decides the target, not its place in the list. A record numbered 130
        // is passed over without being counted, of two with the same number the later one is
        // written last, and songs the list does not name stay unchanged.
        if (Map::isSong (record.index))
            writeSong (record.index, record);

        if (threadShouldExit())
            break;
    }

    setEndStatus (importCompleteText, "Import");
}
