/*
 * Builds block files byte by byte, decodes them with BlockFileReader into a BlockRecord and
 * encodes records again with BlockFileWriter, comparing fields, result codes and whole byte
 * sequences. Most tests work in memory through decode(); one goes through real files on disk.
 * Reading gives an int code, 0 for success, which getMessage turns into text with the record at
 * hand. The device id in the record decides which version the writer produces, so a file may come
 * back in another version than it was read from. The last test covers the names and folders for
 * new files.
 */
#include "pages/BlockFileFixtures.h"

#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockFileWriter.h"

#include <gtest/gtest.h>

namespace
{
    int decode (const juce::MemoryBlock& bytes, BlockRecord& record)
    {
        return BlockFileReader::decode (bytes.getData(), bytes.getSize(), record);
    }

    // MemoryBlock copies the bytes, so the result outlives the local vector.
    juce::MemoryBlock bytesOf (std::initializer_list<uint8_t> list)
    {
        const std::vector<uint8_t> v (list);
        return { v.data(), v.size() };
    }
} // namespace

TEST (BlockFileTest, everyVersionReadsItsFieldsAndIsWrittenBackAsItsNewestForm)
{
    for (int version = 1; version <= 5; ++version)
    {
        SCOPED_TRACE (version);
        BlockRecord record;
        ASSERT_EQ (decode (makeBlockFile (version, "Lead").finish(), record), 0);

        EXPECT_EQ (record.deviceId, 18);
        EXPECT_EQ (record.firmwareMajor, 5);
        EXPECT_EQ (record.firmwareMinor, 2);
        EXPECT_EQ (record.uuid.getRawData()[0], 1);
        EXPECT_EQ (record.uuid.getRawData()[15], 16);
        EXPECT_EQ (record.effectType, 12u);
        // The channel flag and the saved channel are read from version 3 on; for versions 1 and 2
        // both stay 0.
        EXPECT_EQ (record.channelOnly, version >= 3 ? 1 : 0);
        EXPECT_EQ (record.savedChannel, version >= 3 ? 2u : 0u);
        EXPECT_EQ (record.name, "Lead");
        EXPECT_EQ (record.auxText, "aux");
        EXPECT_EQ (record.modified, 0);
        ASSERT_EQ (record.dataBlobs.size(), 1);
        EXPECT_EQ (record.dataBlobs[0], bytesOf ({ 1, 2, 3 }));
        ASSERT_EQ (record.channelData.size(), 2);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& entry = record.channelData.getReference (channel);
            // Version 1 entries carry no channel number and have a fixed size of 68 bytes, so only
            // their order tells them apart. From version 2 on each has its own number and length,
            // here one byte. The reserved field is filled from version 4 on. The first byte is
            // 0x40 for entry 0 and 0x41 for entry 1 in every version.
            EXPECT_EQ (entry.channel, version == 1 ? BlockChannelData::noChannel : channel);
            EXPECT_EQ (entry.reserved, version >= 4 ? 0x11 : 0);
            EXPECT_EQ (entry.data.getSize(), version == 1 ? 68u : 1u);
            EXPECT_EQ (entry.data[0], (char) (0x40 + channel));
        }

        EXPECT_EQ (record.values, version == 5 ? juce::Array<uint32_t> (7u, 9u) : juce::Array<uint32_t>());

        // Written back (version 5 for the Ostra), it reads back the same, and a second write changes nothing.
        const auto written = BlockFileWriter::encode (record);
        EXPECT_EQ (written[0], 5);
        BlockRecord again;
        ASSERT_EQ (decode (written, again), 0);
        EXPECT_EQ (again.uuid, record.uuid);
        EXPECT_EQ (again.name, record.name);
        EXPECT_EQ (again.channelData.size(), 2);
        // Comparing the encoded bytes also covers the fields not compared one by one above, such
        // as the values and the reserved fields.
        EXPECT_EQ (BlockFileWriter::encode (again), written);

        if (version == 5)
        {
            // Only version 5 input can match byte for byte, since versions 1 to 4 are converted
            // upwards on writing.
            EXPECT_EQ (written, makeBlockFile (5, "Lead").finish()); // byte for byte what the format says
        }
    }
}

TEST (BlockFileTest, secondGenerationRecordsAreWrittenAsVersionOneWithWholeChannelRecords)
{
    BlockRecord record;
    // Device id 8 makes the writer choose version 1, where id 18 gives version 5.
    record.deviceId = 8;
    record.name = "Old";
    record.setData (bytesOf ({ 9, 9 }));
    record.addChannelData (3, juce::MemoryBlock (100, true)); // longer: cut to 68
    record.addChannelData (4, bytesOf ({ 5 }));                // shorter: padded with zeros, never over-read
    record.channelOnly = 1;

    const auto written = BlockFileWriter::encode (record);
    EXPECT_EQ (written[0], 1);
    // The OR is zero only if each of the four bytes is zero.
    EXPECT_EQ (written[26] | written[27] | written[28] | written[29], 0);

    BlockRecord read;
    ASSERT_EQ (decode (written, read), 0);
    // Version 1 keeps neither the flag set above nor the channel numbers 3 and 4, so these come
    // back as 0 and noChannel.
    EXPECT_EQ (read.channelOnly, 0);
    ASSERT_EQ (read.channelData.size(), 2);
    EXPECT_EQ (read.channelData[1].channel, BlockChannelData::noChannel);
    EXPECT_EQ (read.channelData[1].data.getSize(), 68u);
    EXPECT_EQ (read.channelData[1].data[0], 5);
    // Index 67 is the last byte of the record: the single byte 5 is followed by 67 zeros.
    EXPECT_EQ (read.channelData[1].data[67], 0);
}

