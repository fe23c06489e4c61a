#pragma once

#include "online/FirmwareFeedInfo.h"
#include "online/OnlineFetch.h"

#include <functional>

/**
    The maker's firmware and factory-preset feed: its address, its reading for one unit model into a
    FirmwareFeedInfo, and the comparison with the firmware installed on the unit.

    The address is the service's base address (a setting) then "rss/firmware/firmware.xml". The
    document is outside data, read through SafeXmlParser within FeedReading's limits; the notes it
    names are fetched within their own bound and taken only as UTF-8 text. Any thread.
*/
namespace FirmwareFeed
{
    /** The feed address for a base address; a base without a final "/" gets one. */
    juce::URL feedAddress (const juce::String& baseAddress);

    /** The firmware installed on the unit, with the pre-release bit of its major taken apart. */
    struct Installed
    {
        uint8_t model = 0;
        uint32_t major = 0;
        uint32_t revision = 0;
        bool preRelease = false;
    };

    /** Bit 0x40 of the major marks a pre-release on models 0x10, 0x11, 0x12 and 0x14 only. */
    Installed installedFrom (uint8_t model, uint32_t major, uint32_t revision) noexcept;

    /** The notes the last matching product names, for the caller to fetch. */
    struct NotesAddresses
    {
        bool hasReleaseNotes = false;
        juce::String releaseNotes;
        bool hasEolNotes = false;
        juce::String eolNotes;
    };

    /** At most this many zip assets are listed (the rest are dropped). */
    constexpr size_t maxZipAssets = 256;

    /**
        Applies every product entry of the document whose modelID (its low 16 bits) is the model
        byte, in document order, to record and notes. Returns whether one matched; false also when
        the body is not a feed document within the limits.
    */
    bool parse (const juce::MemoryBlock& body, uint8_t model, FirmwareFeedInfo& record, NotesAddresses& notes);

    /** Whether the record's latest firmware is newer than the installed one (a release is newer than its own pre-release). */
    bool isNewer (const FirmwareFeedInfo& record, const Installed& installed) noexcept;

    /** The results of a check. */
    enum Result
    {
        nothingToOffer = 0,
        installableUpdate = 1,
        finalVersionInstalled = 2,
        manualUpdate = 3
    };

    /** The result for a record that matched. */
    Result resultFor (const FirmwareFeedInfo& record, const Installed& installed) noexcept;

    using Fetcher = OnlineFetch::Fetcher;

    /** How reading the feed went. */
    enum class Reading
    {
        matched,           ///< a product for the model was read into the record
        noMatchingProduct, ///< the feed was read and names nothing for the model
        notRead            ///< no feed document came (feedFetch says how its fetch ended)
    };

    /**
        Fetches the feed and, when a product matched, the notes it names into record. feedFetch, when
        given, gets how the feed's own fetch ended (its outcome and status, not its data).
    */
    Reading read (const juce::URL& address, uint8_t model, const Fetcher& fetcher, int timeoutMs, FirmwareFeedInfo& record,
                  OnlineFetch::Result* feedFetch = nullptr);
} // namespace FirmwareFeed
