#include "comm/SysExClassification.h"

#include "comm/SysExTransfers.h"

#include <limits>

namespace SysExCodec
{
    namespace
    {
        // Firmware files open with 0x7F and close with 0x7D; their data messages are not counted.
        constexpr uint8_t functionFirmwareStart = 0x7F;
        constexpr uint8_t functionFirmwareEnd = 0x7D;

        constexpr int functionOffset = 5;

        /** Stored messages are handed to the message parsers, whose sizes are ints. */
        constexpr size_t maxMessageSize = static_cast<size_t> (std::numeric_limits<int>::max());

        /** How many messages of each kind a stream holds. */
        struct FunctionCounts
        {
            uint32_t collections = 0;
            uint32_t presetHeaders = 0;
            uint32_t presetEnds = 0;
            uint32_t cabinetHeaders = 0;
            uint32_t cabinetEnds = 0;
            uint32_t firmwareStarts = 0;
            uint32_t firmwareEnds = 0;
            bool special = false;
        };

        /**
            Older units keep their system data as a preset header of a bank that holds no
            presets: bank 3 on model 3, bank 6 on models 6 and 7.
        */
        bool isSpecialPresetBank (uint8_t model, uint8_t bank) noexcept
        {
            return (model == 3 && bank == 3) || ((model == 6 || model == 7) && bank == 6);
        }

        int applyRules (const FunctionCounts& c) noexcept
        {
            const bool noPresets = c.presetHeaders == 0 && c.presetEnds == 0;
            const bool noCabinets = c.cabinetHeaders == 0 && c.cabinetEnds == 0;
            const bool presetsPaired = c.presetHeaders >= 1 && c.presetHeaders == c.presetEnds;
            const bool cabinetsPaired = c.cabinetHeaders >= 1 && c.cabinetHeaders == c.cabinetEnds;

            if (c.special)
                return kindSpecialData;

            if (c.collections == 1 && c.presetHeaders == 1 && c.presetEnds == 1)
                return kindPresetWithCabinets;

            if (c.collections >= 2 && presetsPaired)
                return kindPresetsWithCabinets;

            if (c.presetHeaders == 1 && c.presetEnds == 1 && noCabinets)
                return kindSinglePreset;

            if (presetsPaired && noCabinets)
                return kindPresetBank;

            if (noPresets && c.cabinetHeaders == 1 && c.cabinetEnds == 1)
                return kindSingleCabinet;

            if (noPresets && cabinetsPaired)
                return kindCabinetBank;

            if (c.presetHeaders == 0 && c.cabinetHeaders == 0 && c.firmwareStarts == 1 && c.firmwareEnds == 1)
                return kindFirmware;

            return kindUnrecognised;
        }

        bool startsWithManufacturer (const uint8_t* data, size_t size) noexcept
        {
            return data != nullptr && size >= 6 && data[0] == 0xF0 && data[1] == manufacturerId[0] && data[2] == manufacturerId[1] && data[3] == manufacturerId[2];
        }

        /** The header function of the item a data or end message belongs to. */
        uint8_t itemHeaderFor (uint8_t function) noexcept
        {
            return function == functionPresetData || function == functionPresetEnd ? functionPresetHeader
                                                                                   : functionCabHeader;
        }

        /** A stored message as the framework's message; callers have checked it starts with F0 and has 6 bytes. */
        juce::MidiMessage asMidiMessage (const void* data, size_t size)
        {
            return juce::MidiMessage (data, static_cast<int> (size));
        }

        /** Whether a data message holds no more words than it announces and than one message may carry. */
        bool dataMessageParses (const juce::MidiMessage& message, uint8_t function)
        {
            WordBlock words;
            return function == functionPresetData ? parseFunction78 (message, words)
                                                  : parseFunction7B (message, words);
        }
    } // namespace

