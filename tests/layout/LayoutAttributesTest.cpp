/*
 * Checks how attribute text becomes points, colours, lists and flags, with malformed input giving
 * a fixed result instead of an error.
 */
#include <gtest/gtest.h>

#include "layout/LayoutAttributes.h"

using namespace LayoutAttributes;

TEST (LayoutAttributes, pairsAreCutAtEachSeparator)
{
    EXPECT_EQ (readIntegerPair ("10,20"), juce::Point<int> (10, 20));
    EXPECT_EQ (readIntegerPair ("  5;6;7"), juce::Point<int> (5, 6));
    // The space cuts as well as the comma, which leaves the second piece empty, and an empty piece
    // reads as 0.
    EXPECT_EQ (readIntegerPair ("10, 20"), juce::Point<int> (10, 0));
    EXPECT_EQ (readIntegerPair (""), juce::Point<int> (0, 0));
    EXPECT_EQ (readIntegerPair (",4"), juce::Point<int> (0, 4));
    EXPECT_EQ (readIntegerPair ("-3,7px,9"), juce::Point<int> (-3, 7));
}

TEST (LayoutAttributes, hexadecimalColoursKnowNoNames)
{
    // Characters that are not hexadecimal digits are skipped: "kelAqua" leaves e, A, a and "black"
    // leaves b, a, c. Of ten digits the last eight remain.
    const std::pair<const char*, uint32_t> cases[] = {
        { "ff888888", 0xFF888888u },
        { "0xFF888888", 0xFF888888u },
        { "ff11223344", 0x11223344u },
        { "kelAqua", 0xEAAu },
        { "black", 0xBACu },
        { "", 0u },
    };

    for (const auto& [text, argb] : cases)
        EXPECT_EQ (readHexColour (text), argb) << text;
}

TEST (LayoutAttributes, integerListsTrimPiecesAndTreatEmptyOnesAsAsked)
{
    EXPECT_EQ (readIntegerList ("1,,2", ",", false), (std::vector<int32_t>{ 1, 0, 2 }));
    EXPECT_EQ (readIntegerList ("1,,2", ",", true), (std::vector<int32_t>{ 1, 2 }));
    // The trailing comma opens one more piece, which is empty and reads as 0.
    EXPECT_EQ (readIntegerList (" 3 , 4,", ",", false), (std::vector<int32_t>{ 3, 4, 0 }));
    EXPECT_TRUE (readIntegerList ("", ",", false).empty());
}

TEST (LayoutAttributes, elementNamesMatchIgnoringCaseAndAttributeNamesExactly)
{
    const auto element = juce::parseXML ("<root><row a=\"1\" A=\"2\"/><ROW/><Rows/></root>");
    ASSERT_NE (element, nullptr);

    // "Rows" is not counted, as the whole name must match.
    EXPECT_EQ (getChildren (*element, "Row").size(), 2u);
    ASSERT_NE (findFirstChild (*element, "rOw"), nullptr);
    EXPECT_EQ (getText (*findFirstChild (*element, "Row"), "A"), "2");
    EXPECT_EQ (getText (*findFirstChild (*element, "Row"), "b"), "");
    EXPECT_TRUE (readBoolean (*findFirstChild (*element, "Row"), "missing", true));
}

TEST (LayoutAttributes, aPresentFlagReadsItsFirstCharacterEvenWhenEmpty)
{
    const auto element = juce::parseXML ("<row yes=\" Yes\" one=\"1\" no=\"no\" empty=\"\"/>");
    ASSERT_NE (element, nullptr);

    EXPECT_TRUE (readBoolean (*element, "yes", false));
    EXPECT_TRUE (readBoolean (*element, "one", false));
    EXPECT_FALSE (readBoolean (*element, "no", true));
    // The default is true here, so false shows that it applies to a missing attribute, not to an
    // empty one.
    EXPECT_FALSE (readBoolean (*element, "empty", true)) << "unlike a skin widget's flag, which would take the default";
}
