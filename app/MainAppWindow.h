#pragma once

#include "online/FirmwareFeedInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class CorvaCommandTarget;
class CorvaDeviceManager;
class DeviceLockHolder;
class CorvaGlobalConfiguration;
class GenericDialogContent;
class KELAutoUpdate;
class KELAutoUpdateThread;
class KELFirmwareUpdate;
class OnlineWaitWindow;
class SkinManager;
class MainContentComponent;
class MainContentPageActions;
class MessageThreadClock;
class MidiProcessing;
class MostRecentPresetList;
class StringTable;
class WindowRepaintPump;

/**
    The editor's main window. It builds the main content (at 1280 by 932, the design size, owned
    by the window) and hands its pages to the command target, restores its size and place and the
    recent presets, opens the unit's ports (and the device chooser when two units are listed) and
    runs the 33 ms heartbeat: it delivers the device manager's events to its listeners, watches and
    reopens the ports, runs the device-operation pump, applies a requested pause, writes the
    polling periods and runs the pending window actions one at a time. The heartbeat waits for the
    unit only inside the pump, a few milliseconds within its budget, for a request it has just sent.

    It owns the update checks and their notices (the program, firmware and factory-preset checks,
    each a window action, and the background program check on its own thread, which the heartbeat
    reaps once it has finished) and shows the About box.

    The application object creates it at the end of start-up and deletes it at shutdown. Its close
    button asks the application to quit. Message thread only.
*/
class MainAppWindow : public juce::DocumentWindow,
                      public juce::ChangeBroadcaster,
                      public juce::ChangeListener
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

    /** One heartbeat (see the class comment). */
    void timerCallback();

    /** How many heartbeats have ended: what is seen after the next ones is what they did (tests). */
    uint32_t getHeartbeatCount() const noexcept { return heartbeatCount; }

    /** How many times the heartbeat has tried to open closed ports (tests). */
    uint32_t getPortAttemptCount() const noexcept { return portAttemptCount; }

    /** The pump that paints the windows (not owned; null: the framework paints on its own timer). Each heartbeat sweeps it last. */
    void setRepaintPump (WindowRepaintPump* pumpToSweep) noexcept { repaintPump = pumpToSweep; }

    /** One call of the device-operation pump with this window's services and connection state (DeviceOperationPump). */
    void pumpDeviceOperations();

    /**
        Applies the connection state, called on every heartbeat: the device manager copies polled data
        only while connected. On a change the unit's identity is asked for again (connection) or the
        device model's preset is forgotten and the pop-ups closed (loss), and the title bar's status
        text follows. The grid page and the control bar take the state whenever theirs differs.
    */
    void setConnectionState (bool isConnected);

    /**
        Identifies the connected unit anew, as when it is found again: after the firmware utility,
        whose transfers may have changed the unit's firmware or settings. Nothing while not
        connected (connecting identifies it anyway). Message thread.
    */
    void followUnitAgain();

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

    /**
        The device chooser is open (set and cleared by the command target from the chooser's
        results): its scan takes the engine's ports over, so the heartbeat leaves them closed
        meanwhile and reopens them, with what the chooser left in the settings, once it has closed.
    */
    void setDeviceChooserOpen (bool isOpen) noexcept { deviceChooserOpen = isOpen; }
    bool isDeviceChooserOpen() const noexcept { return deviceChooserOpen; }

    /** What the command target asks of and does to this window and its content's pages while the content lives. */
    MainContentPageActions* getPageActions() const noexcept { return pageActions.get(); }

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

    /** Takes the title bar's height from the application's look-and-feel (when above 0), then lays the window out again. */
    void applyTitleBarSettings();

    /** Full Screen: the window fills the user area of its display. */
    void applyFullScreenSize();

    /** Normal Size: the window at the size that shows the content at its design size, keeping its top-left corner. */
    void applyNormalSize();

    void maximiseButtonPressed() override { applyFullScreenSize(); }

    /**
        Lays the window out; below the normal size the title bar and its buttons shrink with it. A
        size of another shape than the design's, given from outside (the window system, a stored
        size), is narrowed to the design's shape a moment later, so that no bands lie beside the pages.
    */
    void resized() override;

    /** The lowest title bar, in pixels, however small the window. */
    static constexpr int minimumTitleBarHeight = 12;

    /** The window size that shows the content at its design size. */
    int getNormalWidth() const noexcept { return normalWidth; }
    int getNormalHeight() const noexcept { return normalHeight; }

    /** The smallest reopen interval of the ports while they are closed. */
    static constexpr uint32_t portRetryMs = 1001;

    /**
        How long the unit may stay silent after a request timed out before the bar says it does not
        answer. The time-out itself has waited seconds already; on a poor link the next request's
        answer follows a lost one at once, so one lost answer says nothing.
    */
    static constexpr uint32_t unitSilentNoteMs = 1000;

    /** The port name that means no port. */
    static constexpr const char* noPortName = "<< none >>";

    /** How many listed inputs carry "Ostra" in their name before the device chooser opens at start. */
    static constexpr int chooserPortCount = 2;

    /** Counts the port names containing "Ostra" (case-sensitive). */
    static int countUnitPorts (const juce::StringArray& portNames);

    /** Asks the running application to quit. */
    void closeButtonPressed() override;

    /** Escape that no page took closes the pop-up panel in front (the focus may have been outside it). */
    bool keyPressed (const juce::KeyPress& key) override;

    /**
        The device manager's events: the unit in use by another program (the ports are let go and
        the preferences opened), the end of "Query device version" (a unit of another model or with
        firmware older than 3.00 is refused and its ports let go; an accepted one is initialised),
        the end of "Query All Param Definitions" (ends window action 1); and the end of a program
        update's download: a downloaded file is shown in its folder (never run) and the editor quits,
        a cancelled or failed download is reported. Then this window's own listeners (the home
        pages) are told.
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

    //==============================================================================
    /**
        The program-update check (window action 2, and after the background check found an update):
        asks the program feed through a new interactive check, tells the user what it found and, when
        the user wants the update, opens the update dialog and starts the download. Ends action 2 or 5
        once the check has answered (the feed is read on a worker; the player can cancel the wait).
    */
    void checkSoftwareUpdate();

    /**
        The firmware check (forFirmware, window action 3) or the factory-preset check (window action
        4): reads the firmware feed for the connected unit and tells the user what it found; the
        firmware offer can open the firmware utility. The feed is read on a worker while a wait window
        offers Cancel; the action ends once the check has answered or been cancelled.
    */
    void checkFirmwareUpdate (bool forFirmware);

    /** The background program check while it runs or waits to be reaped, else nullptr. */
    KELAutoUpdateThread* getUpdateThread() const noexcept { return updateThread.get(); }

    /** The last interactive program check (it outlives the update dialog that shows it), else nullptr. */
    KELAutoUpdate* getUpdateCheck() const noexcept { return updateCheck.get(); }

    /** What the firmware feed reported last. */
    const FirmwareFeedInfo& getFirmwareFeed() const noexcept { return firmwareFeed; }

    /** Whether the Command key is held now; the factory-preset check reads it. Tests replace it. */
    std::function<bool()> isCommandKeyHeld;

    /** The program's version as the checks and the About box give it. */
    static constexpr int versionMajor = 1;
    static constexpr int versionMinor = 3;
    static constexpr int versionRevision = 21;

    /** The maker's support page, named by the notices of updates that must be installed by hand. */
    static constexpr const char* supportPageAddress = "https://www.norvane.com/support";

    /** The product's web page, linked from the About box. */
    static constexpr const char* productPageAddress = "https://www.norvane.com/ostra-edit";

    //==============================================================================
    /**
        Shows the About box (command "About...") in a modal window and returns at once; the window
        goes when its Close button, its close button or Escape closes it. A box already open is
        brought to the front.
    */
    void showAboutBox();

    /** The About box's window while it is open, else nullptr. */
    juce::DialogWindow* getAboutBox() const noexcept { return aboutBox.get(); }

    /** The About box's content as showAboutBox shows it, owned by the caller. */
    std::unique_ptr<GenericDialogContent> createAboutBoxContent() const;

    /** "About Ostra-Edit". */
    static juce::String getAboutBoxTitle();

    /** The About box's text: the name, "Version 1.03.21" and the maker's line up to the year of the given time (local). */
    static juce::String getAboutBoxText (juce::Time now);

    static constexpr int aboutBoxWidth = 390;
    static constexpr int aboutBoxHeight = 245;

