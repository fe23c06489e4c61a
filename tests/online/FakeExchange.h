/*
 * Builds its entries by arithmetic on a running number, so a test can work out beforehand what a
 * search should find. A search request is parsed into a form, matched and sorted, cut to one page
 * and turned into JSON. The matching is public, which lets a test compare what a client shows with
 * the full list for the same form. No separate log is kept: the searches and counts asked for so
 * far are read back from the server's own record of requests.
 */
#pragma once

#include "support/LocalHttpServer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

/**
    A preset exchange on 127.0.0.1 for tests: hundreds of made-up presets and cabinets that its
    search answers as the exchange does (terms by field, setup, product, the filter text, a sort by
    any key, pages of any size or all), its download count counts, and files it serves under
    "presets/" and "cabs/". Any thread (the server answers on its own threads).
*/
class FakeExchange
{
public:
    /* Presets and cabinets share this type, and toVar decides which fields a reply carries for
       each kind. */
    struct Entry
    {
        int id = 0;
        juce::String name, author, date, genre, artist, song, instrument, fw, cabtype, description, filename;
        int downloads = 0, setup = 1, product = 13;
        bool timbrefit = false, zenres = false, live = false;
    };

    /* The fields repeat with different periods, so filters overlap in varied ways. Number 10, for
       example, becomes id 1010, "Preset 010" by Ana, genre Country, dated 2026-11-01, with 370
       downloads, setup 5 and product 11. */
    FakeExchange (int presetCount = 240, int cabCount = 130)
    {
        static const char* const authors[] = { "Ana", "Bo", "Cy", "Dee", "Ed" };
        static const char* const genres[] = { "Rock", "Blues", "Metal", "Jazz", "Country", "Funk" };

        for (int i = 1; i <= presetCount; ++i)
        {
            Entry e;
            e.id = 1000 + i;
            e.name = "Preset " + juce::String (i).paddedLeft ('0', 3);
            e.author = authors[i % 5];
            e.genre = genres[i % 6];
            e.artist = "Band " + juce::String (i % 9);
            e.song = "Song " + juce::String (i % 4);
            e.instrument = "Guitar";
            e.fw = "9.0" + juce::String (i % 3);
            e.date = "2026-" + juce::String (1 + i % 12).paddedLeft ('0', 2) + "-01";
            e.downloads = (i * 37) % 500;
            /* Stored one higher than the number a search form uses: the values 2 to 8 here are
               found by setup 1 to 7 in the form. */
            e.setup = 2 + i % 7;
            /* Every tenth preset belongs to the other product, so of the default 240 presets 216
               have product 13 and 24 have product 11. */
            e.product = i % 10 == 0 ? 11 : 13;
            e.timbrefit = i % 3 == 0;
            e.description = "Made for the test, number " + juce::String (i) + ".";
            e.filename = "preset-" + juce::String (i).paddedLeft ('0', 3) + ".syx";
            presets.push_back (e);
        }

        for (int i = 1; i <= cabCount; ++i)
        {
            Entry e;
            /* Cabinet ids start at 5001, clear of the preset ids as long as there are no more than
               4000 presets. */
            e.id = 5000 + i;
            e.name = "Cab " + juce::String (i).paddedLeft ('0', 3);
            e.author = authors[i % 5];
            e.cabtype = i % 2 == 0 ? "4x12" : "2x12";
            e.zenres = i % 2 == 0;
            e.live = i % 5 == 0;
            e.date = "2025-" + juce::String (1 + i % 12).paddedLeft ('0', 2) + "-15";
            e.downloads = (i * 13) % 300;
            e.product = 0;
            e.description = "Cabinet " + juce::String (i);
            e.filename = "cab-" + juce::String (i).paddedLeft ('0', 3) + ".syx";
            cabs.push_back (e);
        }

        /* Registered after both lists are filled, so no request can be answered from a half-built
           list. The handlers capture this object's address and are tied to it. */
        server.setHandler ("/varn-edit/search2.php", [this] (const LocalHttpServer::Request& r) { return answerSearch (r); });
        server.setHandler ("/varn-edit/dl-count.php", [this] (const LocalHttpServer::Request& r) { return answerCount (r); });
    }

