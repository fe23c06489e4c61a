#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>

/**
    A strict reader of one JSON text held in memory that builds only what its caller asks for,
    while it goes through the text once: the caller walks objects key by key and arrays element
    by element, takes the scalars it wants as juce::var values and skips the rest, which is then
    checked for JSON's grammar but never built. So a reply's cost in memory is what the caller
    keeps, however large the text; whatever the caller does not want costs nothing but the reading.

    The text is outside data. Every read is checked against the end of the bytes; arrays and
    objects nest at most Limits::maxDepth deep (the reader recurses only that far); a number has
    at most Limits::maxNumberCharacters characters, at most 15 integer and 4 exponent digits (the
    values built are those the framework's JSON parser would build); a text value or key keeps at
    most the characters asked for and the rest of it is only read. Anything else than JSON (a
    control character or "\u0000" in a text, an empty key, text after the value, bytes that are
    not UTF-8) fails the reading: from then on every call returns false.

    One reader walks one text, on one thread; the bytes must outlive it.
*/
class BoundedJsonReader
{
public:
    struct Limits
    {
        int maxDepth = 8;
        int maxNumberCharacters = 32;
    };

    /** What the reader built for its caller so far: for checking that a reading keeps within its bounds. */
    struct Kept
    {
        int64_t values = 0;    ///< scalar values built (keys, which the caller only compares, are not counted)
        int64_t textBytes = 0; ///< bytes of the texts among them (UTF-8)
    };

    /** A reader of the bytes, which may start with a UTF-8 byte-order mark; bytes that are not UTF-8 fail it at once. */
    BoundedJsonReader (const void* data, size_t size, Limits limits);

    /** Whether the next value (after blanks) is an object, or an array. */
    bool isAtObject();
    bool isAtArray();

    /**
        Reads an object: for each key (kept up to maxKeyCharacters characters, one more for a longer
        key, so that a longer key never equals a shorter one), valueReader must read or skip exactly
        one value and say whether it could. Returns false for anything but a well-formed object.
    */
    bool readObject (const std::function<bool (const juce::String& key)>& valueReader);

    /** Reads an array: for each element, from index 0, elementReader must read or skip exactly one value. */
    bool readArray (const std::function<bool (int index)>& elementReader);

    /**
        Reads a value as a scalar: a text (its first maxTextCharacters characters), a number (an
        int, or an int64 beyond 31 bits, or a double with a fraction or an exponent), true, false or
        null (void). An array or object is skipped and reads as void.
    */
    bool readScalar (juce::var& value, int maxTextCharacters);

    /** Reads a value of any kind, keeping nothing. */
    bool skipValue();

    /** Whether only blanks are left (the reading ends well there). */
    bool isAtEnd();

    /** Whether the reading has failed. */
    bool hasFailed() const noexcept { return failed; }

    const Kept& getKept() const noexcept { return kept; }

    /** The most characters of a key kept for the caller to compare. */
    static constexpr int maxKeyCharacters = 64;

private:
    bool fail();
    void skipBlanks();
    int peek() const noexcept { return p < end ? *p : -1; }
    bool take (uint8_t expected);
    bool walkObject (const std::function<bool (const juce::String& key)>* valueReader);
    bool readText (juce::String* text, int maxCharacters);
    bool readEscape (std::string* kept, int& keptCharacters, int maxCharacters);
    bool readNumber (juce::var* value);
    bool readWord (const char* word);
    bool enter();

    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
    Limits limits;
    int depth = 0;
    bool failed = false;
    Kept kept;

    JUCE_DECLARE_NON_COPYABLE (BoundedJsonReader)
};
