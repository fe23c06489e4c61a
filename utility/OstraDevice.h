#pragma once

#include "comm/ParamCodec.h"
#include "utility/OstraBackupDialog.h"
#include "utility/nbDevice.h"

#include <deque>

/**
    The firmware utility's description of the Ostra (model byte 18): both ports, both identity
    queries and the firmware feed check; the files it takes (presets, banks, cabinets, system
    backups, firmware, foot-controller files and, from firmware 5 on, Kinecab data); four preset
    banks of 128 and one user cabinet bank; its one request per connection, which asks the unit
    for the first preset number it shows; how its files are prepared for sending, and how it is
    backed up and its backup files named.

    Message thread only.
*/
class OstraDevice : public nbDevice
{
public:
    static constexpr uint8_t modelByte = 18;

    /** The most presets the unit holds: four banks of 128. */
    static constexpr int numPresets = 512;

    /** The request id, block and parameter of the preset numbering base. */
    static constexpr uint32_t numberingBaseRequestId = ParamCodec::requestWholeValue;
    static constexpr uint32_t numberingBaseBlock = 1;
    static constexpr uint32_t numberingBaseParameter = 83;

    /** The firmware major from which the Ostra takes Kinecab data. */
    static constexpr uint32_t firstKinecabMajor = 5;

    /** Where a single cab was last sent; preselects the cab panel the next time. */
    struct CabDestination
    {
        int bankId = 0;
        int slot = 0;
        bool toUserLocation = false;
    };

    OstraDevice();
    ~OstraDevice() override;

    /** Creates the backup options panel from the skin (replacing the older one), then the file-send panels. */
    void createPanel (SkinManager& utilitySkin) override;

    void buildRequest (juce::MidiMessage& out) override;
    void handleRequestReply (const SysExTransaction& request) override;
    void storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& sysInfo) override;
    void getProgrammingText (juce::String& text) const override;

    void buildSendList (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready) override;
    nbBackupPanel* getBackupPanel() override { return backupDialog.get(); }
    void startBackup() override;
    std::unique_ptr<SysExTransaction> nextBackupRequest (juce::String& namePrefix, juce::String& fileName, juce::String& itemText,
                                                         double& progress, bool& itemDone) override;
    juce::StringArray getBackupItemsLeft() const override;

    /** The base name of the current backup run: "yymmdd-HHMMSS" of its start, local time. */
    static juce::String makeBackupBaseName (juce::Time startTime);

    OstraBackupDialog* getBackupDialog() const noexcept { return backupDialog.get(); }

    /** Whether the connected unit's firmware takes Kinecab data. */
    bool isKinecabAccepted() const noexcept { return kinecabGate; }

    /** The captions of the preset banks, the cab banks' short names and the cab banks' captions. */
    juce::StringArray presetBankCaptions;
    juce::StringArray cabBankShortCaptions;
    juce::StringArray cabBankCaptions;

    CabDestination rememberedCab;
    BackupSelection backupSelection;
    juce::String backupBaseName;
    std::deque<int> backupQueue;
    uint16_t backupStep = 0;

    /** Backup item codes. */
    enum BackupItem
    {
        itemBankA = 1,
        itemBankB = 2,
        itemBankC = 3,
        itemBankD = 4,
        itemPresetByNumber = 5,
        itemCurrentPreset = 6,
        itemSystem = 7,
        itemUserCabBank = 8,
        itemCabByNumber = 10
    };

protected:
    bool acceptsKinecab() const override { return kinecabGate; }

    /** The backup options panel numbers its banks and presets from the unit's base. */
    void presetNumberBaseChanged() override;

private:
    // The preparations that ask the player answer through ready once the panel has closed.
    bool preparePreset (const juce::MemoryBlock& fileBytes, SendList& sendList);
    void preparePresetBanks (int kind, const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready);
    void prepareCab (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready);
    void prepareCabBank (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready);
    /** Appends the file's cabs, as uploads to the bank from destination on, to uploads; the cabs that failed go to failed by number. Returns how many cabs the file holds. */
    int buildCabBankUploads (const juce::MemoryBlock& fileBytes, int destination, juce::MemoryBlock& uploads, juce::StringArray& failed);
    void prepareSystemBackup (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendListReady ready);
    bool prepareFootControllerFile (const juce::MemoryBlock& fileBytes, SendList& sendList);
    void openCabPanel (const juce::String& displayName, PanelAnswer answer);

    ParamCodec codec;
    bool kinecabGate = false;
    std::unique_ptr<OstraBackupDialog> backupDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDevice)
};
