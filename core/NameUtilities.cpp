#include "core/NameUtilities.h"

#include <algorithm>
#include <limits>

namespace
{
    bool isDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    int countDecimalDigits (int value) noexcept
    {
        auto digits = 1;

        for (auto rest = value; rest >= 10; rest /= 10)
            ++digits;

        return digits;
    }

    /*  Zeros go between the sign and the digits, as printf's "%0*d" does, so -5 at width 3
        reads "-05" rather than "0-5"; the width counts the sign.
    */
    juce::String zeroPadded (juce::int64 number, int width)
    {
        const auto negative = number < 0;
        auto digits = juce::String (negative ? -number : number);
        const auto zerosNeeded = width - digits.length() - (negative ? 1 : 0);

        if (zerosNeeded > 0)
            digits = juce::String::repeatedString ("0", zerosNeeded) + digits;

        return negative ? "-" + digits : digits;
    }
}

int compareNaturalOrder (const juce::String* first, const juce::String* second)
{
    if (first == nullptr || second == nullptr)
        return 0;

    return first->compareNatural (*second);
}

bool isValidNumberText (const juce::String& text, bool signAllowed, bool pointAllowed)
{
    if (text.isEmpty())
        return false;

    auto pointsSeen = 0;
    auto isFirst = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); isFirst = false)
    {
        const auto c = p.getAndAdvance();

        if (isDigit (c))
            continue;

        if (c == '.' && pointAllowed && ++pointsSeen == 1)
            continue;

        if ((c == '+' || c == '-') && signAllowed && isFirst)
            continue;

        return false;
    }

    return true;
}

void padName (const juce::String& name, uint8_t* field)
{
    if (field == nullptr)
        return;

    std::fill (field, field + nameFieldSize, (uint8_t) ' ');

    const auto trimmed = name.trimEnd(); // must outlive the pointer into it
    auto p = trimmed.getCharPointer();

    for (auto i = 0; i < nameFieldSize && ! p.isEmpty(); ++i)
    {
        const auto ascii = (uint8_t) (p.getAndAdvance() & 0x7f);

        // A character whose low bits make a control code (U+0100 makes a zero, which would end
        // the name there) stays a blank.
        if (ascii >= 0x20 && ascii != 0x7f)
            field[i] = ascii;
    }
}

bool makeUniqueFileName (const juce::String& folder, const juce::String& baseName, const juce::String& extension,
                         bool addTimeStamp, juce::String& result)
{
    if (baseName.isEmpty() && extension.isEmpty())
        return false;

    // A relative folder would silently resolve against the working directory.
    if (! juce::File::isAbsolutePath (folder))
        return false;

    const auto suffix = addTimeStamp ? juce::Time::getCurrentTime().formatted ("_%Y%m%d_%H%M%S") : juce::String();
    const auto name = juce::File::createLegalFileName (baseName) + suffix;

    result = juce::File (folder).getNonexistentChildFile (name, extension, true).getFullPathName();
    return true;
}

void makeNumberedNames (int first, int count, const juce::String& prefix, const juce::String& suffix,
                        juce::StringArray& names)
{
    if (count <= 0)
        return;

    const auto width = countDecimalDigits (count);

    for (auto i = 0; i < count; ++i)
        names.add (prefix + zeroPadded ((juce::int64) first + i, width) + suffix);
}

void copyAsciiOnly (const uint8_t* source, uint8_t* destination, int count)
{
    if (source == nullptr || destination == nullptr || count < 1)
        return;

    for (auto i = 0; i < count; ++i)
        destination[i] = source[i] >= 0x80 ? (uint8_t) ' ' : source[i];
}

int readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    // Leading blanks and one sign, as a decimal reader takes them; digits beyond the 32-bit range saturate.
    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    int64_t value = 0;

    while (p.isDigit())
    {
        value = juce::jmin ((int64_t) 0x80000000LL, value * 10 + (int64_t) (*p - '0'));
        ++p;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), value);
}
