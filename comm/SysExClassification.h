#pragma once

#include "comm/SysExCodec.h"

#include <cstddef>
#include <cstdint>

/**
    The two payload bytes of a 0x46 message, which opens a preset stored with its cabinets.
    Bits 0 to 3 of first tell which of up to four cabinets follow the preset.
*/
struct CollectionHeader
{
    uint8_t first = 0;  // byte 6
    uint8_t second = 0; // byte 7
};

/**
    What a block of stored SysEx data (a ".syx" file, a drop) holds, told from the messages
    inside it, and the cutting of a collection of presets with their cabinets into its items.

    These keep no state and may be called from any thread. Whatever the bytes, they read only
    within the data they are given.
*/
namespace SysExCodec
{
    /** The kinds classifySysExData tells apart; stored and compared as their numbers. */
    enum SysExDataKind : int
    {
        kindUnrecognised = 0,
        kindSingleCabinet = 1,
        kindCabinetBank = 2,
        kindSinglePreset = 3,
        kindPresetBank = 4,
        kindSpecialData = 5,
        kindPresetWithCabinets = 6,
        kindPresetsWithCabinets = 7,
        kindFirmware = 8
    };

    /**
        Classifies size bytes of stored messages by counting their functions (SysExDataKind).
        Data that does not start with F0 00 01 74 and a model byte is kindUnrecognised.
    */
    int classifySysExData (const void* bytes, size_t size);

    /**
        Cuts a collection (0x46 messages, each followed by a preset and its cabinets) of the
        given model byte into one item per preset or cabinet, each holding that item's header,
        data and end messages back to back, and appends the items to items. The last 0x46
        message read is left in header.

        A data or end message with no open item of its family (none started, or the item
        already ended) is dropped. Returns false, having appended nothing, when a piece is not
        a message of this model (bytes before the first message count), is of a function a
        collection does not hold, or is a data message that announces more words than it holds.
    */
    bool splitCollection (const void* bytes, size_t size, uint8_t model, CollectionHeader& header,
                          juce::OwnedArray<juce::MemoryBlock>& items);
} // namespace SysExCodec
