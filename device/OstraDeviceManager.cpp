#include "device/OstraDeviceManager.h"

#include "device/DeviceManagerThread.h"

static_assert (OstraDeviceManager::ostraModelByte == SysExCodec::modelOstra, "the Ostra answers with model byte 18");

OstraDeviceManager::OstraDeviceManager (const Services& services)
    : CorvaDeviceManager (services)
{
}

OstraDeviceManager::~OstraDeviceManager() = default;

void OstraDeviceManager::sendBlockQuery (uint32_t) {}

void OstraDeviceManager::sendBlockQueryExtended (uint32_t) {}

bool OstraDeviceManager::hasUserCabinetList() const
{
    return false;
}

bool OstraDeviceManager::getCabName (int, int, juce::String&, uint32_t&) const
{
    return false;
}

int OstraDeviceManager::getCabNameList (int, juce::StringArray&, juce::Array<uint32_t>&, juce::Array<uint32_t>&) const
{
    return 0;
}

bool OstraDeviceManager::getCabBankName (int, bool, juce::String&) const
{
    return false;
}

bool OstraDeviceManager::isWritableCabBank (int) const
{
    return false;
}

bool OstraDeviceManager::isUserCabBank (int) const
{
    return false;
}

bool OstraDeviceManager::isScratchCabBank (int) const
{
    return false;
}

void OstraDeviceManager::getWritableCabBanks (bool, bool, bool, juce::Array<int>&) const {}

void OstraDeviceManager::setCabName (int, int, const juce::String&, uint32_t) {}

int OstraDeviceManager::findEmptyCab (int, int) const
{
    return -1;
}

uint32_t OstraDeviceManager::mapCabCode (uint32_t) const
{
    return 255;
}

bool OstraDeviceManager::importCabImpulseResponse (int, int, const juce::MemoryBlock&, bool, juce::MemoryBlock&)
{
    return false;
}

bool OstraDeviceManager::requestExportUserCab (int, int)
{
    return false;
}

std::unique_ptr<DeviceManagerThread> OstraDeviceManager::createDeviceManagerThread (const DeviceInformation& deviceInformation,
                                                                                    const juce::String& threadName)
{
    return std::make_unique<DeviceManagerThread> (threadName, deviceInformation);
}
