#include "files/PresetCabBundleThread.h"

PresetCabBundleThread::PresetCabBundleThread (const DeviceInformation& deviceInformation)
    : juce::Thread ("PresetCabBundleThread"),
      deviceInfo (deviceInformation)
{
}

PresetCabBundleThread::~PresetCabBundleThread()
{
    jassert (! isThreadRunning()); // its owner stops it first
}

void PresetCabBundleThread::run()
{
}
