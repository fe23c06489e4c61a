/*
 * Checks that writing single parameter words into a packed Ostra preset dump disturbs nothing
 * else, and that two preset images can be compared with one parameter left out. Images come either
 * from makeImage, small and with counting values, or from dressedImage, a simulated preset whose
 * passed-over bytes are filled in. dumpOf turns an image into a dump, setParameterWords alters
 * that dump, and the unpacked result is compared with the original as parsed records, body bytes,
 * image bytes and separate messages. The helpers share no state, so each test builds its own
 * images and dumps.
 */
#include "files/PresetTranslatorCorva.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnitState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    using Corva = PresetTranslatorCorva;

    constexpr int ostra = Corva::ostraModel;
    // The tests use block + 1 as a block that the images from makeImage have no record of.
    constexpr uint16_t block = 66;

    /** An Ostra image whose grid holds one block, with a record of two channels of ten values from firstValue on. */
    Corva::Image makeImage (uint16_t firstValue, char initial = 'W')
    {
        Corva::Image image;
        image.dataVersion = 326;
        image.name[0] = (uint8_t) initial;
        image.name[1] = 'o';
        image.body.cells.resize ((size_t) Corva::getNumGridCells (ostra));
        image.body.cells[7] = { block, 0 };

        Corva::BlockRecord record;
        record.blockId = block;
        record.numParameters = 10;
        record.numChannels = 2;

        // Values run channel by channel: parameter p of channel c holds firstValue + 10 * c + p.
        // With firstValue 100, parameter 3 reads 103 in channel 0 and 113 in channel 1.
        for (uint16_t i = 0; i < 20; ++i)
            record.values.push_back ((uint16_t) (firstValue + i));

        image.body.records.push_back (record);
        return image;
    }

    // An empty result is reported as a failure here, but EXPECT does not stop the test, so the
    // caller still receives the empty vector.
    std::vector<uint8_t> bytesOf (const Corva::Image& image)
    {
        auto bytes = Corva::writeImage (image, ostra, true);
        EXPECT_FALSE (bytes.empty());
        return bytes;
    }

    // Joins the messages in sending order into one block, the form in which dumps are unpacked and
    // altered. The bank and slot travel in the header message.
    juce::MemoryBlock dumpOf (const std::vector<uint8_t>& image, int bank, int slot)
    {
        juce::MemoryBlock dump;

        for (const auto& message : SimulatedPresetDumps::makeDump (image, bank, slot))
            dump.append (message.getRawData(), (size_t) message.getRawDataSize());

        return dump;
    }

    // True only if the images agree in everything but the given parameter. wordsA and wordsB then
    // hold that parameter's value for each channel, in channel order.
    bool compare (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint16_t blockId, uint16_t paramId,
                  std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB)
    {
        return Corva::compareButForParameter (a.data(), a.size(), b.data(), b.size(), ostra, blockId, paramId, wordsA, wordsB);
    }
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning a vector does not allow.
    std::vector<uint8_t> imageOf (const juce::MemoryBlock& dump)
    {
        std::vector<uint8_t> image;
        EXPECT_TRUE (PresetTranslator::unpackWords (dump, ostra, image));
        return image;
    }

    // Gives the plain body whether it is stored plain or compressed, so bodies can be compared
    // offset by offset in both cases.
    std::vector<uint8_t> bodyOf (const std::vector<uint8_t>& image)
    {
        std::vector<uint8_t> body;
        EXPECT_TRUE (PresetTranslator::readImageBody (image.data(), image.size(), body));
        return body;
    }

    /**
        A full-size image of a simulated unit's preset with every byte the reader passes over made
        non-zero: the header fields between the known ones, bytes behind the records' end mark
        (counted in the body's length) and the padding behind the stored body; its CRC made good.
    */
    std::vector<uint8_t> dressedImage (bool compressed)
    {
        const SimulatedUnitState state (5);
        auto image = SimulatedPresetDumps::writeImage (state.getPreset (20), 326, compressed);
        auto body = bodyOf (image);

        // Nine non-zero bytes, 0x31 to 0x69 in steps of 7, go in before the compression and the
        // length below, so both take them in.
        for (uint8_t i = 0; i < 9; ++i)
            body.push_back ((uint8_t) (0x31 + 7 * i));

        const auto stored = compressed ? Corva::compressBody (body.data(), body.size()) : body;
        const auto bodyStart = (size_t) Corva::bodyOffset;
        // More than 16 bytes must remain behind the stored body, so that there is padding to fill
        // and the copy below stays inside the image.
        EXPECT_LT (bodyStart + stored.size() + 16, image.size());

        for (size_t i = 0; i < image.size(); ++i)
        {
            const bool unread = i == 6 || i == 7 || (i >= (size_t) (Corva::nameOffset + Corva::nameBytes) && i < (size_t) Corva::bodyLengthOffset);

            // The set top bit keeps every filler byte non-zero, while the product varies it: i = 6
            // gives 222 % 127 = 95, so 0xDF, and i = 7 gives 5, so 0x85.
            if (unread || i >= bodyStart + stored.size())
                image[i] = (uint8_t) (0x80 | (i * 37 % 127));
        }

        std::copy (stored.begin(), stored.end(), image.begin() + (std::ptrdiff_t) bodyStart);
        // The body length counts the uncompressed bytes; the compressed length is the stored size,
        // or zero for a plain body.
        Corva::writeWord (image, (size_t) Corva::bodyLengthOffset, (uint16_t) body.size());
        Corva::writeWord (image, (size_t) Corva::compressedLengthOffset, compressed ? (uint16_t) stored.size() : uint16_t (0));
        // The CRC has to come last: it is computed from the image as it stands, so changing the
        // body, padding or lengths afterwards could leave it stale.
        Corva::writeWord (image, (size_t) Corva::crcOffset, Corva::imageCrc (image.data(), image.size()));
        return image;
    }

    // Splits at 0xF7, the byte that ends a SysEx message. Data bytes inside a message stay below
    // 0x80, so it cannot appear earlier. Bytes after the last 0xF7 are dropped.
    std::vector<juce::MemoryBlock> messagesOf (const juce::MemoryBlock& dump)
    {
        std::vector<juce::MemoryBlock> messages;
        const auto* bytes = static_cast<const uint8_t*> (dump.getData());
        size_t start = 0;

        for (size_t i = 0; i < dump.getSize(); ++i)
        {
            if (bytes[i] == 0xF7)
            {
                messages.emplace_back (bytes + start, i + 1 - start);
                start = i + 1;
            }
        }

        return messages;
    }

    /** The indexes at which a and b (the same size) differ. */
    std::vector<size_t> differences (const uint8_t* a, const uint8_t* b, size_t size)
    {
        // Filled in ascending order, which lets callers take front() and back() as the first and
        // last difference.
        std::vector<size_t> found;

        for (size_t i = 0; i < size; ++i)
            if (a[i] != b[i])
                found.push_back (i);

        return found;
    }
} // namespace

