#include "device/CorvaDeviceManager.h"

void CorvaDeviceManager::forgetIdentity()
{
    JUCE_ASSERT_MESSAGE_THREAD

    versionValid = 0;
    sysInfoValid = 0;
    probeModelValid = 0;
    deviceName.clear();

    // The reads behind the grid that began for the unit known until now would wait on its lost
    // answers in front of the identification: they stop, and its acceptance reads them again.
    if (auto& reads = getOperation (OperationId::initialization); reads.active != 0)
        reads.outdated = 1;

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