    int classifySysExData (const void* bytes, size_t size)
    {
        const auto* data = static_cast<const uint8_t*> (bytes);

        if (! startsWithManufacturer (data, size))
            return kindUnrecognised;

        // A model byte above 0x7F cannot be on the wire, and 254 and 255 would make the
        // splitter match messages of any model.
        const uint8_t model = data[4];

        if (model > 0x7F)
            return kindUnrecognised;

        SysExStreamSplitter splitter;

        if (! initStreamSplitter (splitter, data, size, model))
            return kindUnrecognised;

        FunctionCounts counts;

        for (juce::MemoryBlock message; nextStreamMessage (splitter, message); message.reset())
        {
            if (message.getSize() < 6)
                continue;

            const auto* m = static_cast<const uint8_t*> (message.getData());

            switch (m[functionOffset])
            {
                case functionCollection:
                    ++counts.collections;
                    break;
                case functionLargeCabHeader:
                case functionCabHeader:
                    ++counts.cabinetHeaders;
                    break;
                case functionLargeCabEnd:
                case functionCabEnd:
                    ++counts.cabinetEnds;
                    break;
                case functionPresetEnd:
                    ++counts.presetEnds;
                    break;
                case functionFirmwareEnd:
                    ++counts.firmwareEnds;
                    break;
                case functionFirmwareStart:
                    ++counts.firmwareStarts;
                    break;
                case functionEarlyBackupHeader:
                    counts.special = true;
                    break;

                case functionPresetHeader:
                {
                    ++counts.presetHeaders;

                    PresetDumpHeader presetHeader;
                    const bool parsed = message.getSize() <= maxMessageSize && parseFunction77 (asMidiMessage (m, message.getSize()), presetHeader);

                    if (model == 3 || model == 6 || model == 7)
                    {
                        if (parsed && isSpecialPresetBank (model, presetHeader.bank))
                            counts.special = true;
                    }
                    else if (! parsed)
                    {
                        return applyRules (counts);
                    }
                    break;
                }

                default:
                    break;
            }
        }

        return applyRules (counts);
    }

    bool splitCollection (const void* bytes, size_t size, uint8_t model, CollectionHeader& header,
                          juce::OwnedArray<juce::MemoryBlock>& items)
    {
        juce::OwnedArray<juce::MemoryBlock> pieces;
        splitMessages (bytes, size, modelAnyHeader, model, pieces);

        juce::OwnedArray<juce::MemoryBlock> made;
        juce::MemoryBlock* current = nullptr;
        uint8_t currentHeader = 0;

        for (const auto* piece : pieces)
        {
            const auto* m = static_cast<const uint8_t*> (piece->getData());
            const size_t length = piece->getSize();

            // Only bytes before the first message, or a message of another model at the very
            // start, can fail this: every later piece begins with this model's header.
            if (! startsWithManufacturer (m, length) || m[4] != model || length > maxMessageSize)
                return false;

            const uint8_t function = m[functionOffset];

            switch (function)
            {
                case functionCollection:
                    if (! parseFunction46 (asMidiMessage (m, length), header.first, header.second))
                        return false;

                    current = nullptr;
                    break;

                case functionPresetHeader:
                case functionCabHeader:
                {
                    // A header of this length always parses (a missing field reads as 0); the
                    // check stays so that a stricter header parser cannot start a broken item.
                    PresetDumpHeader presetHeader;
                    CabDumpHeader cabHeader;
                    const auto message = asMidiMessage (m, length);

                    if (function == functionPresetHeader ? ! parseFunction77 (message, presetHeader)
                                                         : ! parseFunction7A (message, cabHeader))
                        return false;

                    current = made.add (new juce::MemoryBlock (m, length));
                    currentHeader = function;
                    break;
                }

                case functionPresetData:
                case functionCabData:
                case functionPresetEnd:
                case functionCabEnd:
                    // A message with no open item of its own family is dropped rather than
                    // appended to a finished or foreign item, which would corrupt that item.
                    if (current == nullptr || currentHeader != itemHeaderFor (function))
                        break;

                    // A data message that announces more words than it holds would make a
                    // broken item that the unit is later sent: the whole collection is refused.
                    if ((function == functionPresetData || function == functionCabData) && ! dataMessageParses (asMidiMessage (m, length), function))
                        return false;

                    current->append (m, length);

                    if (function == functionPresetEnd || function == functionCabEnd)
                        current = nullptr;
                    break;

                default:
                    return false;
            }
        }

        for (auto* item : made)
            items.add (item);

        made.clearQuick (false);
        return true;
    }
} // namespace SysExCodec
