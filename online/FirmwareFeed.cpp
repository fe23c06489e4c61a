/*
 * Turns the firmware feed into one FirmwareFeedInfo and compares that record with the firmware on
 * the unit. Reading runs fetch, parse, then a walk over the products that writes the record and
 * collects notes addresses; the notes are fetched only after the walk, so an address replaced by a
 * later product costs no request. The comparison works on the finished record and on an Installed
 * whose pre-release bit has already been split off, so installedFrom has to come before isNewer
 * and resultFor. Nothing is kept between calls: the caller owns the record.
 */
#include "online/FirmwareFeed.h"

#include "online/FeedReading.h"

namespace
{
    const juce::String noReleaseNotes ("No release notes available.");
    const juce::String noNotes ("No notes available.");

    constexpr uint32_t preReleaseBit = 0x40;

    // Writes one VERSION element over whatever record and notes already hold. Version numbers and
    // most flags are replaced each time, while values from missing child elements stay as an
    // earlier matching product left them.
    void applyVersion (const juce::XmlElement& version, uint8_t model, const juce::String& productName, FirmwareFeedInfo& record,
                       FirmwareFeed::NotesAddresses& notes)
    {
        using namespace FeedReading;

        record.model = model;
        record.productName = productName;
        record.latestMajor = (int32_t) readInteger (version, "major");
        record.latestMinor = (int32_t) readInteger (version, "revision");
        record.compatible = readFlag (version, "compatibility");
        record.endOfLife = readFlag (version, "eol");

        // Unlike the flags above, a missing attribute leaves the present value alone, so a later
        // entry clears it only by saying so.
        if (hasText (version, "encrypted"))
            record.encrypted = readFlag (version, "encrypted");

        // Without this element the address, size and digest keep their values: empty, -1 and empty
        // in a new record.
        if (auto* firmware = findChild (&version, "FIRMWARE"))
        {
            record.firmwareAddress = firmware->getStringAttribute ("url");
            record.isZip = readFlag (*firmware, "isZip");
            record.firmwareSize = readSize (*firmware, "size");
            record.firmwareSha256 = readDigest (*firmware, "sha256");

            for (auto* asset : firmware->getChildIterator())
            {
                if (! asset->getTagName().equalsIgnoreCase ("zipAsset"))
                    continue;

                // The list grows across matching products, so the bound covers the whole record
                // and not one element.
                if (record.zipAssets.size() >= FirmwareFeed::maxZipAssets)
                    break;

                record.zipAssets.push_back ({ asset->getStringAttribute ("filename"), asset->getStringAttribute ("name"),
                                              asset->getStringAttribute ("description"), asset->getStringAttribute ("releaseNotes") });
            }
        }

        if (auto* releaseNotes = findChild (&version, "RELEASENOTES"))
        {
            // The flag is set even when the address is empty: read then still calls fetchNotes,
            // which supplies the fixed text.
            notes.hasReleaseNotes = true;
            notes.releaseNotes = releaseNotes->getStringAttribute ("url");
        }

        if (record.endOfLife)
        {
            if (auto* eolNotes = findChild (&version, "EOLNOTES"))
            {
                notes.hasEolNotes = true;
                notes.eolNotes = eolNotes->getStringAttribute ("url");
            }
        }

        if (auto* presets = findChild (&version, "FACTORYPRESETS"))
        {
            record.factoryPresetPageAddress = presets->getStringAttribute ("url");
            // The element's version is not read from the feed; the presets take the firmware
            // version stored a few lines above, so this must follow it.
            record.factoryPresetMajor = record.latestMajor;
            record.factoryPresetMinor = record.latestMinor;

            if (record.factoryPresetPageAddress.isNotEmpty())
                record.factoryPresetsAvailable = true;
        }
    }

    /** Applies every product entry of the document for the model, in document order; whether one matched. */
    bool applyProducts (const juce::XmlElement& document, uint8_t model, FirmwareFeedInfo& record, FirmwareFeed::NotesAddresses& notes)
    {
        bool matched = false;

        for (auto* product : document.getChildIterator())
        {
            if (! product->getTagName().equalsIgnoreCase ("PRODUCT"))
                continue;

            const auto modelId = FeedReading::readInteger (*product, "modelID");

            // Only the low 16 bits count: a modelID of 65552 is 0x10010, whose low part 0x10
            // matches model 16.
            if ((modelId & 0xFFFFu) != model)
                continue;

            auto* version = FeedReading::findChild (product, "VERSION");

            // A product without a version does not count as a match and leaves the record
            // untouched.
            if (version == nullptr)
                continue;

            applyVersion (*version, model, product->getStringAttribute ("name"), record, notes);
            matched = true;
        }

        return matched;
    }
} // namespace

