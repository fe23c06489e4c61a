// The setlist and song dialog's commands: what each widget's event starts, the song, section and
// active-setlist menus, the single values written at once and read back, the drops on the setlist
// table, a section's scene list and test, and the preset lists.

#include "pages/setlists/SongSetListDlg.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/NameUtilities.h"
#include "core/PopupMenuTables.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceManagerThread.h"
#include "layout/ParamEvent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/NumberedPicker.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    namespace Map = SongSetListMap;

    // Items start enabled. The menu builders then switch off, through setItemsEnabled, the ones
    // that cannot apply to the song or section the menu is opened for.
    constexpr auto on = MenuCommandRecord::enabledFlag;

    // The ids must agree with the constants below, because songMenuChosen switches on them.
    // buildPopupMenu is handed the bare table without a length, so the endOfTableId record has to
    // stay last.
    constexpr MenuCommandRecord songMenuTable[] = {
        { 5014, "Clear Song", "", "Song", on },
        { MenuCommandRecord::separatorId },
        { 5015, "Copy Song", "", "Song", on },
        { 5016, "Paste Song", "", "Song", on },
        { MenuCommandRecord::endOfTableId },
    };

    // The six copy ids and the six swap ids each run on without a gap, in section order.
    // sectionMenuChosen works out the target section from that order, so an id inserted in the
    // middle of a run would shift the targets after it.
    constexpr MenuCommandRecord sectionMenuTable[] = {
        { MenuCommandRecord::submenuStartId, "Copy" },
        { 5001, "Copy to Section 1", "", "Setlist", on },
        { 5002, "Copy to Section 2", "", "Setlist", on },
        { 5003, "Copy to Section 3", "", "Setlist", on },
        { 5004, "Copy to Section 4", "", "Setlist", on },
        { 5005, "Copy to Section 5", "", "Setlist", on },
        { 5006, "Copy to Section 6", "", "Setlist", on },
        { MenuCommandRecord::separatorId },
        { 5013, "Copy Preset to all Sections", "", "Setlist", on },
        { MenuCommandRecord::submenuEndId },
        { MenuCommandRecord::submenuStartId, "Swap" },
        { 5007, "Swap with Section 1", "", "Setlist", on },
        { 5008, "Swap with Section 2", "", "Setlist", on },
        { 5009, "Swap with Section 3", "", "Setlist", on },
        { 5010, "Swap with Section 4", "", "Setlist", on },
        { 5011, "Swap with Section 5", "", "Setlist", on },
        { 5012, "Swap with Section 6", "", "Setlist", on },
        { MenuCommandRecord::submenuEndId },
        { 5000, "Clear Section", "", "Setlist", on },
        { MenuCommandRecord::endOfTableId },
    };

    constexpr int clearSong = 5014, copySong = 5015, pasteSong = 5016;
    // A target section, counted from 0, is the chosen id less the first of its run: "Copy to
    // Section 4" gives 5004 - 5001 = 3, and "Swap with Section 1" gives 5007 - 5007 = 0.
    constexpr int clearSection = 5000, firstCopyTo = 5001, firstSwapWith = 5007, copyPresetToAll = 5013;

    /** The event codes the widgets report through their bindings. */
    constexpr int labelPressed = ParamEvent::select, buttonPressed = ParamEvent::clicked, itemChosen = ParamEvent::valueChanged,
                  textEdited = ParamEvent::valueEntered;

    /** Enables or disables every item of the menu (and its submenus) with one of the ids. */
    void setItemsEnabled (juce::PopupMenu& menu, std::initializer_list<int> ids, bool enabled)
    {
        // The second argument makes the iterator go down into submenus. The section menu needs
        // this, since its copy and swap items sit one level below the top.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            for (auto id : ids)
                if (it.getItem().itemID == id)
                    it.getItem().isEnabled = enabled;
    }

    /** Adds a separator (unless the menu ends with one) and a header line. */
    void addHeader (juce::PopupMenu& menu, const juce::String& text)
    {
        menu.addSeparator();
        menu.addSectionHeader (text);
    }

    int eventCode (const KELEffectParam* binding)
    {
        return binding != nullptr ? (int) binding->getEventCode() : 0;
    }
} // namespace

