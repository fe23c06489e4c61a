/*
 * Checks, cleans and formats names and typed numbers. A typed name goes through checkTypedName(),
 * which splits it into the text to store and the characters left out; describeTypedName() then
 * turns that result into sentences, so both must be given the same maximum length. The
 * control-code rule in isControlCharacter() is shared by the filtering, the check of names read
 * from outside and the messages, so a change to it shows in all three.
 */
#include "core/NameUtilities.h"

#include <algorithm>
#include <limits>

namespace
{
    bool isDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    // Starts at one digit and adds one for each division that still leaves 10 or more: 128 goes to
    // 12, then 1, which gives 3. Zero gives 1.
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
        // Can be negative, as for 1234 at width 3; the number then keeps its full length and is
        // not cut.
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

    // isFirst is cleared in the loop's step, which a continue also runs, so a sign is accepted at
    // the first character and nowhere later.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); isFirst = false)
    {
        const auto c = p.getAndAdvance();

        if (isDigit (c))
            continue;

        // The count goes up only for a point that is allowed. In "1.2.3" the second point makes it
        // 2, so the character falls through to the refusal.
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

    // Blanks go in first, so the loop below needs to write only the characters it accepts; skipped
    // ones and the unused end are already right.
    std::fill (field, field + nameFieldSize, (uint8_t) ' ');

    const auto trimmed = name.trimEnd(); // must outlive the pointer into it
    auto p = trimmed.getCharPointer();

    for (auto i = 0; i < nameFieldSize && ! p.isEmpty(); ++i)
    {
        // Masking changes a character rather than dropping it: U+00E9 becomes 0x69, the letter
        // "i".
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

    // Added after the base name is made legal; it holds only digits and underscores, so it needs
    // no such step itself.
    const auto suffix = addTimeStamp ? juce::Time::getCurrentTime().formatted ("_%Y%m%d_%H%M%S") : juce::String();
    const auto name = juce::File::createLegalFileName (baseName) + suffix;

    // Only the path is worked out; no file is created here.
    result = juce::File (folder).getNonexistentChildFile (name, extension, true).getFullPathName();
    return true;
}

void makeNumberedNames (int first, int count, const juce::String& prefix, const juce::String& suffix,
                        juce::StringArray& names)
{
    if (count <= 0)
        return;

    // The width comes from count, not from the last number: 10 names from 95 get width 2 and run
    // from "95" to "104".
    const auto width = countDecimalDigits (count);

    // The sum is made in 64 bits, so a first number close to the int maximum cannot overflow.
    for (auto i = 0; i < count; ++i)
        names.add (prefix + zeroPadded ((juce::int64) first + i, width) + suffix);
}

void copyAsciiOnly (const uint8_t* source, uint8_t* destination, int count)
{
    if (source == nullptr || destination == nullptr || count < 1)
        return;

    // Each byte is read before the same position is written, so source and destination may be the
    // same buffer.
    for (auto i = 0; i < count; ++i)
        destination[i] = source[i] >= 0x80 ? (uint8_t) ' ' : source[i];
}

int readLeadingInteger (const juce::String& text)
{
    // Digits beyond the 32-bit range saturate.
    int64_t value = 0;
    // The cap is applied after each digit, so the product stays far inside 64 bits however many
    // digits follow. It is 2147483648, one more than the largest int, so that negating it can
    // still give the smallest int.
    const auto negative = readLeadingDigits (text, [&value] (int digit)
                                             { value = juce::jmin ((int64_t) 0x80000000LL, value * 10 + digit); });

    if (negative)
        value = -value;

    // Brings an unsigned 2147483648 down to 2147483647, while -2147483648 passes unchanged.
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), value);
}

//==============================================================================
const juce::String& printableAsciiCharacters()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers;
    // the language makes this first build safe across threads.
    static const auto characters = []
    {
        juce::String text;

        for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
            text += juce::String::charToString (c);

        return text;
    }();

    return characters;
}