    juce::String getBaseAddress() const { return server.getBaseAddress(); }

    /** The form of a body, its values decoded. */
    static std::map<juce::String, juce::String> parseForm (const juce::String& body)
    {
        std::map<juce::String, juce::String> form;

        /* Splits at the first "=", so a value may contain more of them. A pair without one becomes
           a key with an empty value, and a repeated key keeps its last value. Only values are
           decoded, not keys. */
        for (const auto& pair : juce::StringArray::fromTokens (body, "&", {}))
            form[pair.upToFirstOccurrenceOf ("=", false, false)] = juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false));

        return form;
    }

    /** The forms of the searches asked for so far, in order. */
    std::vector<std::map<juce::String, juce::String>> getSearchForms() const
    {
        std::vector<std::map<juce::String, juce::String>> forms;

        for (const auto& r : server.getRequests())
            if (r.path == "/varn-edit/search2.php")
                forms.push_back (parseForm (r.body));

        return forms;
    }

    /** The entries a search form matches, in the order it asks for (before paging). */
    std::vector<Entry> match (const std::map<juce::String, juce::String>& form) const
    {
        /* A key the form lacks reads as empty text, and so as 0 where a number is wanted. */
        const auto get = [&form] (const char* key) { auto f = form.find (key); return f != form.end() ? f->second : juce::String(); };
        const bool isCab = get ("searchType") == "cab";
        const auto& all = isCab ? cabs : presets;
        /* The terms are looked for as one piece of text, not word by word, and without regard to
           case. */
        const auto terms = get ("terms").toLowerCase();
        const auto field = get ("field").getIntValue();
        const auto setup = get ("setup").getIntValue();
        const auto product = get ("product").getIntValue();
        const auto filter = get ("filterText").toLowerCase();
        std::vector<Entry> found;

        for (const auto& e : all)
        {
            /* The position in this list is the form's field number: 0 searches the joined text and
               5 the genre. Field 4 looks at the song as well as the artist, while the joined text
               leaves the song out. Numbers outside the range are clamped, so 9 searches the genre. */
            const juce::String inField[] = { e.name + " " + e.description + " " + e.author + " " + e.artist + " " + e.genre,
                                             e.name, e.description, e.author, e.artist + " " + e.song, e.genre };

            if (terms.isNotEmpty() && ! inField[juce::jlimit (0, 5, field)].toLowerCase().contains (terms))
                continue;

            /* Setup 0, or none, lets every setup through; otherwise the form's number is compared
               after adding 1, to fit the stored values. */
            if (! isCab && setup > 0 && e.setup != setup + 1)
                continue;

            /* Unlike the setup, the product has no value for "any": a preset search without one
               asks for product 0 and finds none of the generated presets. */
            if (! isCab && product != e.product)
                continue;

            if (filter.isNotEmpty() && ! e.name.toLowerCase().contains (filter))
                continue;

            found.push_back (e);
        }

        if (const auto sortBy = get ("sortBy"); sortBy.isNotEmpty())
        {
            const bool forwards = get ("isSortedForwards") == "1";
            /* Entries with equal keys stay in list order in both directions. Going backwards swaps
               the operands instead of negating the result, since a negated "less" would be true
               for equal entries and break the strict ordering the sort requires. A key that toVar
               doesn't set compares as 0 everywhere and leaves the order as it was. */
            std::stable_sort (found.begin(), found.end(), [&] (const Entry& a, const Entry& b)
                              {
                                  const auto va = toVar (a, isCab).getProperty (sortBy, {});
                                  const auto vb = toVar (b, isCab).getProperty (sortBy, {});
                                  const bool less = va.isString() ? va.toString() < vb.toString() : (double) va < (double) vb;
                                  const bool more = va.isString() ? vb.toString() < va.toString() : (double) vb < (double) va;
                                  return forwards ? less : more; });
        }

        return found;
    }

    /* The property names serve both as the reply's JSON keys and as the values sortBy accepts, so
       renaming one changes both. Setup and product are left out, so they can be searched by but
       not sorted by. */
    static juce::var toVar (const Entry& e, bool isCab)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", e.id);
        o->setProperty ("author", e.author);
        o->setProperty ("name", e.name);
        o->setProperty ("date", e.date);
        o->setProperty ("downloads", e.downloads);
        o->setProperty ("timbrefit", e.timbrefit);
        o->setProperty ("description", e.description);
        o->setProperty ("filename", e.filename);

        if (isCab)
        {
            o->setProperty ("cabtype", e.cabtype);
            o->setProperty ("zenres", e.zenres);
            o->setProperty ("live", e.live);
        }
        else
        {
            o->setProperty ("fw", e.fw);
            o->setProperty ("genre", e.genre);
            o->setProperty ("artist", e.artist);
            o->setProperty ("song", e.song);
            o->setProperty ("instrument", e.instrument);
        }

        return o;
    }

    /** Serves a file under "presets/" or "cabs/". */
    void serveFile (bool isCab, const juce::String& fileName, const juce::MemoryBlock& data)
    {
        /* An entry's filename alone serves nothing, so a test that downloads an entry must supply
           its bytes here first. */
        server.setData (juce::String (isCab ? "/cabs/" : "/presets/") + fileName, data);
    }

    /** The ids counted so far, in order. */
    std::vector<juce::String> getCountBodies() const
    {
        std::vector<juce::String> bodies;

        for (const auto& r : server.getRequests())
            if (r.path == "/varn-edit/dl-count.php")
                bodies.push_back (r.body);

        return bodies;
    }

    LocalHttpServer server;
    /* The server's threads read these lists without a lock, so a test that changes them should do
       so before the first search is sent. */
    std::vector<Entry> presets, cabs;

