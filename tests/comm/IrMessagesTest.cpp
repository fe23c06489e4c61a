/*
 * Sends IR images through the SysEx builders and back through the parsers, and checks that damaged
 * or mixed runs are refused. Test words become an image, a builder turns it into a run of header,
 * data messages and footer, and splitRun takes the run apart for inspection or damage before
 * joinRun and a parser put it together again. Three families occur, told apart by the header's
 * function byte: standard (0x7A), full-length (0x5A) and the unit's own dump (0x67). A message
 * changed by hand needs refreshChecksum, or its frame checksum fails before the check under test
 * is reached.
 */
#include "comm/IrMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
    // A linear congruential sequence modulo 2^32. The same seed gives the same words on every run,
    // so a failure can be repeated; seed 1 starts with 1664525 + 1013904223 = 1015568748.
    std::vector<uint32_t> makeWords (size_t count, uint32_t seed = 1)
    {
        std::vector<uint32_t> words (count);
        uint32_t x = seed;

        for (auto& w : words)
        {
            x = x * 1664525u + 1013904223u;
            w = x;
        }

        return words;
    }

    juce::MemoryBlock asBlock (const std::vector<uint32_t>& words)
    {
        juce::MemoryBlock block (words.size() * 4);

        // Words are stored through writeWord, so the bytes have the order IrImage defines and not
        // simply that of the host.
        for (size_t i = 0; i < words.size(); ++i)
            IrImage::writeWord (static_cast<uint8_t*> (block.getData()), i, words[i]);

        return block;
    }

    /** The messages of a run, each from F0 to F7. */
    std::vector<std::vector<uint8_t>> splitRun (const juce::MemoryBlock& run)
    {
        std::vector<std::vector<uint8_t>> messages;
        const auto* bytes = static_cast<const uint8_t*> (run.getData());

        for (size_t i = 0; i < run.getSize(); ++i)
        {
            // Payload bytes stay below 0x80, so F0 can only be the start of a message. The run has
            // to begin with one, because the push below needs a message to add to.
            if (bytes[i] == 0xF0)
                messages.emplace_back();

            messages.back().push_back (bytes[i]);
        }

        return messages;
    }

    juce::MemoryBlock joinRun (const std::vector<std::vector<uint8_t>>& messages)
    {
        juce::MemoryBlock run;

        for (const auto& m : messages)
            run.append (m.data(), m.size());

        return run;
    }

    void refreshChecksum (std::vector<uint8_t>& message)
    {
        // The checksum stands just before the closing F7 and covers everything ahead of it, from
        // F0 on. In a ten-byte message the bytes 0 to 7 are summed and the result goes to byte 8.
        // The message must already have its F7 and a place for the checksum.
        message[message.size() - 2] = SysExCodec::checksum (message.data(), (int) message.size() - 2);
    }

    FirmwareVersionRecord deviceOf (uint8_t model, uint32_t major)
    {
        FirmwareVersionRecord device;
        device.model = model;
        device.major = major;
        return device;
    }

    // The counts from which standard slots are worked out: user slots begin at 2048, and the
    // scratchpad's at 2048 + 1024 = 3072.
    SysInfoRecord ostraCounts()
    {
        SysInfoRecord counts;
        counts.field1 = 2048;
        counts.field2 = 1024;
        return counts;
    }

    uint32_t standardHeaderSlot (const std::vector<uint8_t>& header)
    {
        // Two groups of seven bits, the low one first: slot 2053 travels as 5, 16, since 16 * 128
        // + 5 = 2053.
        return (uint32_t) header[6] | ((uint32_t) header[7] << 7);
    }

    bool imageEquals (const juce::MemoryBlock& image, const std::vector<uint32_t>& words)
    {
        // The sizes are compared first, so that memcmp never reads past the shorter of the two.
        return image.getSize() == words.size() * 4 && std::memcmp (image.getData(), asBlock (words).getData(), image.getSize()) == 0;
    }
} // namespace

