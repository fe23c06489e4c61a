#pragma once

#include "comm/SysExTransfers.h"

#include <cstdint>

#include <juce_core/juce_core.h>

/** What the device model's requests and dump readers share of the unit's message layout. */
namespace DeviceDumpProtocol
{
    inline constexpr uint32_t standardTimeoutMs = 3000;

    inline constexpr int modelByteIndex = 4;
    inline constexpr int functionByteIndex = 5;
    inline constexpr uint8_t presetHeaderFunction = SysExCodec::functionPresetHeader;
    inline constexpr uint8_t cabHeaderFunction = SysExCodec::functionCabHeader;
    inline constexpr uint8_t sysExEnd = 0xF7;
    inline constexpr uint8_t presetDataPrefix[] = { 0xF0, 0x00, 0x01, 0x74 };

    /** A dump's bank and slot: 128 presets a bank; bank 0x7F is the edit buffer, not a stored slot. */
    inline constexpr int presetsPerBank = 128;
    inline constexpr uint16_t editBufferBank = 0x7F;

    /** The number of preset dump headers (function 0x77 messages of our protocol) in a stream. */
    int countPresetHeaders (const juce::MemoryBlock& data);

    /**
        The cabinet number a cabinet upload names in its first message, a standard header (0x7A):
        the slot the unit sends back by the same number. -1 for any other stream.
    */
    int findCabUploadNumber (const juce::MemoryBlock& data);
} // namespace DeviceDumpProtocol