//==============================================================================
void SongSetListDlg::writeValue (uint32_t paramId, int32_t value)
{
    // The integer is carried in a float, which holds whole numbers exactly up to 16777216. The
    // request must follow the write: sent first, it could bring back the value from before the
    // change.
    setParameter ({ (uint16_t) Map::blockId, (uint16_t) paramId, Map::requestSetInteger, (float) value }, 0, nullptr);
    requestSubId27 (Map::blockId, paramId);
}

// Sends the text as it stands, with no check of its length or characters. The fields it comes from
// limit both while the player types, through the name restrictions set when they are built.
void SongSetListDlg::writeName (uint32_t firstId, const juce::String& text)
{
    setTextParameters ((uint16_t) Map::blockId, (uint16_t) firstId, text);
    requestValueAndText (Map::blockId, firstId);
}

// Writes a run of slots, both ends included, to the setlist that is current at the time of the
// call. The indexes are clamped to the setlist, so a range of -2 to 3 writes slots 0 to 3, and a
// range whose last is below its first writes nothing.
void SongSetListDlg::writeSlots (const std::array<int32_t, Map::slotsPerSetlist>& values, int first, int last)
{
    for (int j = juce::jmax (0, first); j <= juce::jmin (last, Map::slotsPerSetlist - 1); ++j)
        writeValue (Map::slot (currentSetlist, j), values[(size_t) j]);
}

// Hands an operation to the worker and lets fill set the fields that operation needs. An operation
// without fields of its own is started with an empty fill. A refusal is reported to the player
// here, so callers may ignore the returned false.
bool SongSetListDlg::startWorkerOrSay (int32_t op, const std::function<void (SongSetListThread&)>& fill)
{
    if (startWorker (op, fill))
        return true;

    // A command the player confirmed is never dropped without a word.
    DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, title,
                                                 "Another song or setlist operation is still running.\n"
                                                 "Please try again when it has finished.");
    return false;
}

// Shows a menu and passes on the id the player picks. The answer comes through a callback, after
// this method may have returned, so callers capture the song, section or setlist they mean instead
// of looking it up again later.
void SongSetListDlg::chooseFromMenu (const juce::PopupMenu& menu, juce::Component* anchor, std::function<void (int)> onChosen)
{
    auto options = juce::PopupMenu::Options();

    // A widget the skin does not describe stays null; the menu is then shown without a target
    // component.
    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

    DialogService::getInstance().showPopupMenu (menu, options,
                                                [safeThis = juce::Component::SafePointer<SongSetListDlg> (this), onChosen = std::move (onChosen)] (int chosen)
                                                {
                                                    // The dialog may have been deleted while the menu
                                                    // was open. Callers capture a plain this in
                                                    // onChosen, and that is valid only because this test
                                                    // comes before the call.
                                                    if (safeThis != nullptr)
                                                        onChosen (chosen);
                                                });
}

// Asks an OK/Cancel question and runs onConfirmed for OK alone. As in chooseFromMenu, the answer
// comes through a callback and the SafePointer covers a dialog deleted in the meantime, so
// onConfirmed may capture this.
void SongSetListDlg::confirm (juce::MessageBoxIconType icon, const juce::String& question, std::function<void()> onConfirmed)
{
    // One question at a time: a command given again while its question shows waits for that answer.
    if (questionOpen)
        return;

    questionOpen = true;
    DialogService::getInstance().showOkCancelBox (icon, title, question,
                                                  [safeThis = juce::Component::SafePointer<SongSetListDlg> (this),
                                                   onConfirmed = std::move (onConfirmed)] (bool ok)
                                                  {
                                                      if (safeThis == nullptr)
                                                          return;

                                                      // Cleared for either answer, since a flag left set
                                                      // after Cancel would block later questions. It is
                                                      // cleared before onConfirmed runs, so that the
                                                      // confirmed action could itself ask something.
                                                      safeThis->questionOpen = false;

                                                      if (ok)
                                                          onConfirmed();
                                                  });
}

