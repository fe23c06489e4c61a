// The setlist and song dialog's tick: what it asks the unit for, how the replies fill its cache, what
// the panes show of the cache, how it follows its worker and how a finished export becomes a file.

#include "pages/setlists/SongSetListDlg.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "pages/setlists/SongSetListFile.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    namespace Map = SongSetListMap;

    /** The refresh waits while this many requests (or more) wait in the engine's queue. */
    constexpr int busyQueueLength = 20;

    /** The refresh period without settings: the default refresh rate's. */
    constexpr uint32_t defaultRefreshPeriodMs = 500;

    constexpr uint32_t parameter119 = 119;
    // The last ids are inclusive, hence the minus one: each range ends on the final id that
    // belongs to it, and the first id after it is already outside. isIn() relies on this, since it
    // accepts both ends.
    constexpr uint32_t lastSlotId = Map::firstSlot + Map::numSetlists * Map::slotsPerSetlist - 1;
    constexpr uint32_t lastSectionPreset = Map::firstSectionPreset + Map::numSongs * Map::sectionsPerSong - 1;
    constexpr uint32_t lastSectionScene = Map::firstSectionScene + Map::numSongs * Map::sectionsPerSong - 1;
    constexpr uint32_t lastSongName = Map::firstSongName + Map::numSongs * Map::nameParameters - 1;
    constexpr uint32_t lastSectionName = Map::firstSectionName + Map::numSongs * Map::sectionsPerSong * Map::nameParameters - 1;
    constexpr uint32_t lastSetlistName = Map::firstSetlistName + Map::numSetlists * Map::nameParameters - 1;

    bool isIn (uint32_t id, uint32_t first, uint32_t last) noexcept { return id >= first && id <= last; }

    bool isEditing (const KELLabelComponent* label) { return label != nullptr && label->isBeingEdited(); }
} // namespace

//==============================================================================
juce::String SongSetListDlg::PresetInfoEntry::getSceneName (int scene) const
{
    // Scenes count from 1 to 8. A lower value means that no scene is named, and a higher one would
    // address bytes past the eighth name, so both give an empty string.
    if (scene < 1 || scene > 8)
        return {};

    juce::String name;
    // Names lie one after another in fields of equal size: scene 1 starts at firstSceneNameByte,
    // scene 3 two fields later.
    const auto first = (size_t) (firstSceneNameByte + sceneNameBytes * (scene - 1));

    // A name ends at its first zero byte or at the end of its field. A name that fills the field
    // has no zero, and without the second limit it would run on into the next scene's name.
    for (size_t i = first; i < first + (size_t) sceneNameBytes && data[i] != 0; ++i)
        name += (juce::juce_wchar) data[i]; // Latin-1: each byte is its own character

    return name.trim();
}

int32_t SongSetListDlg::PresetInfoEntry::getStartScene() const noexcept
{
    // The value is stored low byte first in bytes 8 to 11, so 2, 0, 0, 0 reads as 2. Each byte is
    // widened to unsigned before the shift, because a byte of 128 or more moved up by 24 would
    // overflow a signed int.
    return (int32_t) ((uint32_t) data[8] | (uint32_t) data[9] << 8 | (uint32_t) data[10] << 16 | (uint32_t) data[11] << 24);
}

//==============================================================================
void SongSetListDlg::update (bool connected)
{
    // While a worker exists the tick sends no requests of its own; they start again once
    // followWorker() has released it.
    if (connected && isVisible() && worker == nullptr)
        sendRefreshRequests (juce::Time::getMillisecondCounter());

    // Nothing of a hidden dialog is seen: its panes are filled again on its first tick shown.
    if (isVisible())
        showCachedValues();

    // These run for a hidden dialog too, so a worker's end is noticed even then. followWorker()
    // comes before writePendingExport() so that an export which ended in this tick can be offered
    // as a file in the same tick.
    followWorker();
    writePendingExport();
    processPending();
}

