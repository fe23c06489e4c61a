/*
 * Checks how songs and setlists are written to XML files and read back, and how names and
 * positions turn into packed values and parameter ids. Two builders make records with predictable
 * contents, and two parse helpers turn text into records and expect the parse to succeed. The
 * round-trip tests write into a temporary folder, look for exact pieces of the text, then read the
 * file and compare whole records. Others hand the readers damaged, oversized or oddly written
 * input and check both the result and the records left behind. The last test checks the id map
 * alone, without files.
 */
#include <gtest/gtest.h>

#include "pages/setlists/SongSetListFile.h"
#include "support/TempUserFolders.h"

#include <vector>

namespace
{
    namespace Map = SongSetListMap;

    // Comes out in the root element as deviceId 18, deviceMajor 12 and deviceMinor 3, so the
    // literal headers expected below change with it.
    const SongSetListFile::Header unit { 18, 12, 3 };

    // Builds 128 songs that mix the awkward cases: song 7 has an ampersand to escape, the songs
    // whose number divides by 3 have no name, and odd songs have unnamed sections. Presets stay
    // within 0 to 512 and scenes within 0 to 8: song 100, section 5 gets preset 705 % 513 = 192
    // and scene 105 % 9 = 6.
    std::vector<SongRecord> makeSongs()
    {
        std::vector<SongRecord> songs (128);

        for (int s = 0; s < 128; ++s)
        {
            auto& song = songs[(size_t) s];
            song.index = s;
            song.name = s == 7 ? juce::String ("Rock & Roll") : (s % 3 == 0 ? juce::String() : "Song " + juce::String (s));

            for (int n = 0; n < 6; ++n)
                song.sections[(size_t) n] = { s % 2 == 0 ? "Verse " + juce::String (n) : juce::String(), (s * 7 + n) % 513, (s + n) % 9 };
        }

        return songs;
    }

    // Counts the song ids on from one setlist to the next, so setlist 1 starts at 32 and setlist 3
    // ends at 127. The double quotes in the name have to be escaped, because the attribute itself
    // is delimited by them.
    std::vector<SetlistRecord> makeSetlists (int count)
    {
        std::vector<SetlistRecord> setlists ((size_t) count);

        for (int t = 0; t < count; ++t)
        {
            setlists[(size_t) t].index = t;
            setlists[(size_t) t].name = "Set \"" + juce::String (t) + "\"";

            for (int j = 0; j < 32; ++j)
                setlists[(size_t) t].songIds[(size_t) j] = (t * 32 + j) % 129;
        }

        return setlists;
    }

    std::vector<SongRecord> parseSongs (const juce::String& text)
    {
        std::vector<SongRecord> songs;
        const auto utf8 = text.toUTF8();
        // sizeInBytes counts the closing null, which is not part of the document, hence the minus
        // one. EXPECT is used because ASSERT can't return from a function that has a result.
        EXPECT_TRUE (SongSetListFile::parseSongs (utf8.getAddress(), utf8.sizeInBytes() - 1, songs).wasOk());
        return songs;
    }

    std::vector<SetlistRecord> parseSetlists (const juce::String& text)
    {
        std::vector<SetlistRecord> setlists;
        const auto utf8 = text.toUTF8();
        EXPECT_TRUE (SongSetListFile::parseSetlists (utf8.getAddress(), utf8.sizeInBytes() - 1, setlists).wasOk());
        return setlists;
    }
} // namespace

TEST (SongSetListFiles, aSongFileIsWrittenInTheEditorsFormAndReadsBackIdentical)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("all.kel-songs");
    const auto songs = makeSongs();
    ASSERT_TRUE (SongSetListFile::writeSongs (file, unit, songs).wasOk());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<All-Songs version=\"1\" deviceId=\"18\" deviceMajor=\"12\" deviceMinor=\"3\">\r\n"))
        << text.substring (0, 200);
    // Song 0 has no name and is still written with an empty name attribute. Its first section
    // works out to preset 0 and scene 0.
    EXPECT_TRUE (text.contains ("\r\n  <Song id=\"0\" name=\"\">\r\n    <Section name=\"Verse 0\" preset=\"0\" scene=\"0\"/>\r\n"));
    EXPECT_TRUE (text.contains ("<Song id=\"7\" name=\"Rock &amp; Roll\">"));
    EXPECT_TRUE (text.contains ("<Song id=\"127\""));
    EXPECT_TRUE (text.endsWith ("</All-Songs>\r\n"));

    std::vector<SongRecord> read;
    ASSERT_TRUE (SongSetListFile::readSongs (file, read).wasOk());
    EXPECT_EQ (read, songs);
    EXPECT_EQ (read[7].name, "Rock & Roll");

    // Written again from what was read: the same bytes.
    const auto again = folder.getChildFile ("again.kel-songs");
    ASSERT_TRUE (SongSetListFile::writeSongs (again, unit, read).wasOk());
    EXPECT_EQ (again.loadFileAsString(), text);
}

