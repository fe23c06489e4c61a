/*
 * Checks and reads JSON in a single forward pass with a byte pointer, p, which the methods move on
 * as they match the grammar. The walkers (walkObject, readArray) call back for each value, and the
 * callback calls the reader again to consume it, so nesting in the text becomes recursion here,
 * counted in depth. Skipping and reading share the same code: a null target means check but do not
 * build. An error goes through fail(), after which p stands at the end and no later call can match
 * anything. A caller finishes with isAtEnd(), since nothing else notices text after the value.
 */
#include "online/BoundedJsonReader.h"

#include "core/SafeXmlParser.h"

#include <limits>
#include <string>

namespace
{
    // Takes an int so that peek()'s -1 at the end of the bytes is simply no digit.
    bool isDigit (int c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    // Gives -1 for anything but a hex digit, which readEscape turns into a failure; 'b' gives 1 +
    // 10 = 11.
    int hexValue (int c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return -1;
    }

    // The lead byte carries the top bits and each further byte six more: 0x20AC becomes 0xE2,
    // 0x82, 0xAC. Expects no half of a surrogate pair and nothing above 0x10FFFF; readEscape keeps
    // to both, as it replaces lone halves and the largest pair gives exactly 0x10FFFF.
    void appendUtf8 (std::string& text, uint32_t c)
    {
        if (c < 0x80)
        {
            text += (char) c;
        }
        else if (c < 0x800)
        {
            text += (char) (0xC0 | (c >> 6));
            text += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            text += (char) (0xE0 | (c >> 12));
            text += (char) (0x80 | ((c >> 6) & 0x3F));
            text += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            text += (char) (0xF0 | (c >> 18));
            text += (char) (0x80 | ((c >> 12) & 0x3F));
            text += (char) (0x80 | ((c >> 6) & 0x3F));
            text += (char) (0x80 | (c & 0x3F));
        }
    }
} // namespace

BoundedJsonReader::BoundedJsonReader (const void* data, size_t size, Limits limitsToUse)
    : limits (limitsToUse)
{
    p = static_cast<const uint8_t*> (data);
    // A null pointer counts as no bytes whatever the size says, and so fails below as an empty
    // text does.
    end = p + (p != nullptr ? size : 0);

    // Stepped over before the check for emptiness, so a text of nothing but the mark fails too.
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;

    // Checked once here, so that the texts can be taken byte by byte below.
    if (p == end || ! SafeXmlParser::isWellFormedUtf8 (p, (size_t) (end - p)))
        fail();
}

// Moving p to the end makes peek() return -1 and take() return false from now on, so loops stop
// without asking about failed. Returns false so that callers can write return fail().
bool BoundedJsonReader::fail()
{
    failed = true;
    p = end;
    return false;
}

void BoundedJsonReader::skipBlanks()
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
}

// Steps over the byte only when it matches; a mismatch is no failure yet, so callers can try one
// byte after another, as with ',' and then '}'. Skips no blanks itself.
bool BoundedJsonReader::take (uint8_t expected)
{
    if (p < end && *p == expected)
    {
        ++p;
        return true;
    }

    return false;
}

bool BoundedJsonReader::isAtObject()
{
    skipBlanks();
    return ! failed && peek() == '{';
}

bool BoundedJsonReader::isAtArray()
{
    skipBlanks();
    return ! failed && peek() == '[';
}

// Has to ask failed as well, because fail() also leaves p at the end.
bool BoundedJsonReader::isAtEnd()
{
    skipBlanks();
    return ! failed && p == end;
}

// Expects p on the opening bracket, as isAtObject() or isAtArray() has just found it, and steps
// over it unchecked. With a maxDepth of 8 the ninth nested bracket fails. Each successful close
// must lower depth again, or siblings would count as nesting.
bool BoundedJsonReader::enter()
{
    if (depth >= limits.maxDepth)
        return fail();

    ++depth;
    ++p;
    skipBlanks();
    return true;
}

bool BoundedJsonReader::readObject (const std::function<bool (const juce::String& key)>& valueReader)
{
    return walkObject (&valueReader);
}