TEST (BlockFileTest, namesOutsideAsciiSurviveAWriteAndRead)
{
    BlockRecord record;
    record.deviceId = 18;
    // Six characters take eight bytes in UTF-8, because the two accented or special letters need
    // two each. A length counted in characters would cut the name short.
    record.name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\x9f"));
    BlockRecord read;
    ASSERT_EQ (decode (BlockFileWriter::encode (record), read), 0);
    EXPECT_EQ (read.name, record.name);
}

TEST (BlockFileTest, damagedAndHostileFilesGiveTheirCode)
{
    // The byte is added before finish(), so the check byte covers it and only the body's length is
    // wrong.
    auto withExtraByte = [] (int version)
    {
        auto file = makeBlockFile (version, "Lead");
        return file.u8 (0).finish();
    };

    auto hugeCount = [] (int version, bool blobs)
    {
        BlockFileBytes file;
        file.head (version, 12).text ("x").text ("");

        if (blobs)
            return file.u32 (0xFFFFFFFFu).finish();

        // No blobs and no channel entries, so the reader arrives directly at the value count.
        file.u32 (0).u32 (0);

        if (version == 5)
            file.u32 (0xFFFFFFFFu).u32 (1); // four billion values announced, one there

        return file.finish();
    };

    BlockFileBytes nameWithZeros;
    nameWithZeros.head (5, 12).block ({ 'L', 'e', 'a', 'd', 0, 0, 0, 0 }).text ("aux").u32 (0).u32 (0).u32 (0);

    BlockFileBytes version1Overflow; // 68 * 0x04000000 wraps to 0 in 32 bits
    version1Overflow.head (1, 12).text ("x").text ("").block ({}).u32 (0x04000000u);

    // The blob announces 1000 bytes and two follow.
    BlockFileBytes blobPastEnd;
    blobPastEnd.head (4, 12).text ("x").text ("").u32 (1).u32 (1000).raw ({ 1, 2 });

    // The length is the largest signed 32-bit number, so adding it to a signed 32-bit position
    // would overflow.
    BlockFileBytes channelPastEnd;
    channelPastEnd.head (3, 12).text ("x").text ("").block ({}).u32 (1).u16 (0).u32 (0x7FFFFFFFu);

    BlockFileBytes nameTooLong; // the name is passed over, the position stays, and the body no longer matches
    nameTooLong.head (5, 12).u32 (0xFFFFFFF0u).raw ({ 'a', 'b' });

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int code;
    };

    // The codes also fix the order of the checks: a wrong check byte gives 4 even when the version
    // is wrong too, and an unknown version gives 3 before the body is looked at. Bytes left over
    // after the last field are an error in versions 3 and 5 but accepted in version 1.
    const Case cases[] = {
        { "2 bytes, right check byte", BlockFileBytes().u8 (1).finish(), 3 },
        { "wrong check byte and wrong version", BlockFileBytes().u16 (9).u16 (18).finish (false), 4 },
        { "wrong check byte", makeBlockFile (5, "Lead").finish (false), 4 },
        { "version 0", BlockFileBytes().head (0, 12).finish(), 3 },
        { "version 6", BlockFileBytes().head (6, 12).finish(), 3 },
        { "version 3 with an extra byte", withExtraByte (3), 2 },
        { "version 5 with an extra byte", withExtraByte (5), 2 },
        { "version 1 with an extra byte", withExtraByte (1), 0 },
        { "version 5 cut inside a field", BlockFileBytes().head (5, 12).text ("Lead").u16 (0).finish(), 2 },
        { "huge blob count", hugeCount (5, true), 2 },
        { "huge value count", hugeCount (5, false), 2 },
        { "version 1 channel count overflowing 32 bits", version1Overflow.finish(), 2 },
        { "blob running past the end", blobPastEnd.finish(), 2 },
        { "channel entry running past the end", channelPastEnd.finish(), 2 },
        { "name longer than the file", nameTooLong.finish(), 2 },
        { "name ended by zero bytes", nameWithZeros.finish(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh record for each case keeps fields from an earlier decode out of the checks.
        BlockRecord record;
        EXPECT_EQ (decode (c.bytes, record), c.code);

        // The case is found by its bytes, so its place in the table doesn't matter. This relies on
        // finish() giving the same bytes when called again; otherwise no case would match and both
        // checks would be skipped silently.
        if (c.bytes == nameWithZeros.finish())
        {
            EXPECT_EQ (record.name, "Lead");
            EXPECT_EQ (record.auxText, "aux"); // read after all 8 bytes of the name field
        }
    }
}

TEST (BlockFileTest, filesThatAreMissingEmptyFoldersOrOversizedAreInvalid)
{
    // createTempFile only picks an unused path, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("blk");
    ASSERT_TRUE (folder.createDirectory());
    BlockRecord record;

    // A missing file and a folder both give 2, the invalid format code, and not 1, which has the
    // message about opening.
    EXPECT_EQ (BlockFileReader::readFile (folder.getChildFile ("none.blk"), record), 2);
    EXPECT_EQ (BlockFileReader::readFile (folder, record), 2);

    const auto empty = folder.getChildFile ("empty.blk");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (BlockFileReader::readFile (empty, record), 2);

    const auto big = folder.getChildFile ("big.blk");
    // One byte over the limit is the smallest size that must be refused. The temporary block lives
    // until the whole statement ends, so the pointer stays valid during the write.
    ASSERT_TRUE (big.replaceWithData (juce::MemoryBlock ((size_t) BlockFileReader::maxFileBytes + 1, true).getData(),
                                      (size_t) BlockFileReader::maxFileBytes + 1));
    EXPECT_EQ (BlockFileReader::readFile (big, record), 2);

    const auto good = folder.getChildFile ("good.blk");
    const auto bytes = makeBlockFile (2, "Lead").finish();
    ASSERT_TRUE (good.replaceWithData (bytes.getData(), bytes.getSize()));
    // The same record went through the failed reads above, and a good file must still fill it.
    EXPECT_EQ (BlockFileReader::readFile (good, record), 0);
    EXPECT_EQ (record.name, "Lead");

    folder.deleteRecursively();
}

TEST (BlockFileTest, everyCodeHasItsMessage)
{
    BlockRecord record;
    record.deviceId = 17;
    record.firmwareMajor = 0;
    record.firmwareMinor = 99;

    // Code 8 is tested separately below because its text is built from the record. A code without
    // a message of its own is shown in hexadecimal.
    const std::pair<int, const char*> messages[] = {
        { 0, "Okay" },
        { 1, "Unable to open file" },
        { 2, "Invalid file format" },
        { 3, "Incompatible file version" },
        { 4, "Not a valid block file (bad checksum)" },
        { 5, "Invalid effect type Id" },
        { 6, "Invalid XY state value" },
        { 7, "The block's device Id did not match the connected device's Id." },
        { 9, "Effect type is incompatible with the connected device." },
        { 10, "The block's name is empty or holds control characters, which the unit refuses in a name." },
        { 0x1f, "Unknown error (0x1f)" },
    };

    for (const auto& [code, text] : messages)
        EXPECT_EQ (BlockFileReader::getMessage (code, record), text);

    const auto firmware = BlockFileReader::getMessage (8, record);
    EXPECT_TRUE (firmware.startsWith ("The block was saved using ")) << firmware;
    EXPECT_TRUE (firmware.endsWith (" firmware version 0.99 and is not compatible with the connected device's firmware.")) << firmware;
    EXPECT_FALSE (firmware.contains ("Device Id")) << firmware; // the model has a name
}

TEST (BlockFileTest, newFilesGetLegalNamesInsideTheLibraryFolder)
{
    // Illegal characters are dropped, not replaced, and outer spaces are trimmed. If nothing
    // remains the name becomes "unnamed", and long names are cut to 128 characters.
    EXPECT_EQ (BlockFileWriter::makeBaseFileName ("a/b:c?"), "abc");
    EXPECT_EQ (BlockFileWriter::makeBaseFileName ("  "), "unnamed");
    EXPECT_EQ (BlockFileWriter::makeBaseFileName (" Lead "), "Lead");
    EXPECT_EQ (BlockFileWriter::makeBaseFileName (juce::String::repeatedString ("x", 200)).length(), 128);

    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (12), "Reverb");
    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (22), "Tremolo-Panner");
    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (35), "Gate-Expander");
    // Effect types without a folder, known or not, give an empty name.
    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (1), "");
    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (27), "");
    EXPECT_EQ (BlockFileWriter::getEffectTypeFolderName (999), "");

    // A preset name used as the folder never leads outside the library folder.
    EXPECT_EQ (BlockFileWriter::makeLegalFolderName ("../../x"), "....x");
    // Two dots alone would mean the parent folder, so nothing is left of them. With other text
    // they are harmless once the separators are gone, as in "....x" above.
    EXPECT_EQ (BlockFileWriter::makeLegalFolderName (".."), "");
    EXPECT_EQ (BlockFileWriter::makeLegalFolderName ("/tmp/x"), "tmpx");
    EXPECT_EQ (BlockFileWriter::makeLegalFolderName ("C:\\Users"), "CUsers");
    EXPECT_EQ (BlockFileWriter::makeLegalFolderName ("My Song #2"), "My Song 2");

    // juce::Time counts months from 0, so 11 is December and appears as 12. Each part is padded to
    // two digits, which turns 9:05:07 into 090507.
    EXPECT_EQ (BlockFileWriter::formatTimeSuffix (juce::Time (2026, 11, 14, 9, 5, 7)), "_20261214_090507");
}
