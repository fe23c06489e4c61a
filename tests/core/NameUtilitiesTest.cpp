/*
 * Checks the helpers that compare, validate, pad, number and clean names, and those that write
 * data files and find free file names. The text tests are mostly tables of input and expected
 * result. The file tests work in a temporary folder of their own and look at the disk afterwards,
 * counting entries to catch leftovers. Several tests fill a buffer or an output string with a
 * known value first, so that an unwanted write shows. For typed names two functions work in
 * sequence: checkTypedName decides what is stored, and describeTypedName turns that result into a
 * message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/NameUtilities.h"
#include "support/TempUserFolders.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
#endif

namespace
{
    // The size is passed because a padded field has no terminating zero. A zero inside the field
    // would end the text early, so it shows up as a text that is too short.
    juce::String fieldText (const uint8_t* field, int size)
    {
        return juce::String (reinterpret_cast<const char*> (field), (size_t) size);
    }

    // The byte count leaves out the terminating zero, so a file written from the block holds just
    // the text.
    juce::MemoryBlock blockOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** Everything in the folder, hidden files included, so a forgotten temporary file shows. */
    int countFilesIn (const juce::File& folder)
    {
        // Does not look into subfolders; a folder counts as one entry.
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    }
}

//==============================================================================
TEST (NameUtilities, naturalOrderComparesNumbersByValueAndIgnoresCase)
{
    const juce::String two ("Preset 2"), ten ("Preset 10"), lower ("clean"), upper ("CLEAN");

    // Plain text order would put "Preset 10" first, because '1' comes before '2'. By value, 2
    // comes before 10.
    EXPECT_LT (compareNaturalOrder (&two, &ten), 0);
    EXPECT_GT (compareNaturalOrder (&ten, &two), 0);
    EXPECT_EQ (compareNaturalOrder (&lower, &upper), 0);
    // A null on either side compares as equal instead of being read.
    EXPECT_EQ (compareNaturalOrder (nullptr, &ten), 0);
    EXPECT_EQ (compareNaturalOrder (&two, nullptr), 0);
}

TEST (NameUtilities, naturalOrderSortsAnArrayWithQsort)
{
    std::array<juce::String, 4> names { "Lead 10", "lead 9", "Clean", "Lead 1" };

    // qsort passes untyped pointers to two elements, so the lambda casts them back to strings. The
    // sign of the result decides the order.
    std::qsort (names.data(), names.size(), sizeof (juce::String), [] (const void* a, const void* b)
    {
        return compareNaturalOrder (static_cast<const juce::String*> (a), static_cast<const juce::String*> (b));
    });

    // "lead 9" lands between "Lead 1" and "Lead 10": its case is ignored and 9 is compared as a
    // number.
    EXPECT_EQ (names[0], "Clean");
    EXPECT_EQ (names[1], "Lead 1");
    EXPECT_EQ (names[2], "lead 9");
    EXPECT_EQ (names[3], "Lead 10");
}