// Decides once per period what to read again. A change of the tracked block rereads the names,
// slots and sections; otherwise slots and sections are read only when the active setlist or the
// selected song has moved on since the last refresh. Replies arrive later through handleReply().
void SongSetListDlg::sendRefreshRequests (uint32_t now)
{
    auto* engine = services.pages.engine;
    auto* settings = services.pages.configuration;
    const int waiting = engine != nullptr ? engine->getNumQueuedTransactions() : 0;
    const auto period = settings != nullptr ? settings->bulkPeriodMs.load() : defaultRefreshPeriodMs;

    // A period of 0 turns the refresh off. The unsigned difference stays right when the
    // millisecond counter wraps. With a period of 500, a tick after exactly 500 ms still waits and
    // one after 501 ms goes. lastRefresh is left alone on return, so a refresh held back by a full
    // queue is tried again on the next tick.
    if (period == 0 || now - lastRefresh <= period || waiting >= busyQueueLength)
        return;

    lastRefresh = now;
    auto* tracked = getTrackedBlocks().find ((uint16_t) Map::blockId);
    // The block counts as changed when its value differs from the one marked as seen at the end of
    // the previous refresh. A block that is not tracked never counts as changed.
    const bool changed = tracked != nullptr && tracked->value != tracked->seenValue;

    const ScopedPageReads reads (*this);

    if (changed)
    {
        requestSubId27 (Map::blockId, parameter119);

        for (int s = 0; s < Map::numSongs; ++s)
            requestValueAndText (Map::blockId, Map::songName (s));

        requestSubId27 (Map::blockId, Map::activeSetlist);

        for (int t = 0; t < Map::numSetlists; ++t)
            requestValueAndText (Map::blockId, Map::setlistName (t));
    }

    // The counts are set to zero at the end of each refresh, so they cover one period. No reply
    // means no move, and a single reply counts even if it repeats the old value. With more replies
    // the value must differ: three replies with value 4 after a previous 4 give false.
    const auto movedOn = [] (int replyCount, int32_t value, int32_t previousValue)
    {
        return replyCount == 1 || (replyCount > 1 && value != previousValue);
    };

    // The slots are those of the setlist known now. If the activeSetlist value requested above
    // names another one, onReply27() switches currentSetlist when it arrives, and a later refresh
    // reads that setlist's slots.
    if (changed || movedOn (activeSetlistSlot.replyCount, activeSetlistSlot.value, activeSetlistSlot.previousValue))
        for (int j = 0; j < Map::slotsPerSetlist; ++j)
            requestSubId27 (Map::blockId, Map::slot (currentSetlist, j));

    const auto song = selectedSong.value;

    // isSong() is tested first because the song's index goes straight into the parameter ids; a
    // value that names no song would address other parameters.
    if (Map::isSong (song) && (changed || movedOn (selectedSong.replyCount, selectedSong.value, selectedSong.previousValue)))
    {
        for (int n = 0; n < Map::sectionsPerSong; ++n)
        {
            requestValueAndText (Map::blockId, Map::sectionName (song, n));
            requestSubId27 (Map::blockId, Map::sectionPreset (song, n));
            requestSubId27 (Map::blockId, Map::sectionScene (song, n));
        }
    }

    // Closes the period: the values become the ones to compare with next time. This has to follow
    // both movedOn() tests, which would otherwise find nothing moved.
    activeSetlistSlot.previousValue = activeSetlistSlot.value;
    activeSetlistSlot.replyCount = 0;
    selectedSong.previousValue = selectedSong.value;
    selectedSong.replyCount = 0;

    // Marked as seen before refreshTrackedBlocks() runs, so a value that changes from here on
    // still counts as a change at the next refresh.
    for (int i = 0; i < getTrackedBlocks().getNumEntries(); ++i)
        getTrackedBlocks().getEntry (i).seenValue = getTrackedBlocks().getEntry (i).value;

    refreshTrackedBlocks();
}

//==============================================================================
void SongSetListDlg::handleReply (SysExTransaction& transaction, uint32_t replyFlags)
{
    // Preset information is taken out first and fills presetInfo; every other reply goes on to the
    // base class.
    if (! takePresetInformation (transaction))
        MoxComponentComm::handleReply (transaction, replyFlags);
}