private:
    void takeTheDesignsShapeLater();
    void handleDeviceInUse();
    void aboutBoxClosed (juce::Component* box);

    std::unique_ptr<juce::DialogWindow> aboutBox;
    void handleVersionKnown();
    void identifyUnit();
    void handleUpdateDownloadEnded();
    void applyConnectionToPages (bool isConnected, bool windowChanged);

    /** A page of the main content as its own class (or null): cast again only when its slot holds another component. */
    struct PageCast
    {
        juce::Component* page = nullptr;
        void* typed = nullptr;
    };

    template <typename PageType>
    PageType* castPage (int slot, PageCast& cast);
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
    void startBackgroundUpdateCheck();
    void reapUpdateThread();
    void giveWayToAskedChecks();
    void showFactoryPresetNotice (std::function<void()> onAnswered);
    void takeOfferAnswer (int result);
    void endProgramCheckAction();
    void showDownloadProgress();
    void takeFirmwareAnswer (bool forFirmware, int result, const FirmwareFeedInfo& feed);
    void endFirmwareCheckAction (bool forFirmware);
    void cancelFirmwareCheck();
    bool startEngineHoldingDeviceLock();
    void noteUnitHeldElsewhere();
    void updateConnectionNote();
    juce::PropertySet* getUserSettings() const;
    void raiseSizeLimitsToDisplay();
    juce::Component* getPage (int slot) const;

    CorvaDeviceManager* deviceManager = nullptr;
    CorvaGlobalConfiguration* settings = nullptr;
    MidiProcessing* engine = nullptr;
    StringTable* stringStore = nullptr;
    CorvaCommandTarget* commandTarget = nullptr;
    MainContentComponent* mainContent = nullptr;
    DeviceLockHolder* deviceLockHolder = nullptr;
    WindowRepaintPump* repaintPump = nullptr;
    SkinManager* skinManager = nullptr;
    juce::ComponentBoundsConstrainer constrainer;
    int normalWidth = 0;
    int normalHeight = 0;
    juce::Rectangle<int> lastShapedBounds; // the last size of another shape that was narrowed, narrowed once only

    uint32_t currentAction = noAction;
    juce::Array<uint32_t> pendingActions;
    bool firmwareUtilityOpenedByNotice = false;
    bool checkNoticeShown = false; // an update check's notice or offer waits for the player's answer
    bool updateOfferDeclined = false; // the player turned down an offer the background check made: not made again this run
    PageCast gridCast, editorCast, barCast, preferencesCast, exchangeCast;

    bool connected = false;
    uint32_t lastPortAttemptMs = 0;
    uint32_t portAttemptCount = 0;
    uint32_t heartbeatCount = 0;

    /** Set while the ports stay closed because another program holds the unit's device lock. */
    bool unitHeldElsewhere = false;
    bool heldNoticeShown = false;
    bool otherModelNoticeShown = false;
    bool identificationOutdated = false; // the running identification began before the unit was found again
    bool pauseToggleRequested = false;
    bool inDeviceHalf = false; // set while a tick runs its device half (events, ports, pump, pause)
    bool deviceChooserOpen = false;
    std::unique_ptr<MainContentPageActions> pageActions;

    /** Calls timerCallback every heartbeatMs with one wake-up of the message thread. */
    std::unique_ptr<MessageThreadClock> heartbeat;

    juce::CriticalSection windowLock;
    int32_t portsChangedFlag = 0;

    std::unique_ptr<KELAutoUpdateThread> updateThread;
    std::unique_ptr<KELAutoUpdate> updateCheck;
    juce::DialogWindow::LaunchOptions updateDialogOptions;
    std::unique_ptr<KELFirmwareUpdate> firmwareCheck;
    std::unique_ptr<OnlineWaitWindow> firmwareWait;
    juce::String latestFirmwareText;
    int32_t latestFirmwareMajor = 0;
    int32_t latestFirmwareMinor = 0;
    FirmwareFeedInfo firmwareFeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