//==============================================================================
TEST (NameUtilities, numberTextIsCheckedAgainstTheAllowedSignAndPoint)
{
    // sign and point say whether a leading plus or minus and a decimal point are allowed; expected
    // is the verdict.
    struct Case
    {
        const char* text;
        bool sign, point, expected;
    };

    // After the first block the rows are grouped by what is allowed: a sign, a point, then both.
    // Empty text is refused, a sign counts only at the front, and one point may stand anywhere. A
    // lone "+", "-" or "." passes where that character is allowed, so a true result does not prove
    // that the text holds a digit.
    const Case cases[] =
    {
        { "", false, false, false },
        { "", true, true, false },
        { "0123", false, false, true },
        { "12a", false, false, false },
        { "12a", true, true, false },
        { "-1", false, false, false },
        { "1.5", false, false, false },
        { " 1", false, false, false },

        { "+", true, false, true },
        { "-", true, false, true },
        { "-12", true, false, true },
        { "+3", true, false, true },
        { "3-", true, false, false },
        { "--1", true, false, false },
        { "+-1", true, false, false },
        { ".5", true, false, false },
        { "1.5", true, false, false },

        { ".", false, true, true },
        { ".5", false, true, true },
        { "12.", false, true, true },
        { "1.2.3", false, true, false },
        { "..", false, true, false },
        { "-1.5", false, true, false },
        { "+", false, true, false },

        { "-.", true, true, true },
        { "+3", true, true, true },
        { ".5", true, true, true },
        { "-0.25", true, true, true },
        { "1.2.3", true, true, false },
        { ".5.", true, true, false },
        { "3-", true, true, false },
        { "--5", true, true, false },
        { "-+5", true, true, false },
        { "1e3", true, true, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidNumberText (c.text, c.sign, c.point), c.expected)
            << "\"" << c.text << "\" sign " << c.sign << " point " << c.point;
}

// Sign and point are both allowed here, so the refusal can only come from the second character.
TEST (NameUtilities, numberTextRefusesDigitsOfOtherScripts)
{
    // Arabic-Indic digit one: a digit to Unicode, not to the unit.
    EXPECT_FALSE (isValidNumberText (juce::String (juce::CharPointer_UTF8 ("1\xd9\xa1")), true, true));
}

//==============================================================================
TEST (NameUtilities, aShortNameIsPaddedWithBlanksToThirtyTwoBytes)
{
    // One byte longer than the field, to catch a write past its end.
    std::array<uint8_t, nameFieldSize + 1> field;
    // 0xAA has its top bit set, so it cannot be mistaken for a blank or another seven-bit
    // character.
    field.fill (0xAA);

    padName ("Clean", field.data());

    // Five letters and 27 blanks fill the 32 bytes.
    EXPECT_EQ (fieldText (field.data(), nameFieldSize), "Clean" + juce::String::repeatedString (" ", 27));
    EXPECT_EQ (field[nameFieldSize], 0xAA) << "nothing is written past the field";
}

TEST (NameUtilities, paddingCutsLongNamesDropsTrailingWhiteSpaceAndMasksToSevenBits)
{
    struct Case
    {
        juce::String name;
        juce::String expected;
    };

    // Ten digits, 26 capitals and four small letters: eight characters more than the field holds.
    const auto forty = juce::String ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");

    // Masking works on the character's code, not on its UTF-8 bytes: U+00E9 is 0xE9, its low seven
    // bits are 0x69, and so the accented letter becomes "i". U+0100 masks to 0 and U+008A to 0x0A,
    // which both turn into blanks. White space is dropped at the end but kept at the front. Some
    // literals are split before "B" or "C" because those letters would otherwise be read as
    // further digits of the hex escape.
    const Case cases[] =
    {
        { forty, forty.substring (0, 32) },
        { "", juce::String::repeatedString (" ", 32) },
        { "Lead \t\n", "Lead" + juce::String::repeatedString (" ", 28) },
        { "  Lead", "  Lead" + juce::String::repeatedString (" ", 26) },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), "Cafi" + juce::String::repeatedString (" ", 28) },
        // Characters whose low seven bits make a zero or another control code become blanks,
        // so that the name does not end early or carry codes the unit does not show.
        { juce::String (juce::CharPointer_UTF8 ("A\xc4\x80" "B")), "A B" + juce::String::repeatedString (" ", 29) },
        { juce::String (juce::CharPointer_UTF8 ("A\xc2\x8a" "B\x01" "C\x7f")), "A B C" + juce::String::repeatedString (" ", 27) },
    };

    for (const auto& c : cases)
    {
        // Starts as zeros, so a byte that padName leaves out would shorten the text read back.
        std::array<uint8_t, nameFieldSize> field {};
        padName (c.name, field.data());
        EXPECT_EQ (fieldText (field.data(), nameFieldSize), c.expected) << c.name;
    }

    // A null field must be ignored. There is no result to check; the test passes by getting past
    // this call.
    padName ("ignored", nullptr);
}

//==============================================================================
TEST (NameUtilities, writingOverAnExistingFileReplacesItWhole)
{
    TempFolder temp;
    const auto target = temp.getChildFile ("preset.syx");
    // Longer than the new content, so that writing over it in place without cutting the file would
    // leave a tail.
    ASSERT_TRUE (target.replaceWithText ("a much longer old content that must not survive"));

    const auto result = writeDataFile (target.getFullPathName(), blockOf ("new"));

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (countFilesIn (temp.getFolder()), 1) << "no temporary file is left behind";
}