// The result tells whether the reply was preset information, not whether it could be used. One
// that is recognised but broken or out of range also returns true, which keeps it from the base
// class.
bool SongSetListDlg::takePresetInformation (SysExTransaction& transaction)
{
    juce::MidiMessage reply;

    if (! transaction.getResponse (reply, 0))
        return false;

    const auto* data = reply.getRawData();
    const int size = reply.getRawDataSize();

    // The size is tested before any byte is read: the checks look at byte 5 and decode two bytes
    // from byte 6. 0xF0 is the start byte of a SysEx message.
    if (data == nullptr || size < 9 || data[0] != 0xF0 || data[5] != SysExCodec::functionParameter
        || SysExCodec::decode7BitInt (data, size, 6, 2) != ParamCodec::modelRequestIds[2])
        return false;

    ParamMessageHalf half;

    if (! ParamCodec::parse (reply, half) || half.flag != 0)
        return true;

    // Starts as zeros, so a short payload leaves the rest zero and getSceneName() finds empty
    // names there. The copy is limited by the entry's size, the stated length and the largest
    // payload, so that neither buffer is overrun.
    std::array<uint8_t, PresetInfoEntry::dataSize> bytes {};
    std::memcpy (bytes.data(), half.payload, std::min<size_t> (bytes.size(), std::min<size_t> (half.length, SysExCodec::maxPayloadBytes)));
    // The first four bytes, low byte first, say which preset the data describes, counted from 0.
    // Bytes 4, 0, 0, 0 fill presetInfo[4], which is the preset that a section stores as value 5.
    const auto preset = (int32_t) ((uint32_t) bytes[0] | (uint32_t) bytes[1] << 8 | (uint32_t) bytes[2] << 16 | (uint32_t) bytes[3] << 24);

    // With the top bit set the number turns negative, so both ends are checked before it is used
    // as an index.
    if (preset < 0 || preset >= numPresetInfoEntries)
        return true;

    auto& entry = presetInfo[(size_t) preset];
    entry.guard.pending = false;
    entry.data = bytes;
    entry.valid = true;
    return true;
}

// Takes a section's preset value, which counts from 1, while the request and presetInfo count from
// 0. A value of 0 or less means no preset, and nothing is asked.
void SongSetListDlg::askForPresetInformation (int32_t presetValue)
{
    if (presetValue < 1 || presetValue > numPresetInfoEntries)
        return;

    auto& entry = presetInfo[(size_t) (presetValue - 1)];
    const auto now = juce::Time::getMillisecondCounter();

    // Several sections can name the same preset; while the guard is active they share the one
    // request already made.
    if (entry.guard.isActive (now))
        return;

    juce::MidiMessage message;
    getCodec().buildModelRequest (message, (uint32_t) (presetValue - 1));

    // When no request could be made the entry stays untouched: its old names remain usable and the
    // next call may try again.
    if (sendRequest (message) == nullptr)
        return;

    // Until the reply arrives the old names no longer count, and showSection() leaves the scene's
    // name blank.
    entry.valid = false;
    entry.guard.pending = true;
    entry.guard.requestTime = now;
}

// Takes the replies that carry text, which are the names of setlists, songs and sections. The
// numbers go through onReply27().
void SongSetListDlg::onParameterState (const ParamStateRecord& state)
{
    if (state.blockId != Map::blockId)
        return;

    const uint32_t p = state.paramId;

    if (isIn (p, Map::firstSetlistName, lastSetlistName))
    {
        // Each name spans nameParameters consecutive ids, so the division gives the same index for
        // any id within one name.
        const auto t = (int) (p - Map::firstSetlistName) / Map::nameParameters;
        auto& slot = setlistNameSlots[(size_t) t];
        slot.text = state.text;
        slot.pending = false;

        if (t == currentSetlist && setlists.name != nullptr) // the readout keeps what the player is typing
            setlists.name->setText (state.text);
    }
    else if (isIn (p, Map::firstSongName, lastSongName))
    {
        const auto s = (int) (p - Map::firstSongName) / Map::nameParameters;
        songsModel.songNames[(size_t) s] = state.text;

        // With a filter the table's rows are places in the list of matches. Song index 7 is row 7
        // without a filter, but row 1 when the matches are 2, 7 and 9.
        if (songTable != nullptr)
            songTable->repaintRow (songsModel.filterText.isEmpty() ? s : songsModel.matches.indexOf (s));

        // The slots that hold the song show its new name.
        for (int j = 0; j < Map::slotsPerSetlist; ++j)
            if (slotValues[(size_t) j] == s + 1)
                storeSlotValue (j, slotValues[(size_t) j]);
    }
    else if (isIn (p, Map::firstSectionName, lastSectionName))
    {
        // Only the selected song's sections are shown: a late reply for another song is not its.
        const auto offset = (int) (p - Map::firstSectionName);

        if (offset / (Map::sectionsPerSong * Map::nameParameters) != selectedSong.value)
            return;

        // The remainder drops the songs before this one, and the second division turns what is
        // left into the section's index.
        auto& slot = sectionNameSlots[(size_t) ((offset % (Map::sectionsPerSong * Map::nameParameters)) / Map::nameParameters)];
        slot.text = state.text;
        slot.pending = false;
    }
}

