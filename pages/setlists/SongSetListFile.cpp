/*
 * Converts lists of songs and setlists to XML text and back, and saves or loads that text as
 * files. On the way out, writeSongs and writeSetlists build the whole document in memory and hand
 * it to writeText. On the way in, readFile loads the bytes and passes them to parseSongs or
 * parseSetlists, which get the root from parseRoot and copy its matching children into records.
 * Sections and slots carry no number in the file, so both directions depend on their order. A
 * failure comes back as a juce::Result whose text starts with openErrorText or createErrorText.
 */
#include "pages/setlists/SongSetListFile.h"

#include "core/DataFiles.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"

#include <limits>

namespace
{
    SafeXmlParser::Limits getReadLimits()
    {
        // Root, records and their children; anything deeper is not read but may be there.
        SafeXmlParser::Limits limits { SongSetListFile::maxFileBytes, 16 };
        limits.maxAttributesPerElement = 64;
        // A file with all 128 songs has 1 + 128 x 7 = 897 elements, and one at the 4096 record cap
        // with six sections each has 28673, so both stay far below this limit.
        limits.maxNodes = 200000;
        return limits;
    }

    void setHeader (juce::XmlElement& root, const SongSetListFile::Header& header)
    {
        root.setAttribute ("version", SongSetListFile::formatVersion);
        root.setAttribute ("deviceId", header.deviceId);
        // setAttribute takes an int or a double, so a bare uint32_t would be ambiguous; as text, a
        // value above 2147483647 also stays positive.
        root.setAttribute ("deviceMajor", juce::String (header.deviceMajor));
        root.setAttribute ("deviceMinor", juce::String (header.deviceMinor));
    }

    juce::Result writeText (const juce::File& file, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        // sizeInBytes counts the terminating zero, which must not land in the file: "abc" counts 4
        // and 3 bytes are written.
        const juce::MemoryBlock data (utf8.getAddress(), utf8.sizeInBytes() - 1);
        const auto written = writeDataFile (file.getFullPathName(), data);

        if (written.failed())
            return juce::Result::fail (juce::String (SongSetListFile::createErrorText) + " " + written.getErrorMessage());

        return written;
    }

    juce::String readName (const juce::XmlElement& element)
    {
        // A missing attribute gives an empty name and a shorter one comes back whole. The cut
        // counts characters, not bytes.
        return element.getStringAttribute ("name").substring (0, SongSetListFile::maxNameLength);
    }

    int32_t readNumberAttribute (const juce::XmlElement& element, const char* name)
    {
        // A missing attribute arrives as empty text and so reads as 0, the same as an attribute
        // without digits.
        return SongSetListFile::readNumber (element.getStringAttribute (name));
    }

    /** The root of a document of the given bytes, or a failure with the parser's reason. */
    std::unique_ptr<juce::XmlElement> parseRoot (const void* data, size_t size, juce::Result& result)
    {
        // Empty input is a failure here, not a document with zero records, and gets its own
        // message instead of a parser reason.
        if (data == nullptr || size == 0)
        {
            result = juce::Result::fail (juce::String (SongSetListFile::openErrorText) + " The file is empty.");
            return {};
        }

        juce::String reason;
        auto root = SafeXmlParser::parseData (data, size, getReadLimits(), &reason);

        // The result is set on both branches, so a null root always comes with a failure. The
        // callers rely on this: they test only the root and then return the result.
        if (root == nullptr)
            result = juce::Result::fail (juce::String (SongSetListFile::openErrorText) + " The file could not be read: " + reason + ".");
        else
            result = juce::Result::ok();

        return root;
    }

    template <typename Record>
    juce::Result readFile (const juce::File& file, std::vector<Record>& out,
                           juce::Result (*parse) (const void*, size_t, std::vector<Record>&))
    {
        // Emptied before the file is touched, so a failed read cannot leave records of an earlier
        // file in the caller's list.
        out.clear();
        juce::MemoryBlock data;
        const auto read = readDataFile (file, SongSetListFile::maxFileBytes, data);

        if (! read.wasRead())
            return juce::Result::fail (juce::String (SongSetListFile::openErrorText)
                                       + (read.status == DataFileRead::Status::missing ? juce::String (" The file does not exist.")
                                                                                       : " The file could not be read: " + read.reason + "."));

        return parse (data.getData(), data.getSize(), out);
    }
} // namespace

namespace SongSetListFile
{
    juce::String createSongDocumentText (const Header& header, const std::vector<SongRecord>& songs)
    {
        juce::XmlElement root (songRootTag);
        setHeader (root, header);

        for (const auto& song : songs)
        {
            auto* songElement = root.createNewChildElement (songTag);
            songElement->setAttribute ("id", song.index);
            songElement->setAttribute ("name", song.name);

            // All six sections are written, unused ones too, because a section is known only by
            // its place. Leaving out an empty section 1 would make section 2 read back as section
            // 1.
            for (const auto& section : song.sections)
            {
                auto* sectionElement = songElement->createNewChildElement (sectionTag);
                sectionElement->setAttribute ("name", section.name);
                sectionElement->setAttribute ("preset", section.preset);
                sectionElement->setAttribute ("scene", section.scene);
            }
        }

        return root.toString();
    }

