#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Holds the inter-process lock that claims the connected unit's ports for this program, so that
    a second editor does not talk to the same unit. Empty at start; the communication engine puts a
    lock in it when the device manager claims a unit (MidiProcessing::acquireDeviceLock).

    The singleton container owns the one holder and deletes it last, after every service that
    could use the lock; destroying the holder exits and deletes the lock. Message thread only.
*/
class DeviceLockHolder
{
public:
    DeviceLockHolder() = default;

    ~DeviceLockHolder()
    {
        if (lock != nullptr)
            lock->exit();
    }

    /** The slot the engine fills; what the device manager is given. */
    std::unique_ptr<juce::InterProcessLock> lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceLockHolder)
};
