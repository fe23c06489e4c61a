/*
 * Turns runs of SysEx messages into IR images and images back into such runs. A run is one header
 * that announces a word count, data messages in order and a footer holding the XOR of the words.
 * Reading splits the input into frames, checks each one and passes it to a handler, which feeds a
 * Run that enforces this order. Building writes the same three parts, in a layout chosen by the
 * unit's model. An upload joins both: the source is read completely before a new run is built for
 * the target unit.
 */
#include "comm/IrMessages.h"

#include "comm/SysExTransfers.h"

#include <vector>

namespace IrMessages
{
    namespace
    {
        constexpr uint8_t standardHeader = SysExCodec::functionCabHeader;
        constexpr uint8_t standardData = SysExCodec::functionCabData;
        constexpr uint8_t standardFooter = SysExCodec::functionCabEnd;
        constexpr uint8_t fullLengthHeader = SysExCodec::functionLargeCabHeader;
        constexpr uint8_t fullLengthData = SysExCodec::functionLargeCabData;
        constexpr uint8_t fullLengthFooter = SysExCodec::functionLargeCabEnd;
        constexpr uint8_t dumpHeader = SysExCodec::functionIrDumpHeader;
        constexpr uint8_t dumpData = 0x68;
        constexpr uint8_t dumpFooter = 0x69;
        // SysEx data bytes carry 7 bits, so a 32-bit word needs five of them (35 bits); four would
        // hold only 28.
        constexpr int wordGroups = 5;

        // The minimum of 6 bytes also covers the model at byte 4 and the function at byte 5, so
        // callers may read both after a true result.
        bool beginsWithHeader (const uint8_t* bytes, size_t size) noexcept
        {
            return bytes != nullptr && size >= 6 && bytes[0] == 0xF0 && bytes[1] == SysExCodec::manufacturerId[0] && bytes[2] == SysExCodec::manufacturerId[1] && bytes[3] == SysExCodec::manufacturerId[2];
        }

        /** A whole frame: header, an F7 last and the checksum before it. */
        bool isWholeFrame (const juce::MemoryBlock& message) noexcept
        {
            const auto* bytes = static_cast<const uint8_t*> (message.getData());
            const auto size = (int) message.getSize();

            // Eight bytes is a frame without payload: F0, three for the manufacturer, model,
            // function, checksum and F7. The test also keeps the indexes below from going
            // negative.
            if (size < 8 || ! beginsWithHeader (bytes, (size_t) size) || bytes[size - 1] != 0xF7)
                return false;

            // Covers everything from F0 up to the byte before the checksum, the same span over
            // which appendFrame computes it.
            return SysExCodec::checksum (bytes, size - 2) == bytes[size - 2];
        }

        juce::MidiMessage asMidi (const juce::MemoryBlock& message)
        {
            return juce::MidiMessage (message.getData(), (int) message.getSize(), 0.0);
        }

        // The footer's payload starts at byte 6, right after the function, and is a single word in
        // five groups.
        uint32_t footerChecksum (const juce::MemoryBlock& message) noexcept
        {
            return SysExCodec::decode7BitInt (static_cast<const uint8_t*> (message.getData()), (int) message.getSize(), 6, wordGroups);
        }

        // Must agree with the sum made in appendFooter: little-endian words, with bytes after the
        // last whole word left out.
        uint32_t xorOfImage (const juce::MemoryBlock& image) noexcept
        {
            const auto* bytes = static_cast<const uint8_t*> (image.getData());
            uint32_t result = 0;

            for (size_t i = 0; i < image.getSize() / 4; ++i)
                result ^= IrImage::readWord (bytes, i);

            return result;
        }

        /** The state of one run being assembled: header, data in order, footer, nothing after. */
        struct Run
        {
            // The caller's block, filled directly. Its size serves as the count of words received
            // so far, so it must be empty when the run starts.
            juce::MemoryBlock& image;
            bool headerSeen = false;
            bool footerSeen = false;
            // Ties data and footer to the header that opened the run, so that a standard header
            // cannot be continued by full-length data.
            uint8_t family = 0; // the header's function
            uint32_t count = 0;

            // Accepts one header per run. The announced count is checked here because it then
            // limits how far appendWords lets the image grow.
            bool startHeader (uint8_t function, uint32_t announced)
            {
                if (headerSeen || announced == 0 || announced > maxImageWords)
                    return false;

                headerSeen = true;
                family = function;
                count = announced;
                return true;
            }

