/*
 * Turns text or raw bytes into an element tree in two passes: a hand-written walk decides whether
 * the text is acceptable, then the framework's parser builds the tree. parseData checks size, zero
 * bytes and encoding and hands the decoded string to parseText, which tests the size again, runs
 * StructureScreen and reads the document. The methods of StructureScreen share the cursor p: a
 * skip method expects p at the construct it steps over, and fail counts lines up to wherever p
 * stands. Every refusal goes through refuse, so the caller gets nullptr and one reason.
 */
#include "skin/SafeXmlParser.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    /** Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
    bool isWellFormedUtf8 (const uint8_t* bytes, size_t size) noexcept
    {
        size_t i = 0;

        while (i < size)
        {
            const uint8_t lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // The high bits of the lead byte tell how many bytes follow, and minimum is the
            // smallest code point that needs that length. A stray continuation byte (0x80 to 0xBF)
            // or a lead of 0xF8 and above matches no pattern and is refused.
            size_t extra = 0;
            uint32_t codePoint = 0;
            uint32_t minimum = 0;

            if ((lead & 0xE0) == 0xC0)
            {
                extra = 1;
                codePoint = lead & 0x1Fu;
                minimum = 0x80;
            }
            else if ((lead & 0xF0) == 0xE0)
            {
                extra = 2;
                codePoint = lead & 0x0Fu;
                minimum = 0x800;
            }
            else if ((lead & 0xF8) == 0xF0)
            {
                extra = 3;
                codePoint = lead & 0x07u;
                minimum = 0x10000;
            }
            else
            {
                return false;
            }

            // The last byte of the sequence is at i + extra, which has to lie below size. Since i
            // < size here, the subtraction can't wrap.
            if (size - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const uint8_t next = bytes[i + k];

                if ((next & 0xC0) != 0x80)
                    return false;

                // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and
                // ends as 0x20AC.
                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }

            // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
            if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            i += extra + 1;
        }

        return true;
    }

    /*  The characters above 127 that XML allows in names, as the framework's name check has them:
        it asserts on a parsed name that holds any other, and whether its tokeniser takes such a
        character into a name depends on the C library's locale.
    */
    struct CharacterRange
    {
        juce::juce_wchar first, last;
    };

    // Both ends of a range belong to it. The gaps matter too: 0xd7 and 0xf7, the multiplication
    // and division signs, are left out between the first three ranges.
    constexpr CharacterRange nonAsciiNameStartRanges[] = {
        { 0xc0, 0xd6 },
        { 0xd8, 0xf6 },
        { 0xf8, 0x2ff },
        { 0x370, 0x37d },
        { 0x37f, 0x1fff },
        { 0x200c, 0x200d },
        { 0x2070, 0x218f },
        { 0x2c00, 0x2fef },
        { 0x3001, 0xd7ff },
        { 0xf900, 0xfdcf },
        { 0xfdf0, 0xfffd },
        { 0x10000, 0xeffff },
    };

    bool isNonAsciiNameStart (juce::juce_wchar c) noexcept
    {
        for (const auto& range : nonAsciiNameStartRanges)
            if (c >= range.first && c <= range.last)
                return true;

        return false;
    }

    // Adds the characters that may follow in a name but not start it, such as the middle dot 0xb7
    // and the combining marks from 0x300.
    bool isNonAsciiNameCharacter (juce::juce_wchar c) noexcept
    {
        return isNonAsciiNameStart (c) || c == 0xb7 || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    //==============================================================================
    /**
        Walks NUL-terminated UTF-8 text as the framework's XML parser will and refuses, with the line
        where it stopped, anything outside the plain XML that SafeXmlParser describes.
    */
    class StructureScreen
    {
    public:
        // Keeps the pointer and the reference without copying, so the text and the limits have to
        // outlive run().
        StructureScreen (const char* utf8Text, const SafeXmlParser::Limits& limitsToUse) noexcept
            : start (utf8Text), p (utf8Text), limits (limitsToUse)
        {
        }

        /** Empty when the text passes, else the reason. */
        juce::String run()
        {
            // Counts the open elements. It rises at a start tag that isn't self-closing and falls
            // at a closing tag.
            int depth = 0;
            bool rootSeen = false;
            bool documentTypeSeen = false;

            for (;;)
            {
                // Tested before each construct, so further down a depth of 0 means that the root
                // hasn't started yet. A self-closing root such as <a/> ends the walk here as well,
                // since it leaves depth at 0.
                if (rootSeen && depth == 0)
                    return {}; // what follows the root element is not read

                const char c = *p;

                if (c == 0)
                    return rootSeen ? fail ("the text ends inside an element") : fail ("there is no root element");

                if (c == '&')
                {
                    if (depth == 0)
                        return fail ("text outside the root element");

                    if (! skipReference())
                        return fail ("malformed entity or character reference");

                    continue;
                }

                if (c != '<')
                {
                    if (depth == 0 && ! isBlank (c))
                        return fail ("text outside the root element");

                    ++p;
                    continue;
                }

                // The specific "<!" forms are tried before the general "<!" test further down,
                // which refuses whatever is left; moved up, that test would refuse comments and
                // character data too.
                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return fail ("unterminated comment");

                    continue;
                }

                if (startsWith ("<?"))
                {
                    // The parser loops for ever on a processing instruction followed by text
                    // inside an element; XML files have them only before the root.
                    if (depth > 0)
                        return fail ("a processing instruction inside an element");

                    if (! skipPast (2, "?>"))
                        return fail ("unterminated processing instruction");

                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    if (depth == 0)
                        return fail ("character data outside the root element");

                    if (! skipPast (9, "]]>"))
                        return fail ("unterminated character data");

                    continue;
                }

                if (startsWith ("<!DOCTYPE"))
                {
                    // The declaration is stepped over last in this chain, so p moves only when the
                    // limits, the position and the count already allow it.
                    if (! limits.allowExternalDocumentType || documentTypeSeen || depth > 0 || ! skipExternalDocumentType())
                        return fail ("document type declarations are not accepted");

                    documentTypeSeen = true;
                    continue;
                }

                if (startsWith ("<!"))
                    return fail ("unexpected markup");

                if (p[1] == '/')
                {
                    if (depth == 0)
                        return fail ("a closing tag without an open element");

                    // Ends the innermost open element whatever name the tag carries, since the
                    // walk tracks the depth and not the names. The depth can't fall below 0
                    // because of the test above.
                    const char* end = std::strchr (p, '>');

                    if (end == nullptr)
                        return fail ("unterminated closing tag");

                    p = end + 1;
                    --depth;
                    continue;
                }

                bool selfClosing = false;
                const auto tagError = skipStartTag (selfClosing);

                if (tagError.isNotEmpty())
                    return tagError;

                rootSeen = true;

                // A self-closing tag leaves the depth alone, as no closing tag will lower it
                // again. With maxDepth 2, <a><b> passes and a further <c> makes the depth 3 and is
                // refused.
                if (! selfClosing && ++depth > limits.maxDepth)
                    return fail ("elements nested more than " + juce::String (limits.maxDepth) + " deep");
            }
        }

    private:
        static bool isBlank (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
        }

        /** Letters, "_" and ":" start a name (as XML has it); digits, "-" and "." may only follow. */
        static bool isNameStart (char c) noexcept
        {
            // A plain char may be signed, which would make bytes from 0x80 negative and fail the
            // last comparison. Such bytes pass here, and skipName judges the character they decode
            // to.
            const auto u = static_cast<unsigned char> (c);
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
        }

        static bool isNameCharacter (char c) noexcept
        {
            // A name runs until the end of the text, a blank or one of the listed marks. Bytes
            // from 0x80 pass here too and are left to skipName.
            return c != 0 && ! isBlank (c) && std::strchr ("<>/=\"'&!?", c) == nullptr;
        }

        bool startsWith (const char* prefix) const noexcept
        {
            // The comparison stops at the terminating NUL, so a prefix longer than the remaining
            // text is simply no match.
            return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
        }

        bool skipPast (size_t openingLength, const char* terminator) noexcept
        {
            // The search starts behind the opening characters, so "<!-->" doesn't count as a
            // closed comment. The caller has already matched openingLength characters, which keeps
            // the start inside the text.
            const char* end = std::strstr (p + openingLength, terminator);

            // p stays at the opening on failure, so the reason names the line where the construct
            // begins, not the last line of the text.
            if (end == nullptr)
                return false;

            p = end + std::strlen (terminator);
            return true;
        }

        void skipBlanks() noexcept
        {
            while (isBlank (*p))
                ++p;
        }

        /**
            At "<!DOCTYPE": steps over a declaration that ends at its first ">" with no "[" or "<"
            before it, where the parser's own count of angle brackets ends it too.
        */
        bool skipExternalDocumentType() noexcept
        {
            // Starts behind the nine characters of "<!DOCTYPE". p is moved only on success.
            for (const char* q = p + 9; *q != 0; ++q)
            {
                if (*q == '[' || *q == '<')
                    return false;

                if (*q == '>')
                {
                    p = q + 1;
                    return true;
                }
            }

            return false;
        }

        /** At "&": steps over a predefined entity or a character reference to a valid character. */
        bool skipReference() noexcept
        {
            // The semicolon is part of the match, so "&amp" without one isn't accepted.
            for (const char* entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            {
                if (startsWith (entity))
                {
                    p += std::strlen (entity);
                    return true;
                }
            }

            if (p[1] != '#')
                return false;

            const bool hex = (p[2] == 'x' || p[2] == 'X');
            const char* q = p + (hex ? 3 : 2);
            uint32_t codePoint = 0;
            int digits = 0;

            // Runs up to the semicolon. Any other character that isn't a digit, the terminating
            // NUL included, gives a value of -1 and ends the loop with a refusal.
            for (; *q != ';'; ++q)
            {
                const int value = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (*q)))
                                      : ((*q >= '0' && *q <= '9') ? *q - '0' : -1);

                // The digit limit keeps codePoint far from overflowing: at most 0xFFFFFF in hex or
                // 9999999 in decimal before the range check. Leading zeros count as digits, so
                // "&#x0000041;" with seven is refused.
                if (value < 0 || ++digits > (hex ? 6 : 7))
                    return false;

                // For "&#x41;" this gives 4, then 4 * 16 + 1 = 65.
                codePoint = codePoint * (hex ? 16u : 10u) + static_cast<uint32_t> (value);
            }

            // No digits at all, as in "&#;", would otherwise look like code point 0.
            if (digits == 0 || codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            p = q + 1;
            return true;
        }

        /** At the first character of a tag or attribute name: steps over the name, or answers why it cannot. */
        juce::String skipName()
        {
            if (! isNameStart (*p))
                return fail ("a name that does not start with a letter");

            // first is true for the opening character alone, which has the stricter rule.
            for (bool first = true; isNameCharacter (*p); first = false)
            {
                if (static_cast<unsigned char> (*p) < 0x80)
                {
                    ++p;
                    continue;
                }

                // Non-ASCII characters are decoded whole and p then moves by their full length:
                // the bytes C3 A9 become 0xe9 and p advances by two.
                juce::CharPointer_UTF8 character (p);
                const auto c = character.getAndAdvance();

                if (first && ! isNonAsciiNameStart (c))
                    return fail ("a name that does not start with a letter");

                if (! isNonAsciiNameCharacter (c))
                    return fail ("a name with a character that names may not hold");

                p = character.getAddress();
            }

            return {};
        }

        /** At "<" of a start tag: steps over the tag and its attributes, or answers why it cannot. */
        juce::String skipStartTag (bool& selfClosing)
        {
            // Blanks between "<" and the name are stepped over, so "< a>" is read like "<a>".
            ++p;
            skipBlanks();

            // Gives "<>" its own reason; a tag such as "<1a>" gets past this test and is refused
            // by skipName.
            if (! isNameCharacter (*p))
                return fail ("a tag without a name");

            if (const auto nameError = skipName(); nameError.isNotEmpty())
                return nameError;

            for (;;)
            {
                skipBlanks();

                // The slash has to stand directly before ">". Anywhere else it falls through to
                // the name test below and is reported as an illegal character.
                if (p[0] == '/' && p[1] == '>')
                {
                    p += 2;
                    selfClosing = true;
                    return {};
                }

                if (*p == '>')
                {
                    ++p;
                    selfClosing = false;
                    return {};
                }

                // At the end of the text *p is NUL, which isn't a name character, so this test
                // also keeps the loop from running past the end.
                if (! isNameCharacter (*p))
                    return *p == 0 ? fail ("the text ends inside a tag") : fail ("an illegal character in a tag");

                if (const auto nameError = skipName(); nameError.isNotEmpty())
                    return nameError;

                skipBlanks();

                if (*p != '=')
                    return fail ("an attribute without a value");

                ++p;
                skipBlanks();

                const char quote = *p;

                if (quote != '"' && quote != '\'')
                    return fail ("an attribute value without quotes");

                ++p;

                // The value ends at the same kind of quote that opened it, so the other kind may
                // stand inside, as in "it's".
                while (*p != quote)
                {
                    if (*p == 0)
                        return fail ("an unterminated attribute value");

                    if (*p == '&')
                    {
                        // skipReference moves p behind the semicolon itself, so this branch must
                        // not advance it again.
                        if (! skipReference())
                            return fail ("malformed entity or character reference");
                    }
                    else
                    {
                        ++p;
                    }
                }

                ++p;
            }
        }

        juce::String fail (const juce::String& what) const
        {
            int line = 1;

            for (const char* q = start; q < p; ++q)
                if (*q == '\n')
                    ++line;

            return "line " + juce::String (line) + ": " + what;
        }

        const char* start;
        // The cursor. It stops at the terminating NUL at the latest, since the steps forward first
        // test the character they pass.
        const char* p;
        const SafeXmlParser::Limits& limits;
    };

    juce::String tooLargeReason (size_t maxBytes)
    {
        constexpr size_t mebibyte = 1024 * 1024;

        // Whole mebibytes are shown as such: 67108864 gives "64 MiB", while 1500000 gives "1500000
        // bytes".
        if (maxBytes % mebibyte == 0)
            return "it is larger than " + juce::String (static_cast<juce::uint64> (maxBytes / mebibyte)) + " MiB";

        return "it is larger than " + juce::String (static_cast<juce::uint64> (maxBytes)) + " bytes";
    }

    // Returns nullptr so that a caller can store the reason and leave in one statement; a null
    // reason is allowed.
    std::unique_ptr<juce::XmlElement> refuse (juce::String* reason, const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;

        return nullptr;
    }
} // namespace

