#pragma once

#include "utility/OstraBackupDialog.h"
#include "utility/nbDevice.h"

#include <deque>

/**
    The firmware utility's description of the Ostra: both ports opened, one device choice
    "Ostra" for model 18, the function codes its files are classified by, four preset banks of
    128 and one user cabinet bank; how its files are prepared for sending, and how it is backed
    up and its backup files named. Message thread only.
*/
class OstraDevice : public nbDevice
{
public:
    static constexpr uint8_t modelByte = 18;

    /** The most presets the unit holds: four banks of 128. */
    static constexpr int numPresets = 512;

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

    bool buildSendList (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList) override;
    nbBackupPanel* getBackupPanel() override { return backupDialog.get(); }
    void startBackup() override;
    std::unique_ptr<SysExTransaction> nextBackupRequest (juce::String& namePrefix, juce::String& fileName, juce::String& itemText,
                                                         double& progress, bool& itemDone) override;

    /** The base name of the current backup run: "yymmdd-HHMMSS" of its start, local time. */
    static juce::String makeBackupBaseName (juce::Time startTime);

    OstraBackupDialog* getBackupDialog() const noexcept { return backupDialog.get(); }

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

private:
    bool preparePreset (const juce::MemoryBlock& fileBytes, SendList& sendList);
    bool preparePresetBanks (int kind, const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList);
    bool prepareCab (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList);
    bool prepareCabBank (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList);
    bool prepareSystemBackup (const juce::String& displayName, const juce::MemoryBlock& fileBytes, SendList& sendList);
    bool prepareFootControllerFile (const juce::MemoryBlock& fileBytes, SendList& sendList);
    int openCabPanel (const juce::String& displayName);

    std::unique_ptr<OstraBackupDialog> backupDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDevice)
};
