#include "utility/nbDevice.h"

bool nbDevice::hasChoiceFor (uint8_t model) const noexcept
{
    for (const auto& choice : choices)
        if (choice.model == model)
            return true;

    return false;
}

void nbDevice::addCountedFunction (uint8_t code)
{
    for (const auto& counted : countedFunctions)
        if (counted.code == code)
            return;

    countedFunctions.push_back ({ code, 0 });
}

void nbDevice::createPanel (SkinManager&)
{
    backupPanel = std::make_unique<juce::Component> ("Backup");
}
