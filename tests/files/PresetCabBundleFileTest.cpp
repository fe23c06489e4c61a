/*
 * Packs a preset and its cabs into a zip archive, unpacks it again and checks that nothing is
 * lost, then feeds the reader damaged, oversized and unreadable input and compares the error text
 * exactly. One hand-made record is encoded in memory or written to disk, read into a fresh record
 * and compared field by field. The refusal tests build their own archives with JUCE's zip builder,
 * so that one rule is broken at a time. The tests share helpers but no state.
 */
#include "files/PresetCabBundleFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{
    // The length comes from strlen, so the terminating zero is not part of the block: "room ir"
    // gives 7 bytes and "" gives an empty block.
    juce::MemoryBlock bytesOf (const char* text)
    {
        return juce::MemoryBlock (text, std::strlen (text));
    }

    // The name is decoded as UTF-8, so a test can spell a non-ASCII character as escaped bytes. An
    // empty `data` makes a cab without data, which the encoder leaves out.
    PresetCabBundleData::CabEntry cab (uint32_t block, uint32_t channel, uint32_t slot, int32_t bank, uint32_t number,
                                       const char* name, const char* file, const char* data, bool shared = false)
    {
        PresetCabBundleData::CabEntry entry;
        entry.cabId = block;
        entry.channel = channel;
        entry.slotIndex = slot;
        entry.bank = bank;
        entry.number = number;
        entry.name = juce::String::fromUTF8 (name);
        entry.file = file;
        entry.irData = bytesOf (data);
        entry.shared = shared ? 1 : 0;
        return entry;
    }

    // The four cabs cover the cases the encoder tells apart: two channels using one file, the
    // second flagged as shared; a cab with its own file and a non-ASCII name; and a cab with
    // neither file nor data.
    PresetCabBundleData makeRecord()
    {
        PresetCabBundleData record;
        record.deviceId = 18;
        record.deviceMajor = 12;
        record.deviceMinor = 1;
        record.location = 5;
        // The name holds a colon and a slash that the file name lacks, so a reader that derived
        // one from the other would be caught.
        record.name = "Crunch: A/B";
        record.file = "Crunch AB.syx";
        record.presetData = bytesOf ("preset bytes");
        record.cabs.add (cab (62, 0, 0, 2, 7, "My Room", "cabs/My Room.syx", "room ir"));
        record.cabs.add (cab (62, 1, 0, 2, 7, "My Room", "cabs/My Room.syx", "room ir", true));
        // The two escaped bytes are the UTF-8 form of U+00E9, which is 233 in decimal; the map
        // test looks for it as &#233;.
        record.cabs.add (cab (63, 0, 1, 4, 3, "Scratch \xc3\xa9", "cabs/Scratch.syx", "scratch ir"));
        record.cabs.add (cab (62, 0, 1, 0, 4, "Factory 4x12", "", ""));
        return record;
    }

    // The stream reads the block in place (false means no copy) and the zip reads from that
    // stream, so the archive must stay alive until the count is returned.
    int countEntries (const juce::MemoryBlock& archive)
    {
        juce::MemoryInputStream stream (archive, false);
        juce::ZipFile zip (stream);
        return zip.getNumEntries();
    }
} // namespace