TEST (IrMessages, aStandardImageTravelsInTheOstrasSizesAndReadsBack)
{
    const auto words = makeWords (2048);
    const auto image = asBlock (words);
    const auto modelBefore = SysExCodec::currentModel.load();

    struct Case
    {
        int destination;
        uint16_t number;
        uint32_t slot;
    };

    // Number 5 lands at 3072 + 5 in the scratchpad and at 2048 + 5 among the user cabinets.
    // Destination 7 is neither, so the number is ignored and the slot is 16383, all 14 bits set.
    for (const auto& c : { Case{ IrMessages::scratchpad, 5, 3077 }, Case{ IrMessages::userCabinet, 5, 2053 }, Case{ 7, 5, 16383 } })
    {
        juce::MemoryBlock run;
        ASSERT_TRUE (IrMessages::buildIrMessages (image.getData(), image.getSize(), c.destination, c.number,
                                                  deviceOf (18, 12), ostraCounts(), run));
        const auto messages = splitRun (run);
        // 2048 words at 256 a message make eight data messages, with a header before them and a
        // footer behind.
        ASSERT_EQ (messages.size(), 10u);
        EXPECT_EQ (messages.front().size(), 12u);
        EXPECT_EQ (messages.front()[5], 0x7A);
        EXPECT_EQ (standardHeaderSlot (messages.front()), c.slot);

        for (size_t i = 1; i <= 8; ++i)
            EXPECT_EQ (messages[i].size(), 1290u);

        EXPECT_EQ (messages.back().size(), 13u);

        juce::MemoryBlock parsed;
        EXPECT_TRUE (IrMessages::parseIrFile (run.getData(), run.getSize(), parsed));
        EXPECT_TRUE (imageEquals (parsed, words));
    }

    // The builders frame for the model they are given and leave the process-wide model byte alone.
    EXPECT_EQ (SysExCodec::currentModel.load(), modelBefore);
}

TEST (IrMessages, aShortImageFillsItsLastDataMessageWithZeros)
{
    // 2040 is 7 * 256 + 248, so the eighth data message is only partly used.
    const auto words = makeWords (2040);
    const auto image = asBlock (words);
    juce::MemoryBlock run;
    ASSERT_TRUE (IrMessages::buildIrMessages (image.getData(), image.getSize(), IrMessages::userCabinet, 1, deviceOf (18, 12),
                                              ostraCounts(), run));
    const auto messages = splitRun (run);
    ASSERT_EQ (messages.size(), 10u);
    const auto& last = messages[8];
    ASSERT_EQ (last.size(), 1290u);
    // The message keeps its full length but counts just its real words, which is how the parser
    // knows to drop the filling.
    EXPECT_EQ ((int) last[6] | ((int) last[7] << 7), 248);

    // The filling starts behind the eight leading bytes and 248 words of five bytes, at byte 1248,
    // and ends before the checksum.
    for (size_t i = 8 + 5 * 248; i < last.size() - 2; ++i)
        ASSERT_EQ (last[i], 0) << i;

    juce::MemoryBlock parsed;
    EXPECT_TRUE (IrMessages::parseIrFile (run.getData(), run.getSize(), parsed));
    EXPECT_TRUE (imageEquals (parsed, words));

    // Earlier units carry 32 words a message; the header's count has 14 bits, so a DeepRes image is refused.
    ASSERT_TRUE (IrMessages::buildIrMessages (image.getData(), image.getSize(), IrMessages::userCabinet, 1, deviceOf (8, 20), {}, run));
    // 2040 words at 32 a message need 63.75 messages, rounded up to 64, besides header and footer.
    EXPECT_EQ (splitRun (run).size(), 2u + 64u);
    // 8 leading bytes, 32 * 5 = 160 data bytes, the checksum and F7.
    EXPECT_EQ (splitRun (run)[1].size(), 170u);

    const auto deep = asBlock (makeWords (65536));
    EXPECT_FALSE (IrMessages::buildIrMessages (deep.getData(), deep.getSize(), 2, 1, deviceOf (18, 12), {}, run));
    EXPECT_FALSE (IrMessages::buildIrMessages (nullptr, 0, 2, 1, deviceOf (18, 12), {}, run));
    // The run still held the earlier success when these calls began; a refusal empties it, so no
    // caller can send old messages by mistake.
    EXPECT_TRUE (run.isEmpty());
}

