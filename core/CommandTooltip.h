#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The tooltip of a command as the buttons that trigger it show it: the command's description
    (its short name when it has none), then for each key the command manager has assigned to it,
    in the key mappings' order, a blank and the key's plain text in square brackets ("Next Preset
    [ctrl + page up]"), trimmed. Without a command manager the keys are left out.

    Message thread.
*/
juce::String makeCommandTooltip (juce::ApplicationCommandTarget& target, const juce::ApplicationCommandManager* manager, int commandId);