TEST (PresetImageWords, aWordWrittenIntoADumpLeavesEveryByteTheReaderPassesOverAsItCame)
{
    for (const bool compressed : { false, true })
    {
        SCOPED_TRACE (compressed ? "compressed body" : "plain body");
        const auto original = dressedImage (compressed);
        const auto parsed = Corva::readImage (original.data(), original.size(), ostra);
        ASSERT_TRUE (parsed.has_value());

        // The word to be changed is channel 1, parameter 2, so the record needs at least two
        // channels and three parameters.
        const auto found = std::find_if (parsed->body.records.begin(), parsed->body.records.end(),
                                         [] (const auto& record) { return record.numChannels >= 2 && record.numParameters >= 3; });
        ASSERT_NE (found, parsed->body.records.end());
        // Skips the whole of channel 0: in a record of 10 parameters this is value 12.
        const auto index = (size_t) found->numParameters + 2;
        // XOR with a non-zero constant gives a different word whatever the old value was.
        const auto newWord = (uint16_t) (found->values[index] ^ 0x1234);

        const auto dump = dumpOf (original, 1, 9);
        auto written = dump;
        ASSERT_TRUE (Corva::setParameterWords (written, ostra, { { found->blockId, 1, 2, newWord } }));
        ASSERT_EQ (written.getSize(), dump.getSize());
        const auto changed = imageOf (written);
        ASSERT_EQ (changed.size(), original.size());

        // The parse sees just the one value changed.
        auto expected = *parsed;
        // The copy holds the record found above, so this search cannot reach the end.
        std::find_if (expected.body.records.begin(), expected.body.records.end(), [&] (const auto& record) { return record.blockId == found->blockId; })
            ->values[index] = newWord;
        const auto reread = Corva::readImage (changed.data(), changed.size(), ostra);
        ASSERT_TRUE (reread.has_value());
        EXPECT_TRUE (reread->body == expected.body);

        // The body differs in one aligned word at most, wherever it is stored.
        const auto bodyBefore = bodyOf (original), bodyAfter = bodyOf (changed);
        ASSERT_EQ (bodyBefore.size(), bodyAfter.size());
        const auto inBody = differences (bodyBefore.data(), bodyAfter.data(), bodyBefore.size());
        // Must hold before front() and back() are used below.
        ASSERT_FALSE (inBody.empty());
        EXPECT_LE (inBody.size(), 2u);
        // Halving an offset gives its word: bytes 40 and 41 are both in word 20, while 41 and 42
        // would straddle two words. A single differing byte passes too, as the other half of the
        // word may be equal.
        EXPECT_EQ (inBody.front() / 2, inBody.back() / 2);

        // Outside the stored body only the CRC (and a compressed body's length) may differ.
        const auto bodyStart = (size_t) Corva::bodyOffset;
        const auto storedBefore = (size_t) Corva::readWord (original.data(), original.size(), (size_t) Corva::compressedLengthOffset);
        const auto storedAfter = (size_t) Corva::readWord (changed.data(), changed.size(), (size_t) Corva::compressedLengthOffset);
        // A changed value can alter the compressed size, so the longer of the two stored bodies
        // sets the limit.
        const auto storedEnd = bodyStart + (compressed ? std::max (storedBefore, storedAfter) : bodyBefore.size());
        std::set<size_t> allowed { (size_t) Corva::crcOffset, (size_t) Corva::crcOffset + 1 };

        if (compressed)
            allowed.insert ({ (size_t) Corva::compressedLengthOffset, (size_t) Corva::compressedLengthOffset + 1 });
        else
            allowed.insert ({ bodyStart + inBody.front(), bodyStart + inBody.back() });

        // Inside a compressed body one new word may change many stored bytes, so only the bytes
        // around it are checked; a plain image is checked throughout.
        for (const auto at : differences (original.data(), changed.data(), original.size()))
            if (compressed ? (at < bodyStart || at >= storedEnd) : true)
            {
                EXPECT_TRUE (allowed.count (at) == 1) << "image byte " << at << " changed";
            }

        // Transport: the header and every data message without a changed word stay as they were.
        const auto before = messagesOf (dump), after = messagesOf (written);
        ASSERT_EQ (before.size(), after.size());

        if (! compressed)
        {
            constexpr size_t wordsPerMessage = 1024;
            // Message 0 is the header, so image byte 10000, which is word 5000, travels in message
            // 1 + 5000 / 1024 = 5. The last message is the footer, whose XOR follows the data.
            const std::set<size_t> touched { 1 + (size_t) Corva::crcOffset / 2 / wordsPerMessage,
                                             1 + (bodyStart + inBody.front()) / 2 / wordsPerMessage, before.size() - 1 };

            for (size_t i = 0; i < before.size(); ++i)
                if (touched.count (i) == 0)
                {
                    EXPECT_EQ (before[i], after[i]) << "message " << i;
                }
        }

        EXPECT_EQ (before.front(), after.front());
    }
}

