#pragma once

#include "device/DeviceInformation.h"
#include "librarian/BrowserEntry.h"
#include "skin/KELResizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class BrowserChooserDlg;
class GlobalConfiguration;
class KelScrollableListCtrl;
class SkinManager;
class StringTable;
class VarnexReadout;

/**
    The browser pane of the librarian window: a search field over a scrollable list of the preset or
    cabinet files the player gathered from the computer, one list of entries per librarian tab
    (kind: 0 presets, 1 user cabs, 2 DeepRes cabs, 3 profiles); it always shows the current kind's.

    Entries come from the folder scan (BrowserChooserDlg and its BrowserWorkerThread): the window
    hands them over with addScanResults once the dialog closed with OK; files dropped on the pane
    start such a scan. In the pane the player searches entries by name, sorts them (sortByColumn),
    marks favourites and shows only those, reorders entries by dragging, auditions one entry (the
    window's listener does the auditioning), shows a file in its folder and removes entries; the
    Browser menu's commands count, clear, select, open a bank file and save entries as a bank.

    Built by the window (as a MoxBrowserList), laid out from the skin section "BrowserList". The
    settings, string table and chooser are not owned. Message thread only.
*/
class BrowserListComponent : public juce::Component,
                             public juce::ChangeListener,
                             public juce::Button::Listener,
                             public juce::DragAndDropTarget,
                             public KELResizableComponent
{
public:
    static constexpr int numKinds = 4;
    static constexpr int maxBankEntries = 128;
    static constexpr const char* skinSectionName = "BrowserList";
    static constexpr const char* dragDescription = "Varn-Manage Browser";
    static constexpr const char* memoryCellDragDescription = "Varn-Manage Cell";

    /** Hears the pane ask for an audition of its selected entry (the window). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** An entry is to be auditioned; the result is whether the pane's list has a selected cell. */
        virtual bool browserSelectionChanged() = 0;
    };

    BrowserListComponent (GlobalConfiguration* settings, StringTable* strings);
    ~BrowserListComponent() override;

    //==============================================================================
    // Appearance (BrowserListComponentAppearance.cpp)

    /** Builds the search field and the list and reads the pane's colours from the skin's "BrowserList". */
    virtual void buildFromSkin (const SkinManager* skin);
    void paint (juce::Graphics& g) override;
    void resized() override;
    void applyScale (bool applyTransform) override;

    //==============================================================================
    // Sorting and refresh (BrowserListComponentSorting.cpp)

    /**
        Orders the current kind's entries for good (1 name, 2 order added, 3 date, 4 file name; 0 and
        any other value keep the order), then numbers them, filters them by the search text and the
        favourites flag and gives the list one item per shown entry.
    */
    void sortByColumn (int order);

    //==============================================================================
    // The pane's own operations (BrowserListComponent.cpp)

    /** 1 marks, 0 unmarks, 2 toggles the favourite flag of the selected entries. */
    void setFavorite (int mode);
    void revealSelectedFiles();
    void removeSelectedEntries();
    /** Deletes every entry of the current kind; the list is not refreshed. */
    void clearAllEntries();
    /** Takes the folder-scan dialog's entries (after it closed with OK). */
    void addScanResults();
    void showSearchEditor (bool open);
    /** Asks the listener to audition the first selected entry, when its file exists. */
    virtual void auditionSelected();
    /** The right-click menu: returns at once, and the item chosen runs once the menu has closed. */
    virtual void showPopupMenu();
    /** Runs an item of the right-click menu (its command id; others do nothing). */
    void performPopupCommand (int commandId);

    //==============================================================================
    // The Browser menu's commands (BrowserListComponentCommands.cpp)

    /** The cells shown, or the selected ones. */
    int countEntries (bool selectedOnly) const;
    /** Deletes every entry of the kind (all) or the selected ones. */
    void clearEntries (bool all);
    /** 1 all, 0 none, -1 inverse. */
    void selectEntries (int mode);
    void clearFavorites();
    /** "Open...": scans one chosen .syx file in place of the kind's entries. */
    void openFiles();
    /** "Save As...": writes the kind's entries back to back as one .syx bank (at most 128 unless Shift is held). */
    void saveAsBank();

    //==============================================================================
    /** The entry of a cell id in the current kind, or nullptr. */
    BrowserEntry* findEntry (int id) const;
    const juce::OwnedArray<BrowserEntry>& getEntries (int forKind) const noexcept { return entries[(size_t) juce::jlimit (0, numKinds - 1, forKind)]; }
    juce::OwnedArray<BrowserEntry>* getCurrentEntries() noexcept;
    /** The selected entry that an audition works on: the first selected cell's, or nullptr. */
    BrowserEntry* getFirstSelectedEntry() const;

    KelScrollableListCtrl* getList() const noexcept { return list.get(); }
    VarnexReadout* getSearchField() const noexcept { return searchField.get(); }
    juce::Button* getClearButton() const noexcept { return clearButton.get(); }

    /** The default key of a command, shown beside its item of the right-click menu (set by the application). */
    std::function<juce::KeyPress (int commandId)> shortcutFor;

    /** Whether Shift counts as held (the tests hold it without a keyboard). */
    std::function<bool()> isShiftHeld;

    GlobalConfiguration* settings = nullptr;
    StringTable* strings = nullptr;
    BrowserChooserDlg* chooser = nullptr;
    DeviceInformation deviceInfo;
    int kind = 0;
    bool showOnlyFavorites = false;
    bool autoAudition = false;
    int scratchpad = 0;
    juce::Colour backgroundColour { 0xFF555555 };
    juce::Colour searchStripColour { 0xFFD3D3D3 };
    int searchStripHeight = 30;
    juce::StringArray acceptedDragDescriptions;
    Listener* listener = nullptr;

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails&) override {}
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails& details) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    std::unique_ptr<VarnexReadout> searchField;
    std::unique_ptr<juce::Button> clearButton;
    std::unique_ptr<KelScrollableListCtrl> list;

private:
    void handleListEvent (int code);
    void handleSearchEvent (int code);
    void reorderByDrag();
    void scanDroppedFiles (int code);
    void showDragRefusal (bool associated);
    void focusList();
    juce::String stringText (int id) const;
    juce::Point<int> getScrollPosition() const;
    void restoreScrollPosition (juce::Point<int> position);
    bool shiftHeld() const;
    void buildSearchField (const SkinManager& skin, const juce::XmlElement& element);
    void buildList (const SkinManager& skin, const juce::XmlElement& element);

    std::array<juce::OwnedArray<BrowserEntry>, numKinds> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListComponent)
};
