#include "device/CorvaDeviceManager.h"

// The event slot: operations announce their beginnings and ends through it, and the main window's
// timer hands one event per call to the listeners. Events posted while one is pending wait their
// turn: pages that disable themselves on a begin event rely on seeing its end event.

void CorvaDeviceManager::postEvent (uint32_t code, uint8_t firstFlag, uint8_t secondFlag)
{
    DeviceEvent event;
    event.code = code;
    event.firstFlag = firstFlag;
    event.secondFlag = secondFlag;
    event.pending = 1;

    const juce::ScopedLock sl (eventLock);

    if (lastEvent.pending == 0)
    {
        lastEvent = event;
        return;
    }

    if (waitingEvents.size() >= maxWaitingEvents)
        waitingEvents.pop_front();

    waitingEvents.push_back (event);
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

bool CorvaDeviceManager::isLastEventFailedEnd() const
{
    const juce::ScopedLock sl (eventLock);
    return lastEvent.firstFlag == 1 && lastEvent.secondFlag == DeviceEvent::failedEnd;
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

    const juce::ScopedLock sl (eventLock);

    if (lastEvent.pending == 0 && ! waitingEvents.empty())
    {
        lastEvent = waitingEvents.front();
        waitingEvents.pop_front();
    }

    return wasPending;
}
