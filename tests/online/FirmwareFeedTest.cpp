/*
 * Checks how firmware feed XML is parsed, how the version it offers is weighed against the
 * installed one, and how the notes it points to are fetched. Most tests build small feeds as text
 * and parse them directly, without a network. The last one passes a real fetch function to the
 * reader and serves both the feed and its notes from a local server.
 */
#include "online/FirmwareFeed.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Has the shape of the fetch function that FirmwareFeed::read takes, and uses a new fetcher
    // for each call.
    OnlineFetch::Result plainFetch (const juce::URL& address, const OnlineFetch::Limits& limits)
    {
        OnlineFetch fetcher;
        return fetcher.fetch (address, limits);
    }

    // The model id is text so that tests can pass ids that aren't plain numbers. Nothing is
    // escaped, so callers must supply attributes and inner elements as valid XML.
    juce::String product (const juce::String& modelId, const juce::String& versionAttributes, const juce::String& inner = {})
    {
        return "<PRODUCT modelID=\"" + modelId + "\" name=\"Ostra\"><VERSION " + versionAttributes + ">" + inner + "</VERSION></PRODUCT>";
    }
} // namespace

TEST (FirmwareFeed, PreReleaseBitCountsOnlyOnItsModels)
{
    struct Case
    {
        uint8_t model;
        uint32_t major;
        uint32_t expectedMajor;
        bool preRelease;
    };

    // 0x45 is the bit 0x40 plus 5. On the first four models the bit is taken off and reported as a
    // pre-release of major 5; on 0x13 and 0x15 it stays part of the number, which is then 69.
    const Case cases[] = { { 0x10, 0x45, 5, true }, { 0x11, 0x45, 5, true }, { 0x12, 0x45, 5, true }, { 0x14, 0x45, 5, true }, { 0x13, 0x45, 0x45, false }, { 0x15, 0x45, 0x45, false }, { 0x12, 5, 5, false } };

    for (const auto& c : cases)
    {
        const auto installed = FirmwareFeed::installedFrom (c.model, c.major, 3);
        EXPECT_EQ (installed.major, c.expectedMajor) << (int) c.model;
        EXPECT_EQ (installed.preRelease, c.preRelease) << (int) c.model;
    }
}

TEST (FirmwareFeed, ResultsFollowVersionCompatibilityAndEndOfLife)
{
    struct Case
    {
        juce::String versionAttributes;
        uint8_t model;
        uint32_t installedMajor, installedRevision;
        int expected;
    };

    // A pre-release 5.3 is offered the final 5.3, as result 1 if compatible and 3 if not. On model
    // 0x15 the same number reads as 69, newer than the feed, which gives 0. End of life gives 2
    // only when there is nothing newer: 5.4 over 5.3 still gives 1. The major number decides
    // before the revision, so 6.0 beats 5.99.
    const Case cases[] = {
        { "major=\"5\" revision=\"3\" compatibility=\"1\"", 0x12, 0x45, 3, 1 },
        { "major=\"5\" revision=\"3\"", 0x12, 0x45, 3, 3 },
        { "major=\"5\" revision=\"3\" compatibility=\"1\"", 0x15, 0x45, 3, 0 },
        { "major=\"5\" revision=\"3\" compatibility=\"1\"", 0x12, 5, 3, 0 },
        { "major=\"5\" revision=\"3\" compatibility=\"1\" eol=\"yes\"", 0x12, 5, 3, 2 },
        { "major=\"5\" revision=\"4\" compatibility=\"1\" eol=\"1\"", 0x12, 5, 3, 1 },
        { "major=\"6\" revision=\"0\" compatibility=\"t\"", 0x12, 5, 99, 1 },
        { "major=\"5\" revision=\"2\" compatibility=\"1\"", 0x12, 5, 3, 0 },
    };

    for (const auto& c : cases)
    {
        FirmwareFeedInfo record;
        FirmwareFeed::NotesAddresses notes;
        const auto body = "<rss>" + product (juce::String (c.model), c.versionAttributes) + "</rss>";
        ASSERT_TRUE (FirmwareFeed::parse (bytesOf (body), c.model, record, notes)) << c.versionAttributes;
        EXPECT_EQ ((int) FirmwareFeed::resultFor (record, FirmwareFeed::installedFrom (c.model, c.installedMajor, c.installedRevision)),
                   c.expected)
            << c.versionAttributes << " model " << (int) c.model;
    }
}

