/*
 * Checks how StringGroupTable gives names a colour within a list, and how it reads and writes that
 * table as bytes. The helpers build files from the inside out: oneGroupList or a test's own block
 * supplies a list, listRecord adds its check byte and length, and fileOf puts the header, the
 * count and the final check byte around the records. Built this way, a file does not depend on the
 * table's own writer, so a mistake shared by its reader and writer would still show. A failed read
 * can leave lists in the table, and the tests fix which ones.
 */
#include <gtest/gtest.h>

#include "core/StringGroupTable.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    // Combines the bytes with exclusive or and keeps the low seven bits, so 01 00 00 00 00 00
    // gives 01. A test that wants a mismatch has to change one of those seven bits, because the
    // top bit does not count.
    uint8_t checkByte (const Bytes& bytes)
    {
        uint8_t check = 0;

        for (auto byte : bytes)
            check ^= byte;

        return (uint8_t)(check & 0x7f);
    }

    void appendInt (Bytes& bytes, int32_t value)
    {
        // Lowest byte first: 1000 becomes E8 03 00 00. The cast to unsigned keeps the shift free
        // of sign bits, so -1 becomes four bytes of FF.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((uint8_t)((uint32_t)value >> shift));
    }

    void appendText (Bytes& bytes, const char* text)
    {
        // Stops at the terminating zero, so a name with a zero byte inside has to be inserted into
        // the block directly.
        for (; *text != 0; ++text)
            bytes.push_back ((uint8_t)*text);
    }

    /** A list block with its check byte, preceded by its length. */
    Bytes listRecord (Bytes block)
    {
        // Added before the size is taken, so the stored length counts the check byte: a 28-byte
        // block is written as the length 29 and 29 bytes.
        block.push_back (checkByte (block));
        Bytes record;
        appendInt (record, (int32_t)block.size());
        record.insert (record.end(), block.begin(), block.end());
        return record;
    }

    /** A whole file: header word 1, the list count, the records, the check byte. */
    Bytes fileOf (int32_t listCount, std::initializer_list<Bytes> records)
    {
        Bytes file{ 0x01, 0x00 };
        appendInt (file, listCount);

        for (const auto& record : records)
            file.insert (file.end(), record.begin(), record.end());

        // Computed last, over the records as they stand. Damage done to a record beforehand
        // therefore leaves the file's own check byte right, and the reader gets as far as the
        // lists.
        file.push_back (checkByte (file));
        return file;
    }

    /** A list of one group holding the given names, byte by byte. */
    Bytes oneGroupList (int32_t listId, int32_t key, std::initializer_list<const char*> names)
    {
        // The list id, group count, key and name count take 16 bytes. The name "4x12 V30" adds 4
        // for its length and 8 for its text, 28 in all.
        Bytes block;
        appendInt (block, listId);
        appendInt (block, 1);
        appendInt (block, key);
        appendInt (block, (int32_t)names.size());

        for (const auto* name : names)
        {
            appendInt (block, (int32_t)std::char_traits<char>::length (name));
            appendText (block, name);
        }

        return listRecord (block);
    }

    // Copies the block into a vector so that two files can be compared with ==.
    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    juce::Result read (StringGroupTable& table, const Bytes& bytes)
    {
        return table.readFileData (bytes.data(), bytes.size());
    }
} // namespace

TEST (StringGroupTable, aNameGivenASecondColourLeavesTheFirstAndKeyZeroRemovesItLeavingTheGroup)
{
    StringGroupTable table;
    table.addString (0, "Crunch", 2);
    table.addString (0, "Crunch", 5);

    // A name has one colour per list: the second call moves it to a new group with key 5, and the
    // group with key 2 stays behind, empty.
    EXPECT_EQ (table.findGroup (0, "Crunch"), 5u);
    ASSERT_EQ (table.getLists().size(), 1u);
    ASSERT_EQ (table.getLists()[0].groups.size(), 2u);
    EXPECT_TRUE (table.getLists()[0].groups[0].strings.isEmpty());

    table.addString (0, "Crunch", 0);

    // Zero is the answer for a name without a colour, so it cannot serve as a group's key.
    EXPECT_EQ (table.findGroup (0, "Crunch"), 0u);
    ASSERT_EQ (table.getLists()[0].groups.size(), 2u);
    EXPECT_EQ (table.getLists()[0].groups[1].key, 5u);
    EXPECT_TRUE (table.getLists()[0].groups[1].strings.isEmpty());
}

