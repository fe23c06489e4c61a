/*
 * Checks how an update feed in XML becomes version data, a verdict and notes texts. Some tests
 * give literal XML to UpdateFeed::parse, which needs no network, and one of them passes the parsed
 * info on to verdict. The others put pages on a LocalHttpServer and let UpdateFeed::read fetch the
 * feed and its notes through plainFetch. Pages have to be registered before read runs, and the
 * server object has to outlive that call. ASSERT_TRUE leaves the whole test at the first failure,
 * while the EXPECT checks let it carry on.
 */
#include "online/UpdateFeed.h"
#include "online/FeedReading.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        // getNumBytesAsUTF8 leaves out the terminating null, so the block holds just the document
        // bytes. MemoryBlock copies them, so a temporary string may be passed in.
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String feedText (const juce::String& versionAttributes, const juce::String& firmwareAttributes = {},
                           const juce::String& extra = {})
    {
        // An empty firmwareAttributes drops the FIRMWARE element altogether instead of writing one
        // without attributes, so the table below can test a feed that sets no firmware condition.
        return "<?xml version=\"1.0\"?><feed><VERSION " + versionAttributes + "><URL mac=\"https://example.com/dl/Setup\" win=\"https://example.com/dl/Setup.exe\" macExtension=\".dmg\""
                                                                              " alt=\"https://example.com/alt/Other\"/></VERSION>" +
               (firmwareAttributes.isNotEmpty() ? "<FIRMWARE " + firmwareAttributes + "/>" : juce::String()) + extra + "</feed>";
    }

    // Has the shape UpdateFeed::read expects for its fetch argument. Each call builds its own
    // OnlineFetch, so no fetcher state passes from one request to the next.
    OnlineFetch::Result plainFetch (const juce::URL& address, const OnlineFetch::Limits& limits)
    {
        OnlineFetch fetcher;
        return fetcher.fetch (address, limits);
    }
} // namespace

TEST (UpdateFeed, VerdictFollowsVersionCompatibilityAndFirmware)
{
    const UpdateFeed::Version current{ 1, 3, 21 };
    // The major number is the largest 32-bit unsigned value, so in a plain comparison no firmware
    // version in the table ranks above it.
    const UpdateFeed::Version noUnit{ 0xFFFFFFFFu, 0, 0 };

    struct Case
    {
        const char* version;
        const char* firmware;
        UpdateFeed::Version unit;
        int expected;
    };

    // Expected verdicts: 0 when the feed is not newer than 1.3.21, 1 when an update can be
    // offered, 3 when compatibility is missing, empty or negative, 4 when the feed's firmware is
    // above the unit's. Missing numbers count as zero: firmware 5.2 against unit 5.2.0 gives 1,
    // while revision 1 alone means 0.0.1 and gives 4 against 0.0.0. Compatibility is decided
    // before firmware, and attribute names are case-sensitive, so "Major" is not read.
    const Case cases[] = {
        { "major=\"1\" minor=\"3\" revision=\"21\" compatibility=\"1\"", "", noUnit, 0 },
        { "major=\"1\" minor=\"2\" revision=\"99\" compatibility=\"1\"", "", noUnit, 0 },
        { "major=\"1\" minor=\"3\" revision=\"22\" compatibility=\"1\"", "", noUnit, 1 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"yes\"", "", noUnit, 1 },
        { "major=\"2\" minor=\"0\" revision=\"0\" compatibility=\" T\"", "", noUnit, 1 },
        { "major=\"1\" minor=\"4\" revision=\"0\"", "major=\"9\"", noUnit, 3 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"0\"", "", noUnit, 3 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"no\"", "", noUnit, 3 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"\"", "", noUnit, 3 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", "major=\"5\" minor=\"2\"", { 5, 2, 0 }, 1 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", "major=\"5\" minor=\"2\"", { 6, 0, 0 }, 1 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", "major=\"5\" minor=\"3\"", { 5, 2, 0 }, 4 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", "revision=\"1\"", { 0, 0, 0 }, 4 },
        { "major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\"", "", { 0, 0, 0 }, 1 },
        { "Major=\"9\" compatibility=\"1\"", "", noUnit, 0 },
        { "major=\"x9\" compatibility=\"1\"", "", noUnit, 0 },
    };

    for (const auto& c : cases)
    {
        // Fresh for every row, because parse can leave a field at its earlier value, as the
        // encrypted flag shows further down.
        UpdateFeedInfo info;
        UpdateFeed::NotesAddresses notes;
        ASSERT_TRUE (UpdateFeed::parse (bytesOf (feedText (c.version, c.firmware)), {}, false, info, notes)) << c.version;
        EXPECT_EQ ((int) UpdateFeed::verdict (info, current, c.unit), c.expected) << c.version << " / " << c.firmware;
    }
}