void SongSetListDlg::onReply27 (const ParamStateRecord& state)
{
    if (state.blockId != Map::blockId)
        return;

    const uint32_t p = state.paramId;
    const auto value = state.intValue;

    if (p == Map::activeSetlist)
    {
        // The unit's active setlist addresses the slots read next: a value that names no setlist is not taken.
        if (! Map::isSetlist (value))
            return;

        // The stored value is what the next refresh tests to decide on reading the slots;
        // currentSetlist is the index that the panes and the slot replies below use.
        activeSetlistSlot.store (value);
        currentSetlist = value;
    }
    else if (p == parameter119)
    {
        parameter119Slot.store (value);
    }
    else if (isIn (p, Map::firstSlot, lastSlotId))
    {
        const auto offset = (int) (p - Map::firstSlot);

        // A late reply for a setlist that is no longer current is dropped, as slotValues holds one
        // setlist only.
        if (offset / Map::slotsPerSetlist == currentSetlist)
            storeSlotValue (offset % Map::slotsPerSetlist, value);
    }
    else if (isIn (p, Map::firstSectionPreset, lastSectionPreset))
    {
        const auto offset = (int) (p - Map::firstSectionPreset);

        if (offset / Map::sectionsPerSong != selectedSong.value)
            return;

        sectionPresetSlots[(size_t) (offset % Map::sectionsPerSong)].store (value);
        // A section's scene names belong to its preset, so they are asked for as soon as the
        // preset is known.
        askForPresetInformation (value);
    }
    else if (isIn (p, Map::firstSectionScene, lastSectionScene))
    {
        const auto offset = (int) (p - Map::firstSectionScene);

        if (offset / Map::sectionsPerSong == selectedSong.value)
            sectionSceneSlots[(size_t) (offset % Map::sectionsPerSong)].store (value);
    }
}

// Keeps the value and builds the row's text from it. It is also called with an unchanged value
// when a song's name arrives, to rebuild the text with the new name.
void SongSetListDlg::storeSlotValue (int slot, int32_t value)
{
    slotValues[(size_t) slot] = value;

    // A slot holds 0 when empty and otherwise the song's number counted from 1. Value 7 shows as
    // "007", two spaces and the name at index 6.
    if (value == 0)
        setlistModel.slotTexts[(size_t) slot] = {};
    else if (value >= 1 && value <= Map::maxSlotValue)
        setlistModel.slotTexts[(size_t) slot] = juce::String::formatted ("%0.3d  ", value) + songsModel.songNames[(size_t) (value - 1)].trim();

    if (setlistTable != nullptr)
        setlistTable->repaintRow (slot);
}

//==============================================================================
void SongSetListDlg::showCachedValues()
{
    // The buttons follow the cache without a notification, so that showing the state does not act
    // like a click.
    for (int i = 0; i < Map::numSetlists; ++i)
        if (auto* button = setlists.activeButtons[(size_t) i].get())
            button->setToggleState (currentSetlist == i, juce::dontSendNotification);

    if (setlists.number != nullptr)
        setlists.number->setText (juce::String (currentSetlist + 1));

    if (songTable == nullptr || songTable->getSelectedRow() < 0)
        return; // without a selected song the pane keeps what it shows

    const auto row = songTable->getSelectedRow();

    if (sections.songNumber != nullptr && ! isEditing (sections.songNumber.get()))
        sections.songNumber->setText (songsModel.getNumberText (row), juce::dontSendNotification);

    if (sections.songName != nullptr && ! isEditing (sections.songName.get()))
        sections.songName->setText (songsModel.getNameText (row), juce::dontSendNotification);

    juce::StringArray presetNames;

    // The list is fetched once a tick and handed to all the sections. Without a device manager it
    // stays empty and the preset names show blank.
    if (deviceManager != nullptr)
        deviceManager->getPresetNameList (presetNames, false);

    for (int n = 0; n < Map::sectionsPerSong; ++n)
        showSection (n, presetNames);
}