TEST (IrMessages, aFullLengthImageTravelsWithBankAndSlot)
{
    const auto words = makeWords (65536);
    const auto image = asBlock (words);
    juce::MemoryBlock run;
    ASSERT_TRUE (IrMessages::buildLegacyIrMessages (image.getData(), image.getSize(), 18, 5, 1000, run));

    const auto messages = splitRun (run);
    // 65536 / 256 = 256 data messages, with header and footer.
    ASSERT_EQ (messages.size(), 258u);
    const std::vector<uint8_t> header (messages.front().begin() + 6, messages.front().end() - 2);
    // Bank 5, then slot 1000 as 104 + 7 * 128, then the word count in three groups: 4 * 16384 =
    // 65536. The third group is what lets this family carry a length that the standard header
    // cannot.
    EXPECT_EQ (header, (std::vector<uint8_t>{ 5, 104, 7, 0, 0, 4 }));
    EXPECT_EQ (messages[1].size(), 1290u);

    juce::MemoryBlock parsed;
    EXPECT_TRUE (IrMessages::parseIrFile (run.getData(), run.getSize(), parsed));
    EXPECT_TRUE (imageEquals (parsed, words));
    EXPECT_FALSE (IrMessages::buildLegacyIrMessages (nullptr, 0, 18, 5, 1000, run));
}

TEST (IrMessages, onlyAWholeVerifiedRunAssembles)
{
    const auto image = asBlock (makeWords (2048));
    juce::MemoryBlock built;
    ASSERT_TRUE (IrMessages::buildIrMessages (image.getData(), image.getSize(), 2, 3, deviceOf (18, 12), ostraCounts(), built));
    const auto good = splitRun (built);
    // Gets a valid checksum below, so that it is refused for being an acknowledgement and not for
    // a damaged frame.
    auto ack = std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 18, 0x64, 0x7B, 0x00, 0, 0xF7 };
    refreshChecksum (ack);

    struct Case
    {
        const char* what;
        // Damages a copy of the good run in place. Where the frame checksum is refreshed
        // afterwards, a later check has to find the fault, such as the footer's XOR over all
        // words.
        std::function<void (std::vector<std::vector<uint8_t>>&)> change;
    };

    const Case cases[] = {
        { "a changed data byte fails the footer's check", [] (auto& m)
          { m[3][20] ^= 1; refreshChecksum (m[3]); } },
        { "a wrong frame checksum", [] (auto& m)
          { m[3].back() = 0xF7; m[3][m[3].size() - 2] ^= 1; } },
        { "no footer", [] (auto& m)
          { m.pop_back(); } },
        { "no header", [] (auto& m)
          { m.erase (m.begin()); } },
        { "two headers", [] (auto& m)
          { m.insert (m.begin() + 1, m.front()); } },
        { "two footers", [] (auto& m)
          { m.push_back (m.back()); } },
        { "a data message after the footer", [] (auto& m)
          { m.push_back (m[1]); } },
        { "a missing data message", [] (auto& m)
          { m.erase (m.begin() + 4); } },
        { "a repeated data message", [] (auto& m)
          { m.insert (m.begin() + 4, m[4]); } },
        { "an acknowledgement among them", [ack] (auto& m)
          { m.insert (m.begin() + 2, ack); } },
        { "a header announcing another count", [] (auto& m)
          { m[0][8] = 1; refreshChecksum (m[0]); } },
        { "a truncated last message", [] (auto& m)
          { m.back().pop_back(); } },
        { "a full-length header before standard data", [] (auto& m)
          {
              // Well formed in itself and announcing the right count, 16 * 128 = 2048 words. Only
              // the mix of a full-length header with standard data messages is wrong.
              m[0] = { 0xF0, 0, 1, 0x74, 18, 0x5A, 2, 3, 0, 0, 16, 0, 0, 0xF7 };
              refreshChecksum (m[0]);
          } },
    };

    juce::MemoryBlock parsed;
    // The unchanged run has to parse, or the refusals below would prove nothing about the single
    // changes.
    ASSERT_TRUE (IrMessages::parseIrFile (built.getData(), built.getSize(), parsed));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh copy for each case, so that damage does not add up.
        auto messages = good;
        c.change (messages);
        const auto run = joinRun (messages);
        EXPECT_FALSE (IrMessages::parseIrFile (run.getData(), run.getSize(), parsed));
    }

    EXPECT_FALSE (IrMessages::parseIrFile (nullptr, 0, parsed));
    // The successful parse above had filled this block, so a failure also clears the image of an
    // earlier call.
    EXPECT_TRUE (parsed.isEmpty());
}

