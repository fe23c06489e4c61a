#pragma once

#include "device/DeviceInformation.h"
#include "device/MoxComponentComm.h"
#include "pages/PageServices.h"
#include "pages/setlists/SetListTable.h"
#include "pages/setlists/SongSetListRecords.h"
#include "pages/setlists/SongSetListThread.h"
#include "skin/KELResizableComponent.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KELControlField;
class KELDrawableButton;
class KELLabelComponent;
class KELLine;
class KELPaintedButton;
class KELProgressBar;
class NumberedPicker;
class SkinManager;
class VarnexReadout;

/**
    The setlist and song dialog: one overlay over the whole main window with three panes side by
    side, "SETLISTS" (the four setlists and the 32 slots of one of them), "SONGS" (the unit's 128
    songs with a search field) and "SONG SECTIONS" (the name and six sections of the selected song).

    The main content creates it once, hidden, and keeps it for the life of the window; the Sets/Songs
    command shows it (prepareToOpen first) and the close button or Escape hides it. Everything is
    laid out from the editor skin's element "SongSetListDlg" (buildFromSkin) for a 1280 x 932
    window and scaled with it as one; an item the skin lacks is simply not made, and everything else
    works without it. The two tables, their models, the slot-number labels, the song picker and the
    pane dividers are made whatever the skin holds.

    Songs and setlists are parameters of the unit's global block; whole-song and whole-setlist work
    runs on a SongSetListThread, at most one at a time (startWorker).

    Construction starts nothing: no timer, thread or request. Message thread only.
*/
class SongSetListDlg : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ChangeListener,
                       public juce::DragAndDropContainer,
                       public KELResizableComponent,
                       public MoxComponentComm,
                       public SetListTable::Listener,
                       public SetListTable::Owner,
                       public MoxDropDownCtrl::Listener
{
public:
    /** What the dialog needs beyond the page services; any part may be missing. */
    struct Services
    {
        PageServices pages;

        /** The editor's main preset picker, which the section preset drop-downs borrow (made after the dialog). */
        std::function<NumberedPicker*()> presetPicker;

        /** Makes the dialog's own song picker (a component that is a NumberedPicker), sized width x height. */
        std::function<std::unique_ptr<juce::Component> (int width, int height)> createSongPicker;

        /** Opens the help page of the setlists in the web browser. */
        std::function<void()> openHelpPage;
    };

    static constexpr int designWidth = 1280;
    static constexpr int designHeight = 932;
    static constexpr int rowHeight = 26;

    /**
        The depth of the control bar's top row, which holds the main menu bar: the dialog is shown
        below it, drawn smaller to fit and centred across, so that the menus stay in reach.
    */
    static constexpr int menuRowHeight = 34;

    /** The light panel, whose corner is the origin of the skin's rectangles. */
    static constexpr int panelX = 13, panelY = 6, panelWidth = 1255, panelHeight = 920;

    /** The vertical distance between two section rows. */
    static constexpr int sectionRowStep = 58;

    static constexpr const char* skinElementName = "SongSetListDlg";
    static constexpr const char* pickerElementName = "SetListSongsPicker";
    static constexpr const char* songPickerTitle = "Select a song to add to the set list:";

    /** The 95 printable ASCII characters a name may hold. */
    static juce::String getNameCharacters();

    //==============================================================================
    /** The model of the song table: the unit's 128 song names, the search and the row painting. */
    class SongsModel : public juce::TableListBoxModel
    {
    public:
        SongsModel();
        ~SongsModel() override;

        std::array<juce::String, SongSetListMap::numSongs> songNames;
        juce::Font font;
        juce::Font boldFont;
        juce::Colour textColour;
        SongSetListDlg* owner = nullptr;
        juce::String filterText;
        juce::Array<int> matches;

        /** The song row row shows: row itself without a search, else its match (song 0 beyond them). */
        int getSongForRow (int row) const;

        /** The row's song number plus one, as three digits ("001" to "128"); a negative row counts as song 0. */
        juce::String getNumberText (int row) const;

        /** The row's song name, trimmed, or "<Empty>"; empty text for a song above 127. */
        juce::String getNameText (int row) const;

        /** Rebuilds the matches of the filter text (an empty text matches every song). */
        void rebuildMatches();

        int getNumRows() override;
        void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
        void cellClicked (int row, int column, const juce::MouseEvent& event) override;
        void selectedRowsChanged (int lastRowSelected) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongsModel)
    };

    /** The selected song as the dialog records it: the song now, the one before, and how often it changed. */
    struct SelectedSong
    {
        int32_t value = -1;
        int32_t previousValue = -1;
        int replyCount = 0;
    };

    /**
        The dialog's cache entry of one global-block value: whether it was asked for and when, the
        replies since the last refresh, the value before the latest reply, the latest value and
        text. As a request guard (pending, requestTime, timeout) it is a one-shot timer.
    */
    struct ParamValueSlot
    {
        bool pending = false;
        uint32_t requestTime = 0;
        int replyCount = 0;
        int32_t previousValue = 0;
        uint32_t timeout = 3000;
        int32_t value = 0;
        juce::String text;

        /** Takes an integer reply. */
        void store (int32_t newValue) noexcept
        {
            previousValue = value;
            value = newValue;
            ++replyCount;
            pending = false;
        }

        /** As a guard: whether it was set less than timeout ms before now (an expired guard is cleared). */
        bool isActive (uint32_t now) noexcept
        {
            if (pending && now - requestTime > timeout)
                pending = false;

            return pending;
        }
    };

    /** What the unit told of one stored preset (request 164): its number, first scene and scene names. */
    struct PresetInfoEntry
    {
        static constexpr int dataSize = 640;
        static constexpr int firstSceneNameByte = 48;
        static constexpr int sceneNameBytes = 32;

        ParamValueSlot guard;
        bool valid = false;
        std::array<uint8_t, dataSize> data {};

        /** The name of scene k (1 to 8), each byte one character, up to its first 0; trimmed. */
        juce::String getSceneName (int scene) const;

        /** The scene the preset starts with (bytes 8 to 11). */
        int32_t getStartScene() const noexcept;
    };

    /** The dialog's own setlist clipboard: the 32 slot values of the setlist it was copied from. */
    struct SetlistClipboard
    {
        bool valid = false;
        int32_t sourceIndex = 0;
        std::array<int32_t, SongSetListMap::slotsPerSetlist> values {};
    };

    static constexpr int numPresetInfoEntries = 1024;

    /** The longest a setlist or song file may be, and what it may hold, are the file's (SongSetListFile). */
    static constexpr const char* title = "Ostra-Edit";

    //==============================================================================
    explicit SongSetListDlg (const Services& services);
    ~SongSetListDlg() override;

    /**
        Called by the command that shows the dialog, before it shows: takes the unit's information
        and model byte, refreshes the song table and selects its first row when none is, listens to
        the device manager, holds the polling's block-state requests while the dialog is open, and
        fills the preset lists (asking the unit for its preset names first when the editor lacks them).
    */
    void prepareToOpen (const DeviceInformation& information);

    /** Hides the dialog, stops listening to the device manager and lets the polling go on. */
    void close();

    /**
        The tick, run by the main window's heartbeat whether the dialog is visible or not: asks the
        unit for what changed (only while visible, connected, without a worker, at most once a
        refresh period and while the engine's queue is short), shows the cache, follows the worker,
        writes a finished export, then hands the arrived replies to the reply handlers.
    */
    void update (bool connected = true);

    /** Refills the six section preset lists with the unit's preset names ("None" first). */
    void refreshFromDevice();

    //==============================================================================
    // The tables' operations.

    /** Filters the song table by the trimmed search text and records the selected song. */
    void applySongFilter();

    /** The song of the song table's first selected row; -1 with no table or no selection. */
    int getSelectedSong() const;

    /** Selects the song table's row of the number typed in the song-number field (clamped to 1..128). */
    void goToSongNumber();

    /** Opens the song picker for the selected setlist slot. */
    void showSongPicker() override;

    /** Deletes the song of the selected slot (worker operation 1). */
    void deleteSetlistSlot() override;

    /** The song menu of song s, at anchor: clear, copy and paste the song. */
    virtual void showSongMenu (int song, juce::Component* anchor);

    /** The menu of section n of the selected song: copy, swap, one preset for all, clear. */
    void showSectionMenu (int section);

    /** Writes the value of section n's preset (scene) drop-down to the unit and reads it back. */
    void sectionPresetChanged (int section);
    void sectionSceneChanged (int section);

    /** Writes the song name field's text as the selected song's name, the setlist name field's as the active setlist's. */
    void renameSong();
    void renameSetlist();

    /** Writes section n's name field as that section's name of the selected song. */
    void renameSection (int section);

    /** Changes the unit to section n's preset and scene. */
    void testSection (int section);

    /** The menu of the four setlists; a choice makes it the active one. */
    void showActiveSetlistMenu();

    /** Makes setlist index (0 to 3) the unit's active one; any other index does nothing. */
    void setActiveSetlist (int index);

    /** Sets the selected slot of the active setlist to value (song + 1) and reads it back. */
    void setSlotSong (int value);

    /** The SETLISTS pane's menu (clear, copy, paste, export, import) and the SONGS pane's (export, import, clear all). */
    void setlistMenu();
    void songsMenu();

    /** Starts a worker with fill's inputs and op; false (nothing started) while another one runs. */
    bool startWorker (int32_t op, const std::function<void (SongSetListThread&)>& fill);

    /** The running or ended worker, if any. */
    SongSetListThread* getWorker() const noexcept { return worker.get(); }

    //==============================================================================
    // What the layout made (nullptr where the skin had no item).
    SetListTable* getSetlistTable() const noexcept { return setlistTable.get(); }
    juce::TableListBox* getSongTable() const noexcept { return songTable.get(); }
    SetListTable::SetListModel& getSetlistModel() noexcept { return setlistModel; }
    SongsModel& getSongsModel() noexcept { return songsModel; }
    juce::TextEditor* getSearchField() const noexcept { return songs.search.get(); }
    KELLabelComponent* getSongNumberField() const noexcept { return sections.songNumber.get(); }
    KELDrawableButton* getCloseButton() const noexcept { return closeButton.get(); }
    KELProgressBar* getProgressBar() const noexcept { return progressBar.get(); }
    KELPaintedButton* getActiveSetlistButton (int index) const;
    KELPaintedButton* getSectionButton (int section) const;
    KELLabelComponent* getSectionNameField (int section) const;
    MoxDropDownCtrl* getPresetDropDown (int section) const;
    MoxDropDownCtrl* getSceneDropDown (int section) const;
    VarnexReadout* getSetlistNumberField() const noexcept { return setlists.number.get(); }
    VarnexReadout* getSetlistNameField() const noexcept { return setlists.name.get(); }
    KELLabelComponent* getSlotNumberLabel (int slot) const;
    juce::Component* getSongPicker() const noexcept { return songPicker.get(); }
    const SelectedSong& getSelectedSongSlot() const noexcept { return selectedSong; }
    const DeviceInformation& getDeviceInformation() const noexcept { return deviceInfo; }
    juce::Rectangle<int> getPanelRectangle() const noexcept { return panelRectangle; }

    /** The setlist the slot table shows (the unit's active one). */
    int getCurrentSetlist() const noexcept { return currentSetlist; }

    /** The slot values of the shown setlist as the unit last gave them (0 empty, s + 1 song s). */
    std::array<int32_t, SongSetListMap::slotsPerSetlist>& getSlotValues() noexcept { return slotValues; }

    const ParamValueSlot& getActiveSetlistSlot() const noexcept { return activeSetlistSlot; }
    const ParamValueSlot& getParameter119Slot() const noexcept { return parameter119Slot; }
    const ParamValueSlot& getSetlistNameSlot (int setlist) const { return setlistNameSlots[(size_t) juce::jlimit (0, 3, setlist)]; }
    const ParamValueSlot& getSectionNameSlot (int n) const { return sectionNameSlots[(size_t) juce::jlimit (0, 5, n)]; }
    const ParamValueSlot& getSectionPresetSlot (int n) const { return sectionPresetSlots[(size_t) juce::jlimit (0, 5, n)]; }
    const ParamValueSlot& getSectionSceneSlot (int n) const { return sectionSceneSlots[(size_t) juce::jlimit (0, 5, n)]; }
    const PresetInfoEntry& getPresetInfo (int preset) const { return presetInfo[(size_t) juce::jlimit (0, numPresetInfoEntries - 1, preset)]; }
    bool clipboardHasSong() const noexcept { return clipboardHoldsSong; }
    const SongRecord& getSongClipboard() const noexcept { return songClipboard; }
    const SetlistClipboard& getSetlistClipboard() const noexcept { return setlistClipboard; }
    const std::vector<SongRecord>& getSongFileRecords() const noexcept { return songFileRecords; }
    const std::vector<SetlistRecord>& getSetlistFileRecords() const noexcept { return setlistFileRecords; }
    VarnexReadout* getSetlistNumberReadout() const noexcept { return setlists.number.get(); }
    KELLabelComponent* getSongNameField() const noexcept { return sections.songName.get(); }
    KELLabelComponent* getPresetNameLabel (int n) const;
    KELLabelComponent* getSceneNameLabel (int n) const;
    KELLabelComponent* getSectionArrow (int n) const;
    KELLabelComponent* getHeaderArrow() const noexcept { return sections.headerArrow.get(); }
    KELLabelComponent* getSetlistsArrow() const noexcept { return setlists.titleArrow.get(); }
    KELLabelComponent* getSongsArrow() const noexcept { return songs.titleArrow.get(); }
    KELLabelComponent* getActiveSetlistArrow() const noexcept { return setlists.numberArrow.get(); }

    //==============================================================================
    void songDropped (int mode, int slot) override;
    void slotMoved (int mode, int from, int to) override;
    void dropDownWillOpen (MoxDropDownCtrl& dropDown) override;
    void handleReply (SysExTransaction& transaction, uint32_t flags) override;
    void onParameterState (const ParamStateRecord& state) override;
    void onReply27 (const ParamStateRecord& state) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void applyScale (bool applyTransform) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