void SongSetListDlg::showSection (int n, const juce::StringArray& presetNames)
{
    const auto row = (size_t) n;
    const auto preset = sectionPresetSlots[row].value;
    const auto scene = sectionSceneSlots[row].value;

    if (auto* name = sections.names[row].get(); name != nullptr && ! isEditing (name))
        name->setText (sectionNameSlots[row].text, juce::dontSendNotification);

    if (auto* dropDown = sections.presets[row].get())
    {
        // The preset value serves directly as the item's index, so 0 selects the first item. A
        // value outside the list selects none.
        dropDown->selectItem (preset >= 0 && preset < dropDown->getNumItems() ? preset : -1, false);
        const auto offset = services.pages.configuration != nullptr ? services.pages.configuration->presetNumberOffset : 0;
        // Value 1 is the first preset and shows as the configured offset itself: 0 with an offset
        // of 0, 1 with an offset of 1.
        dropDown->setDisplayText (preset < 1 ? juce::String ("None") : juce::String (preset - 1 + offset));
    }

    if (auto* dropDown = sections.scenes[row].get())
    {
        dropDown->updateDisplay = true;
        dropDown->setDisplayText (scene < 1 ? juce::String ("Default") : "S" + juce::String (scene));
        dropDown->updateDisplay = false;
    }

    if (auto* label = sections.sceneNames[row].get())
    {
        juce::String text;

        // A scene's name needs a preset, a scene from 1 to 8 and a valid entry for that preset.
        // The ranges are tested before the entry is indexed, and if one condition fails the label
        // is blank.
        if (scene < 1)
            text = "(Default Scene)";
        else if (preset >= 1 && preset <= numPresetInfoEntries && scene <= 8 && presetInfo[(size_t) (preset - 1)].valid)
            text = presetInfo[(size_t) (preset - 1)].getSceneName (scene);

        label->setText (text, juce::dontSendNotification);
    }

    if (auto* label = sections.presetNames[row].get())
    {
        juce::String text;

        if (preset > 0 && preset - 1 < presetNames.size())
            text = presetNames[preset - 1].trim();

        label->setText (text, juce::dontSendNotification);
    }
}

//==============================================================================
void SongSetListDlg::followWorker()
{
    if (worker == nullptr)
        return;

    // Read while worker still owns the thread object, since the branch below moves it away.
    const auto op = worker->opCode;
    juce::String status;
    worker->getStatusText (status);

    if (! worker->isThreadRunning())
    {
        // Ownership moves to a local, so worker is null from here on and the next tick may send
        // requests again. The thread object lives until the return, which is why its results are
        // copied out first.
        const std::unique_ptr<SongSetListThread> ended (std::move (worker));
        const bool complete = ! ended->hasFailed();

        // An export that could not read everything is no copy of the unit: it is not offered as a file.
        if (op == SongSetListThread::opExportSetlists && complete)
        {
            setlistFileRecords = ended->setlists;
            setlistsExportReady = true;
        }
        else if (op == SongSetListThread::opExportSongs && complete)
        {
            songFileRecords = ended->songs;
            songsExportReady = true;
        }
        else if (op == SongSetListThread::opReadSong && complete)
        {
            // A failed read leaves the previous clipboard as it was.
            songClipboard = ended->songRecord;
            clipboardHoldsSong = true;
        }

        // Done whatever the outcome, as a failed run must not leave the dialog locked.
        setControlsEnabled (true);

        if (progressBar != nullptr)
            progressBar->setVisible (false);

        reportWorkerEnd (*ended);
        return;
    }

    // Only deleting a slot and clearing all songs lock the controls; during the other operations
    // they stay usable. This is applied again on each tick while the worker runs.
    setControlsEnabled (op != SongSetListThread::opDeleteSlot && op != SongSetListThread::opClearAllSongs);

    if (progressBar != nullptr)
    {
        progressBar->setVisible (true);
        progressBar->setProgressText (status);
    }
}

// Builds one message from up to three parts: what failed, what that means for an export or a copy,
// and how many values were refused. A run with none of these ends silently.
void SongSetListDlg::reportWorkerEnd (const SongSetListThread& ended)
{
    juce::String text;

    if (ended.hasFailed())
    {
        const auto status = ended.getEndStatusText();
        // A status with one of these words already tells the user what happened and is shown as it
        // is. Otherwise the count is given, as in "The unit did not answer 3 of the requests".
        const bool said = status.contains ("incomplete") || status.contains ("stopped") || status.contains ("not connected");
        text = said ? status
                    : "The unit did not answer " + juce::String (ended.getFailedRequestCount()) + " of the requests, so the change may be incomplete.";

        if (ended.opCode == SongSetListThread::opExportSetlists || ended.opCode == SongSetListThread::opExportSongs)
            text << "\nNo file was written.";
        else if (ended.opCode == SongSetListThread::opReadSong)
            text << "\nThe song was not copied.";
    }

    // Independent of failure: a run that succeeded can still have refused values. The line break
    // is added only when there is text before it.
    if (ended.getRefusedValueCount() > 0)
        text << (text.isEmpty() ? "" : "\n") << juce::String (ended.getRefusedValueCount())
             << " values did not fit the unit and were written as empty.";

    if (text.isNotEmpty())
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
}

