#pragma once

#include "utility/nbFirmwareCheck.h"
#include "skin/SkinShapeDesc.h"
#include "utility/ComponentComm.h"
#include "utility/nbDevice.h"
#include "utility/nbPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class KELProgressBar;
class MidiProcessing;
class NorvaneBotSettings;
class RectTextButton;
class SkinManager;
class SysExTransaction;
class nbFirmwarePanel;
class nbFirmwarePanelLnF;
class nbMultiFirmwarePanel;

/** A firmware version the player chose to skip for one model: offered again only when a newer one comes. */
struct SkippedFirmware
{
    uint8_t model = 0;
    int32_t major = 0;
    int32_t minor = 0; ///< the revision

    bool operator== (const SkippedFirmware& other) const noexcept
    {
        return model == other.model && major == other.major && minor == other.minor;
    }
};

/**
    The main panel of Norvane-Bot, the built-in firmware and backup utility, shown in a modal
    window over the editor (MainContentComponent opens it, builds a new one for every opening and
    deletes it when the window closes).

    Every widget, its bounds, colours and texts come from the "NorvaneBotDialog" section of the
    utility's own skin (NorvaneBotDialogLayout.cpp); a widget the skin does not make stays null,
    and everything that uses one tests it first. The utility keeps its folders and options in a
    settings file of its own ("Norvane-Bot.settings"), read once when the panel is built.

    Its 100 ms timer watches the connection: while the chosen device's ports are open it asks the
    unit for its firmware version and system information until they are answered (again when an
    answer is more than 3000 ms overdue), takes the unit as connected when the answer comes from
    the chosen model, and sends the device's one request per connection; while they are not, it
    forgets what it knew of the unit and tries the chosen ports again once a second. Its requests
    go through the request queue it inherits, worked off at the end of every tick.

    Message thread only.
*/
class NorvaneBotDialog : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ChangeListener,
                         public juce::Timer,
                         public juce::FileDragAndDropTarget,
                         public juce::AsyncUpdater,
                         public ComponentComm,
                         public nbPanel::Listener
{
public:
    //==============================================================================
    // Construction, settings and layout (NorvaneBotDialog.cpp, NorvaneBotDialogLayout.cpp)

    /** The panel's size, whatever the skin says. */
    static constexpr int panelWidth = 850;
    static constexpr int panelHeight = 538;

    /** The version the label shows while none is set. */
    static constexpr int defaultVersion[3] = { 1, 3, 21 };

    /** The settings keys of the utility's own settings file. */
    static constexpr const char* sendDirKey = "SEND_DIR";
    static constexpr const char* receiveDirKey = "RCV_DIR";
    static constexpr const char* windowStateKey = "MAIN_WINDOW_STATE3";
    static constexpr const char* hideLegacyKey = "HIDE_LEGACY";
    static constexpr const char* skippedFirmwareKey = "SKIP_FW";

    /**
        The panel, talking through the engine (may be nullptr) and drawn from the utility's skin
        (may be nullptr: no widgets then). Reads the settings, lays the panel out from the skin,
        makes the bubble, sizes itself to 850 by 538 and starts its 100 ms timer.
    */
    NorvaneBotDialog (MidiProcessing* engineToUse, SkinManager* utilitySkin);

    /** Takes the panels out, writes the skipped versions and the hide-legacy box back into the settings. */
    ~NorvaneBotDialog() override;

    /** The settings of the utility's own file; how they are made is NorvaneBotSettings'. */
    static juce::PropertiesFile::Options makeSettingsOptions (juce::InterProcessLock* lock);

    /** The skipped versions a SKIP_FW text names ("[18,5,0];[18,6,1];"); malformed entries and model 0 are left out. */
    static std::vector<SkippedFirmware> parseSkippedFirmware (const juce::String& text);

    /** The SKIP_FW text of the list: "[%d,%d,%d];" per entry, nothing between; empty for an empty list. */
    static juce::String formatSkippedFirmware (const std::vector<SkippedFirmware>& list);

    /** The user settings of the utility's file, or nullptr when none can be had. */
    juce::PropertySet* getUserSettings() const;

    /** The folder remembered for the Send tab (SEND_DIR) or the Receive tab (RCV_DIR); empty when none or no settings. */
    juce::String getTransferFolder (bool send) const;

    /** Remembers the folder for the Send or the Receive tab; nothing without settings. */
    void setTransferFolder (bool send, const juce::String& path);

    /** Reads the utility's skin and makes the widgets; called once by the constructor. */
    void loadSkin (SkinManager* skinToRead);

    /** A copy of the skin drawing the element's "image" names, placed at its "positionX", "positionY"; nullptr when none. */
    static std::unique_ptr<juce::DrawableComposite> createPositionedImage (const SkinManager* skinToRead, const juce::XmlElement* element);

    /** The version label's text: a rights notice for the year, then " Norvane-Bot Version %d.%d.%d.". */
    juce::String makeVersionLabel() const;

    /** Shows or hides the step labels and titles, the choosers, Browse, the folder field, Show, Begin, the progress bar and Cancel. */
    void setMainControlsVisible (bool visible);

    //==============================================================================
    // Button operations (NorvaneBotDialogButtons.cpp)

    /** Switches to the Send tab (true) or the Receive tab (false), taking panels out on the way. */
    void setSendMode (bool send);

    /** Opens the release notes of the utility's skin archive in a modal window of their own and returns at once. */
    void showReleaseNotes();

    /** Lets the player pick a file to send (Send tab) or the folder to save backups in (Receive tab); returns at once, the choice is taken when made. */
    void browseForFile();

    /** Shows the chosen file or the tab's folder in the system's file browser. */
    void showFileLocation();

    /** Stops the transfer (Send tab) or asks the backup to end (Receive tab). */
    void cancelTransfer();

    /** The index of the device choice for the model byte, or -1. */
    int findDeviceChoice (uint8_t model) const noexcept;

    /**
        Shows a file selected in the system's file browser, or opens a folder with the system
        (openFolder true), as showFileLocation() asks; tests put their own in place.
    */
    std::function<void (const juce::File& target, bool openFolder)> revealFile;

    //==============================================================================
    /** Registers a device (not owned) and appends its choices to the device menu's list. */
    void addDevice (nbDevice& deviceToAdd);

    /**
        Makes the choice at the index the chosen one and the first device serving its model the
        current device (none when no device serves it). An index out of range chooses nothing.
    */
    void chooseDevice (int choiceIndex);

    /** The current device, or nullptr. */
    nbDevice* getDevice() const noexcept { return device; }

    /** The chosen device entry; its model byte is 0xFE while none is chosen. */
    const DeviceChoiceRecord& getDeviceEntry() const noexcept { return deviceEntry; }

    //==============================================================================
    // Connection (NorvaneBotDialogConnection.cpp)

    /** The name of the port choice that opens no port. */
    static constexpr const char* noPortName = "<< none >>";

    /** The tick period of the window's timer. */
    static constexpr int tickMs = 100;

    /** How often the chosen ports are tried again while the unit cannot be reached. */
    static constexpr uint32_t reopenIntervalMs = 1001;

    /** One of the two identity queries: whether it waits for an answer, when it was last sent. */
    struct QueryState
    {
        bool outstanding = false;
        bool sentSinceReset = false;
        uint32_t sentTime = 0;
        uint32_t intervalMs = 3000;
    };

    /** Closes the engine's input and opens the one of that name (none for "<< none >>" or empty), restarting the engine. */
    void selectInputPort (const juce::String& name);

    /** The same for the output. */
    void selectOutputPort (const juce::String& name);

    /** The chosen port names, as the engine opens them again. */
    const juce::String& getInputPortName() const noexcept { return inputPortName; }
    const juce::String& getOutputPortName() const noexcept { return outputPortName; }

    /**
        Takes over ports that someone else (the editor) opened: remembers their names as the chosen
        ones, with state 1 each, without touching the engine.
    */
    void adoptOpenPorts (const juce::String& inputName, const juce::String& outputName);

    /** Closes both ports and forgets what was known of the unit; with forgetDevice, the chosen device too. */
    void disconnect (bool forgetDevice);

    /** Back to the state of a device that has not answered yet. */
    void resetDeviceState();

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

    /** How many ticks the window's timer has run: what is seen after the next ones is what they did (tests). */
    uint32_t getTimerTicks() const noexcept { return timerTicks; }

    void firmwareVersionReceived (const FirmwareVersionRecord& record, bool ok) override;
    void systemInfoReceived (const SysInfoRecord& record, bool ok) override;
    void replyReceived (const SysExTransaction& request, int requestLength, uint32_t flags) override;

    //==============================================================================
    // The running window: clicks, drops, queued messages, painting, panels, transfers
    // (bodies in the files of each concern)

    /** Takes the file at the path as the one to send. */
    void selectSendFile (const juce::String& path);

    /** Whether the utility is talking to a unit (sending a file, taking a backup): it must not be closed then. */
    bool isBusy() const noexcept { return busy; }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void handleAsyncUpdate() override;
    void panelOkayClicked() override;
    void panelCancelClicked() override;
    void panelSendData (const juce::MemoryBlock& data) override;
    void panelCancelTransfer() override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    // Housekeeping and user actions: the controls refreshed every tick, the activity lamp,
    // dropped files, queued messages, painting and the panels' buttons
    // (NorvaneBotDialogHousekeeping.cpp); what the buttons of the main view do
    // (NorvaneBotDialogActions.cpp).

    /** The web pages of the four help links. */
    static constexpr const char* manualAddress = "https://www.norvane.com/support/norvane-bot/manual";
    static constexpr const char* videoAddress = "https://www.norvane.com/support/norvane-bot/video";
    static constexpr const char* forumAddress = "https://forum.norvane.com/";
    static constexpr const char* supportAddress = "https://www.norvane.com/support/";

    /** The activity lamp stays lit, and then dark, at least this long. */
    static constexpr uint32_t lampMinimumMs = 50;

    /** Lights the lamp for MIDI traffic since the last look (every tick, before the controls are refreshed). */
    void blinkActivityLamp (uint32_t now);

    /** Brings every control in line with the window's state (every tick); a control the skin did not make is skipped. */
    void refreshControls();

    /**
        Queues a message for the player, shown in a box titled "Ostra-Edit" (an information box
        unless another icon is given) by the asynchronous update. Messages are shown one at a time in
        the order queued; none replaces another that has not been shown yet.
    */
    void queueMessage (const juce::String& text, juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon);

    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    /** Whether a file is being dragged over the window (the drop area is outlined). */
    bool isDragHighlighted() const noexcept { return dragHighlight; }

    /** Whether the Command key is held (choosing a device then offers its firmware again); tests replace it. */
    std::function<bool()> isCommandKeyHeld = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown(); };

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
    void takeFeedCheckAnswer (int result, const nbFeedInfo& found);

    /** "btnFirmwareAvailable" clicked: shows the firmware offer panel, built from the skin's "nbFirmwarePanel". */
    void openFirmwareOffer();

    /**
        "btnFirmwareReady" clicked with the Command key: asks where to save the downloaded firmware
        and returns at once; the firmware is written once the player has chosen (and agreed to
        replace a file already there).
    */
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
    bool sendHasLeadIn = false; ///< the running send began with a lead-in message, counted with the sent ones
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
    bool messagePending = false;          ///< a queued message is still to be shown
    juce::StringArray writtenBackupFiles; ///< the files the current or last backup wrote, in order
    juce::StringArray backupItemsLeft;    ///< the run's items not yet read in full when its request was asked
    double shownProgress = 0.0;           ///< what the progress bar shows
    bool showsPercentage = true;
    juce::String progressText; ///< what the progress label says

    bool feedCheckOutstanding = false;
    uint32_t feedCheckStartTime = 0;
    uint32_t feedCheckInterval = 10000;
    /** Makes the firmware check (the opener hands the online services' one in); none: no check runs. */
    nbFirmwareCheck::Factory makeFirmwareCheck;

    std::unique_ptr<nbFirmwareCheck> checker;
    bool feedCheckDone = false;
    bool feedCheckRunning = false; ///< a check is under way: its answer is still to come
    bool firmwareAvailable = false;
    bool downloadInProgress = false;
    juce::String latestVersionText;
    int32_t latestMajor = 0, latestMinor = 0;
    nbFeedInfo feedInfo;
    juce::String firmwareAvailableText, firmwareReadyText; ///< the texts of the two firmware link buttons

    //==============================================================================
    // Members the opener sets after construction
    std::vector<nbDevice*> devices; ///< not owned
    DeviceChoiceList deviceChoices;
    bool mayReopenPorts = true;   ///< the timer may reopen the chosen ports by itself; the opener clears it
    bool versionOverride = false; ///< the version label shows the three numbers below
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    int32_t versionRevision = 0;
    int inputPortState = 0;  ///< 1 once a chosen input port name is set
    int outputPortState = 0; ///< 1 once a chosen output port name is set
    bool forceOffer = false; ///< offer the feed's firmware even when it is not newer (the editor asked for an update)
    std::unique_ptr<juce::InterProcessLock> portLock; ///< an empty holder: the window never takes the device lock

    //==============================================================================
    // Settings (read by the constructor)
    juce::InterProcessLock prefsLock{ "Prefs Lock" }; ///< guards the settings file against other processes
    std::unique_ptr<NorvaneBotSettings> appProperties;
    juce::String windowState;  ///< MAIN_WINDOW_STATE3, read only
    bool hideLegacy = false;   ///< the "Hide Legacy Devices" box (HIDE_LEGACY)
    std::vector<SkippedFirmware> skipList; ///< SKIP_FW: at most one entry per model byte

    //==============================================================================
    // The state the button operations read (kept by the transfer and backup engine)
    bool sendMode = true;       ///< the Send tab is active; false: the Receive tab
    bool busy = false;          ///< set while a transfer to or from the unit runs
    juce::String sendFilePath;  ///< the file chosen for sending; empty for none or bytes from a download
    bool sendFromPanel = false; ///< the bytes to send are a download held in memory, never written to disk
    bool cancelPending = false; ///< the player cancelled the backup; it ends when the request in flight is answered

    /** Panels shown instead of the main controls: two the device lends, one the window owns. */
    nbPanel* backupPanel = nullptr;        ///< the backup options panel (the device's)
    nbPanel* multiFirmwarePanel = nullptr; ///< the multi-file firmware panel (the device's)
    std::unique_ptr<nbFirmwarePanel> firmwarePanel;

    //==============================================================================
    // Look read from the skin
    juce::Font bubbleFont;
    float bubbleFontSize = 0.0f;
    juce::Colour bubbleTextColour, bubbleBackgroundColour;
    int bubblePopTime = 0;

    /** One of the four numbered circles drawn behind the step labels. */
    struct StepCircle
    {
        juce::Colour colour;
        juce::Rectangle<float> bounds;
    };

    juce::Colour backgroundColour;
    juce::ColourGradient backgroundGradient;
    juce::Rectangle<int> gradientBounds;
    SkinShapeDesc backgroundField;
    std::array<StepCircle, 4> stepCircles;
    juce::Rectangle<int> dropTargetBounds;
    juce::Colour dropTargetColour{ juce::Colours::yellow };

    //==============================================================================
    // Widgets made from the skin, each null when the skin has none of its name
    std::unique_ptr<juce::Drawable> imgLogo;
    std::unique_ptr<juce::DrawableComposite> svgBot, svgBotEyeLids, svgBotEyes, svgTitle, svgHelpBalloon;
    std::unique_ptr<RectTextButton> btnTabSend, btnTabRecv;
    std::unique_ptr<KELLabelComponent> labelStep1, labelStep2, labelStep3, labelStep4;
    std::unique_ptr<KELLabelComponent> labelDescription1, labelDescription2, labelDescription3, labelDescription4;
    std::unique_ptr<RectTextButton> btnBrowse, btnBegin, btnCancel;
    std::unique_ptr<RectTextButton> ddDevice, ddInput, ddOutput;
    std::unique_ptr<KELLabelComponent> labelDevice, labelInput, labelOutput; ///< what each of the three boxes chooses
    std::unique_ptr<RectTextButton> btnCopyright, btnCheckUpdate;
    std::unique_ptr<KELLabelComponent> labelProgress, labelConnected;
    std::unique_ptr<juce::DrawableComposite> checkConnected, checkInput, checkOutput, checkTransmit;
    std::unique_ptr<KELPaintedButton> btnFirmwareAvailable, btnFirmwareReady;
    std::unique_ptr<juce::TextEditor> editorDirectory;
    std::unique_ptr<KELProgressBar> progressBar;
    std::unique_ptr<RectTextButton> btnShowFile;
    std::unique_ptr<KELDrawableButton> btnManual, btnVideo, btnForum, btnSupport;
    std::unique_ptr<KELLabelComponent> labelBufDelay;
    std::unique_ptr<juce::Slider> sliderBufDelay;
    std::unique_ptr<KELPaintedButton> btnRecvHelp;
    std::unique_ptr<nbFirmwarePanelLnF> hideLegacyLookAndFeel; ///< declared before the box: it outlives it
    std::unique_ptr<juce::ToggleButton> checkHideLegacyDevices;

    std::unique_ptr<juce::BubbleMessageComponent> bubble;

    //==============================================================================
    // The release notes window
    juce::DialogWindow::LaunchOptions releaseNotesOptions;
    std::unique_ptr<juce::Component> releaseNotesContent;
    std::unique_ptr<juce::TextEditor> releaseNotesEditor;
    std::unique_ptr<juce::DialogWindow> releaseNotesWindow; ///< while open; goes before the content it shows

    /** The release notes text of a skin archive: its member named exactly "Norvane-Bot-Release-Notes.txt"; empty when none. */
    static juce::String readReleaseNotes (const void* archiveData, size_t archiveSize);

