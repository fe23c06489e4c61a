#include "device/DeviceDumpProtocol.h"

#include "comm/SysExTransfers.h"

#include <cstring>

namespace DeviceDumpProtocol
{
int countPresetHeaders (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    int headers = 0;

    for (size_t i = 0; i + (size_t) functionByteIndex < size; ++i)
        if (bytes[i] == 0xF0 && std::memcmp (bytes + i, presetDataPrefix, sizeof (presetDataPrefix)) == 0
            && bytes[i + (size_t) functionByteIndex] == presetHeaderFunction)
            ++headers;

    return headers;
}

int findCabUploadNumber (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto size = data.getSize();
    size_t end = 0;

    while (end < size && bytes[end] != sysExEnd)
        ++end;

    if (end >= size)
        return -1;

    CabDumpHeader header;
    const juce::MidiMessage first (bytes, (int) end + 1);
    return SysExCodec::parseFunction7A (first, header) ? (int) header.number : -1;
}
} // namespace DeviceDumpProtocol
