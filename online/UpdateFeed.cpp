/*
 * Turns the update feed's XML into an UpdateFeedInfo and decides from it whether an update can be
 * offered. read fetches the document, has parse fill the record and collect the notes addresses,
 * then fetches those notes; verdict is a separate step on the finished record. No state is kept
 * between calls, so the caller should pass a fresh record: fields whose elements are absent keep
 * their old values.
 */
#include "online/UpdateFeed.h"

#include "online/FeedReading.h"

namespace
{
    const juce::String noReleaseNotes ("No release notes available.");
    const juce::String noNotes ("No notes available.");
} // namespace

int UpdateFeed::compare (const Version& a, const Version& b) noexcept
{
    // The first number that differs decides: 1.4.0 is newer than 1.3.21, as 4 beats 3 and the
    // revisions are not reached. Comparing instead of subtracting avoids unsigned wrap-around.
    if (a.major != b.major)
        return a.major > b.major ? 1 : -1;

    if (a.minor != b.minor)
        return a.minor > b.minor ? 1 : -1;

    if (a.revision != b.revision)
        return a.revision > b.revision ? 1 : -1;

    return 0;
}

juce::URL UpdateFeed::feedAddress (const juce::String& baseAddress)
{
    auto base = baseAddress.trim();

    if (! base.endsWithChar ('/'))
        base << '/';

    return juce::URL (base + "Ostra-Edit/ostra-edit.xml");
}

bool UpdateFeed::parse (const juce::MemoryBlock& body, const juce::String& addressAttribute, bool forWindows,
                        UpdateFeedInfo& info, NotesAddresses& notes)
{
    const auto document = FeedReading::parseFeed (body);

    if (document == nullptr)
        return false;

    using namespace FeedReading;

    if (auto* version = findChild (document.get(), "VERSION"))
    {
        info.major = readInteger (*version, "major");
        info.minor = readInteger (*version, "minor");
        info.revision = readInteger (*version, "revision");
        info.compatibility = readFlag (*version, "compatibility");
        info.eol = readFlag (*version, "eol");

        // Without the attribute the flag keeps the value it had on entry.
        if (hasText (*version, "encrypted"))
            info.encrypted = readFlag (*version, "encrypted");

        if (auto* url = findChild (version, "URL"))
        {
            // A caller's attribute name replaces just the address key; the extension still follows
            // forWindows.
            const auto attribute = addressAttribute.isNotEmpty() ? addressAttribute : juce::String (forWindows ? "win" : "mac");
            info.url = url->getStringAttribute (attribute);
            info.extension = url->getStringAttribute (forWindows ? "winExtension" : "macExtension");
            info.installerSize = readSize (*url, "size");
            info.installerSha256 = readDigest (*url, "sha256");
        }
    }

    if (auto* releaseNotes = findChild (document.get(), "RELEASENOTES"))
    {
        notes.hasReleaseNotes = true;
        notes.releaseNotes = releaseNotes->getStringAttribute ("url");
    }

    // This needs the eol flag, so VERSION has to be read first.
    if (info.eol)
    {
        if (auto* eolNotes = findChild (document.get(), "EOLNOTES"))
        {
            notes.hasEolNotes = true;
            notes.eolNotes = eolNotes->getStringAttribute ("url");
        }
    }

    if (auto* firmware = findChild (document.get(), "FIRMWARE"))
    {
        info.firmwareMajor = readInteger (*firmware, "major");
        info.firmwareMinor = readInteger (*firmware, "minor");
        info.firmwareRevision = readInteger (*firmware, "revision");
    }

    return true;
}

bool UpdateFeed::read (const juce::URL& address, const juce::String& addressAttribute, const Fetcher& fetcher, int timeoutMs,
                       UpdateFeedInfo& info)
{
    // The timeout is given to each fetch separately, so a read with both notes documents can wait
    // for three of them in turn.
    const auto feed = fetcher (address, { (int64_t) FeedReading::feedLimits().maxBytes, timeoutMs });

    if (! feed.isComplete())
        return false;

    NotesAddresses notes;

    // JUCE's Windows types share one bit, so the mask matches whichever Windows release is
    // running.
    if (! parse (feed.data, addressAttribute, (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0,
                 info, notes))
        return false;

    if (notes.hasReleaseNotes)
        info.releaseNotes = FeedReading::fetchNotes (fetcher, notes.releaseNotes, noReleaseNotes, timeoutMs);

    if (notes.hasEolNotes)
        info.eolNotes = FeedReading::fetchNotes (fetcher, notes.eolNotes, noNotes, timeoutMs);

    return true;
}

UpdateFeed::Verdict UpdateFeed::verdict (const UpdateFeedInfo& feed, const Version& current, const Version& unitFirmware) noexcept
{
    // A feed without VERSION leaves a fresh record at 0.0.0, which is never newer, so it ends
    // here.
    if (compare ({ feed.major, feed.minor, feed.revision }, current) <= 0)
        return noNewerVersion;

    if (! feed.compatibility)
        return manualInstallOnly;

    // This test must precede the comparison: the marker for no known unit is no real version.
    // Without FIRMWARE the requirement stays 0.0.0, which any unit meets.
    if (unitFirmware.major == 0xFFFFFFFFu)
        return updateAvailable;

    if (compare ({ feed.firmwareMajor, feed.firmwareMinor, feed.firmwareRevision }, unitFirmware) > 0)
        return needsNewerFirmware;

    return updateAvailable;
}
