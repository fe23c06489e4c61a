/*
 * Replaces one step of the base dialog: its scans and tests run on the thread type made here,
 * using the engine getProbeEngine picks.
 */
#include "widgets/devicechooser/CorvaDeviceEnumerator.h"

#include "comm/CorvaDeviceEnumeratorThread.h"

CorvaDeviceEnumerator::CorvaDeviceEnumerator (const SkinManager* skin, MidiProcessing* engineToUse)
    : DeviceEnumerator (skin, engineToUse)
{
}

CorvaDeviceEnumerator::~CorvaDeviceEnumerator() = default;

std::unique_ptr<DeviceEnumeratorThread> CorvaDeviceEnumerator::createThread()
{
    return std::make_unique<CorvaDeviceEnumeratorThread> (getProbeEngine());
}