TEST (PresetImageWords, aWordWrittenIntoADumpIsTheOneDifferenceFoundAndTheDumpKeepsItsPlace)
{
    const auto original = bytesOf (makeImage (100));
    auto dump = dumpOf (original, 2, 37);
    // Channel 1, parameter 3 is value 13 of the record, so 113 becomes 999 and channel 0 keeps
    // 103.
    ASSERT_TRUE (Corva::setParameterWords (dump, ostra, { { block, 1, 3, 999 } }));

    std::vector<uint8_t> changed;
    ASSERT_TRUE (PresetTranslator::unpackWords (dump, ostra, changed));
    std::vector<uint16_t> before, after;
    ASSERT_TRUE (compare (original, changed, block, 3, before, after));
    EXPECT_EQ (before, (std::vector<uint16_t> { 103, 113 }));
    EXPECT_EQ (after, (std::vector<uint16_t> { 103, 999 }));

    // Left out of the comparison, any other parameter shows the change as a difference.
    EXPECT_FALSE (compare (original, changed, block, 4, before, after));

    // The header still names where the dump came from.
    const auto* bytes = static_cast<const uint8_t*> (dump.getData());
    // Keeps the reads of bytes 6 and 7, the bank and slot given to dumpOf, inside the dump.
    ASSERT_GT (dump.getSize(), 8u);
    EXPECT_EQ (bytes[6], 2);
    EXPECT_EQ (bytes[7], 37);
}