namespace SafeXmlParser
{
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits, juce::String* reason)
    {
        // Comes first so that oversized text is neither trimmed nor walked.
        if (text.getNumBytesAsUTF8() > limits.maxBytes)
            return refuse (reason, tooLargeReason (limits.maxBytes));

        if (text.trim().isEmpty())
            return refuse (reason, "it is empty");

        // Has to finish without an error before the framework's parser sees the text, because the
        // parser's recursion relies on the depth checked here. The UTF-8 pointer belongs to text,
        // which outlives the temporary screen.
        const auto screenError = StructureScreen (text.toRawUTF8(), limits).run();

        if (screenError.isNotEmpty())
            return refuse (reason, "it is not well-formed XML (" + screenError + ")");

        juce::XmlDocument document (text);
        auto root = document.getDocumentElement();

        // The parser can still refuse what the walk accepted, and it may do so without a message
        // of its own, hence the fallback wording.
        if (root == nullptr)
        {
            const auto parseError = document.getLastParseError();
            return refuse (reason, "it is not well-formed XML (" + (parseError.isNotEmpty() ? parseError : juce::String ("no root element")) + ")");
        }

        if (reason != nullptr)
            reason->clear();

        return root;
    }

    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, const Limits& limits, juce::String* reason)
    {
        if (data == nullptr || size == 0)
            return refuse (reason, "it is empty");

        // Measured before the byte-order mark is removed, so the mark counts towards the limit.
        if (size > limits.maxBytes)
            return refuse (reason, tooLargeReason (limits.maxBytes));

        auto bytes = static_cast<const uint8_t*> (data);

        // Data that holds nothing but the mark has size 0 from here on, passes the next checks and
        // is refused as empty by parseText.
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        {
            bytes += 3;
            size -= 3;
        }

        // The walk takes a NUL as the end of the text, so anything behind one would go unread.
        if (std::memchr (bytes, 0, size) != nullptr)
            return refuse (reason, "it holds a zero byte, so it is not text");

        if (! isWellFormedUtf8 (bytes, size))
            return refuse (reason, "it is not UTF-8 text");

        // juce::String takes an int length.
        if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return refuse (reason, tooLargeReason (limits.maxBytes));

        // The int cast can't lose anything after the check above.
        return parseText (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), static_cast<int> (size)), limits, reason);
    }
} // namespace SafeXmlParser