// A null valueReader means that the object is skipped: keys are checked but not kept, and values
// go to skipValue().
bool BoundedJsonReader::walkObject (const std::function<bool (const juce::String& key)>* valueReader)
{
    if (! isAtObject() || ! enter())
        return fail();

    if (take ('}'))
    {
        --depth;
        return true;
    }

    for (;;)
    {
        // A skipped object's keys are only read. An empty key ("", as every escape stands for a
        // character) names nothing: the framework refuses it too.
        juce::String key;
        const bool isEmptyKey = end - p >= 2 && p[0] == '"' && p[1] == '"';

        if (peek() != '"' || isEmptyKey || ! readText (valueReader != nullptr ? &key : nullptr, maxKeyCharacters + 1))
            return fail();

        skipBlanks();

        if (! take (':'))
            return fail();

        skipBlanks();

        // Asks failed too, in case the callback returned true although a read inside it failed. A
        // callback that leaves its value unread is caught below, where p still stands on the value
        // instead of on ',' or '}'.
        if (! (valueReader != nullptr ? (*valueReader) (key) : skipValue()) || failed)
            return fail();

        skipBlanks();

        // After a comma the loop demands another key, so {"a":1,} fails on the closing brace.
        if (take (','))
        {
            skipBlanks();
            continue;
        }

        if (take ('}'))
        {
            --depth;
            return true;
        }

        return fail();
    }
}

bool BoundedJsonReader::readArray (const std::function<bool (int index)>& elementReader)
{
    if (! isAtArray() || ! enter())
        return fail();

    if (take (']'))
    {
        --depth;
        return true;
    }

    // The index stays at the largest int instead of overflowing; the elements beyond it are still
    // read.
    for (int index = 0;; index = index < std::numeric_limits<int>::max() ? index + 1 : index)
    {
        if (! elementReader (index) || failed)
            return fail();

        skipBlanks();

        if (take (','))
        {
            skipBlanks();
            continue;
        }

        if (take (']'))
        {
            --depth;
            return true;
        }

        return fail();
    }
}

bool BoundedJsonReader::skipValue()
{
    skipBlanks();

    // The first byte alone decides the kind. Any other byte, and the -1 at the end of the text,
    // goes to readNumber(), which fails unless it finds a number.
    switch (peek())
    {
        case '{':
            return walkObject (nullptr);
        case '[':
            // Recurses through readArray(), so the depth limit in enter() also bounds how deep
            // skipping can go.
            return readArray ([this] (int)
                              { return skipValue(); });
        case '"':
            return readText (nullptr, 0);
        case 't':
            return readWord ("true");
        case 'f':
            return readWord ("false");
        case 'n':
            return readWord ("null");
        default:
            return readNumber (nullptr);
    }
}

bool BoundedJsonReader::readScalar (juce::var& value, int maxTextCharacters)
{
    // Cleared first, so that null, a skipped array or object and a failed read all leave void and
    // never the caller's old value.
    value = juce::var();
    skipBlanks();

    switch (peek())
    {
        case '{':
        case '[':
            return skipValue();

        case '"':
        {
            juce::String text;

            if (! readText (&text, maxTextCharacters))
                return false;

            value = text;
            ++kept.values;
            kept.textBytes += (int64_t) text.getNumBytesAsUTF8();
            return true;
        }

        case 't':
        case 'f':
        {
            const bool isTrue = peek() == 't';

            if (! readWord (isTrue ? "true" : "false"))
                return false;

            value = isTrue;
            ++kept.values;
            return true;
        }

        case 'n':
            // Null stays void and is not counted as a kept value.
            return readWord ("null");

        default:
            if (! readNumber (&value))
                return false;

            ++kept.values;
            return true;
    }
}

// Does not look at what follows the word: in [truex] the x is left for readArray(), which finds
// neither ',' nor ']' and fails.
bool BoundedJsonReader::readWord (const char* word)
{
    for (; *word != 0; ++word)
        if (! take ((uint8_t) *word))
            return fail();

    return true;
}

// Goes through the whole text even when nothing or only its start is kept, because p must end up
// behind the closing quote. On failure the caller's string is left as it was.
bool BoundedJsonReader::readText (juce::String* text, int maxCharacters)
{
    if (! take ('"'))
        return fail();

    std::string keptBytes;
    int keptCharacters = 0;
    std::string* keeping = text != nullptr ? &keptBytes : nullptr;

    for (;;)
    {
        if (p == end)
            return fail();

        const auto c = *p;

        // JSON allows control characters in a text only as escapes, so a raw line break or tab
        // fails.
        if (c < 0x20)
            return fail();

        if (c == '"')
        {
            ++p;
            break;
        }

        if (c == '\\')
        {
            ++p;

            if (! readEscape (keeping, keptCharacters, maxCharacters))
                return false;

            continue;
        }

        // One character: the bytes are well-formed UTF-8, so its length is its lead byte's.
        const auto length = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));

        // Keeps p from being moved past the end, which the p == end test above relies on.
        if (end - p < length)
            return fail();

        // The limit counts characters, not bytes, so no character is cut in half: with a limit of
        // 2, "aéb" keeps "aé", which is three bytes.
        if (keeping != nullptr && keptCharacters < maxCharacters)
        {
            keeping->append (reinterpret_cast<const char*> (p), (size_t) length);
            ++keptCharacters;
        }

        p += length;
    }

    if (text != nullptr)
        *text = juce::String::fromUTF8 (keptBytes.data(), (int) keptBytes.size());

    return true;
}

