#pragma once

#include "device/CorvaDeviceManager.h"

/**
    The device manager of the Ostra.

    So far it makes the device model whole for the Ostra and holds its constants: the model byte
    and the lock taken while cabinet names are written. Its firmware gates keep the generation's
    answers, and the block queries and cabinet services answer as for a unit that has none of
    them: block queries send nothing, there are no cabinet names, no bank is writable, no cabinet
    can be imported or exported. The worker-thread factory makes plain device manager threads.

    Threads as for CorvaDeviceManager.
*/
class OstraDeviceManager : public CorvaDeviceManager
{
public:
    /** The Ostra's model byte. */
    static constexpr uint8_t ostraModelByte = 18;

    /** Message thread. */
    explicit OstraDeviceManager (const Services& services);

    /** Message thread. */
    ~OstraDeviceManager() override;

    void sendBlockQuery (uint32_t blockId) override;
    void sendBlockQueryExtended (uint32_t blockId) override;

    bool hasUserCabinetList() const override;
    bool getCabName (int bank, int index, juce::String& name, uint32_t& value) const override;
    int getCabNameList (int bank, juce::StringArray& names, juce::Array<uint32_t>& values,
                        juce::Array<uint32_t>& ids) const override;
    bool getCabBankName (int bank, bool shortForm, juce::String& text) const override;
    bool isWritableCabBank (int bank) const override;
    bool isUserCabBank (int bank) const override;
    bool isScratchCabBank (int bank) const override;
    void getWritableCabBanks (bool includeUser, bool unused, bool includeScratch, juce::Array<int>& banks) const override;
    void setCabName (int bank, int index, const juce::String& name, uint32_t value) override;
    int findEmptyCab (int bank, int startIndex) const override;
    uint32_t mapCabCode (uint32_t code) const override;
    bool importCabImpulseResponse (int bank, int number, const juce::MemoryBlock& impulseData,
                                   bool updateName, juce::MemoryBlock& messages) override;
    bool requestExportUserCab (int bank, int index) override;

    std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& deviceInformation,
                                                                    const juce::String& threadName) override;

private:
    /** Taken while cabinet names are written. */
    juce::CriticalSection cabinetNameLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDeviceManager)
};