TEST (StringGroupTable, theEmptyCabinetSlotAndEmptyNamesAreNeverColouredButEmptyIsAPresetName)
{
    StringGroupTable table;
    table.addString (StringGroupTable::cabinetListId, "EMPTY", 3);
    table.addString (StringGroupTable::cabinetListId, "", 3);
    // Neither call creates even the list, not just the entry.
    EXPECT_TRUE (table.getLists().empty());

    table.addString (StringGroupTable::presetListId, "EMPTY", 3);
    EXPECT_EQ (table.findGroup (StringGroupTable::presetListId, "EMPTY"), 3u);
    EXPECT_EQ (table.findGroup (StringGroupTable::cabinetListId, "EMPTY"), 0u);
}

TEST (StringGroupTable, namesAreComparedExactlyAndEachListKeepsItsOwnColours)
{
    StringGroupTable table;
    table.addString (0, "Lead", 4);
    table.addString (11, "Lead", 7);

    EXPECT_EQ (table.findGroup (0, "Lead"), 4u);
    EXPECT_EQ (table.findGroup (11, "Lead"), 7u);
    EXPECT_EQ (table.findGroup (0, "lead"), 0u);
    // Asking for a list that does not exist gives 0, like an unknown name.
    EXPECT_EQ (table.findGroup (3, "Lead"), 0u);

    table.clearList (0);
    EXPECT_EQ (table.findGroup (0, "Lead"), 0u);
    EXPECT_EQ (table.findGroup (11, "Lead"), 7u);
}

TEST (StringGroupTable, anEmptyTableIsTheHeaderWordACountOfZeroAndTheCheckByte)
{
    StringGroupTable table;
    // Two header bytes, four count bytes and the check byte: 01 combined with five zeros is 01.
    const Bytes expected{ 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01 };
    EXPECT_EQ (bytesOf (table.createFileData()), expected);

    // Gives the read something to replace, so the empty result below comes from the file and not
    // from a fresh table.
    table.addString (0, "Clean", 1);
    EXPECT_TRUE (read (table, expected).wasOk());
    EXPECT_TRUE (table.getLists().empty());
}

TEST (StringGroupTable, aHandBuiltFileIsReadAndWrittenByteForByte)
{
    // Header 1; two lists: presets with colour 3 on "Clean" and "Lead", cabinets with colour 9 on "4x12 V30".
    const auto file = fileOf (2, { oneGroupList (0, 3, { "Clean", "Lead" }), oneGroupList (11, 9, { "4x12 V30" }) });

    StringGroupTable table;
    ASSERT_TRUE (read (table, file).wasOk());

    EXPECT_EQ (table.getHeaderWord(), 1);
    EXPECT_EQ (table.findGroup (0, "Clean"), 3u);
    EXPECT_EQ (table.findGroup (0, "Lead"), 3u);
    EXPECT_EQ (table.findGroup (11, "4x12 V30"), 9u);
    // Byte equality also fixes the order of lists and names, which the lookups above would not
    // notice.
    EXPECT_EQ (bytesOf (table.createFileData()), file);
}

TEST (StringGroupTable, aFileWhoseCheckByteFailsEmptiesTheTable)
{
    StringGroupTable written;
    written.addString (0, "Clean", 3);
    auto file = bytesOf (written.createFileData());

    StringGroupTable table;
    table.addString (0, "Old", 1);

    // Byte 12 lies within the first list's id, after 2 header, 4 count and 4 length bytes.
    file[12] ^= 0x01; // a data byte, so the final check byte no longer matches
    EXPECT_TRUE (read (table, file).failed());
    EXPECT_TRUE (table.getLists().empty());

    EXPECT_TRUE (read (table, {}).failed());
    EXPECT_TRUE (table.getLists().empty());
}

