#include "online/VarnChangeProtocol.h"

#include "online/OnlineFetch.h"

#include <cmath>
#include <limits>

namespace VarnChangeProtocol
{
namespace
{
    /**
        A strict reader of JSON's grammar that builds nothing: it only says whether the text is one
        value with nothing but blanks after it, nested at most maxNestingDepth deep and with no
        number longer than maxNumberCharacters (the framework's parser gathers integer digits into a
        64-bit number, and nests by recursion). Loops, no recursion; time in proportion to the text.
    */
    class JsonChecker
    {
    public:
        explicit JsonChecker (const juce::String& text) : p (text.getCharPointer()) {}

        bool check()
        {
            // Open containers, innermost last: '{' or '['.
            juce::String stack;
            bool expectValue = true;

            skipBlanks();

            for (;;)
            {
                if (expectValue)
                {
                    const auto c = *p;

                    if (c == '{' || c == '[')
                    {
                        if (stack.length() >= maxNestingDepth)
                            return false;

                        stack += (juce::juce_wchar) c;
                        ++p;
                        skipBlanks();

                        if (*p == (c == '{' ? '}' : ']'))
                        {
                            ++p;
                            stack = stack.dropLastCharacters (1);
                            expectValue = false;
                        }
                        else if (c == '{')
                        {
                            if (! readKey())
                                return false;
                        }

                        continue;
                    }

                    if (! readScalar())
                        return false;

                    expectValue = false;
                    continue;
                }

                skipBlanks();

                if (stack.isEmpty())
                    return *p == 0;

                const auto open = stack.getLastCharacter();
                const auto c = *p;

                if (c == ',')
                {
                    ++p;
                    skipBlanks();

                    if (open == '{' && ! readKey())
                        return false;

                    expectValue = true;
                    continue;
                }

                if ((open == '{' && c == '}') || (open == '[' && c == ']'))
                {
                    ++p;
                    stack = stack.dropLastCharacters (1);
                    continue;
                }

                return false;
            }
        }

    private:
        void skipBlanks()
        {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
                ++p;
        }

        /** A key, its colon and the blanks before the value. */
        bool readKey()
        {
            if (*p != '"' || ! readString())
                return false;

            skipBlanks();

            if (*p != ':')
                return false;

            ++p;
            skipBlanks();
            return true;
        }

        bool readScalar()
        {
            const auto c = *p;

            if (c == '"')
                return readString();

            if (c == '-' || (c >= '0' && c <= '9'))
                return readNumber();

            for (const char* word : { "true", "false", "null" })
                if (readWord (word))
                    return true;

            return false;
        }

        bool readWord (const char* word)
        {
            auto q = p;

            for (; *word != 0; ++word, ++q)
                if (*q != (juce::juce_wchar) *word)
                    return false;

            p = q;
            return true;
        }

        bool readString()
        {
            ++p; // the opening quote

            for (;;)
            {
                const auto c = *p;

                if (c == 0 || c < 0x20)
                    return false;

                ++p;

                if (c == '"')
                    return true;

                if (c != '\\')
                    continue;

                const auto e = *p;

                if (e == 'u')
                {
                    ++p;

                    for (int i = 0; i < 4; ++i, ++p)
                        if (juce::CharacterFunctions::getHexDigitValue (*p) < 0)
                            return false;

                    continue;
                }

                if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
                    return false;

                ++p;
            }
        }

        bool readNumber()
        {
            int length = 0;
            const auto take = [this, &length]
            {
                ++p;
                return ++length <= maxNumberCharacters;
            };
            const auto isDigit = [this] { return *p >= '0' && *p <= '9'; };

            if (*p == '-' && ! take())
                return false;

            if (! isDigit())
                return false;

            if (*p == '0')
            {
                if (! take())
                    return false;
            }
            else
            {
                // The framework gathers the integer digits in 64 bits: more than 15 would overflow it.
                for (int digits = 0; isDigit(); ++digits)
                    if (digits >= 15 || ! take())
                        return false;
            }

            if (*p == '.')
            {
                if (! take() || ! isDigit())
                    return false;

                while (isDigit())
                    if (! take())
                        return false;
            }

            if (*p == 'e' || *p == 'E')
            {
                if (! take())
                    return false;

                if ((*p == '+' || *p == '-') && ! take())
                    return false;

                if (! isDigit())
                    return false;

                // The framework reads the exponent into an int: four digits at most.
                for (int digits = 0; isDigit(); ++digits)
                    if (digits >= 4 || ! take())
                        return false;
            }

            return true;
        }

