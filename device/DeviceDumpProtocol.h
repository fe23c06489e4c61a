#pragma once

#include <cstdint>

/** What the device model's requests and dump readers share of the unit's message layout. */
namespace DeviceDumpProtocol
{
    inline constexpr uint32_t standardTimeoutMs = 3000;

    inline constexpr int modelByteIndex = 4;
    inline constexpr int functionByteIndex = 5;
    inline constexpr uint8_t presetHeaderFunction = 0x77;
    inline constexpr uint8_t cabHeaderFunction = 0x7A;
    inline constexpr uint8_t sysExEnd = 0xF7;
    inline constexpr uint8_t presetDataPrefix[] = { 0xF0, 0x00, 0x01, 0x74 };
} // namespace DeviceDumpProtocol
