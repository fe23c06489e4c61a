/*
 * Asks the target for the command's texts, then appends the keys that the manager's mappings hold
 * for it.
 */
#include "core/CommandTooltip.h"

juce::String makeCommandTooltip (juce::ApplicationCommandTarget& target, const juce::ApplicationCommandManager* manager, int commandId)
{
    // Starts with the ID alone; the target fills in the texts read below.
    juce::ApplicationCommandInfo info (commandId);
    target.getCommandInfo (commandId, info);

    auto text = info.description.isNotEmpty() ? info.description : info.shortName;

    if (manager != nullptr)
        if (const auto* mappings = manager->getKeyMappings())
            for (const auto& key : mappings->getKeyPressesAssignedToCommand (commandId))
                text << " [" << key.getTextDescription() << "]";

    return text.trim();
}
