/*
 * Builds the requests and messages of the unit's preset, cabinet and list transfers, and turns the
 * replies back into blocks of words. A builder picks the payload layout by model, frames it and,
 * for a request, sets how many replies complete the transaction. On the way back completeReplies
 * copies a transaction's replies, and assembleDump or ListAssembler joins what the single-message
 * parsers read, checking order, count and, for dumps, the checksum. Builders take the model from
 * currentModel, parsers from each message. The transaction parsers write their result only when
 * the whole transfer has passed.
 */
#include "comm/SysExTransfers.h"

#include "comm/SysExTransaction.h"

#include <limits>
#include <vector>

namespace SysExCodec
{
    namespace
    {
        //==============================================================================
        /** A view of one message's bytes; every read goes through the bounds checks below. */
        struct Bytes
        {
            const uint8_t* data = nullptr;
            int size = 0;

            // A message too short to have the byte reads as model 0, which falls to the layouts of
            // the earlier units.
            uint8_t model() const noexcept { return size > 4 ? data[4] : 0; }
            uint8_t function() const noexcept { return size > 5 ? data[5] : 0; }

            /** count low-first groups at offset; 0 when they do not all lie within the message. */
            uint32_t groups (int offset, int count) const noexcept { return decode7BitInt (data, size, offset, count); }
        };

        // The view borrows the message's storage, so it must not be kept longer than the message
        // itself.
        Bytes bytesOf (const juce::MidiMessage& message) noexcept
        {
            return { message.getRawData(), message.getRawDataSize() };
        }

        bool isMessageOf (Bytes m, uint8_t function) noexcept
        {
            // Six bytes are the least that reach the function byte at index 5. This says nothing
            // about the payload's length: parsers that read counted data check that with
            // payloadHolds.
            return m.data != nullptr && m.size >= 6 && m.data[0] == 0xF0 && m.data[5] == function;
        }

        constexpr bool isThirdGenerationModel (uint8_t model) noexcept
        {
            return model >= 16;
        }

        /**
            The index of the frame checksum: the payload runs from byte 6 up to it. The payload
            holds only 7-bit bytes, so the first byte with its top bit set is the closing F7 and
            the checksum sits just before it. -1 for a message without a terminator (truncated),
            whose length cannot be trusted.
        */
        int checksumIndex (Bytes m) noexcept
        {
            for (int i = 6; i < m.size; ++i)
                if (m.data[i] >= 0x80)
                    return juce::jmax (6, i - 1);

            return -1;
        }

        /** Whether count units of unitBytes each, from offset, lie within the payload. */
        bool payloadHolds (Bytes m, int offset, uint32_t count, int unitBytes) noexcept
        {
            const auto end = checksumIndex (m);
            // The end is -1 without a terminator, below the offsets used here, so a truncated
            // message is refused. The product is taken in 64 bits because the count comes from the
            // message and could wrap in 32. For example, offset 8 and end 14 hold two 3-byte units
            // (6 bytes) but not three.
            return end >= offset && static_cast<uint64_t> (count) * static_cast<uint64_t> (unitBytes) <= static_cast<uint64_t> (end - offset);
        }

        //==============================================================================
        // Field layouts, one table for model bytes 16 and above and one for the earlier units.

        struct FieldRow
        {
            // The field beside it gives an id, a byte offset from the start of the message and a
            // length in bytes. In the data messages id 0 is the count and id 1 the area of packed
            // units.
            uint8_t function;
            TransferField field;
        };

        // The tables carry no length: findTransferField walks until it meets this id, so the row
        // with it must stay last and new rows go above it.
        constexpr uint32_t endOfTable = 0xFFFFFFFF;

        // The length of a data area sets the most units one message may hold: 3072 / 3 = 1024
        // preset words, 1280 / 5 = 256 cabinet words, 768 / 3 = 256 list values.
        constexpr FieldRow thirdGenerationFields[] = {
            { functionPresetHeader, { 0, 6, 1 } },
            { functionPresetHeader, { 1, 7, 1 } },
            { functionPresetHeader, { 2, 8, 3 } },
            { functionPresetData, { 0, 6, 2 } },
            { functionPresetData, { 1, 8, 3072 } },
            { functionCabData, { 0, 6, 2 } },
            { functionCabData, { 1, 8, 1280 } },
            { functionListData, { 0, 6, 2 } },
            { functionListData, { 1, 8, 768 } },
            { 0, { endOfTable, endOfTable, endOfTable } }
        };

