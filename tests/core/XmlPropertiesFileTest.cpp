#include <gtest/gtest.h>

#include "core/XmlPropertiesFile.h"
#include "support/CostProbe.h"
#include "support/TempUserFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace
{
    constexpr size_t settingsLimit = 4 * 1024 * 1024;
    constexpr size_t languageLimit = 1024 * 1024;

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

    /** The shortest of three runs: a loaded machine slows a run down, never speeds one up. */
    double fastestSeconds (const std::function<void()>& work)
    {
        auto fastest = 1.0e9;

        for (int run = 0; run < 3; ++run)
            fastest = std::min (fastest, CostProbe::measure (work).seconds);

        return fastest;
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
        const auto small = temp.getChildFile ("small.xml");
        ASSERT_TRUE (large.replaceWithText (makePropertyText (c.count, "a value")));
        ASSERT_TRUE (small.replaceWithText (makePropertyText (c.count / 4, "a value")));
        ASSERT_LE ((size_t) large.getSize(), c.limit) << c.what;

        std::unique_ptr<XmlPropertiesFile> properties;
        const auto cost = CostProbe::measure ([&] { properties = std::make_unique<XmlPropertiesFile> (large, c.limit); });
        ASSERT_TRUE (properties->isValidFile()) << c.what;
        EXPECT_EQ (properties->getAllProperties().size(), c.count) << c.what;
        EXPECT_EQ (properties->getValue ("K" + juce::String (c.count - 1)), "a value") << c.what;

        // Some 30 times the file's size at the peak, far below the gigabytes a runaway would take.
        EXPECT_LT (cost.peakGrowthBytes, 32 * large.getSize() + CostProbe::mebibytes (16)) << c.what;
        EXPECT_LT (cost.seconds, 5.0) << c.what; // about 0.1 s; it took 99 s when each value searched all earlier ones

        properties->setValue ("K0", "changed");
        const auto saving = CostProbe::measure ([&] { ASSERT_TRUE (properties->save().wasOk()); });
        EXPECT_LT (saving.seconds, 5.0) << c.what;

        // Four times the values cost about four times as long, not sixteen.
        const auto largeSeconds = fastestSeconds ([&] { XmlPropertiesFile again (large, c.limit); });
        const auto smallSeconds = fastestSeconds ([&] { XmlPropertiesFile again (small, c.limit); });
        EXPECT_LT (largeSeconds, 9.0 * smallSeconds + 0.05) << c.what << ": " << smallSeconds << " s, then " << largeSeconds << " s";
    }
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
        const auto cost = CostProbe::measure ([&file]
                                              {
                                                  XmlPropertiesFile properties (file, settingsLimit);
                                                  EXPECT_FALSE (properties.isValidFile());
                                                  EXPECT_TRUE (properties.getLastReadResult().getErrorMessage().contains ("not a regular file"));
                                              });
        EXPECT_LT (cost.seconds, 5.0) << file.getFullPathName();
        EXPECT_LT (cost.peakGrowthBytes, CostProbe::mebibytes (16)) << file.getFullPathName();
    }
}
