#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BlockLibraryManager;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class DeviceLockHolder;
class EffectManager;
class MainContentComponent;
class MidiProcessing;
class SnapshotList;
class StringTable;

/**
    The command target: carries out the editor's commands (menus, keys, buttons) and follows the
    results of finished device operations as a listener of the device manager.

    So far only what the application shell needs: its services, the pages it works on (handed over
    by the main window), and command 1300, which opens the built-in firmware utility. The command
    table and the other commands come with the command table's own code.

    The singleton container creates the program's one command target. Message thread only.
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

    /**
        Command 1300: when there is a main content and its firmware utility is not open, asks it to
        open the utility (with no file to send) once the current message has been handled.
    */
    void openFirmwareUtility();

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    Services services;
    MainContentComponent* mainContent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaCommandTarget)
};