        // Smaller messages than above: 192 / 3 = 64 preset words or list values and 160 / 5 = 32
        // cabinet words. The word count of the preset header has two 7-bit groups here, so it ends
        // at 16383.
        constexpr FieldRow earlierGenerationFields[] = {
            { functionPresetHeader, { 0, 6, 1 } },
            { functionPresetHeader, { 1, 7, 1 } },
            { functionPresetHeader, { 2, 8, 2 } },
            { functionPresetData, { 0, 6, 2 } },
            { functionPresetData, { 1, 8, 192 } },
            { functionCabData, { 0, 6, 2 } },
            { functionCabData, { 1, 8, 160 } },
            { functionListData, { 0, 6, 2 } },
            { functionListData, { 1, 8, 192 } },
            { 0, { endOfTable, endOfTable, endOfTable } }
        };

        /** Message bytes per unit of a data message's words or values. */
        int bytesPerUnit (uint8_t function) noexcept
        {
            // Seven bits travel in each byte, so a 16-bit word needs three bytes (21 bits) and a
            // 32-bit word five (35 bits). The 0 for other functions is tested in
            // maxUnitsPerDataMessage before it divides.
            switch (function)
            {
                case functionPresetData:
                case functionListData:
                    return 3; // word triples
                case functionCabData:
                case functionLargeCabData:
                    return 5; // 32-bit groups
                default:
                    return 0;
            }
        }

        //==============================================================================
        /** Reads a data message's count and checks it against the field and the message. */
        std::optional<uint32_t> checkedDataCount (Bytes m, uint8_t function)
        {
            const auto countField = findTransferField (function, 0, m.model());
            const auto dataField = findTransferField (function, 1, m.model());

            // Large cabinet data has no rows in either table and would always end here, which is
            // why parseLargeWords reads its count itself.
            if (! countField || ! dataField)
                return std::nullopt;

            const auto count = m.groups (static_cast<int> (countField->offset), static_cast<int> (countField->length));

            // Two limits: the count may not exceed a full message of that model (64 words in a
            // preset message of an earlier unit), and the bytes received must really hold that
            // many units. Once both are met, the callers allocate and read count units without
            // further checks.
            if (count > maxUnitsPerDataMessage (function, m.model()) || ! payloadHolds (m, static_cast<int> (dataField->offset), count, bytesPerUnit (function)))
                return std::nullopt;

            return count;
        }

        /** Writes word as wordBytes little-endian bytes at out. */
        void storeLittleEndian (uint8_t* out, uint32_t word, int wordBytes) noexcept
        {
            // Lowest byte first whatever the host's byte order: 0x1234 in two bytes is stored as
            // 34 12. xorOfWords relies on the same order.
            for (int b = 0; b < wordBytes; ++b)
                out[b] = static_cast<uint8_t> ((word >> (8 * b)) & 0xFF);
        }

        /** XOR of the block's whole words of wordBytes (2 or 4) bytes, read little-endian. */
        uint32_t xorOfWords (const juce::MemoryBlock& block, int wordBytes) noexcept
        {
            const auto* bytes = static_cast<const uint8_t*> (block.getData());
            // The division leaves out a trailing part of a word; assembleDump has compared the
            // size with the announced count before it calls this.
            const auto whole = block.getSize() / static_cast<size_t> (wordBytes);
            uint32_t result = 0;

            for (size_t i = 0; i < whole; ++i)
            {
                uint32_t word = 0;
                // Goes from the last byte of the word down to the first, so 34 12 becomes 0x1234.
                // If the next word is 78 56, the result is 0x1234 ^ 0x5678 = 0x444C.
                for (int b = wordBytes - 1; b >= 0; --b)
                    word = (word << 8) | bytes[i * static_cast<size_t> (wordBytes) + static_cast<size_t> (b)];

                result ^= word;
            }

            return result;
        }

        //==============================================================================
        // Single-message parsers on raw bytes, shared by the MIDI message overloads and the stream walk.

        bool parseWords16 (Bytes m, WordBlock& out)
        {
            if (! isMessageOf (m, functionPresetData))
                return false;

            const auto count = checkedDataCount (m, functionPresetData);
            if (! count)
                return false;

            // Filled apart and moved into out at the end, so a refused message leaves out as it
            // was. The other data parsers below work the same way.
            WordBlock result;
            result.count = *count;
            result.words.setSize (*count * 2);
            auto* out16 = static_cast<uint8_t*> (result.words.getData());

            // The count takes bytes 6 and 7, so word 0 starts at byte 8 and word 1 at byte 11.
            // Each three bytes read become two bytes written.
            for (uint32_t i = 0; i < *count; ++i)
                storeLittleEndian (out16 + 2 * i, decodeWordTriple (m.data + 8 + 3 * i), 2);

            out = std::move (result);
            return true;
        }

        bool parseWords32 (Bytes m, WordBlock& out)
        {
            if (! isMessageOf (m, functionCabData))
                return false;

            const auto count = checkedDataCount (m, functionCabData);
            if (! count)
                return false;

            WordBlock result;
            result.count = *count;
            result.words.setSize (*count * 4);
            auto* out32 = static_cast<uint8_t*> (result.words.getData());

            // Word 0 starts at byte 8 and word 1 at byte 13. Five bytes become four, so a full
            // message of 256 words shrinks from 1280 bytes to 1024.
            for (uint32_t i = 0; i < *count; ++i)
                storeLittleEndian (out32 + 4 * i, m.groups (static_cast<int> (8 + 5 * i), 5), 4);

            out = std::move (result);
            return true;
        }