        juce::String::CharPointerType p;
    };

    /** An integer field: numbers within 32 bits (fractions cut), whole decimal texts, flags as 0 or 1; 0 for the rest. */
    int readInteger (const juce::var& value)
    {
        constexpr double lowest = (double) std::numeric_limits<int>::min();
        constexpr double highest = (double) std::numeric_limits<int>::max();

        if (value.isInt())
            return (int) value;

        if (value.isBool())
            return (bool) value ? 1 : 0;

        if (value.isInt64() || value.isDouble())
        {
            const auto d = value.isInt64() ? (double) (juce::int64) value : (double) value;
            return std::isfinite (d) && d >= lowest && d <= highest ? (int) d : 0;
        }

        if (value.isString())
        {
            const auto text = value.toString().trim();

            if (text.isNotEmpty() && text.length() <= 10 && text.containsOnly ("0123456789"))
                return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), text.getLargeIntValue());
        }

        return 0;
    }

    /** A flag field: true for true, a non-zero number, or the texts "1", "true", "y", "yes". */
    bool readFlag (const juce::var& value)
    {
        if (value.isBool())
            return (bool) value;

        if (value.isInt() || value.isInt64())
            return (juce::int64) value != 0;

        if (value.isDouble())
            return std::isfinite ((double) value) && (double) value != 0.0;

        if (value.isString())
        {
            const auto text = value.toString().trim().toLowerCase();
            return text == "1" || text == "true" || text == "y" || text == "yes";
        }

        return false;
    }

    /** A text field: texts (control characters but line breaks and tabs made blanks, cut at maxTextCharacters), numbers and flags as text; empty for the rest. */
    juce::String readText (const juce::var& value)
    {
        juce::String text;

        if (value.isString())
            text = value.toString();
        else if (value.isInt() || value.isInt64() || value.isBool())
            text = value.toString();
        else if (value.isDouble() && std::isfinite ((double) value))
            text = value.toString();

        if (text.length() > maxTextCharacters)
            text = text.substring (0, maxTextCharacters);

        juce::String cleaned;
        cleaned.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            cleaned += (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F ? (juce::juce_wchar) ' ' : c;
        }

        return cleaned;
    }

    bool isCabs (Kind kind) { return kind == cabs; }
} // namespace

//==============================================================================
bool isWellFormedWithinBounds (const juce::String& text)
{
    return JsonChecker (text).check();
}

juce::var parseBoundedJson (const juce::MemoryBlock& body)
{
    if (body.isEmpty() || (int64_t) body.getSize() > maxReplyBytes)
        return {};

    const auto text = OnlineFetch::asText (body);

    if (text.isEmpty() || ! isWellFormedWithinBounds (text))
        return {};

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed())
        return {};

    return parsed;
}

//==============================================================================
VarnChangeResult readResult (const juce::var& element, Kind kind, int rowIndex)
{
    VarnChangeResult r;
    r.rowIndex = rowIndex;

    // A missing key reads as void: 0, false or empty text, as the reply's readers always have.
    const auto get = [&element] (const char* key)
    { return element.isObject() ? element.getProperty (key, {}) : juce::var(); };

    r.id = readInteger (get ("id"));
    r.author = readText (get ("author"));
    r.name = readText (get ("name"));
    r.date = readText (get ("date"));
    r.downloads = readInteger (get ("downloads"));
    r.timbrefit = readFlag (get ("timbrefit"));
    r.description = readText (get ("description"));
    r.filename = readText (get ("filename"));

    if (isCabs (kind))
    {
        r.cabtype = readText (get ("cabtype"));
        r.zenres = readFlag (get ("zenres"));
        r.live = readFlag (get ("live"));
    }
    else
    {
        r.fw = readText (get ("fw"));
        r.genre = readText (get ("genre"));
        r.artist = readText (get ("artist"));
        r.song = readText (get ("song"));
        r.instrument = readText (get ("instrument"));
    }

    return r;
}

juce::var toCheckedObject (const VarnChangeResult& r, Kind kind)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    object->setProperty ("id", r.id);
    object->setProperty ("author", r.author);
    object->setProperty ("name", r.name);
    object->setProperty ("date", r.date);
    object->setProperty ("downloads", r.downloads);
    object->setProperty ("timbrefit", r.timbrefit);
    object->setProperty ("description", r.description);
    object->setProperty ("filename", r.filename);

    if (isCabs (kind))
    {
        object->setProperty ("cabtype", r.cabtype);
        object->setProperty ("zenres", r.zenres);
        object->setProperty ("live", r.live);
    }
    else
    {
        object->setProperty ("fw", r.fw);
        object->setProperty ("genre", r.genre);
        object->setProperty ("artist", r.artist);
        object->setProperty ("song", r.song);
        object->setProperty ("instrument", r.instrument);
    }

    return result;
}

