/*
 * Builds the messages that ask a unit for its identity, reads the answers from raw bytes, and
 * turns them into text for the user. The model byte ties the steps together: parseProbeReply
 * delivers it, the two later requests take it, and parseFirmwareVersion uses the one in the reply
 * to choose a layout. The filled record then goes to describeDevice, optionally with the system
 * information, where the model also decides how the version is written. Callers own the records
 * and must look at the returned bool, since a failed parse can leave some outputs written and
 * others untouched.
 */
#include "comm/SysExIdentity.h"

#include "core/IdNameTables.h"

#include <cstring>

namespace SysExCodec
{
    namespace
    {
        /** A byte of the message, or 0 beyond its end: replies are often shorter than their layout. */
        uint32_t byteAt (const uint8_t* data, int size, int index) noexcept
        {
            return index >= 0 && index < size ? data[index] : 0u;
        }

        // Six bytes make indexes 0 to 5 readable, so callers may read the model in byte 4 and the
        // function in byte 5 directly. Later bytes still need byteAt or a size test of their own.
        bool startsFrame (const uint8_t* data, int size) noexcept
        {
            return data != nullptr && size >= 6 && data[0] == 0xF0;
        }

        bool isThirdGeneration (uint8_t model) noexcept
        {
            return model == modelVarnexTrio || model == modelPell || model == modelOstra || model == modelRudd || model == modelQuillo;
        }

        juce::String twoDecimals (double value)
        {
            // The framework's conversion uses the classic locale, so the point never becomes a comma.
            return juce::String (value, 2);
        }

        // Applies to the raw major of third-generation units: a test release of major 5 arrives as
        // 64 + 5 = 69.
        constexpr uint32_t testReleaseBit = 0x40;
    } // namespace

    void buildProbe (juce::MidiMessage& out)
    {
        buildFrame (out, functionProbe, nullptr, 0, modelProbe);
    }

    bool parseProbeReply (const juce::MidiMessage& reply, uint8_t& model)
    {
        const auto* data = reply.getRawData();
        const int size = reply.getRawDataSize();

        // The null and length tests must stay first, because the tests after them read as far as
        // byte 7.
        if (data == nullptr || size < 8 || data[0] != 0xF0 || data[5] != functionAck || data[7] != 0)
            return false;

        model = data[4];
        return true;
    }

    void buildFirmwareVersionRequest (juce::MidiMessage& out, uint8_t model)
    {
        buildFrame (out, functionFirmwareVersion, nullptr, 0, model);
    }

    void buildSysInfoRequest (juce::MidiMessage& out, uint8_t model)
    {
        buildFrame (out, functionSysInfo, nullptr, 0, model);
    }

    bool parseFirmwareVersion (const juce::MidiMessage& message, FirmwareVersionRecord& record)
    {
        const auto* data = message.getRawData();
        const int size = message.getRawDataSize();

        if (! startsFrame (data, size))
            return false;

        record.model = data[4];

        if (data[5] != functionFirmwareVersion)
            return false;

        const auto at = [data, size] (int index)
        { return byteAt (data, size, index); };
        // Copies a fixed 32 bytes without checking the length, so each call needs a size test in
        // front of it.
        const auto copyText = [&record, data] (int from)
        { std::memcpy (record.text, data + from, sizeof (record.text)); };

        switch (record.model)
        {
            case modelVarnexTrio:
            case modelOstra:
            case modelRudd:
            case modelQuillo:
                record.major = at (6);
                record.minor = at (7);
                record.word2 = at (8);
                record.word3 = at (9);
                record.word4 = at (10);
                record.word5 = at (11);
                record.word6 = at (12);

                // The text fills bytes 13 to 44, so 46 bytes hold it with at least one to spare.
                // In a shorter reply the numbers are still taken and text keeps its earlier
                // content.
                if (size >= 46)
                    copyText (13);
                break;

            // This layout has no word2, word3 or word4, so the text starts three bytes sooner and
            // ends at byte 41.
            case modelPell:
                record.major = at (6);
                record.minor = at (7);
                record.word5 = at (8);
                record.word6 = at (9);

                if (size >= 43)
                    copyText (10);
                break;

            default:
                // Here each value is cut to seven bits, while the layouts above store whole bytes.
                // word4 and text are not written.
                record.major = at (6) & 0x7F;
                record.minor = at (7) & 0x7F;
                record.word2 = at (8) & 0x7F;
                record.word3 = at (9) & 0x7F;
                record.word5 = at (10) & 0x7F;
                record.word6 = at (11) & 0x7F;
                break;
        }

        record.version = static_cast<float> (record.major) + static_cast<float> (record.minor) / 100.0f;
        return true;
    }