TEST (UpdateFeed, ElementsMatchWithoutCaseAndAddressesFollowThePlatform)
{
    // The root name is arbitrary and the element names mix cases on purpose. The checksum is "aB"
    // 32 times, which makes 64 hex digits.
    const auto text = juce::String ("<x><version major=\"3\" minor=\"1\" revision=\"2\" eol=\"y\" encrypted=\"1\">"
                                    "<url mac=\"https://h/a/Setup?x=1\" win=\"https://h/b.exe\" winExtension=\".exe\" macExtension=\".dmg\""
                                    " alt=\"https://h/alt\" size=\"123\" sha256=\"") +
                      juce::String::repeatedString ("aB", 32) + "\"/></version>" + "<releasenotes url=\"https://h/r.txt\"/><EOLNOTES url=\"https://h/e.txt\"/></x>";

    UpdateFeedInfo info;
    UpdateFeed::NotesAddresses notes;
    ASSERT_TRUE (UpdateFeed::parse (bytesOf (text), {}, false, info, notes));
    EXPECT_EQ (info.major, 3u);
    EXPECT_EQ (info.revision, 2u);
    EXPECT_TRUE (info.eol);
    EXPECT_TRUE (info.encrypted);
    EXPECT_EQ (info.url, "https://h/a/Setup?x=1");
    // The extension comes from macExtension; the address itself ends in a query and has none to
    // offer.
    EXPECT_EQ (info.extension, ".dmg");
    EXPECT_EQ (info.installerSize, 123);
    // Upper-case digits in the feed come back in lower case.
    EXPECT_EQ (info.installerSha256, juce::String::repeatedString ("ab", 32));
    EXPECT_TRUE (notes.hasReleaseNotes);
    EXPECT_TRUE (notes.hasEolNotes);
    EXPECT_EQ (notes.eolNotes, "https://h/e.txt");

    UpdateFeedInfo windows;
    UpdateFeed::NotesAddresses ignored;
    // The third argument selects the win attributes over the mac ones in the same text.
    ASSERT_TRUE (UpdateFeed::parse (bytesOf (text), {}, true, windows, ignored));
    EXPECT_EQ (windows.url, "https://h/b.exe");
    EXPECT_EQ (windows.extension, ".exe");

    UpdateFeedInfo alternative;
    // A non-empty second argument names the URL attribute to take the address from, here in place
    // of mac.
    ASSERT_TRUE (UpdateFeed::parse (bytesOf (text), "alt", false, alternative, ignored));
    EXPECT_EQ (alternative.url, "https://h/alt");
}

TEST (UpdateFeed, EolNotesAreReadOnlyAtEndOfLifeAndEmptyEncryptedKeepsTheFlag)
{
    UpdateFeedInfo info;
    // Set before parsing so the test can tell "left alone" from "reset to false": the feed's
    // encrypted attribute is present but empty.
    info.encrypted = true;
    UpdateFeed::NotesAddresses notes;
    ASSERT_TRUE (UpdateFeed::parse (bytesOf ("<f><VERSION eol=\"0\" encrypted=\"\"/><EOLNOTES url=\"https://h/e\"/></f>"), {}, false, info, notes));
    EXPECT_TRUE (info.encrypted);
    EXPECT_FALSE (notes.hasEolNotes);
    EXPECT_FALSE (notes.hasReleaseNotes);
}