juce::URL FirmwareFeed::feedAddress (const juce::String& baseAddress)
{
    auto base = baseAddress.trim();

    if (! base.endsWithChar ('/'))
        base << '/';

    return juce::URL (base + "rss/firmware/firmware.xml");
}

// On the four marking models a major of 0x42 becomes 2 with preRelease set; on another model, such
// as 0x13, it stays 0x42.
FirmwareFeed::Installed FirmwareFeed::installedFrom (uint8_t model, uint32_t major, uint32_t revision) noexcept
{
    Installed installed{ model, major, revision, false };
    const bool marksPreRelease = model == 0x10 || model == 0x11 || model == 0x12 || model == 0x14;

    if (marksPreRelease && (major & preReleaseBit) != 0)
    {
        installed.major = major & ~preReleaseBit;
        installed.preRelease = true;
    }

    return installed;
}

bool FirmwareFeed::parse (const juce::MemoryBlock& body, uint8_t model, FirmwareFeedInfo& record, NotesAddresses& notes)
{
    const auto document = FeedReading::parseFeed (body);
    return document != nullptr && applyProducts (*document, model, record, notes);
}

bool FirmwareFeed::isNewer (const FirmwareFeedInfo& record, const Installed& installed) noexcept
{
    // The record holds the feed's unsigned numbers in signed fields; casting back restores them,
    // so both sides compare as unsigned.
    const auto latestMajor = (uint32_t) record.latestMajor;
    const auto latestRevision = (uint32_t) record.latestMinor;

    if (latestMajor != installed.major)
        return latestMajor > installed.major;

    if (latestRevision != installed.revision)
        return latestRevision > installed.revision;

    // With equal numbers only a pre-release is behind: installed 2.5 pre-release against a feed's
    // 2.5 gives true, a released 2.5 gives false.
    return installed.preRelease;
}

FirmwareFeed::Result FirmwareFeed::resultFor (const FirmwareFeedInfo& record, const Installed& installed) noexcept
{
    if (isNewer (record, installed))
        return record.compatible ? installableUpdate : manualUpdate;

    // End of life matters only once nothing newer is left; a pending last update is offered first.
    return record.endOfLife ? finalVersionInstalled : nothingToOffer;
}

FirmwareFeed::Reading FirmwareFeed::read (const juce::URL& address, uint8_t model, const Fetcher& fetcher, int timeoutMs,
                                          FirmwareFeedInfo& record, OnlineFetch::Result* feedFetch)
{
    // The fetch is bounded by the same byte limit as the parser, so a larger body is not taken in
    // just to be refused.
    auto feed = fetcher (address, { (int64_t) FeedReading::feedLimits().maxBytes, timeoutMs });

    // Filled before any return, so the caller can tell why nothing was read.
    if (feedFetch != nullptr)
    {
        feedFetch->outcome = feed.outcome;
        feedFetch->statusCode = feed.statusCode;
    }

    const auto document = feed.isComplete() ? FeedReading::parseFeed (feed.data) : nullptr;

    if (document == nullptr)
        return Reading::notRead;

    NotesAddresses notes;

    if (! applyProducts (*document, model, record, notes))
        return Reading::noMatchingProduct;

    // A failed notes fetch does not change the outcome: its replacement text goes into the record
    // and the reading still counts as matched. Each fetch gets the full timeoutMs, so the whole
    // call can take longer than one time-out.
    if (notes.hasReleaseNotes)
        record.releaseNotes = FeedReading::fetchNotes (fetcher, notes.releaseNotes, noReleaseNotes, timeoutMs);

    if (notes.hasEolNotes)
        record.endOfLifeNotes = FeedReading::fetchNotes (fetcher, notes.eolNotes, noNotes, timeoutMs);

    return Reading::matched;
}
