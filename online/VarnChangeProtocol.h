#pragma once

#include "online/BoundedJsonReader.h"
#include "online/VarnChangeResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    What the preset exchange says to its server and how its replies are read: the search and
    download-count requests (form bodies, every value percent-encoded), the addresses of the files,
    and the JSON replies, which are outside data.

    A reply is read only when it is well-formed JSON within bounds (size, nesting depth, number
    length). It is read in one pass (BoundedJsonReader) that builds only the fields it wants, each
    read for the type it must have, of at most maxResults results: the rest of the reply is checked
    but never built, so its memory is bounded by what is kept, not by the reply's size. The
    results handed on are rebuilt from those checked values only. File names from the server are
    used only when they are plain names.

    Pure functions; any thread.
*/
namespace VarnChangeProtocol
{
    /** The two kinds the exchange holds. */
    enum Kind
    {
        presets = 1,
        cabs = 2
    };

    constexpr const char* searchPath = "varn-edit/search2.php";
    constexpr const char* countPath = "varn-edit/dl-count.php";

    /** The most bytes a search or count reply may hold. */
    constexpr int64_t maxReplyBytes = 4 * 1024 * 1024;

    /** The most bytes a downloaded preset or cabinet file may hold (a DeepRes cabinet is about 300 KB). */
    constexpr int64_t maxFileBytes = 2 * 1024 * 1024;

    /** How deep arrays and objects may nest in a reply (a real one nests two deep). */
    constexpr int maxNestingDepth = 8;

    /** The most characters of one number in a reply. */
    constexpr int maxNumberCharacters = 32;

    /** The most results read from one reply (the largest page is 200; "All" asks for every one). */
    constexpr int maxResults = 5000;

    /** The most characters kept of one text field. */
    constexpr int maxTextCharacters = 4096;

    /** The highest total a reply may claim. */
    constexpr int maxTotalResults = 10000000;

    /** The longest file name taken from the server. */
    constexpr int maxFileNameCharacters = 128;

    //==============================================================================
    /** A search reply as the browser takes it. */
    struct SearchReply
    {
        /** The reply was a JSON object; false for no answer, an error or anything else. */
        bool wasRead = false;

        /** "totalResults", 0 when missing, of another type, negative or beyond maxTotalResults. */
        int totalResults = 0;

        /** "totalPages", read but not used. */
        int totalPages = 0;

        /** The results, rebuilt from the checked fields: an array of objects (at most maxResults), or void when "results" is no array. */
        juce::var results;

        /** One record per element of results. */
        std::vector<VarnChangeResult> records;

        /** What the reading built of the reply, for checking that it stays within the bounds whatever the reply's size. */
        BoundedJsonReader::Kept kept;
    };

    /** Reads a search reply of the kind. Anything but a bounded JSON object reads as an empty reply. */
    SearchReply parseSearchReply (const juce::MemoryBlock& body, Kind kind);

    /** Reads one result object of the kind (elements that are no object read as all-default). */
    VarnChangeResult readResult (const juce::var& element, Kind kind, int rowIndex);

    /** The checked object that stands for a result in the tables: only its own kind's keys, each of its type. */
    juce::var toCheckedObject (const VarnChangeResult& result, Kind kind);

    //==============================================================================
    /** What one search asks for. */
    struct SearchRequest
    {
        juce::String terms;
        int field = 1; ///< item id of the fields menu (1 "All Fields")
        int setup = 1; ///< item id of the setups menu (1 "All Setups")
        int product = 0;
        VarnChangeSearchState state;
        int sentPageSize = 15; ///< 0 for "All"
        bool withSort = false;
    };

    /**
        The form body of a search: terms, field - 1, setup - 1, product, searchType, itemsPerPage,
        pageNumber, then sortBy and isSortedForwards with a sort, and filterText when not empty.
        Every value is percent-encoded, so that no text typed by the player can add or change a field.
    */
    juce::String buildSearchBody (const SearchRequest& request);

    /** The form body of a download count: "id=", the id, "&searchType=", "preset" or "cab". */
    juce::String buildCountBody (int id, Kind kind);

    /** Reads a count reply's "success" and "message"; false when the reply is no bounded JSON object. */
    bool readCountReply (const juce::MemoryBlock& body, bool& success, juce::String& message);

    /** Percent-encodes a form value: every byte of its UTF-8 form but A-Z, a-z, 0-9, "-", "_", "." and "~". */
    juce::String encodeFormValue (const juce::String& value);

    //==============================================================================
    /** The product number the exchange knows a unit model by, for the kind; 0 for models it does not list. */
    int productNumber (int model, Kind kind);

    /**
        Whether a file name from the server may be fetched and offered as a file name: 1 to
        maxFileNameCharacters letters, digits, blanks and "_-.,()+'&", not starting with "." or a
        blank. Anything with a path separator, "..", a colon or control characters is refused.
    */
    bool isSafeFileName (const juce::String& name);

    /** The service address with a path appended ("/" added between them when missing). */
    juce::URL serviceAddress (const juce::String& base, const juce::String& path);

    /** The address of a result's file: the service address, "presets/" or "cabs/" and the percent-encoded name. */
    juce::URL fileAddress (const juce::String& base, Kind kind, const juce::String& fileName);
} // namespace VarnChangeProtocol