TEST (StringGroupTable, aDamagedListKeepsTheListsBeforeItAndEndsWithAnEmptyListZero)
{
    auto damaged = oneGroupList (11, 9, { "4x12 V30" });
    // Breaks the record's own check byte only; fileOf then computes a matching one for the whole
    // file, so the read fails at this list and not before it.
    damaged.back() ^= 0x01;
    const auto file = fileOf (3, { oneGroupList (0, 3, { "Clean" }), damaged, oneGroupList (0, 4, { "Lead" }) });

    StringGroupTable table;
    EXPECT_TRUE (read (table, file).failed());

    ASSERT_EQ (table.getLists().size(), 2u);
    EXPECT_EQ (table.findGroup (0, "Clean"), 3u);
    // This entry stands where the damaged list was. It does not hide the first list, which has the
    // same id and still answers for "Clean".
    EXPECT_EQ (table.getLists()[1].id, 0);
    EXPECT_TRUE (table.getLists()[1].groups.empty());
    // The third list is intact, but reading stopped at the second, so its name is missing.
    EXPECT_EQ (table.findGroup (0, "Lead"), 0u);
}

TEST (StringGroupTable, lengthsAndCountsThatRunPastTheirBlockStopTheReadingThereWithoutReadingOutside)
{
    // One group with key 3 that announces two names, the first of them complete.
    Bytes nameTooLong;
    appendInt (nameTooLong, 0);
    appendInt (nameTooLong, 1);
    appendInt (nameTooLong, 3);
    appendInt (nameTooLong, 2);
    appendInt (nameTooLong, 4);
    appendText (nameTooLong, "Lead");
    appendInt (nameTooLong, 1000); // the second name claims more bytes than the block holds
    appendText (nameTooLong, "Cl");

    Bytes negativeName;
    appendInt (negativeName, 0);
    appendInt (negativeName, 1);
    appendInt (negativeName, 3);
    appendInt (negativeName, 1);
    appendInt (negativeName, -4);

    // Announces 2147483647 groups and then ends.
    Bytes manyGroups;
    appendInt (manyGroups, 0);
    appendInt (manyGroups, 0x7fffffff);

    // A length with no block behind it; what follows in the file is the final check byte alone.
    Bytes recordPastEnd;
    appendInt (recordPastEnd, 1000);

    Bytes negativeRecord;
    appendInt (negativeRecord, -1);

    struct Case
    {
        const char* what;
        Bytes file;
        // How many lists the table holds after the failed read. A list whose block breaks off
        // inside its groups still counts, while one whose length is impossible does not.
        size_t listsKept;
    };

    // The final check byte is right in these files, also in the last, where 01 and 00 give 01, so
    // a failure has to come from the lengths and counts.
    const Case cases[] = {
        { "a name longer than its block", fileOf (1, { listRecord (nameTooLong) }), 1 },
        { "a negative name length", fileOf (1, { listRecord (negativeName) }), 1 },
        { "a group count far above the groups there", fileOf (1, { listRecord (manyGroups) }), 1 },
        { "a list count far above the lists there", fileOf (0x7fffffff, { oneGroupList (0, 3, { "Clean" }) }), 1 },
        { "a list length past the end of the file", fileOf (2, { oneGroupList (0, 3, { "Clean" }), recordPastEnd }), 1 },
        { "a negative list length", fileOf (1, { negativeRecord }), 0 },
        { "a negative list count", fileOf (-1, {}), 0 },
        { "no list count", Bytes{ 0x01, 0x00, 0x01 }, 0 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        StringGroupTable table;
        EXPECT_TRUE (read (table, testCase.file).failed());
        EXPECT_EQ (table.getLists().size(), testCase.listsKept);
    }

    StringGroupTable table;
    read (table, fileOf (1, { listRecord (nameTooLong) }));
    // The name read before the break keeps its colour; the list is not just counted but still
    // usable.
    EXPECT_EQ (table.findGroup (0, "Lead"), 3u);
}

TEST (StringGroupTable, aNameEndsAtItsFirstZeroByteAndBytesThatAreNotUtf8AreReadOneByteACharacter)
{
    Bytes block;
    appendInt (block, 0);
    appendInt (block, 1);
    appendInt (block, 2);
    appendInt (block, 3);
    // The length covers all six bytes, the zero and the X and Y behind it included. The reader has
    // to step over all of them to find the next length, though the name it keeps is "Amp".
    appendInt (block, 6);
    appendText (block, "Amp");
    block.insert (block.end(), { 0x00, 'X', 'Y' });
    // E9 would open a three-byte UTF-8 sequence, but j cannot continue it, so each byte becomes
    // the character of the same number.
    appendInt (block, 3);
    block.insert (block.end(), { 'D', 0xe9, 'j' }); // Latin-1 "Déj", not UTF-8
    appendInt (block, 5);
    block.insert (block.end(), { 'C', 'a', 'f', 0xc3, 0xa9 }); // UTF-8 "Café"

    StringGroupTable table;
    ASSERT_TRUE (read (table, fileOf (1, { listRecord (block) })).wasOk());

    EXPECT_EQ (table.findGroup (0, "Amp"), 2u);
    EXPECT_EQ (table.findGroup (0, juce::String::fromUTF8 ("D\xc3\xa9j")), 2u);
    EXPECT_EQ (table.findGroup (0, juce::String::fromUTF8 ("Caf\xc3\xa9")), 2u);

    // Written back, every name is UTF-8 and reads back the same.
    StringGroupTable again;
    const auto rewritten = table.createFileData();
    ASSERT_TRUE (again.readFileData (rewritten.getData(), rewritten.getSize()).wasOk());
    // The names are compared and not the bytes, because the rewritten file differs: the Latin-1
    // letter now takes two bytes.
    EXPECT_EQ (again.getLists()[0].groups[0].strings, table.getLists()[0].groups[0].strings);
}

TEST (StringGroupTable, anOverlongUtf8ZeroIsReadOneByteACharacterAndSurvivesWritingBack)
{
    Bytes block;
    appendInt (block, 0);
    appendInt (block, 1);
    appendInt (block, 128);
    appendInt (block, 1);
    appendInt (block, 2);
    // A lenient decoder would turn these two bytes into character zero, which ends a string, and
    // the name would be lost as empty.
    block.insert (block.end(), { 0xc0, 0x80 }); // an overlong zero: not UTF-8 in its proper form

    StringGroupTable table;
    ASSERT_TRUE (read (table, fileOf (1, { listRecord (block) })).wasOk());
    // The expected name is the two characters U+00C0 and U+0080. In UTF-8 they take four bytes, so
    // the rewritten name is longer than the two bytes read.
    const auto name = juce::String::charToString ((juce::juce_wchar) 0xc0) + juce::String::charToString ((juce::juce_wchar) 0x80);
    EXPECT_EQ (table.findGroup (0, name), 128u);

    StringGroupTable again;
    const auto rewritten = table.createFileData();
    ASSERT_TRUE (again.readFileData (rewritten.getData(), rewritten.getSize()).wasOk());
    EXPECT_EQ (again.findGroup (0, name), 128u);
}

TEST (StringGroupTable, aFileWithMoreNamesThanAnyTableCanHoldStopsAtTheLimit)
{
    const int32_t numNames = StringGroupTable::maxStringsReadFromFile + 1;
    Bytes block;
    appendInt (block, 0);
    appendInt (block, 1);
    appendInt (block, 1);
    // The announced count matches the names that follow, so nothing but the limit can make this
    // read fail.
    appendInt (block, numNames);

    for (int32_t i = 0; i < numNames; ++i)
    {
        const auto name = "Preset " + juce::String (i);
        // Counts characters, which equals the number of bytes here because the names are plain
        // ASCII.
        appendInt (block, (int32_t)name.length());
        appendText (block, name.toRawUTF8());
    }

    StringGroupTable table;
    EXPECT_TRUE (read (table, fileOf (1, { listRecord (block) })).failed());
    ASSERT_EQ (table.getLists().size(), 1u);
    // The names up to the limit are kept although the read fails; only the one beyond it is
    // dropped.
    EXPECT_EQ (table.getLists()[0].groups[0].strings.size(), StringGroupTable::maxStringsReadFromFile);
    // Numbering starts at 0, so this is the 8192nd name, near the end of a long list and still
    // found.
    EXPECT_EQ (table.findGroup (0, "Preset 8191"), 1u);
}