        bool parseLargeWords (Bytes m, juce::MemoryBlock& words)
        {
            if (! isMessageOf (m, functionLargeCabData))
                return false;

            // No table row limits this family. Two groups can announce up to 16383 words, and
            // payloadHolds alone ties that number to the bytes present before any memory is taken
            // for it.
            const auto count = m.groups (6, 2);
            if (! payloadHolds (m, 8, count, bytesPerUnit (functionLargeCabData)))
                return false;

            juce::MemoryBlock result (count * 4);
            auto* out32 = static_cast<uint8_t*> (result.getData());

            for (uint32_t i = 0; i < count; ++i)
                storeLittleEndian (out32 + 4 * i, m.groups (static_cast<int> (8 + 5 * i), 5), 4);

            words = std::move (result);
            return true;
        }

        bool parsePresetHeader (Bytes m, PresetDumpHeader& out)
        {
            if (! isMessageOf (m, functionPresetHeader))
                return false;

            uint32_t fields[3] = {};
            // Ids 0, 1 and 2 are the bank, the slot and the word count. The table decides whether
            // the count is read from two groups or three; an id without a row would leave its
            // field at 0.
            for (uint32_t id = 0; id < 3; ++id)
                if (const auto f = findTransferField (functionPresetHeader, id, m.model()))
                    fields[id] = m.groups (static_cast<int> (f->offset), static_cast<int> (f->length));

            out.bank = static_cast<uint16_t> (fields[0]);
            out.slot = static_cast<uint16_t> (fields[1]);
            // Three groups can carry 21 bits, of which the low 16 are kept.
            out.wordCount = static_cast<uint16_t> (fields[2] & 0xFFFF);
            return true;
        }

        bool parseCabHeader (Bytes m, CabDumpHeader& out)
        {
            if (! isMessageOf (m, functionCabHeader))
                return false;

            const auto model = m.model();

            if (model >= 6 && model <= 8)
            {
                // Models 6 to 8 send the high group first, the reverse of what groups reads, so
                // the two bytes are joined by hand: 1 and 5 give (1 << 7) | 5 = 133.
                // buildFunction19 splits the number in the same order.
                out.number = (m.groups (6, 1) << 7) | m.groups (7, 1);
                out.wordCount = m.groups (8, 2);
            }
            else if (! isThirdGenerationModel (model))
            {
                // The number is a single byte here, 0 to 127, so the word count starts one byte
                // earlier than in the other two layouts.
                out.number = m.groups (6, 1);
                out.wordCount = m.groups (7, 2);
            }
            else
            {
                // Low group first: the number 133 arrives as 5 and 1.
                out.number = m.groups (6, 2);
                out.wordCount = m.groups (8, 2);
            }

            return true;
        }

        bool parseLargeCabHeader (Bytes m, LargeCabHeader& out)
        {
            if (! isMessageOf (m, functionLargeCabHeader))
                return false;

            // Three fields of one, two and three groups fill bytes 6 to 11, the same for every
            // model.
            out.field0 = m.groups (6, 1);
            out.field1 = m.groups (7, 2);
            out.wordCount = m.groups (9, 3);
            return true;
        }

        bool parseListHeader (Bytes m, ListHeader& out)
        {
            if (! isMessageOf (m, functionListHeader))
                return false;

            ListHeader result;
            result.first = static_cast<uint16_t> (m.groups (6, 2));
            result.count = static_cast<uint16_t> (m.groups (8, 2));

            // The flags byte belongs to the earlier units alone. For models from 16 on, the flag
            // members keep the values a new ListHeader has, and buildFunction74 leaves the byte
            // out as well.
            if (! isThirdGenerationModel (m.model()))
            {
                const auto flags = static_cast<uint8_t> (m.groups (10, 1));
                result.flagsByte = flags;
                result.flag0 = flags & 1;
                result.flag1 = (flags >> 1) & 1;
                result.flag2 = (flags >> 2) & 1;
                // Bits 4 to 6 move down to 0 to 2 while bit 3 stays where it is. Flags of 0x5B
                // give flag0 = 1, flag1 = 1, flag2 = 0 and upper = 5 | 8 = 13.
                result.upper = static_cast<uint8_t> ((flags >> 4) | (flags & 8));
            }

            out = result;
            return true;
        }