    juce::String createSetlistDocumentText (const Header& header, const std::vector<SetlistRecord>& setlists)
    {
        juce::XmlElement root (setlistRootTag);
        setHeader (root, header);

        for (const auto& setlist : setlists)
        {
            auto* setlistElement = root.createNewChildElement (setlistTag);
            setlistElement->setAttribute ("id", setlist.index);
            setlistElement->setAttribute ("name", setlist.name);

            // Empty slots are written as 0 to keep the later ones in place. The number is the slot
            // value, not the song number: 1 stands for song 0.
            for (auto value : setlist.songIds)
                setlistElement->createNewChildElement (slotTag)->setAttribute ("id", value);
        }

        return root.toString();
    }

    juce::Result writeSongs (const juce::File& file, const Header& header, const std::vector<SongRecord>& songs)
    {
        return writeText (file, createSongDocumentText (header, songs));
    }

    juce::Result writeSetlists (const juce::File& file, const Header& header, const std::vector<SetlistRecord>& setlists)
    {
        return writeText (file, createSetlistDocumentText (header, setlists));
    }

    juce::Result readSongs (const juce::File& file, std::vector<SongRecord>& out)
    {
        return readFile<SongRecord> (file, out, &parseSongs);
    }

    juce::Result readSetlists (const juce::File& file, std::vector<SetlistRecord>& out)
    {
        return readFile<SetlistRecord> (file, out, &parseSetlists);
    }

    juce::Result parseSongs (const void* data, size_t size, std::vector<SongRecord>& out)
    {
        out.clear();
        auto result = juce::Result::ok();
        const auto root = parseRoot (data, size, result);

        if (root == nullptr)
            return result;

        for (auto* songElement : root->getChildIterator())
        {
            if (! songElement->getTagName().equalsIgnoreCase (songTag))
                continue;

            // Reaching the cap is not a failure: the records read so far are kept and the call
            // still returns ok.
            if ((int) out.size() >= maxSongRecords)
                break;

            SongRecord song;
            // The number is taken as it stands, so a song without an "id" becomes song 0, and one
            // outside 0 to 127 stays in the list until importSongs passes over it.
            song.index = readNumberAttribute (*songElement, "id");
            song.name = readName (*songElement);
            size_t section = 0;

            for (auto* sectionElement : songElement->getChildIterator())
            {
                if (section >= song.sections.size())
                    break;

                if (! sectionElement->getTagName().equalsIgnoreCase (sectionTag))
                    continue;

                // The counter moves only on a matching element. With the children Section, Note,
                // Section, the second Section fills sections[1], not sections[2].
                auto& target = song.sections[section++];
                target.name = readName (*sectionElement);
                target.preset = readNumberAttribute (*sectionElement, "preset");
                target.scene = readNumberAttribute (*sectionElement, "scene");
            }

            out.push_back (std::move (song));
        }

        return juce::Result::ok();
    }

    juce::Result parseSetlists (const void* data, size_t size, std::vector<SetlistRecord>& out)
    {
        out.clear();
        auto result = juce::Result::ok();
        const auto root = parseRoot (data, size, result);

        if (root == nullptr)
            return result;

        for (auto* setlistElement : root->getChildIterator())
        {
            if (! setlistElement->getTagName().equalsIgnoreCase (setlistTag))
                continue;

            if ((int) out.size() >= maxSetlistRecords)
                break;

            SetlistRecord setlist;
            // Kept in the record only; importSetlists picks the target by the record's position in
            // the list, not by this number.
            setlist.index = readNumberAttribute (*setlistElement, "id");
            setlist.name = readName (*setlistElement);
            size_t slot = 0;

            for (auto* slotElement : setlistElement->getChildIterator())
            {
                // Tested before the slot is used, so a 33rd SongId ends the loop instead of
                // writing past the array.
                if (slot >= setlist.songIds.size())
                    break;

                if (slotElement->getTagName().equalsIgnoreCase (slotTag))
                    setlist.songIds[slot++] = readNumberAttribute (*slotElement, "id");
            }

            out.push_back (std::move (setlist));
        }

        return juce::Result::ok();
    }

    int32_t readNumber (const juce::String& text)
    {
        return readLeadingInteger (text);
    }

    juce::File withExtension (const juce::File& chosen, const char* extension)
    {
        // The extension must include its dot, as getFileExtension returns it. "live.KEL-SONGS"
        // stays as chosen, while "live.v2" becomes "live.v2.kel-songs": the extension is appended,
        // never swapped for the old one.
        if (chosen.getFileExtension().equalsIgnoreCase (extension))
            return chosen;

        return juce::File (chosen.getFullPathName() + extension);
    }
} // namespace SongSetListFile
