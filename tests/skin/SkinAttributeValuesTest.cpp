/*
 * Fixes the values the skin's attribute parsers give for complete, partial and unreadable text.
 * The parsers return a plain value and report no failure, so the tests state which value stands
 * for unreadable input, such as zero for a number. Tables pair a text with its expected value, and
 * a mismatch prints the text. The name tests loop over skinColourNames and skinJustificationNames
 * themselves, so a name added there is checked without a new row, and a few comparisons with the
 * framework's constants keep those tables honest.
 */
#include <gtest/gtest.h>

#include "skin/SkinAttributeValues.h"

#include <limits>

namespace
{
    struct IntCase
    {
        const char* text;
        int32_t expected;
    };

    struct FloatCase
    {
        const char* text;
        float expected;
    };

    struct RectangleCase
    {
        const char* text;
        int x, y, width, height;
    };

    struct ColourCase
    {
        const char* text;
        // Packed as ARGB with alpha in the top byte, so a text of six digits or fewer expects an
        // alpha of zero.
        uint32_t expected;
    };

    struct JustificationCase
    {
        const char* text;
        int expected;
    };
}

//==============================================================================
TEST (SkinAttributeValues, integersReadTheLeadingDigitsAsAtoiDoes)
{
    // One sign may stand directly before the digits, so "+-3" and "- 3" read as 0. Values beyond
    // 32 bits stop at the nearest end of the range instead of wrapping: 2147483648 gives
    // 2147483647.
    const IntCase cases[] =
    {
        { "12px", 12 },
        { "x", 0 },
        { "-5", -5 },
        { "+7", 7 },
        { " 42", 42 },
        { "\t\r\n 9", 9 },
        { "", 0 },
        { "   ", 0 },
        { "-", 0 },
        { "+-3", 0 },
        { "- 3", 0 },
        { "17.9", 17 },
        { "007", 7 },
        { "2147483647", 2147483647 },
        { "2147483648", std::numeric_limits<int32_t>::max() },
        { "-2147483648", std::numeric_limits<int32_t>::min() },
        { "99999999999999999999", std::numeric_limits<int32_t>::max() },
        { "-99999999999999999999", std::numeric_limits<int32_t>::min() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinInt (c.text), c.expected) << "text '" << c.text << "'";
}

TEST (SkinAttributeValues, leadingWhiteSpaceIsEverySpaceCharacter)
{
    EXPECT_EQ (parseSkinInt ("\v\f 8"), 8);
    EXPECT_FLOAT_EQ (parseSkinFloat ("\v\f 0.5"), 0.5f);
    EXPECT_EQ (parseSkinRectangle ("\v\f1,2,3,4"), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (parseSkinJustification ("\v 33"), juce::Justification (33));
}

TEST (SkinAttributeValues, numbersReadSignFractionAndExponentAndStopAtTheFirstOtherCharacter)
{
    // Two limits act differently. A value too large for a float reads as 0, as 1e39 does, while
    // one that fits a float but passes the skin's limit is cut to it, so -1e20 gives -32768. The
    // range is judged on digits and exponent together: 39 decimal places followed by e39 still
    // come to 1.
    const FloatCase cases[] =
    {
        { "1.5", 1.5f },
        { "2e1", 20.0f },
        { "abc", 0.0f },
        { "", 0.0f },
        { "  -0.25", -0.25f },
        { "+3", 3.0f },
        { ".5", 0.5f },
        { "-.5", -0.5f },
        { "5.", 5.0f },
        { ".", 0.0f },
        { "12.5px", 12.5f },
        { "-0.25dB", -0.25f },
        { "1e-3", 0.001f },
        { "nan", 0.0f },
        { "inf", 0.0f },
        { "-inf", 0.0f },
        { "1e39", 0.0f },
        { "-1e400", 0.0f },
        { "-1e60", 0.0f },
        // Exponents of any length, which the framework's reader overflows on, and sizes cut to the skin's limit.
        { "2e99999999999", 0.0f },
        { "1e-99999999999", 0.0f },
        { "0.000000000000000000000000000000000000001e39", 1.0f },
        { "1000000000000000000000000000000e-30", 1.0f },
        { "1e0000000000000000000004", 10000.0f },
        { "99999999999", 32768.0f },
        { "-1e20", -32768.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseSkinFloat (c.text), c.expected) << "text '" << c.text << "'";
}

TEST (SkinAttributeValues, doublesReadAnyExponentWithoutOverflow)
{
    // Doubles have no skin limit, so 1e300 survives, but 1e400 is beyond the type and reads as 0.
    // An exponent without digits is ignored ("3e" is 3), and an exponent without a number before
    // it ("e5") is 0.
    const std::pair<const char*, double> cases[] = {
        { "2.0", 2.0 },
        { "0.30000001192092896", 0.30000001192092896 },
        { "1e300", 1e300 },
        { "-2.5e-3", -0.0025 },
        { "12345678901234567890123", 1.2345678901234568e22 },
        { "2e99999999999", 0.0 },
        { "2e-99999999999", 0.0 },
        { "1e400", 0.0 },
        { "nan", 0.0 },
        { "e5", 0.0 },
        { "3e", 3.0 },
        { "3e+", 3.0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (parseSkinDouble (text), expected) << "text '" << text << "'";
}

TEST (SkinAttributeValues, integerRectanglesSplitAtEachBreakCharacter)
{
    // After the leading white space, each comma, semicolon or white-space character ends a part by
    // itself. "10, 20, 30, 40" therefore splits into "10", "", "20", "" and so on; empty parts
    // read as 0 and parts after the fourth are dropped, which gives 10, 0, 20, 0.
    const RectangleCase cases[] =
    {
        { "0,23,81,15", 0, 23, 81, 15 },
        { "0 23 81 15", 0, 23, 81, 15 },
        { "10,20", 10, 20, 0, 0 },
        { "10, 20, 30, 40", 10, 0, 20, 0 },
        { "", 0, 0, 0, 0 },
        { "   ", 0, 0, 0, 0 },
        { "  5,6,7,8", 5, 6, 7, 8 },
        { "5;6;7;8", 5, 6, 7, 8 },
        { "5,6,7,8,9", 5, 6, 7, 8 },
        { "1,,3,4", 1, 0, 3, 4 },
        { "1\t2\r3\n4", 1, 2, 3, 4 },
        { "-1,-2,30px,4.9", -1, -2, 30, 4 },
        { "a,b,c,d", 0, 0, 0, 0 },
        { ",1,2,3", 0, 1, 2, 3 },
        { "99999999999 0 99999999999 -99999999999", 32768, 0, 32768, -32768 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinRectangle (c.text), juce::Rectangle<int> (c.x, c.y, c.width, c.height)) << "text '" << c.text << "'";
}

TEST (SkinAttributeValues, floatRectanglesKeepTheirFractions)
{
    EXPECT_EQ (parseSkinFloatRectangle ("0.5,1.25,10,2"), juce::Rectangle<float> (0.5f, 1.25f, 10.0f, 2.0f));
    EXPECT_EQ (parseSkinFloatRectangle ("1.5, 2.5"), juce::Rectangle<float> (1.5f, 0.0f, 2.5f, 0.0f));
    EXPECT_EQ (parseSkinFloatRectangle (""), juce::Rectangle<float>());
    EXPECT_EQ (parseSkinFloatRectangle ("1,,3,4,5"), juce::Rectangle<float> (1.0f, 0.0f, 3.0f, 4.0f));
    EXPECT_EQ (parseSkinFloatRectangle ("7"), juce::Rectangle<float> (7.0f, 0.0f, 0.0f, 0.0f));
    // Each part falls back on its own: three unreadable or overflowing parts become 0 and the
    // fourth keeps its 3.
    EXPECT_EQ (parseSkinFloatRectangle ("nan,inf,1e39,3"), juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 3.0f));
    EXPECT_EQ (parseSkinFloatRectangle ("1e20,-1e20,1e14,5"), juce::Rectangle<float> (32768.0f, -32768.0f, 32768.0f, 5.0f));
}

TEST (SkinAttributeValues, coloursAreNamesOrHexadecimalDigitsWithTheRestSkipped)
{
    // Characters that are not hexadecimal digits are skipped and the last eight digits count.
    // "Black" is not the name "black", so its B, a and c give 0xBAC, and "White" leaves only the
    // e. The ten digits of "ff11223344" lose their first two.
    const ColourCase cases[] = {
        { "ff888888", 0xFF888888 },
        { "0xFF888888", 0xFF888888 },
        { "0x00ffffff", 0x00FFFFFF },
        { "#ff0000", 0x00FF0000 },
        { "Black", 0x00000BAC },
        { "White", 0x0000000E },
        { "ff11223344", 0x11223344 },
        { "", 0x00000000 },
        { "0", 0x00000000 },
        { "ffbebebe", 0xFFBEBEBE },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinColour (c.text).getARGB(), c.expected) << "text '" << c.text << "'";
}

TEST (SkinAttributeValues, aColourNameGivesItsColourOnlyWrittenExactly)
{
    for (const auto& named : skinColourNames)
    {
        const juce::String name (named.name);
        EXPECT_EQ (parseSkinColour (name).getARGB(), named.argb) << name;

        // Another case is no name: the text is read as hexadecimal digits, the rest skipped.
        const auto otherCase = name.substring (0, 1).toUpperCase() == name.substring (0, 1) ? name.toLowerCase() : name.toUpperCase();

        // A name without letters to change would equal itself and still be a name, so it is passed
        // over. For "black" the other case is "BLACK", expected to read like "0xBAC".
        if (otherCase != name)
            EXPECT_EQ (parseSkinColour (otherCase).getARGB(), parseSkinColour ("0x" + otherCase.retainCharacters ("0123456789abcdefABCDEF")).getARGB()) << otherCase;
    }

    // The loop checks the parser against its own table, so these two colours tie the table to the
    // framework's values.
    EXPECT_EQ (parseSkinColour ("black"), juce::Colours::black);
    EXPECT_EQ (parseSkinColour ("white"), juce::Colours::white);
}

TEST (SkinAttributeValues, justificationsAreExactNamesOrTheirIntegerValue)
{
    // A text that is no exact name is read as an integer. "centred " fails as a name because of
    // its trailing space and then holds no digits, so it gives 0, while "33px" gives 33.
    const JustificationCase cases[] = {
        { "36", 36 },
        { " 9", 9 },
        { "Centred", 0 },
        { "centredLLeft", 0 },
        { "centred ", 0 },
        { "", 0 },
        { "33px", 33 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSkinJustification (c.text).getFlags(), c.expected) << "text '" << c.text << "'";

    for (const auto& named : skinJustificationNames)
    {
        EXPECT_EQ (parseSkinJustification (named.name).getFlags(), named.flags) << named.name;
        EXPECT_EQ (parseSkinJustification (juce::String (named.name).toUpperCase()).getFlags(), 0) << "case matters: " << named.name;
    }
}

TEST (SkinAttributeValues, namedJustificationsAreTheFrameworksOfTheSameName)
{
    using J = juce::Justification;

    const std::pair<const char*, int> frameworks[] = {
        { "left", J::left },
        { "right", J::right },
        { "horizontallyCentred", J::horizontallyCentred },
        { "top", J::top },
        { "bottom", J::bottom },
        { "verticallyCentred", J::verticallyCentred },
        { "horizontallyJustified", J::horizontallyJustified },
        { "centred", J::centred },
        { "centredLeft", J::centredLeft },
        { "centredRight", J::centredRight },
        { "centredTop", J::centredTop },
        { "centredBottom", J::centredBottom },
        { "topLeft", J::topLeft },
        { "topRight", J::topRight },
        { "bottomLeft", J::bottomLeft },
        { "bottomRight", J::bottomRight },
    };

    // Equal counts show that the table holds no name absent from this list, which the loop below
    // could not notice.
    EXPECT_EQ (std::size (frameworks), std::size (skinJustificationNames)) << "every name the skins may write";

    for (const auto& [name, flags] : frameworks)
        EXPECT_EQ (parseSkinJustification (name), J (flags)) << name;
}