//==============================================================================
void SongSetListDlg::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return;

    // Each widget acts only on its own event code.
    const auto is = [source] (KELEffectParam* binding, int code)
    {
        // Both sides are compared as ChangeBroadcaster pointers, because a widget with several
        // base classes can have a different address for each of them. A null binding, from an item
        // absent in the skin, matches nothing.
        return binding != nullptr && source == static_cast<juce::ChangeBroadcaster*> (binding) && eventCode (binding) == code;
    };

    // Button i stands for setlist i, counted from 0, though its label shows i + 1.
    for (int i = 0; i < Map::numSetlists; ++i)
        if (is (setlists.activeButtons[(size_t) i].get(), buttonPressed))
            return setActiveSetlist (i);

    // The row widgets come in arrays with one entry per section, so the index of the matching
    // widget is the section. The number button tests the section, while the arrow beside it opens
    // the section's menu.
    for (int n = 0; n < Map::sectionsPerSong; ++n)
    {
        const auto row = (size_t) n;

        if (is (sections.names[row].get(), textEdited))
            return renameSection (n);

        if (is (sections.buttons[row].get(), buttonPressed))
            return testSection (n);

        if (is (sections.presets[row].get(), itemChosen))
            return sectionPresetChanged (n);

        if (is (sections.scenes[row].get(), itemChosen))
            return sectionSceneChanged (n);

        if (is (sections.arrows[row].get(), labelPressed))
            return showSectionMenu (n);
    }

    // Of the device manager's events only the end of a preset name refresh matters here: the
    // preset lists are then filled again. The return keeps its other events from running through
    // the widget tests below.
    if (deviceManager != nullptr && source == deviceManager)
    {
        if (deviceManager->getLastEvent (nullptr, nullptr) == DeviceEvent::refreshPresetNamesEnd)
            refreshFromDevice();
        return;
    }

    // These tests come after the loops, and each branch excludes the following ones, so one change
    // message starts at most one command.
    const auto pressed = [&is] (KELEffectParam* label) { return is (label, labelPressed); };
    const auto edited = [&is] (KELEffectParam* field) { return is (field, textEdited); };

    if (pressed (sections.headerArrow.get()))
        showSongMenu (getSelectedSong(), sections.headerArrow.get());
    else if (pressed (setlists.titleArrow.get()))
        setlistMenu();
    else if (pressed (setlists.numberArrow.get()))
        showActiveSetlistMenu();
    else if (edited (setlists.number.get()))
        setActiveSetlist (setlists.number->getText().getIntValue() - 1);
    else if (edited (setlists.name.get()))
        renameSetlist();
    else if (edited (sections.songName.get()))
        renameSong();
    else if (edited (sections.songNumber.get()))
        goToSongNumber();
    else if (pressed (songs.titleArrow.get()))
        songsMenu();
    else if (auto* picker = dynamic_cast<NumberedPicker*> (songPicker.get()); picker != nullptr && source == &picker->getChangeBroadcaster())
    {
        // getAnswer fills in both the result and the chosen numbers. They are copied into locals
        // before the picker is hidden, and the last step works from those copies.
        int result = 0;
        juce::Array<uint32_t> chosen;
        picker->getAnswer (result, chosen);

        // A result other than these two is no final answer: the picker stays open and this dialog
        // goes on listening to it.
        if (result != NumberedPicker::cancelled && result != NumberedPicker::numberChosen)
            return;

        // The listener goes first, so a change sent while the picker hides does not come back into
        // this method.
        picker->getChangeBroadcaster().removeChangeListener (this);
        picker->hidePicker();

        // The picker counts songs from 0, whereas a slot stores the song's index plus one. Picking
        // the first song therefore sends 0 + 1 = 1 to the selected slot.
        if (result == NumberedPicker::numberChosen && ! chosen.isEmpty() && Map::isSong ((int) chosen[0]))
            setSlotSong ((int) chosen[0] + 1);
    }
}

