/*
 * Gives the neutral answers of a device that sends, asks and backs up nothing, so a concrete
 * device overrides just what it supports. storeDeviceInfo sets the model that getNamingModel
 * prefers, and classifyFile passes that name, the choices and the function counters to the
 * classifier. Counters are registered through addCountedFunction before a file is classified.
 */
#include "utility/nbDevice.h"

#include "comm/SysExTransaction.h"

// The constructor, the destructor and the panels are in nbDeviceSendPanels.cpp.

void nbDevice::buildEndOfTransferMessage (bool, juce::MidiMessage& out)
{
    out = nbEmptyMessage();
}

void nbDevice::buildRequest (juce::MidiMessage& out)
{
    out = nbEmptyMessage();
}

void nbDevice::storeDeviceInfo (uint8_t model, const FirmwareVersionRecord& firmware, const SysInfoRecord& sysInfo)
{
    deviceModel = model;
    firmwareRecord = firmware;
    sysInfoRecord = sysInfo;
}

int nbDevice::classifyFile (const juce::MemoryBlock& file, juce::String& text)
{
    nbFileClassification::Context context;
    context.deviceModel = getNamingModel();
    context.servedModels = &choices;
    context.kinecabAccepted = acceptsKinecab();

    lastFileKind = nbFileClassification::classify (file.getData(), file.getSize(), functionCounts, context, text);
    return lastFileKind;
}

void nbDevice::buildSendList (const juce::String&, const juce::MemoryBlock&, SendListReady ready)
{
    // Calling an empty std::function would throw, so ready is tested first.
    if (ready != nullptr)
        ready (false, {});
}

std::unique_ptr<SysExTransaction> nbDevice::nextBackupRequest (juce::String&, juce::String&, juce::String&, double&, bool&)
{
    return nullptr;
}

uint8_t nbDevice::getNamingModel() const noexcept
{
    // Model 0 means no unit has been told; with no choices either, the result is 0 and choices[0]
    // is not read.
    if (deviceModel != 0 || choices.isEmpty())
        return deviceModel;

    return choices[0].model;
}

juce::String nbDevice::getModelName() const
{
    return nbFileClassification::modelName (getNamingModel());
}

void nbDevice::addCountedFunction (uint8_t function)
{
    for (const auto& counter : functionCounts)
        if (counter.function == function)
            return;

    // New counters start at 0.
    functionCounts.push_back ({ function, 0 });
}

int nbDevice::getFunctionCount (uint8_t function) const noexcept
{
    for (const auto& counter : functionCounts)
        if (counter.function == function)
            return counter.count;

    return 0;
}