        bool parseListValues (Bytes m, ListData& out)
        {
            if (! isMessageOf (m, functionListData))
                return false;

            const auto count = checkedDataCount (m, functionListData);
            if (! count)
                return false;

            ListData result;
            result.count = *count;
            result.values.ensureStorageAllocated (static_cast<int> (*count));

            for (uint32_t i = 0; i < *count; ++i)
                result.values.add (decodeWordTriple (m.data + 8 + 3 * i));

            out = std::move (result);
            return true;
        }

        //==============================================================================
        /** A dump family as its assembler sees it. */
        struct DumpFamily
        {
            // The function codes of the family's three kinds of message; assembleDump sorts the
            // replies by comparing their function byte with these.
            uint8_t header, data, end;
            int wordBytes;      // 2 or 4
            int checksumGroups; // 3 (21 bits) or 5 (32 bits), at byte 6 of the end message
            bool skipsAcks;     // the unit may acknowledge among the replies of the cabinet families
        };

        // Without skipsAcks an acknowledgement among the replies is an unknown message to
        // assembleDump, and the preset dump is refused.
        constexpr DumpFamily presetFamily{ functionPresetHeader, functionPresetData, functionPresetEnd, 2, 3, false };
        constexpr DumpFamily cabFamily{ functionCabHeader, functionCabData, functionCabEnd, 4, 5, true };
        constexpr DumpFamily largeCabFamily{ functionLargeCabHeader, functionLargeCabData, functionLargeCabEnd, 4, 5, true };

        /** What an assembler takes from the header; the family fills it. */
        struct DumpHeaderFields
        {
            // a and b are the bank and slot of a preset, the number and 0 for a cabinet, and
            // field0 and field1 for a large cabinet.
            uint32_t a = 0, b = 0, wordCount = 0;
        };

        bool parseDumpHeader (const DumpFamily& family, Bytes m, DumpHeaderFields& out)
        {
            if (family.header == functionPresetHeader)
            {
                PresetDumpHeader h;
                if (! parsePresetHeader (m, h))
                    return false;
                out = { h.bank, h.slot, h.wordCount };
                return true;
            }

            if (family.header == functionCabHeader)
            {
                CabDumpHeader h;
                if (! parseCabHeader (m, h))
                    return false;
                out = { h.number, 0, h.wordCount };
                return true;
            }

            // The large cabinet family is what remains after the two tests above, so a further
            // family needs its own branch before this point.
            LargeCabHeader h;
            if (! parseLargeCabHeader (m, h))
                return false;
            out = { h.field0, h.field1, h.wordCount };
            return true;
        }

        bool appendDumpData (const DumpFamily& family, Bytes m, juce::MemoryBlock& words)
        {
            // Both of these parsers fill a WordBlock, while the large cabinet's fills a plain
            // memory block. Words are joined in the order of arrival, since nothing read from a
            // data message tells its position in the dump.
            if (family.data == functionPresetData || family.data == functionCabData)
            {
                WordBlock block;
                if (! (family.data == functionPresetData ? parseWords16 (m, block) : parseWords32 (m, block)))
                    return false;
                words.append (block.words.getData(), block.words.getSize());
                return true;
            }

            juce::MemoryBlock block;
            if (! parseLargeWords (m, block))
                return false;
            words.append (block.getData(), block.getSize());
            return true;
        }

        uint8_t requestFunctionOf (const SysExTransaction& transaction) noexcept
        {
            const auto& request = transaction.request;
            // A request that was never filled in is still the two bytes F0 F7 from the
            // constructor. It gives 0 here, and the callers take that as a request that is not
            // theirs.
            if (request.getRawDataSize() < 6 || request.getRawData()[0] != 0xF0)
                return 0;

            return request.getRawData()[5];
        }

        /** Copies the replies, checking first that they are exactly as many as expected. */
        std::optional<std::vector<juce::MidiMessage>> completeReplies (const SysExTransaction& transaction)
        {
            const auto count = transaction.getNumResponses();
            // A transaction that ended early, by time-out for example, has fewer replies than
            // expected and is refused here, whatever its status says. If none were expected and
            // none came, the list is empty and the assemblers refuse it for want of a header.
            if (count < 0 || static_cast<uint32_t> (count) != transaction.getExpectedCount())
                return std::nullopt;

            std::vector<juce::MidiMessage> replies;
            replies.reserve (static_cast<size_t> (count));

            for (unsigned int i = 0; i < static_cast<unsigned int> (count); ++i)
            {
                juce::MidiMessage reply;
                if (! transaction.getResponse (reply, i))
                    return std::nullopt;
                replies.push_back (reply);
            }

            return replies;
        }

