#pragma once

#include "pages/setlists/SongSetListRecords.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

/**
    The song file (".kel-songs") and the setlist file (".kel-setlist"): the unit's songs and setlists
    as XML text that the player keeps and shares.

    A song file has the root "All-Songs" with "version" (1), "deviceId", "deviceMajor" and
    "deviceMinor", one "Song" ("id" the song number 0-127, "name") per song and six "Section" children
    ("name", "preset", "scene") per song. A setlist file has the root "Setlists" with the same
    attributes, one "Setlist" ("id" 0-3, "name") per setlist and 32 "SongId" children ("id" the slot
    value) per setlist. Both are written in the framework's form: an XML 1.0 / UTF-8 header, a blank
    line, two-space indents, attributes wrapped past 60 characters, CR LF line ends.

    Reading takes any root; only its direct children named "Song" (or "Setlist"), in any letter case,
    make records, in document order; their first six "Section" (32 "SongId") children fill the record,
    further ones are ignored and missing ones leave the defaults. Numbers are read as C's atoi reads
    them (leading blanks, a sign, digits up to the first other character; 0 when there are none);
    attribute names are matched exactly. The readers check no value against the unit's ranges: the
    worker does that before anything reaches the unit.

    Files come from outside: a reader takes only a regular file of at most maxFileBytes, parses it
    with the project's safe XML parser, and keeps at most maxSongRecords or maxSetlistRecords records
    and maxNameLength characters of a name. Writing goes through a temporary file renamed over the
    target, so a failed export never leaves half a file or loses the one that was there.

    Keeps no state; any thread.
*/
namespace SongSetListFile
{
    constexpr const char* songFileExtension = ".kel-songs";
    constexpr const char* setlistFileExtension = ".kel-setlist";
    constexpr const char* songFilePattern = "*.kel-songs";
    constexpr const char* setlistFilePattern = "*.kel-setlist";

    constexpr const char* songRootTag = "All-Songs";
    constexpr const char* songTag = "Song";
    constexpr const char* sectionTag = "Section";
    constexpr const char* setlistRootTag = "Setlists";
    constexpr const char* setlistTag = "Setlist";
    constexpr const char* slotTag = "SongId";

    constexpr int formatVersion = 1;

    /** A whole song file is about 60 kB; anything much larger is no song or setlist file. */
    constexpr size_t maxFileBytes = 4 * 1024 * 1024;

    /** The most records a reader keeps (the unit has 128 songs and 4 setlists; duplicates are allowed). */
    constexpr int maxSongRecords = 4096;
    constexpr int maxSetlistRecords = 256;

    /** The longest name a reader keeps; the unit keeps 10 characters, and a write cuts any longer one. */
    constexpr int maxNameLength = 256;

    constexpr const char* openErrorText = "Unable to open file.";
    constexpr const char* createErrorText = "Unable to create file.";

    /** The unit the data came from: its model byte and firmware version. */
    struct Header
    {
        int deviceId = 0;
        uint32_t deviceMajor = 0;
        uint32_t deviceMinor = 0;
    };

    juce::String createSongDocumentText (const Header& header, const std::vector<SongRecord>& songs);
    juce::String createSetlistDocumentText (const Header& header, const std::vector<SetlistRecord>& setlists);

    /** Writes the document (replacing the file only once complete); the result carries the reason of a failure. */
    juce::Result writeSongs (const juce::File& file, const Header& header, const std::vector<SongRecord>& songs);
    juce::Result writeSetlists (const juce::File& file, const Header& header, const std::vector<SetlistRecord>& setlists);

    /**
        Reads a file's records into out (emptied first). Fails with openErrorText and the reason for a
        missing, irregular or oversized file or text that is not a well-formed document; a document
        without any record element reads as zero records.
    */
    juce::Result readSongs (const juce::File& file, std::vector<SongRecord>& out);
    juce::Result readSetlists (const juce::File& file, std::vector<SetlistRecord>& out);

    /** The readers of bytes already loaded. Never read past size. */
    juce::Result parseSongs (const void* data, size_t size, std::vector<SongRecord>& out);
    juce::Result parseSetlists (const void* data, size_t size, std::vector<SetlistRecord>& out);

    /** A number as atoi reads it; values beyond the 32-bit range saturate. */
    int32_t readNumber (const juce::String& text);

    /** The chosen file with the extension added when it has another one (or none). */
    juce::File withExtension (const juce::File& chosen, const char* extension);
} // namespace SongSetListFile
