#include "device/DeviceManagerThread.h"

DeviceManagerThread::DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation)
    : juce::Thread (nameOfThread.isEmpty() ? juce::String (defaultThreadName) : nameOfThread),
      deviceInfo (deviceInformation)
{
}

DeviceManagerThread::~DeviceManagerThread()
{
    // Deleting a running thread would leave its requests in the engine with nobody to free them.
    jassert (! isThreadRunning());
}

void DeviceManagerThread::run()
{
}