TEST (UpdateFeed, RefusesWhatIsNotAFeedDocument)
{
    // In order: no bytes, plain text, mismatched tags, and a document type that declares an
    // entity.
    for (const char* body : { "", "not xml", "<a><b></a>", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" })
    {
        UpdateFeedInfo info;
        UpdateFeed::NotesAddresses notes;
        EXPECT_FALSE (UpdateFeed::parse (bytesOf (body), {}, false, info, notes)) << body;
    }

    juce::String deep;

    for (int i = 0; i < 40; ++i)
        deep << "<a>";

    UpdateFeedInfo info;
    UpdateFeed::NotesAddresses notes;
    EXPECT_FALSE (UpdateFeed::parse (bytesOf (deep), {}, false, info, notes));
}

TEST (UpdateFeed, ReadsTheFeedAndItsNotesFromTheServer)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    const auto base = server.getBaseAddress();
    // The path is what feedAddress appends to the base. The base ends in a slash, so base +
    // "notes.txt" is served as "/notes.txt". Without eol="1" the EOLNOTES address would not be
    // followed.
    server.setText ("/Ostra-Edit/ostra-edit.xml",
                    "<feed><VERSION major=\"1\" minor=\"4\" revision=\"0\" compatibility=\"1\" eol=\"1\"/>"
                    "<RELEASENOTES url=\"" +
                        base + "notes.txt\"/><EOLNOTES url=\"" + base + "eol.html\"/></feed>");
    server.setText ("/notes.txt", "New: everything.\nFixed: the rest.");
    server.setText ("/eol.html", "<html><body>Bye</body></html>");

    UpdateFeedInfo info;
    ASSERT_TRUE (UpdateFeed::read (UpdateFeed::feedAddress (base), {}, plainFetch, 5000, info));
    EXPECT_EQ (info.minor, 4u);
    EXPECT_EQ (info.releaseNotes, "New: everything.\nFixed: the rest.");
    // The page was served, but it contains "<html>", so a fixed text replaces it. This text
    // differs from the one used for release notes.
    EXPECT_EQ (info.eolNotes, "No notes available.");
}

TEST (UpdateFeed, NotesFixedTextsAndFailedFetches)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const auto base = server.getBaseAddress();

    struct Case
    {
        juce::String notesElement;
        juce::String expected;
    };

    // The search for "<html>" is case-sensitive: the upper-case page is kept as notes, while the
    // lower-case tag rejects a page even in mid-sentence.
    server.setText ("/upper.txt", "<HTML>shouted</HTML>");
    server.setText ("/lower.txt", "see <html>");
    server.setText ("/blank.txt", " \n ");

    // Notes that could not be fetched say so; a feed without notes leaves them empty.
    const Case cases[] = {
        { "<RELEASENOTES url=\"\"/>", "No release notes available." },
        { "<RELEASENOTES url=\"" + base + "missing.txt\"/>", FeedReading::notesNotFetchedText },
        { "<RELEASENOTES url=\"" + base + "upper.txt\"/>", "<HTML>shouted</HTML>" },
        { "<RELEASENOTES url=\"" + base + "lower.txt\"/>", "No release notes available." },
        { "<RELEASENOTES url=\"" + base + "blank.txt\"/>", "No release notes available." },
        { "<RELEASENOTES url=\"http://192.0.2.1/plain-http.txt\"/>", FeedReading::notesNotFetchedText },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        server.setText ("/Ostra-Edit/ostra-edit.xml", "<feed><VERSION major=\"1\"/>" + c.notesElement + "</feed>");
        UpdateFeedInfo info;
        // Read succeeds in every row, even where the notes fetch fails; a notes problem shows up
        // in the text and not in the return value.
        ASSERT_TRUE (UpdateFeed::read (UpdateFeed::feedAddress (base), {}, plainFetch, 5000, info));
        EXPECT_EQ (info.releaseNotes, c.expected) << c.notesElement;
    }
}

TEST (UpdateFeed, NoServerErrorStatusAndOversizedFeedsReadNothing)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    LocalHttpServer::Response error;
    error.status = 500;
    error.body.append ("<feed><VERSION major=\"9\"/></feed>", 32);
    server.setResponse ("/error/Ostra-Edit/ostra-edit.xml", error);

    LocalHttpServer::Response huge;
    // 614,400 bytes; the second argument fills them with zeros.
    huge.body.setSize (600 * 1024, true);
    server.setResponse ("/huge/Ostra-Edit/ostra-edit.xml", huge);

    // The prefix selects the prepared response: base plus "error/" leads to
    // "/error/Ostra-Edit/ostra-edit.xml". The other three bases have no server behind them that
    // the test set up.
    for (const auto& base : { server.getBaseAddress() + "error/", server.getBaseAddress() + "huge/", juce::String ("http://127.0.0.1:1/"),
                              juce::String ("ftp://127.0.0.1/"), juce::String ("http://example.com/") })
    {
        UpdateFeedInfo info;
        EXPECT_FALSE (UpdateFeed::read (UpdateFeed::feedAddress (base), {}, plainFetch, 3000, info)) << base;
        // Zero is the value from construction, so a failed read must not leave a version number
        // behind.
        EXPECT_EQ (info.major, 0u);
    }
}
