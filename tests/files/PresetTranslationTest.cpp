#include "files/PresetTranslatorCorva.h"

#include <gtest/gtest.h>

namespace
{
    using Corva = PresetTranslatorCorva;

    /** A valid image of the model: grid cells as given (rest empty), a record per block with counting values. */
    std::vector<uint8_t> makeImage (int model, uint16_t version, const std::vector<Corva::GridCell>& cells, const std::vector<uint16_t>& records)
    {
        Corva::Image image;
        image.dataVersion = version;
        const char name[] = "Test Tone";
        std::copy (name, name + sizeof (name) - 1, image.name.begin());
        image.body.leadingValue = 0x01020304;
        image.body.block[7] = 99;
        image.body.cells.assign ((size_t) Corva::getNumGridCells (model), {});

        for (size_t i = 0; i < cells.size(); ++i)
            image.body.cells[i] = cells[i];

        for (const auto blockId : records)
        {
            Corva::BlockRecord record;
            record.blockId = blockId;
            record.header[0] = 7;
            record.numChannels = (uint16_t) Corva::getEffectTypeInfo (model, blockId);
            record.numParameters = (uint16_t) Corva::getParameterCount (model, blockId);
            record.values.resize ((size_t) record.numChannels * record.numParameters);

            for (size_t i = 0; i < record.values.size(); ++i)
                record.values[i] = (uint16_t) (i % 5);

            image.body.records.push_back (record);
        }

        return Corva::writeImage (image, model, true);
    }

    /** Packs any image of a model into that model's preset dump, as the unit would send it. */
    class DumpPacker : public Corva
    {
    public:
        DumpPacker() : Corva ({}) {}

        juce::MemoryBlock pack (const std::vector<uint8_t>& imageToPack, int model)
        {
            outputImage = imageToPack;
            outputFormat = (uint8_t) model;
            juce::MemoryBlock dump;
            packWords (dump);
            return dump;
        }
    };

    /** The image translated from the source model to the target, through the dump messages as presets travel. */
    std::optional<Corva::Image> translate (Corva& translator, const std::vector<uint8_t>& image, int source, int target)
    {
        const auto dump = DumpPacker().pack (image, source);

        if (! translator.unpackWords (dump, (uint8_t) source) || ! translator.convert (target))
            return std::nullopt;

        const auto& out = translator.getOutputImage();
        return Corva::readImage (out.data(), out.size(), target);
    }
} // namespace

TEST (PresetImages, aBlankOstraDumpIsAHeaderEightChunksAndAFooterAndReadsBack)
{
    Corva translator ({});
    ASSERT_TRUE (translator.initTemplate (18));
    ASSERT_TRUE (translator.convert (18));
    juce::MemoryBlock dump;
    translator.packWords (dump);

    int counts[3] = {};
    const auto* bytes = static_cast<const uint8_t*> (dump.getData());

    for (size_t i = 0; i + 5 < dump.getSize(); ++i)
        if (bytes[i] == 0xF0 && bytes[i + 5] >= 0x77 && bytes[i + 5] <= 0x79)
            ++counts[bytes[i + 5] - 0x77];

    EXPECT_EQ (counts[0], 1);
    EXPECT_EQ (counts[1], 8);
    EXPECT_EQ (counts[2], 1);

    Corva reader ({});
    ASSERT_TRUE (reader.unpackWords (dump, 18));
    EXPECT_EQ (reader.getImage().size(), 16384u);
    EXPECT_EQ (reader.getDumpWordCount(), 8192u);
    juce::String name;
    reader.readImageName (name);
    EXPECT_EQ (name, "EMPTY");

    // A dump without its footer, one cut inside a message, and one whose footer's XOR is wrong are not whole dumps.
    const auto footerStart = (size_t) dump.getSize() - 11;
    ASSERT_EQ (bytes[footerStart], 0xF0);
    ASSERT_EQ (bytes[footerStart + 5], 0x79);

    auto wrongXor = dump;
    auto* footer = static_cast<uint8_t*> (wrongXor.getData()) + footerStart;
    footer[6] ^= 0x01;
    footer[9] ^= 0x01; // the frame's own checksum still holds

    const std::pair<juce::MemoryBlock, PresetTranslator::TranslationError> cases[] = {
        { juce::MemoryBlock (dump.getData(), footerStart), { 5, 3 } },
        { juce::MemoryBlock (dump.getData(), footerStart - 1), { 2, 0 } },
        { wrongXor, { 3, 4 } },
    };

    for (const auto& [broken, expected] : cases)
    {
        EXPECT_FALSE (reader.unpackWords (broken, 18));
        EXPECT_EQ (reader.getError(), expected);
    }
}

TEST (PresetImages, theOlderFormatsConvertBetweenTheirSizes)
{
    Corva translator ({});
    ASSERT_TRUE (translator.initTemplate (3));
    ASSERT_TRUE (translator.convert (7));
    ASSERT_EQ (translator.getOutputImage().size(), 8192u);
    EXPECT_EQ (translator.getOutputFormat(), 7);

    const auto widened = translator.getOutputImage();
    translator.initTemplate (3);
    const auto original = translator.getImage();
    EXPECT_TRUE (std::equal (original.begin() + 2048, original.end(), widened.begin() + 4096));

    EXPECT_FALSE (translator.convert (4));
    EXPECT_FALSE (translator.convert (9));
    juce::String name;
    translator.readImageName (name);
    EXPECT_EQ (name, "EMPTY");
}

