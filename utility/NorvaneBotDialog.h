#pragma once

#include "online/FirmwareFeedInfo.h"
#include "utility/ComponentComm.h"
#include "utility/nbDevice.h"
#include "utility/nbPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MidiProcessing;
class OstraFirmwareUpdate;
class SkinManager;
class SysExTransaction;
class nbFirmwarePanel;
class nbMultiFirmwarePanel;

/**
    The main panel of Norvane-Bot, the built-in firmware and backup utility, shown in a modal
    window over the editor (MainContentComponent opens it).

    Its 100 ms timer watches the connection: while the chosen device's ports are open it asks the
    unit for its firmware version and system information until they are answered (again when an
    answer is more than 3000 ms overdue), takes the unit as connected when the answer comes from
    the chosen model, and sends the device's one request per connection; while they are not, it
    forgets what it knew of the unit and tries the chosen ports again once a second. Its requests
    go through the request queue it inherits, worked off at the end of every tick.

    Message thread only.
*/
class NorvaneBotDialog : public juce::Component,
                         public juce::ChangeListener,
                         private juce::Timer,
                         public ComponentComm
{
public:
    /** A firmware version the player chose to skip: the model byte first. */
    struct SkippedVersion
    {
        std::array<uint8_t, 12> bytes{};
    };

    /** One of the two identity queries: whether it waits for an answer, when it was last sent. */
    struct QueryState
    {
        bool outstanding = false;
        bool sentSinceReset = false;
        uint32_t sentTime = 0;
        uint32_t intervalMs = 3000;
    };

    /** The name of the port choice that opens no port. */
    static constexpr const char* noPortName = "<< none >>";

    /** The tick period of the window's timer. */
    static constexpr int tickMs = 100;

    /** How often the chosen ports are tried again while the unit cannot be reached. */
    static constexpr uint32_t reopenIntervalMs = 1001;

    /** The panel, talking through the engine (may be nullptr) and drawn from the utility's skin. */
    NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager& utilitySkin);

    ~NorvaneBotDialog() override;

    /** "Norvane-Bot <version>", the shown version when it is overridden. */
    juce::String makeVersionLabel() const;

    //==============================================================================
    /** Registers a device (not owned) and appends its choices to the device menu's list. */
    void addDevice (nbDevice& deviceToAdd);

    /** The index of the device choice for the model byte, or -1. */
    int findDeviceChoice (uint8_t model) const noexcept { return deviceChoices.indexOf (model); }

    /**
        Makes the choice at the index the chosen one and the first device serving its model the
        current device (none when no device serves it). An index out of range chooses nothing.
    */
    void chooseDevice (int choiceIndex);

    /** The current device, or nullptr. */
    nbDevice* getDevice() const noexcept { return device; }

    /** The chosen device entry; its model byte is 0xFE while none is chosen. */
    const DeviceChoiceRecord& getDeviceEntry() const noexcept { return deviceEntry; }

    /** Closes the engine's input and opens the one of that name (none for "<< none >>" or empty), restarting the engine. */
    void selectInputPort (const juce::String& name);

    /** The same for the output. */
    void selectOutputPort (const juce::String& name);

    /** The chosen port names, as the engine opens them again. */
    const juce::String& getInputPortName() const noexcept { return inputPortName; }
    const juce::String& getOutputPortName() const noexcept { return outputPortName; }

    /**
        Takes over ports that someone else (the editor) opened: remembers their names as the chosen
        ones without touching the engine.
    */
    void adoptOpenPorts (const juce::String& inputName, const juce::String& outputName);

    /** Closes both ports and forgets what was known of the unit; with forgetDevice, the chosen device too. */
    void disconnect (bool forgetDevice);

    /** Back to the state of a device that has not answered yet. */
    void resetDeviceState();

    /** Takes the file at the path as the one to send. */
    void selectSendFile (const juce::String& path);

    /** Whether the utility is talking to a unit (sending a file, taking a backup): it must not be closed then. */
    bool isBusy() const noexcept { return busy; }

    //==============================================================================
    /** Whether the unit can be reached: the engine runs and every port the device uses is open. */
    bool isReachable() const;

    /** Whether the chosen model answered the firmware-version query. */
    bool isConnected() const noexcept { return connected; }

    bool isVersionOk() const noexcept { return versionOk; }
    bool isSysInfoOk() const noexcept { return sysInfoOk; }
    bool wasInitialRequestSent() const noexcept { return initialRequestSent; }
    uint8_t getAnsweringModel() const noexcept { return answeringModel; }
    const FirmwareVersionRecord& getVersionRecord() const noexcept { return versionRecord; }
    const SysInfoRecord& getSysInfoRecord() const noexcept { return sysInfoRecord; }
    const juce::String& getVersionText() const noexcept { return versionText; }
    const QueryState& getVersionQuery() const noexcept { return versionQuery; }
    const QueryState& getSysInfoQuery() const noexcept { return sysInfoQuery; }

    /** One tick of the window's timer, at the given millisecond counter value (tests call it directly). */
    void tick (uint32_t now);

    //==============================================================================
    void firmwareVersionReceived (const FirmwareVersionRecord& record, bool ok) override;
    void systemInfoReceived (const SysInfoRecord& record, bool ok) override;
    void replyReceived (const SysExTransaction& request, int requestLength, uint32_t flags) override;

    void paint (juce::Graphics& g) override;
    void resized() override;


    //==============================================================================
    // Transfer and backup engine, backup files, firmware update checks and change notifications
    // (NorvaneBotDialogTransfer.cpp, NorvaneBotDialogBackup.cpp, NorvaneBotDialogUpdateCheck.cpp,
    // NorvaneBotDialogNotifications.cpp).

    /** Takes the bytes as the file to send: classified by the device, refused with its text or kept. */
    void setSendFileData (const juce::MemoryBlock& data, const juce::String& path, bool fromPanel);

    /** Begin: in send mode starts sending the chosen file, in receive mode shows the backup options. */
    void startTransfer();

    /** OK on the backup options panel: starts the backup of what it asks for. */
    void startBackup();

    /** Download on the firmware offer: the checker fetches the offered firmware in a window of its own. */
    void startFirmwareDownload();

    /** The firmware offer was closed: its skip box sets or removes the connected model's skip entry. */
    void updateSkipListFromPanel();

    /** Sends the backup request in flight again, or the device's next one. */
    void sendBackupRequest();

    /** Writes the collected backup data into the receive folder and empties it; false when the write failed. */
    bool writeBackupFile (bool partial);

    /** Runs one firmware feed check (the tick calls it). */
    void checkFirmwareFeed();

    /** "btnFirmwareAvailable" clicked: shows the firmware offer panel, built from the skin's "nbFirmwarePanel". */
    void openFirmwareOffer();

    /** "btnFirmwareReady" clicked with the Command key: saves the downloaded firmware where the player chooses. */
    void saveDownloadedFirmware();

    /** Whether the skip list holds this version, or a newer one, for the model. */
    bool isSkipped (uint8_t model, int32_t major, int32_t minor) const;

    /** The largest file read to be sent: more than any firmware image of the unit. */
    static constexpr size_t maxSendFileBytes = 64 * 1024 * 1024;

    /** A backup stops before it holds more than this in memory (far more than any backup of the unit). */
    static constexpr size_t maxBackupBytes = 64 * 1024 * 1024;

    /** A backup request that fails is sent again at most this often, each time this long after its failure. */
    static constexpr int maxBackupRetries = 3;
    static constexpr uint32_t backupResendDelayMs = 1501;

    /** Deletes a transaction at once when the engine has let go of it, else once it does. */
    struct ReleasedByEngine
    {
        void operator() (SysExTransaction* transaction) const;
    };

    juce::MemoryBlock sendData;
    juce::String sendDisplayName;
    uint32_t sendFileKind = 0;
    std::unique_ptr<SysExTransaction, ReleasedByEngine> backupRequest;
    uint32_t backupExpectedCount = 1; ///< the request's reply count as its builder set it, for a resend
    juce::String backupFileName;
    juce::String backupNamePrefix;
    juce::MemoryBlock backupData;
    bool writeFileAfterRequest = false;
    bool resendPending = false;
    int32_t retryCount = 0;
    uint32_t timeoutTime = 0;
    juce::String itemName;
    double itemProgress = 0.0;
    bool waiting = false;
    uint32_t completionTime = 0;
    bool messagePending = false;
    juce::String messageText;
    juce::StringArray writtenBackupFiles; ///< the files the current or last backup wrote, in order
    double shownProgress = 0.0;           ///< what the progress bar shows
    bool showsPercentage = true;
    juce::String progressText; ///< what the progress label says

    bool feedCheckOutstanding = false;
    uint32_t feedCheckStartTime = 0;
    uint32_t feedCheckInterval = 10000;
    std::unique_ptr<OstraFirmwareUpdate> checker;
    bool feedCheckDone = false;
    bool feedCheckRunning = false; ///< a check is under way: its fetch keeps the message loop (and this timer) running
    bool firmwareAvailable = false;
    bool downloadInProgress = false;
    juce::String latestVersionText;
    int32_t latestMajor = 0, latestMinor = 0;
    FirmwareFeedInfo feedInfo;
    juce::String firmwareAvailableText, firmwareReadyText; ///< the texts of the two firmware link buttons

    //==============================================================================
    // STAND-INS until the window's construction and housekeeping land (their names as they declare them).
    struct SkippedFirmware
    {
        uint8_t model = 0;
        int32_t major = 0;
        int32_t minor = 0;
    };
    std::vector<SkippedFirmware> skipList;
    bool forceOffer = false;
    bool sendMode = true;
    bool sendFromPanel = false;
    bool cancelPending = false;
    nbPanel* backupPanel = nullptr;
    nbPanel* multiFirmwarePanel = nullptr;
    std::unique_ptr<nbFirmwarePanel> firmwarePanel;
    juce::PropertySet* testSettings = nullptr;
    juce::PropertySet* getUserSettings() const { return testSettings; }
    juce::String getTransferFolder (bool send) const;
    void setTransferFolder (bool send, const juce::String& path);
    void cancelTransfer();
    void panelSendData (const juce::MemoryBlock& data);
    void panelCancelTransfer();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void queueMessage (const juce::String& text);
    void setMainControlsVisible (bool) {}

    //==============================================================================
    std::vector<nbDevice*> devices; ///< not owned
    DeviceChoiceList deviceChoices;
    bool reopensPortsPeriodically = true;
    bool versionOverridden = false;
    int shownVersionMajor = 0;
    int shownVersionMinor = 0;
    int shownVersionBuild = 0;
    juce::String chosenInputIdentifier;
    juce::String chosenOutputIdentifier;
    bool inputChosen = false;
    bool outputChosen = false;
    std::unique_ptr<juce::InterProcessLock> portLock;
    std::vector<SkippedVersion> skippedVersions;
    bool forcedCheck = false;
    bool busy = false; ///< set while a transfer to or from the unit runs
    juce::String sendFilePath;

    juce::Label versionLabel;
    juce::Label deviceNameLabel;
    juce::Label labelConnected;
    juce::Slider bufferDelaySlider;

