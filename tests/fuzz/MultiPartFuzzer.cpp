// Feeds arbitrary bytes, cut into messages at every F0, to the reply matcher and to the
// multi-part parsers and assemblers, and checks that the builders' messages parse back.
//
// Input: byte 0 the connected model byte, byte 1 picks the request, byte 2 holds options
// (bit 0: repair each message's checksum so that the rules beyond the checksum test are
// reached), then the messages.

#include "comm/ReplyMatcher.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace
{
    // The input's second byte is taken modulo the table's 16 entries, so any byte value picks a
    // request: 0x15 is 21, 21 % 16 is 5, and entry 5 is 0x43. Changing the order or the length
    // changes which request a kept input exercises.
    constexpr uint8_t requestFunctions[] = { 0x03, 0x19, 0x1A, 0x1F, 0x40, 0x43, 0x44, 0x46,
                                             0x01, 0x12, 0x2B, 0x0E, 0x08, 0x00, 0x1C, 0x47 };

    // Unlike assert, this still stops the run when NDEBUG is defined.
    void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    // Bytes before the first F0 are dropped, and a message runs to the next F0 or the end of the
    // data, not to an F7. So 01 F0 00 F0 F7 gives F0 00 and F0 F7, and the parsers also meet
    // unterminated messages.
    std::vector<juce::MidiMessage> cutIntoMessages (const uint8_t* data, size_t size, bool repairChecksums)
    {
        std::vector<juce::MidiMessage> messages;
        size_t start = 0;

        while (start < size)
        {
            if (data[start] != 0xF0)
            {
                ++start;
                continue;
            }

            auto end = start + 1;
            while (end < size && data[end] != 0xF0)
                ++end;

            std::vector<uint8_t> bytes (data + start, data + end);
            // The checksum goes into the next to last byte and covers everything before it: in a
            // 10-byte message it is computed over bytes 0 to 7 and written to byte 8. The length
            // test also keeps size() - 2 from wrapping on a one-byte message.
            if (repairChecksums && bytes.size() >= 8)
                bytes[bytes.size() - 2] = SysExCodec::checksum (bytes.data(), static_cast<int> (bytes.size()) - 2);

            messages.emplace_back (bytes.data(), static_cast<int> (bytes.size()));
            start = end;
        }

        return messages;
    }

    // Each message goes to every parser, whatever its function byte, so the parsers must cope with
    // messages of other kinds. Results are checked only after a parser returns true; the variables
    // are shared between calls and may hold leftovers otherwise.
    void parseEachMessage (const juce::MidiMessage& m)
    {
        PresetDumpHeader presetHeader;
        WordBlock words;
        uint32_t value = 0;
        CabDumpHeader cabHeader;
        LargeCabHeader largeHeader;
        juce::MemoryBlock block;
        ListHeader listHeader;
        ListData listData;
        IrDumpHeader irHeader;
        uint8_t first = 0, second = 0;

        SysExCodec::parseFunction77 (m, presetHeader);
        SysExCodec::parseFunction79 (m, value);
        SysExCodec::parseFunction7A (m, cabHeader);
        SysExCodec::parseFunction5A (m, largeHeader);
        SysExCodec::parseFunction74 (m, listHeader);
        SysExCodec::parseFunction67 (m, irHeader);
        SysExCodec::parseFunction51 (m, value);
        SysExCodec::parseFunction46 (m, first, second);

        // Here a word takes two bytes, so at most 2048 in all; function 7B below uses four bytes a
        // word, at most 1024.
        if (SysExCodec::parseFunction78 (m, words))
            require (words.words.getSize() == words.count * 2 && words.count <= 1024);

        if (SysExCodec::parseFunction7B (m, words))
            require (words.words.getSize() == words.count * 4 && words.count <= 256);

        if (SysExCodec::parseFunction5B (m, block))
            require (block.getSize() <= static_cast<size_t> (m.getRawDataSize()));

        if (SysExCodec::parseFunction75 (m, listData))
            require (static_cast<uint32_t> (listData.values.size()) == listData.count && listData.count <= 256);
    }

    /** The builders' messages must parse back to what was built. */
    void checkBuilders (const uint8_t* data, size_t size)
    {
        // The header below reads bytes 6 and 7 through u16, so fewer than eight would run past the
        // data.
        if (size < 8)
            return;

        // Low byte first: 34 12 reads as 0x1234.
        const auto u16 = [data] (size_t i)
        { return static_cast<uint16_t> (data[i] | (data[i + 1] << 8)); };

        juce::MidiMessage built;
        if (SysExCodec::buildFunction77 (built, data[0] & 0x7F, data[1] & 0x7F, u16 (2)))
        {
            PresetDumpHeader parsed;
            require (SysExCodec::parseFunction77 (built, parsed));
            require (parsed.bank == (data[0] & 0x7F) && parsed.slot == (data[1] & 0x7F) && parsed.wordCount == u16 (2));
        }

        ListHeader header;
        header.first = u16 (4);
        header.count = u16 (6);
        if (SysExCodec::buildFunction74 (built, header))
        {
            ListHeader parsed;
            require (SysExCodec::parseFunction74 (built, parsed));
            require (parsed.first == header.first && parsed.count == header.count);
        }

        ListData list;
        // The count, 0 to 511, is chosen independently of how many values follow, so the builder
        // also gets counts above 256 and counts that disagree with the list.
        list.count = data[0] + ((data[1] & 1) << 8);
        for (size_t i = 2; i + 1 < size && list.values.size() < 300; i += 2)
            list.values.add (u16 (i));

        if (SysExCodec::buildFunction75 (built, list))
        {
            ListData parsed;
            require (SysExCodec::parseFunction75 (built, parsed));
            require (parsed.count == list.count);

            // Values missing from the list must come back as zero and surplus ones are ignored:
            // with a count of 5 and three values, entries 3 and 4 must be 0.
            for (int i = 0; i < static_cast<int> (list.count); ++i)
                require (parsed.values[i] == (i < list.values.size() ? list.values[i] : 0));
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;

    // The model is global state that outlives this call. It is put back at the end so that one
    // input cannot affect the next; a return added in between must restore it too.
    const auto savedModel = SysExCodec::currentModel.load();
    SysExCodec::currentModel = data[0];

    const auto requestFunction = requestFunctions[data[1] % std::size (requestFunctions)];
    const bool repairChecksums = (data[2] & 1) != 0;
    const auto* body = data + 3;
    const auto bodySize = size - 3;

    {
        SysExTransaction transaction (3000);

        // A parameter request carries a request id; the others are built as the editor builds them.
        switch (requestFunction)
        {
            // The shift drops the repair option's bit, leaving 0 to 127. The next three cases use
            // the whole byte, so there bit 0 is both option and argument.
            case 0x03:
                SysExCodec::buildFunction03 (transaction, data[2] >> 1, 5, 0);
                break;
            case 0x19:
                SysExCodec::buildFunction19 (transaction, data[2]);
                break;
            case 0x1A:
                SysExCodec::buildFunction1A (transaction, 1, data[2]);
                break;
            case 0x1F:
                SysExCodec::buildFunction1F (transaction, data[2]);
                break;
            default:
            {
                // Only function 0x01 sends these 17 bytes; the others get a length of 0 and an
                // empty payload.
                const uint8_t payload[17] = { static_cast<uint8_t> (data[2] & 0x7F), 0 };
                SysExCodec::buildFrame (transaction.request, requestFunction, payload,
                                        requestFunction == 0x01 ? 17 : 0, data[0]);
                break;
            }
        }

        for (const auto& message : cutIntoMessages (body, bodySize, repairChecksums))
        {
            // With no request waiting, no message may count as a reply.
            require (! ReplyMatcher::evaluate (message, nullptr).matches);
            ReplyMatcher::matchReply (message, &transaction);
            parseEachMessage (message);
        }

        PresetDump preset;
        CabDump cab;
        LargeCabDump largeCab;
        ListReply list;

        // The assemblers run once all messages have been offered to the transaction, and all three
        // run whichever request was built, so they also see transactions meant for another
        // function.
        if (SysExCodec::parseFunction03 (transaction, preset))
            require (preset.words.getSize() == preset.wordCount * 2u);

        SysExCodec::parseFunction19Reply (transaction, cab);
        SysExCodec::parseFunction1AReply (transaction, largeCab);

        if (SysExCodec::parseFunction1FReply (transaction, list))
            require (static_cast<uint32_t> (list.values.size()) == list.header.count);
    }

    // This reader takes the raw body, uncut and without repaired checksums even when that option
    // is set.
    ListReply stored;
    if (SysExCodec::parseFunction74Stream (body, bodySize, stored))
        require (static_cast<uint32_t> (stored.values.size()) == stored.header.count);

    checkBuilders (body, bodySize);

    SysExCodec::currentModel = savedModel;
    return 0;
}