        /**
            Walks the replies of a dump: data before the header is emptied by it, as the unit may
            resend; an acknowledgement is passed over in the cabinet families; the end message
            must come last and carry its whole checksum. The words must be as many as announced
            and XOR to the checksum.
        */
        bool assembleDump (const DumpFamily& family, const std::vector<juce::MidiMessage>& replies,
                           DumpHeaderFields& header, juce::MemoryBlock& words)
        {
            bool headerSeen = false;
            bool endSeen = false;
            uint32_t checksum = 0;
            juce::MemoryBlock collected;

            for (const auto& reply : replies)
            {
                const auto m = bytesOf (reply);
                if (m.size < 6 || m.data[0] != 0xF0)
                    return false;

                const auto fn = m.function();

                // Tested before endSeen, so an acknowledgement may also come after the end
                // message. It has still been counted by completeReplies, which compares the number
                // of all replies.
                if (fn == functionAck && family.skipsAcks)
                    continue;

                if (endSeen)
                    return false; // nothing of the dump may follow its end

                if (fn == family.header)
                {
                    // A second header refuses the whole dump, so that the words of two dumps are
                    // never joined into one.
                    if (headerSeen || ! parseDumpHeader (family, m, header))
                        return false;

                    headerSeen = true;
                    collected.reset();
                }
                else if (fn == family.data)
                {
                    // Data ahead of the header is a stray message of another dump: the replies are not one dump.
                    if (! headerSeen || ! appendDumpData (family, m, collected))
                        return false;
                }
                else if (fn == family.end)
                {
                    // groups checks only against the end of the message and could take the frame
                    // checksum for one of these bytes, so the payload itself must hold all three
                    // or five groups.
                    if (! headerSeen || ! payloadHolds (m, 6, static_cast<uint32_t> (family.checksumGroups), 1))
                        return false;

                    checksum = m.groups (6, family.checksumGroups);
                    endSeen = true;
                }
                else
                {
                    return false;
                }
            }

            if (! headerSeen || ! endSeen)
                return false;

            // A lost data message shows up here: a preset header announcing 2048 words needs
            // exactly 4096 bytes, and 4032 would mean that 32 words are absent.
            if (collected.getSize() != static_cast<size_t> (header.wordCount) * static_cast<size_t> (family.wordBytes))
                return false;

            // Compared in full: the XOR of 16-bit words never sets a bit above 15, so a preset
            // checksum with one of its upper five bits set does not match.
            if (xorOfWords (collected, family.wordBytes) != checksum)
                return false;

            // The words are handed over only now, but header may have been filled before a
            // refusal. The callers therefore pass a local header and copy from it after success.
            words = std::move (collected);
            return true;
        }

        /** Walks list messages: the header, the values of every data message, the end. */
        class ListAssembler
        {
        public:
            bool add (Bytes m)
            {
                // One list: its header first and once, its data, then at most one end message with
                // nothing after it. A second list in the same stream is not this list's data.
                if (m.size < 6 || m.data[0] != 0xF0 || endSeen)
                    return false;

                switch (m.function())
                {
                    case functionListHeader:
                        if (headerSeen)
                            return false;

                        // The flag takes the parser's result, so a header that could not be read
                        // does not open the list to data.
                        headerSeen = parseListHeader (m, reply.header);
                        return headerSeen;

                    case functionListData:
                    {
                        if (! headerSeen)
                            return false;

                        ListData data;
                        if (! parseListValues (m, data))
                            return false;

                        // A list may be spread over several data messages; their values are
                        // appended in the order of arrival, and finish checks the total.
                        for (const auto v : data.values)
                            reply.values.add (v);

                        return true;
                    }

                    case functionListEnd:
                        // An end message ahead of the header is refused and also closes the list,
                        // so each later call to add fails too.
                        endSeen = true;
                        return headerSeen;

                    default:
                        return false;
                }
            }

            // Call once, after the last add, because the collected reply is moved out. The end
            // message is not asked for: a list with its header and the right number of values
            // passes without one.
            bool finish (ListReply& out)
            {
                // Compared in full: a 16-bit comparison would let a list of 65536 extra values pass.
                if (! headerSeen || static_cast<uint32_t> (reply.values.size()) != reply.header.count)
                    return false;

                out = std::move (reply);
                return true;
            }

        private:
            ListReply reply;
            bool headerSeen = false;
            bool endSeen = false;
        };

        /**
            The model byte the builders write: the frame keeps it to 7 bits, and the layout must be
            chosen for the byte that goes on the wire, or the unit would read another layout.
        */
        uint8_t wireModel() noexcept
        {
            // A stored 0x83 goes out as 3. Unmasked it would be 131, which counts as 16 or above
            // and would choose the wrong layout.
            return static_cast<uint8_t> (currentModel.load() & 0x7F);
        }

        void buildRequest (SysExTransaction& transaction, int function, const uint8_t* payload, int length, uint32_t expectedCount)
        {
            // To be called before queueing, as request has no lock of its own. The count set with
            // it is used twice: addResponse completes the transaction on it, and completeReplies
            // compares the replies with it.
            buildFrame (transaction.request, function, payload, length, wireModel());
            transaction.setExpectedCount (expectedCount);
        }
    } // namespace

