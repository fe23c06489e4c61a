#pragma once

#include "device/DeviceManagerThread.h"

/**
    The Ostra's device job thread: which parameters the definition jobs read, and how the unit's cabinet
    names are read.

    Cabinet names come from request 75, slot by slot, three tries each. A slot whose three tries all fail
    keeps its place in cabinetNames as "<UNREAD>" with the value 255, so every later cabinet stays at its
    own slot and the unread slot is never taken for an empty one.

    Created by OstraDeviceManager::createDeviceManagerThread; threads as for DeviceManagerThread.
*/
class OstraDeviceManagerThread : public DeviceManagerThread
{
public:
    /** The request that reads one cabinet slot's name and status code (value = bank x 1024 + slot). */
    static constexpr uint32_t requestCabinetName = ParamCodec::requestCabinetName;
    static constexpr int cabinetNameTries = 3;

    OstraDeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation,
                              const Services& servicesToUse = {});

    ~OstraDeviceManagerThread() override;

    /**
        Global block (type 1): a sparse list that leaves parameter 0 out; foot controller (56): 0, 972,
        2237-2239, 5640-5642; per-preset foot-controller data (57): 0, 216, 1285-1332; every other type:
        all. Any thread.
    */
    static bool wantsOstraParamDefinition (int32_t effectType, int32_t paramId) noexcept;

protected:
    bool wantsParamDefinition (int32_t effectType, int32_t paramId) override;

    /**
        With the user bank: reads bank 2 and puts it in the effect manager as the cabinet block's pseudo
        parameter 65523 (names and values); with the scratchpad: reads bank 4 into cabinetNames, where it
        stays for the device manager.
    */
    void readExtraCabinetNames (bool userBank, bool scratchpad) override;

    /**
        Appends every slot of the bank (Factory 1 and 2 and User: 1024, Legacy: 189, Scratchpad: 16; any
        other bank none) to cabinetNames, stopping when asked to exit.
    */
    void readCabinetNames (int32_t bank) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraDeviceManagerThread)
};