private:
    /** The header's and the SETLISTS pane's widgets. */
    struct SetlistsPane
    {
        std::unique_ptr<KELLabelComponent> title, titleArrow, numberArrow;
        std::unique_ptr<KELControlField> field, activeGroup;
        std::unique_ptr<VarnexReadout> number, name;
        std::array<std::unique_ptr<KELPaintedButton>, SongSetListMap::numSetlists> activeButtons;
        std::array<std::unique_ptr<KELLabelComponent>, SongSetListMap::slotsPerSetlist> slotLabels;
    };

    struct SongsPane
    {
        std::unique_ptr<KELLabelComponent> title, titleArrow;
        std::unique_ptr<juce::TextEditor> search;
        std::unique_ptr<KELDrawableButton> searchClear;
    };

    /** The SONG SECTIONS pane's widgets, six of each row widget. */
    struct SectionsPane
    {
        template <typename T>
        using Rows = std::array<std::unique_ptr<T>, SongSetListMap::sectionsPerSong>;

        std::unique_ptr<KELControlField> group;
        std::unique_ptr<KELLabelComponent> headerArrow, headerHelp, songNumberLabel, songNumber, songNameLabel, songName;
        std::unique_ptr<KELLabelComponent> sectionNumberLabel, sectionNameLabel, sectionPresetLabel;
        std::unique_ptr<KELLine> headerLine;
        Rows<KELLine> lines;
        Rows<KELPaintedButton> buttons;
        Rows<KELLabelComponent> arrows, names, presetTags, sceneTags, presetNames, sceneNames;
        Rows<MoxDropDownCtrl> presets, scenes;
    };

    // The layout (SongSetListDlgLayout.cpp).
    void buildFromSkin();
    void buildHeaderItem (const juce::XmlElement& item);
    void buildSetlistsItem (const juce::XmlElement& item);
    void buildSongsItem (const juce::XmlElement& item);
    void buildSectionsItem (const juce::XmlElement& item);
    void buildSectionRowItem (const juce::XmlElement& item, const juce::String& name);
    void buildTables();
    void buildSlotLabels();
    void buildPickerAndDividers();
    std::unique_ptr<KELLabelComponent> makeLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds);
    std::unique_ptr<KELLabelComponent> makeArrowLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds);
    /** A label typing at most maxLength of the characters; without characters, a name the unit keeps. */
    std::unique_ptr<KELLabelComponent> makeEditableLabel (const juce::XmlElement& item, juce::Rectangle<int> bounds, int maxLength,
                                                          const juce::String& characters);
    juce::Rectangle<int> skinBounds (const juce::XmlElement& item) const;
    void place (juce::Component& widget, bool visible = true);

    template <typename T>
    void replace (std::unique_ptr<T>& holder, std::unique_ptr<T> widget, bool visible = true)
    {
        if (holder != nullptr)
            removeChildComponent (holder.get());

        holder = std::move (widget);

        if (holder != nullptr)
            place (*holder, visible);
    }

    void recordSelectedSong (int row);
    void reapEndedWorker();
    void stopFollowingDevice();

    // The refresh cycle (SongSetListDlgRefresh.cpp).
    void sendRefreshRequests (uint32_t now);
    void showCachedValues();
    void showSection (int n, const juce::StringArray& presetNames);
    void followWorker();
    void reportWorkerEnd (const SongSetListThread& ended);
    void writePendingExport();
    void setControlsEnabled (bool enabled);
    bool takePresetInformation (SysExTransaction& transaction);
    void askForPresetInformation (int32_t presetValue);
    void storeSlotValue (int slot, int32_t value);

    // The commands (SongSetListDlgCommands.cpp).
    void writeValue (uint32_t paramId, int32_t value);
    void writeName (uint32_t firstId, const juce::String& text);
    void writeSlots (const std::array<int32_t, SongSetListMap::slotsPerSetlist>& values, int first, int last);
    int getDraggedSong() const;
    bool startWorkerOrSay (int32_t op, const std::function<void (SongSetListThread&)>& fill);
    int32_t dropDownValue (const MoxDropDownCtrl& dropDown) const;

    /**
        Shows a menu at the anchor and returns at once; onChosen runs with the chosen id (0: none) once
        the player has chosen, and only while the dialog is still there (so it may use the dialog).
    */
    void chooseFromMenu (const juce::PopupMenu& menu, juce::Component* anchor, std::function<void (int)> onChosen);

    /**
        Asks an OK/Cancel question and returns at once; onConfirmed runs after an OK, and only while the
        dialog is still there. Nothing is asked while a question of the dialog shows.
    */
    void confirm (juce::MessageBoxIconType icon, const juce::String& question, std::function<void()> onConfirmed);
    void songMenuChosen (int song, int chosen);
    void sectionMenuChosen (int song, int section, int choice);

    // The file menus (SongSetListDlgFiles.cpp).
    void runSetlistCommand (int command);
    void runSongsCommand (int command);
    void importSetlists();
    void importSongs();

    /** Asks for a file to import and returns at once; onChosen runs with it (not when cancelled) while the dialog is there. */
    void chooseImportFile (const juce::String& chooserTitle, const char* pattern, std::function<void (const juce::File&)> onChosen);
    void setlistFileChosen (const juce::File& chosen);
    void songFileChosen (const juce::File& chosen);

    SkinManager* skinManager = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    Services services;

    juce::Rectangle<int> panelRectangle { panelX, panelY, panelWidth, panelHeight };
    DeviceInformation deviceInfo;
    std::unique_ptr<SongSetListThread> worker;
    int currentSetlist = 0;
    std::array<int32_t, SongSetListMap::slotsPerSetlist> slotValues {};
    SelectedSong selectedSong;

    // The cache of the unit's values (the slots' values are slotValues, the song names the song model's).
    ParamValueSlot parameter119Slot, activeSetlistSlot;
    std::array<ParamValueSlot, SongSetListMap::numSetlists> setlistNameSlots;
    std::array<ParamValueSlot, SongSetListMap::sectionsPerSong> sectionNameSlots, sectionPresetSlots, sectionSceneSlots;
    std::vector<PresetInfoEntry> presetInfo;
    uint32_t lastRefresh = 0;
    bool listeningToDeviceManager = false;

    bool clipboardHoldsSong = false;
    SongRecord songClipboard;
    SetlistClipboard setlistClipboard;
    std::vector<SongRecord> songFileRecords;
    std::vector<SetlistRecord> setlistFileRecords;
    bool songsExportReady = false;
    bool setlistsExportReady = false;

    /** An export's chooser or a question of the dialog shows: the same is not started again until it is answered. */
    bool exportChooserOpen = false, questionOpen = false;

    SetListTable::SetListModel setlistModel;
    SongsModel songsModel;
    juce::LookAndFeel_V3 songTableLook;

    std::unique_ptr<KELDrawableButton> closeButton, helpLink;
    std::unique_ptr<KELProgressBar> progressBar;
    std::unique_ptr<juce::Drawable> helpText;
    SetlistsPane setlists;
    SongsPane songs;
    SectionsPane sections;
    std::unique_ptr<juce::Component> songPicker;
    const juce::XmlElement* slotLabelItem = nullptr; // the skin's, which outlives the dialog's construction
    std::unique_ptr<SetListTable> setlistTable;
    std::unique_ptr<juce::TableListBox> songTable;
    std::array<std::unique_ptr<juce::Label>, 2> dividers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongSetListDlg)
};