//==============================================================================
void SongSetListDlg::showSongMenu (int song, juce::Component* anchor)
{
    if (! Map::isSong (song) || anchor == nullptr)
        return;

    juce::PopupMenu menu;
    PopupMenuTables::buildPopupMenu (&menu, songMenuTable, nullptr);
    // Paste is the one item that depends on the clipboard. songMenuChosen tests clipboardHoldsSong
    // once more, since time passes between opening the menu and the choice.
    setItemsEnabled (menu, { pasteSong }, clipboardHoldsSong);
    addHeader (menu, clipboardHoldsSong ? "[Clipboard: " + songClipboard.name.trim() + "]" : juce::String ("[Clipboard empty]"));

    // The song is the one the menu was opened for, whichever is selected when the player chooses.
    chooseFromMenu (menu, anchor, [this, song] (int chosen) { songMenuChosen (song, chosen); });
}

void SongSetListDlg::songMenuChosen (int song, int chosen)
{
    switch (chosen)
    {
        case clearSong:
            // The question names no song, but the captured index decides which one is cleared,
            // even if another is selected while the question shows.
            confirm (juce::MessageBoxIconType::QuestionIcon, "Are you sure you want to clear the current song?",
                     [this, song] { startWorkerOrSay (SongSetListThread::opClearSong, [song] (SongSetListThread& w) { w.song = song; }); });
            break;

        case copySong:
            // Copying has to read the song from the unit, so the worker does it and the clipboard
            // is not yet filled when this call returns.
            startWorkerOrSay (SongSetListThread::opReadSong, [song] (SongSetListThread& w) { w.song = song; });
            break;

        case pasteSong:
            // The record is copied into the lambda when the item is chosen. A later copy that
            // replaces songClipboard therefore does not alter the song this job was started with.
            if (clipboardHoldsSong)
                startWorkerOrSay (SongSetListThread::opWriteSong, [song, record = songClipboard] (SongSetListThread& w)
                {
                    w.song = song;
                    w.songRecord = record;
                });
            break;

        default:
            break;
    }
}

void SongSetListDlg::showSectionMenu (int section)
{
    const auto song = getSelectedSong();

    if (! Map::isSection (section) || ! Map::isSong (song))
        return;

    juce::PopupMenu menu;
    PopupMenuTables::buildPopupMenu (&menu, sectionMenuTable, nullptr);
    // A section cannot be copied to or swapped with itself. For section index 2 this switches off
    // 5003 and 5009, the two items that name Section 3.
    setItemsEnabled (menu, { firstCopyTo + section, firstSwapWith + section }, false);

    // The menu hangs from the section's number button, not from the arrow that was pressed. Song
    // and section are captured, so they stay the ones the menu was opened for.
    chooseFromMenu (menu, sections.buttons[(size_t) section].get(), [this, song, section] (int choice) { sectionMenuChosen (song, section, choice); });
}

void SongSetListDlg::sectionMenuChosen (int song, int section, int choice)
{
    // Clearing one section starts at once, without the question that clearing a whole song or
    // setlist asks. An id outside the cases below, such as the 0 JUCE gives for a dismissed menu,
    // starts nothing.
    if (choice == clearSection)
        startWorkerOrSay (SongSetListThread::opClearSection, [song, section] (SongSetListThread& w)
        {
            w.song = song;
            w.section = section;
        });
    else if (choice >= firstCopyTo && choice < firstCopyTo + Map::sectionsPerSong && choice != firstCopyTo + section)
        startWorkerOrSay (SongSetListThread::opCopySection, [song, section, other = choice - firstCopyTo] (SongSetListThread& w)
        {
            w.song = song;
            w.section = section;
            w.otherSection = other;
        });
    else if (choice >= firstSwapWith && choice < firstSwapWith + Map::sectionsPerSong && choice != firstSwapWith + section)
        startWorkerOrSay (SongSetListThread::opSwapSections, [song, section, other = choice - firstSwapWith] (SongSetListThread& w)
        {
            w.song = song;
            w.section = section;
            w.otherSection = other;
        });
    else if (choice == copyPresetToAll)
        startWorkerOrSay (SongSetListThread::opSetAllPresets, [song, preset = sectionPresetSlots[(size_t) section].value] (SongSetListThread& w)
        {
            w.song = song;
            w.preset = preset;
        });
}

