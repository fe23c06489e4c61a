#pragma once

#include "app/CommandState.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BlockLibraryManager;
class CommandPageQueries;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class DeviceLockHolder;
class EffectManager;
class MainContentComponent;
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

    Of the commands it carries out so far only 1300, which opens the built-in firmware utility; the
    other handlers come with the command dispatch. The singleton container creates the program's
    one command target. Message thread only.
*/
class CorvaCommandTarget : public juce::ApplicationCommandTarget,
                           public juce::ChangeListener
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
    };

    /** "Norvane-Bot...": opens the built-in firmware utility. */
    static constexpr juce::CommandID openFirmwareUtilityCommand = 1300;

    explicit CorvaCommandTarget (const Services& servicesToUse);
    ~CorvaCommandTarget() override;

    const Services& getServices() const noexcept { return services; }

    /** The main content whose pages the commands work on (not owned), or nullptr once it is gone. */
    void setMainContent (MainContentComponent* content) noexcept { mainContent = content; }
    MainContentComponent* getMainContent() const noexcept { return mainContent; }

    /** Hands over what the commands ask of the pages (the main window, once the main content exists); nullptr until then. Not owned. */
    void setPageQueries (CommandPageQueries* newPages) noexcept { pages = newPages; }

    /**
        Command 1300: when there is a main content and its firmware utility is not open, asks it to
        open the utility (with no file to send) once the current message has been handled.
    */
    void openFirmwareUtility();

    /** 0 while a device operation that blocks commands runs: then only "Pause Communications" is enabled. */
    void setReady (bool isReady) noexcept { ready = isReady; }
    bool isReady() const noexcept { return ready; }

    //==============================================================================
    // Inserting a block (the main menu bar's "Insert" menu and the quick-build tiles)

    /**
        Inserts a block at the grid's selected cell: an id of 37 to 205 as it is, a shunt id as the
        first shunt id the preset does not use (nothing when all 64 are used), any other id not at
        all; performs command (id x 65536) + 2000 on this target as a menu invocation. Nothing
        happens without a main content.
    */
    void insertBlock (uint16_t blockId);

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

    /** Carries out command 1300; the other handlers come with the command dispatch. */
    bool perform (const InvocationInfo& info) override;

    /** The device manager's, picker's and device chooser's events come with the command dispatch. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    Services services;
    MainContentComponent* mainContent = nullptr;
    CommandPageQueries* pages = nullptr;
    bool ready = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaCommandTarget)
};
