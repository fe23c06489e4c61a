#pragma once

#include "device/DeviceInformation.h"

#include <juce_core/juce_core.h>

/**
    A worker thread of the device manager that runs one job per start; a second instance, named
    "PollingThread", polls the unit.

    So far only what the device model itself needs: the thread with its name and its copy of the
    device information. It runs no job yet (as a thread without a communication engine does);
    the job dispatcher, the jobs' inputs and outputs and the polling results come with the jobs.

    The device manager creates it through its thread factory, owns it and deletes it only after
    it has stopped.
*/
class DeviceManagerThread : public juce::Thread
{
public:
    /** The name it is given, or "DeviceManagerThread" when that is empty. Any thread. */
    DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation);

    /** The thread must have stopped. */
    ~DeviceManagerThread() override;

    /** The device information the thread was created for. */
    const DeviceInformation& getDeviceInformation() const noexcept { return deviceInfo; }

    static constexpr const char* defaultThreadName = "DeviceManagerThread";

private:
    void run() override;

    DeviceInformation deviceInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManagerThread)
};