int32_t SongSetListDlg::dropDownValue (const MoxDropDownCtrl& dropDown) const
{
    return dropDown.getSelectedValue();
}

// Sends the preset just chosen for a section of the selected song. The drop-down's values count
// presets from 1 with 0 for "None", as refreshFromDevice sets them, and a value isPresetValue
// refuses is left unsent.
void SongSetListDlg::sectionPresetChanged (int section)
{
    const auto song = getSelectedSong();

    if (! Map::isSection (section) || ! Map::isSong (song) || sections.presets[(size_t) section] == nullptr)
        return;

    const auto value = dropDownValue (*sections.presets[(size_t) section]);

    if (Map::isPresetValue (value))
        writeValue (Map::sectionPreset (song, section), value);
}

// Works like sectionPresetChanged, with the values that dropDownWillOpen puts in the list: 1 to 8
// for a scene and 0 for "Default".
void SongSetListDlg::sectionSceneChanged (int section)
{
    const auto song = getSelectedSong();

    if (! Map::isSection (section) || ! Map::isSong (song) || sections.scenes[(size_t) section] == nullptr)
        return;

    const auto value = dropDownValue (*sections.scenes[(size_t) section]);

    if (Map::isSceneValue (value))
        writeValue (Map::sectionScene (song, section), value);
}

void SongSetListDlg::renameSong()
{
    const auto song = getSelectedSong();

    if (Map::isSong (song) && sections.songName != nullptr)
        writeName (Map::songName (song), sections.songName->getText());
}

void SongSetListDlg::renameSetlist()
{
    if (Map::isSetlist (currentSetlist) && setlists.name != nullptr)
        writeName (Map::setlistName (currentSetlist), setlists.name->getText());
}

// The section's name field belongs to whichever song is selected, so the parameter is worked out
// from both indexes. Without a selected song nothing is written.
void SongSetListDlg::renameSection (int section)
{
    const auto song = getSelectedSong();

    if (Map::isSection (section) && Map::isSong (song) && sections.names[(size_t) section] != nullptr)
        writeName (Map::sectionName (song, section), sections.names[(size_t) section]->getText());
}

// Makes the unit play a section as it is stored: first its preset, then the scene to start in. It
// reads the values last received into the slots, not the drop-downs, and a section without a
// preset sends nothing.
void SongSetListDlg::testSection (int section)
{
    if (! Map::isSection (section))
        return;

    const auto preset = sectionPresetSlots[(size_t) section].value;
    const auto scene = sectionSceneSlots[(size_t) section].value;

    if (preset < 1)
        return;

    // Stored scenes count from 1 and the request counts from 0. The section's own scene comes
    // first, so 3 sends 2. With 0, "Default", parameter119Slot is used the same way if it is not
    // 0; failing that, the preset's start scene is taken without subtracting, and 0 is left if the
    // preset's data is not valid.
    int32_t chosenScene = 0;

    if (scene != 0)
        chosenScene = scene - 1;
    else if (parameter119Slot.value != 0)
        chosenScene = parameter119Slot.value - 1;
    else if (preset <= numPresetInfoEntries && presetInfo[(size_t) (preset - 1)].valid)
        chosenScene = presetInfo[(size_t) (preset - 1)].getStartScene();

    // The codec sends request ids 39 and 36 to models 16 to 18 and 0 to any other.
    juce::MidiMessage message;
    // Presets are stored from 1 and requested from 0, so a stored 5 asks for 4. The scene request
    // goes second because the scene was chosen for this preset.
    getCodec().buildPresetChange (message, (uint32_t) (preset - 1));
    sendRequest (message);
    getCodec().buildSceneChange (message, (uint32_t) chosenScene);
    sendRequest (message);
}

