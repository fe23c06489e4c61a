#pragma once

#include "core/StringGroupTable.h"
#include "core/XmlPropertiesFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/**
    Every per-user setting of the editor, kept in one XML properties file
    (Norvane/Ostra-Edit/Ostra-Edit.settings below the application-data folder), with the
    colour-assignment file beside it.

    This base holds the general keys, the folders and the colour-assignment table;
    CorvaGlobalConfiguration adds the keys of the unit's generation and the polling periods,
    OstraGlobalConfiguration the model's defaults. The program's one instance is made by the
    singleton container, which calls load() once; the shutdown routine calls save(). In between,
    every subsystem reads and writes the public fields directly.

    A crash loses at most the last few seconds of changes: once loaded, the object looks at its fields a few times
    a second and writes both files when something changed and then stayed unchanged for the
    save delay (3000 ms). Both files are written to a temporary file beside the target that
    replaces it only when complete. A failed delayed write is logged and shown once in a
    warning box; save() returns its failure to the caller.

    Message thread only; no lock.
*/
class GlobalConfiguration : private juce::Timer
{
public:
    /** What a model subclass supplies. */
    struct ModelDefaults
    {
        juce::String inputPortName;
        juce::String outputPortName;
        juce::String colourAssignmentFileName; // "color-assignments.dat" when empty
        bool readPresetsAtStartup = false;
        bool readCabsAtStartup = false;
    };

    /** How long after the last change the files are written. */
    static constexpr int defaultSaveDelayMs = 3000;

    /** This editor's version, 1.03.21, as major * 65536 + minor * 256 + build; what EDITOR_VERSION is saved as. */
    static constexpr int editorVersionCode = 0x10315;

    /** A settings file larger than this is not read (a real one takes a few kilobytes). */
    static constexpr size_t maxSettingsFileBytes = 4 * 1024 * 1024;

    /** What a settings file that could not be read is renamed to keep it: its name with this appended. */
    static constexpr const char* damagedFileSuffix = ".damaged";

    /** The colour-assignment file name used when the model names none. */
    static constexpr const char* fallbackColourAssignmentFileName = "color-assignments.dat";

    /**
        Sets every field to its initial value and opens (reads) the properties file at the given
        path. Nothing is applied to the fields until load(). Message thread.
    */
    GlobalConfiguration (const juce::File& settingsFile, const ModelDefaults& modelDefaults, int delayBeforeSavingMs);

    /** Writes the files when changes are waiting (only once load() has run). Message thread. */
    ~GlobalConfiguration() override;

    /**
        Reads the general keys into the fields, each with its default and forced into its
        range. A settings file that exists but could not be read (damaged, not the XML form the
        editor writes, or too large) is renamed beside itself with damagedFileSuffix appended,
        so that the defaults written later do not destroy it, and the player is told so in a
        warning box. It then makes sure the templates folder exists (a warning box "Preset Templates" when it
        cannot be made), then reads the colour-assignment file. From the first load on, changes
        are saved after the save delay. Message thread.
    */
    virtual void load();

    /**
        Puts the fields into the properties file (EDITOR_VERSION as editorVersionCode) and
        writes it and the colour-assignment file at once, each only when it changed. Returns
        the failure, naming the file, when either could not be written; the old file is then
        kept. Message thread.
    */
    virtual juce::Result save();

    //==============================================================================
    /** Where the program keeps its settings: Norvane/Ostra-Edit/Ostra-Edit.settings below the application-data folder. Any thread. */
    static juce::File getDefaultSettingsFile();

    /** The properties file. */
    juce::File getSettingsFile() const;

    /** The folder of the properties file. */
    juce::File getSettingsFolder() const;

    /** The colour-assignment file: the settings folder and the model's file name. */
    juce::File getColourAssignmentFile() const;

    /** The properties file object; keys other parts of the program keep there are saved with the rest. */
    juce::PropertySet& getUserSettings() noexcept { return *properties; }

    /** The delay between the last change and the delayed write. */
    int getSaveDelayMs() const noexcept { return saveDelayMs; }

    /** How many delayed writes have failed in a row (each is tried again after another delay). */
    int getFailedDelayedWrites() const noexcept { return failedDelayedWrites; }