    bool parseSysInfo (const juce::MidiMessage& message, SysInfoRecord& record, AckRecord& ack)
    {
        record = {};

        const auto* data = message.getRawData();
        const int size = message.getRawDataSize();

        if (! startsFrame (data, size))
            return false;

        if (data[5] == functionAck)
        {
            // Unlike record, ack is not cleared here: an acknowledgement of six or seven bytes
            // leaves it as the caller passed it.
            if (size >= 8)
            {
                ack.function = data[6];
                ack.result = data[7];
            }

            return false;
        }

        if (data[5] != functionSysInfo)
            return false;

        // Bit 0 of byte 7 supplies the top bit that a seven-bit byte cannot carry: bytes 0x05 and
        // 0x01 give 0x05 | 0x80 = 133.
        record.value = static_cast<uint16_t> ((byteAt (data, size, 6) & 0x7F) | ((byteAt (data, size, 7) & 1) << 7));
        record.field1 = static_cast<uint16_t> (decode7BitInt (data, size, 8, 2));
        record.field2 = static_cast<uint16_t> (decode7BitInt (data, size, 10, 2));
        record.field3 = static_cast<uint16_t> (decode7BitInt (data, size, 12, 2));

        // In a shorter reply field4 stays 0 from the clearing above, which describeDevice does not
        // take for a second edition.
        if (size >= 17)
            record.field4 = static_cast<uint16_t> (decode7BitInt (data, size, 14, 2));

        return true;
    }

    juce::String describeModel (uint8_t model)
    {
        FirmwareVersionRecord record;
        // Only the model is set, so the version text made below describes version 0 and is
        // dropped. Without system information the name never gets the second-edition suffix.
        record.model = model;
        juce::String name, versionText;
        describeDevice (record, name, versionText);
        return name + " (model " + juce::String ((int) model) + ")";
    }

    bool describeDevice (const FirmwareVersionRecord& record, juce::String& name, juce::String& versionText,
                         const SysInfoRecord* sysInfo)
    {
        name = lookupTextById (DeviceModelNameTable, record.model);

        if (name.isEmpty())
        {
            name = "Device Id " + juce::String (record.model);
            versionText = twoDecimals (static_cast<double> (record.version));
            return false;
        }

        if (record.model == modelVarnexTrio && sysInfo != nullptr && sysInfo->field4 == 1024)
            name << secondEditionSuffix;

        switch (record.model)
        {
            case modelVarnexTrio:
            case modelPell:
            case modelOstra:
            case modelRudd:
            case modelQuillo:
                // Built from the integers because record.version still contains the test bit:
                // major 69 and minor 1 give "5.01", then " - beta" is added.
                versionText = juce::String (record.major & 0xFFBFu) + "." + juce::String (record.minor).paddedLeft ('0', 2);

                if ((record.major & testReleaseBit) != 0)
                    versionText << " - beta";
                break;

            case 3:
            case 6:
            case 7:
                // The higher range is tested first, as majors from 31 also pass the test for 21.
                // Major 32 with minor 5 gives "Neo 2.05", and major 21 with minor 50 gives
                // "Classic 1.50".
                if (record.major >= 31)
                    versionText = juce::String (laterFirmwareGenerationName) + " " + twoDecimals (static_cast<double> (record.major - 30) + record.minor / 100.0);
                else if (record.major >= 21)
                    versionText = juce::String (earlierFirmwareGenerationName) + " " + twoDecimals (static_cast<double> (record.major - 20) + record.minor / 100.0);
                else
                    versionText = twoDecimals (static_cast<double> (record.version));
                break;

            default:
                versionText = twoDecimals (static_cast<double> (record.version));
                break;
        }

        return true;
    }

    bool modelsCompatible (uint8_t a, uint8_t b, bool& converted)
    {
        converted = false;

        // Equal models are settled before the format test, so they need no conversion and even a
        // model outside the list matches itself.
        if (a == b)
            return true;

        const auto sharesPresetFormat = [] (uint8_t model)
        {
            return model == 3 || model == 6 || model == 7 || model == 8 || isThirdGeneration (model);
        };

        if (sharesPresetFormat (a) && sharesPresetFormat (b))
        {
            converted = true;
            return true;
        }

        return false;
    }
} // namespace SysExCodec
