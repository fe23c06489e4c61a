#include "app/CorvaCommandTarget.h"

#include "app/MainContentComponent.h"

CorvaCommandTarget::CorvaCommandTarget (const Services& servicesToUse)
    : services (servicesToUse)
{
}

CorvaCommandTarget::~CorvaCommandTarget() = default;

void CorvaCommandTarget::openFirmwareUtility()
{
    if (mainContent != nullptr)
        mainContent->openFirmwareUtilityLater ({});
}

void CorvaCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (openFirmwareUtilityCommand);
}

void CorvaCommandTarget::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == openFirmwareUtilityCommand)
        result.setInfo ("Norvane-Bot...", "Opens the firmware and backup utility", "Tools", 0);
}

bool CorvaCommandTarget::perform (const InvocationInfo& info)
{
    if ((info.commandID & 0xFFFF) == openFirmwareUtilityCommand)
        openFirmwareUtility();

    return true;
}

void CorvaCommandTarget::changeListenerCallback (juce::ChangeBroadcaster*)
{
}