// Of the four cabs one has no data, so three come back. Two of those name the same file, which
// leaves two cab files beside the map and the preset: four zip entries in all.
TEST (PresetCabBundleFile, aBundleReadsBackAsItWasWrittenWithEachCabFileOnce)
{
    const auto record = makeRecord();
    const auto archive = PresetCabBundleFile::encodeBundle (record);
    EXPECT_EQ (countEntries (archive), 4); // the map, the preset and two distinct cabs

    PresetCabBundleData read;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (archive, read).wasOk());
    EXPECT_EQ (read.version, 1);
    EXPECT_EQ (read.deviceId, 18);
    EXPECT_EQ (read.deviceMajor, 12u);
    EXPECT_EQ (read.deviceMinor, 1u);
    EXPECT_EQ (read.location, 5u);
    EXPECT_EQ (read.name, record.name);
    EXPECT_EQ (read.file, record.file);
    EXPECT_EQ (read.presetData, record.presetData);

    // Cabs without data appear nowhere in the file.
    ASSERT_EQ (read.cabs.size(), 3);

    // One index serves both lists only because the cab that is dropped stands last in the record;
    // a cab without data placed earlier would shift the entries after it.
    for (int i = 0; i < 3; ++i)
    {
        const auto& expected = record.cabs.getReference (i);
        const auto& got = read.cabs.getReference (i);
        EXPECT_EQ (got.cabId, expected.cabId) << i;
        EXPECT_EQ (got.channel, expected.channel) << i;
        EXPECT_EQ (got.slotIndex, expected.slotIndex) << i;
        EXPECT_EQ (got.bank, expected.bank) << i;
        EXPECT_EQ (got.number, expected.number) << i;
        EXPECT_EQ (got.name, expected.name) << i;
        EXPECT_EQ (got.file, expected.file) << i;
        // At i = 1 this shows that an entry flagged as shared gets the full bytes back, although
        // the file was stored once.
        EXPECT_EQ (got.irData, expected.irData) << i;
    }
}

// With the first entry gone, the one flagged as shared is the only user of "cabs/My Room.syx". An
// encoder that skipped files on the strength of the flag would write a map that names a file the
// archive lacks, so it has to go by what it has already stored.
TEST (PresetCabBundleFile, aSharedCabWhoseFirstUseWasLeftOutStillCarriesItsFile)
{
    auto record = makeRecord();
    record.cabs.remove (0); // the dialog left out the first use; the shared one stays

    PresetCabBundleData read;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (PresetCabBundleFile::encodeBundle (record), read).wasOk());
    ASSERT_EQ (read.cabs.size(), 2);
    EXPECT_EQ (read.cabs[0].irData, bytesOf ("room ir"));
}

TEST (PresetCabBundleFile, theMapIsTheFrameworksXmlWithNumbersAndEscapedNames)
{
    const auto text = PresetCabBundleFile::makeMapText (makeRecord());
    // The whole opening is compared, so the CRLF line ends, the blank line after the declaration
    // and the version attribute that the reader checks are all fixed here.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Bundle-Map version=\"1\">\r\n"));
    EXPECT_TRUE (text.contains ("<Device deviceId=\"18\" deviceMajor=\"12\" deviceMinor=\"1\"/>"));
    EXPECT_TRUE (text.contains ("Name=\"Scratch &#233;\"")) << text;
    EXPECT_TRUE (text.contains ("Bank=\"2\"")) << text;
    EXPECT_FALSE (text.contains ("Factory 4x12"));
}

