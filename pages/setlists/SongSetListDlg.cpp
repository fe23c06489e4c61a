/*
 * Runs the song and setlist dialog: it filters and selects songs, opens the song picker for a slot
 * and hands changes to a worker thread. prepareToOpen starts listening to the device manager and
 * holds its polling; stopFollowingDevice undoes both when the dialog is closed, hidden or
 * destroyed. While a filter is set a table row is not a song index, so selections and menus
 * translate it through SongsModel::getSongForRow. Only one worker exists at a time, and
 * startWorker first takes in one that has ended.
 */
#include "pages/setlists/SongSetListDlg.h"

#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "widgets/KELControlField.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/KELLine.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/lists/NumberedPicker.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    namespace Map = SongSetListMap;

    const juce::Colour selectedRowColour (167, 187, 220);
    const juce::Colour oddRowColour (213, 213, 213);
    const juce::Colour evenRowColour (226, 226, 226);

    /** The value the picker receives when nothing is preselected. */
    constexpr uint32_t noPreselection = 65535;

    /** The number of presets the unit reports (512 on the Ostra until it has). */
    int presetCountOf (const CorvaDeviceManager& manager)
    {
        return manager.isSysInfoValid() && manager.getSysInfo().field4 > 0 ? (int) manager.getSysInfo().field4 : 512;
    }
} // namespace

juce::String SongSetListDlg::getNameCharacters()
{
    return printableAsciiCharacters();
}

//==============================================================================
SongSetListDlg::SongsModel::SongsModel() = default;
SongSetListDlg::SongsModel::~SongsModel() = default;

int SongSetListDlg::SongsModel::getSongForRow (int row) const
{
    // Without a filter rows and songs are the same and matches is not consulted. With matches 4,
    // 9, 20 row 1 is song 9. A row outside the matches gives song 0, not -1, so callers that need
    // to know about a missing row must test the row first.
    if (filterText.isEmpty())
        return row;

    return row >= 0 && row < matches.size() ? matches[row] : 0;
}

juce::String SongSetListDlg::SongsModel::getNumberText (int row) const
{
    // Shows the number counted from 1 with at least three digits: song 0 is "001", song 41 is
    // "042". A negative row is shown as "001".
    return juce::String::formatted ("%0.3d", juce::jmax (0, getSongForRow (row)) + 1);
}

juce::String SongSetListDlg::SongsModel::getNameText (int row) const
{
    const auto song = getSongForRow (row);

    // An unfiltered row comes back from getSongForRow unchecked, so the range is tested before it
    // indexes songNames.
    if (! Map::isSong (song))
        return {};

    const auto name = songNames[(size_t) song].trim();
    return name.isEmpty() ? juce::String ("<Empty>") : name;
}

void SongSetListDlg::SongsModel::rebuildMatches()
{
    matches.clearQuick();

    // Songs are added in ascending order, so the filtered list keeps the order of the numbers.
    // Upper and lower case count as the same.
    for (int song = 0; song < Map::numSongs; ++song)
        if (filterText.isEmpty() || songNames[(size_t) song].containsIgnoreCase (filterText))
            matches.add (song);
}

int SongSetListDlg::SongsModel::getNumRows()
{
    // The count changes with filterText and matches, so the table needs updateContent after either
    // is changed.
    return filterText.isEmpty() ? Map::numSongs : matches.size();
}

void SongSetListDlg::SongsModel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll (selected ? selectedRowColour : (row % 2 != 0 ? oddRowColour : evenRowColour));
}

void SongSetListDlg::SongsModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (row < 0 || row >= Map::numSongs)
        return;

    g.setFont (font);
    g.setColour (textColour);

    if (column == 1)
        g.drawText (getNumberText (row), 0, 0, width, height, juce::Justification::centred, true);
    else if (column == 2)
        g.drawText (getNameText (row), 0, 0, width, height, juce::Justification::centredLeft, true);
}

void SongSetListDlg::SongsModel::cellClicked (int, int, const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu() || owner == nullptr || owner->getSetlistTable() == nullptr)
        return;

    auto* table = owner->getSongTable();
    // The menu belongs to the selected row, and its row component is the anchor; if the table has
    // no component for that row, no menu opens.
    const auto row = table != nullptr ? table->getSelectedRow() : -1;

    if (row < 0)
        return;

    if (auto* rowComponent = table->getComponentForRowNumber (row))
        owner->showSongMenu (getSongForRow (row), rowComponent);
}

void SongSetListDlg::SongsModel::selectedRowsChanged (int)
{
    // Hands over the table row; recordSelectedSong turns it into a song, or into -1 when nothing
    // is selected.
    if (owner != nullptr && owner->getSongTable() != nullptr)
        owner->recordSelectedSong (owner->getSongTable()->getSelectedRow());
}

