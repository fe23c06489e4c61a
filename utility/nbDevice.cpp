#include "utility/nbDevice.h"

#include "utility/nbPanel.h"

bool nbDevice::hasChoiceFor (uint8_t model) const noexcept
{
    for (const auto& choice : choices)
        if (choice.model == model)
            return true;

    return false;
}

void nbDevice::addCountedFunction (uint8_t code)
{
    for (const auto& counted : countedFunctions)
        if (counted.code == code)
            return;

    countedFunctions.push_back ({ code, 0 });
}

int nbDevice::getFunctionCount (uint8_t code) const noexcept
{
    for (const auto& counted : countedFunctions)
        if (counted.code == code)
            return counted.count;

    return 0;
}

void nbDevice::storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& systemInfo)
{
    deviceModel = model;
    firmwareRecord = firmware;
    sysInfoRecord = systemInfo;
}
