#pragma once

#include "online/OnlineFetch.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/** One reading of the program update feed; a fresh record has zeros, clear flags and empty texts. */
struct UpdateFeedInfo
{
    uint32_t major = 0, minor = 0, revision = 0;
    uint32_t firmwareMajor = 0, firmwareMinor = 0, firmwareRevision = 0;
    bool eol = false;
    bool encrypted = false;
    bool compatibility = false;

    juce::String url;          ///< the installer's address for this platform
    juce::String releaseNotes; ///< plain text, or the fixed text
    juce::String eolNotes;     ///< plain text, or the fixed text
    juce::String extension;    ///< added to the saved installer's name (empty: ".pkg")

    int64_t installerSize = -1;   ///< the installer's byte count when the feed gives one ("size" of "URL")
    juce::String installerSha256; ///< its SHA-256 digest when the feed gives one ("sha256" of "URL")
};

/**
    The program update feed: its address, its reading into an UpdateFeedInfo and the version check.

    The address is the service's base address (a setting; https, or http on the loopback address for
    a local server), then "Ostra-Edit/ostra-edit.xml". The document is outside data: it is read
    through SafeXmlParser within FeedReading's limits, and the notes documents it names are fetched
    within their own bound and taken only as UTF-8 text. Any thread.
*/
namespace UpdateFeed
{
    /** A version of three numbers, compared major first. */
    struct Version
    {
        uint32_t major = 0, minor = 0, revision = 0;
    };

    /** -1, 0 or 1 as a is older than, equal to or newer than b (each number unsigned). */
    int compare (const Version& a, const Version& b) noexcept;

    /** The verdicts of the background check. */
    enum Verdict
    {
        noNewerVersion = 0,
        updateAvailable = 1,
        manualInstallOnly = 3,
        needsNewerFirmware = 4
    };

    /** The feed address for a base address ("https://host/path/"); a base without a final "/" gets one. */
    juce::URL feedAddress (const juce::String& baseAddress);

    /** Where the notes a feed names are, read by parse for the caller to fetch. */
    struct NotesAddresses
    {
        bool hasReleaseNotes = false; ///< "RELEASENOTES" present
        juce::String releaseNotes;
        bool hasEolNotes = false; ///< "EOLNOTES" present and "eol" true
        juce::String eolNotes;
    };

    /**
        Reads a feed document into info (only the fields whose elements it finds) and notes.
        addressAttribute names the installer address attribute of "URL" (empty: "win" on Windows,
        else "mac"). False when the body is not a feed document within the limits.
    */
    bool parse (const juce::MemoryBlock& body, const juce::String& addressAttribute, bool forWindows,
                UpdateFeedInfo& info, NotesAddresses& notes);

    /** A function that fetches one address within limits (on the thread that reads the feed). */
    using Fetcher = OnlineFetch::Fetcher;

    /** Fetches the feed at address and then the notes it names, filling info; false when no feed document was read. */
    bool read (const juce::URL& address, const juce::String& addressAttribute, const Fetcher& fetcher, int timeoutMs,
               UpdateFeedInfo& info);

    /** The background check's verdict for a feed read. A unitFirmware major of 0xFFFFFFFF means no unit is known. */
    Verdict verdict (const UpdateFeedInfo& feed, const Version& current, const Version& unitFirmware) noexcept;
} // namespace UpdateFeed