    //==============================================================================
    uint32_t presetDumpReplyCount (uint8_t model) noexcept
    {
        struct ModelCount
        {
            uint8_t model;
            uint32_t count;
        };

        // Each count includes the header and the end message, so 34 leaves 32 data messages, 66
        // leaves 64, 18 leaves 16, 10 leaves 8 and 6 leaves 4.
        static constexpr ModelCount counts[] = {
            { 3, 34 }, { 5, 34 }, { 6, 66 }, { 7, 66 }, { 8, 66 }, { 10, 34 }, { 16, 18 }, { 17, 10 }, { 18, 10 }, { 20, 6 }, { 21, 6 }
        };

        for (const auto& row : counts)
            if (row.model == model)
                return row.count;

        // An unknown model gets a count that no real dump reaches. addResponse then does not
        // complete the transaction, and completeReplies refuses whatever has arrived.
        return 0xFFFFFFFF;
    }

    uint32_t cabDumpReplyCount (uint8_t model) noexcept
    {
        // Header and end take two of these, which leaves up to 8 data messages of 256 words or 64
        // of 32 words: 2048 words either way.
        return (model >= 16 && model <= 18) ? 10 : 66;
    }

    std::optional<TransferField> findTransferField (uint8_t function, uint32_t fieldId, uint8_t model) noexcept
    {
        // The builders and the parsers both look up their layout here, so a changed row moves both
        // sides together.
        const auto* row = isThirdGenerationModel (model) ? thirdGenerationFields : earlierGenerationFields;

        for (; row->field.fieldId != endOfTable; ++row)
            if (row->function == function && row->field.fieldId == fieldId)
                return row->field;

        return std::nullopt;
    }

    uint32_t maxUnitsPerDataMessage (uint8_t function, uint8_t model) noexcept
    {
        const auto perUnit = bytesPerUnit (function);
        const auto field = findTransferField (function, 1, model);

        // Large cabinet data has a unit size but no row, so it gives 0 as well; here 0 means that
        // no limit is known, not that the message must be empty.
        if (perUnit == 0 || ! field)
            return 0;

        return field->length / static_cast<uint32_t> (perUnit);
    }

    //==============================================================================
    void buildFunction03 (SysExTransaction& transaction, uint32_t bank, uint32_t slot, uint32_t third)
    {
        const auto model = wireModel();
        const uint8_t payload[3] = { static_cast<uint8_t> (bank & 0x7F), static_cast<uint8_t> (slot & 0x7F),
                                     static_cast<uint8_t> (third & 0x7F) };

        // The third byte is sent to models from 16 on; the earlier units get the bank and slot
        // alone.
        buildRequest (transaction, functionPresetDumpRequest, payload, isThirdGenerationModel (model) ? 3 : 2,
                      presetDumpReplyCount (model));
    }

    void buildFunction19 (SysExTransaction& transaction, uint32_t number)
    {
        const auto model = wireModel();
        uint8_t payload[2] = {};
        int length = 2;

        if (model >= 6 && model <= 8)
        {
            // High group first for models 6 to 8: the number 133 goes out as 1 and 5, as
            // parseCabHeader reads it back.
            payload[0] = static_cast<uint8_t> ((number >> 7) & 0x7F);
            payload[1] = static_cast<uint8_t> (number & 0x7F);
        }
        else if (! isThirdGenerationModel (model))
        {
            // One byte is all these units take, so the mask keeps the low seven bits of the
            // number.
            payload[0] = static_cast<uint8_t> (number & 0x7F);
            length = 1;
        }
        else
        {
            // The low group goes first here, so 133 is sent as 5 and 1. Two groups have room for
            // numbers up to 16383.
            encode7BitInt (number, payload, 2);
        }

        buildRequest (transaction, functionCabDumpRequest, payload, length, cabDumpReplyCount (model));
    }

    void buildFunction1A (SysExTransaction& transaction, uint32_t a, uint32_t b)
    {
        uint8_t payload[3] = { static_cast<uint8_t> (a & 0x7F), 0, 0 };
        encode7BitInt (b, payload + 1, 2);
        // Three replies are the least assembleDump can accept for a dump with words: the header,
        // one data message and the end.
        buildRequest (transaction, functionLargeCabDumpRequest, payload, 3, 3);
    }

    void buildFunction1F (SysExTransaction& transaction, uint32_t n)
    {
        uint8_t payload[2] = {};
        encode7BitInt (n, payload, 2);
        // The three replies are the header, one data message and the end, so the list can hold at
        // most what fits one data message: 256 values from model 16 on, 64 before.
        buildRequest (transaction, functionListRequest, payload, 2, 3);
    }