            bool appendWords (uint8_t headerFunction, const void* words, size_t bytes)
            {
                if (! headerSeen || footerSeen || family != headerFunction)
                    return false;

                // Checked before appending, so the image never exceeds what was announced. With
                // 2048 announced and 2040 present, 8 more words pass and 9 end the run.
                if (image.getSize() / 4 + bytes / 4 > count)
                    return false;

                image.append (words, bytes);
                return true;
            }

            // Compares the length as well as the checksum, because XOR alone would not notice a
            // missing word of zeros.
            bool finish (uint8_t headerFunction, const juce::MemoryBlock& message)
            {
                if (! headerSeen || footerSeen || family != headerFunction)
                    return false;

                footerSeen = true;
                return image.getSize() / 4 == count && xorOfImage (image) == footerChecksum (message);
            }

            // Catches input that simply stops: without a footer no message was wrong, yet the
            // image is incomplete.
            bool isWhole() const noexcept { return headerSeen && footerSeen && ! image.isEmpty(); }
        };

        /** Walks the messages of data; messageHandler (run, function, message) answers whether each is good. */
        template <typename Handler>
        bool assemble (const void* data, size_t size, juce::MemoryBlock& image, Handler&& messageHandler)
        {
            image.reset();

            if (data == nullptr || size == 0)
                return false;

            const auto* bytes = static_cast<const uint8_t*> (data);
            // The model comes from the first message and is handed to the splitter. Input too
            // short to have one passes 0.
            const auto model = size >= 6 ? bytes[4] : (uint8_t) 0;

            SysExStreamSplitter splitter;
            if (! SysExCodec::initStreamSplitter (splitter, data, size, model))
                return false;

            Run run{ image };
            juce::MemoryBlock message;

            for (;;)
            {
                message.reset();

                if (! SysExCodec::nextStreamMessage (splitter, message))
                    break;

                // One damaged frame, or any message after the footer, rejects the whole input
                // instead of being skipped.
                if (! isWholeFrame (message) || run.footerSeen)
                    return false;

                const auto function = static_cast<const uint8_t*> (message.getData())[5];

                if (! messageHandler (run, function, message))
                    return false;
            }

            return run.isWhole();
        }

        // Accepts both forms of an IR file. In each case the parser runs first, so the run is
        // changed only by a message that could be read; the run itself refuses a mixture of the
        // two forms.
        bool handleStandardOrFullLength (Run& run, uint8_t function, const juce::MemoryBlock& message)
        {
            const auto midi = asMidi (message);

            switch (function)
            {
                case fullLengthHeader:
                {
                    LargeCabHeader header;
                    return SysExCodec::parseFunction5A (midi, header) && run.startHeader (function, header.wordCount);
                }
                case standardHeader:
                {
                    CabDumpHeader header;
                    return SysExCodec::parseFunction7A (midi, header) && run.startHeader (function, header.wordCount);
                }
                // Data cases pass the function of the header they belong to, not their own, since
                // that is what the run remembers as its family.
                case fullLengthData:
                {
                    juce::MemoryBlock words;
                    return SysExCodec::parseFunction5B (midi, words) && run.appendWords (fullLengthHeader, words.getData(), words.getSize());
                }
                case standardData:
                {
                    WordBlock block;
                    return SysExCodec::parseFunction7B (midi, block) && run.appendWords (standardHeader, block.words.getData(), block.words.getSize());
                }
                case fullLengthFooter:
                    return run.finish (fullLengthHeader, message);
                case standardFooter:
                    return run.finish (standardHeader, message);
                // Any other function ends the run, so a file with unrelated messages in between is
                // refused.
                default:
                    return false;
            }
        }

        // Works like the handler for files but accepts only the dump's three functions. The
        // indexes into the message are valid because assemble has already checked the frame.
        bool handleDump (Run& run, uint8_t function, const juce::MemoryBlock& message)
        {
            const auto* bytes = static_cast<const uint8_t*> (message.getData());
            const auto size = (int) message.getSize();
            const auto model = bytes[4];

            switch (function)
            {
                case dumpHeader:
                {
                    IrDumpHeader header;
                    return SysExCodec::parseFunction67 (asMidi (message), header) && run.startHeader (function, header.wordCount);
                }
                case dumpData:
                {
                    // Laid out as the standard data message of the same model.
                    const auto countField = SysExCodec::findTransferField (standardData, 0, model);
                    const auto wordsField = SysExCodec::findTransferField (standardData, 1, model);

                    if (! countField || ! wordsField)
                        return false;

                    const auto count = SysExCodec::decode7BitInt (bytes, size, (int) countField->offset, (int) countField->length);

                    // The count comes from the message, so it is held to the model's limit before
                    // it sets the size of the buffer and the length of the loop.
                    if (count > SysExCodec::maxUnitsPerDataMessage (standardData, model))
                        return false;

                    std::vector<uint8_t> words ((size_t) count * 4);

                    // Word i starts 5 * i bytes into the field, so word 3 is read from offset +
                    // 15. It is stored as little-endian bytes, the form the image uses.
                    for (uint32_t i = 0; i < count; ++i)
                        IrImage::writeWord (words.data(), i,
                                            SysExCodec::decode7BitInt (bytes, size, (int) (wordsField->offset + wordGroups * i), wordGroups));

                    return run.appendWords (dumpHeader, words.data(), words.size());
                }
                case dumpFooter:
                    return run.finish (dumpHeader, message);
                default:
                    return false;
            }
        }