    //==============================================================================
    // Settings keys (see the key tables in the .cpp for each one's default and range).
    juce::String mainWindowState;          // MAIN_WINDOW_STATE
    juce::String varnChangeWindowState;    // VARNCHANGE_WINDOW_STATE
    juce::String mruDirImport;             // MRU_DIR_IMPORT
    juce::String mruDirectory;             // MRU_DIRECTORY
    juce::String mruSysexInfo;             // MRU_SYSEX_INFO
    juce::String snapshotsDir;             // SNAPSHOTS_DIR
    juce::String effectDefsDir;            // EFFECT_DEFS_DIR
    juce::String blocksDefsDir;            // BLOCKS_DEFS_DIR
    juce::String templatesDir;             // TEMPLATES_DIR
    juce::String midiIn;                   // MIDI_IN
    juce::String midiOut;                  // MIDI_OUT
    int mouseScrolling = 1;                // MOUSE_SCROLLING: 1 normal, 2 reversed, 3 wheel disabled
    int knobTracking = 1;                  // KNOB_TRACKING: 1 linear, 2 circular drag
    int language = 1;                      // LANGUAGE: 1, the only language
    bool promptManagerLoad = true;         // PROMPT_MANAGER_LOAD
    bool promptManagerWaitTime = true;     // PROMPT_MANAGER_WAIT_TIME
    bool promptManagerResync = true;       // PROMPT_MANAGER_RESYNC
    bool showTooltips = true;              // SHOW_TOOLTIPS
    bool allowMoreThanOne = false;         // ALLOW_MORE_THAN_ONE
    bool searchNumberAndName = true;       // SEARCH_NUMBER_AND_NAME
    bool checkForUpdate = true;            // CHECK_FOR_UPDATE
    bool checkAutoPauseOnResync = true;    // CHECK_AUTO_PAUSE_ON_RESYNC
    bool browserRecurseDirectories = true; // BROWSER_RECURSE_DIRECTORIES
    bool browserPresetClearList = true;    // BROWSER_PRESET_CLEAR_LIST
    bool browserCabClearList = true;       // BROWSER_CAB_CLEAR_LIST
    int browserScratchpad = 0;             // BROWSER_SCRATCHPAD
    double browserSplitterPreset = 0.0;    // BROWSER_SPLITTER_PRESET
    double browserSplitterCab = 0.0;       // BROWSER_SPLITTER_CAB
    int irProcessingMode = 3;              // IR_PROCESSING_MODE: 1 none, 2 automatic trim, 3 minimum phase
    int irOutputFormat = 2;                // IR_OUTPUT_FORMAT: 1 normal, 2 ZenRes
    int wavImportFormat = 3;               // WAV_IMPORT_FORMAT: 1 left only, 2 right only, 3 both channels
    juce::String irCipherKey;              // IR_CIPHER_KEY: the cabinet cipher's base key, 32 hex digits; empty is all zeros. Never shown or logged
    int editorVersion = 0;                 // EDITOR_VERSION as loaded; always saved as editorVersionCode
    bool presetsPrompt = true;             // PRESETS_PROMPT
    int presetsVersionMajor = 0;           // PRESETS_VERSION_MAJOR
    int presetsVersionMinor = 0;           // PRESETS_VERSION_MINOR

    //==============================================================================
    // Other fields, not stored.

    /** The player's library, Documents/Norvane/Ostra-Edit/; the folder defaults are built from it. */
    juce::String libraryRoot;

    /** What MIDI_IN and MIDI_OUT fall back to. */
    juce::String defaultInputPortName;
    juce::String defaultOutputPortName;

    /** The colour-assignment file's name, in the settings folder. */
    juce::String colourAssignmentFileName;

    /** The colour the player gave to preset and cabinet names. */
    StringGroupTable colourAssignments;

    /** The ports the device chooser picked (-1 none), with the flags asking the main window to reopen the ports. */
    int chosenInputPortIndex = -1;
    int chosenOutputPortIndex = -1;
    bool openPortsByIndex = false;
    bool portsChanged = false;

protected:
    /**
        Puts every key's field into the property set (which marks the file for writing only
        when a value differs). Subclasses add their own keys and call this.
    */
    virtual void storeKeys();

    /**
        Whether load() has run, so that changes are saved: a subclass with keys of its own
        stores them in its destructor when this holds, before this base writes the files.
    */
    bool isTrackingChanges() const noexcept { return tracking; }

    /** Writes the properties file and the colour-assignment file where they changed. */
    juce::Result writeFiles();

private:
    /** Renames a settings file that could not be read out of the way and tells the player. */
    void keepDamagedSettingsFile();

    std::unique_ptr<XmlPropertiesFile> properties;
    const int saveDelayMs;

    bool tracking = false;
    bool reportingFailure = false;
    bool failureReported = false;
    int failedDelayedWrites = 0;
    juce::uint32 lastChangeTime = 0;
    juce::StringPairArray lastSeenProperties;
    juce::MemoryBlock lastSeenColourData;

    /** The colour-assignment file's bytes as last read or written; nothing before either. */
    std::optional<juce::MemoryBlock> colourFileData;

    void storeGeneralKeys();
    void checkTemplatesFolder();
    void loadColourAssignments();
    bool hasUnwrittenChanges (const juce::MemoryBlock& colourData) const;
    void timerCallback() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalConfiguration)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalConfiguration)
};

/**
    Leaves the folder path as it is when it is not empty and names something that exists;
    otherwise replaces it by the full path of the player's Documents folder. Creates nothing.
    File choosers use the result as their start folder. Any thread.
*/
void existingFolderOrDocuments (juce::String& folderPath);
