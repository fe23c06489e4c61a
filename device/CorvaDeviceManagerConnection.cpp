#include "device/CorvaDeviceManager.h"

void CorvaDeviceManager::forgetIdentity()
{
    JUCE_ASSERT_MESSAGE_THREAD

    versionValid = 0;
    sysInfoValid = 0;
    probeModelValid = 0;
    deviceName.clear();

    const juce::ScopedLock scope (presetLock);
    presetValid = 0;
    ++presetGeneration;
}

void CorvaDeviceManager::releaseLostUnit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (pollingThread != nullptr)
        pollingThread->signalThreadShouldExit();

    clearPreset();
}
