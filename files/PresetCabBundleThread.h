#pragma once

#include "device/DeviceInformation.h"

#include <juce_core/juce_core.h>

/**
    The worker thread of one bundle import or export.

    So far only what the device model needs to own it: the thread with its copy of the device
    information. It does no work yet; the import and export come with the bundle files.

    The device manager creates it, owns it and deletes it only after it has stopped.
*/
class PresetCabBundleThread : public juce::Thread
{
public:
    /** A stopped worker for the unit described. Message thread. */
    explicit PresetCabBundleThread (const DeviceInformation& deviceInformation);

    /** The thread must have stopped. */
    ~PresetCabBundleThread() override;

    const DeviceInformation& getDeviceInformation() const noexcept { return deviceInfo; }

private:
    void run() override;

    DeviceInformation deviceInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCabBundleThread)
};