TEST (FirmwareFeed, ModelIdMatchesOnItsLow16BitsAndEveryMatchApplies)
{
    // 274 is 256 + 18 and must not match, though its low 8 bits are 18. 65554 is 65536 + 18 and
    // does match, as does "18abc", which is read up to its first non-digit. The last product
    // matches too, but has no version and so changes nothing.
    const auto body = "<rss>" + product ("274", "major=\"9\"") + product ("65554", "major=\"3\" revision=\"1\"", "<FIRMWARE url=\"https://h/a.syx\" isZip=\"1\" size=\"10\"><zipAsset filename=\"a\" name=\"A\"/></FIRMWARE>"
                                                                                                                 "<FACTORYPRESETS url=\"https://h/presets\" major=\"8\" revision=\"8\"/>") +
                      "<PRODUCT modelID=\"18abc\" name=\"Later\"><VERSION major=\"4\" revision=\"2\">"
                      "<FIRMWARE url=\"https://h/b.syx\"><zipAsset filename=\"b\"/></FIRMWARE></VERSION></PRODUCT>" +
                      "<PRODUCT modelID=\"18\" name=\"No version\"/>" + "</rss>";

    FirmwareFeedInfo record;
    FirmwareFeed::NotesAddresses notes;
    ASSERT_TRUE (FirmwareFeed::parse (bytesOf (body), 18, record, notes));
    EXPECT_EQ (record.model, 18);
    EXPECT_EQ (record.productName, "Later");
    EXPECT_EQ (record.latestMajor, 4);
    EXPECT_EQ (record.latestMinor, 2);
    EXPECT_EQ (record.firmwareAddress, "https://h/b.syx");
    EXPECT_FALSE (record.isZip);
    // Single values are taken from the last match, while zip assets add up over all of them.
    ASSERT_EQ (record.zipAssets.size(), 2u);
    EXPECT_EQ (record.zipAssets[0].fileName, "a");
    EXPECT_EQ (record.zipAssets[1].fileName, "b");
    EXPECT_TRUE (record.factoryPresetsAvailable);
    EXPECT_EQ (record.factoryPresetPageAddress, "https://h/presets");
    // The version is that of the VERSION element around the presets, 3.1, not the 8.8 on the
    // presets' own element, nor the later product's 4.2.
    EXPECT_EQ (record.factoryPresetMajor, 3);
    EXPECT_EQ (record.factoryPresetMinor, 1);

    FirmwareFeedInfo none;
    EXPECT_FALSE (FirmwareFeed::parse (bytesOf (body), 19, none, notes));
    EXPECT_EQ (none.model, 0);
}

TEST (FirmwareFeed, ZipAssetsAreBounded)
{
    juce::String assets;

    // The count has to stay above the limit, or the list would never reach it and the comparison
    // below would fail.
    for (int i = 0; i < 400; ++i)
        assets << "<zipAsset filename=\"f" << i << "\"/>";

    FirmwareFeedInfo record;
    FirmwareFeed::NotesAddresses notes;
    ASSERT_TRUE (FirmwareFeed::parse (bytesOf ("<r>" + product ("18", "major=\"1\"", "<FIRMWARE>" + assets + "</FIRMWARE>") + "</r>"), 18,
                                      record, notes));
    EXPECT_EQ (record.zipAssets.size(), FirmwareFeed::maxZipAssets);
}

TEST (FirmwareFeed, ReadsNotesFromTheServer)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const auto base = server.getBaseAddress();

    // The path is the one feedAddress builds from the base address, so the two have to agree.
    server.setText ("/rss/firmware/firmware.xml",
                    "<rss>" + product ("18", "major=\"5\" revision=\"3\" eol=\"1\"", "<RELEASENOTES url=\"" + base + "fw-notes.txt\"/><EOLNOTES url=\"\"/>") + "</rss>");
    server.setText ("/fw-notes.txt", "Firmware 5.03 notes");

    FirmwareFeedInfo record;
    ASSERT_EQ (FirmwareFeed::read (FirmwareFeed::feedAddress (base), 18, plainFetch, 5000, record), FirmwareFeed::Reading::matched);
    EXPECT_EQ (record.releaseNotes, "Firmware 5.03 notes");
    // An empty address leaves nothing to fetch, and the record then gets this fixed text instead.
    EXPECT_EQ (record.endOfLifeNotes, "No notes available.");

    FirmwareFeedInfo untouched;
    // Nothing is expected to listen on port 1, so the connection fails, and the outcome must be
    // notRead, as distinct from a feed that was read.
    EXPECT_EQ (FirmwareFeed::read (FirmwareFeed::feedAddress ("http://127.0.0.1:1/"), 18, plainFetch, 3000, untouched), FirmwareFeed::Reading::notRead);
}