// The reader wants the map first, then the preset, then the cabs. A case therefore has to supply
// whatever is read before its own fault: "no cab" needs a good map and a preset of one byte, or an
// earlier message would come instead.
TEST (PresetCabBundleFile, eachBrokenRuleStopsTheReadingWithItsText)
{
    const auto good = PresetCabBundleFile::makeMapText (makeRecord());

    const auto archiveOf = [] (std::vector<std::pair<juce::String, juce::MemoryBlock>> entries)
    {
        juce::ZipFile::Builder builder;

        // The builder takes ownership of the new stream and deletes it. The fixed time keeps the
        // archive's contents independent of the clock; juce::Time counts months from 0.
        for (auto& [name, data] : entries)
            builder.addEntry (new juce::MemoryInputStream (data, true), 9, name, juce::Time (2024, 0, 1, 0, 0));

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    };

    // The size is counted in UTF-8 bytes and not in characters, so a name with a multi-byte
    // character would not cut the end off the map.
    const auto textBlock = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    // The brackets must be escaped to stand inside an XML attribute. Both entries named "My Room"
    // are changed, and their file is then left out of the archive on purpose.
    const auto emptyNamed = good.replace ("Name=\"My Room\"", "Name=\"&lt;EMPTY&gt;\"");

    struct Case
    {
        const char* what;
        juce::MemoryBlock archive;
        // Empty when the reading should succeed, since an ok juce::Result has an empty error
        // message.
        juce::String expected;
    };

    // The checks after the loop use index 8, the empty cab, so a new case belongs at the end. In
    // "version 2" the replacement misses the XML declaration, because version="1.0" has no quote
    // right after the 1.
    const Case cases[] = {
        { "not a zip", bytesOf ("plain text"), "Bundle map file not found" },
        { "no map", archiveOf ({ { "preset.syx", bytesOf ("p") } }), "Bundle map file not found" },
        { "empty map", archiveOf ({ { ".bundle", {} } }), "Unable to read bundle map file - file contained zero bytes" },
        { "version 2", archiveOf ({ { ".bundle", textBlock (good.replace ("version=\"1\"", "version=\"2\"")) } }), "Bundle map contains invalid version number" },
        { "not xml", archiveOf ({ { ".bundle", bytesOf ("<Bundle-Map version=\"1\"") } }), "Unable to read bundle map file - it is not well-formed XML (line 1: unclosed token)" },
        { "no preset", archiveOf ({ { ".bundle", textBlock (good) } }), "Preset file not found" },
        { "empty preset", archiveOf ({ { ".bundle", textBlock (good) }, { "Crunch AB.syx", {} } }), "Unable to read preset file - file contained zero bytes" },
        { "no cab", archiveOf ({ { ".bundle", textBlock (good) }, { "Crunch AB.syx", bytesOf ("p") } }), "Cab file not found: cabs/My Room.syx" },
        { "an empty cab stands in", archiveOf ({ { ".bundle", textBlock (emptyNamed) }, { "Crunch AB.syx", bytesOf ("p") }, { "cabs/Scratch.syx", bytesOf ("s") } }), "" },
        { "nested too deep", archiveOf ({ { ".bundle", bytesOf (("<Bundle-Map version=\"1\">" + juce::String::repeatedString ("<a>", 20) + juce::String::repeatedString ("</a>", 20) + "</Bundle-Map>").toRawUTF8()) } }),
          "Unable to read bundle map file - it nests elements more than 16 deep (line 1)" },
    };

    for (const auto& c : cases)
    {
        PresetCabBundleData record;
        const auto result = PresetCabBundleFile::readBundle (c.archive, record);
        EXPECT_EQ (result.getErrorMessage(), c.expected) << c.what;
    }

    PresetCabBundleData record;
    ASSERT_TRUE (PresetCabBundleFile::readBundle (cases[8].archive, record).wasOk());
    // The archive has no file for the cab named "<EMPTY>", yet the reading succeeds: the reader
    // supplies 8192 bytes that begin with the seven characters of that name.
    EXPECT_EQ (record.cabs[0].irData.getSize(), 8192u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (record.cabs[0].irData.getData()), 7), "<EMPTY>");
}

TEST (PresetCabBundleFile, aBundleIsWrittenOverTheFileAndOpensAgain)
{
    // createTempFile only picks an unused name, so the folder still has to be made.
    const auto folder = juce::File::createTempFile ("bundles");
    folder.createDirectory();
    // "sub" is not created here: writeBundle has to make the parent folder itself.
    const auto file = folder.getChildFile ("sub").getChildFile ("Crunch.kelBundle");

    ASSERT_TRUE (PresetCabBundleFile::writeBundle (makeRecord(), file).wasOk());
    PresetCabBundleData read;
    EXPECT_TRUE (PresetCabBundleFile::readBundle (file, read).wasOk());
    EXPECT_EQ (read.cabs.size(), 3);
    EXPECT_EQ (PresetCabBundleFile::readBundle (folder.getChildFile ("absent.kelBundle"), read).getErrorMessage(), "File does not exist");
    folder.deleteRecursively();
}