SearchReply parseSearchReply (const juce::MemoryBlock& body, Kind kind)
{
    SearchReply reply;
    const auto parsed = parseBoundedJson (body);

    if (parsed.getDynamicObject() == nullptr)
        return reply;

    reply.wasRead = true;
    reply.totalResults = juce::jlimit (0, maxTotalResults, readInteger (parsed.getProperty ("totalResults", {})));
    reply.totalPages = juce::jlimit (0, maxTotalResults, readInteger (parsed.getProperty ("totalPages", {})));

    const auto results = parsed.getProperty ("results", {});

    if (const auto* array = results.getArray())
    {
        juce::Array<juce::var> checked;
        const auto count = juce::jmin (array->size(), maxResults);
        reply.records.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            reply.records.push_back (readResult (array->getReference (i), kind, i));
            checked.add (toCheckedObject (reply.records.back(), kind));
        }

        reply.results = checked;
    }

    return reply;
}

//==============================================================================
juce::String encodeFormValue (const juce::String& value)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String encoded;
    const auto* bytes = value.toRawUTF8();

    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        const auto b = (uint8_t) bytes[i];

        if (juce::CharacterFunctions::isLetterOrDigit ((char) b) && b < 0x80)
            encoded << (char) b;
        else if (b == '-' || b == '_' || b == '.' || b == '~')
            encoded << (char) b;
        else
            encoded << '%' << hex[b >> 4] << hex[b & 15];
    }

    return encoded;
}

juce::String buildSearchBody (const SearchRequest& r)
{
    juce::String body;
    body << "terms=" << encodeFormValue (r.terms)
         << "&field=" << (r.field - 1)
         << "&setup=" << (r.setup - 1)
         << "&product=" << r.product
         << "&searchType=" << encodeFormValue (r.state.searchType)
         << "&itemsPerPage=" << r.sentPageSize
         << "&pageNumber=" << r.state.pageNumber;

    if (r.withSort)
        body << "&sortBy=" << encodeFormValue (r.state.sortBy) << "&isSortedForwards=" << (r.state.isSortedForwards ? "1" : "0");

    if (r.state.filterText.isNotEmpty())
        body << "&filterText=" << encodeFormValue (r.state.filterText);

    return body;
}

juce::String buildCountBody (int id, Kind kind)
{
    return "id=" + juce::String (id) + "&searchType=" + (isCabs (kind) ? "cab" : "preset");
}

bool readCountReply (const juce::MemoryBlock& body, bool& success, juce::String& message)
{
    const auto parsed = parseBoundedJson (body);
    success = false;
    message = {};

    if (parsed.getDynamicObject() == nullptr)
        return false;

    success = readFlag (parsed.getProperty ("success", {}));
    message = readText (parsed.getProperty ("message", {}));
    return true;
}

//==============================================================================
int productNumber (int model, Kind kind)
{
    struct Product
    {
        int model, presets, cabs;
    };

    static constexpr Product products[] = { { 3, 3, 0 }, { 5, 4, 4 }, { 6, 10, 0 }, { 7, 10, 0 }, { 8, 5, 0 },
                                            { 10, 4, 4 }, { 16, 11, 0 }, { 17, 12, 0 }, { 18, 13, 0 }, { 20, 14, 14 } };

    for (const auto& p : products)
        if (p.model == model)
            return isCabs (kind) ? p.cabs : p.presets;

    return 0;
}

bool isSafeFileName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > maxFileNameCharacters || name.startsWithChar ('.') || name.startsWithChar (' '))
        return false;

    if (name.contains (".."))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        if (! plain && juce::String ("_-.,()+'& ").indexOfChar (c) < 0)
            return false;
    }

    return true;
}

juce::URL serviceAddress (const juce::String& base, const juce::String& path)
{
    return juce::URL (base.endsWithChar ('/') ? base + path : base + "/" + path);
}

juce::URL fileAddress (const juce::String& base, Kind kind, const juce::String& fileName)
{
    // "+" in a path is a plus, not a blank, but some servers read it as one: it is encoded too.
    return serviceAddress (base, juce::String (isCabs (kind) ? "cabs/" : "presets/") + encodeFormValue (fileName));
}
} // namespace VarnChangeProtocol