//==============================================================================
void SongSetListDlg::showActiveSetlistMenu()
{
    juce::PopupMenu menu;

    // Ids start at 1 because JUCE keeps 0 for a dismissed menu. The name is appended and not
    // passed through formatted, so a percent sign in it is shown as typed. The current setlist
    // gets the tick.
    for (int k = 1; k <= Map::numSetlists; ++k)
        menu.addItem (k, juce::String::formatted ("Setlist %d: ", k) + setlistNameSlots[(size_t) (k - 1)].text, true, currentSetlist == k - 1);

    chooseFromMenu (menu, setlists.numberArrow.get(), [this] (int choice)
                    {
                        if (choice >= 1 && choice <= Map::numSetlists)
                            setActiveSetlist (choice - 1);
                    });
}

void SongSetListDlg::setActiveSetlist (int index)
{
    // An emptied or mistyped number field names no setlist: the unit is not sent it.
    if (Map::isSetlist (index))
        writeValue (Map::activeSetlist, index);
}

void SongSetListDlg::setSlotSong (int value)
{
    // A missing table and a table without a selected row both give -1, which isSlot rejects, so
    // nothing is sent.
    const auto row = setlistTable != nullptr ? setlistTable->getSelectedRow() : -1;

    if (Map::isSlot (row) && Map::isSlotValue (value))
        writeValue (Map::slot (currentSetlist, row), value);
}

//==============================================================================
int SongSetListDlg::getDraggedSong() const
{
    if (songTable == nullptr)
        return -1;

    const auto row = songTable->getSelectedRow();

    // While a filter is set, the rows stand for the entries of matches. A row beyond the last
    // match belongs to no song, and asking the model for it must be avoided.
    if (row < 0 || (songsModel.filterText.isNotEmpty() && row >= songsModel.matches.size()))
        return -1;

    return songsModel.getSongForRow (row);
}

// Puts the dragged song into the current setlist. Dropped onto a slot it replaces that entry;
// dropped between two slots it pushes the later entries down by one, and the last entry drops off
// the end.
void SongSetListDlg::songDropped (int mode, int slot)
{
    const auto song = getDraggedSong();

    if (! Map::isSong (song))
        return;

    const auto value = song + 1;

    if (mode == SetListTable::dropOnto)
    {
        if (Map::isSlot (slot))
            writeValue (Map::slot (currentSetlist, slot), value);

        return;
    }

    if (mode != SetListTable::dropBefore && mode != SetListTable::dropAfter)
        return;

    // Before slot 4 and after slot 3 are the same gap, and both give position 4.
    const auto position = mode == SetListTable::dropBefore ? slot : slot + 1;

    if (position < 0 || position >= Map::slotsPerSetlist)
        return; // past the last slot the song falls off the end: nothing changes

    // The list is one longer than a setlist after the insert, and the copy takes just the first
    // slotsPerSetlist entries. Inserting X at 1 in A B C D gives A X B C, with D gone.
    std::vector<int32_t> list (slotValues.begin(), slotValues.end());
    list.insert (list.begin() + position, value);
    std::array<int32_t, Map::slotsPerSetlist> values {};
    std::copy (list.begin(), list.begin() + Map::slotsPerSetlist, values.begin());
    writeSlots (values, 0, Map::slotsPerSetlist - 1);
}

// Rearranges the current setlist without adding or losing an entry. Dropping one slot onto another
// swaps the two; dropping it between slots moves it there and closes the gap it left.
void SongSetListDlg::slotMoved (int mode, int from, int to)
{
    if (! Map::isSlot (from) || ! Map::isSlot (to))
        return;

    auto values = slotValues;

    if (mode == SetListTable::dropOnto)
    {
        std::swap (values[(size_t) from], values[(size_t) to]);
        writeValue (Map::slot (currentSetlist, from), values[(size_t) from]);
        writeValue (Map::slot (currentSetlist, to), values[(size_t) to]);
        return;
    }

    if (mode != SetListTable::dropBefore && mode != SetListTable::dropAfter)
        return;

    std::vector<int32_t> list (slotValues.begin(), slotValues.end());
    const auto moved = list[(size_t) from];
    const auto position = mode == SetListTable::dropBefore ? to : juce::jmin (to + 1, Map::slotsPerSetlist);
    list.insert (list.begin() + position, moved);
    // The insert leaves the entry in the list twice. If it went in behind the old place, that
    // place is still from; otherwise the old copy has moved to from + 1. Moving index 1 before
    // index 3 in A B C D gives A B C B D, and erasing index 1 leaves A C B D.
    list.erase (list.begin() + (from < position ? from : from + 1));
    std::copy (list.begin(), list.begin() + Map::slotsPerSetlist, values.begin());
    // Entries outside the span between from and to keep their places, so only that span is
    // written.
    writeSlots (values, juce::jmin (from, to), juce::jmax (from, to));
}