// Expects p just behind the backslash. Whatever its length in the text, an escape counts as one
// character towards the limit, and so does a surrogate pair.
bool BoundedJsonReader::readEscape (std::string* keeping, int& keptCharacters, int maxCharacters)
{
    if (p == end)
        return fail();

    uint32_t c = 0;

    switch (*p++)
    {
        case '"':
            c = '"';
            break;
        case '\\':
            c = '\\';
            break;
        case '/':
            c = '/';
            break;
        case 'b':
            c = '\b';
            break;
        case 'f':
            c = '\f';
            break;
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        case 't':
            c = '\t';
            break;

        case 'u':
        {
            const auto readHex = [this] (uint32_t& unit)
            {
                if (end - p < 4)
                    return false;

                unit = 0;

                // Each digit shifts the earlier ones up by four bits: 20AC builds 0x2, 0x20,
                // 0x20A, 0x20AC.
                for (int i = 0; i < 4; ++i)
                {
                    const auto digit = hexValue (*p++);

                    if (digit < 0)
                        return false;

                    unit = (unit << 4) | (uint32_t) digit;
                }

                return true;
            };

            if (! readHex (c))
                return fail();

            // A zero character would end the text early in any reader of it.
            if (c == 0)
                return fail();

            // The first half of a surrogate pair needs six more bytes for its second half, a
            // backslash, a u and four hex digits.
            if (c >= 0xD800 && c <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u')
            {
                const auto* pairStart = p;
                p += 2;
                uint32_t low = 0;

                if (! readHex (low))
                    return fail();

                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                if (low >= 0xDC00 && low <= 0xDFFF)
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                else
                    p = pairStart;
            }

            // Half a pair is no character: it stands as the replacement character.
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;

            break;
        }

        default:
            return fail();
    }

    if (keeping != nullptr && keptCharacters < maxCharacters)
    {
        appendUtf8 (*keeping, c);
        ++keptCharacters;
    }

    return true;
}

// Expects blanks to be skipped already. Checks the grammar first and builds the value only at the
// end, when one is wanted.
bool BoundedJsonReader::readNumber (juce::var* value)
{
    const auto* start = p;
    const auto tooLong = [this, start]
    { return p - start > limits.maxNumberCharacters; };

    take ('-');

    if (! isDigit (peek()))
        return fail();

    uint64_t magnitude = 0;
    int integerDigits = 0;

    // A leading zero ends the integer part, so of 01 only the 0 is read and the caller fails on
    // the 1.
    if (take ('0'))
    {
        integerDigits = 1;
    }
    else
    {
        // The framework gathers the integer digits in 64 bits: more than 15 are refused as it would overflow.
        for (; isDigit (peek()); ++p)
        {
            if (++integerDigits > 15)
                return fail();

            magnitude = magnitude * 10 + (uint64_t) (*p - '0');
        }
    }

    bool isInteger = true;

    if (take ('.'))
    {
        isInteger = false;

        if (! isDigit (peek()))
            return fail();

        while (isDigit (peek()))
            ++p;
    }

    if (peek() == 'e' || peek() == 'E')
    {
        isInteger = false;
        ++p;

        if (peek() == '+' || peek() == '-')
            ++p;

        if (! isDigit (peek()))
            return fail();

        // The framework reads the exponent into an int: four digits at most.
        for (int digits = 0; isDigit (peek()); ++p)
            if (++digits > 4)
                return fail();
    }

    // Counts every character including sign, point and exponent, which also bounds the fraction's
    // digits, as nothing else does. With a limit of 32, the 33rd character is one too many.
    if (tooLong())
        return fail();

    if (value != nullptr)
    {
        const bool negative = *start == '-';

        // A fraction or an exponent makes a double even of a whole value, so 1e2 is 100.0.
        // Otherwise the size without its sign decides: 2147483647 is an int, while 2147483648 and
        // -2147483648 are both int64. Fifteen digits fit an int64 with room to spare, so negating
        // cannot overflow.
        if (! isInteger)
            *value = juce::String (reinterpret_cast<const char*> (start), (size_t) (p - start)).getDoubleValue();
        else if ((magnitude >> 31) != 0)
            *value = (juce::int64) (negative ? -(juce::int64) magnitude : (juce::int64) magnitude);
        else
            *value = (int) (negative ? -(juce::int64) magnitude : (juce::int64) magnitude);
    }

    return true;
}