juce::var SongSetListDlg::SongsModel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return SetListTable::songDragDescription;
}

//==============================================================================
SongSetListDlg::SongSetListDlg (const Services& servicesToUse)
    : MoxComponentComm (servicesToUse.pages.comm()),
      skinManager (servicesToUse.pages.skinManager),
      deviceManager (servicesToUse.pages.deviceManager),
      services (servicesToUse)
{
    setScaleFactor (1.0);
    setBounds (0, 0, designWidth, designHeight);
    panelRectangle = { panelX, panelY, panelWidth, panelHeight };
    selectedSong = {};

    buildFromSkin();

    presetInfo.resize ((size_t) numPresetInfoEntries);

    // Every song and setlist value is a parameter of the global block, whose change counter the
    // refresh follows; a new entry counts as changed, so the first refresh reads everything.
    getTrackedBlocks().setDeviceManager (deviceManager);
    getTrackedBlocks().findOrAdd (Map::blockId);
}

SongSetListDlg::~SongSetListDlg()
{
    // A worker holding a request is stopped through the engine, never killed: its request is
    // cancelled and the thread ends once the engine has let go of it.
    if (worker != nullptr && ! worker->stopAndWait())
        worker.release(); // still inside the engine: leaking it is safer than freeing what the engine holds

    // The device manager would otherwise keep a pointer to a deleted listener, and the polling
    // would stay held.
    stopFollowingDevice();

    if (songs.search != nullptr)
        songs.search->removeListener (this);

    // Detaches the table from its look and feel, which JUCE requires before a look and feel is
    // deleted.
    if (songTable != nullptr)
        songTable->setLookAndFeel (nullptr);
}

void SongSetListDlg::stopFollowingDevice()
{
    // The flag makes repeated calls harmless: close calls this directly, then again through
    // visibilityChanged, and the destructor once more. The hold is released just once for each
    // time it was taken.
    if (deviceManager == nullptr || ! listeningToDeviceManager)
        return;

    listeningToDeviceManager = false;

    if (auto* polling = deviceManager->getPollingThread())
        polling->releasePolling (DeviceManagerThread::heldBySetlistDialog);

    deviceManager->removeChangeListener (this);
}

void SongSetListDlg::prepareToOpen (const DeviceInformation& information)
{
    deviceInfo = information;

    // A model of 0 leaves the present model byte as it is.
    if (information.model != 0)
        setModelByte (information.model);

    if (songTable != nullptr)
    {
        songTable->updateContent();
        songTable->repaint();

        // Row 0 is chosen only when nothing is selected, so reopening the dialog keeps the earlier
        // selection.
        if (songTable->getNumSelectedRows() == 0)
            songTable->selectRow (0);
    }

    if (deviceManager == nullptr)
        return;

    // Opening the dialog again while it already listens must not take a second hold, since
    // stopFollowingDevice gives back one.
    if (! listeningToDeviceManager)
    {
        listeningToDeviceManager = true;
        deviceManager->addChangeListener (this);

        // The block states are not needed while the dialog covers the preset view.
        if (auto* polling = deviceManager->getPollingThread())
            polling->holdPolling (DeviceManagerThread::heldBySetlistDialog, false, true);
    }

    juce::StringArray names;
    deviceManager->getPresetNameList (names, false);

    // The names count as complete only when their number matches the preset count and none is
    // still marked unread. With 512 presets and 384 names a refresh of the names is queued, and
    // refreshFromDevice is not called from here.
    if (names.size() != presetCountOf (*deviceManager) || names.contains (NameListTexts::unread))
        deviceManager->queueOperation (&deviceManager->getOperation (OperationId::refreshPresetNames));
    else
        refreshFromDevice();
}

void SongSetListDlg::close()
{
    stopFollowingDevice();

    if (auto* picker = dynamic_cast<NumberedPicker*> (songPicker.get()); picker != nullptr && picker->isPickerShown())
        picker->hidePicker();

    setWantsKeyboardFocus (false);
    setVisible (false);
}

//==============================================================================
void SongSetListDlg::recordSelectedSong (int row)
{
    // The count rises even when the same song is recorded again, so a repeated selection can be
    // told from none. The song index is stored, not the row, because the row's meaning changes
    // with the filter.
    selectedSong.previousValue = selectedSong.value;
    selectedSong.value = row < 0 ? -1 : songsModel.getSongForRow (row);
    ++selectedSong.replyCount;
}

