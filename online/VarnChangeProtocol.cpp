/*
 * Builds the form bodies and addresses sent to the exchange and turns its JSON replies into typed
 * values. A search reply passes through one reader whose callbacks fill plain records key by key;
 * only when the whole body has proved well formed are objects for the tables built from those
 * records. One list of keys per kind decides which fields are read, and the same conversions to
 * integer, flag and text serve every field, so a value of an unexpected type becomes a default
 * instead of an error. The functions share nothing but constants and tables that are built once
 * and then only read.
 */
#include "online/VarnChangeProtocol.h"

#include "online/BoundedJsonReader.h"

#include <cmath>
#include <limits>
#include <vector>

namespace VarnChangeProtocol
{
namespace
{
    /** An integer field: numbers within 32 bits (fractions cut), whole decimal texts, flags as 0 or 1; 0 for the rest. */
    int readInteger (const juce::var& value)
    {
        // Both ends of the int range are exact as doubles, so the comparison below has no rounding
        // at its edges.
        constexpr double lowest = (double) std::numeric_limits<int>::min();
        constexpr double highest = (double) std::numeric_limits<int>::max();

        if (value.isInt())
            return (int) value;

        if (value.isBool())
            return (bool) value ? 1 : 0;

        if (value.isInt64() || value.isDouble())
        {
            // The range is tested before the cast, because casting a double that does not fit an
            // int is undefined. 12.9 gives 12, while 3000000000 gives 0 and is not clamped.
            const auto d = value.isInt64() ? (double) (juce::int64) value : (double) value;
            return std::isfinite (d) && d >= lowest && d <= highest ? (int) d : 0;
        }

        if (value.isString())
        {
            const auto text = value.toString().trim();

            // Ten digits at most keep the text well within 64 bits, so the clamp sees the true
            // number: "3000000000" gives 2147483647, unlike the same value sent as a number. A
            // sign, a point or an eleventh digit makes the text read as 0.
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

        // Compared at 64 bits, since a cast to int could drop the only bits set: 4294967296 must
        // count as true.
        if (value.isInt() || value.isInt64())
            return (juce::int64) value != 0;

        // NaN compares unequal to 0.0 and would pass for true without the finite test.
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

        // Cutting comes before the cleaning, so the loop below never walks more than
        // maxTextCharacters. The cleaning swaps one character for one and cannot make the text
        // longer again.
        if (text.length() > maxTextCharacters)
            text = text.substring (0, maxTextCharacters);

        juce::String cleaned;
        cleaned.preallocateBytes (text.getNumBytesAsUTF8());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            // A carriage return counts as a control character here, so a "\r\n" line end becomes a
            // blank followed by the line break.
            cleaned += (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F ? (juce::juce_wchar) ' ' : c;
        }

        return cleaned;
    }

    bool isCabs (Kind kind)
    {
        // Any value other than cabs is handled as presets throughout.
        return kind == cabs;
    }

    constexpr BoundedJsonReader::Limits jsonLimits{ maxNestingDepth, maxNumberCharacters };

    /** The keys a result of the kind is read from. */
    const std::vector<const char*>& keysOf (Kind kind)
    {
        // A new field needs its key here, a branch or table row in setField, and a line in
        // toCheckedObject. A key listed here but unknown to setField is read and then dropped
        // without notice.
        static const std::vector<const char*> presetKeys{ "id", "author", "name", "date", "downloads", "timbrefit", "description",
                                                          "filename", "fw", "genre", "artist", "song", "instrument" };
        static const std::vector<const char*> cabKeys{ "id", "author", "name", "date", "downloads", "timbrefit", "description",
                                                       "filename", "cabtype", "zenres", "live" };
        return isCabs (kind) ? cabKeys : presetKeys;
    }

    bool isKeyOf (Kind kind, const juce::String& key)
    {
        // The comparison is exact and case-sensitive, so "ID" is not the key "id" and its value is
        // skipped.
        for (const auto* k : keysOf (kind))
            if (key == k)
                return true;

        return false;
    }

    /** Sets the field of a key of the kind from its value, read for the type the field has. */
    void setField (VarnChangeResult& r, const juce::String& key, const juce::var& value, Kind kind)
    {
        struct TextField
        {
            const char* key;
            juce::String VarnChangeResult::*field;
        };

        // Pairs each text key with the member it fills, so that a text field needs a row and no
        // branch. The integer and flag keys are handled by name below, as they go through other
        // conversions.
        static constexpr TextField texts[] = {
            { "author", &VarnChangeResult::author },
            { "name", &VarnChangeResult::name },
            { "date", &VarnChangeResult::date },
            { "description", &VarnChangeResult::description },
            { "filename", &VarnChangeResult::filename },
            { "fw", &VarnChangeResult::fw },
            { "genre", &VarnChangeResult::genre },
            { "artist", &VarnChangeResult::artist },
            { "song", &VarnChangeResult::song },
            { "instrument", &VarnChangeResult::instrument },
            { "cabtype", &VarnChangeResult::cabtype },
        };

        // Keeps the other kind's fields at their initial values: a "genre" inside a cabinet result
        // changes nothing.
        if (! isKeyOf (kind, key))
            return;

        if (key == "id")
            r.id = readInteger (value);
        else if (key == "downloads")
            r.downloads = readInteger (value);
        else if (key == "timbrefit")
            r.timbrefit = readFlag (value);
        else if (key == "zenres")
            r.zenres = readFlag (value);
        else if (key == "live")
            r.live = readFlag (value);
        else
            for (const auto& t : texts)
                if (key == t.key)
                    r.*(t.field) = readText (value);
    }
} // namespace

//==============================================================================
VarnChangeResult readResult (const juce::var& element, Kind kind, int rowIndex)
{
    // A missing key reads as void: 0, false or empty text, as the reply's readers always have. What
    // every key reads as when missing is worked out once per kind: a reply may hold thousands of
    // results with few fields or none.
    const auto blankOf = [] (Kind k)
    {
        // Running the void value through setField replaces the initial -1 of id and downloads by
        // 0, the value a missing key must read as. Fields of the other kind are not touched.
        VarnChangeResult blank;

        for (const auto* key : keysOf (k))
            setField (blank, key, juce::var(), k);

        return blank;
    };

    static const VarnChangeResult blankPreset = blankOf (presets);
    static const VarnChangeResult blankCab = blankOf (cabs);

    auto r = isCabs (kind) ? blankCab : blankPreset;
    r.rowIndex = rowIndex;

    // An element that is no object gives a null pointer here and stays the blank with its row
    // index. parseSearchReply relies on this when it passes a void element to get a fresh record.
    if (auto* object = element.getDynamicObject())
        for (const auto* key : keysOf (kind))
            if (const auto* value = object->getProperties().getVarPointer (key))
                setField (r, key, *value, kind);

    return r;
}

juce::var toCheckedObject (const VarnChangeResult& r, Kind kind)
{
    // Made once: making an identifier looks its name up in the framework's shared pool.
    struct Names
    {
        const juce::Identifier id{ "id" }, author{ "author" }, name{ "name" }, date{ "date" }, downloads{ "downloads" },
            timbrefit{ "timbrefit" }, description{ "description" }, filename{ "filename" }, cabtype{ "cabtype" },
            zenres{ "zenres" }, live{ "live" }, fw{ "fw" }, genre{ "genre" }, artist{ "artist" }, song{ "song" },
            instrument{ "instrument" };
    };

    static const Names names;
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the new object at once, and the raw pointer stays valid
    // for as long as result holds it.
    juce::var result (object);

    // The fields every result has are set as a whole, in the order they have always had: setting
    // them one by one would look for each among those set before.
    auto& properties = object->getProperties();
    properties = juce::NamedValueSet{ { names.id, r.id },
                                      { names.author, r.author },
                                      { names.name, r.name },
                                      { names.date, r.date },
                                      { names.downloads, r.downloads },
                                      { names.timbrefit, r.timbrefit },
                                      { names.description, r.description },
                                      { names.filename, r.filename } };

    if (isCabs (kind))
    {
        properties.set (names.cabtype, r.cabtype);
        properties.set (names.zenres, r.zenres);
        properties.set (names.live, r.live);
    }
    else
    {
        properties.set (names.fw, r.fw);
        properties.set (names.genre, r.genre);
        properties.set (names.artist, r.artist);
        properties.set (names.song, r.song);
        properties.set (names.instrument, r.instrument);
    }

    return result;
}

SearchReply parseSearchReply (const juce::MemoryBlock& body, Kind kind)
{
    SearchReply reply;

    // The size is checked before any parsing. The reply returned here has wasRead false and void
    // results.
    if (body.isEmpty() || (int64_t) body.getSize() > maxReplyBytes)
        return reply;

    // The reply is read in one pass that keeps only the fields it wants of at most maxResults
    // results: the rest is checked but never built, so a reply costs memory by what it holds
    // for the browser, not by its size.
    BoundedJsonReader reader (body.getData(), body.getSize(), jsonLimits);
    juce::var value;
    int totalResults = 0, totalPages = 0;
    bool hasResultsArray = false;
    std::vector<VarnChangeResult> records;

    // The callbacks below must use up the value they are called for, by reading or skipping it, on
    // every path; otherwise the reader would stand at the wrong place for the next key or element.
    // Their false return ends up in isWellRead. Elements past maxResults are skipped instead of
    // failing, so a long array still has its syntax checked and keys after it are still read.
    const auto readResultAt = [&] (int index)
    {
        // A result beyond the bound, or no object, keeps nothing of its own.
        if (index >= maxResults)
            return reader.skipValue();

        // The record is added before the element is looked at, so one that is no object still
        // takes its row. With elements {..}, 7, {..} the third keeps row index 2, matching its
        // place in records.
        records.push_back (readResult (juce::var(), kind, index));

        if (! reader.isAtObject())
            return reader.skipValue();

        // The reference holds while this object is read, because nothing adds to records until the
        // next element.
        auto& record = records.back();
        const auto readField = [&] (const juce::String& key)
        {
            if (! isKeyOf (kind, key))
                return reader.skipValue();

            if (! reader.readScalar (value, maxTextCharacters))
                return false;

            setField (record, key, value, kind);
            return true;
        };

        return reader.readObject (readField);
    };

    const auto readKey = [&] (const juce::String& key)
    {
        // A key given twice counts as its last value, as it always has.
        if (key == "totalResults" || key == "totalPages")
        {
            if (! reader.readScalar (value, maxTextCharacters))
                return false;

            (key == "totalResults" ? totalResults : totalPages) = readInteger (value);
            return true;
        }

        if (key != "results")
            return reader.skipValue();

        // A repeated "results" starts afresh, and its type is judged anew: an array followed by a
        // null leaves no records and hasResultsArray false.
        records.clear();
        hasResultsArray = reader.isAtArray();
        return hasResultsArray ? reader.readArray (readResultAt) : reader.skipValue();
    };

    // The order matters: the object is read only if the body starts with one, and the end is
    // tested last, so text after the closing brace makes the whole reply unread.
    const auto isWellRead = reader.isAtObject() && reader.readObject (readKey) && reader.isAtEnd();
    // Set before the early return, so the amounts are reported for a failed reading too. Records
    // gathered up to the failure are dropped.
    reply.kept = reader.getKept();

    if (! isWellRead)
        return reply;

    reply.wasRead = true;
    // Out of range totals are clamped: -3 becomes 0 and 50000000 becomes 10000000.
    reply.totalResults = juce::jlimit (0, maxTotalResults, totalResults);
    reply.totalPages = juce::jlimit (0, maxTotalResults, totalPages);

    if (hasResultsArray)
    {
        // The objects are made before the records are moved away, in the same order, so element n
        // of results matches records[n]. An empty array in the reply gives an empty array here,
        // not void.
        juce::Array<juce::var> checked;
        checked.ensureStorageAllocated ((int) records.size());

        for (const auto& record : records)
            checked.add (toCheckedObject (record, kind));

        reply.results = checked;
        reply.records = std::move (records);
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

        // Works on bytes, not characters. The 0x80 test keeps the bytes of a longer UTF-8 sequence
        // from passing as letters, so "é" becomes "%C3%A9" on every platform. A blank becomes
        // "%20", never "+".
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
    // Menu ids count from 1 but are sent counting from 0, so "All Fields", id 1, goes out as
    // field=0. The page size comes from sentPageSize and not from state.itemsPerPage, where "All"
    // is 1 instead of 0. Numbers hold no character that needs encoding.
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
    // The two words are the same ones VarnChangeSearchState starts its searchType with; they are
    // plain letters and go in unencoded.
    return "id=" + juce::String (id) + "&searchType=" + (isCabs (kind) ? "cab" : "preset");
}

bool readCountReply (const juce::MemoryBlock& body, bool& success, juce::String& message)
{
    // The outputs are cleared first and filled only after the whole body was read, so a caller
    // never sees half a reply. A true return says only that the reply was readable: success may
    // still be false, as when its key is missing.
    success = false;
    message = {};

    if (body.isEmpty() || (int64_t) body.getSize() > maxReplyBytes)
        return false;

    BoundedJsonReader reader (body.getData(), body.getSize(), jsonLimits);
    juce::var value;
    bool readSuccess = false;
    juce::String readMessage;

    const auto readKey = [&] (const juce::String& key)
    {
        if (key != "success" && key != "message")
            return reader.skipValue();

        if (! reader.readScalar (value, maxTextCharacters))
            return false;

        if (key == "success")
            readSuccess = readFlag (value);
        else
            readMessage = readText (value);

        return true;
    };

    const auto isWellRead = reader.isAtObject() && reader.readObject (readKey) && reader.isAtEnd();

    if (! isWellRead)
        return false;

    success = readSuccess;
    message = readMessage;
    return true;
}

//==============================================================================
int productNumber (int model, Kind kind)
{
    struct Product
    {
        int model, presets, cabs;
    };

    // Each row holds the model, then its number for presets, then for cabinets. A 0 in the last
    // column gives the same answer as an unlisted model: model 6 gives 10 for presets and 0 for
    // cabinets.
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

    // Both characters of ".." are allowed singly by the loop below, so the pair needs its own
    // test: "a.b" passes and "a..b" does not.
    if (name.contains (".."))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Letters are tested by ASCII range, so accented ones are refused. Whatever is not listed
        // fails, which covers "/", "\", ":" and "%" without naming them.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        if (! plain && juce::String ("_-.,()+'& ").indexOfChar (c) < 0)
            return false;
    }

    return true;
}

juce::URL serviceAddress (const juce::String& base, const juce::String& path)
{
    // Only a missing slash is added, so path should come without a leading one and already
    // encoded. Bases "x" and "x/" both give "x/cabs/a" for the path "cabs/a".
    return juce::URL (base.endsWithChar ('/') ? base + path : base + "/" + path);
}

juce::URL fileAddress (const juce::String& base, Kind kind, const juce::String& fileName)
{
    // "+" in a path is a plus, not a blank, but some servers read it as one: it is encoded too.
    return serviceAddress (base, juce::String (isCabs (kind) ? "cabs/" : "presets/") + encodeFormValue (fileName));
}
} // namespace VarnChangeProtocol