        // Adds one complete frame to what is already there. The extra 8 bytes are six in front and
        // two behind: with a payload of 5, the frame has 13 bytes, the checksum at index 11 and F7
        // at index 12.
        void appendFrame (juce::MemoryBlock& messages, uint8_t model, uint8_t function, const uint8_t* payload, size_t length)
        {
            std::vector<uint8_t> frame (length + 8);
            frame[0] = 0xF0;
            frame[1] = SysExCodec::manufacturerId[0];
            frame[2] = SysExCodec::manufacturerId[1];
            frame[3] = SysExCodec::manufacturerId[2];
            frame[4] = (uint8_t) (model & 0x7F);
            frame[5] = function;

            for (size_t i = 0; i < length; ++i)
                frame[6 + i] = (uint8_t) (payload[i] & 0x7F);

            frame[6 + length] = SysExCodec::checksum (frame.data(), (int) (6 + length));
            frame[7 + length] = 0xF7;
            messages.append (frame.data(), frame.size());
        }

        // Sums the image's own words, not the payloads sent, so zeros that fill up a data message
        // do not enter into it.
        void appendFooter (juce::MemoryBlock& messages, uint8_t model, uint8_t function, const uint8_t* words, size_t n)
        {
            uint32_t checksum = 0;

            for (size_t i = 0; i < n; ++i)
                checksum ^= IrImage::readWord (words, i);

            uint8_t payload[wordGroups];
            SysExCodec::encode7BitInt (checksum, payload, wordGroups);
            appendFrame (messages, model, function, payload, wordGroups);
        }

        // Decides both how the scratchpad's base is found and how the standard header is laid out.
        bool isThirdGeneration (uint8_t model) noexcept
        {
            return model >= 16;
        }

        // Turns a destination and a number into the slot written in the standard header. The base
        // matters only for the scratchpad; the other destinations ignore it. A model without a
        // case of its own gets slot 0.
        uint16_t slotFor (uint8_t model, int destination, uint16_t number, const FirmwareVersionRecord& device,
                          const SysInfoRecord& counts) noexcept
        {
            // Bit 0x40 is cleared so that it does not disturb the version comparisons: 0x54 counts
            // as 20, like 0x14.
            const auto major = device.major & ~0x40u;
            uint16_t base = 0;

            if (isThirdGeneration (model))
                base = (uint16_t) (counts.field1 + counts.field2);
            else if (model == 6 || model == 7)
                base = major < 20 ? (uint16_t) 512 : counts.field2;
            else if (model == 8)
                base = counts.field2;
            else if (model == 3)
                base = major < 20 ? (uint16_t) 100 : counts.field2;

            const auto scratch = (uint16_t) (base + number);

            switch (model)
            {
                case 16:
                case 17:
                case 18:
                    // User cabinets start at 2048 here, so number 5 becomes slot 2053. Other
                    // destinations get 16383, the largest value the header's 14-bit slot can
                    // carry.
                    return destination == scratchpad ? scratch : destination == userCabinet ? (uint16_t) (number + 2048)
                                                                                            : (uint16_t) 16383;
                case 20:
                case 21:
                    return destination == scratchpad ? scratch : (destination == userCabinet || destination == 3) ? number
                                                                                                                  : (uint16_t) 16383;
                case 6:
                case 7:
                case 8:
                    return destination == scratchpad ? scratch : destination == userCabinet ? number
                                                                                            : (uint16_t) 16383;
                case 3:
                    // This model's slot has a single 7-bit byte, so 127 is its largest value, as
                    // 16383 is for the two-byte slots above.
                    return destination == scratchpad ? scratch : destination == userCabinet ? (uint16_t) (number & 255)
                                                                                            : (uint16_t) 127;
                default:
                    return 0;
            }
        }

