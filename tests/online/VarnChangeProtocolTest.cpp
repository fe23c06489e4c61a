/*
 * Runs literal input through the free functions that form the text side of the exchange: search
 * and count bodies on the way out, JSON replies on the way back, then the check and address of a
 * file name. Tests with many inputs hold them in a table of cases and pass the case's label to the
 * assertion, so a failure says which row broke. No test leaves state for another, so their order
 * is free. The limits come from the code under test, so inputs built from them move with it.
 */
#include "online/VarnChangeProtocol.h"
#include "support/CostProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VarnChangeProtocol;

    // The block holds the UTF-8 bytes without a terminating zero. That matters because a zero byte
    // after the JSON value makes a reply unreadable, as a later case checks.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
} // namespace

TEST (VarnChangeProtocol, theSearchBodyCarriesEveryFieldInOrderWithTypedTextEncoded)
{
    struct Case
    {
        const char* what;
        SearchRequest request;
        const char* expected;
    };

    // Leaves the terms, field, setup and sort flag at their defaults; the other two requests start
    // as copies of it and change only what they test.
    SearchRequest plain;
    plain.state = VarnChangeSearchState::forPresets();
    plain.state.pageNumber = 1;
    plain.product = 13;

    // Field and setup go out one lower than they are held: 4 becomes 3 and 3 becomes 2. The
    // ampersand and equals sign in the terms must be encoded, or the typed text would end its own
    // field and add a second product. A plus must become %2B because a form reader takes a bare
    // one as a space.
    SearchRequest hostile = plain;
    hostile.terms = "a b&product=1";
    hostile.field = 4;
    hostile.setup = 3;
    hostile.state.filterText = "x=y+%";

    // The sort fields go out when withSort is set, after the page number. A page size of 0 asks
    // for everything at once, yet the page number 3 is still sent, and product 0 is written out
    // rather than dropped.
    SearchRequest sorted = plain;
    sorted.state = VarnChangeSearchState::forCabs();
    sorted.state.pageNumber = 3;
    sorted.state.sortBy = "downloads";
    sorted.state.isSortedForwards = true;
    sorted.withSort = true;
    sorted.sentPageSize = 0;
    sorted.product = 0;

    const Case cases[] = {
        { "defaults", plain, "terms=&field=0&setup=0&product=13&searchType=preset&itemsPerPage=15&pageNumber=1" },
        { "typed text cannot add a field", hostile,
          "terms=a%20b%26product%3D1&field=3&setup=2&product=13&searchType=preset&itemsPerPage=15&pageNumber=1&filterText=x%3Dy%2B%25" },
        { "sorted, all on one page", sorted,
          "terms=&field=0&setup=0&product=0&searchType=cab&itemsPerPage=0&pageNumber=3&sortBy=downloads&isSortedForwards=1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (buildSearchBody (c.request), c.expected) << c.what;

    EXPECT_EQ (buildCountBody (1007, presets), "id=1007&searchType=preset");
    EXPECT_EQ (buildCountBody (0, cabs), "id=0&searchType=cab");
    // Encoding works on UTF-8 bytes, not characters: this one letter is two bytes and so gives two
    // escapes.
    EXPECT_EQ (encodeFormValue (juce::String::fromUTF8 ("\xc3\xa9")), "%C3%A9");
}

TEST (VarnChangeProtocol, productNumbersFollowTheModels)
{
    struct Case
    {
        int model, presetsProduct, cabsProduct;
    };

    // The number can't be worked out from the model by one subtraction: 5 gives 4, but 16 gives
    // 11. Models 16 to 18 have a number for presets and 0 for cabs, while 20 and 5 share one
    // number for both. An unlisted model such as 99 gives 0.
    const Case cases[] = { { 18, 13, 0 }, { 16, 11, 0 }, { 17, 12, 0 }, { 20, 14, 14 }, { 5, 4, 4 }, { 99, 0, 0 }, { 0, 0, 0 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (productNumber (c.model, presets), c.presetsProduct) << c.model;
        EXPECT_EQ (productNumber (c.model, cabs), c.cabsProduct) << c.model;
    }
}

TEST (VarnChangeProtocol, aReplyIsReadFieldByFieldForTheTypeEachMustHave)
{
    const auto reply = parseSearchReply (bytesOf (R"({"totalPages":2,"totalResults":17,"results":[
        {"id":7,"author":"A","name":"Crunch","date":"2026-01-02","downloads":12,"fw":"9.03","genre":"Rock","artist":"B",
         "song":"C","instrument":"Guitar","timbrefit":true,"description":"Line\u0001two","filename":"crunch.syx","cabtype":"4x12"},
        {"id":"12","downloads":1e300,"name":["not","text"],"timbrefit":"yes","fw":9.5,"author":{"x":1}},
        {},
        42
    ]})"), presets);

    ASSERT_TRUE (reply.wasRead);
    EXPECT_EQ (reply.totalResults, 17);
    EXPECT_EQ (reply.totalPages, 2);
    // These stop the test on a wrong count, since the indexing below would otherwise run past the
    // end.
    ASSERT_EQ (reply.records.size(), 4u);
    ASSERT_EQ (reply.results.size(), 4);

    const auto& first = reply.records[0];
    EXPECT_EQ (first.id, 7);
    EXPECT_EQ (first.name, "Crunch");
    EXPECT_EQ (first.downloads, 12);
    EXPECT_EQ (first.fw, "9.03");
    EXPECT_TRUE (first.timbrefit);
    // The decoded control character is replaced by a space, so the two words stay apart.
    EXPECT_EQ (first.description, "Line two");
    EXPECT_EQ (first.filename, "crunch.syx");
    EXPECT_TRUE (first.cabtype.isEmpty()) << "a cabinet's key in a preset stays unread";

    // Values are converted where that makes sense: the text "12" gives the id 12, the number 9.5
    // gives the text "9.5" and "yes" counts as true. 1e300 doesn't fit an int and gives 0; an
    // array or object in place of text gives an empty string.
    const auto& wrong = reply.records[1];
    EXPECT_EQ (wrong.id, 12);
    EXPECT_EQ (wrong.downloads, 0);
    EXPECT_TRUE (wrong.name.isEmpty());
    EXPECT_TRUE (wrong.author.isEmpty());
    EXPECT_TRUE (wrong.timbrefit);
    EXPECT_EQ (wrong.fw, "9.5");

    // Missing keys read 0, false or empty, as they always have; an element that is no object likewise.
    for (size_t i : { (size_t) 2, (size_t) 3 })
    {
        EXPECT_EQ (reply.records[i].id, 0);
        EXPECT_EQ (reply.records[i].downloads, 0);
        // The row index is the place in the reply's array, so the bare 42 still takes row 3 and
        // later rows would not shift.
        EXPECT_EQ (reply.records[i].rowIndex, (int) i);
    }

    // The tables see only the checked values, each of its type.
    EXPECT_TRUE (reply.results[1].getProperty ("name", {}).isString());
    EXPECT_TRUE (reply.results[1].getProperty ("downloads", {}).isInt());
    EXPECT_FALSE (reply.results[0].hasProperty ("cabtype"));
}

TEST (VarnChangeProtocol, hostileRepliesReadAsEmptyWithoutHarm)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock body;
    };

    // The closing {} follows the last comma and keeps the JSON valid, which makes 8001 elements in
    // all.
    juce::String wide ("{\"totalResults\":3,\"results\":[");

    for (int i = 0; i < 8000; ++i)
        wide << "{\"id\":" << i << "},";

    wide << "{}]}";

    // A failure anywhere discards what was read before it: the trailing comma comes after a good
    // total of 3, yet the total must be 0. The deep nesting must be refused by a depth bound, as a
    // reader that recurses without one could exhaust the stack. The block that is not UTF-8 is
    // built from raw bytes with its length of 13 given.
    const Case cases[] = {
        { "nothing", {} },
        { "not JSON", bytesOf ("<html>error</html>") },
        { "an array, not an object", bytesOf ("[1,2,3]") },
        { "nested beyond the bound", bytesOf (juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000)) },
        { "an integer longer than the parser holds", bytesOf ("{\"totalResults\":123456789012345678901234567890}") },
        { "a number beyond double", bytesOf ("{\"totalResults\":1" + juce::String::repeatedString ("0", 40) + ".5}") },
        { "an exponent longer than the parser holds", bytesOf ("{\"totalResults\":9e9999999999}") },
        { "a trailing comma", bytesOf ("{\"totalResults\":3,}") },
        { "text after the value", bytesOf ("{\"totalResults\":3} {}") },
        { "not UTF-8", juce::MemoryBlock ("{\"name\":\"\xff\xfe\"}", 13) },
        { "larger than a reply may be", juce::MemoryBlock ((size_t) maxReplyBytes + 1, true) },
        { "an unfinished string", bytesOf ("{\"name\":\"abc") },
        { "a control character in a string", bytesOf ("{\"name\":\"a\tb\"}") },
    };

    for (const auto& c : cases)
    {
        const auto reply = parseSearchReply (c.body, cabs);
        EXPECT_FALSE (reply.wasRead) << c.what;
        EXPECT_EQ (reply.totalResults, 0) << c.what;
        EXPECT_TRUE (reply.records.empty()) << c.what;
    }

    // Wrong types and out-of-range totals read as 0; too many results are cut at the bound.
    EXPECT_EQ (parseSearchReply (bytesOf ("{\"totalResults\":\"many\"}"), cabs).totalResults, 0);
    EXPECT_EQ (parseSearchReply (bytesOf ("{\"totalResults\":-5}"), cabs).totalResults, 0);
    // This total is larger than a 32-bit int holds; it must become 0, not a wrapped number.
    EXPECT_EQ (parseSearchReply (bytesOf ("{\"totalResults\":99999999999}"), cabs).totalResults, 0);
    EXPECT_EQ (parseSearchReply (bytesOf ("{\"totalResults\":3,\"results\":\"none\"}"), cabs).results.isVoid(), true);
    EXPECT_EQ (parseSearchReply (bytesOf (wide), cabs).records.size(), (size_t) maxResults);

    // Starts as true so that the failed read has to clear it; the good reply then has to set it
    // again.
    bool success = true;
    juce::String message;
    EXPECT_FALSE (readCountReply (bytesOf ("oops"), success, message));
    EXPECT_FALSE (success);
    EXPECT_TRUE (readCountReply (bytesOf ("{\"success\":true,\"message\":\"ok\"}"), success, message));
    EXPECT_TRUE (success);
    EXPECT_EQ (message, "ok");
}

