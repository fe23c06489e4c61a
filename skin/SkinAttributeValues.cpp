#include "skin/SkinAttributeValues.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
    /** The break characters of a rectangle text: comma, semicolon, blank, tab, CR, LF. */
    constexpr const char* rectangleBreakCharacters = ",; \t\r\n";

    bool isDecimalDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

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

    if (negative)
        value = -value;

    return static_cast<int32_t> (juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max(),
                                                        value));
}

float parseSkinFloat (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    // The framework's reader would also take "nan" and "inf"; only digits make a number here.
    auto first = p;

    if (*first == '-' || *first == '+')
        ++first;

    const bool startsNumber = isDecimalDigit (*first) || (*first == '.' && isDecimalDigit (first[1]));

    if (! startsNumber)
        return 0.0f;

    const double value = juce::CharacterFunctions::readDoubleValue (p);

    if (! std::isfinite (value) || std::abs (value) > static_cast<double> (FLT_MAX))
        return 0.0f;

    return static_cast<float> (value);
}

juce::Rectangle<int> parseSkinRectangle (const juce::String& text)
{
    const auto tokens = rectangleTokens (text);

    return { parseSkinInt (tokens[0]), parseSkinInt (tokens[1]),
             parseSkinInt (tokens[2]), parseSkinInt (tokens[3]) };
}

juce::Rectangle<float> parseSkinFloatRectangle (const juce::String& text)
{
    const auto tokens = rectangleTokens (text);

    return { parseSkinFloat (tokens[0]), parseSkinFloat (tokens[1]),
             parseSkinFloat (tokens[2]), parseSkinFloat (tokens[3]) };
}

juce::Colour parseSkinColour (const juce::String& text)
{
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