TEST (SongSetListFiles, aSetlistFileHoldsOneOrFourSetlistsAndReadsBackIdentical)
{
    TempFolder folder;

    for (int count : { 1, 4 })
    {
        const auto file = folder.getChildFile ("sets" + juce::String (count) + ".kel-setlist");
        auto setlists = makeSetlists (count);

        // A lone setlist sits at position 0 but is given index 2, so the id in the file must come
        // from the record and not from the position. With four setlists the third one has index 2
        // anyway, which is why the id check holds for both counts.
        if (count == 1)
            setlists[0].index = 2;

        ASSERT_TRUE (SongSetListFile::writeSetlists (file, unit, setlists).wasOk());
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.contains ("\r\n<Setlists version=\"1\" deviceId=\"18\""));
        EXPECT_EQ (text.contains ("<Setlist id=\"2\""), true);
        EXPECT_TRUE (text.contains ("\r\n    <SongId id=\"1\"/>\r\n"));

        std::vector<SetlistRecord> read;
        ASSERT_TRUE (SongSetListFile::readSetlists (file, read).wasOk());
        EXPECT_EQ (read, setlists);
    }
}

// Element names match in any letter case, but attribute names do not: the song with "ID" in
// capitals keeps its name and reads as index 0. The song inside Other is skipped because it is not
// a direct child of the root, so three records remain.
TEST (SongSetListFiles, readersTakeAnyRootAndOnlyItsDirectRecordsInAnyLetterCase)
{
    const auto songs = parseSongs (R"(<Songs version="7"><song id="3" name="A"/><SONG id="5"><Section name="x"/></SONG>
        <Other><Song id="9"/></Other><Song ID="4" name="B"/></Songs>)");

    ASSERT_EQ (songs.size(), 3u);
    EXPECT_EQ (songs[0].index, 3);
    EXPECT_EQ (songs[1].index, 5);
    EXPECT_EQ (songs[1].sections[0].name, "x");
    EXPECT_EQ (songs[2].index, 0);
    EXPECT_EQ (songs[2].name, "B");
}

// Each case repeats one id as many times as children says, then reads all 32 slots. With 40
// children the surplus is dropped; with 3, the remaining slots must be 0.
TEST (SongSetListFiles, slotsAreFilledFromTheFirst32AndNumbersReadAsAtoiReadsThem)
{
    struct Case { int children; const char* id; int32_t expected; };
    // Digits are taken up to the first other character, leading blanks are skipped, text without a
    // number gives 0, and a number too large for 32 bits stops at 2147483647.
    const Case cases[] = { { 40, "1", 1 }, { 3, "12abc", 12 }, { 3, "abc", 0 }, { 3, " -4", -4 }, { 3, "99999999999", 2147483647 } };

    for (const auto& c : cases)
    {
        juce::String text ("<Setlists><Setlist id=\"1\" name=\"S\">");

        for (int j = 0; j < c.children; ++j)
            text << "<SongId id=\"" << c.id << "\"/>";

        // The extra SongId without an id lands in the fourth slot of the three-child cases and
        // must read as 0 there.
        text << "<SongId/></Setlist></Setlists>";
        const auto setlists = parseSetlists (text);
        ASSERT_EQ (setlists.size(), 1u);

        for (int j = 0; j < 32; ++j)
            EXPECT_EQ (setlists[0].songIds[(size_t) j], j < c.children ? c.expected : 0) << c.id << " " << j;
    }

    EXPECT_EQ (SongSetListFile::readNumber (""), 0);
    EXPECT_EQ (SongSetListFile::readNumber ("+7x"), 7);
}

TEST (SongSetListFiles, damagedFilesAreRefusedWithNoRecords)
{
    TempFolder folder;
    const auto good = SongSetListFile::createSongDocumentText (unit, makeSongs()).toStdString();

    struct Case { const char* what; std::string bytes; };
    // The binary case passes its length because a plain C string would end at the leading zero
    // byte.
    const Case cases[] = {
        { "empty", "" },
        { "cut short", good.substr (0, good.size() / 2) },
        { "not XML", "Song id=1 name=Hello" },
        { "binary", std::string ("\0\1\2\3<Song/>", 10) },
        { "not UTF-8", "<All-Songs><Song name=\"\xff\xfe\"/></All-Songs>" },
        { "entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><All-Songs><Song name=\"&e;\"/></All-Songs>" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.what) + ".kel-songs");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        // Starts with one record in the vector, so that finding it empty proves the reader cleared
        // it on failure.
        std::vector<SongRecord> songs { SongRecord() };
        EXPECT_TRUE (SongSetListFile::readSongs (file, songs).failed()) << c.what;
        EXPECT_TRUE (songs.empty()) << c.what;
    }

    std::vector<SetlistRecord> setlists { SetlistRecord() };
    EXPECT_TRUE (SongSetListFile::readSetlists (folder.getChildFile ("missing.kel-setlist"), setlists).failed());
    EXPECT_TRUE (SongSetListFile::readSetlists (folder.getFolder(), setlists).failed());
    EXPECT_TRUE (setlists.empty());
}