void SongSetListDlg::applySongFilter()
{
    // Trimming makes a search text of spaces the same as no filter.
    songsModel.filterText = songs.search != nullptr ? songs.search->getText().trim() : juce::String();
    // The matches must be rebuilt before updateContent, which asks the model for its new row
    // count.
    songsModel.rebuildMatches();

    if (songTable == nullptr)
        return;

    songTable->updateContent();
    songTable->repaint();

    const auto row = songTable->getSelectedRow();

    // The selection is lost when its row lies beyond the shortened list. Selecting row 0 then
    // records the song through selectedRowsChanged; with no matches there is no row to select.
    if (row < 0)
    {
        songTable->selectRow (0);
        songTable->scrollToEnsureRowIsOnscreen (0);
    }
    else
    {
        // The row number survived, so the table reports no change, yet the row may now hold
        // another song: row 1 is song 1 unfiltered but song 9 with matches 4, 9, 20. The song is
        // therefore recorded by hand.
        recordSelectedSong (row);
    }
}

int SongSetListDlg::getSelectedSong() const
{
    if (songTable == nullptr)
        return -1;

    const auto row = songTable->getSelectedRow();
    return row < 0 ? -1 : songsModel.getSongForRow (row);
}

void SongSetListDlg::goToSongNumber()
{
    if (sections.songNumber == nullptr || songTable == nullptr)
        return;

    // Text without a leading number reads as 0 and becomes 1; a number above numSongs becomes
    // numSongs.
    const auto number = juce::jlimit (1, Map::numSongs, sections.songNumber->getText().trim().getIntValue());
    const auto row = number - 1;

    // A filtered list can be shorter than the number asks for; the selection then stays where it
    // is.
    if (row >= songTable->getNumRows())
        return;

    songTable->selectRow (row);
    songTable->scrollToEnsureRowIsOnscreen (row);
}

void SongSetListDlg::showSongPicker()
{
    auto* picker = dynamic_cast<NumberedPicker*> (songPicker.get());
    const auto row = setlistTable != nullptr ? setlistTable->getSelectedRow() : -1;

    if (picker == nullptr || ! Map::isSlot (row))
        return;

    // The slot's song is preselected.
    uint32_t preselected = noPreselection;
    const auto slotValue = slotValues[(size_t) row];

    // Slot values count songs from 1, with 0 for an empty slot, while the picker counts from 0:
    // value 5 preselects item 4. Any value outside the range leaves noPreselection.
    if (slotValue > 0 && slotValue <= Map::numSongs)
        preselected = (uint32_t) (slotValue - 1);

    juce::Array<PresetPicker::Item> items;

    // The picker lists all songs, whatever the song table's filter. The first item has number 0
    // and the text "001".
    for (int i = 0; i < Map::numSongs; ++i)
    {
        PresetPicker::Item item;
        item.number = (uint32_t) i;
        item.numberText = juce::String::formatted ("%0.3d  ", i + 1);
        item.name = songsModel.songNames[(size_t) i].trimEnd();
        item.rowColour = (i % 2 != 0 ? oddRowColour : evenRowColour).getARGB();
        items.add (item);
    }

    // The choice arrives later as a change message. Adding the same listener on each opening is
    // harmless, as JUCE keeps it only once.
    picker->getChangeBroadcaster().addChangeListener (this);
    picker->showPicker (this, items, songPickerTitle, preselected, false);
    picker->setTitle (songPickerTitle);
}

void SongSetListDlg::deleteSetlistSlot()
{
    const auto row = setlistTable != nullptr ? setlistTable->getSelectedRow() : -1;

    if (! Map::isSlot (row))
        return;

    // The setlist and row are copied into the job, so it concerns the slot selected now even if
    // the selection moves afterwards.
    const auto setlist = currentSetlist;
    startWorkerOrSay (SongSetListThread::opDeleteSlot, [setlist, row] (SongSetListThread& w)
    {
        w.setlist = setlist;
        w.slot = row;
    });
}

void SongSetListDlg::reapEndedWorker()
{
    // An ended worker's results are taken as the tick would take them.
    if (worker != nullptr && ! worker->isThreadRunning())
        followWorker();
}

bool SongSetListDlg::startWorker (int32_t op, const std::function<void (SongSetListThread&)>& fill)
{
    reapEndedWorker();

    // A worker still present after the reaping refuses the new job; nothing is queued, so the
    // caller has to deal with false.
    if (worker != nullptr)
        return false;

    DeviceManagerThread::Services threadServices;
    threadServices.engine = services.pages.engine;
    threadServices.deviceManager = deviceManager;
    threadServices.configuration = services.pages.configuration;

    worker = std::make_unique<SongSetListThread> (deviceInfo, threadServices);
    worker->setJob (0, 0);

    // The caller's values come after setJob, so it cannot overwrite them, and before startThread,
    // so the thread finds them in place.
    if (fill)
        fill (*worker);

    worker->opCode = op;

    // A worker that failed to start is dropped at once. If it stayed, the next reapEndedWorker
    // would see it not running and take results from a job that never ran.
    if (! worker->startThread())
    {
        worker.reset();
        return false;
    }

    return true;
}