bool isControlCharacter (juce::juce_wchar character) noexcept
{
    return character < 0x20 || (character >= 0x7f && character < 0xa0);
}

bool isAcceptableName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (isControlCharacter (p.getAndAdvance()))
            return false;

    return true;
}

TypedName checkTypedName (const juce::String& typed, int maxLength, const juce::String& allowedCharacters)
{
    TypedName name;
    juce::String kept;

    for (auto p = typed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool allowed = allowedCharacters.isEmpty() ? ! isControlCharacter (c) : allowedCharacters.containsChar (c);

        // The order of the two branches matters: a refused character is noted once however often
        // it was typed, while accepted ones keep their repeats.
        if (allowed)
            kept += juce::String::charToString (c);
        else if (! name.leftOut.containsChar (c))
            name.leftOut += juce::String::charToString (c);
    }

    // Trimmed after filtering, because dropping a character can leave a blank at an end: a refused
    // character followed by " Lead" leaves "Lead".
    name.stored = kept.trim();

    if (maxLength > 0 && name.stored.length() > maxLength)
    {
        // The cut can fall just after a blank, so the end is trimmed again: "Lead Boost" at 5
        // gives "Lead", shorter than the limit. Blanks removed earlier do not count as a cut.
        name.stored = name.stored.substring (0, maxLength).trimEnd();
        name.cut = true;
    }

    return name;
}

namespace
{
    /**
        A character as the player is shown it: in quotes, followed by its code when the fonts may
        lack it (beyond Latin-1), or its code alone when it has no picture.
    */
    juce::String showCharacter (juce::juce_wchar c)
    {
        // Four hex digits at least, so 7 reads U+0007; longer codes such as U+1F3B8 keep all their
        // digits.
        const auto code = "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);

        if (isControlCharacter (c) || c == ' ')
            return code;

        const auto quoted = "\"" + juce::String::charToString (c) + "\"";
        return c > 0xff ? quoted + " (" + code + ")" : quoted;
    }

    /** "a", "a or b", "a, b or c" ... and at most eight of them. */
    juce::String listCharacters (const juce::String& characters)
    {
        constexpr int mostShown = 8;
        juce::StringArray shown;

        for (int i = 0; i < juce::jmin (characters.length(), mostShown); ++i)
            shown.add (showCharacter (characters[i]));

        // Nine characters or more end in "or others", with the first eight shown.
        if (characters.length() > mostShown)
            return shown.joinIntoString (", ") + " or others";

        if (shown.size() == 1)
            return shown[0];

        // Copied before the entry is removed from the array. The caller passes at least one
        // character, so there is a last entry.
        const auto last = shown[shown.size() - 1];
        shown.remove (shown.size() - 1);
        return shown.joinIntoString (", ") + " or " + last;
    }
} // namespace

juce::String describeTypedName (const TypedName& name, int maxLength, const juce::String& keptName)
{
    const bool keeps = name.stored.isEmpty() && keptName.trim().isNotEmpty();

    // An empty answer means there is nothing to tell: a name that lost only its outer blanks gets
    // no message.
    if (name.leftOut.isEmpty() && ! name.cut && ! keeps)
        return {};

    juce::StringArray lines;

    if (name.leftOut.isNotEmpty())
        lines.add ("The unit cannot show " + listCharacters (name.leftOut) + " in a name: " + (name.leftOut.length() == 1 ? "it is" : "they are") + " left out.");

    if (name.cut)
        lines.add ("The unit keeps at most " + juce::String (maxLength) + " characters here: the rest is left out.");

    if (keeps)
        lines.add ("Nothing of it is left to store: the name stays \"" + keptName.trim() + "\".");
    else if (name.stored.isNotEmpty())
        lines.add ("It will be stored as \"" + name.stored + "\".");
    else
        lines.add ("Nothing of it is left to store.");

    return lines.joinIntoString ("\n");
}
