#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class CorvaCommandTarget;
class CorvaDeviceManager;
class DeviceLockHolder;
class CorvaGlobalConfiguration;
class MainContentComponent;
class MidiProcessing;
class MostRecentPresetList;
class StringTable;

/**
    The editor's main window. It builds the main content (at 1280 by 932, the design size, owned
    by the window) and hands its pages to the command target, restores its size and place and the
    recent presets, opens the unit's ports (and the device chooser when two units are listed) and
    runs the 33 ms heartbeat: it delivers the device manager's events to its listeners, watches and
    reopens the ports, runs the device-operation pump, applies a requested pause, writes the
    polling periods and runs the pending window actions one at a time. The heartbeat never waits.

    The update notices, the About box and the menu bar come with their own code; until then the
    window actions of the update checks end as soon as they start.

    The application object creates it at the end of start-up and deletes it at shutdown. Its close
    button asks the application to quit. Message thread only.
*/
class MainAppWindow : public juce::DocumentWindow,
                      public juce::ChangeBroadcaster,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    /** The heartbeat's period. */
    static constexpr int heartbeatMs = 33;

    /** Builds the window with its content (see the class comment) and shows it. */
    MainAppWindow();
    ~MainAppWindow() override;

    /** The main content once the window has adopted it, else nullptr. */
    MainContentComponent* getMainContent() const noexcept { return mainContent; }

    CorvaGlobalConfiguration* getSettings() const noexcept { return settings; }

    /** One heartbeat (see the class comment); waits for nothing. */
    void timerCallback() override;

    /** One call of the device-operation pump with this window's services and connection state (DeviceOperationPump). */
    void pumpDeviceOperations();

    /**
        Applies the connection state, called on every heartbeat: the device manager copies polled data
        only while connected. On a change the unit's identity is asked for again (connection) or the
        device model's preset is forgotten and the pop-ups closed (loss), and the title bar's status
        text follows. The grid page and the control bar take the state whenever theirs differs.
    */
    void setConnectionState (bool isConnected);

    /** "Ostra-Edit version 1.03.21", as the notices about the unit's version write it. */
    static juce::String getVersionLine();

    /** The connection state last applied. */
    bool isConnectedToUnit() const noexcept { return connected; }

    //==============================================================================
    /** The codes of the pending window actions. */
    enum PendingWindowAction : uint32_t
    {
        noAction = 0,
        queryAllParamDefinitionsAction = 1,
        programUpdateCheckAction = 2,
        firmwareUpdateCheckAction = 3,
        factoryPresetCheckAction = 4,
        backgroundUpdateCheckAction = 5
    };

    /** Appends a window action unless the same code is already waiting. Message thread. */
    void queueWindowAction (uint32_t code);

    /** Appends the background update check (code 5) unless it is already waiting. */
    void queueUpdateCheck() { queueWindowAction (backgroundUpdateCheckAction); }

    uint32_t getCurrentAction() const noexcept { return currentAction; }
    const juce::Array<uint32_t>& getPendingActions() const noexcept { return pendingActions; }

    /** Asks the heartbeat to pause or resume communication (command "Pause Communications"); needs the engine. */
    void requestPauseToggle();

    bool isPauseToggleRequested() const noexcept { return pauseToggleRequested; }

    /** The flag the pages read to learn that the ports or the pause changed; under the window lock. */
    int32_t getPortsChangedFlag() const;

    /** The text of the bubble shown when a pause is asked for while a dialog that blocks it is open. */
    static constexpr const char* pauseRefusedText = "Communications can only be paused from the Ostra-Edit home screen.";

    /** String-table entry of that text. */
    static constexpr int pauseRefusedStringId = 98;

    //==============================================================================
    /** Reopens the input from MIDI_IN (command "Midi Open"): stops the engine, closes the input, lets the unit go, opens by name. */
    void openMidiInput();

    /** The same for the output and MIDI_OUT. */
    void openMidiOutput();

    /** Empties MIDI_IN and MIDI_OUT, then reopens both: the engine stops and both ports close. */
    void resetMidiPorts();

    /** Full Screen: the window fills the user area of its display. */
    void applyFullScreenSize();

    /** Normal Size: the window at the size that shows the content at its design size, keeping its top-left corner. */
    void applyNormalSize();

    void maximiseButtonPressed() override { applyFullScreenSize(); }

    /** The window size that shows the content at its design size. */
    int getNormalWidth() const noexcept { return normalWidth; }
    int getNormalHeight() const noexcept { return normalHeight; }

    /** The smallest reopen interval of the ports while they are closed. */
    static constexpr uint32_t portRetryMs = 1001;

    /** The port name that means no port. */
    static constexpr const char* noPortName = "<< none >>";

    /** How many listed inputs carry "Ostra" in their name before the device chooser opens at start. */
    static constexpr int chooserPortCount = 2;

    /** Counts the port names containing "Ostra" (case-sensitive). */
    static int countUnitPorts (const juce::StringArray& portNames);

    /** Asks the running application to quit. */
    void closeButtonPressed() override;

    /**
        The device manager's events: the unit in use by another program (the ports are let go and
        the preferences opened), the end of "Query device version" (a unit of another model or with
        firmware older than 3.00 is refused and its ports let go; an accepted one is initialised),
        the end of "Query All Param Definitions" (ends window action 1); then this window's own
        listeners (the home pages) are told.
    */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /**
        Reads the recent presets as stored by the quit ("12,7,": the most recent first, each
        followed by a comma) back into the device manager's list, keeping their order; pieces
        that are not a preset number from 0 to maximumPresetNumber are skipped.
    */
    static void restoreRecentPresets (const juce::String& storedText, MostRecentPresetList& list);

    /** The largest preset number a menu item can carry (its id holds the number in 16 bits). */
    static constexpr int maximumPresetNumber = 32767;

private:
    void handleDeviceInUse();
    void handleVersionKnown();
    void applyConnectionToPages (bool isConnected, bool windowChanged);
    void restoreWindowState();
    void showDeviceChooserIfTwoUnits();
    void watchPorts (uint32_t now, bool paused, bool firmwareUtilityOpen);
    void reopenPorts();
    bool openInputPort();
    bool openOutputPort();
    void releaseDeviceLock();
    void togglePause (bool paused);
    bool isPauseBlocked() const;
    void setPortsChanged();
    void writePollingPeriods (bool paused, bool firmwareUtilityOpen);
    void runWindowActions (bool firmwareUtilityOpen);
    void runWindowAction (uint32_t code);
    void raiseSizeLimitsToDisplay();
    juce::Component* getPage (int slot) const;

    CorvaDeviceManager* deviceManager = nullptr;
    CorvaGlobalConfiguration* settings = nullptr;
    MidiProcessing* engine = nullptr;
    StringTable* stringStore = nullptr;
    CorvaCommandTarget* commandTarget = nullptr;
    MainContentComponent* mainContent = nullptr;
    DeviceLockHolder* deviceLockHolder = nullptr;
    juce::ComponentBoundsConstrainer constrainer;
    int normalWidth = 0;
    int normalHeight = 0;

    uint32_t currentAction = noAction;
    juce::Array<uint32_t> pendingActions;
    bool firmwareUtilityOpenedByNotice = false;

    bool connected = false;
    uint32_t lastPortAttemptMs = 0;
    bool pauseToggleRequested = false;

    juce::CriticalSection windowLock;
    int32_t portsChangedFlag = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
