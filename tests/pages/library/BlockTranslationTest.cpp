/*
 * Checks how stored block dumps are converted from one device model to another, from the bare
 * translation tables up to a block file loaded into the library. The dumps are built from values
 * that count upwards, so a value read back after a conversion tells which position it came from.
 * Library conversions work in place on the dump and answer with a code: 0 means converted, 9 means
 * refused with the bytes untouched. The fixture gives its library a folder, both device tables and
 * an identity of model 18 before a test body runs, because the result is built for that identity.
 */
#include "pages/BlockFileFixtures.h"

#include "comm/SysExCodec.h"
#include "core/BlockIdFunctions.h"
#include "comm/SysExTransfers.h"
#include "files/PresetTranslatorCorva.h"
#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockFileWriter.h"
#include "pages/library/OstraBlockLibraryManager.h"
#include "support/RecordingDialogService.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
    /** The functions of the messages of a stored block dump, in order. */
    std::vector<int> functionsOf (const juce::MemoryBlock& dump)
    {
        std::vector<int> functions;
        const auto* bytes = static_cast<const uint8_t*> (dump.getData());

        // SysEx data bytes stay below 0x80, so 0xF0 can only be the start of a message. The bound
        // is written as i + 5 < size because size - 5 would wrap round for a dump shorter than
        // five bytes.
        for (size_t i = 0; i + 5 < dump.getSize(); ++i)
            if (bytes[i] == 0xF0)
                functions.push_back (bytes[i + 5]);

        return functions;
    }

    /** A dump of a block as the model sends it: values channel after channel, value i = base + i. */
    juce::MemoryBlock dumpOf (uint8_t model, uint16_t blockId, int numValues, uint16_t base = 100)
    {
        std::vector<uint16_t> values ((size_t) numValues);
        // With the default base, 600 values run from 100 to 699, well inside 16 bits.
        std::iota (values.begin(), values.end(), base);
        return OstraBlockLibraryManager::makeBlockDump (model, blockId, values);
    }

    // Decodes a dump into one flat list, channel after channel. A dump that does not parse gives
    // an empty list, so the size checks of the callers fail instead of reading stale values.
    std::vector<uint32_t> valuesOf (const juce::MemoryBlock& dump)
    {
        ListReply reply;

        if (! SysExCodec::parseFunction74Stream (dump.getData(), dump.getSize(), reply))
            return {};

        return { reply.values.begin(), reply.values.end() };
    }

    // The members depend on their order: the folder outlives the library that uses it, and the
    // dialog replacement, declared last, is undone before the recorder it refers to is destroyed.
    class BlockTranslation : public ::testing::Test
    {
    protected:
        BlockTranslation()
        {
            library.setLibraryFolder (folder.getFolder());
            library.addCompatibleDevices (OstraBlockLibraryManager::firstTable);
            library.addCompatibleDevices (OstraBlockLibraryManager::secondTable);
            library.setDeviceIdentity (18, 12, 0);
        }

        TempFolder folder;
        OstraBlockLibraryManager library;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST (BlockDump, sixHundredValuesAreRebuiltAsAHeaderThreeDataMessagesAndAnEnd)
{
    const auto dump = dumpOf (18, 62, 600);
    EXPECT_EQ (functionsOf (dump), (std::vector<int> { 0x74, 0x75, 0x75, 0x75, 0x76 }));

    ListReply reply;
    ASSERT_TRUE (SysExCodec::parseFunction74Stream (dump.getData(), dump.getSize(), reply));
    EXPECT_EQ (reply.header.first, 62);
    ASSERT_EQ (reply.values.size(), 600);
    // Counting starts at 100, so index 599 must hold 100 + 599 = 699; a message lost or taken
    // twice would shift it.
    EXPECT_EQ (reply.values[599], 699u);

    // The last data message carries the 88 values left.
    const auto* bytes = static_cast<const uint8_t*> (dump.getData());
    int dataMessages = 0;

    // The value count sits in bytes 6 and 7 of a data message, hence the wider bound of i + 7.
    for (size_t i = 0; i + 7 < dump.getSize(); ++i)
    {
        // The increment comes last in the condition, so it runs for 0x75 messages alone and the
        // body is entered at the third. The first two carry the other 512 of the 600 values.
        if (bytes[i] == 0xF0 && bytes[i + 5] == 0x75 && ++dataMessages == 3)
        {
            EXPECT_EQ (SysExCodec::decode7BitInt (bytes + i, 8, 6, 2), 88u);
        }
    }
}

TEST (PresetTranslatorBlocks, modelTablesAnswerChannelsAndParameters)
{
    EXPECT_EQ (PresetTranslatorCorva::getEffectTypeInfo (18, 46), 4);  // a Compressor has four channels
    EXPECT_EQ (PresetTranslatorCorva::getEffectTypeInfo (19, 46), 0);  // no such model
    EXPECT_EQ (PresetTranslatorCorva::getEffectTypeInfo (20, 37), 1);  // the second family's inputs have one
    EXPECT_EQ (PresetTranslatorCorva::getParameterCount (16, 206), 0); // type 60 has no record there
    EXPECT_EQ (PresetTranslatorCorva::getParameterCount (20, 1024), 0); // a shunt
    EXPECT_EQ (PresetTranslatorCorva::getParameterCount (17, 58), 144);
    EXPECT_EQ (PresetTranslatorCorva::getParameterCount (18, 58), 147);

    // The destination model comes before the source model, and the two versions follow in the same
    // order. An id without a counterpart gives -1, not 0, because 0 is itself a valid id: the
    // inputs' map below turns 5 into 0.
    EXPECT_EQ (PresetTranslatorCorva::mapParameterId (18, 16, 326, 300, 11, 42), 42);  // Cabinet: no map
    EXPECT_EQ (PresetTranslatorCorva::mapParameterId (18, 19, 326, 300, 11, 42), -1);  // invalid model
    EXPECT_EQ (PresetTranslatorCorva::mapParameterId (18, 17, 326, 320, 16, 7), 7);    // two columns, one family
    EXPECT_EQ (PresetTranslatorCorva::mapParameterId (20, 18, 260, 326, 41, 5), 0);    // the inputs' map
    EXPECT_EQ (PresetTranslatorCorva::mapParameterId (21, 18, 260, 326, 3, 4), 14);    // the Modifier's rows

    // A key source is renumbered in the same way, and -1 again stands for one that has no
    // counterpart, which can happen even between equal models, as for source 12.
    EXPECT_EQ (PresetTranslatorCorva::mapSidechainSource (20, 18, 11), 3);
    EXPECT_EQ (PresetTranslatorCorva::mapSidechainSource (17, 18, 5), -1);
    EXPECT_EQ (PresetTranslatorCorva::mapSidechainSource (18, 18, 12), -1);

    EXPECT_TRUE (PresetTranslatorCorva::canMapParameters (18, 18, 326, 313, 10));  // the same Amplifier numbering
    // Every column of the maps is carried: a renumbering (the Amplifier's at 298) or another model is mapped.
    EXPECT_TRUE (PresetTranslatorCorva::canMapParameters (18, 18, 326, 297, 10));
    EXPECT_TRUE (PresetTranslatorCorva::canMapParameters (18, 17, 326, 320, 12));
    EXPECT_FALSE (PresetTranslatorCorva::canMapParameters (18, 19, 326, 320, 12)); // not a model of the generation
    EXPECT_FALSE (PresetTranslatorCorva::canMapParameters (7, 18, 326, 320, 12));
}

TEST (PresetTranslatorBlocks, theFixesOfEachTypeApply)
{
    struct Case
    {
        const char* what;
        int destination, source;
        uint16_t destinationVersion, sourceVersion;
        int blockId, sourceCount;
        // Pairs of word index and value. Source words not listed are 0, and result words not
        // listed are not checked.
        std::vector<std::pair<int, uint16_t>> sourceWords, expectedWords;
    };

    // In the delay row 100 becomes 1000, a factor of ten; 7000 would become 70000, which does not
    // fit 16 bits, so 65530 is expected. In the two rows that cross 324/325, word 10 holds the
    // type and decides whether word 74 changes: with 50 the 3 becomes 25, with 49 it stays 3.
    const Case cases[] = {
        { "an amplifier's default word with nothing copied", 18, 18, 326, 326, 58, 0, {}, { { 144, 65534 } } },
        { "an amplifier crossing 324/325 with type 50", 18, 18, 325, 324, 58, 147, { { 10, 50 }, { 74, 3 } }, { { 74, 25 } } },
        { "an amplifier crossing with type 49", 18, 18, 325, 324, 58, 147, { { 10, 49 }, { 74, 3 } }, { { 74, 3 } } },
        { "Varnex cabinet delays and lengths", 18, 16, 326, 295, 62, 106, { { 16, 7000 }, { 17, 100 }, { 70, 5 }, { 71, 6 } },
          { { 16, 65530 }, { 17, 1000 }, { 70, 0 }, { 71, 0 } } },
        { "a Kinecab type renumbered twice", 18, 16, 326, 314, 62, 106, { { 85, 25 } }, { { 85, 28 } } },
        { "a cabinet bank of the Varnex", 18, 16, 326, 300, 62, 106, { { 0, 3 }, { 1, 5 } }, { { 0, 2 }, { 1, 4 } } },
        { "a multiplexer input the Ostra lacks", 18, 16, 326, 300, 191, 7, { { 0, 9 } }, { { 0, 0 } } },
        { "a gate's key source", 18, 17, 326, 320, 146, 19, { { 5, 5 } }, { { 5, 7 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // At least one word is allocated, so that data() points at real storage in the row whose
        // source count is 0.
        std::vector<uint16_t> source ((size_t) juce::jmax (1, c.sourceCount), 0);

        // The index is not range checked: a word listed in the table must lie below that row's
        // source count.
        for (const auto& [word, value] : c.sourceWords)
            source[(size_t) word] = value;

        // The result is sized by the destination model's own count, which can differ from the
        // source's: block 58 has 144 parameters on model 17 and 147 on model 18.
        const auto count = PresetTranslatorCorva::getParameterCount (c.destination, c.blockId);
        std::vector<uint16_t> destination ((size_t) count, 0);
        PresetTranslatorCorva::translateParameter (c.destination, c.source, c.destinationVersion, c.sourceVersion, c.blockId,
                                                   c.sourceCount, source.data(), destination.data(), count);

        for (const auto& [word, value] : c.expectedWords)
            EXPECT_EQ (destination[(size_t) word], value) << "word " << word;
    }
}

TEST_F (BlockTranslation, convertibleDumpsAreRebuiltForTheUnitAndTheOthersAreLeftAsTheyWere)
{
    struct Case
    {
        const char* what;
        uint32_t fileModel;
        int fileMajor, fileMinor;
        juce::MemoryBlock data;
        // 0 when the dump is converted, 9 when it is refused.
        int code;
        int valuesPerChannel; // of the result, when converted
        bool keepsIds = true; // the type has no map: an id keeps its value
    };

    // Eleven characters without the terminating zero, and no 0xF0 among them, so there is no
    // message to find.
    juce::MemoryBlock notADump ("plain bytes", 11);

    // The dumps hold four channels. 4 * 32 = 128 values split evenly, while 129 leave one over and
    // are refused. The model 16 amplifier grows from 4 * 142 = 568 values to 4 * 147 = 588.
    const Case cases[] = {
        { "a Pell chorus", 17, 9, 0, dumpOf (17, 78, 4 * 32), 0, 32 },
        { "an Ostra cabinet of 7.00", 18, 7, 0, dumpOf (18, 62, 4 * 106), 0, 106 },
        { "a Varnex amplifier, mapped to the Ostra's numbering", 16, 20, 0, dumpOf (16, 58, 4 * 142), 0, 147, false },
        { "an Ostra amplifier before 2.03, renumbered", 18, 2, 1, dumpOf (18, 58, 4 * 147), 0, 147, false },
        { "a count that does not fit the channels", 17, 9, 0, dumpOf (17, 78, 4 * 32 + 1), 9, 0 },
        { "a dump of another model than the file's", 17, 9, 0, dumpOf (16, 78, 4 * 32), 9, 0 },
        { "a model without tables", 19, 1, 0, dumpOf (19, 78, 4 * 32), 9, 0 },
        { "no dump at all", 17, 9, 0, notADump, 9, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Translation rewrites its argument, so it gets a copy and the table's dump remains for
        // the comparison.
        auto data = c.data;
        const BlockFileHead head { c.fileModel, (uint32_t) c.fileMajor, (uint32_t) c.fileMinor };
        EXPECT_EQ (library.translateBlockData (head, data), c.code);

        if (c.code != 0)
        {
            EXPECT_EQ (data, c.data);
            continue;
        }

        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        // Byte 4 of a message names the model, so a converted dump must carry the unit's 18
        // instead of the file's model.
        EXPECT_EQ (bytes[4], 18);
        const auto values = valuesOf (data);
        // Must stop the test on a mismatch, since the loop below indexes the values by this size.
        ASSERT_EQ (values.size(), (size_t) (4 * c.valuesPerChannel));

        // Ids that need no mapping keep their values channel by channel.
        if (! c.keepsIds)
            continue;

        const auto original = valuesOf (c.data);
        const auto sourcePerChannel = original.size() / 4;

        // Parameter 5 is compared in each channel. For the model 17 chorus the expected values are
        // 105, 137, 169 and 201, so swapped channels would show. The two strides are kept apart
        // because the channel length may differ before and after.
        for (size_t channel = 0; channel < 4; ++channel)
            EXPECT_EQ (values[channel * (size_t) c.valuesPerChannel + 5], original[channel * sourcePerChannel + 5]);
    }
}

TEST_F (BlockTranslation, aPellBlockFileLoadsConvertedIntoTheLibrary)
{
    BlockRecord record;
    record.name = "Pell Chorus";
    record.effectType = 16;
    record.deviceId = 17;
    record.firmwareMajor = 9;
    record.firmwareMinor = 0;
    record.setData (dumpOf (17, 78, 4 * 32));
    const auto file = folder.getChildFile ("Pell Chorus.blk");
    const auto bytes = BlockFileWriter::encode (record);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    int code = -1;
    juce::String message;
    const auto entryId = library.readBlockFile (file, code, message);
    // An entry id of 0 means that the file was not loaded; the message then tells why.
    ASSERT_NE (entryId, 0) << message;

    // The entry is reached through a pointer into the library, so the lock is held until the last
    // use of it.
    const juce::ScopedLock sl (library.getLock());
    const auto* entry = library.getBlockByEntryId (entryId);
    ASSERT_NE (entry, nullptr);
    ASSERT_FALSE (entry->dataBlobs.isEmpty());
    EXPECT_EQ (static_cast<const uint8_t*> (entry->dataBlobs.getReference (0).getData())[4], 18);
    EXPECT_EQ (valuesOf (entry->dataBlobs.getReference (0)).size(), 4u * 32u);
}

TEST_F (BlockTranslation, aTestReleaseOfAnotherModelIsJudgedByItsVersion)
{
    // 0x40 marks a test release: a Pell beta 0.90 is older than the 1.00 the library needs.
    for (const auto& [major, code] : { std::pair<uint32_t, int> { 0x40, 8 }, { 0x40 | 1, 0 }, { 1, 0 } })
    {
        // The flag is not part of the number: with minor 90, major 0x40 reads as 0.90 and gets
        // code 8, while 0x41 and 1 both read as 1.90 and get 0.
        const BlockFileHead head { 17, major, 90 };
        bool translation = false;
        EXPECT_EQ (library.checkCompatibility (&head, 12, translation), code) << major;
        // The need for a translation is reported even when the version is refused; the flag starts
        // as false, so the call must have set it.
        EXPECT_TRUE (translation);
    }
}

TEST_F (BlockTranslation, theTranslatorsLogSaysWhyABlockIsNotConvertedAndAnUnwritableLogChangesNothing)
{
    // A plain file stands where a parent folder would be needed, so a folder below it cannot be
    // created.
    const auto blocker = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    const auto logFolder = folder.getChildFile ("Ostra-Edit");

    struct Folder
    {
        const char* what;
        juce::File folder;
        bool logged;
    };

    const Folder folders[] = {
        { "the library root", logFolder, true },
        { "a folder that cannot be made", blocker.getChildFile ("Ostra-Edit"), false },
    };

    for (const auto& f : folders)
    {
        SCOPED_TRACE (f.what);
        // Each round has its own manager, because the log folder follows from the path given here.
        OstraBlockLibraryManager manager (f.folder.getFullPathName());
        manager.addCompatibleDevices (OstraBlockLibraryManager::firstTable);
        manager.addCompatibleDevices (OstraBlockLibraryManager::secondTable);
        manager.setDeviceIdentity (18, 12, 0);
        EXPECT_EQ (manager.getTranslatorLogFolder(), f.folder.getFullPathName());

        // Converted: no problem to log.
        auto chorus = dumpOf (17, 78, 4 * 32);
        EXPECT_EQ (manager.translateBlockData ({ 17, 9, 0 }, chorus), 0);
        // This has to come before the refused dump below, which creates the log.
        EXPECT_FALSE (f.folder.getChildFile ("preset_translator.log").exists());

        // Not convertible: the same result with or without a log, and the log names the block.
        const auto unknown = dumpOf (16, 206, 4 * 32);
        auto data = unknown;
        // Model 16 has no parameters for block 206, so the conversion is refused whether or not
        // the log can be written.
        EXPECT_EQ (manager.translateBlockData ({ 16, 20, 0 }, data), 9);
        EXPECT_EQ (data, unknown);

        const auto logFile = f.folder.getChildFile ("preset_translator.log");
        EXPECT_EQ (logFile.existsAsFile(), f.logged);

        if (f.logged)
        {
            juce::StringArray lines;
            lines.addLines (logFile.loadFileAsString());
            juce::String blockName;
            getBlockIdName (206, blockName);
            const auto first = lines.indexOf ("Translating Varnex Trio block: " + blockName);
            // indexOf gives -1 when the heading is missing; stopping here keeps the next check
            // from comparing an unrelated line. The reason is expected directly after the heading.
            ASSERT_GE (first, 0) << logFile.loadFileAsString();
            EXPECT_EQ (lines[first + 1], "- " + blockName + ": the effect type has no channels on this model.");
        }
    }

    // The failed attempt to make a folder below it must not have replaced or changed the file.
    EXPECT_EQ (blocker.loadFileAsString(), "a file");
}