TEST (IrMessages, aDumpIsAssembledAndDeciphered)
{
    const IrCipher::Key key{ 11, 22, 33, 44 };
    const auto plain = makeWords (8192, 7);
    auto enciphered = plain;
    // 4096 blocks of two words cover all 8192 words from word 0, so here the name header is
    // enciphered too.
    IrCipher::encipher (enciphered.data(), 0, 4096, key);

    // Wraps a payload as the unit would: six leading bytes ending in the function, then the
    // payload, the checksum and F7. The payload must hold 7-bit values only.
    auto frame = [] (uint8_t function, std::vector<uint8_t> payload)
    {
        std::vector<uint8_t> m{ 0xF0, 0x00, 0x01, 0x74, 18, function };
        m.insert (m.end(), payload.begin(), payload.end());
        m.push_back (0);
        m.push_back (0xF7);
        refreshChecksum (m);
        return m;
    };

    auto encodeWord = [] (uint32_t w, std::vector<uint8_t>& out)
    {
        // Five groups of seven bits hold 35 bits, enough for any 32-bit word.
        uint8_t groups[5];
        SysExCodec::encode7BitInt (w, groups, 5);
        out.insert (out.end(), groups, groups + 5);
    };

    // Builds a dump by hand from header 0x67, data 0x68 and footer 0x69. The number of words must
    // be a multiple of 256, because the inner loop reads 256 words for every message without
    // looking for the end. For 8192 words the header's count is 0, 0, 64 and 32 data messages
    // follow.
    auto makeDump = [&] (const std::vector<uint32_t>& words)
    {
        std::vector<std::vector<uint8_t>> messages;
        const auto n = (uint32_t) words.size();
        // The unit sends the middle group of the count last.
        messages.push_back (frame (0x67, { (uint8_t) ((n >> 14) & 0x7F), (uint8_t) (n & 0x7F), (uint8_t) ((n >> 7) & 0x7F) }));

        for (size_t start = 0; start < words.size(); start += 256)
        {
            std::vector<uint8_t> payload{ 0, 2 }; // 256 words
            for (size_t i = start; i < start + 256; ++i)
                encodeWord (words[i], payload);
            messages.push_back (frame (0x68, payload));
        }

        std::vector<uint8_t> footer;
        // Taken over the words as they travel, so for the good dump the footer matches the
        // enciphered words and not the plain ones.
        encodeWord (IrImage::xorChecksum32 (words.data(), words.size()), footer);
        messages.push_back (frame (0x69, footer));
        return joinRun (messages);
    };

    juce::MemoryBlock image;
    const auto dump = makeDump (enciphered);
    ASSERT_TRUE (IrMessages::parseIrDump (dump.getData(), dump.getSize(), image, key));
    EXPECT_TRUE (imageEquals (image, plain));

    // A dump shorter than the enciphered block is not read, nor is a standard run.
    const auto shortDump = makeDump (makeWords (4096));
    EXPECT_FALSE (IrMessages::parseIrDump (shortDump.getData(), shortDump.getSize(), image, key));

    juce::MemoryBlock standard;
    const auto standardImage = asBlock (makeWords (8192));
    // As many words as the good dump has, so the refusal below comes from the family and not from
    // the length.
    ASSERT_TRUE (IrMessages::buildIrMessages (standardImage.getData(), standardImage.getSize(), 2, 0, deviceOf (18, 12), {}, standard));
    EXPECT_FALSE (IrMessages::parseIrDump (standard.getData(), standard.getSize(), image, key));
    // The refusal works both ways: the file parser does not return a dump's still enciphered words
    // as an image.
    EXPECT_FALSE (IrMessages::parseIrFile (dump.getData(), dump.getSize(), image));
}

