/*
 * Decides whether tracked entries' values count, with one remembered answer for the whole set,
 * whatever block id is passed.
 */
#include "device/BlockSetCnt.h"

#include "device/CorvaDeviceManager.h"

BlockSetCnt::BlockSetCnt (CorvaDeviceManager* deviceManagerToAsk)
    : deviceManager (deviceManagerToAsk)
{
}

BlockSetCnt::~BlockSetCnt() = default;

bool BlockSetCnt::usesEntryValues (uint16_t)
{
    return isSupported();
}

bool BlockSetCnt::isSupported()
{
    if (supported >= 0)
        return supported == 1;

    // Leaves supported at -1, so a manager set later still gets asked.
    if (deviceManager == nullptr)
        return false;

    supported = deviceManager->supportsDeviceQueries() ? 1 : 0;
    return supported == 1;
}