    //==============================================================================
    bool buildFunction77 (juce::MidiMessage& out, uint16_t bank, uint16_t slot, uint16_t wordCount)
    {
        const auto model = wireModel();
        const auto countField = findTransferField (functionPresetHeader, 2, model);
        // Both tables have this row, so the 3 is only a fallback.
        const auto groups = countField ? static_cast<int> (countField->length) : 3;

        // Two groups hold 14 bits, so from 16384 words on the count would be cut and the message
        // is refused. Three groups hold every 16-bit count, and the test is skipped.
        if (groups < 3 && wordCount >= (1u << (7 * groups)))
            return false;

        uint8_t payload[5] = { static_cast<uint8_t> (bank & 0x7F), static_cast<uint8_t> (slot & 0x7F) };
        encode7BitInt (wordCount, payload + 2, groups);
        buildFrame (out, functionPresetHeader, payload, 2 + groups, model);
        return true;
    }

    bool buildFunction74 (juce::MidiMessage& out, const ListHeader& header)
    {
        // Both fields travel as two 7-bit groups, so 0x3FFF (16383) is the largest value that
        // arrives whole. Anything above is refused before out is touched.
        if (header.first > 0x3FFF || header.count > 0x3FFF)
            return false;

        const auto model = wireModel();
        uint8_t payload[5] = {};
        encode7BitInt (header.first, payload, 2);
        encode7BitInt (header.count, payload + 2, 2);
        payload[4] = static_cast<uint8_t> (header.flagsByte & 0x7F);

        // The fifth byte is the flags, which only the earlier units have; four bytes leave it out.
        buildFrame (out, functionListHeader, payload, isThirdGenerationModel (model) ? 4 : 5, model);
        return true;
    }

    bool buildFunction75 (juce::MidiMessage& out, const ListData& data)
    {
        const auto model = wireModel();
        // Keeps the message within the size parseListValues accepts for this model, and keeps the
        // payload size computed below small: 256 values need 2 + 768 = 770 bytes.
        if (data.count > maxUnitsPerDataMessage (functionListData, model))
            return false;

        const auto count = static_cast<int> (data.count);
        std::vector<uint8_t> payload (static_cast<size_t> (2 + 3 * count));
        encode7BitInt (data.count, payload.data(), 2);

        // count decides the length of the message, not the number of values present. With a count
        // of 3 and two values, the third triple is written as 0.
        for (int i = 0; i < count; ++i)
            encodeWordTriple (i < data.values.size() ? data.values.getUnchecked (i) : uint16_t (0),
                              payload.data() + 2 + 3 * i);

        buildFrame (out, functionListData, payload.data(), static_cast<int> (payload.size()), model);
        return true;
    }

    //==============================================================================
    bool parseFunction77 (const juce::MidiMessage& message, PresetDumpHeader& out)
    {
        return parsePresetHeader (bytesOf (message), out);
    }
    bool parseFunction78 (const juce::MidiMessage& message, WordBlock& out)
    {
        return parseWords16 (bytesOf (message), out);
    }
    bool parseFunction7A (const juce::MidiMessage& message, CabDumpHeader& out)
    {
        return parseCabHeader (bytesOf (message), out);
    }
    bool parseFunction7B (const juce::MidiMessage& message, WordBlock& out)
    {
        return parseWords32 (bytesOf (message), out);
    }
    bool parseFunction5A (const juce::MidiMessage& message, LargeCabHeader& out)
    {
        return parseLargeCabHeader (bytesOf (message), out);
    }
    bool parseFunction5B (const juce::MidiMessage& message, juce::MemoryBlock& words)
    {
        return parseLargeWords (bytesOf (message), words);
    }
    bool parseFunction74 (const juce::MidiMessage& message, ListHeader& out)
    {
        return parseListHeader (bytesOf (message), out);
    }
    bool parseFunction75 (const juce::MidiMessage& message, ListData& out)
    {
        return parseListValues (bytesOf (message), out);
    }

    bool parseFunction79 (const juce::MidiMessage& message, uint32_t& checksum)
    {
        const auto m = bytesOf (message);
        if (! isMessageOf (m, functionPresetEnd))
            return false;

        // Hands on the checksum as sent, three groups or 21 bits. Comparing it with the words is
        // done in assembleDump, where the whole dump is at hand.
        checksum = m.groups (6, 3);
        return true;
    }

    bool parseFunction67 (const juce::MidiMessage& message, IrDumpHeader& out)
    {
        const auto m = bytesOf (message);
        if (! isMessageOf (m, functionIrDumpHeader))
            return false;

        if (isThirdGenerationModel (m.model()))
        {
            // The middle group is the last one sent.
            out.first = 0;
            // Bytes 6, 7 and 8 hold the high, low and middle groups: 1, 2 and 3 give (1 << 14) |
            // (3 << 7) | 2 = 16770. A message that ends before byte 8 counts as 0 words, so that
            // no number is made from part of the groups.
            out.wordCount = m.size < 9 ? 0 : (m.groups (6, 1) << 14) | (m.groups (8, 1) << 7) | m.groups (7, 1);
        }
        else
        {
            // The earlier layout has a one-byte field first and then the count in two groups, low
            // group first.
            out.first = static_cast<uint16_t> (m.groups (6, 1));
            out.wordCount = m.groups (7, 2);
        }

        return true;
    }

