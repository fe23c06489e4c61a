/*
 * Converts settings numbers to and from text without regard to the locale: integers are read digit
 * by digit, reals through the standard charconv functions.
 */
#include "core/SettingKeys.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace SettingKeys
{
    int parseInteger (const juce::String& text) noexcept
    {
        auto character = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *character == '-';

        if (negative)
            ++character;

        // One past the largest magnitude an int can take, so that the minimum still fits.
        constexpr int64_t limit = (int64_t)std::numeric_limits<int>::max() + 1;
        int64_t magnitude = 0;

        // Capping after each digit keeps the product within 64 bits however long the number is: at
        // most 2147483648 * 10 + 9.
        for (auto digit = *character; digit >= '0' && digit <= '9'; digit = *++character)
            magnitude = std::min (limit, magnitude * 10 + (digit - '0'));

        const auto value = negative ? -magnitude : magnitude;
        // A capped 2147483648 becomes 2147483647 here, while -2147483648 passes unchanged.
        return (int)juce::jlimit ((int64_t)std::numeric_limits<int>::min(), (int64_t)std::numeric_limits<int>::max(), value);
    }

    std::optional<double> parseReal (const juce::String& text)
    {
        // from_chars does not skip leading white space, so it is trimmed first.
        const auto digits = text.trim().toStdString();
        double value = 0.0;
        const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), value);

        // from_chars reads "inf" and "nan" without an error, hence the separate finite test.
        if (result.ec != std::errc() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    juce::String formatReal (double value)
    {
        char text[64] = {};
        const auto result = std::to_chars (text, text + sizeof (text) - 1, value);

        if (result.ec != std::errc())
            return juce::String (value);

        // to_chars writes no terminating zero, so the length comes from its end pointer.
        return juce::String (text, (size_t)(result.ptr - text));
    }
} // namespace SettingKeys