TEST (VarnChangeProtocol, aReplyIsReadAsJsonSaysWithItsLastKeyWinningAndItsEscapesDecoded)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock body;
        bool read;
        int totalResults;
        std::vector<const char*> names;
    };

    const Case cases[] = {
        { "the total after the results", bytesOf (R"({"results":[{"name":"a"},{"name":"b"}],"totalResults":2})"), true, 2, { "a", "b" } },
        { "a key given twice counts as its last", bytesOf (R"({"totalResults":1,"results":[{"name":"a","name":"b"}],"totalResults":4})"), true, 4, { "b" } },
        { "results given twice count as the last", bytesOf (R"({"results":[{"name":"a"}],"results":[{"name":"c"},{}]})"), true, 0, { "c", "" } },
        { "results last given as no array", bytesOf (R"({"results":[{"name":"a"}],"results":7})"), true, 0, {} },
        { "escapes", bytesOf (R"({"results":[{"name":"\u00e9\"\\\/\ud83c\udfb8\ud800x","n\u0061me2":1}]})"), true, 0, { "\xc3\xa9\"\\/\xf0\x9f\x8e\xb8\xef\xbf\xbdx" } },
        { "an escaped key", bytesOf (R"({"results":[{"n\u0061me":"a"}]})"), true, 0, { "a" } },
        { "a byte-order mark", bytesOf (juce::String::fromUTF8 ("\xef\xbb\xbf") + R"({"totalResults":3})"), true, 3, {} },
        { "blanks around everything", bytesOf (" \r\n\t{ \"results\" : [ { \"name\" : \"a\" } ] } \n"), true, 0, { "a" } },
        { "an empty key", bytesOf (R"({"":1,"totalResults":3})"), false, 0, {} },
        { "a zero character", bytesOf (R"({"results":[{"name":"a\u0000b"}]})"), false, 0, {} },
        { "an unknown escape", bytesOf (R"({"results":[{"name":"a\qb"}]})"), false, 0, {} },
        { "a cut escape", bytesOf (R"({"results":[{"name":"a\u12"}]})"), false, 0, {} },
        { "a zero byte after the value", juce::MemoryBlock ("{}\0", 3), false, 0, {} },
        { "a malformed tail past the bound", bytesOf ("{\"results\":[" + juce::String::repeatedString ("{},", maxResults + 10) + "{}"), false, 0, {} },
        { "a word cut short", bytesOf (R"({"results":[tru]})"), false, 0, {} },
        { "a lone minus", bytesOf (R"({"totalResults":-})"), false, 0, {} },
        { "a number with a leading zero", bytesOf (R"({"totalResults":012})"), false, 0, {} },
    };

    for (const auto& c : cases)
    {
        const auto reply = parseSearchReply (c.body, presets);
        EXPECT_EQ (reply.wasRead, c.read) << c.what;
        EXPECT_EQ (reply.totalResults, c.totalResults) << c.what;
        // Must hold before the loop indexes the records; a record without a name counts here as an
        // empty string.
        ASSERT_EQ (reply.records.size(), c.names.size()) << c.what;

        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ (reply.records[i].name, juce::String::fromUTF8 (c.names[i])) << c.what << ", result " << i;
    }
}

