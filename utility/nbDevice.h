#pragma once

#include "comm/SysExIdentity.h"
#include "utility/nbDeviceTypes.h"
#include "utility/nbFileClassification.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class SkinManager;
class SysExTransaction;

/**
    The firmware utility's description of one family of units: which ports it uses and which
    queries the utility runs for it, what a SysEx file is for it, the one request it sends per
    connection, the texts shown after a transfer and for the unit's error codes, and (built by the
    device's panels) how a file is prepared for sending and how the unit is backed up.

    The utility's window keeps a list of devices and asks the current one everything that depends
    on the model. A device also owns its panels. The base answers for a device that uses no port,
    runs no query and knows no file; a concrete device (OstraDevice) sets what it needs.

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

    void buttonClicked (juce::Button*) override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Builds the device's panels from the utility's skin. */
    virtual void createPanel (SkinManager& utilitySkin);

    /** The panel the window shows in receive mode, or nullptr. */
    virtual juce::Component* getBackupPanel() { return nullptr; }

    /** The panel for firmware downloads of several files, or nullptr. */
    virtual juce::Component* getMultiFirmwarePanel() { return nullptr; }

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

    /** Prepares a classified file for sending; false when there is nothing to send. */
    virtual bool buildSendList (const juce::String& displayName, const juce::MemoryBlock& file, SendList& out);

    /** Starts a backup of what the backup options panel asks for. */
    virtual void startBackup() {}

    /**
        The next backup request, or false when the backup is over. namePrefix and fileName name the
        file the replies go to, itemText the item, progress runs from 0 to 1, itemDone tells that the
        replies collected so far make a whole item.
    */
    virtual bool nextBackupRequest (juce::String& namePrefix, juce::String& fileName, juce::String& itemText,
                                    double& progress, bool& itemDone, juce::MidiMessage& request);

    //==============================================================================
    // Texts.

    /** The text after a completed send of the last classified file; false (text untouched) when it has none. */
    virtual bool getCompleteText (juce::String& text) const;

    /** The text after a cancelled send; false (text untouched) when it has none. */
    virtual bool getCancelText (juce::String& text) const;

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nbDevice)
};