//==============================================================================
void SongSetListDlg::dropDownWillOpen (MoxDropDownCtrl& dropDown)
{
    // Fills a section's scene list at the moment it opens, so that the names match the preset the
    // section holds now. n stays -1 for a drop-down that is not one of the scene lists, and that
    // one is left alone.
    int n = -1;

    for (int k = 0; k < Map::sectionsPerSong; ++k)
        if (sections.scenes[(size_t) k].get() == &dropDown)
            n = k;

    if (n < 0)
        return;

    const auto preset = sectionPresetSlots[(size_t) n].value;
    const auto scene = sectionSceneSlots[(size_t) n].value;
    // Presets count from 1 and presetInfo from 0. Checking the range before the valid flag keeps
    // the index inside the array, also for preset 0.
    const bool named = preset >= 1 && preset <= numPresetInfoEntries && presetInfo[(size_t) (preset - 1)].valid;

    std::vector<MoxDropDownCtrl::ItemRecord> items;
    // marked is a position in the list, not a scene value: scene 3 stands at position 2.
    int32_t marked = 0;

    for (int k = 1; k <= 8; ++k)
    {
        MoxDropDownCtrl::ItemRecord item;
        item.name = named ? (juce::String::formatted ("S%d: ", k) + presetInfo[(size_t) (preset - 1)].getSceneName (k)).trim()
                          : juce::String::formatted ("S%d", k);
        item.value = k;
        items.push_back (item);

        if (named && scene == k)
            marked = k - 1;
    }

    MoxDropDownCtrl::ItemRecord defaultItem;
    defaultItem.name = "Default";
    defaultItem.value = 0;
    items.push_back (defaultItem);

    // "Default" has the value 0 but is added after the eight scenes, so its position is 8.
    if (scene == 0)
        marked = 8;

    // The pointers are collected once items is complete, since a push_back can move the records
    // already stored. They point into a local vector and are valid until this method returns.
    std::vector<const MoxDropDownCtrl::ItemRecord*> records;

    for (const auto& item : items)
        records.push_back (&item);

    dropDown.attachSourceWithItems (nullptr, records, marked);
}

// Rebuilds the preset lists of the sections from the device's preset names. It runs when the
// device manager reports that a name refresh has ended.
void SongSetListDlg::refreshFromDevice()
{
    if (deviceManager == nullptr)
        return;

    juce::StringArray names;
    deviceManager->getPresetNameList (names, true);

    // Without a configuration the offset is 0. The numbers are made while names still holds
    // nothing but presets; "None" is put in front afterwards, so it takes no number and shifts
    // none.
    const auto base = services.pages.configuration != nullptr ? services.pages.configuration->presetNumberOffset : 0;
    juce::StringArray numbers;
    makeNumberedNames (base, names.size(), {}, "  ", numbers);

    names.insert (0, "None");
    numbers.insert (0, {});
    // An entry's value is its position. With "None" in front, the presets get 1, 2, 3 and so on,
    // which are the numbers the unit's section parameters use, and "None" gets 0.
    juce::Array<int32_t> values;

    for (int i = 0; i < names.size(); ++i)
        values.add (i);

    auto* picker = services.presetPicker ? services.presetPicker() : nullptr;

    for (auto& dropDown : sections.presets)
    {
        if (dropDown == nullptr)
            continue;

        // The old entries are removed first, so a second refresh does not start from the earlier
        // list.
        dropDown->clearItems();
        dropDown->numericMode = 0;
        dropDown->attachSource (picker, numbers, names, values, {}, -1);
    }
}