TEST (VarnChangeProtocol, aReplyBeyondTheBoundOfResultsKeepsNoMoreThanOneAtTheBound)
{
    // Joins count copies of the element with commas; the text in after lands behind the array but
    // inside the outer object, so it can add another key.
    const auto reply = [] (int count, const juce::String& element, const juce::String& after = {})
    {
        juce::MemoryOutputStream text;
        text << "{\"totalResults\":7,\"results\":[";

        for (int i = 0; i < count; ++i)
            text << (i > 0 ? "," : "") << element;

        text << "]" << after << "}";
        return text.getMemoryBlock();
    };

    // As many results as fit in the largest reply, and exactly as many as are kept.
    const auto emptyElements = (int) (maxReplyBytes / 3) - 100;
    const juce::String full (R"({"id":12,"name":"Crunch","author":"A","downloads":3,"fw":"9.03","description":"Some words.","filename":"c.syx"})");
    // Each element costs its length plus one comma, and the text is plain ASCII, so characters
    // equal bytes. Taking off 10 elements leaves room for the text around the array.
    const auto fullElements = (int) (maxReplyBytes / (full.length() + 1)) - 10;
    const auto longText = "{\"name\":\"" + juce::String::repeatedString ("x", (int) maxReplyBytes - 200) + "\"}";

    struct Case
    {
        const char* what;
        // The second reply is what the first should be cut down to, so both must cost the same
        // once parsed.
        juce::MemoryBlock large, atTheBound;
    };

    // The unknown value repeats 12 bytes 250000 times, about 3 MB; its final 0 follows the last
    // comma and keeps the array valid.
    const Case cases[] = {
        { "empty results", reply (emptyElements, "{}"), reply (maxResults, "{}") },
        { "full results", reply (fullElements, full), reply (maxResults, full) },
        { "results with a large unknown value", reply (maxResults, full, ",\"more\":[" + juce::String::repeatedString ("[\"padding\"],", 250000) + "0]"),
          reply (maxResults, full) },
        { "a long text", reply (1, longText), reply (1, "{\"name\":\"" + juce::String::repeatedString ("x", maxTextCharacters) + "\"}") },
    };

    for (const auto& c : cases)
    {
        // These two check the input itself: the large reply must be within the size limit, or it
        // would be refused outright, and over a million bytes bigger than its partner, or equal
        // costs would prove little.
        ASSERT_LE ((int64_t) c.large.getSize(), maxReplyBytes) << c.what;
        ASSERT_GT (c.large.getSize(), c.atTheBound.getSize() + 1000000) << c.what;
        const auto large = parseSearchReply (c.large, presets);
        const auto bound = parseSearchReply (c.atTheBound, presets);

        ASSERT_TRUE (large.wasRead) << c.what;
        EXPECT_EQ (large.totalResults, 7) << c.what;
        EXPECT_EQ (large.records.size(), bound.records.size()) << c.what;
        EXPECT_EQ (large.results.size(), bound.results.size()) << c.what;

        // What the rest of the reply costs in memory: nothing is built of it.
        EXPECT_EQ (large.kept.values, bound.kept.values) << c.what;
        EXPECT_EQ (large.kept.textBytes, bound.kept.textBytes) << c.what;
        // Allows an average of 64 bytes for each result kept; the five texts of a full result come
        // to 27.
        EXPECT_LE (large.kept.textBytes, (int64_t) maxResults * 64) << c.what;
    }

    // The largest reply of empty results costs some megabytes, not many times its size.
    const auto body = reply (emptyElements, "{}");
    // Carries the count out of the measured call, where the parsed reply itself is destroyed. The
    // body is built beforehand so that its own bytes are not part of the growth.
    size_t kept = 0;
    const auto grown = CostProbe::peakGrowthBytes ([&]
                                                   { kept = parseSearchReply (body, cabs).records.size(); });
    EXPECT_EQ (kept, (size_t) maxResults);
    EXPECT_LT (grown, CostProbe::mebibytes (32));
}

