/*
 * Copies the parameter mixin's services out of the page record and adds a channel lookup that
 * answers through its result and an output argument.
 */
#include "pages/PageServices.h"

#include "device/CorvaDeviceManager.h"

MoxComponentComm::Services PageServices::comm() const
{
    MoxComponentComm::Services services;
    services.engine = engine;
    services.effectManager = effectManager;
    services.configuration = configuration;
    services.deviceManager = deviceManager;
    services.blockChannel = blockChannelOf (deviceManager);
    return services;
}

std::function<bool (uint16_t, int&)> PageServices::blockChannelOf (CorvaDeviceManager* manager)
{
    if (manager == nullptr)
        return {};

    // Holds the bare pointer, so the device model must outlive each copy of this function.
    return [manager] (uint16_t blockId, int& channel)
    {
        uint32_t value = 0;

        // On failure channel keeps the caller's value.
        if (! manager->getBlockChannel (blockId, value))
            return false;

        channel = (int) value;
        return true;
    };
}