        // Writes the slot in the form the model expects, followed by the word count in two groups.
        // The slot takes two bytes on models 6 to 8 and from 16 up, and one byte otherwise.
        void appendStandardHeader (juce::MemoryBlock& messages, uint8_t model, uint16_t slot, uint32_t n)
        {
            uint8_t payload[4] = {};
            size_t length = 4;

            if (isThirdGeneration (model))
            {
                SysExCodec::encode7BitInt (slot & 0x3FFFu, payload, 2);
                SysExCodec::encode7BitInt (n & 0x3FFFu, payload + 2, 2);
            }
            else if (model >= 6 && model <= 8)
            {
                // The upper group goes first on these models: slot 515 is written as 4, then 3.
                // The full-length header built below puts its lower group first.
                payload[0] = (uint8_t) ((slot >> 7) & 0x7F);
                payload[1] = (uint8_t) (slot & 0x7F);
                SysExCodec::encode7BitInt (n & 0x3FFFu, payload + 2, 2);
            }
            else
            {
                // With one slot byte the count moves up to index 1 and the payload is 3 bytes
                // long.
                payload[0] = (uint8_t) (slot & 0x7F);
                SysExCodec::encode7BitInt (n & 0x3FFFu, payload + 1, 2);
                length = 3;
            }

            appendFrame (messages, model, standardHeader, payload, length);
        }
    } // namespace

    //==============================================================================
    bool parseIrFile (const void* data, size_t size, juce::MemoryBlock& image)
    {
        return assemble (data, size, image, handleStandardOrFullLength);
    }

    // The footer's checksum is verified over the words as sent, before they are deciphered, so it
    // says nothing about whether the key was right.
    bool parseIrDump (const void* data, size_t size, juce::MemoryBlock& image, const IrCipher::Key& key)
    {
        if (! assemble (data, size, image, handleDump))
            return false;

        // A dump shorter than the block the unit enciphers cannot be read back whole.
        if (image.getSize() < (size_t) IrImage::dumpWords * 4)
            return false;

        // 8192 words make 4096 blocks, starting at word 0, so the name and type are deciphered
        // along with the samples. Words beyond these stay as received.
        IrCipher::decipher (image, 0, (size_t) IrImage::dumpWords / 2, key);
        return true;
    }

    // Writes the full-length form: 256 words per data message and a last one only as long as
    // needed. The source is read as little-endian bytes and needs no alignment; bytes after the
    // last whole word are ignored. On false the messages are empty, whatever they held before.
    bool buildLegacyIrMessages (const void* words, size_t sizeInBytes, uint8_t model, uint32_t bank, uint32_t slot,
                                juce::MemoryBlock& messages)
    {
        messages.reset();
        const auto n = sizeInBytes / 4;

        if (words == nullptr || n == 0 || n > maxImageWords)
            return false;

        const auto* bytes = static_cast<const uint8_t*> (words);
        // Slot and count go out with the lowest 7 bits first. A count of 2048 becomes 0, 16, 0 and
        // one of 65536 becomes 0, 0, 4, which is why it takes three groups.
        const uint8_t header[6] = { (uint8_t) (bank & 0x7F), (uint8_t) (slot & 0x7F), (uint8_t) ((slot >> 7) & 0x7F),
                                    (uint8_t) (n & 0x7F), (uint8_t) ((n >> 7) & 0x7F), (uint8_t) ((n >> 14) & 0x7F) };
        appendFrame (messages, model, fullLengthHeader, header, sizeof (header));

        // Sized for a full message, 2 + 5 * 256 = 1282 bytes, and reused; the length given to
        // appendFrame keeps old words at its end from being sent.
        std::vector<uint8_t> payload (2 + wordGroups * 256);

        for (size_t start = 0; start < n; start += 256)
        {
            const auto m = juce::jmin ((size_t) 256, n - start);
            // A full block of 256 is written as 0, 2.
            payload[0] = (uint8_t) (m & 0x7F);
            payload[1] = (uint8_t) ((m >> 7) & 0x7F);

            for (size_t i = 0; i < m; ++i)
                SysExCodec::encode7BitInt (IrImage::readWord (bytes, start + i), payload.data() + 2 + wordGroups * i, wordGroups);

            appendFrame (messages, model, fullLengthData, payload.data(), 2 + wordGroups * m);
        }

        appendFooter (messages, model, fullLengthFooter, bytes, n);
        return true;
    }

