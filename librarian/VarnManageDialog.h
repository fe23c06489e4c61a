#pragma once

#include "device/MoxComponentComm.h"
#include "files/CabIRProcessor.h"
#include "librarian/BrowserListComponent.h"
#include "librarian/VMMenuBarModel.h"
#include "pages/PageServices.h"
#include "librarian/VarnManageListState.h"
#include "librarian/OstraVarnManageThread.h"
#include "librarian/VarnManageThread.h"
#include "widgets/meters/KELProgressBar.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/SkinRoundedRectDesc.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BlockLibraryManager;
class BrowserChooserDlg;
class MoxBrowserList;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectLayoutManager;
class EffectManager;
class ImageDepot;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class KELWindowSplitter;
class MoxDropDownCtrl;
class VarnexReadout;
class MidiProcessing;
class PresetTranslator;
class SkinManager;
class StringTable;

/**
    The preset and cab manager ("Manage Presets" / "Manage Cabs"): an overlay over the whole design
    area with a panel (24, 90, 1234, 808) holding the unit's presets or cabinets as a list of numbered
    slots (the memory list), one tab at a time, beside a file-browser pane, with the "Browser" menu bar.

    Nothing reaches the unit until SAVE: every edit is a pending edit of a slot in the tab's SlotArray,
    its cell's number shown in red. SAVE hands the marked slots to a VarnManageThread (job 1 presets,
    2 cabinets) and the window's 33 ms timer shows its progress, turns each slot it wrote green and
    clears its marks; a slot the job did not write keeps its marks and its red number, and the window
    then says which slots were and were not written. Operations that need the data of slots the window
    does not hold yet (copy, moves, swaps, sorting, export, audition) first read them with job 3 or 4
    and are applied once every one of them has been read; when a read fails the operation is not
    applied and the window says so.

    CLOSE (its button, the small X, Escape, or the main content hiding its panels) asks before it
    throws away pending edits or stops a running job, then empties the tabs and tells its listener.

    The command target drives it through the virtual operations below (opened on one of its tabs, its
    browser pane and browser list run by the browser menus' commands); the browser operations do
    nothing until the browser pane comes. Tabs: 0 presets, 1 user cabs, 2 DeepRes cabs, 3 profiles.

    Built once by the main content (as an OstraVarnManageDialog), hidden. Message thread only; the
    worker thread shares with it only what VarnManageThread guards.
*/
class VarnManageDialog : public juce::Component,
                         public juce::ChangeListener,
                         public juce::Button::Listener,
                         public juce::DragAndDropContainer,
                         public juce::Timer,
                         public BrowserListComponent::Listener,
                         public KELResizableComponent,
                         public MoxComponentComm
{
public:
    static constexpr int numTabs = 4;
    static constexpr size_t factoryCabBlankSize = 8192;
    static constexpr size_t userCabBlankSize = 262144;
    static constexpr int timerPeriodMs = 33;

    /** Display modes of a memory-list cell: no pending edit, pending edit (red), written by the last save (green). */
    enum CellMode
    {
        modeUntouched = 0,
        modePending = 1,
        modeWritten = 2
    };

    static constexpr uint32_t pendingNumberColour = 0xFFFF0000;
    static constexpr uint32_t writtenNumberColour = 0xFF008000;
    static constexpr uint32_t emptyNameColour = 0x99000000;

    static juce::Rectangle<int> getPanelArea() noexcept { return { 24, 90, 1234, 808 }; }
    static juce::Rectangle<int> getInnerArea() noexcept { return { 25, 146, 1232, 694 }; }

    /** Hears the window closing and its tabs changing (the command target is one). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void managerWindowClosed() = 0;
        virtual void managerTabChanged (int tab) = 0;
        /** The tab's names should be read again from the unit (kind 0 presets, 4 the profiles' names). */
        virtual void manageDialogRefreshRequested (int) {}
    };

    /** Builds the window with the main content's services and skin (none given: no skin, no unit). */
    explicit VarnManageDialog (const PageServices& services = {});
    ~VarnManageDialog() override;

    /** What the window asks of the main content around it; the main content hands these over. */
    struct HostActions
    {
        std::function<void()> closeFolderBrowser;                 ///< the folder-scan dialog, when shown, goes with it
        std::function<void (const juce::String&)> showBubble;     ///< a short notice over the pages
        /** Takes the block records an export job read into the block library and writes its files (message thread). */
        std::function<void (juce::OwnedArray<BlockRecord>& records)> storeInBlockLibrary;
    };

    void setHostActions (HostActions actions) { hostActions = std::move (actions); }

    /** Reads the window's widgets and the menu bar's place from the skin section "Varn-Manage-Dialog". */
    void buildFromSkin();

    /** Whether the window is shown. */
    virtual bool isWindowShown() const { return isShowing(); }
    /** Shows the window on the tab (rebuilding it), with the listener that hears it. */
    virtual void showTab (int tab, Listener* listenerToUse);

    /**
        Closes the window: asks first when a job runs (the job holds while the question is open) or
        when the tab has pending edits; on OK stops the job, empties every tab, hides the window and
        tells the listener. Returns at once: true when the window closed before the call returned;
        false when it is still open (a question shows, or one of the window's questions was open
        already, which then decides alone). onClosed, when given, runs once the window has closed,
        at once or after the player's answer, and never when the player keeps it open.
    */
    virtual bool closeDialog (std::function<void()> onClosed = {});

    /** Rebuilds a tab: its slots and its list from the device model's names (pending edits of the tab are kept). */
    virtual void rebuildTab (int tab);

    /** Shows or hides the browser pane (its divider goes to 0 and back to where it stood). */
    virtual void toggleBrowserPane() { toggleBrowserPanel(); }
    /** Shows the audition help ("Cab Audition Help" on the cab tabs, else "Preset Audition Help"). */
    virtual void showAuditionHelp();
    /** Chooses scratchpad 0-15 for the browser's cab auditions (kept in BROWSER_SCRATCHPAD). */
    virtual void auditionToScratchpad (int scratchpad);

    /** The browser list: open files, save its entries as a bank, reveal the selected files. */
    virtual void openBrowserFiles();
    virtual void saveBrowserBank();
    virtual void revealBrowserSelection();
    /** Selection: 1 all, 0 none, -1 inverted. */
    virtual void selectBrowserEntries (int mode);
    /** Favourites of the selected entries: 1 mark, 0 unmark, 2 toggle. */
    virtual void markBrowserFavourites (int mode);
    virtual void clearBrowserFavourites();
    /** Clears the selected (false) or all (true) entries. */
    virtual void clearBrowserEntries (bool all);
    /** Sorts in mode 1-4. */
    virtual void sortBrowser (int order);
    /** Opens the folder-scan dialog of the current browser list (no paths: the player chooses a folder). */
    virtual void openBrowserDirectory();
    /** Inverts the current browser list's favourites-only flag and rebuilds the list. */
    virtual void toggleBrowserFavouritesOnly();
    /** Inverts the current browser list's auto-audition flag (on without a list) and shows it on the window's button. */
    virtual void toggleBrowserAutoAudition();

    //==============================================================================
    // The browser pane and its auditions (VarnManageDialogBrowser.cpp).

    /** The folder-scan dialog the browser pane opens (the main content's; not owned). */
    void setFolderChooser (BrowserChooserDlg* chooserToUse);
    /** The browser pane, or nullptr. */
    MoxBrowserList* getBrowserList() const noexcept { return browserList.get(); }
    /** The pane's own state for the current tab: its kind, the unit's information, the chooser, its help text. */
    void updateBrowserPaneForTab();
    /** The folder-scan dialog closed: OK hands its entries to the pane. */
    bool handleBrowserChange (juce::ChangeBroadcaster* source);
    /** The pane's Auto-Audition flag and the window's Auto-Audition button both become on (or off). */
    void setAutoAudition (bool on);
    /** The scratchpad chooser: a menu of the 16 scratchpads, whose choice runs its Browser command. */
    void chooseScratchpad();
    /** Notes the entry the pane asks to audition; the heartbeat sends it (pumpBrowserAudition). */
    bool browserSelectionChanged() override;
    /**
        Sends the entry waiting for an audition: a preset to the unit's edit buffer (nothing is
        stored), a cab to the chosen scratchpad. Called by the main window's heartbeat.
    */
    void pumpBrowserAudition();
    /** Whether an audition waits for the heartbeat. */
    bool isAuditionPending() const noexcept { return auditionPending; }

    /**
        The heartbeat's step for the window: the browser button follows the pane (a splitter dragged
        shut counts as hidden) and says what a click does, "Show Browser" or "Hide Browser".
    */
    void refreshBrowserButton();

    /**
        The heartbeat's step for the preset lists: a preset whose name was not read shows the name once
        it has been read again, in the open list, where it stands (selection and scroll stay; a slot
        with a pending edit keeps its own name). Costs nothing while no name list changed.
    */
    void followUnreadNames();

    //==============================================================================
    // Tabs, search, the PX bank view and the panes (VarnManageDialogTabs.cpp, VarnManageDialogSearch.cpp).

    /** Sets the tab buttons from the current tab (the DeepRes tab shown only on units that have DeepRes cabs). */
    void updateTabButtons();

    /** Shows scratchpad n (0-15) as the browser's audition target and on the scratchpad button. */
    void selectScratchpad (int n);

    /** Marks the cells whose name (and, by the setting, number) holds the text, counts them and shows the first. */
    void search (const juce::String& text);
    /** Empties the search field and the search. */
    void clearSearch();
    /** Selects the next (forward) or previous search match after or before the selected cell; no wrap-around. */
    void findNextMatch (bool forward);
    /** The grid indices of the cells the last search matched, in slot order. */
    const juce::Array<int>& getSearchMatches() const noexcept { return searchMatches; }
    juce::String getSearchStatusText() const;

    /** Hides the browser pane (remembering where the divider stood) or shows it again there. */
    void toggleBrowserPanel();
    /** Groups the presets by the unit's PX bank size (stripes, whole banks per column), or back to plain. */
    void showPxBanks();
    /** Places the memory list right of the splitter and the browser pane left of it. */
    void layoutPanes();

    /** The fraction of the splitter's travel to restore when the browser pane is shown again. */
    double getBrowserSplitFraction() const noexcept { return browserSplitFraction; }
    /** The browser pane's empty-list help text for a tab. */
    static juce::String getBrowserHelpText (int tab);

    KELWindowSplitter* getWindowSplitter() const noexcept { return windowSplitter.get(); }
    juce::Component* getBrowserPane() const noexcept;
    juce::Button* getTabButton (int tab) const noexcept;
    juce::Button* getPxBankButton() const noexcept;
    juce::Button* getSearchArrow (bool forward) const noexcept;
    juce::Label* getSearchStatusLabel() const noexcept { return labelSearchStatus.get(); }
    /** A child widget by its skin name ("btnAutoAudition", "cab_scratchpad", ...), or nullptr. */
    juce::Component* findWidget (const juce::String& skinName) const;
    juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }

    //==============================================================================
    // SAVE, jobs and pending operations.

    /** SAVE: asks, then (on OK) writes the tab's marked slots with a worker job ("Nothing to save." without any). */
    void saveChanges();

    /**
        Starts the read job (3 presets, 4 cabinets) for the slots of the tab's queryList; the pending
        operation set up in the tab is applied when every one of them has been read. False when a job
        runs already, the list is empty, or the tab has nothing to read from.
    */
    bool startQueryJob();

    /** Carries out the tab's pending operation on its slots and cells (see VarnManageListState::PendingOp). */
    void applyPendingOperation();

    /** Enables or disables, in one pass, the controls a job must not meet (Close stays as it is). */
    void setControlsEnabled (bool shouldBeEnabled);

    /** Deletes the rows of the current tab, or of every tab. */
    void clearRows (bool allTabs);

    /** Sets a memory-list cell's number colour and modified mark for a display mode (CellMode). */
    void setCellDisplayMode (int cellIndex, int mode);

    /** The worker thread of the running job, or nullptr. */
    VarnManageThread* getThread() const noexcept { return thread.get(); }

    /** What the last job that did not do all its work left undone, as told to the user; empty after a whole job. */
    const juce::String& getLastJobReport() const noexcept { return lastJobReport; }

    //==============================================================================
    // The memory list's edits (VarnManageDialogEdits.cpp). They change only the tab's slot array
    // and cells; nothing reaches the unit before SAVE, except the jobs of "Reset Amp Blocks" and
    // "Save All Blocks to Library".

    /** The commands of the memory list's popup menu (and of the keys that do the same). */
    enum ListCommand : int
    {
        cmdSelectAll = 2100,
        cmdRename = 2101,
        cmdClear = 2102,
        cmdCopy = 2103,
        cmdPaste = 2104,
        cmdCut = 2105,
        cmdLoad = 2106,
        cmdImport = 2107,
        cmdExport = 2108,
        cmdRevert = 2109,
        cmdAuditionToScratchpad = 2538,
        cmdResetAmpBlocks = 2539,
        cmdSaveAllBlocks = 2540,
        cmdAlphabetize = 2541
    };

    /**
        Shows the popup menu of the tab at the mouse and returns at once; the command chosen runs
        once the menu has closed, and the memory list takes the keyboard focus again unless Rename
        opened the name editor.
    */
    void showListPopupMenu();

    /** Fills the popup menu of the current tab with its commands, each enabled by the selection (empty on the profiles tab). */
    juce::PopupMenu buildListPopupMenu();

    /** Runs a popup command; false only when Rename opened the name editor. */
    bool performListCommand (int commandId);

    /** Shows "%d item(s) selected" in the status bar (nothing for no selection). */
    void updateSelectionText();

    /** Copy (true) or Cut (false) of the selected slots into the clipboard, reading them from the unit first when needed. */
    void copySelection (bool copy);
    /** Pastes the clipboard from the selected slot on, or its one entry into every selected slot. */
    void pasteClipboard();
    /** Empties the selected slots (on the cab tabs, those not empty already). */
    void clearSelection();
    /** Exports the selected slots to files, read afresh from the unit; refused while edits are pending. */
    void exportSelectedItems();
    /** Undoes the pending edits of the selected slots, or of all (asking first when confirm is set: then on OK). */
    void revertChanges (bool all, bool confirm);
    /** Auditions the one selected cab on the scratchpad, reading it first when needed. */
    void auditionSelectionToScratchpad();
    /** Sorts the contiguous selected slots by name. */
    void alphabetizeSelection();
    /** "Reset Amp Blocks" (job 6 where the unit has a soft reset, else 5) or "Save All Blocks to Library" (job 7) for the selected presets. */
    void startPresetJob (int commandId);

    /**
        Checks and runs the tab's pending operation: the target range, a prompt before large ones (the
        rest then follows the player's OK), then reads the slots it needs from the unit (job 3 or 4)
        or applies it at once.
    */
    void runPendingOperation();

    /** Whether one of the window's questions is open (no other is asked meanwhile). */
    bool isAsking() const noexcept { return questionOpen; }

    /** Whether a cab slot is empty: shown "<EMPTY>", cleared, or holding an erased IR or one named "<EMPTY>". False on the presets and profiles tabs. */
    bool isEmptyCabSlot (int slot) const;
    int countEmptySelectedCabs() const;

    //==============================================================================
    // List events (VarnManageDialogEvents.cpp).

    /** Double click: the one selected preset, unless changed in the window, becomes the unit's current preset. */
    void loadSelectedPreset();
    /** A drop on the memory list (events 3, 4, 5): slots dragged inside it, or entries from the browser pane. */
    void handleListDrop (int eventCode);
    /** Files dropped from the desktop onto a cell: all imported from that slot on, or none. */
    void importDroppedFiles();
    /** Opens the name editor of the one selected cell; false when it did not (or may not) open. */
    bool beginRename();
    /** The name editor closed with a new name: the slot is marked to have it sent by SAVE. */
    void commitRename();

    //==============================================================================
    // Imports (VarnManageDialogImport.cpp).

    /** "Import...": a ".syx" file chosen by the user into the first selected slot (once chosen). */
    void importFile();
    /** Whether a file's bytes fit the current tab; a refusal shows its message. */
    bool checkImportFile (const juce::String& path, const juce::MemoryBlock& data, bool multi);
    /** Writes an entry into a slot as a pending edit; false (with a message) when its data cannot be made the unit's. */
    bool importEntryToSlot (const BrowserEntry* entry, int slot);
    /** The entry's data in the unit's form for the tab (see the import's description); true when out differs from the entry's own bytes. */
    bool readEntryData (const BrowserEntry& entry, juce::MemoryBlock& out);
    /** The entry's impulse response converted to the IR data block of a slot. */
    bool convertEntryToIr (const BrowserEntry& entry, juce::MemoryBlock& out);

    juce::Label* getStatusBarLabel() const noexcept { return labelStatusBar.get(); }

    VarnManageListState& getListState (int tab) noexcept { return listStates[(size_t) juce::jlimit (0, numTabs - 1, tab)]; }
    const VarnManageListState& getListState (int tab) const noexcept { return listStates[(size_t) juce::jlimit (0, numTabs - 1, tab)]; }
    VarnManageListState& getCurrentState() noexcept { return *currentState; }
    int getCurrentTab() const noexcept { return currentTab; }
    const juce::String& getTitleText() const noexcept { return titleText; }
    juce::Rectangle<int> getPanelRectangle() const noexcept { return panelRectangle; }
    juce::Rectangle<int> getInnerRectangle() const noexcept { return innerRectangle; }
    juce::Rectangle<int> getMenuBarBounds() const noexcept { return menuBarBounds; }
    juce::MenuBarComponent* getMenuBar() const noexcept { return menuBar.get(); }
    VMMenuBarModel& getMenuBarModel() noexcept { return menuBarModel; }
    double getStoredSplitProportion() const noexcept { return storedSplitProportion; }
    KelScrollableListCtrl* getMemoryList() const noexcept { return memoryList.get(); }
    KELProgressBar* getProgressBar() const noexcept { return progressBar.get(); }
    juce::Button* getSaveButton() const noexcept { return btnSave.get(); }

    /** The window's "Close" button: it closes the window as closeDialog does. */
    juce::Button* getCloseButton() const noexcept { return btnCancel.get(); }
    /** The small close button at the panel's top right. */
    juce::Button* getSmallCloseButton() const noexcept { return btnCloseSmallX.get(); }

    // Colours of the lists; the skin replaces the last three.
    uint32_t entryNameColour = 0xFF000000;
    uint32_t searchMatchColour = 0xFF0000FF;
    uint32_t numberColour = 0xFF808080;
    uint32_t stripeColour = 0xFFD3D3D3;

    /** A tab's jump entry: a list position the jump-to drop-down offers. */
    struct JumpEntry
    {
        juce::String label;
        int32_t index = 0;
    };

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

