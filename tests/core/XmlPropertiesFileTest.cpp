#include <gtest/gtest.h>

#include "core/XmlPropertiesFile.h"
#include "support/CostProbe.h"
#include "support/TempUserFolders.h"

#include <sys/stat.h>

#include <memory>

namespace
{
    constexpr size_t settingsLimit = 4 * 1024 * 1024;
    constexpr size_t languageLimit = 1024 * 1024;
    constexpr size_t anyLimit = 64 * 1024 * 1024; // above what any count of values here needs

    /** A file of the property form with count values, written as another program might. */
    juce::String makePropertyText (int count, const juce::String& valueText)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
        juce::MemoryOutputStream out;
        out << text;

        for (int i = 0; i < count; ++i)
            out << "  <VALUE name=\"K" << i << "\" val=\"" << valueText << "\"/>\n";

        out << "</PROPERTIES>\n";
        return out.toString();
    }
} // namespace

//==============================================================================
TEST (XmlPropertiesFile, readingAndWritingCostTimeInProportionToTheNumberOfValues)
{
    // The settings file and the language file, each at the most values its limit lets in.
    struct Case
    {
        const char* what;
        size_t limit;
        int count;
    };

    for (const auto& c : { Case { "settings", settingsLimit, 60000 }, Case { "language", languageLimit, 20000 } })
    {
        TempFolder temp;
        const auto large = temp.getChildFile ("large.xml");
        ASSERT_TRUE (large.replaceWithText (makePropertyText (c.count, "a value")));
        ASSERT_LE ((size_t) large.getSize(), c.limit) << c.what;

        std::unique_ptr<XmlPropertiesFile> properties;
        const auto peak = CostProbe::peakGrowthBytes ([&] { properties = std::make_unique<XmlPropertiesFile> (large, c.limit); });
        ASSERT_TRUE (properties->isValidFile()) << c.what;
        EXPECT_EQ (properties->getAllProperties().size(), c.count) << c.what;
        EXPECT_EQ (properties->getValue ("K" + juce::String (c.count - 1)), "a value") << c.what;

        // Some 30 times the file's size at the peak, far below the gigabytes a runaway would take.
        EXPECT_LT (peak, 32 * large.getSize() + CostProbe::mebibytes (16)) << c.what;

        properties->setValue ("K0", "changed");
        ASSERT_TRUE (properties->save().wasOk()) << c.what;
        EXPECT_EQ (XmlPropertiesFile (large, c.limit).getValue ("K0"), "changed") << c.what;
    }

    // Eight times the values cost about eight times as long to read and to write, not sixty-four
    // (reading took 99 s for the settings file's 60,000 values when each value searched all
    // earlier ones, in the framework's own list, which no counter of ours can see).
    TempFolder temp;

    const auto reading = CostProbe::measureGrowth ([&temp] (int count)
                                                   {
                                                       const auto file = temp.getChildFile ("read" + juce::String (count) + ".xml");
                                                       file.replaceWithText (makePropertyText (count, "a value"));
                                                       return [file] { EXPECT_TRUE (XmlPropertiesFile (file, anyLimit).isValidFile()); };
                                                   },
                                                   2000, 160000);
    EXPECT_TRUE (reading.isInProportion()) << "reading: " << reading.describe();

    const auto writing = CostProbe::measureGrowth ([&temp] (int count)
                                                   {
                                                       const auto file = temp.getChildFile ("written" + juce::String (count) + ".xml");
                                                       file.replaceWithText (makePropertyText (count, "a value"));
                                                       auto properties = std::make_shared<XmlPropertiesFile> (file, anyLimit);
                                                       return [properties] { EXPECT_TRUE (properties->save().wasOk()); };
                                                   },
                                                   2000, 160000);
    EXPECT_TRUE (writing.isInProportion()) << "writing: " << writing.describe();
}

TEST (XmlPropertiesFile, whatIsWrittenIsNeverLargerThanTheLimitAndAlwaysReadsAgain)
{
    TempFolder temp;
    const auto file = temp.getChildFile ("Ostra-Edit.settings");

    // 1.2 MB of '>' read as they stand, and are written back as they came, not four times larger.
    const auto arrows = juce::String::repeatedString (">", 1200000);
    ASSERT_TRUE (file.replaceWithText (makePropertyText (1, arrows)));
    {
        XmlPropertiesFile properties (file, settingsLimit);
        ASSERT_TRUE (properties.isValidFile()) << properties.getLastReadResult().getErrorMessage();
        properties.setValue ("MIDI_IN", "Ostra");
        ASSERT_TRUE (properties.save().wasOk());
    }
    EXPECT_LT (file.getSize(), 1300000);
    {
        XmlPropertiesFile properties (file, settingsLimit);
        ASSERT_TRUE (properties.isValidFile()) << properties.getLastReadResult().getErrorMessage();
        EXPECT_EQ (properties.getValue ("K0"), arrows);
        EXPECT_EQ (properties.getValue ("MIDI_IN"), "Ostra");
    }

    // Quotes that must be escaped grow six times over: the value that would break the limit is
    // left out, and everything else is written and reads again.
    const auto quotes = juce::String::repeatedString ("\"", 1000000);
    {
        XmlPropertiesFile properties (file, settingsLimit);
        properties.setValue ("PASTED", quotes);
        properties.setValue ("WINDOW", "a \"quoted\" <name> & \t tab\nline");
        juce::StringArray leftOut;
        juce::StringPairArray values;
        values.addArray (properties.getAllProperties());
        const auto data = XmlPropertiesFile::createData (values, settingsLimit, &leftOut);
        EXPECT_LE (data.getSize(), settingsLimit);
        EXPECT_EQ (leftOut, juce::StringArray ("PASTED"));
        ASSERT_TRUE (properties.save().wasOk());
    }
    EXPECT_LE ((size_t) file.getSize(), settingsLimit);

    XmlPropertiesFile properties (file, settingsLimit);
    ASSERT_TRUE (properties.isValidFile()) << properties.getLastReadResult().getErrorMessage();
    EXPECT_EQ (properties.getValue ("K0"), arrows);
    EXPECT_EQ (properties.getValue ("MIDI_IN"), "Ostra");
    EXPECT_EQ (properties.getValue ("WINDOW"), "a \"quoted\" <name> & \t tab\nline");
    EXPECT_FALSE (properties.containsKey ("PASTED"));
}

TEST (XmlPropertiesFile, aSpecialFileInPlaceOfTheFileIsRefusedAtOnce)
{
    TempFolder temp;
    const auto fifo = temp.getChildFile ("fifo.settings");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = temp.getChildFile ("zero.settings");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, false));

    for (const auto& file : { fifo, zero })
    {
        // A FIFO never blocks the open and nothing is read from either.
        const auto peak = CostProbe::peakGrowthBytes ([&file]
                                                      {
                                                          XmlPropertiesFile properties (file, settingsLimit);
                                                          EXPECT_FALSE (properties.isValidFile());
                                                          EXPECT_TRUE (properties.getLastReadResult().getErrorMessage().contains ("not a regular file"));
                                                      });
        EXPECT_LT (peak, CostProbe::mebibytes (16)) << file.getFullPathName();
    }
}
