#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The rewrites the firmware utility makes to a SysEx file before it sends it: presets renumbered
    into banks, a single preset pointed at the edit buffer, foot-controller messages given the
    connected model's byte. The files are outside data: every rewrite stays within the bytes it
    was given, touches only whole messages, and never makes a message malformed. Any thread; no state.
*/
namespace SendFileRewrites
{
    /**
        Copies source into target and numbers its presets from firstPreset on, in file order
        (bank = n / 128, slot = n mod 128): only whole function-0x77 headers of the model are
        rewritten, in place, with a new checksum; a header cut short is left as it is.
        target ends up empty when it is source itself.
    */
    void retargetPresets (uint8_t model, const juce::MemoryBlock& source, int firstPreset, juce::MemoryBlock& target);

    /**
        Points the first whole function-0x77 header of the data (whatever message leads the file) at
        the edit buffer (bank 0x7F) and gives it a new checksum. False, data unchanged, when there is
        no whole header.
    */
    bool pointPresetAtEditBuffer (juce::MemoryBlock& data);

    /**
        Appends to out every whole message of the data (any model), its model byte set to model and its
        checksum made again; fragments without room for a checksum, without their end, or holding a
        byte of 0x80 or more inside, are dropped.
    */
    void retargetMessages (const juce::MemoryBlock& data, uint8_t model, juce::MemoryBlock& out);
} // namespace SendFileRewrites
