#include <gtest/gtest.h>

#include "layout/LayoutAttributes.h"

using namespace LayoutAttributes;

TEST (LayoutAttributes, integersFollowTheLeadingIntegerRuleAndSaturate)
{
    const std::pair<const char*, int32_t> cases[] = {
        { "", 0 },
        { "12px", 12 },
        { "x", 0 },
        { "-5", -5 },
        { "+7", 7 },
        { " \t42", 42 },
        { "- 3", 0 },
        { "2147483647", INT32_MAX },
        { "2147483648", INT32_MAX },
        { "-2147483648", INT32_MIN },
        { "-99999999999999999999", INT32_MIN },
        { "99999999999999999999", INT32_MAX },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (readInteger (text), value) << text;
}

TEST (LayoutAttributes, numbersReadAsFarAsTheyGoAndNeverBecomeInfinite)
{
    const std::pair<const char*, float> cases[] = {
        { "", 0.0f },
        { "1.5", 1.5f },
        { "2e1", 20.0f },
        { "-0.25dB", -0.25f },
        { "abc", 0.0f },
        { "1e999", 0.0f },
        { "-1e60", 0.0f },
        { "nan", 0.0f },
        { "inf", 0.0f },
    };

    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (readNumber (text), value) << text;
}

TEST (LayoutAttributes, pairsAndRectanglesAreCutAtEachSeparator)
{
    EXPECT_EQ (readIntegerPair ("10,20"), juce::Point<int> (10, 20));
    EXPECT_EQ (readIntegerPair ("  5;6;7"), juce::Point<int> (5, 6));
    EXPECT_EQ (readIntegerPair ("10, 20"), juce::Point<int> (10, 0));
    EXPECT_EQ (readIntegerPair (""), juce::Point<int> (0, 0));
    EXPECT_EQ (readIntegerPair (",4"), juce::Point<int> (0, 4));

    EXPECT_EQ (readNumberRectangle ("0.5,1.25,10,2"), juce::Rectangle<float> (0.5f, 1.25f, 10.0f, 2.0f));
    EXPECT_EQ (readNumberRectangle ("1,,3,4,5"), juce::Rectangle<float> (1.0f, 0.0f, 3.0f, 4.0f));
    EXPECT_EQ (readNumberRectangle ("7"), juce::Rectangle<float> (7.0f, 0.0f, 0.0f, 0.0f));
}

TEST (LayoutAttributes, coloursAreNamesOrTheLastEightHexadecimalDigits)
{
    const std::pair<const char*, uint32_t> cases[] = {
        { "kelYellow", 0xFFFFBC00u },
        { "white", 0xFFFFFFFFu },
        { "black", 0xFF000000u },
        { "Black", 0x00000BACu },
        { "ff888888", 0xFF888888u },
        { "0xFF888888", 0xFF888888u },
        { "#ff0000", 0x00FF0000u },
        { "ff11223344", 0x11223344u },
        { "", 0u },
    };

    for (const auto& [text, argb] : cases)
        EXPECT_EQ (readSkinColour (text), argb) << text;

    EXPECT_EQ (readHexColour ("kelAqua"), 0xEAAu) << "the hexadecimal reader knows no names";
}

TEST (LayoutAttributes, integerListsTrimPiecesAndTreatEmptyOnesAsAsked)
{
    EXPECT_EQ (readIntegerList ("1,,2", ",", false), (std::vector<int32_t>{ 1, 0, 2 }));
    EXPECT_EQ (readIntegerList ("1,,2", ",", true), (std::vector<int32_t>{ 1, 2 }));
    EXPECT_EQ (readIntegerList (" 3 , 4,", ",", false), (std::vector<int32_t>{ 3, 4, 0 }));
    EXPECT_TRUE (readIntegerList ("", ",", false).empty());
}

TEST (LayoutAttributes, elementNamesMatchIgnoringCaseAndAttributeNamesExactly)
{
    const auto element = juce::parseXML ("<root><row a=\"1\" A=\"2\"/><ROW/><Rows/></root>");
    ASSERT_NE (element, nullptr);

    EXPECT_EQ (getChildren (*element, "Row").size(), 2u);
    ASSERT_NE (findFirstChild (*element, "rOw"), nullptr);
    EXPECT_EQ (getText (*findFirstChild (*element, "Row"), "A"), "2");
    EXPECT_EQ (getText (*findFirstChild (*element, "Row"), "b"), "");
    EXPECT_TRUE (readBoolean (*findFirstChild (*element, "Row"), "missing", true));
}
