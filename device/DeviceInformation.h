#pragma once

#include "comm/SysExIdentity.h"

#include <cstdint>

/**
    What a worker thread needs to know about the connected unit: its parsed firmware version reply
    and its model byte (18 for the Ostra). The device manager hands a copy to every worker thread
    it creates. A plain value.
*/
struct DeviceInformation
{
    FirmwareVersionRecord firmwareVersion;
    uint8_t model = 0;
};