    bool parseFunction51 (const juce::MidiMessage& message, uint32_t& count)
    {
        const auto m = bytesOf (message);
        // The function code itself depends on the generation, so the model is read before the
        // message is tested. For a message too short to have a model byte that gives 0, and
        // isMessageOf then refuses it.
        const auto function = isThirdGenerationModel (m.model()) ? functionBackupHeader : functionEarlyBackupHeader;

        if (! isMessageOf (m, function))
            return false;

        count = m.groups (6, 3);
        return true;
    }

    bool parseFunction46 (const juce::MidiMessage& message, uint8_t& first, uint8_t& second)
    {
        const auto m = bytesOf (message);
        if (! isMessageOf (m, functionCollection))
            return false;

        first = static_cast<uint8_t> (m.groups (6, 1));
        second = static_cast<uint8_t> (m.groups (7, 1));
        return true;
    }

    //==============================================================================
    bool parseFunction03 (const SysExTransaction& transaction, PresetDump& out)
    {
        // The replies are read only as the answer to this kind of request, so a transaction handed
        // to the wrong parser is refused before anything is copied.
        if (requestFunctionOf (transaction) != functionPresetDumpRequest)
            return false;

        const auto replies = completeReplies (transaction);
        DumpHeaderFields header;
        juce::MemoryBlock words;

        // The test of replies must come first, since the optional may not be dereferenced when it
        // is empty.
        if (! replies || ! assembleDump (presetFamily, *replies, header, words))
            return false;

        out.bank = header.a;
        out.slot = header.b;
        out.wordCount = header.wordCount;
        out.words = std::move (words);
        return true;
    }

    bool parseFunction19Reply (const SysExTransaction& transaction, CabDump& out)
    {
        const auto request = requestFunctionOf (transaction);
        // A store request is accepted besides the dump request; its replies must then form the
        // same complete dump.
        if (request != functionCabDumpRequest && request != functionCabStore)
            return false;

        const auto replies = completeReplies (transaction);
        DumpHeaderFields header;
        juce::MemoryBlock words;

        if (! replies || ! assembleDump (cabFamily, *replies, header, words))
            return false;

        // Of the header only the number is passed on. The word count needs no field of its own, as
        // assembleDump has made sure that words holds exactly four bytes for each word announced.
        out.number = header.a;
        out.words = std::move (words);
        return true;
    }

    bool parseFunction1AReply (const SysExTransaction& transaction, LargeCabDump& out)
    {
        const auto request = requestFunctionOf (transaction);
        // A store request is accepted here as well as in parseFunction19Reply. The function codes
        // of the replies then decide which of the two parsers can read them.
        if (request != functionLargeCabDumpRequest && request != functionCabStore)
            return false;

        const auto replies = completeReplies (transaction);
        DumpHeaderFields header;
        juce::MemoryBlock words;

        if (! replies || ! assembleDump (largeCabFamily, *replies, header, words))
            return false;

        out.field0 = header.a;
        out.field1 = header.b;
        out.words = std::move (words);
        return true;
    }

    bool parseFunction1FReply (const SysExTransaction& transaction, ListReply& out)
    {
        if (requestFunctionOf (transaction) != functionListRequest)
            return false;

        const auto replies = completeReplies (transaction);
        if (! replies)
            return false;

        ListAssembler assembler;
        // One message that does not fit ends the whole parse, and out is written only by finish.
        for (const auto& reply : *replies)
            if (! assembler.add (bytesOf (reply)))
                return false;

        return assembler.finish (out);
    }

    bool parseFunction74Stream (const void* bytes, size_t size, ListReply& out)
    {
        SysExStreamSplitter splitter;
        if (! initStreamSplitter (splitter, bytes, size, modelAny))
            return false;

        ListAssembler assembler;
        juce::MemoryBlock message;

        while (nextStreamMessage (splitter, message))
        {
            // The view keeps its size as an int, so a larger block is refused before the cast
            // could change its length. The view points into message, which therefore must not be
            // emptied until add has returned.
            if (message.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()) || ! assembler.add ({ static_cast<const uint8_t*> (message.getData()), static_cast<int> (message.getSize()) }))
                return false;

            // Each message starts from an empty block, so no bytes of the one just added remain in
            // it.
            message.reset();
        }

        // Reached when the splitter gives no more messages. An empty stream or one that breaks off
        // in the middle of the list fails here, for want of a header or of values.
        return assembler.finish (out);
    }
} // namespace SysExCodec