// Opening a fifo that has no writer blocks, and /dev/zero never ends, so the reader must find out
// what a path is before it reads from it. Were that order reversed, this test would hang instead
// of fail.
TEST (PresetCabBundleFile, aPathThatIsNoRegularFileIsRefusedWithWhatItIs)
{
    const auto folder = juce::File::createTempFile ("bundles");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("fifo.kelBundle");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto toZero = folder.getChildFile ("zero.kelBundle");
    // The object is the target and the argument is the link to create. A link is judged by what it
    // leads to, so this one is refused as no regular file and not as a link.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (toZero, false));
    const auto loop = folder.getChildFile ("loop.kelBundle");
    // A link to itself leads nowhere, so all that can be said of it is that it is a link. The
    // second condition accepts a link that exists although the call returned false.
    ASSERT_TRUE (loop.createSymbolicLink (loop, false) || loop.isSymbolicLink());
    const auto subFolder = folder.getChildFile ("folder.kelBundle");
    ASSERT_TRUE (subFolder.createDirectory());

    const struct
    {
        juce::File file;
        const char* what;
    } cases[] = {
        { fifo, "it is not a regular file" },
        { toZero, "it is not a regular file" },
        { loop, "it is a symbolic link" },
        { subFolder, "it is a folder" },
    };

    for (const auto& c : cases)
    {
        PresetCabBundleData read;
        EXPECT_EQ (PresetCabBundleFile::readBundle (c.file, read).getErrorMessage(),
                   juce::String ("Unable to import.\nThe bundle could not be read: ") + c.what + ".")
            << c.file.getFileName();
    }

    folder.deleteRecursively();
}

// Three limits are each passed by the smallest step: one cab, one byte in an entry, one byte in
// the file. The expected texts spell out 64 and 32 MB, so changing those limits means changing the
// texts too.
TEST (PresetCabBundleFile, theReaderHoldsToItsLimitsWhateverTheArchiveClaims)
{
    const auto archiveOf = [] (const juce::String& map, const juce::MemoryBlock& preset)
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (map.toRawUTF8(), map.getNumBytesAsUTF8(), true), 9, ".bundle", juce::Time (2024, 0, 1, 0, 0));
        builder.addEntry (new juce::MemoryInputStream (preset, true), 9, "p.syx", juce::Time (2024, 0, 1, 0, 0));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    };

    // The root element is left open so that cabs can be appended; the closing tag is added where
    // the archive is built.
    const juce::String presetOnly = "<Bundle-Map version=\"1\"><Preset Location=\"1\" Name=\"P\" File=\"p.syx\"/>";
    juce::String manyCabs = presetOnly;

    // The <= is intended: it gives one cab more than allowed, 65 for a limit of 64.
    for (int i = 0; i <= PresetCabBundleFile::maxCabs; ++i)
        manyCabs << "<CabData CabID=\"62\" Name=\"EMPTY\" File=\"none\"/>";

    // Zeros deflate to almost nothing: a small archive whose entry unpacks past the limit.
    juce::MemoryBlock bomb ((size_t) PresetCabBundleFile::maxEntryBytes + 1, true);
    const auto bombArchive = archiveOf (presetOnly + "</Bundle-Map>", bomb);
    // The archive must itself be small, so that the refusal below comes from the unpacked size of
    // the entry and not from the size of the whole bundle.
    EXPECT_LT (bombArchive.getSize(), 64u * 1024u);

    PresetCabBundleData record;
    EXPECT_EQ (PresetCabBundleFile::readBundle (archiveOf (manyCabs + "</Bundle-Map>", bytesOf ("p")), record).getErrorMessage(),
               "Unable to import.\nThe bundle holds more than 64 cabs.");
    // A refused bundle leaves the record as it was, with none of the cabs already seen in the map.
    EXPECT_TRUE (record.cabs.isEmpty());
    EXPECT_EQ (PresetCabBundleFile::readBundle (bombArchive, record).getErrorMessage(), "Unable to read preset file - the file is too large");
    EXPECT_TRUE (record.presetData.isEmpty());

    // A file larger than a bundle may be is not read at all.
    const auto large = juce::File::createTempFile (".kelBundle");
    {
        // The inner scope closes the stream, so the byte is on disk before the file is read.
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        // Writing one byte at position maxBundleBytes makes the file exactly one byte longer than
        // allowed, without writing 32 MB of data.
        ASSERT_TRUE (out.setPosition (PresetCabBundleFile::maxBundleBytes));
        out.writeByte (0);
    }
    EXPECT_EQ (PresetCabBundleFile::readBundle (large, record).getErrorMessage(), "Unable to import.\nThe bundle is larger than 32 MB.");
    large.deleteFile();
}