private:
    void timerCallback() override;
    void runQueries (uint32_t now);
    void runQuery (QueryState& query, bool answered, uint32_t now, bool firmwareVersion);
    void sendInitialRequest();
    void handleUnreachable (uint32_t now);
    bool knowsAnythingOfTheUnit() const noexcept;
    void reopenChosenPorts (uint32_t now);
    bool deviceUsesInput() const { return device == nullptr || device->usesInputPort(); }
    bool deviceUsesOutput() const { return device == nullptr || device->usesOutputPort(); }

    // Transfer and backup engine, firmware update checks, change notifications.
    void runTransferMachines (uint32_t now, bool reachable);
    void runSendMachine (uint32_t now);
    bool endTransfer (uint32_t state, uint32_t now);
    void runBackupMachine (uint32_t now);
    void endBackup (juce::String text, bool writePartial);
    void updateProgressDisplay();
    void updateMultiFirmwarePanel();
    void resetTransferState();
    void showBackupOptions();
    bool firmwareFileLooksWhole (const juce::MemoryBlock& data, juce::String& problem) const;
    void runFeedCheckStep (uint32_t now);
    void setFirmwareButtonTexts (const juce::String& available, const juce::String& ready);
    void takeDownloadResult();
    void fillMultiFirmwarePanel (const juce::MemoryBlock& archive);
    void selectPort (bool input, const juce::String& name);

    MidiProcessing* engine = nullptr;
    SkinManager& skin;

    nbDevice* device = nullptr;
    DeviceChoiceRecord deviceEntry;
    juce::String inputPortName;
    juce::String outputPortName;
    bool connected = false;
    bool initialRequestSent = false;
    QueryState versionQuery;
    QueryState sysInfoQuery;
    uint32_t lastReopenAttempt = 0;
    bool versionOk = false;
    FirmwareVersionRecord versionRecord;
    uint8_t answeringModel = 0;
    juce::String versionText;
    bool sysInfoOk = false;
    SysInfoRecord sysInfoRecord;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotDialog)
};