TEST (NameUtilities, writingThroughASymbolicLinkReplacesItsTargetAndKeepsTheMode)
{
    TempFolder temp;
    const auto target = temp.getChildFile ("data/real.settings");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (target.replaceWithText ("old"));
    // Read and write for the owner alone is stricter than the mode new files commonly get, so a
    // replacement that loses the old mode is noticed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    const auto link = temp.getChildFile ("link.settings");
    ASSERT_TRUE (target.createSymbolicLink (link, false));

    const auto result = writeDataFile (link.getFullPathName(), blockOf ("new"));

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Replacing the file at the link's own path would leave a regular file here and the old
    // content in the target.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");

    struct stat written;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &written), 0);
    // The mask removes the file type from the mode and keeps the permission bits.
    EXPECT_EQ (written.st_mode & 07777, 0600u);
    // Counted in the folder of the real file, not in the one that holds the link.
    EXPECT_EQ (countFilesIn (target.getParentDirectory()), 1) << "no temporary file is left behind";
}

TEST (NameUtilities, writingIntoAMissingFolderCreatesIt)
{
    TempFolder temp;
    // Two folder levels are missing, so creating just the last one would not be enough.
    const auto target = temp.getChildFile ("exports/backups/unit.syx");
    juce::MemoryBlock data;
    // Appends one byte of the counter per round. On a little-endian machine that is the lowest
    // byte, so the data runs from 0 to 255 over and over and includes zeros, which must not end
    // the write.
    for (int i = 0; i < 100000; ++i)
        data.append (&i, 1);

    const auto result = writeDataFile (target.getFullPathName(), data);

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    juce::MemoryBlock readBack;
    ASSERT_TRUE (target.loadFileAsData (readBack));
    EXPECT_EQ (readBack, data);
}

TEST (NameUtilities, writingAnEmptyBlockMakesAnEmptyFile)
{
    TempFolder temp;
    const auto target = temp.getChildFile ("empty.bin");
    // With old content in place, an empty block that was skipped as nothing to do would leave
    // "old" behind.
    ASSERT_TRUE (target.replaceWithText ("old"));

    // The braces make an empty memory block; writing it counts as success.
    EXPECT_TRUE (writeDataFile (target.getFullPathName(), {}).wasOk());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
}

