#pragma once

#include "comm/SysExIdentity.h"
#include "utility/nbDeviceTypes.h"
#include "utility/nbFileClassification.h"
#include "utility/nbSendPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SkinManager;
class SysExTransaction;
class nbBackupPanel;
class nbMultiFirmwarePanel;

/**
    The firmware utility's description of one family of units: which ports it uses and which
    queries the utility runs for it, what a SysEx file is for it, the one request it sends per
    connection, the texts shown after a transfer and for the unit's error codes, and (built by the
    device's panels) how a file is prepared for sending and how the unit is backed up.

    The utility's window keeps a list of devices and asks the current one everything that depends
    on the model. A device also owns its panels: the confirmation panels shown before a file is sent
    (system backup, bank, single cab, information), built from the utility skin by createPanel(),
    whose widgets it listens to, and the multi-file firmware panel. The base answers for a device
    that uses no port, runs no query and knows no file; a concrete device (OstraDevice) sets what it
    needs, prepares transfers (buildSendList) and backups (startBackup, nextBackupRequest).

    Message thread only.
*/
class nbDevice : public juce::Button::Listener,
                 public juce::ChangeListener
{
public:
    nbDevice();
    ~nbDevice() override;

    //==============================================================================
    // Panels (the file-send panels are the base's, the backup options panel the concrete device's).

    /**
        Builds the device's panels from the utility's skin: the multi-file firmware panel and the four
        file-send panels ("SendFileSystem", "SendFileBank", "SendFileCab", "InformationDlg"), each
        replacing an older one; a panel whose element the skin lacks stays absent.
    */
    virtual void createPanel (SkinManager& utilitySkin);

    /** The panel the window shows in receive mode, or nullptr. */
    virtual nbBackupPanel* getBackupPanel() { return nullptr; }

    /** The panel for zipped firmware downloads of several files; owned by the device. */
    nbMultiFirmwarePanel* getMultiFirmwarePanel() const noexcept { return multiFirmwarePanel.get(); }

    //==============================================================================
    // What the window does for this device.

    /** The engine opens the chosen input; the paced sender awaits acknowledgements. */
    virtual bool usesInputPort() const { return usesInput; }
    /** The engine opens the chosen output. */
    virtual bool usesOutputPort() const { return usesOutput; }
    /** The window asks for the firmware version until it is answered. */
    virtual bool queriesFirmwareVersion() const { return queriesVersion; }
    /** The window asks for the system information until it is answered. */
    virtual bool queriesSystemInfo() const { return queriesSysInfo; }
    /** The window checks the firmware feed while connected. */
    virtual bool checksFirmwareFeed() const { return checksFeed; }
    /** Handed to the communication engine when the device becomes current. */
    virtual bool engineFlag() const { return engineListFlag; }
    /** After a firmware-like transfer the window shows "Please wait..." this long first. */
    virtual uint32_t postTransferWaitMs() const { return waitAfterTransferMs; }

    /** A message the window sends once a transfer has ended; the empty message for none. */
    virtual void buildEndOfTransferMessage (bool completed, juce::MidiMessage& out);

    /** The one request the window sends once per connection; the empty message for none. */
    virtual void buildRequest (juce::MidiMessage& out);

    /** The answered request sent by buildRequest (or any other request of the window's queue). */
    virtual void handleRequestReply (const SysExTransaction& request) { juce::ignoreUnused (request); }

    /** Remembers the unit the window talks to. */
    virtual void storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& sysInfo);

    //==============================================================================
    // Files.

    /** What the file is (nbFileKind); text holds the refusal for kinds 1 and 2. Stores the kind. */
    virtual int classifyFile (const juce::MemoryBlock& file, juce::String& text);

    /** Told whether a file was prepared for sending, with what to send when it was. */
    using SendListReady = std::function<void (bool prepared, SendList sendList)>;

    /**
        Prepares a classified file for sending. A file that needs the player's confirmation shows its
        panel and returns at once; ready is called once the player has answered (not at all when the
        panel is dismissed without an answer). Otherwise ready is called before this returns.
        prepared is false when there is nothing to send.
    */
    virtual void buildSendList (const juce::String& displayName, const juce::MemoryBlock& file, SendListReady ready);

    /** Starts a backup of what the backup options panel asks for. */
    virtual void startBackup() {}

    /**
        The next backup request (owned by the caller, not yet queued), or nullptr when the backup is
        over. namePrefix and fileName say how the file of its replies is named, itemText is the step's
        caption, progress the fraction of the item done (-1: measure by replies), itemDone whether the
        file is complete once this request is answered.
    */
    virtual std::unique_ptr<SysExTransaction> nextBackupRequest (juce::String& namePrefix, juce::String& fileName, juce::String& itemText,
                                                                 double& progress, bool& itemDone);

    /** The captions of the backup's items not yet asked for in full, the current one first. */
    virtual juce::StringArray getBackupItemsLeft() const { return {}; }

    //==============================================================================
    // Texts.

    /** The text after a completed send of the last classified file; false (text untouched) when it has none. */
    virtual bool getCompleteText (juce::String& text) const;

    /** The text after a cancelled send; false (text untouched) when it has none. */
    virtual bool getCancelText (juce::String& text) const;

    /** How far a send that did not complete went, as the unit's answers tell. */
    enum class CutShort
    {
        endNotSent,   ///< the stream's last message never went out
        refused,      ///< the unit answered a message with an error status
        endUnanswered ///< the last message went out and its answer never came
    };

    /**
        What a send of the last classified file that did not complete left on the unit, said after
        the reason it stopped; false (text untouched) when the kind has no such text. A system backup
        is taken only once it has arrived whole and passed the unit's checks (its end carries the
        checksum of all of it), so what it replaces is either as it was or all replaced.
    */
    virtual bool getCutShortText (CutShort how, juce::String& text) const;

    /** The notice once the unit has had its time to take a firmware-like transfer. */
    virtual void getProgrammingText (juce::String& text) const;

    /** The words for the status code the unit returned for a sent message. */
    virtual juce::String getErrorText (int32_t code) const;

    //==============================================================================
    /** The models this device serves. */
    const DeviceChoiceList& getChoices() const noexcept { return choices; }

    /** The counted function bytes with their counts from the last classification. */
    const std::vector<nbFunctionCount>& getFunctionCounts() const noexcept { return functionCounts; }

    /** The kind of the last classified file. */
    int getLastFileKind() const noexcept { return lastFileKind; }

    /** The count of the counted function in the last classification; 0 for a function not counted. */
    int getFunctionCount (uint8_t function) const noexcept;

    /** What storeDeviceInfo was last told. */
    uint8_t getDeviceModel() const noexcept { return deviceModel; }
    const FirmwareVersionRecord& getFirmwareRecord() const noexcept { return firmwareRecord; }
    const SysInfoRecord& getSysInfoRecord() const noexcept { return sysInfoRecord; }

    /** The first preset number the unit shows, as it answered the device's request (0 until then). */
    uint32_t getPresetNumberBase() const noexcept { return presetNumberBase; }

    /**
        The model byte that names the unit in the texts: the connected unit's, or the first model the
        device serves while no unit has been told.
    */
    uint8_t getNamingModel() const noexcept;

    /** The name of getNamingModel(). */
    juce::String getModelName() const;

    //==============================================================================
    // The file-send panels (see nbDeviceSendPanels.cpp).

    /** Told the destination chosen on the bank panel, or nothing when the player cancelled. */
    using BankAnswer = std::function<void (std::optional<int> chosenDestination)>;

    /** Shows the bank panel and returns at once; answer is told the chosen destination's index on Send. */
    void confirmBankSend (uint8_t model, int kind, const juce::String& displayName, const juce::String& warningText,
                          const juce::StringArray& destinations, BankAnswer answer);

    /**
        Copies a preset dump into target and numbers its presets from firstPreset on, in file order
        (bank = n / 128, slot = n mod 128): only whole function-0x77 headers of the model are rewritten,
        in place, with a new checksum; a header cut short is left as it is.
    */
    static void retargetPresets (uint8_t model, const juce::MemoryBlock& source, int firstPreset, juce::MemoryBlock& target);

    /** The cab panel's overwrite warning, bank and slot follow "Write to User location"; the scratchpad the other choice. */
    void updateCabDestinationControls();

    /** Takes the cab panel's choice when it is valid and closes the panel with Send; else says why. */
    void acceptCabDestination();

    /** Closes the dialog window around component with the result (and remembers the result). */
    void closeEnclosingDialog (juce::Component* component, int result);

    /** Told how a panel was closed: 1 with Send, 0 with Cancel or the window's close button. */
    using PanelAnswer = std::function<void (int result)>;

    /**
        Shows a panel in a modal dialog window titled title and returns at once, without a loop of
        its own: the window keeps clicks and keys from the windows under it, and answer is called
        from the message loop once the window has closed. Only one panel is open at a time: a panel
        asked for while another is open is answered 0 at once. Tests set panelRunner to act as the
        user instead; answer is then called before this returns.
    */
    void runPanel (juce::Component& panel, const juce::String& title, PanelAnswer answer);

    /** Whether a panel's window is open. */
    bool isPanelOpen() const noexcept { return panelWindow != nullptr; }

    /** The open panel's window, or nullptr. */
    juce::DialogWindow* getPanelWindow() const noexcept { return panelWindow.get(); }

    /**
        Closes the open panel's window without an answer: whoever waits for it is never called.
        The owner calls it before the objects the answer would reach go.
    */
    void dismissPanel();

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Stands in for the panel's window (tests): acts on the panel and returns the panel's result. */
    std::function<int (juce::Component& panel, const juce::String& title)> panelRunner;

    nbSendPanels sendPanels;
    juce::StringArray bankChoices;
    int bankChoice = -1;
    int maxCabSlot = 0;
    bool cabToUserLocation = false;
    int cabBankId = 0;
    int cabSlot = 0;
    int lastPanelResult = -1; ///< what the last closed panel was closed with; -1 while none was
    juce::DialogWindow::LaunchOptions dialogOptions;

protected:
    /** Called when the unit answered its preset numbering base; the backup options panel follows it. */
    virtual void presetNumberBaseChanged() {}

    /** The kinecab gate: whether the unit's firmware takes Kinecab data. */
    virtual bool acceptsKinecab() const { return false; }

    void addChoice (const DeviceChoiceRecord& record) { choices.add (record); }
    void addCountedFunction (uint8_t function);

    bool usesInput = false;
    bool usesOutput = false;
    bool queriesVersion = false;
    bool queriesSysInfo = false;
    bool checksFeed = false;
    bool engineListFlag = false;
    uint32_t waitAfterTransferMs = 0;

    DeviceChoiceList choices;

    uint8_t deviceModel = 0;
    FirmwareVersionRecord firmwareRecord;
    SysInfoRecord sysInfoRecord;

    int lastFileKind = nbFileKind::nothing;
    std::vector<nbFunctionCount> functionCounts;
    uint32_t presetNumberBase = 0;

    std::unique_ptr<nbMultiFirmwarePanel> multiFirmwarePanel;

private:
    std::unique_ptr<juce::DialogWindow> panelWindow;
    PanelAnswer pendingAnswer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (nbDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbDevice)
};