TEST (IrMessages, anUploadIsRetargetedForTheConnectedUnit)
{
    const auto words = makeWords (2048);
    const auto image = asBlock (words);
    juce::MemoryBlock source;
    // Built for number 9, while the uploads below ask for 40, so a slot carried over from the
    // source would show.
    ASSERT_TRUE (IrMessages::buildIrMessages (image.getData(), image.getSize(), 2, 9, deviceOf (18, 12), ostraCounts(), source));

    struct Case
    {
        const char* what;
        FirmwareVersionRecord device;
        int destination;
        uint8_t function;
        // Read according to the function: the bank byte of a full-length header, or the 14-bit
        // slot of a standard one.
        uint32_t bankOrSlot;
    };

    // Model 16 changes family at firmware 22: 21 still gets a standard header with slot 2048 + 40,
    // while 22 gets a bank, 2 for user and 5 for the scratchpad. The bit 0x40 added to the major
    // version does not turn that choice back.
    const Case cases[] = {
        { "an Ostra takes the standard family at its user slot", deviceOf (18, 12), 2, 0x7A, 2048 + 40 },
        { "an Ostra's scratchpad", deviceOf (18, 12), 1, 0x7A, 3072 + 40 },
        { "model 16 from firmware 22, user bank", deviceOf (16, 22), 2, 0x5A, 2 },
        { "model 16 from firmware 22, scratchpad", deviceOf (16, 22 | 0x40), 1, 0x5A, 5 },
        { "model 16 before firmware 22", deviceOf (16, 21), 2, 0x7A, 2048 + 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock messages;
        ASSERT_TRUE (IrMessages::buildIrUpload (source.getData(), source.getSize(), c.destination, 40, c.device, ostraCounts(), messages));
        const auto header = splitRun (messages).front();
        EXPECT_EQ (header[5], c.function);
        EXPECT_EQ (c.function == 0x5A ? (uint32_t) header[6] : standardHeaderSlot (header), c.bankOrSlot);

        juce::MemoryBlock parsed;
        EXPECT_TRUE (IrMessages::parseIrFile (messages.getData(), messages.getSize(), parsed));
        // Retargeting may change the header and the family, but the image words have to arrive
        // unchanged.
        EXPECT_TRUE (imageEquals (parsed, words));
    }

    // A full-length source keeps its family: bank and slot from the number.
    const auto deep = asBlock (makeWords (65536));
    juce::MemoryBlock deepSource, messages;
    ASSERT_TRUE (IrMessages::buildLegacyIrMessages (deep.getData(), deep.getSize(), 18, 2, 1, deepSource));
    // The number splits at 1024 slots a bank: 2055 is bank 2, slot 7. The source was made for slot
    // 1, so the 7 must come from the number.
    ASSERT_TRUE (IrMessages::buildIrUpload (deepSource.getData(), deepSource.getSize(), 2, 2 * 1024 + 7, deviceOf (18, 12), {}, messages));
    const auto header = splitRun (messages).front();
    EXPECT_EQ (header[5], 0x5A);
    EXPECT_EQ (header[6], 2);
    EXPECT_EQ (header[7], 7);

    // A header that ends right after its function byte, with no slot, count or checksum. The
    // second call passes only five bytes, so even the function is out of reach.
    const uint8_t garbage[] = { 0xF0, 0, 1, 0x74, 18, 0x7A, 0xF7 };
    EXPECT_FALSE (IrMessages::buildIrUpload (garbage, sizeof (garbage), 2, 1, deviceOf (18, 12), {}, messages));
    EXPECT_FALSE (IrMessages::buildIrUpload (garbage, 5, 2, 1, deviceOf (18, 12), {}, messages));
}

TEST (IrMessages, detectIrFormatTellsTheFamiliesApart)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        bool isIr;
        // The flag is changed only when the data tells the length. A dump header and unrecognised
        // data leave it at true, so callers have to give it a value first.
        bool fullLength; // starts true
    };

    std::vector<uint8_t> irFile (176, 0);
    std::vector<uint8_t> deepIrFile (176, 0);
    // Word 16 holds the length in this layout and lies in bytes 64 to 67. That is why 67 bytes of
    // other data are too few to be taken for it.
    IrImage::writeWord (deepIrFile.data(), 16, 65536);

    const Case cases[] = {
        { "standard header", { 0xF0, 0, 1, 0x74, 18, 0x7A }, true, false },
        { "full-length header", { 0xF0, 0, 1, 0x74, 18, 0x5A }, true, true },
        { "a dump header leaves the flag", { 0xF0, 0, 1, 0x74, 18, 0x67 }, true, true },
        { "five bytes", { 0xF0, 0, 1, 0x74, 18 }, false, true },
        { "67 bytes of other data", std::vector<uint8_t> (67, 1), false, true },
        { "an .ir layout", irFile, true, false },
        { "a full-length .ir layout", deepIrFile, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool fullLength = true;
        EXPECT_EQ (IrMessages::detectIrFormat (c.data.data(), c.data.size(), fullLength), c.isIr);
        EXPECT_EQ (fullLength, c.fullLength);
    }
}