void SongSetListDlg::setControlsEnabled (bool enabled)
{
    const auto enable = [enabled] (juce::Component* component)
    {
        if (component != nullptr)
            component->setEnabled (enabled);
    };

    for (auto& button : setlists.activeButtons)
        enable (button.get());

    // The casts give the list one element type, which a braced list in a range loop needs.
    // Controls that do not exist are null and are skipped by enable().
    for (juce::Component* component : { (juce::Component*) setlists.titleArrow.get(), (juce::Component*) setlists.number.get(),
                                        (juce::Component*) setlists.numberArrow.get(), (juce::Component*) setlists.name.get(),
                                        (juce::Component*) setlistTable.get(), (juce::Component*) songTable.get(),
                                        (juce::Component*) songs.titleArrow.get(), (juce::Component*) songs.search.get(),
                                        (juce::Component*) songs.searchClear.get(), (juce::Component*) sections.headerArrow.get(),
                                        (juce::Component*) sections.songNumber.get(), (juce::Component*) sections.songName.get() })
        enable (component);

    for (size_t n = 0; n < (size_t) Map::sectionsPerSong; ++n)
        for (juce::Component* component : { (juce::Component*) sections.arrows[n].get(), (juce::Component*) sections.buttons[n].get(),
                                            (juce::Component*) sections.names[n].get(), (juce::Component*) sections.presets[n].get(),
                                            (juce::Component*) sections.scenes[n].get() })
            enable (component);
}

//==============================================================================
void SongSetListDlg::writePendingExport()
{
    // When both exports are ready the songs go first, and the setlists keep their flag for a later
    // tick. The choice is captured by the callback too, so it cannot change while the chooser is
    // open.
    const bool songsFile = songsExportReady;

    // While one export's chooser shows, the other waits for its answer.
    if ((! songsFile && ! setlistsExportReady) || exportChooserOpen)
        return;

    // Cleared before the chooser opens, so that a cancelled one is not asked again.
    (songsFile ? songsExportReady : setlistsExportReady) = false;

    auto* settings = services.pages.configuration;
    juce::String folder = settings != nullptr ? settings->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);

    if (settings != nullptr)
        settings->mruDirectory = folder;

    const char* extension = songsFile ? SongSetListFile::songFileExtension : SongSetListFile::setlistFileExtension;
    const juce::String base = songsFile ? "all-songs" : (setlistFileRecords.size() > 1 ? "setlist-all" : "setlist");
    juce::String proposed;

    // If no unique name can be made, the plain name in the same folder is proposed.
    if (! makeUniqueFileName (folder, base, extension, true, proposed))
        proposed = juce::File (folder).getChildFile (base + extension).getFullPathName();

    // What is written is what the export read and the unit it came from, as they were when the chooser opened.
    const SongSetListFile::Header header { deviceInfo.model, deviceInfo.firmwareVersion.major, deviceInfo.firmwareVersion.minor };
    // This method runs on every tick, so without the flag another finished export would open a
    // second chooser over the first.
    exportChooserOpen = true;

    DialogService::getInstance().chooseFileToSave (
        songsFile ? "Export Songs" : "Export Setlists", juce::File (proposed), songsFile ? SongSetListFile::songFilePattern : SongSetListFile::setlistFilePattern,
        [safeThis = juce::Component::SafePointer<SongSetListDlg> (this), songsFile, extension, header, songs = songFileRecords,
         setlistRecords = setlistFileRecords] (std::optional<juce::File> chosen)
        {
            // The dialog can be deleted while the chooser is open. The safe pointer is then null,
            // and it has to be tested before any member is touched.
            if (safeThis == nullptr)
                return;

            // Cleared before the test for a cancelled chooser; otherwise one cancel would block
            // all later exports.
            safeThis->exportChooserOpen = false;

            if (! chosen.has_value())
                return;

            // The folder is remembered with a closing separator, and as soon as a file is chosen,
            // whether or not the writing succeeds.
            if (auto* chosenSettings = safeThis->services.pages.configuration)
                chosenSettings->mruDirectory = chosen->getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

            const auto file = SongSetListFile::withExtension (*chosen, extension);
            const auto written = songsFile ? SongSetListFile::writeSongs (file, header, songs) : SongSetListFile::writeSetlists (file, header, setlistRecords);

            if (written.failed())
                DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, SongSetListFile::createErrorText);
        });
}
