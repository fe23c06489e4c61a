/*
 * The integer and double readers do the character work and the others build on them: the float
 * reader narrows the double one, the rectangle readers split the text and hand each token to a
 * number reader, and a justification that matches no name falls back to the integer reader.
 * Colours and justifications try their name tables first. The cut to the skin's limits comes in
 * the later steps, so parseSkinInt and parseSkinDouble can return values far beyond
 * maxSkinCoordinate.
 */
#include "skin/SkinAttributeValues.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
    /** The break characters of a rectangle text: comma, semicolon, blank, tab, CR, LF. */
    constexpr const char* rectangleBreakCharacters = ",; \t\r\n";

    bool isDecimalDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    // Leading white space goes before the split because each break character ends a token:
    // otherwise " 5,6" would yield an empty first token and read as x 0, y 5.
    juce::StringArray rectangleTokens (const juce::String& text)
    {
        const juce::String rest (text.getCharPointer().findEndOfWhitespace());
        return juce::StringArray::fromTokens (rest, rectangleBreakCharacters, "");
    }
}

//==============================================================================
int32_t parseSkinInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulated one past the int range at most, so that a long run of digits saturates
    // instead of overflowing.
    constexpr int64_t limit = static_cast<int64_t> (std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;

    for (auto c = *p; isDecimalDigit (c); c = *++p)
        value = std::min (limit, value * 10 + static_cast<int64_t> (c - '0'));

    // The accumulator's limit is one past the positive range so that the sign can be applied last:
    // "-2147483648" keeps its exact value, while "2147483648" is cut to 2147483647 below.
    if (negative)
        value = -value;

    return static_cast<int32_t> (juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max(),
                                                        value));
}

double parseSkinDouble (const juce::String& text) noexcept
{
    // The number is brought into the form digits "e" exponent, with at most as many
    // significant digits as the framework's reader keeps and an exponent that cannot overflow,
    // and then read by it.
    constexpr int maxDigits = 18;
    constexpr int64_t exponentLimit = 100000; // far beyond the double range either way

    auto p = text.getCharPointer().findEndOfWhitespace();
    // Room for a sign, 18 digits, "e", a signed six-digit exponent and the terminator, 28
    // characters at most.
    char buffer[maxDigits + 16] = {};
    int length = 0;

    if (*p == '-' || *p == '+')
    {
        if (*p == '-')
            buffer[length++] = '-';

        ++p;
    }

    const auto saturate = [] (int64_t value) { return juce::jlimit (-exponentLimit, exponentLimit, value); };
    int numDigits = 0;
    bool anyDigit = false;
    int64_t exponent = 0;

    for (; isDecimalDigit (*p); ++p)
    {
        anyDigit = true;

        if (numDigits == 0 && *p == '0')
            continue;

        if (numDigits < maxDigits)
        {
            buffer[length++] = static_cast<char> (*p);
            ++numDigits;
        }
        else
        {
            // A digit that no longer fits is dropped but still scales the number: twenty nines
            // become eighteen nines with an exponent of 2.
            exponent = saturate (exponent + 1);
        }
    }

    if (*p == '.')
    {
        for (++p; isDecimalDigit (*p); ++p)
        {
            anyDigit = true;

            if (numDigits == 0 && *p == '0')
            {
                // A zero straight after the point is not stored but still moves the exponent, so
                // "0.05" becomes "5e-2".
                exponent = saturate (exponent - 1);
                continue;
            }

            if (numDigits < maxDigits)
            {
                buffer[length++] = static_cast<char> (*p);
                ++numDigits;
                exponent = saturate (exponent - 1);
            }
        }
    }

    if (! anyDigit || numDigits == 0)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        // A second pointer looks past the "e"; when no digits follow, the written exponent stays 0
        // and "12em" reads as 12.
        auto q = p + 1;
        bool negative = false;

        if (*q == '-' || *q == '+')
        {
            negative = *q == '-';
            ++q;
        }

        int64_t written = 0;

        for (; isDecimalDigit (*q); ++q)
            written = std::min (exponentLimit, written * 10 + static_cast<int64_t> (*q - '0'));

        exponent = saturate (exponent + (negative ? -written : written));
    }

    std::snprintf (buffer + length, sizeof (buffer) - static_cast<size_t> (length), "e%d", static_cast<int> (exponent));

    auto reader = juce::CharPointer_ASCII (buffer);
    const double value = juce::CharacterFunctions::readDoubleValue (reader);
    return std::isfinite (value) ? value : 0.0;
}

float parseSkinFloat (const juce::String& text) noexcept
{
    const double value = parseSkinDouble (text);

    // This test must precede the cut: "1e39" gives 0, while "1e30" fits a float and is cut to
    // 32768.
    if (std::abs (value) > static_cast<double> (FLT_MAX))
        return 0.0f;

    return static_cast<float> (juce::jlimit (-static_cast<double> (maxSkinCoordinate), static_cast<double> (maxSkinCoordinate), value));
}

juce::Rectangle<int> parseSkinRectangle (const juce::String& text)
{
    const auto tokens = rectangleTokens (text);

    // An index past the last token gives an empty string from juce::StringArray, so the token
    // count needs no check.
    const auto coordinate = [&tokens] (int index)
    { return juce::jlimit (-maxSkinCoordinate, maxSkinCoordinate, parseSkinInt (tokens[index])); };

    return { coordinate (0), coordinate (1), coordinate (2), coordinate (3) };
}

juce::Rectangle<float> parseSkinFloatRectangle (const juce::String& text)
{
    const auto tokens = rectangleTokens (text);

    return { parseSkinFloat (tokens[0]), parseSkinFloat (tokens[1]),
             parseSkinFloat (tokens[2]), parseSkinFloat (tokens[3]) };
}

juce::Colour parseSkinColour (const juce::String& text)
{
    // Names go first because the hexadecimal reader accepts any text and would take the b, a and c
    // of "black" as digits.
    for (const auto& named : skinColourNames)
        if (text == named.name)
            return juce::Colour (named.argb);

    return juce::Colour::fromString (text);
}

juce::Justification parseSkinJustification (const juce::String& text)
{
    for (const auto& named : skinJustificationNames)
        if (text == named.name)
            return juce::Justification (named.flags);

    return juce::Justification (parseSkinInt (text));
}

float limitFontSize (float size) noexcept
{
    // The finite test comes first because NaN passes through jlimit unchanged; infinity gives 0 as
    // well, not the maximum.
    return std::isfinite (size) ? juce::jlimit (0.0f, maxSkinFontSize, size) : 0.0f;
}
