#pragma once

#include <cstdint>

/**
    The device manager's single event slot: the latest event that operations or the main window
    posted, not yet handed to the listeners while pending is set. A newer event overwrites one
    that has not been delivered. Guarded by the device manager's event lock.

    Operation events carry first flag 1, with second flag 1 for a begin event, 0 for the end event
    of an operation that did its work and failedEnd for one that failed, was aborted or dropped;
    their codes are those of the operation table (3 to 116).
*/
struct DeviceEvent
{
    /** Posted by the main window after the time-out alert of a failed operation, and for a cancelled one; flags 0 and 0. */
    static constexpr uint32_t communicationTimeOut = 1;

    /** Posted when another program holds the unit's ports; flags 1 and 0. */
    static constexpr uint32_t deviceInUse = 2;

    /** The second flag of an end event posted for an operation that ended without doing its work. */
    static constexpr uint8_t failedEnd = 2;

    uint8_t pending = 0;
    uint32_t code = 0;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
};