TEST (VarnChangeProtocol, onlyPlainFileNamesAreFetchedAndTheyAreEncodedInTheAddress)
{
    struct Case
    {
        const char* name;
        bool safe;
    };

    // Spaces, brackets, a hyphen and an ampersand are accepted inside a name. Separators of either
    // kind, a colon, a question mark, a hash, a tab, a leading dot or space and two dots in a row
    // are refused, even where no folder is named, as in x..syx.
    const Case cases[] = {
        { "crunch.syx", true }, { "My Preset (v2) - A&B.syx", true }, { "", false }, { "../../etc/passwd", false },
        { "a/b.syx", false }, { "a\\b.syx", false }, { ".hidden", false }, { "x..syx", false }, { "c:x.syx", false },
        { "a?b=1.syx", false }, { "a#b.syx", false }, { "tab\there.syx", false }, { " lead.syx", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafeFileName (c.name), c.safe) << c.name;

    EXPECT_FALSE (isSafeFileName (juce::String::repeatedString ("a", maxFileNameCharacters + 1)));
    // The base address may end in a slash or not; exactly one stands before the folder either way.
    // Passing false leaves query parameters out of the text, so the whole name must show up
    // encoded in the path.
    EXPECT_EQ (fileAddress ("https://example.org/x/", presets, "My Preset (v2)+A&B.syx").toString (false),
               "https://example.org/x/presets/My%20Preset%20%28v2%29%2BA%26B.syx");
    EXPECT_EQ (fileAddress ("https://example.org", cabs, "c.syx").toString (false), "https://example.org/cabs/c.syx");
}