//==============================================================================
KELPaintedButton* SongSetListDlg::getActiveSetlistButton (int index) const
{
    // Gives nullptr for an index out of range as well as for a widget that was not built, so
    // callers check one thing. The getters below follow the same rule.
    return Map::isSetlist (index) ? setlists.activeButtons[(size_t) index].get() : nullptr;
}

KELPaintedButton* SongSetListDlg::getSectionButton (int section) const
{
    return Map::isSection (section) ? sections.buttons[(size_t) section].get() : nullptr;
}

KELLabelComponent* SongSetListDlg::getSectionNameField (int section) const
{
    return Map::isSection (section) ? sections.names[(size_t) section].get() : nullptr;
}

MoxDropDownCtrl* SongSetListDlg::getPresetDropDown (int section) const
{
    return Map::isSection (section) ? sections.presets[(size_t) section].get() : nullptr;
}

MoxDropDownCtrl* SongSetListDlg::getSceneDropDown (int section) const
{
    return Map::isSection (section) ? sections.scenes[(size_t) section].get() : nullptr;
}

KELLabelComponent* SongSetListDlg::getPresetNameLabel (int n) const
{
    return Map::isSection (n) ? sections.presetNames[(size_t) n].get() : nullptr;
}

KELLabelComponent* SongSetListDlg::getSceneNameLabel (int n) const
{
    return Map::isSection (n) ? sections.sceneNames[(size_t) n].get() : nullptr;
}

KELLabelComponent* SongSetListDlg::getSectionArrow (int n) const
{
    return Map::isSection (n) ? sections.arrows[(size_t) n].get() : nullptr;
}

KELLabelComponent* SongSetListDlg::getSlotNumberLabel (int slot) const
{
    return Map::isSlot (slot) ? setlists.slotLabels[(size_t) slot].get() : nullptr;
}

void SongSetListDlg::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == closeButton.get())
    {
        close();
    }
    else if (button == songs.searchClear.get())
    {
        if (songs.search != nullptr)
            songs.search->clear();

        // Applied directly, so the full list returns without relying on the editor to report the
        // cleared text.
        applySongFilter();
    }
    else if (button == helpLink.get())
    {
        if (services.openHelpPage)
            services.openHelpPage();
    }
}

void SongSetListDlg::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == songs.search.get())
        applySongFilter();
}

void SongSetListDlg::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == songs.search.get())
        applySongFilter();
}

void SongSetListDlg::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Escape in the search field keeps the text and applies it again.
    if (&editor == songs.search.get())
        applySongFilter();
}

void SongSetListDlg::applyScale (bool applyTransform)
{
    applyScaleToComponent (*this, applyTransform);

    if (! applyTransform)
        return;

    const auto factor = (float) getScaleFactor();
    // Shrinks the dialog so that it fits below the menu row. If the design were 1280 by 900 with a
    // menu row of 45, fit would be 0.95: at factor 1 the dialog starts at y = 45, ends at 900 and
    // has a margin of 32 on each side.
    const auto fit = (float) (designHeight - menuRowHeight) / (float) designHeight;
    // Must follow applyScaleToComponent, because setTransform replaces any transform set before
    // it.
    setTransform (juce::AffineTransform::scale (factor * fit)
                      .translated (factor * (float) designWidth * (1.0f - fit) / 2.0f, factor * (float) menuRowHeight));
}

void SongSetListDlg::paint (juce::Graphics& g)
{
    // Black at about half opacity dims what lies behind the dialog; the opaque panel is then drawn
    // over it.
    g.fillAll (juce::Colour (0x7F000000));
    g.setColour (juce::Colour (0xFFD3D3D3));
    g.fillRect (panelRectangle);

    if (helpText != nullptr)
        helpText->drawAt (g, (float) (1248 - helpText->getWidth()), 31.0f, 1.0f);
}

void SongSetListDlg::visibilityChanged()
{
    // However the dialog is hidden, the polling it held goes on and the device manager's messages stop.
    if (! isVisible())
        stopFollowingDevice();
}

bool SongSetListDlg::keyPressed (const juce::KeyPress& key)
{
    // Returning true uses up the Escape key; other keys return false and go on to the parent
    // component.
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    return false;
}