TEST (PresetTranslation, anOstraPresetGoesToTheTrioAndBackFieldByField)
{
    // Amp 1, Cab 1, Reverb 1 and the Vocoder (which the Ostra cannot hold) in a row; the controllers' record.
    const std::vector<Corva::GridCell> cells { { 58, 0 }, { 1030, 1 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 62, 1 }, { 66, 0 } };
    const auto trio = makeImage (16, 326, cells, { 2, 58, 62, 66 });
    ASSERT_FALSE (trio.empty());

    Corva translator ({});
    const auto ostra = translate (translator, trio, 16, 18);
    ASSERT_TRUE (ostra.has_value());
    EXPECT_EQ (ostra->dataVersion, 326);
    EXPECT_EQ (ostra->body.leadingValue, 0x01020304u);
    EXPECT_EQ (ostra->body.block[7], 99);
    EXPECT_EQ (ostra->body.cells[0], (Corva::GridCell { 58, 0 }));
    EXPECT_EQ (ostra->body.cells[1], (Corva::GridCell { 1024, 1 })); // shunts renumbered from 1024
    EXPECT_EQ (ostra->body.cells[6], (Corva::GridCell { 62, 1 }));
    ASSERT_EQ (ostra->body.records.size(), 4u);
    EXPECT_EQ (ostra->body.records[1].numParameters, 147); // the Ostra's amplifier numbering
    EXPECT_EQ (ostra->body.records[2].numParameters, 106);

    Corva back ({});
    std::vector<uint8_t> ostraImage = translator.getOutputImage();
    const auto again = translate (back, ostraImage, 18, 16);
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (again->body.cells[0], (Corva::GridCell { 58, 0 }));

    // The Cabinet has no map: every value comes back as it was, bar the rules' words.
    const auto original = Corva::readImage (trio.data(), trio.size(), 16);
    ASSERT_TRUE (original.has_value());
    EXPECT_EQ (again->body.records[2].values[10], original->body.records[2].values[10]);

    // Parameters the Ostra has carry their values both ways (the amplifier's type, first family id 0).
    EXPECT_EQ (again->body.records[1].values[0], original->body.records[1].values[0]);
}

TEST (PresetTranslation, blocksTheOstraCannotHoldAreRemovedAndLogged)
{
    const auto folder = juce::File::createTempFile ("translator");
    folder.createDirectory();
    const std::vector<Corva::GridCell> cells { { 134, 0 }, { 58, 1 } }; // Vocoder 1, Amp 1
    const auto trio = makeImage (16, 300, cells, { 58, 134 });

    Corva translator (folder.getFullPathName());
    const auto ostra = translate (translator, trio, 16, 18);
    ASSERT_TRUE (ostra.has_value());
    EXPECT_EQ (ostra->body.cells[0], (Corva::GridCell { 1024, 0 }));
    ASSERT_EQ (ostra->body.records.size(), 1u); // the Vocoder's record goes with it
    EXPECT_EQ (ostra->body.records[0].blockId, 58);
    EXPECT_EQ (ostra->dataVersion, 299); // the Ostra's table version beside the Trio's 300

    const auto log = folder.getChildFile ("preset_translator.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("Translating Varnex Trio preset: Test Tone")) << log;
    EXPECT_TRUE (log.contains ("- Removing ")) << log;
    EXPECT_TRUE (log.contains (": not compatible with device.")) << log;
    folder.deleteRecursively();
}

TEST (PresetTranslation, theTablesAnswerAsTheUnitsNumberThem)
{
    EXPECT_EQ (Corva::mapParameterId (20, 18, 260, 326, 7, 12), 19);   // the compressor's type
    EXPECT_EQ (Corva::mapParameterId (20, 18, 260, 326, 7, 0), 10);
    EXPECT_EQ (Corva::mapParameterId (18, 18, 298, 297, 10, 6), 10);   // the Ostra's amplifier renumbered at 298
    EXPECT_EQ (Corva::mapParameterId (18, 18, 298, 297, 10, 10), 14);
    EXPECT_EQ (Corva::mapParameterId (20, 18, 260, 326, 10, 10), -1);  // model 20 has no amplifier
    EXPECT_EQ (Corva::mapMultitapPreset (18, 20, 13), 11);
    int type = 0, subType = 0;
    Corva::mapDriveType (20, 18, 44, 0, type, subType);
    EXPECT_EQ (type, 34);
    EXPECT_EQ (subType, 2);
    int index = 0;
    EXPECT_FALSE (Corva::mapSwitchBlockIndex (false, 16, 298, 19, 18, 326, index)); // no block 202 on the Ostra
    EXPECT_EQ (Corva::getFixedParameterSpace (18), 4298);
    EXPECT_EQ (Corva::getFixedParameterSpace (17), 4226);
    EXPECT_EQ (Corva::getParameterCount (16, 206), 0);
    EXPECT_EQ (Corva::correspondingTableVersion (17, 16, 296), 269);
    EXPECT_EQ (Corva::correspondingTableVersion (18, 16, 200), 325);
}