TEST (PresetImageWords, anotherPresetOrAParameterTheImageLacksIsNeverTheSameButForIt)
{
    const auto image = bytesOf (makeImage (100));
    const auto renamed = bytesOf (makeImage (100, 'X'));
    // Starting at 101 shifts all twenty values, so leaving out parameter 3 cannot make the images
    // equal.
    const auto otherValue = bytesOf (makeImage (101));
    std::vector<uint16_t> wordsA, wordsB;

    EXPECT_TRUE (compare (image, image, block, 3, wordsA, wordsB));
    EXPECT_FALSE (compare (image, renamed, block, 3, wordsA, wordsB));
    EXPECT_FALSE (compare (image, otherValue, block, 3, wordsA, wordsB));
    // The record has parameters 0 to 9, so 10 is the first one outside it, and even an image
    // compared with itself fails.
    EXPECT_FALSE (compare (image, image, block, 10, wordsA, wordsB)) << "beyond the record's parameters";
    EXPECT_FALSE (compare (image, image, block + 1, 0, wordsA, wordsB)) << "no record of the block";

    // A first image without the block's values: the second's record of it is left out whole.
    auto withoutRecord = makeImage (100);
    withoutRecord.body.records.clear();
    const auto without = bytesOf (withoutRecord);
    // The two sides are not treated alike: the first image may lack the record, giving no words
    // for it, but the second must have it, as the swapped call below shows.
    ASSERT_TRUE (compare (without, image, block, 3, wordsA, wordsB));
    EXPECT_TRUE (wordsA.empty());
    EXPECT_EQ (wordsB, (std::vector<uint16_t> { 103, 113 }));
    EXPECT_FALSE (compare (image, without, block, 3, wordsA, wordsB));

    // A word for a channel, parameter or block the image lacks changes nothing.
    auto dump = dumpOf (image, 0, 5);
    const auto untouched = dump;

    // Each word misses by one step: channel 2 of channels 0 and 1, parameter 10 of 0 to 9, and the
    // block after the one held.
    for (const auto& word : { Corva::ParameterWord { block, 2, 0, 1 }, Corva::ParameterWord { block, 0, 10, 1 }, Corva::ParameterWord { block + 1, 0, 0, 1 } })
    {
        EXPECT_FALSE (Corva::setParameterWords (dump, ostra, { word }));
        EXPECT_EQ (dump, untouched);
    }

    // Half a dump has lost its footer. The word itself fits the image, so the refusal comes from
    // the cut.
    juce::MemoryBlock cut (untouched.getData(), untouched.getSize() / 2);
    EXPECT_FALSE (Corva::setParameterWords (cut, ostra, { { block, 0, 0, 1 } }));
}
