#include "files/PresetTranslatorCorva.h"
#include "sim/SimulatedPresetDumps.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Corva = PresetTranslatorCorva;

    constexpr int ostra = Corva::ostraModel;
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

        for (uint16_t i = 0; i < 20; ++i)
            record.values.push_back ((uint16_t) (firstValue + i));

        image.body.records.push_back (record);
        return image;
    }

    std::vector<uint8_t> bytesOf (const Corva::Image& image)
    {
        auto bytes = Corva::writeImage (image, ostra, true);
        EXPECT_FALSE (bytes.empty());
        return bytes;
    }

    juce::MemoryBlock dumpOf (const std::vector<uint8_t>& image, int bank, int slot)
    {
        juce::MemoryBlock dump;

        for (const auto& message : SimulatedPresetDumps::makeDump (image, bank, slot))
            dump.append (message.getRawData(), (size_t) message.getRawDataSize());

        return dump;
    }

    bool compare (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint16_t blockId, uint16_t paramId,
                  std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB)
    {
        return Corva::compareButForParameter (a.data(), a.size(), b.data(), b.size(), ostra, blockId, paramId, wordsA, wordsB);
    }
} // namespace

TEST (PresetImageWords, aWordWrittenIntoADumpIsTheOneDifferenceFoundAndTheDumpKeepsItsPlace)
{
    const auto original = bytesOf (makeImage (100));
    auto dump = dumpOf (original, 2, 37);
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
    ASSERT_GT (dump.getSize(), 8u);
    EXPECT_EQ (bytes[6], 2);
    EXPECT_EQ (bytes[7], 37);
}

TEST (PresetImageWords, anotherPresetOrAParameterTheImageLacksIsNeverTheSameButForIt)
{
    const auto image = bytesOf (makeImage (100));
    const auto renamed = bytesOf (makeImage (100, 'X'));
    const auto otherValue = bytesOf (makeImage (101));
    std::vector<uint16_t> wordsA, wordsB;

    EXPECT_TRUE (compare (image, image, block, 3, wordsA, wordsB));
    EXPECT_FALSE (compare (image, renamed, block, 3, wordsA, wordsB));
    EXPECT_FALSE (compare (image, otherValue, block, 3, wordsA, wordsB));
    EXPECT_FALSE (compare (image, image, block, 10, wordsA, wordsB)) << "beyond the record's parameters";
    EXPECT_FALSE (compare (image, image, block + 1, 0, wordsA, wordsB)) << "no record of the block";

    // A first image without the block's values: the second's record of it is left out whole.
    auto withoutRecord = makeImage (100);
    withoutRecord.body.records.clear();
    const auto without = bytesOf (withoutRecord);
    ASSERT_TRUE (compare (without, image, block, 3, wordsA, wordsB));
    EXPECT_TRUE (wordsA.empty());
    EXPECT_EQ (wordsB, (std::vector<uint16_t> { 103, 113 }));
    EXPECT_FALSE (compare (image, without, block, 3, wordsA, wordsB));

    // A word for a channel, parameter or block the image lacks changes nothing.
    auto dump = dumpOf (image, 0, 5);
    const auto untouched = dump;

    for (const auto& word : { Corva::ParameterWord { block, 2, 0, 1 }, Corva::ParameterWord { block, 0, 10, 1 }, Corva::ParameterWord { block + 1, 0, 0, 1 } })
    {
        EXPECT_FALSE (Corva::setParameterWords (dump, ostra, { word }));
        EXPECT_EQ (dump, untouched);
    }

    juce::MemoryBlock cut (untouched.getData(), untouched.getSize() / 2);
    EXPECT_FALSE (Corva::setParameterWords (cut, ostra, { { block, 0, 0, 1 } }));
}