private:
    void readSettings();
    void checkTransferFolder (const char* key);
    void writeSettingsBack();
    void makeBubble();
    void takePanelOut (nbPanel* panel);
    /** What the layout reads into one record per kind of widget. */
    struct LayoutRecords;

    void readWidget (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name);
    bool readPaintedValue (const juce::XmlElement& widget, const juce::String& name);
    bool readImage (SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name);
    bool readLabel (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name);
    bool readShapeButton (SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name);
    bool readOtherWidget (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget, const juce::String& name);
    void makeBufferDelaySlider (const juce::XmlElement& widget);
    void makeHideLegacyBox (LayoutRecords& records, SkinManager& skinToRead, const juce::XmlElement& widget);
    void addWidget (juce::Component& widget, bool visible);

    // Connection
    void runQueries (uint32_t now);
    void runQuery (QueryState& query, bool answered, uint32_t now, bool firmwareVersion);
    void sendInitialRequest();
    void handleUnreachable (uint32_t now);
    bool knowsAnythingOfTheUnit() const noexcept;
    void reopenChosenPorts (uint32_t now);
    bool deviceUsesInput() const { return device == nullptr || device->usesInputPort(); }
    bool deviceUsesOutput() const { return device == nullptr || device->usesOutputPort(); }
    void selectPort (bool input, const juce::String& name);

    // Transfer and backup engine, firmware update checks, change notifications.
    void beginSending (nbDevice* preparedBy, const SendList& plan);
    void runTransferMachines (uint32_t now, bool reachable);
    void runSendMachine (uint32_t now);
    bool endTransfer (uint32_t state, uint32_t now);
    void runBackupMachine (uint32_t now);
    /** Writes the item's file when its last request was answered, then asks the next request or ends the run. */
    void finishBackupStep();
    /** Ends a backup run with a message; a failed run's message says what was written and what was not. */
    void endBackup (juce::String text, bool writePartial, bool failed = false);
    void updateProgressDisplay();
    void computeProgress();
    void updateMultiFirmwarePanel();
    void resetTransferState();
    void showBackupOptions();
    bool firmwareFileLooksWhole (const juce::MemoryBlock& data, juce::String& problem) const;
    void runFeedCheckStep (uint32_t now);
    void setFirmwareButtonTexts (const juce::String& available, const juce::String& ready);
    void takeDownloadResult();
    void fillMultiFirmwarePanel (const juce::MemoryBlock& archive);
    void writeDownloadedFirmware (const juce::File& target, const juce::MemoryBlock& firmware);

    MidiProcessing* engine = nullptr;
    SkinManager* skin = nullptr;

    nbDevice* device = nullptr;
    DeviceChoiceRecord deviceEntry;
    juce::String inputPortName;
    juce::String outputPortName;
    bool connected = false;
    bool initialRequestSent = false;
    uint32_t timerTicks = 0;
    QueryState versionQuery;
    QueryState sysInfoQuery;
    uint32_t lastReopenAttempt = 0;
    bool versionOk = false;
    FirmwareVersionRecord versionRecord;
    uint8_t answeringModel = 0;
    juce::String versionText;
    bool sysInfoOk = false;
    SysInfoRecord sysInfoRecord;

    // Housekeeping and user actions
    void refreshPortDropDown (bool input, bool open, bool usedByDevice, bool entryChosen);
    void closePanels();
    void answerPanel (bool okay); // the open panel's OK or Cancel
    void openHelpLink (const char* address);
    juce::PopupMenu buildDeviceMenu() const;
    void chooseDeviceFromMenu();
    void deviceChosenFromMenu (int chosen);
    void choosePortFromMenu (bool input);

    uint32_t lampShownAt = 0;
    uint32_t lampHiddenAt = 0;
    bool dragHighlight = false;

    struct QueuedMessage
    {
        juce::String text;
        juce::MessageBoxIconType icon;
    };

    std::deque<QueuedMessage> queuedMessages; ///< not shown yet, in the order queued
    bool showingMessage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NorvaneBotDialog)
};
