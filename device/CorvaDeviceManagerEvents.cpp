#include "device/CorvaDeviceManager.h"

// The single event slot: operations announce their beginnings and ends through it, and the main
// window's timer hands the latest to the listeners. One slot, not a queue, because listeners only
// ever act on the newest state of the operations.

void CorvaDeviceManager::postEvent (uint32_t code, uint8_t firstFlag, uint8_t secondFlag)
{
    const juce::ScopedLock sl (eventLock);
    lastEvent.code = code;
    lastEvent.firstFlag = firstFlag;
    lastEvent.secondFlag = secondFlag;
    lastEvent.pending = 1;
}

uint32_t CorvaDeviceManager::getLastEvent (uint8_t* firstFlag, uint8_t* secondFlag) const
{
    const juce::ScopedLock sl (eventLock);

    if (firstFlag != nullptr)
        *firstFlag = lastEvent.firstFlag;

    if (secondFlag != nullptr)
        *secondFlag = lastEvent.secondFlag;

    return lastEvent.code;
}

bool CorvaDeviceManager::isEventPending() const
{
    const juce::ScopedLock sl (eventLock);
    return lastEvent.pending != 0;
}

bool CorvaDeviceManager::deliverPendingEvent()
{
    bool wasPending = false;

    {
        const juce::ScopedLock sl (eventLock);
        wasPending = lastEvent.pending != 0;
        lastEvent.pending = 0;
    }

    // Outside the lock: listeners read the slot back with getLastEvent, and may post.
    if (wasPending)
        sendSynchronousChangeMessage();

    return wasPending;
}
