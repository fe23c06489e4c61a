#pragma once

#include "device/DeviceInformation.h"
#include "device/MoxComponentComm.h"
#include "pages/PageServices.h"
#include "pages/SetListTable.h"
#include "pages/SongSetListRecords.h"
#include "pages/SongSetListThread.h"
#include "skin/KELResizableComponent.h"
#include "widgets/MoxDropDownCtrl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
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

    //==============================================================================
    explicit SongSetListDlg (const Services& services);
    ~SongSetListDlg() override;

    /** Called by the command that shows the dialog, before it shows: takes the unit's information, refreshes the song table and selects its first row when none is. */
    void prepareToOpen (const DeviceInformation& information);

    /** Hides the dialog. */
    void close();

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

    /** The song menu of song s, at anchor. */
    virtual void showSongMenu (int song, juce::Component* anchor);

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

    //==============================================================================
    void songDropped (int mode, int slot) override;
    void slotMoved (int mode, int from, int to) override;
    void dropDownWillOpen (MoxDropDownCtrl& dropDown) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void applyScale (bool applyTransform) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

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

    SkinManager* skinManager = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    Services services;

    juce::Rectangle<int> panelRectangle { panelX, panelY, panelWidth, panelHeight };
    DeviceInformation deviceInfo;
    std::unique_ptr<SongSetListThread> worker;
    int currentSetlist = 0;
    std::array<int32_t, SongSetListMap::slotsPerSetlist> slotValues {};
    SelectedSong selectedSong;

    bool clipboardHoldsSong = false;
    SongRecord songClipboard;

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
