#pragma once

#include "app/CommandPageActions.h"
#include "files/PresetCabBundleFile.h"
#include "app/CommandState.h"
#include "app/SysExFileReader.h"
#include "device/PresetPicker.h"
#include "librarian/VarnManageDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class BlockLibraryManager;
class BlockRecord;
class CommandPageQueries;
class DeviceEnumerator;
struct DeviceRow;
class PresetCabBundleData;
class PresetCabBundleImport;
class PresetPicker;
class VarnChange;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class DeviceLockHolder;
class EffectManager;
class MainContentComponent;
class MainContentPageActions;
class MidiProcessing;
class SnapshotList;
class StringTable;

/**
    The editor's single command target. It registers every command that the menus, the pop-up
    menus and the key shortcuts can trigger (from the menu tables, CommandMenuTables, and a few
    commands without a menu row) and describes each one for the framework's command manager:
    name, description, category, default key (DefaultCommandKeys) and whether it is enabled and
    ticked now. getCommandInfo is the one place where commands are enabled, disabled and ticked.

    It reads the communication engine, the device manager, the settings and the snapshot list of
    its services (any of them may be missing), and the pages through CommandPageQueries once the
    main window hands them over. The target owns none of them.

    Keys on Linux: three keys belong to two commands each (Space: Bypass/Engage and Toggle
    Favorites; F: Channel F and Mark Favorite; Ctrl+B: Save to library and Show/Hide browser).
    The framework's key mapping invokes the first of a key's commands that is enabled, and the
    browser commands are enabled only while the manager window is shown, when the block
    commands are not: each key reaches the command that applies where the player is.

    perform carries out every command of the tables: it hands the command to its handler (one
    source file per family: CorvaCommandTargetDispatch, ...Blocks, ...Channels, ...Presets,
    ...Exports, ...PresetFiles, ...OpenFile, ...Insertion, ...Tools) or acts at once; the handlers queue named
    device operations on the device manager (each only while it is not already queued) or open and
    feed pages and windows through CommandPageActions and the window interfaces. A command whose
    handler comes with a later part of the editor shows "Coming soon.". changeListenerCallback turns the device
    manager's events and the preset picker's answers into the ready flag and the follow-ups that
    waited for them.

    The singleton container creates the program's one command target. Message thread only.
*/
class CorvaCommandTarget : public juce::ApplicationCommandTarget,
                           public juce::ChangeListener,
                           public VarnManageDialog::Listener
{
public:
    /** The services the command target works with; any may be missing. */
    struct Services
    {
        MidiProcessing* engine = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        BlockLibraryManager* libraryManager = nullptr;
        StringTable* stringStore = nullptr;
        EffectManager* effectManager = nullptr;
        SnapshotList* snapshotList = nullptr;
        DeviceLockHolder* deviceLockHolder = nullptr;
        /** The windows that come with the librarian, the online services and the bundle files. */
        PresetPicker* picker = nullptr;
        VarnManageDialog* managerWindow = nullptr;
        VarnChange* exchange = nullptr;
        PresetCabBundleImport* bundleImport = nullptr;
    };

    /** "Norvane-Bot...": opens the built-in firmware utility. */
    static constexpr juce::CommandID openFirmwareUtilityCommand = 1300;

    explicit CorvaCommandTarget (const Services& servicesToUse);
    ~CorvaCommandTarget() override;

    const Services& getServices() const noexcept { return services; }

    /**
        The main content whose pages the commands work on (not owned), or nullptr once it is gone.
        Unless other page actions and queries were handed over (the main window hands over its
        own), the commands then reach its pages through a MainContentPageActions of their own.
    */
    void setMainContent (MainContentComponent* content);
    MainContentComponent* getMainContent() const noexcept { return mainContent; }

    /** Hands over what the commands ask of the pages (the main window, once the main content exists); nullptr until then. Not owned. */
    void setPageQueries (CommandPageQueries* newPages) noexcept { pages = newPages; }

    /** Hands over what the commands do to the pages and the main window; nullptr until then. Not owned. */
    void setPageActions (CommandPageActions* newActions) noexcept { actions = newActions; }

    /** Sets the windows that come later (each may be nullptr); the picker's answers reach changeListenerCallback. */
    void setPicker (PresetPicker* newPicker);
    void setManagerWindow (VarnManageDialog* window) noexcept { services.managerWindow = window; }
    void setExchange (VarnChange* window) noexcept { services.exchange = window; }
    void setBundleImport (PresetCabBundleImport* dialog) noexcept { services.bundleImport = dialog; }

    /**
        Command 1300: when there is a main content and its firmware utility is not open, asks it to
        open the utility (with no file to send) once the current message has been handled.
    */
    void openFirmwareUtility();

    //==============================================================================
    // The tool pages and windows (CorvaCommandTargetTools.cpp)

    /**
        Select Effect (2004, and 2403 Setup, 2404 Controllers): 200 the per-preset switches, 201 the
        performance controls, 199 the layout editor; 1 and 2 show their block in the block editor;
        any other block is opened from the grid cell that holds it.
    */
    void selectEffect (uint16_t blockId);

    /**
        Opens a hidden tool page, or closes a shown one and returns to the grid. A page this version
        does not have yet says so in a box; a page the unit cannot show says why (its own box title).
    */
    void toggleToolPage (CommandPageActions::ToolPage page);

    /** Opens a tool page (never closes it): the setlists and the tuner. */
    void showToolPage (CommandPageActions::ToolPage page);

    /** Command 1400: the preferences' open sequence. */
    void showPreferences();

    /** Command 1408: the tooltip window follows SHOW_TOOLTIPS (made with its delay, or deleted). */
    void updateTooltipWindow();

    /** Command 1312: the device chooser on the configured ports. */
    void showDeviceChooser();

    /** 0 while a device operation that blocks commands runs: then only "Pause Communications" is enabled. */
    void setReady (bool isReady) noexcept { ready = isReady; }
    bool isReady() const noexcept { return ready; }

    //==============================================================================
    // Inserting a block (the main menu bar's "Insert" menu and the quick-build tiles)

    /**
        Inserts a block at the grid's selected cell: an id of 37 to 205 as it is, a shunt id as the
        first shunt id the preset does not use (nothing when all 64 are used), any other id not at
        all; performs command (id x 65536) + 2000 on this target as a menu invocation. Nothing
        happens without the pages' actions.
    */
    void insertBlock (uint32_t blockId);

    //==============================================================================
    /** What a command looks like now: its texts (when described) and its enabled and ticked state. */
    struct CommandDescription
    {
        bool described = false; ///< the command has a rule of its own; without one only the gates apply
        juce::String shortName, description, category;
        bool enabled = true;
        bool ticked = false;
    };

    /** The decision for one command from a gathered state: its own rule, then the gates. */
    static CommandDescription describe (int commandId, const CommandState& state);

    /**
        The state the decision reads, gathered now from the engine, the device manager, the
        settings, the snapshot list and the pages (one lock at a time: the device manager's
        block-table and preset locks, the engine's pause and port locks). Virtual so that a test
        can decide from a state of its own.
    */
    virtual CommandState gatherState() const;

    //==============================================================================
    /** None: the command target is no component, so no enclosing target is searched. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    /**
        Appends the ids of the menu tables in table and row order (markers and ids already in the
        list skipped), then the 30 commands without a menu row (without that check).
    */
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;

    /** Fills the command's texts, default key and enabled and ticked flags. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;

    /**
        Carries out the command whose id is in the low 16 bits of the invocation's id (the high 16
        bits carry the argument of 2000-2004). Always reports the command as handled.
    */
    bool perform (const InvocationInfo& info) override;

    /** Performs a command id (with its argument in the high 16 bits) as if chosen from a menu. */
    void invokeCommand (int commandIdWithArgument);

    /** The device manager's events, the picker's answers and the device chooser's results. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The device manager's latest event (read under its event lock), as changeListenerCallback handles it. */
    void handleDeviceEvent (uint32_t code);
    void handleFailedEnd (uint32_t code);

    // VarnManageDialog::Listener
    void managerWindowClosed() override;
    void managerTabChanged (int tab) override;

    //==============================================================================
    /** The questions the commands ask the player (boxes and file choosers); each shows once at a time. */
    enum class Question : uint32_t
    {
        clearPreset,
        saveCopy,
        moveRowOrColumn,
        listFile,
        presetSceneList,
        sysexFile,
        unlinkGlobalBlocks,
        importFile,
        templateFile,
        importOverEdits,
        managePresets,
        firmwareFile
    };

    /** Whether the question shows now, waiting for the player's answer. */
    bool isAsking (Question question) const noexcept { return (questionsShown & questionBit (question)) != 0; }

    //==============================================================================
    // State the handlers keep (message thread)

    /** The picker modes: what the picker is shown for. */
    enum PickerMode : int
    {
        pickerNone = 0,
        pickerChangePreset = 1,
        pickerChangePresetWaiting = 2,
        pickerSaveCopy = 3,
        pickerSaveCopyWaiting = 4,
        pickerBankFile = 5
    };

    int getPickerMode() const noexcept { return pickerMode; }
    void setPickerMode (int mode) noexcept { pickerMode = mode; }
    int getPendingManagerTab() const noexcept { return pendingManagerTab; }
    bool isPresetListExportPending() const noexcept { return presetListExportPending; }
    bool isExchangePending() const noexcept { return exchangePending; }

    /** The copy of the device information taken when "Query device version" ended. */
    struct DeviceInfoCopy
    {
        bool valid = false;
        uint8_t model = 0;
        bool featureFlag = false;
        uint32_t firmwareMajor = 0, firmwareMinor = 0;
        uint32_t presetCount = 0;
    };

    const DeviceInfoCopy& getDeviceInfoCopy() const noexcept { return deviceInfo; }
    /** Takes the copy from the device manager now (what event 4 does). */
    void copyDeviceInformation();

    /** The presets of the bank file opened last, one byte block of SysEx messages each. */
    const juce::OwnedArray<juce::MemoryBlock>& getBankFileEntries() const noexcept { return bankFileEntries; }
    uint8_t getBankFileModel() const noexcept { return bankFileModel; }

    //==============================================================================
    // Handlers. Each does nothing when a service it needs is missing.

    // Blocks and grid
    void copyBlock();
    void cutBlock();
    void pasteBlock();
    void resetCurrentChannel();
    void setBypass (int mode, bool allScenes);
    void nextChannel();
    void moveRowOrColumn (int direction);
    void moveBlock (uint32_t argument);
    void undoRedo (bool redo);

    // Channels and scenes
    void setChannelOfTarget (int channel, bool allScenes);
    void copyChannelOfTarget (int commandId);
    void copyCurrentScene (uint32_t mask);
    void swapCurrentScene (int targetScene);
    void copyChannelToClipboard();
    void pasteChannelClipboard();
    void copyChannelToAll();
    void copySceneToEnd();

    // Presets and the picker
    void clearPreset();
    void savePreset();
    void editControlBarField (int field);
    void stepPreset (bool forward);
    void showPresetPicker();

    /**
        While the preset list shows the unit's preset names, a name that came in since (one read again
        after it was lost) is put into the open list; nothing else of the list changes. Called by the
        main window's heartbeat; costs nothing while no name list changed.
    */
    void followNamesInPicker();
    /**
        Asks whether the current preset may replace preset index; on the first button the save is
        requested. onAnswered runs with the answer once the player has answered, and only while this
        target still exists. Nothing is asked while that question already shows.
    */
    void confirmSaveCopy (int index, std::function<void (bool confirmed)> onAnswered = {});
    void saveAllBlocksToLibrary();

    /** The preset count of the connected model, from the device-information copy. */
    static uint32_t getModelPresetCount (const DeviceInfoCopy& info);

    // Lists exported as text
    void exportPresetList();
    void writePresetList();
    void exportCabList (bool factory);
    void exportPresetSceneList();
    void writePresetSceneList();

    /** The text of "preset names.txt" for the names, numbered from the offset. */
    static juce::String makePresetListText (const juce::StringArray& names, int offset);
    /** The text of "user cabs.txt" or "factory cabs.txt" from the device manager's cab lists. */
    juce::String makeCabListText (bool factory) const;

    // Preset files, the manager and the exchange
    void exportCurrentPreset (int kind);
    void importPresetFile();
    void newFromTemplate();
    void importPresetData (const juce::MemoryBlock& data);
    void clearFileItemList();
    void showManagePresets();
    void showManagePresetsTab();
    void showManageCabsTab (int tab);
    void showManageProfilesTab();
    void openVarnChange();

    // Opening files
    /**
        Opens or imports a file (see CorvaCommandTargetOpenFile.cpp); true when the file was taken.
        A file that asks the player first (a firmware file, a preset over an edited one) counts as
        taken: what follows waits for the answer.
    */
    bool openFile (const juce::File& file, bool importing);
    /**
        Takes what a preset, bank or other SysEx file holds, read at once or by the file reader:
        refuses it with its message, imports its one preset, opens the picker for a bank or offers
        firmware to the utility; true when the file was taken.
    */
    bool takeSysExFile (const juce::File& file, SysExFileContents contents);
    /**
        Shows the rows of the bank file read last in the picker; false when there are none or
        there is no picker to show them in (the player is told why, and nothing waits for a choice).
    */
    bool showBankPicker (const juce::Array<PresetPicker::Item>& items);
    /** The preset picker the target shows its lists in (may be null). */
    PresetPicker* getPicker() const noexcept { return services.picker; }
    /** The reader of a large file while it runs (null otherwise). */
    SysExFileReader* getFileReader() const noexcept { return fileReader.get(); }
    int getPresetNumberOffset() const noexcept;

    /** The largest file openFile reads, and the largest bundle entry and bundle total it unpacks. */
    static constexpr int64_t maxFileBytes = 16 * 1024 * 1024;
    static constexpr int64_t maxBundleEntryBytes = PresetCabBundleFile::maxEntryBytes;
    static constexpr int64_t maxBundleTotalBytes = PresetCabBundleFile::maxBundleBytes;
    static constexpr int maxBundleCabs = PresetCabBundleFile::maxCabs;

    /** The most presets taken from a bank file: more than any unit holds. */
    static constexpr int maxBankPresets = 1024;

    /** The most presets taken from a bank file for the connected unit: as many as it holds. */
    int getBankPresetLimit() const;

    /** Whether a file or bundle of one model byte can go to a unit of another. */
    static bool isModelCompatible (uint8_t unitModel, uint8_t fileModel) noexcept;

    /** Reads and checks a bundle into the record; the failure text otherwise. */
    static juce::Result readBundle (const juce::File& file, PresetCabBundleData& record);

    // Library insert and snapshots
    void insertLibraryBlock (uint32_t entryNumber);
    void showSnapshotsFolder();
    void loadSnapshot (int index);

    // SysEx file information, logs, release notes, update checks and the remaining commands
    /** Command 1316: asks for a ".syx" file and tells in a box which model it was made for and what it holds. */
    void showSysexInfo();
    /**
        The box's text for a file's bytes: the path, the device (the model byte's name when the
        data begins with the maker's header), the kind the classifier finds ("<unknown file
        type>" when none, or when only the first bytes of a file too large were read) and a
        sentence saying what that means.
    */
    static juce::String describeSysexData (const juce::String& path, const juce::MemoryBlock& data, bool wholeFile);
    /** Command 1500: unless a floating panel is shown, ends the control bar's in-place editing and gives the grid the keys. */
    void focusGrid();
    /** Commands 2201, 2211, 2212: the browser list's folder-scan dialog, favourites-only and auto-audition toggles. */
    void openBrowserDirectory();
    void toggleFavoritesOnly();
    void toggleAutoAudition();
    /** Commands 2300, 2303, 2304: queues the editor's (0), the firmware (1) or the factory-preset (2) update check once. */
    void requestUpdateCheck (int kind);
    /** Command 2302: the release notes of the editor's skin in a dialog window (the view is made once and kept). */
    void showReleaseNotes();
    /** The release notes held in the editor's skin; empty when it holds none. */
    static juce::String readReleaseNotes();
    juce::Component* getReleaseNotesView() const noexcept { return releaseNotesView.get(); }
    juce::TextEditor* getReleaseNotesText() const noexcept { return releaseNotesText.get(); }
    juce::DialogWindow* getReleaseNotesWindow() const noexcept { return releaseNotesWindow.getComponent(); }
    /** Commands 2548, 2549: opens "block_library.log" or "preset_translator.log", or says it has not been created. */
    void showBlockLibraryLog();
    void showTranslatorLog();
    /** Command 2544: after a question, queues "Unlink All Global Blocks". */
    void unlinkAllGlobalBlocks();
    /** Command 2550: the soft reset of the channel of the block in the editor (else the grid's selected block). */
    void softResetAmpChannel();
    /**
        The tooltip of a command (makeCommandTooltip) with the keys the running application's
        command manager assigns it; empty when the running application is not this editor's.
    */
    static void appendShortcutText (CorvaCommandTarget& target, int commandId, juce::String& text);

private:
    Services services;
    MainContentComponent* mainContent = nullptr;
    CommandPageQueries* pages = nullptr;
    CommandPageActions* actions = nullptr;
    std::unique_ptr<MainContentPageActions> mainContentActions;
    bool ready = true;

    int pickerMode = pickerNone;

    /** The preset names the picker was last given, and the name-list change count they were read at. */
    struct NamesInPicker
    {
        juce::StringArray names;
        uint64_t changeCount = 0;
        uint32_t currentPreset = 0;
        bool edited = false;
    };

    NamesInPicker namesInPicker;
    int pendingManagerTab = 0;
    bool presetListExportPending = false;
    bool exchangePending = false;
    DeviceInfoCopy deviceInfo;
    juce::OwnedArray<juce::MemoryBlock> bankFileEntries;
    uint8_t bankFileModel = 0;
    std::unique_ptr<SysExFileReader> fileReader;

    /** A built-in text of the string table (the language file's when there is one). */
    juce::String getText (int stringId) const;

    /** The refusal of a file made for another model, naming that model. */
    juce::String getWrongModelText (uint8_t model) const;
    /** The parent of message boxes: the main content. */
    void showComingSoon (int commandId);
    void refuseFile (const juce::String& message);
    bool performDispatch (int commandId, uint32_t argument);
    bool performDeviceRow (int commandId, uint32_t argument);
    bool performPageRow (int commandId);
    void showPickerWithNames (const juce::StringArray& names, uint32_t currentPreset, bool edited);
    PresetPicker::Item makePresetItem (const juce::StringArray& names, int index, uint32_t currentPreset, bool edited) const;
    bool queueNameRefresh();
    uint16_t findTargetBlock (bool editorFirst) const;
    void writeListFile (const juce::String& title, const juce::String& defaultName, const juce::String& text);
    bool runParameterScript (const juce::File& file);
    void handlePickerAnswer();
    void handleChooserResult (const DeviceEnumerator& chooser);

    /** Whether the row names the pair the engine has open now. */
    static bool isOpenPair (MidiProcessing* engine, const DeviceRow& row);

    void showLog (const juce::String& folder, const char* fileName, const juce::String& missingText);
    /** Asks whether the firmware file goes to the firmware utility, and hands it over on OK. */
    void offerFirmwareToUtility (const juce::File& file);
    /** Tells in a box which model the file was made for and what it holds: showSysexInfo's answer for the file chosen. */
    void describeSysexFile (const juce::File& file);

    static constexpr uint32_t questionBit (Question question) noexcept { return 1u << (uint32_t) question; }

    /**
        Marks the question as showing before it is asked; false when it already shows, and then the
        command asks nothing a second time.
    */
    bool startAsking (Question question) noexcept
    {
        if (isAsking (question))
            return false;

        questionsShown |= questionBit (question);
        return true;
    }

    /**
        The callback a question answers through: the answer runs then (this target, answer...) once the
        question may be asked again, or nothing at all when this target has gone meanwhile. The state
        of the moment the question was asked is not kept: then reads what holds when the answer comes.
    */
    template <typename Then>
    auto whenAnswered (Question question, Then then)
    {
        return [target = juce::WeakReference<CorvaCommandTarget> (this), question, then = std::move (then)] (auto... answer)
        {
            if (auto* self = target.get())
            {
                self->questionsShown &= ~questionBit (question);
                then (*self, answer...);
            }
        };
    }

    uint32_t questionsShown = 0;

    std::unique_ptr<juce::Component> releaseNotesView;
    std::unique_ptr<juce::TextEditor> releaseNotesText;
    juce::Component::SafePointer<juce::DialogWindow> releaseNotesWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CorvaCommandTarget)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaCommandTarget)
};