TEST (NameUtilities, aFailedWriteReportsWhyAndLeavesWhatWasThere)
{
    TempFolder temp;

    // The target is a folder (even an empty one must not be replaced).
    const auto folderTarget = temp.getChildFile ("taken");
    ASSERT_TRUE (folderTarget.createDirectory());
    auto result = writeDataFile (folderTarget.getFullPathName(), blockOf ("data"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_TRUE (folderTarget.isDirectory());

    // The folder path runs through a regular file, so neither folder nor file can be made.
    const auto inTheWay = temp.getChildFile ("file");
    ASSERT_TRUE (inTheWay.replaceWithText ("keep me"));
    result = writeDataFile (inTheWay.getChildFile ("sub/out.syx").getFullPathName(), blockOf ("data"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_EQ (inTheWay.loadFileAsString(), "keep me");

    // A relative path has no folder to write into.
    EXPECT_TRUE (writeDataFile ("relative/out.syx", blockOf ("data")).failed());

    // The two entries are the folder "taken" and the file "file"; the failed writes added nothing
    // beside them.
    EXPECT_EQ (countFilesIn (temp.getFolder()), 2);
}

#if JUCE_LINUX
// Linux only, since it relies on the process's file-size limit and the signal that goes with it.
TEST (NameUtilities, aWriteCutShortLeavesTheOldFileIntact)
{
    TempFolder temp;
    const auto target = temp.getChildFile ("backup.syx");
    ASSERT_TRUE (target.replaceWithText ("the previous backup"));

    // A file-size limit makes the disk look full part-way through the write.
    rlimit previousLimit {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    // The signal sent when a write passes the limit ends the process by default. With it ignored,
    // the write returns an error instead, which is what the test needs.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit smallLimit = previousLimit;
    // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    smallLimit.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &smallLimit), 0);

    // 64 KiB of zeros, sixteen times the limit, so the write cannot finish.
    juce::MemoryBlock big (65536, true);
    const auto result = writeDataFile (target.getFullPathName(), big);

    // Limit and handler apply to the whole process, so both are put back before any check can
    // report or leave the test.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_EQ (target.loadFileAsString(), "the previous backup");
    EXPECT_EQ (countFilesIn (temp.getFolder()), 1) << "the partial temporary file is removed";
}
#endif

//==============================================================================
TEST (NameUtilities, aUniqueNameIsNumberedInBracketsWhenTaken)
{
    TempFolder temp;
    const auto folder = temp.getFolder().getFullPathName();
    juce::String path;

    ASSERT_TRUE (makeUniqueFileName (folder, "Clean", ".syx", false, path));
    // A free name is used as it stands, without a number.
    EXPECT_EQ (path, temp.getChildFile ("Clean.syx").getFullPathName());

    // The test creates the file itself so that the next call finds the name taken. Numbering
    // starts at 2, and with that taken as well it goes on to 3.
    ASSERT_TRUE (temp.getChildFile ("Clean.syx").create());
    ASSERT_TRUE (makeUniqueFileName (folder, "Clean", ".syx", false, path));
    EXPECT_EQ (path, temp.getChildFile ("Clean(2).syx").getFullPathName());

    ASSERT_TRUE (temp.getChildFile ("Clean(2).syx").create());
    ASSERT_TRUE (makeUniqueFileName (folder, "Clean", ".syx", false, path));
    EXPECT_EQ (path, temp.getChildFile ("Clean(3).syx").getFullPathName());
}

TEST (NameUtilities, aUniqueNameIsMadeLegalAndMayCarryATimeStamp)
{
    TempFolder temp;
    const auto folder = temp.getFolder().getFullPathName();
    juce::String path;

    ASSERT_TRUE (makeUniqueFileName (folder, "A/B: \"lead\"?", ".syx", false, path));
    // The slash, colon, quotes and question mark are removed, not replaced, while the space stays.
    EXPECT_EQ (juce::File (path).getFileName(), "AB lead.syx");

    // With the flag set, the name gains an underscore, eight digits, another underscore and six
    // digits. The test checks this shape because the time of the call is not known beforehand.
    ASSERT_TRUE (makeUniqueFileName (folder, "all-layouts", ".pxlayout", true, path));
    const auto name = juce::File (path).getFileName();
    EXPECT_TRUE (name.matchesWildcard ("all-layouts_????????_??????.pxlayout", false)) << name;
    // "all-layouts" has 11 characters and the underscore sits at index 11, so the first group of
    // digits fills 12 to 19 and the second 21 to 26. The end index of substring is not included.
    EXPECT_TRUE (name.substring (12, 20).containsOnly ("0123456789")) << name;
    EXPECT_TRUE (name.substring (21, 27).containsOnly ("0123456789")) << name;
}

TEST (NameUtilities, aUniqueNameNeedsABaseNameOrAnExtensionAndAFullFolderPath)
{
    TempFolder temp;
    const auto folder = temp.getFolder().getFullPathName();
    // A marker that shows whether a failed call touches the output path.
    juce::String path ("untouched");

    // Asking for a time stamp does not make up for a missing base name and extension.
    EXPECT_FALSE (makeUniqueFileName (folder, {}, {}, true, path));
    EXPECT_EQ (path, "untouched");

    EXPECT_FALSE (makeUniqueFileName ("relative/folder", "Clean", ".syx", false, path));
    EXPECT_EQ (path, "untouched");

    // An extension alone is enough, and the file name is then just ".syx".
    ASSERT_TRUE (makeUniqueFileName (folder, {}, ".syx", false, path));
    EXPECT_EQ (path, temp.getChildFile (".syx").getFullPathName());
}

//==============================================================================
TEST (NameUtilities, numberedNamesArePaddedToTheDigitsOfTheCount)
{
    struct Case
    {
        int first, count;
        const char* expectedFirst;
        const char* expectedLast;
    };

    // The width comes from the digits of the count, not from the largest number: 10 names from 0
    // are two digits wide although they end at 9. A longer number is not cut, so 513 keeps three
    // digits with a count of 10. The minus sign takes up part of the width: 100 names from -2 run
    // from "-02" to "097", as -2 + 99 is 97.
    const Case cases[] =
    {
        { 1, 128, "Preset 001", "Preset 128" },
        { 0, 10, "Preset 00", "Preset 09" },
        { 1, 1, "Preset 1", "Preset 1" },
        { 1, 9, "Preset 1", "Preset 9" },
        { 1, 99, "Preset 01", "Preset 99" },
        { 1, 100, "Preset 001", "Preset 100" },
        { 1, 1000, "Preset 0001", "Preset 1000" },
        { 1, 999, "Preset 001", "Preset 999" },
        { 1, 10000, "Preset 00001", "Preset 10000" },
        { 513, 10, "Preset 513", "Preset 522" },
        { -2, 100, "Preset -02", "Preset 097" },
    };

    for (const auto& c : cases)
    {
        // Made anew for each case, because names are appended to what the array already holds.
        juce::StringArray names;
        makeNumberedNames (c.first, c.count, "Preset ", {}, names);

        // Stops on a wrong size, as the checks below index the first and last name.
        ASSERT_EQ (names.size(), c.count) << c.count;
        EXPECT_EQ (names[0], c.expectedFirst) << c.count;
        EXPECT_EQ (names[c.count - 1], c.expectedLast) << c.count;
    }
}

TEST (NameUtilities, numberedNamesAreAppendedWithTheirSuffix)
{
    juce::StringArray names { "kept" };

    makeNumberedNames (1, 3, "Scene ", ":", names);
    // A count of zero or less adds nothing and leaves the array as it was.
    makeNumberedNames (1, 0, "never", {}, names);
    makeNumberedNames (1, -5, "never", {}, names);

    EXPECT_EQ (names, juce::StringArray ({ "kept", "Scene 1:", "Scene 2:", "Scene 3:" }));
}

//==============================================================================
TEST (NameUtilities, copyingAsciiOnlyBlanksEveryByteAboveSevenBits)
{
    // Mixes plain letters, a two-byte UTF-8 letter, the values 0x7F and 0x80 on either side of the
    // limit, and a zero.
    const uint8_t source[] = { 'C', 'a', 'f', 0xC3, 0xA9, 0x7F, 0x80, 0xFF, 0x00 };
    std::array<uint8_t, sizeof (source) + 1> destination;
    destination.fill (0xAA);

    copyAsciiOnly (source, destination.data(), (int) sizeof (source));

    // Bytes are judged one by one, so the two-byte letter becomes two blanks and the length stays
    // the same. 0x7F fits in seven bits and is kept, and the zero is copied like any other byte
    // instead of ending the copy.
    const uint8_t expected[] = { 'C', 'a', 'f', ' ', ' ', 0x7F, ' ', ' ', 0x00 };
    EXPECT_TRUE (std::equal (std::begin (expected), std::end (expected), destination.begin()));
    EXPECT_EQ (destination.back(), 0xAA) << "no terminator is written";
}

TEST (NameUtilities, copyingAsciiOnlyDoesNothingWithoutBothBuffersOrACount)
{
    const uint8_t source[] = { 'a', 'b' };
    std::array<uint8_t, 2> destination { 0xAA, 0xAA };

    // The calls lack a source, a destination or a positive count in turn. Where a destination is
    // given, its 0xAA bytes must survive.
    copyAsciiOnly (nullptr, destination.data(), 2);
    copyAsciiOnly (source, nullptr, 2);
    copyAsciiOnly (source, destination.data(), 0);
    copyAsciiOnly (source, destination.data(), -1);

    EXPECT_EQ (destination[0], 0xAA);
    EXPECT_EQ (destination[1], 0xAA);
}

//==============================================================================
TEST (NameUtilities, aTypedNameKeepsWhatTheUnitShowsTrimmedThenCut)
{
    // stored is the name that remains, leftOut the characters the unit cannot show, and cut tells
    // whether the length limit removed something.
    struct Case
    {
        const char* typed;
        int maxLength;
        const char* stored;
        const char* leftOut;
        bool cut;
    };

    // Unshowable characters go first, then blanks at both ends, then what exceeds the limit. "
    // Lead Boost!" is 11 characters once trimmed, so it is not cut. "Lead Boost !!" is cut to
    // "Lead Boost " and then loses the blank at its new end. A character left out several times is
    // listed once.
    const Case cases[] = {
        { "Clean Lead", 31, "Clean Lead", "", false },
        { "Caf\xc3\xa9 Cr\xc3\xa8me", 31, "Caf Crme", "\xc3\xa9\xc3\xa8", false },
        { "\xe6\x97\xa5\xe6\x9c\xac Lead", 31, "Lead", "\xe6\x97\xa5\xe6\x9c\xac", false },
        { "\xe6\x97\xa5\xe6\x9c\xac", 31, "", "\xe6\x97\xa5\xe6\x9c\xac", false },
        { "Thirty Two Characters Long Name!", 31, "Thirty Two Characters Long Name", "", true },
        { "  Lead Boost!", 11, "Lead Boost!", "", false },
        { "Lead Boost !!", 11, "Lead Boost", "", true },
        { "Bell\x07 \x1b[2J", 31, "Bell [2J", "\x07\x1b", false },
        { "   ", 31, "", "", false },
        { "\xc3\xa9\xc3\xa9\xc3\xa9", 0, "", "\xc3\xa9", false },
    };

    for (const auto& c : cases)
    {
        const auto name = checkTypedName (juce::String::fromUTF8 (c.typed), c.maxLength, printableAsciiCharacters());
        EXPECT_EQ (name.stored, juce::String (c.stored)) << c.typed;
        EXPECT_EQ (name.leftOut, juce::String::fromUTF8 (c.leftOut)) << c.typed;
        EXPECT_EQ (name.cut, c.cut) << c.typed;
    }

    // Without characters of its own, only the control codes are left out.
    EXPECT_EQ (checkTypedName (juce::String::fromUTF8 ("Caf\xc3\xa9\x7f"), 0, {}).stored, juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

TEST (NameUtilities, whatBecomesOfATypedNameIsSaidBeforeItIsStored)
{
    // Chains both steps. kept is the name that stays in place when nothing of the typed one is
    // left.
    const auto said = [] (const char* typed, int maxLength, const char* kept)
    { return describeTypedName (checkTypedName (juce::String::fromUTF8 (typed), maxLength, printableAsciiCharacters()), maxLength, kept); };

    EXPECT_EQ (said ("Clean Lead", 31, "Old"), "") << "nothing to say of a name stored as typed";
    // Two characters take "or" and the plural; a single one, as in the next check, takes the
    // singular.
    EXPECT_EQ (said ("Caf\xc3\xa9 Cr\xc3\xa8me", 31, "Old"),
               juce::String::fromUTF8 ("The unit cannot show \"\xc3\xa9\" or \"\xc3\xa8\" in a name: they are left out.\nIt will be stored as \"Caf Crme\"."));
    EXPECT_EQ (said ("Caf\xc3\xa9", 31, ""), juce::String::fromUTF8 ("The unit cannot show \"\xc3\xa9\" in a name: it is left out.\nIt will be stored as \"Caf\"."));
    // These characters are shown with their code point as well, and the message says that the old
    // name stays.
    EXPECT_EQ (said ("\xe6\x97\xa5\xe6\x9c\xac", 31, "Old Name"),
               juce::String::fromUTF8 ("The unit cannot show \"\xe6\x97\xa5\" (U+65E5) or \"\xe6\x9c\xac\" (U+672C) in a name: they are left out.\n"
                                       "Nothing of it is left to store: the name stays \"Old Name\"."));
    EXPECT_EQ (said ("Thirty Two Characters Long Name!", 31, "Old"),
               "The unit keeps at most 31 characters here: the rest is left out.\nIt will be stored as \"Thirty Two Characters Long Name\".");
    // A control code cannot be displayed, so its code point stands in for it, without quotes.
    EXPECT_EQ (said ("\x1b[2J", 31, ""), "The unit cannot show U+001B in a name: it is left out.\nIt will be stored as \"[2J\".");
    // Blanks are trimmed rather than left out, so no character is named.
    EXPECT_EQ (said ("   ", 31, "Old"), "Nothing of it is left to store: the name stays \"Old\".");
    // Nine different characters are more than the message lists by name; the remainder is summed
    // up.
    EXPECT_TRUE (said ("\xc3\xa0\xc3\xa1\xc3\xa2\xc3\xa3\xc3\xa4\xc3\xa5\xc3\xa6\xc3\xa7\xc3\xa8", 31, "").contains ("or others"));
}

TEST (NameUtilities, aNameFromOutsideIsAcceptedWhenItHoldsMoreThanBlanksAndNoControlCode)
{
    // "[2J" is accepted here and refused below with an escape character in front: the control code
    // decides, not the text after it.
    for (const auto* name : { "Lead", "Caf\xc3\xa9", " Lead ", "[2J" })
        EXPECT_TRUE (isAcceptableName (juce::String::fromUTF8 (name))) << name;

    // Covers empty text, blanks alone, and control codes from both ranges, including delete and
    // U+0085.
    for (const auto* name : { "", "   ", "\x1b[2J", "Bell\x07", "Del\x7f", "Tab\there", "C1 \xc2\x85" })
        EXPECT_FALSE (isAcceptableName (juce::String::fromUTF8 (name))) << name;

    // 0x9f is the last code of the upper control range and 0xa0 the first one past it.
    EXPECT_TRUE (isControlCharacter (0));
    EXPECT_TRUE (isControlCharacter (0x9f));
    EXPECT_FALSE (isControlCharacter (0xa0));
    EXPECT_FALSE (isControlCharacter (' '));
    // The characters from the blank, 0x20, to "~", 0x7E: 95 in number.
    EXPECT_EQ (printableAsciiCharacters().length(), 95);
}