private:
    LocalHttpServer::Response answerSearch (const LocalHttpServer::Request& request) const
    {
        const auto form = parseForm (request.body);
        const auto found = match (form);
        const bool isCab = form.count ("searchType") > 0 && form.at ("searchType") == "cab";
        /* A missing page size means 15, while an explicit 0 means everything on one page. */
        const auto perPage = form.count ("itemsPerPage") > 0 ? form.at ("itemsPerPage").getIntValue() : 15;
        const auto page = juce::jmax (1, form.count ("pageNumber") > 0 ? form.at ("pageNumber").getIntValue() : 1);
        const auto total = (int) found.size();
        /* With 216 matches and 50 to a page, page 5 runs from 200 to 216 and holds 16 entries.
           Page 6 would start at 250, past the end, so the loop adds nothing and the results are an
           empty list. */
        const auto first = perPage == 0 ? 0 : (page - 1) * perPage;
        const auto last = perPage == 0 ? total : juce::jmin (total, first + perPage);

        juce::Array<juce::var> results;

        for (int i = first; i < last; ++i)
            results.add (toVar (found[(size_t) i], isCab));

        auto* reply = new juce::DynamicObject();
        /* Rounds up, so 216 matches at 50 to a page make 5 pages. No matches make 0 pages, except
           with everything on one page, which is reported as 1. */
        reply->setProperty ("totalPages", perPage == 0 ? 1 : (total + perPage - 1) / perPage);
        reply->setProperty ("totalResults", total);
        reply->setProperty ("results", results);

        LocalHttpServer::Response response;
        /* The temporary var takes ownership of the reply object and frees it after the text is
           made. */
        const auto text = juce::JSON::toString (juce::var (reply), true);
        response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return response;
    }

    /* Accepts whatever is sent and leaves the entries' download numbers alone; the request itself
       is what getCountBodies later finds. */
    LocalHttpServer::Response answerCount (const LocalHttpServer::Request&) const
    {
        LocalHttpServer::Response response;
        const juce::String text ("{\"success\":true,\"message\":\"counted\"}");
        response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return response;
    }
};
