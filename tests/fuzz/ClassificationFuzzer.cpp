// Stored SysEx data and the unit's identity replies are outside data: whatever the bytes, the
// classifier, the collection splitter and the identity parsers must stay within them.

#include "comm/SysExClassification.h"
#include "comm/SysExIdentity.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const int kind = SysExCodec::classifySysExData (data, size);

    if (kind < SysExCodec::kindUnrecognised || kind > SysExCodec::kindFirmware)
        __builtin_trap();

    // Split with the model the data names, as the file opener does, and with the Ostra's.
    for (const uint8_t model : { static_cast<uint8_t> (size > 4 ? data[4] : 0x12), uint8_t{ 0x12 } })
    {
        CollectionHeader header;
        juce::OwnedArray<juce::MemoryBlock> items;

        if (SysExCodec::splitCollection (data, size, model, header, items))
        {
            for (const auto* item : items)
                if (item->getSize() < 6 || static_cast<const uint8_t*> (item->getData())[0] != 0xF0)
                    __builtin_trap();
        }
        else if (! items.isEmpty())
        {
            __builtin_trap();
        }
    }

    // The engine hands the parsers SysEx messages only; a short message of any other kind
    // would trip the framework's own length check before any parser ran.
    if (size == 0 || (size <= 3 && data[0] < 0xF0))
        return 0;

    const juce::MidiMessage message (data, static_cast<int> (size));

    FirmwareVersionRecord version;
    SysExCodec::parseFirmwareVersion (message, version);

    juce::String name, versionText;
    SysInfoRecord sysInfo;
    AckRecord ack;
    SysExCodec::parseSysInfo (message, sysInfo, ack);
    SysExCodec::describeDevice (version, name, versionText, &sysInfo);
    SysExCodec::describeDevice (version, name, versionText);

    uint8_t model = 0;
    SysExCodec::parseProbeReply (message, model);

    bool converted = false;
    SysExCodec::modelsCompatible (version.model, model, converted);
    return 0;
}
