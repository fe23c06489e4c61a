/*
 * Pins down the text log that PresetTranslatorCorva keeps as preset_translator.log in the folder
 * given to its constructor. Lines go in through writeLogLine and are checked by reading the file
 * back from disk. The tests cover appending by a later translator, control characters in names,
 * the size bound and folders where no log can be opened.
 */
#include "files/PresetTranslatorCorva.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray linesOf (const juce::File& file)
    {
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        return lines;
    }
} // namespace

TEST (PresetTranslatorLog, linesAreAppendedToTheFolderLogAcrossTranslators)
{
    TempFolder folder;
    const auto logFile = folder.getChildFile ("preset_translator.log");

    {
        PresetTranslatorCorva translator (folder.getFolder().getFullPathName());
        EXPECT_EQ (translator.getLogFile(), logFile);
        EXPECT_FALSE (translator.isLogOpen()) << "the log opens with its first line";
        EXPECT_FALSE (logFile.exists());

        translator.writeLogLine ("Translating Pell preset: Clean");
        EXPECT_TRUE (translator.isLogOpen());
        translator.writeLogLine ("- Removing Drive 2: not compatible with device.");
    }

    PresetTranslatorCorva later (folder.getFolder().getFullPathName());
    later.writeLogLine ("Translating Varnex Trio preset: Lead");

    const auto lines = linesOf (logFile);
    const auto first = lines.indexOf ("Translating Pell preset: Clean");
    ASSERT_GE (first, 0) << logFile.loadFileAsString();
    // StringArray gives an empty string for an index past the end, so a missing second line fails
    // here without reading out of range.
    EXPECT_EQ (lines[first + 1], "- Removing Drive 2: not compatible with device.");
    EXPECT_GT (lines.indexOf ("Translating Varnex Trio preset: Lead"), first + 1) << "a later translator appends";
}

TEST (PresetTranslatorLog, aNameCannotBeginALineOfItsOwn)
{
    TempFolder folder;
    PresetTranslatorCorva translator (folder.getFolder().getFullPathName());
    // Each control character becomes one space: the line feed gives the single space before the
    // hyphen, the carriage return and tab the two before "End". linesOf also splits at a lone
    // carriage return, so one left in would break the expected line in two.
    translator.writeLogLine (juce::String ("Translating Pell preset: Fake\n- Removing Amp 1: not compatible with device.\r\tEnd"));

    const auto lines = linesOf (translator.getLogFile());
    EXPECT_TRUE (lines.contains ("Translating Pell preset: Fake - Removing Amp 1: not compatible with device.  End"))
        << translator.getLogFile().loadFileAsString();
    EXPECT_FALSE (lines.contains ("- Removing Amp 1: not compatible with device."));
}

TEST (PresetTranslatorLog, theLogStaysBoundedWhenOpenedAndWhileATranslatorLives)
{
    TempFolder folder;
    const auto logFile = folder.getChildFile ("preset_translator.log");
    const auto limit = PresetTranslatorCorva::logSizeLimit;

    // A large log from earlier runs keeps its last part, starting at a whole line.
    {
        juce::MemoryOutputStream old;

        for (int i = 0; (int64_t) old.getDataSize() < 3 * limit; ++i)
            old << "old line " << i << "\n";

        ASSERT_TRUE (logFile.replaceWithText (old.toString()));
    }

    PresetTranslatorCorva translator (folder.getFolder().getFullPathName());
    translator.writeLogLine ("after the trim");
    EXPECT_LT (logFile.getSize(), limit + 1024);
    auto lines = linesOf (logFile);
    lines.removeEmptyStrings();
    // A cut in the middle of a line would leave a fragment such as "ne 512" at the top, which
    // fails here.
    EXPECT_TRUE (lines[0].startsWith ("old line ")) << lines[0];
    EXPECT_TRUE (lines.contains ("after the trim"));

    // However long it lives, the translator keeps the file within twice the limit.
    const juce::String line (juce::String::repeatedString ("x", 8000));

    // About five times the limit goes in through one open log, so trimming at opening alone could
    // not pass the check below.
    for (int i = 0; i < (int) (5 * limit / 8000); ++i)
        translator.writeLogLine (line);

    EXPECT_LT (logFile.getSize(), 2 * limit + 1024);
}

TEST (PresetTranslatorLog, aLogThatCannotBeWrittenIsSkippedQuietly)
{
    TempFolder folder;
    const auto blocker = folder.getChildFile ("not-a-folder");
    // A folder cannot be created below a regular file whatever the user's rights are, so this case
    // does not depend on permissions.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    struct Case
    {
        const char* what;
        juce::String folder;
    };

    const Case cases[] = {
        { "a folder below a file", blocker.getChildFile ("Ostra-Edit").getFullPathName() },
        { "no folder", {} },
        { "a relative folder", "Ostra-Edit" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetTranslatorCorva translator (c.folder);
        translator.writeLogLine ("Translating Pell preset: Clean");
        EXPECT_FALSE (translator.isLogOpen());

        // An empty File has no path to look at; where there is a path, the failed write must not
        // have left a file there.
        if (translator.getLogFile() != juce::File())
        {
            EXPECT_FALSE (translator.getLogFile().exists());
        }
    }

    EXPECT_EQ (blocker.loadFileAsString(), "a file where the folder should be");
}