    // Writes the standard form, whose field sizes and words per message depend on the model.
    // Unlike the full-length form, its data messages all have the same length. On false the
    // messages are empty.
    bool buildIrMessages (const void* words, size_t sizeInBytes, int destination, uint16_t number,
                          const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages)
    {
        messages.reset();
        const auto n = sizeInBytes / 4;

        // The header's count has 14 bits: a longer image would be announced as another length.
        if (words == nullptr || n == 0 || n > 0x3FFF)
            return false;

        const auto model = device.model;
        const auto* bytes = static_cast<const uint8_t*> (words);
        const auto countField = SysExCodec::findTransferField (standardData, 0, model);
        const auto wordsField = SysExCodec::findTransferField (standardData, 1, model);
        const auto perMessage = (size_t) SysExCodec::maxUnitsPerDataMessage (standardData, model);

        // Checked before anything is appended, so a model without this layout leaves no half-built
        // run. A perMessage of zero would also keep the loop below from ever advancing.
        if (! countField || ! wordsField || perMessage == 0)
            return false;

        appendStandardHeader (messages, model, slotFor (model, destination, number, device, counts), (uint32_t) n);

        // The words follow the count directly, so the length of the count field is where they
        // begin in the payload.
        const auto wordsAt = (size_t) countField->length;
        std::vector<uint8_t> payload (countField->length + wordsField->length);

        for (size_t start = 0; start < n; start += perMessage)
        {
            const auto m = juce::jmin (perMessage, n - start);
            // Cleared on each pass because the last block may be short: at 32 words per message,
            // 2050 words would end with a block of 2, and the other places would still hold words
            // of the block before.
            std::fill (payload.begin(), payload.end(), (uint8_t) 0);
            SysExCodec::encode7BitInt ((uint32_t) m, payload.data(), (int) countField->length);

            for (size_t i = 0; i < m; ++i)
                SysExCodec::encode7BitInt (IrImage::readWord (bytes, start + i), payload.data() + wordsAt + wordGroups * i, wordGroups);

            appendFrame (messages, model, standardData, payload.data(), payload.size());
        }

        appendFooter (messages, model, standardFooter, bytes, n);
        return true;
    }

    // Reads the source as an IR file and builds a new run for this unit, so frames and checksums
    // are made afresh and the source's own slot is not used. False when the source is not a whole,
    // valid run or the chosen builder refuses it.
    bool buildIrUpload (const void* source, size_t size, int destination, uint32_t number,
                        const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages)
    {
        messages.reset();
        juce::MemoryBlock image;

        // The size test guards the look at byte 5 further down. A null source is turned away by
        // parseIrFile.
        if (size < 6 || ! parseIrFile (source, size, image))
            return false;

        const auto* bytes = static_cast<const uint8_t*> (source);

        // Comes before the look at the source's form, so this model from version 22 on gets
        // full-length messages even for a standard source. The destination then only picks the
        // bank, 2 or 5.
        if (device.model == 16 && (device.major & ~0x40u) >= 22)
            return buildLegacyIrMessages (image.getData(), image.getSize(), 16, destination == userCabinet ? 2u : 5u,
                                          number & 0xFFFF, messages);

        // A full-length source stays full-length, and the destination plays no part. The number
        // holds bank and slot together: 2053 gives bank 2 and slot 5.
        if (bytes[5] == fullLengthHeader)
            return buildLegacyIrMessages (image.getData(), image.getSize(), device.model, (number & 0xFFFF) >> 10,
                                          number & 1023, messages);

        return buildIrMessages (image.getData(), image.getSize(), destination, (uint16_t) (number & 0xFFFF), device, counts,
                                messages);
    }

    // Looks only at the start of the data and checks neither frames nor checksums, so true does
    // not mean that parseIrFile will succeed.
    bool detectIrFormat (const void* data, size_t size, bool& fullLength)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);

        if (bytes == nullptr || size < 6)
            return false;

        // With a function other than the two header functions the result is still true and
        // fullLength keeps the caller's value, so callers should set it beforehand.
        if (beginsWithHeader (bytes, size))
        {
            if (bytes[5] == standardHeader)
                fullLength = false;
            else if (bytes[5] == fullLengthHeader)
                fullLength = true;

            return true;
        }

        // The layout of an ".ir" file: its sample count at byte 64.
        if (size < 68)
            return false;

        // Only a count of exactly 65536 is reported as full length; any other value gives false
        // here, while the function still returns true.
        fullLength = IrImage::readWord (bytes, 16) == 65536;
        return true;
    }
} // namespace IrMessages
