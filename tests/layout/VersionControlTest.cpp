/*
 * Checks how a page's version bounds decide whether it applies to a given firmware. A table of
 * attribute texts is turned into small Page elements, read by readVersionBounds and asked through
 * appliesTo. The lower bound includes its own version and the upper bound excludes it. Two further
 * tests look at boundFlags directly, once after reading empty attributes and once after the
 * setters.
 */
#include <gtest/gtest.h>

#include "layout/LayoutTestSupport.h"
#include "layout/VersionControl.h"

TEST (VersionControl, versionGatesFollowTheBoundsAsWrittenInTheLayoutFiles)
{
    struct Case
    {
        const char* lower; // version_gtet, "" for none
        const char* upper; // version_lt, "" for none
        FirmwareVersion firmware;
        bool applies;
    };

    const Case cases[] = {
        { "", "", { 0, 0 }, true },
        { "6,00", "", { 6, 0 }, true },
        { "6,00", "", { 5, 99 }, false },
        { "", "6,00", { 6, 0 }, false },
        { "", "6,00", { 5, 99 }, true },
        { "6", "", { 6, 0 }, true },    // a lone major is major.0
        { "6, 1", "", { 6, 0 }, true }, // the blank after the comma ends an empty piece: 6.0
        { "6,1", "", { 6, 0 }, false },
        { "2,03", "", { 2, 3 }, true }, // "2,03" and "2,3" are both 2.3
        { "2,3", "", { 2, 2 }, false },
        { "1,00", "6,00", { 5, 10 }, true },
        { "1,00", "6,00", { 0, 99 }, false },
        { "6,00", "", { 0x46, 0 }, true }, // bit 0x40 of the major is not part of the version
        { "", "6,00", { 0x45, 99 }, true },
        { "", "6,00", { 0x46, 0 }, false },
        { "7,0", "", { 0x47, 0 }, true },
        { "  9;3", "", { 9, 3 }, true }, // leading blanks skipped, semicolon cuts too
        { "9.3", "", { 9, 0 }, true },   // "9.3" reads as 9 and no minor
        { "abc", "", { 0, 0 }, true },   // no digits: 0.0
        { "", "", { -5, -5 }, true },
    };

    for (const auto& c : cases)
    {
        // An empty text leaves the attribute out of the element altogether, so these rows test an
        // absent bound. An attribute that is present but empty has a test of its own below.
        const auto element = parseElement (juce::String ("<Page") + (juce::String (c.lower).isNotEmpty() ? " version_gtet=\"" + juce::String (c.lower) + "\"" : juce::String()) + (juce::String (c.upper).isNotEmpty() ? " version_lt=\"" + juce::String (c.upper) + "\"" : juce::String()) + "/>");
        ASSERT_NE (element, nullptr);

        VersionControl bounds;
        bounds.readVersionBounds (*element);

        EXPECT_EQ (bounds.appliesTo (c.firmware), c.applies)
            << "version_gtet \"" << c.lower << "\", version_lt \"" << c.upper << "\", firmware " << c.firmware.major << "." << c.firmware.minor;
        // A bound counts as set once its text is not empty, even if it holds no digits: "abc"
        // reads as 0.0, yet hasLowerBound is true.
        EXPECT_EQ (bounds.hasLowerBound(), juce::String (c.lower).isNotEmpty());
        EXPECT_EQ (bounds.hasUpperBound(), juce::String (c.upper).isNotEmpty());
    }
}

TEST (VersionControl, anEmptyBoundAttributeSetsNoBound)
{
    const auto element = parseElement ("<Page version_gtet=\"\" version_lt=\"\"/>");
    ASSERT_NE (element, nullptr);

    VersionControl bounds;
    bounds.readVersionBounds (*element);
    EXPECT_EQ (bounds.boundFlags, 0);
}

TEST (VersionControl, boundFlagsUseBitOneForTheLowerAndBitZeroForTheUpperBound)
{
    VersionControl bounds;
    bounds.setUpperBound (6, 0);
    EXPECT_EQ (bounds.boundFlags, 0x01);
    // The second setter must add its bit and keep the first: 0x01 becomes 0x03, not 0x02.
    bounds.setLowerBound (1, 0);
    EXPECT_EQ (bounds.boundFlags, 0x03);
}
