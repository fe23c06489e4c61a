#pragma once

#include "comm/SysExIdentity.h"
#include "utility/SendList.h"
#include "utility/nbSendPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SkinManager;
class SysExTransaction;
class nbBackupPanel;
class nbMultiFirmwarePanel;

/** One unit the firmware utility can be told it talks to: its model byte, three names, two flags and its default buffer delay. */
struct nbDeviceChoice
{
    uint8_t model = 0;
    std::array<juce::String, 3> names;
    std::array<bool, 2> flags{ { false, false } };
    int defaultBufferDelay = 0;
};

/** A SysEx function code the utility counts when it classifies a file, with its count. */
struct nbFunctionCount
{
    uint8_t code = 0;
    int count = 0;
};

/**
    The firmware utility's description of one kind of unit: what ports it opens, which units it
    stands for, how its files are classified, the captions of its banks, its request record and its
    multi-file firmware panel.

    It owns the confirmation panels shown before a file is sent (system backup, bank, single
    cab, information), built from the utility skin by createPanel(), and is the button and
    change listener of their widgets. A concrete device prepares transfers (buildSendList) and
    backups (startBackup, nextBackupRequest). Message thread only.
*/
class nbDevice : public juce::Button::Listener,
                 public juce::ChangeListener
{
public:
    /** The capability flags in their order of storage. */
    enum Capability
    {
        opensInputPort,
        opensOutputPort,
        deviceListFlag,
        capability4,
        capability5,
        capability6,
        numCapabilities
    };

    /** The record of the utility's requests: its first byte, and the message buffer. */
    struct RequestRecord
    {
        static constexpr size_t bufferBytes = 2096;

        uint8_t firstByte = 0;
        juce::MemoryBlock buffer{ bufferBytes, true };
    };

    nbDevice();
    ~nbDevice() override;

    bool hasCapability (Capability capability) const noexcept { return capabilities[(size_t) capability]; }

    /** Whether a choice for the model byte is listed. */
    bool hasChoiceFor (uint8_t model) const noexcept;

    /** Adds the code with a count of 0 unless it is listed. */
    void addCountedFunction (uint8_t code);

    /**
        Builds the device's panels from the utility's skin: the four file-send panels ("SendFileSystem",
        "SendFileBank", "SendFileCab", "InformationDlg"), each replacing an older one; a panel whose
        element the skin lacks stays absent.
    */
    virtual void createPanel (SkinManager& utilitySkin);

    //==============================================================================
    // The connected unit and the last file classified.

    /** Remembers the connected unit as the window last saw it. */
    virtual void storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& systemInfo);

    uint8_t deviceModel = 0;
    FirmwareVersionRecord firmwareRecord;
    SysInfoRecord sysInfoRecord;
    int32_t lastFileKind = 0;      ///< the kind the last classification gave
    uint32_t presetNumberBase = 0; ///< the first preset number the unit shows (0 or 1)

    /** The count of the counted function in the last classification; 0 for a function not counted. */
    int getFunctionCount (uint8_t code) const noexcept;

    //==============================================================================
    // Sending files and backing up.

    /**
        Prepares the transfer of a file of the last classified kind: asks the user what the kind
        needs (a confirmation, a destination) and fills the plan. False when the user cancelled
        or the kind cannot be sent; the plan then holds no data.
    */
    virtual bool buildSendList (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList) = 0;

    /** The panel the window shows in receive mode, or nullptr. */
    virtual nbBackupPanel* getBackupPanel() = 0;

    /** Begins a backup run from the backup panel's selection. */
    virtual void startBackup() = 0;

    /**
        The next backup request (owned by the caller, not yet queued), or nullptr when the run is over.
        namePrefix and fileName say how the file of its replies is named, itemText is the step's caption,
        progress the fraction of the item done (-1: measure by replies), itemDone whether the file is
        complete once this request is answered.
    */
    virtual std::unique_ptr<SysExTransaction> nextBackupRequest (juce::String& namePrefix, juce::String& fileName, juce::String& itemText,
                                                                 double& progress, bool& itemDone) = 0;

    //==============================================================================
    // The file-send panels (see nbDeviceSendPanels.cpp).

    /** Shows the bank panel; on Send writes the chosen destination's index. Returns 1 for Send, 0 for Cancel. */
    int confirmBankSend (uint8_t model, int kind, const juce::String& displayName, const juce::String& warningText,
                         const juce::StringArray& destinations, int& chosenDestination);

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

    /**
        Runs a panel modally in a dialog window titled title; 1 when it was closed with Send, 0 with
        Cancel or the close button. Tests set panelRunner to act as the user instead.
    */
    int runPanel (juce::Component& panel, const juce::String& title);

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Stands in for the modal dialog (tests): acts on the panel and returns what runPanel returns. */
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

    std::array<bool, numCapabilities> capabilities{ { false, false, false, false, false, false } };
    int waitAfterTransferMs = 0;
    std::vector<nbDeviceChoice> choices;
    std::vector<nbFunctionCount> countedFunctions;
    juce::StringArray presetBankCaptions;
    juce::StringArray cabBankShortCaptions;
    juce::StringArray cabBankCaptions;
    RequestRecord requestRecord;

    /** The panel for zipped firmware downloads; owned by the device. */
    nbMultiFirmwarePanel* getMultiFirmwarePanel() const noexcept { return multiFirmwarePanel.get(); }

    std::unique_ptr<nbMultiFirmwarePanel> multiFirmwarePanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbDevice)
};