TEST (SongSetListFiles, aFileBeyondTheReadersLimitsSaysWhichLimitItPassed)
{
    TempFolder folder;

    // Well-formed, but more elements than a songs file is read with, or nested deeper.
    const auto many = "<All-Songs>" + juce::String::repeatedString ("<s/>", 200001) + "</All-Songs>";

    // The many case holds 200001 small elements plus the root, just past 200000, and the deep case
    // nests 20 elements under the root where 16 is the limit. Both readers must give the same
    // message for the same file.
    const struct
    {
        const char* what;
        juce::String text;
        juce::String message;
    } cases[] = {
        { "many", many, "Unable to open file. The file could not be read: it holds more than 200000 elements, texts and attributes (line 1)." },
        { "deep", "<All-Songs>" + juce::String::repeatedString ("<a>", 20) + juce::String::repeatedString ("</a>", 20) + "</All-Songs>",
          "Unable to open file. The file could not be read: it nests elements more than 16 deep (line 1)." },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.what) + ".kel-songs");
        ASSERT_TRUE (file.replaceWithText (c.text));
        std::vector<SongRecord> songs;
        EXPECT_EQ (SongSetListFile::readSongs (file, songs).getErrorMessage(), c.message) << c.what;

        std::vector<SetlistRecord> setlists;
        EXPECT_EQ (SongSetListFile::readSetlists (file, setlists).getErrorMessage(), c.message) << c.what;
    }
}

TEST (SongSetListFiles, aFailedWriteLeavesTheFileThatWasThere)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("kept.kel-setlist");
    ASSERT_TRUE (file.replaceWithText ("old"));

    const auto blocked = folder.getChildFile ("nofolder").getChildFile ("x.kel-setlist");
    // A plain file takes the place of the parent folder, so nothing can be created below it and
    // the write has to fail.
    ASSERT_TRUE (folder.getChildFile ("nofolder").replaceWithText ("a file, not a folder"));
    const auto result = SongSetListFile::writeSetlists (blocked, unit, makeSetlists (1));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Unable to create file.")) << result.getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), "old");
}

TEST (SongSetListFiles, recordsAndNamesAreBounded)
{
    juce::String text ("<All-Songs>");

    // Goes ten records past the cap, and the long-named song after them is surplus too, so the
    // parse succeeds with exactly maxSongRecords.
    for (int s = 0; s < SongSetListFile::maxSongRecords + 10; ++s)
        text << "<Song id=\"1\"/>";

    text << "<Song name=\"" << juce::String::repeatedString ("n", 1000) << "\"/></All-Songs>";
    EXPECT_EQ (parseSongs (text).size(), (size_t) SongSetListFile::maxSongRecords);

    const auto one = parseSongs ("<a><Song name=\"" + juce::String::repeatedString ("n", 1000) + "\"/></a>");
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].name.length(), SongSetListFile::maxNameLength);
}

TEST (SongSetListMap, namesPackTwoCharactersAValueAndIdsFollowTheUnitsMap)
{
    // The first character goes in the low byte: "I" is 0x49 and "n" is 0x6E, giving 0x6E49. The
    // odd last letter stands alone as 0x006F, and unused values are 0.
    EXPECT_EQ (Map::packName ("Intro"), (std::array<uint32_t, 5> { 0x6E49, 0x7274, 0x006F, 0, 0 }));
    // Five values hold ten characters, so "k" and "l" are dropped and the fifth value ends with
    // "j" in its high byte. A character outside ASCII is packed as a question mark, as the next
    // check shows.
    EXPECT_EQ (Map::packName ("abcdefghijkl")[4], (uint32_t) ('j' << 8 | 'i'));
    EXPECT_EQ (Map::packName (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"))[0], (uint32_t) ('t' << 8 | '?'));
    EXPECT_EQ (Map::songName (127), 9356u);
    EXPECT_EQ (Map::sectionName (127, 5), 13196u);
    EXPECT_EQ (Map::sectionPreset (127, 5), 13968u);
    EXPECT_EQ (Map::sectionScene (127, 0), 14732u);
    EXPECT_EQ (Map::slot (3, 31), 14866u);
    EXPECT_EQ (Map::setlistName (3), 14883u);
    // One more than the 128 * 6 = 768 sections, so the scene ids do not follow straight on from
    // the preset ids.
    EXPECT_EQ (Map::sectionScene (0, 0) - Map::sectionPreset (0, 0), 769u);
}