protected:
    /** A new stopped worker thread for the unit; the model's window makes its own. */
    virtual std::unique_ptr<VarnManageThread> createThread (const DeviceInformation& deviceInformation);

    /**
        The browser pane beside the memory list (built by buildFromSkin, or beside the list without a
        skin). The pane's own widgets come from the skin section "BrowserList".
    */
    virtual std::unique_ptr<MoxBrowserList> createBrowserPane();
    /** Tells the browser pane that the tab changed (its kind, help text and scratchpad). */
    virtual void prepareBrowserPane (int tab);

    VarnManageThread::Services getThreadServices() const noexcept;

    /**
        The browser entries of the cells a drag from the browser pane carries, in cell order: true
        when dragSource is a cell of the browser pane's list.
    */
    virtual bool getDraggedBrowserEntries (juce::Component* dragSource, juce::Array<const BrowserEntry*>& entries);

    HostActions hostActions;

private:
    void makeBlankImage (VarnManageListState& state, size_t size);
    void buildControls();

    // Layout from the skin (VarnManageDialogLayout.cpp)
    void readSectionAttributes (const juce::XmlElement& section);
    void buildMemoryList();
    void buildBrowserPane (const juce::XmlElement& section);
    void buildWidget (const juce::XmlElement& element);
    bool buildButtonWidget (const juce::XmlElement& element, const juce::String& name);
    bool buildLabelWidget (const juce::XmlElement& element, const juce::String& name);
    std::unique_ptr<KELPaintedButton> makePaintedButton (const juce::XmlElement& element);
    std::unique_ptr<KELDrawableButton> makeDrawableButton (const juce::XmlElement& element);
    std::unique_ptr<KELLabelComponent> makeLabel (const juce::XmlElement& element, bool moveByOrigin);
    SkinRoundedRectDesc readSlot (const juce::XmlElement& element) const;

    // Tabs (VarnManageDialogTabs.cpp)
    void buildPresetRows (VarnManageListState& state);
    void buildCabRows (VarnManageListState& state);
    void showTabRows (VarnManageListState& state);
    void storeLayoutOnClose();
    void placeSplitterForTab();
    void fillJumpDropDown();
    void showFirstOpenWarning();
    void holdPolling (bool hold);

    // Search and panes (VarnManageDialogSearch.cpp)
    bool handleLayoutChange (juce::ChangeBroadcaster* source);
    bool handleLayoutButton (juce::Button* button);
    void scrollCellIntoView (int index);
    void relayoutListCells();
    void switchTab (int tab);
    juce::String promptText (int id, const char* fallback) const;
    /**
        Asks an OK/Cancel question titled titleText and returns at once. onAnswer runs with the answer
        unless the window has gone by then (so it may use the window freely). While one of the
        window's questions is open no other is asked: that request is dropped unanswered.
    */
    void ask (const juce::String& text, std::function<void (bool ok)> onAnswer);
    /** ask, with onOk run only for OK. */
    void confirm (const juce::String& text, std::function<void()> onOk);
    void warn (const juce::String& title, const juce::String& text);
    void showTabAfterSwitch (int tab);

    // Jobs (VarnManageDialogJobs.cpp)
    void addSaveItems (VarnManageThread& job);
    void startJob (std::unique_ptr<VarnManageThread> job, int code);
    void markWrittenSlots();
    void finishJob();
    void storeReadData (const VarnManageThread& job);
    void reportJobOutcome (const VarnManageThread& job);
    void startSaveJob();
    /** Holds the job and asks whether to stop it; on OK stops it and runs onStopped, on Cancel lets it go on. */
    void askToStopJob (std::function<void()> onStopped);
    void closeNow();
    void sendRemoteMute (float value);
    void emptyAllTabs();
    void takeExportedBlocks (VarnManageThread& job);
    void clearAmpResetMarks();

    // Edits, events and imports (VarnManageDialogEdits.cpp, VarnManageDialogEvents.cpp, VarnManageDialogImport.cpp)
    bool handleMemoryListEvent();
    bool handleEditKey (const juce::KeyPress& key);
    void startPending (int code);
    /** Runs onGoAhead at once, or after the player's OK when the operation is large and the settings ask. */
    void confirmLargeOperation (int count, std::function<void()> onGoAhead);
    void queryOrApplyPending();
    void revertCells (const juce::Array<int>& cells);
    void pasteEntry (const SlotArray::Entry& entry, int slot);
    void importEntries (const juce::OwnedArray<BrowserEntry>& entries, int firstSlot);
    void importChosenFile (const std::optional<juce::File>& chosen, int target);
    bool isCellEnabled (int index) const;
    bool hasSlot (int index) const;
    juce::Array<int> getSelectedSlots() const;
    uint8_t getUnitModelByte() const;
    bool makeUnitPreset (const juce::MemoryBlock& preset, juce::MemoryBlock& out);

    // Operations (VarnManageDialogOperations.cpp)
    void copyToClipboard (bool keepSources);
    void applyDrop (bool keepSources);
    void swapSelection();
    void sortSelectionByName();
    void auditionSelectedCab();
    void exportSelection();
    struct ExportItem;
    /** Writes the items to the file (single) or into the folder; false (with a box saying why) when one could not be written. */
    bool writeExport (const juce::File& target, bool single, const std::vector<ExportItem>& items);
    void showCellEmptied (int index);
    void showCellContent (int index);
    void updateCell (int index, const std::function<void (PickerItem&)>& change);

    juce::ApplicationCommandTarget* commandTarget = nullptr;
    CorvaDeviceManager* deviceManager = nullptr;
    ImageDepot* imageDepot = nullptr;
    StringTable* stringStore = nullptr;
    MidiProcessing* engine = nullptr;
    SkinManager* skinManager = nullptr;
    PresetTranslator* presetTranslator = nullptr;
    CorvaGlobalConfiguration* configuration = nullptr;
    EffectManager* effectManager = nullptr;
    EffectLayoutManager* layoutManager = nullptr;
    BlockLibraryManager* blockLibrary = nullptr;

    juce::Rectangle<int> panelRectangle;
    juce::Rectangle<int> innerRectangle;
    juce::String titleText;
    int currentTab = 0;
    uint64_t namesFollowedAt = 0;
    Listener* listener = nullptr;
    std::array<VarnManageListState, numTabs> listStates;
    VarnManageListState* currentState = &listStates[0];
    std::unique_ptr<VarnManageThread> thread;
    double storedSplitProportion = -1.0;
    DeviceInformation deviceInfo;
    CabIRProcessor irProcessor;
    juce::String lastJobReport;
    int auditionScratchpad = 0;
    bool questionOpen = false;
    bool exportAsked = false; ///< the export's file or folder chooser shows
    /** Counts the closings, so that closeDialog knows whether it closed before it returned. */
    uint32_t closings = 0;

    // The browser pane (VarnManageDialogBrowser.cpp).
    void buildBrowserPane();
    bool readAuditionCab (const BrowserEntry& entry, juce::MemoryBlock& out);
    std::unique_ptr<MoxBrowserList> browserList;
    BrowserChooserDlg* folderChooser = nullptr;
    bool auditionPending = false;
    uint32_t auditionEntryId = 0;

    VMMenuBarModel menuBarModel;
    juce::Rectangle<int> menuBarBounds;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<KelScrollableListCtrl> memoryList;
    std::unique_ptr<KELProgressBar> progressBar;
    std::unique_ptr<juce::Label> labelStatusBar;
    std::unique_ptr<juce::Button> btnSave, btnCancel, btnCloseSmallX;
    std::array<std::unique_ptr<juce::Button>, numTabs> tabButtons; ///< presets, cabs, DeepRes cabs, profiles (no skin element builds the last)

    // What the skin section gives (VarnManageDialogLayout.cpp).
    static constexpr int contentOriginX = 24, contentOriginY = 90;
    juce::Rectangle<int> contentBounds = getInnerArea();
    int browserXOffset = 0, browserYOffset = 0;
    int cellWidth = 0, cellHeight = 0, columnWidthSpacer = 0;
    juce::Image likeImage;
    juce::Font numberFont, nameFont, boldFont, italicFont, italicBoldFont;
    float numbersFontSize = 0.0f, namesFontSize = 0.0f;
    juce::Colour mouseOverColour { 0xff0000ff }, selectionColour { 0xff0000ff }, overlappingColour { 0xff0000ff };
    SkinShapeDesc fieldSearch;
    SkinRoundedRectDesc slotCloseSmallX, slotSaveButton, slotCancelButton;
    std::unique_ptr<VarnexReadout> editSearch;
    std::unique_ptr<KELDrawableButton> btnSearchClear, btnRefresh, btnBrowserPanel, btnHelp;
    std::unique_ptr<juce::ArrowButton> btnSearchPrevious, btnSearchNext;
    std::unique_ptr<KELLabelComponent> labelSearchStatus, labelTitleBarTabCover, tabCabsTF, tabCabsDRTF;
    std::unique_ptr<KELLabelComponent> cab_AuditionLabel, cab_arrowScratchpad;
    std::unique_ptr<KELPaintedButton> btnAutoAudition, btnPxBank, cab_scratchpad;
    std::unique_ptr<MoxDropDownCtrl> dropdownJumpTo;
    std::unique_ptr<KELWindowSplitter> windowSplitter;

    // Tab, search and pane state.
    juce::Array<JumpEntry> jumpEntries[numTabs];
    juce::Array<int> searchMatches;
    double browserSplitFraction = 0.0;
    bool firstRebuildDone = false;
    bool pollingHeld = false;
    class SearchTyping;
    std::unique_ptr<juce::TextEditor::Listener> searchTyping; ///< a SearchTyping once the search field was first typed in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnManageDialog)
};

/** The Ostra's manager window: its worker is the Ostra's, which runs the amp soft reset as its model job. */
class OstraVarnManageDialog : public VarnManageDialog
{
public:
    explicit OstraVarnManageDialog (const PageServices& services = {})
        : VarnManageDialog (services) {}

protected:
    std::unique_ptr<VarnManageThread> createThread (const DeviceInformation& deviceInformation) override
    {
        return std::make_unique<OstraVarnManageThread> (deviceInformation, getThreadServices());
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraVarnManageDialog)
};
