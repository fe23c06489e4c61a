/*
 * Turns a preset-and-cabinets record into a ZIP archive in memory and reads such an archive back.
 * Writing goes from makeMapText through encodeBundle to writeBundle, which saves the finished
 * bytes. Reading from disk loads the whole file and passes its bytes to the in-memory overload,
 * which runs readArchive and clears the record again if that fails. readArchive works in a fixed
 * order: the map and its version, the preset, then the cabinets, with one running byte total
 * across all entries it reads. The map ties the two directions together, so its tag and attribute
 * names must stay the same in makeMapText and readArchive.
 */
#include "files/PresetCabBundleFile.h"

#include "core/DataFiles.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"
#include "files/CabIRProcessor.h"

#include <set>

namespace
{
    // The highest deflate level: smallest output for the most time spent.
    constexpr int compressionLevel = 9;

    // Taking int64_t lets one function serve each integer width of the record. An unsigned 32-bit
    // 4294967295 is written as that number and not as -1.
    juce::String decimal (int64_t value)
    {
        return juce::String (value);
    }

    /**
        Reads at most limit bytes of a stream into the block; false when the stream holds more (or
        fails), so that nothing larger than the limit is ever held, whatever an entry claims.
    */
    bool readBounded (juce::InputStream& stream, juce::MemoryBlock& block, int64_t limit)
    {
        block.reset();
        // The stream writes straight into the block, so an early return can leave part of the data
        // there. Callers must not use the block after a false result.
        juce::MemoryOutputStream out (block, false);
        char buffer[16384];
        int64_t total = 0;

        for (;;)
        {
            const auto read = stream.read (buffer, (int) sizeof (buffer));

            if (read <= 0)
                break;

            total += read;

            // The test comes before the write, so the block never grows past the limit. With a
            // limit of 4194304 and full reads of 16384 bytes, 256 reads fit exactly and one more
            // byte is refused.
            if (total > limit)
                return false;

            out.write (buffer, (size_t) read);
        }

        // The stream grows its block ahead of need. Flushing trims the block to the bytes written,
        // which matters because callers use its size as the entry's size.
        out.flush();
        return true;
    }

    /**
        Back to a new record's state without copying a block into another: the framework's copy of
        an empty block hands memcpy a null pointer.
    */
    void clearRecord (PresetCabBundleData& record)
    {
        // The temporary takes over the old bytes and frees them at the end of this statement,
        // leaving the record with an empty block.
        juce::MemoryBlock().swapWith (record.presetData);
        record.cabs.clear();
        record.version = PresetCabBundleData::currentVersion;
        record.deviceId = 0;
        record.deviceMajor = 0;
        record.deviceMinor = 0;
        record.location = 0;
        record.name.clear();
        record.file.clear();
        record.importPreset = 0;
    }

    /** Attribute numbers of a map: missing or not a number reads as 0. */
    int64_t numberOf (const juce::XmlElement& element, const char* name)
    {
        // Spaces around the number are dropped, so " 42 " reads as 42. Callers that must tell a
        // missing attribute from a real 0 have to test hasAttribute first.
        return element.getStringAttribute (name).trim().getLargeIntValue();
    }
} // namespace

//==============================================================================
juce::String PresetCabBundleFile::makeMapText (const PresetCabBundleData& record)
{
    juce::XmlElement root ("Bundle-Map");
    root.setAttribute ("version", decimal (record.version));

    auto* device = root.createNewChildElement ("Device");
    device->setAttribute ("deviceId", decimal (record.deviceId));
    device->setAttribute ("deviceMajor", decimal (record.deviceMajor));
    device->setAttribute ("deviceMinor", decimal (record.deviceMinor));

    auto* preset = root.createNewChildElement ("Preset");
    preset->setAttribute ("Location", decimal (record.location));
    preset->setAttribute ("Name", record.name);
    preset->setAttribute ("File", record.file);

    for (const auto& cab : record.cabs)
    {
        // encodeBundle leaves out cabinets by the same hasIr test. If the two tests differed, the
        // map could name a file that the archive does not hold, and reading it back would fail.
        if (! cab.hasIr())
            continue;

        auto* element = root.createNewChildElement ("CabData");
        element->setAttribute ("CabID", decimal (cab.cabId));
        element->setAttribute ("Channel", decimal (cab.channel));
        element->setAttribute ("SlotIndex", decimal (cab.slotIndex));
        element->setAttribute ("Bank", decimal (cab.bank));
        element->setAttribute ("Number", decimal (cab.number));
        element->setAttribute ("Name", cab.name);
        element->setAttribute ("File", cab.file);
    }

    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());
    return text.toUTF8();
}

juce::MemoryBlock PresetCabBundleFile::encodeBundle (const PresetCabBundleData& record)
{
    const auto now = juce::Time::getCurrentTime();
    juce::ZipFile::Builder builder;

    const auto add = [&builder, now] (const void* data, size_t size, const juce::String& name)
    {
        // The builder takes ownership of the stream and reads it only in writeToStream, later than
        // this call. The true makes the stream keep its own copy of the bytes until then.
        builder.addEntry (new juce::MemoryInputStream (data, size, true), compressionLevel, name, now);
    };

    // Entries are looked up by name when read, so their order in the archive carries no meaning.
    const auto map = makeMapText (record);
    add (map.toRawUTF8(), map.getNumBytesAsUTF8(), mapEntryName);
    add (record.presetData.getData(), record.presetData.getSize(), record.file);

    // Each file the map names goes in once. The export dialog may have left out the first use of
    // a cabinet and kept a later, shared one: that one then carries the file.
    std::set<juce::String> written;

    for (const auto& cab : record.cabs)
    {
        // The insert must stay last in this condition. If two cabinets name "a.bin" and the first
        // has no IR data, the first is skipped before its name is recorded, and the second still
        // writes the file.
        if (! cab.hasIr() || cab.file.isEmpty() || ! written.insert (cab.file).second)
            continue;

        add (cab.irData.getData(), cab.irData.getSize(), cab.file);
    }

    juce::MemoryOutputStream archive;
    builder.writeToStream (archive, nullptr);
    return archive.getMemoryBlock();
}

juce::Result PresetCabBundleFile::writeBundle (const PresetCabBundleData& record, const juce::File& file)
{
    // The archive is built completely in memory before writeDataFile is called.
    return writeDataFile (file.getFullPathName(), encodeBundle (record));
}

// The fill must come before describeIr, which puts the name into the same image; the other order
// would overwrite the name with 0xFF.
juce::MemoryBlock PresetCabBundleFile::makeEmptyCab()
{
    juce::MemoryBlock image ((size_t) emptyCabBytes);
    image.fillWith (0xFF);
    CabIRProcessor().describeIr (&image, "<EMPTY>");
    return image;
}

//==============================================================================
juce::Result PresetCabBundleFile::readBundle (const juce::File& file, PresetCabBundleData& record)
{
    // Cleared before the first check, so that each early return below leaves an empty record and
    // not the data of an earlier bundle.
    clearRecord (record);

    if (file.getFullPathName().isEmpty())
        return juce::Result::fail ("File does not exist");

    // Read whole first: only a regular file (a folder, a device or a pipe is not a bundle, and
    // never holds up the reader), and never more than a bundle may hold.
    juce::MemoryBlock archive;

    // The size case is recognised by the opening words of the reader's reason. If that wording
    // changes in readDataFile, an oversized file falls through to the general message. The limit
    // is shown as 33554432 / 1048576 = 32 MB.
    if (const auto read = readDataFile (file, (size_t) maxBundleBytes, archive); ! read.wasRead())
    {
        if (read.status == DataFileRead::Status::missing)
            return juce::Result::fail ("File does not exist");

        // The reader says what stands there instead (a folder, a link, a device or a pipe).
        return juce::Result::fail (read.reason.startsWith ("it is larger")
                                       ? "Unable to import.\nThe bundle is larger than " + juce::String (maxBundleBytes / (1024 * 1024)) + " MB."
                                       : "Unable to import.\nThe bundle could not be read: " + read.reason + ".");
    }

    return readBundle (archive, record);
}

juce::Result PresetCabBundleFile::readBundle (const juce::MemoryBlock& archive, PresetCabBundleData& record)
{
    // Repeated here because this overload can also be called directly with bytes that never came
    // from a file.
    clearRecord (record);

    if ((int64_t) archive.getSize() > maxBundleBytes)
        return juce::Result::fail ("Unable to import.\nThe bundle is larger than " + juce::String (maxBundleBytes / (1024 * 1024)) + " MB.");

    // The stream refers to the archive's bytes without copying them, and the zip refers to the
    // stream. Both are locals declared in this order, so the zip is destroyed before the stream it
    // reads from.
    juce::MemoryInputStream stream (archive, false);
    juce::ZipFile zip (stream);
    const auto result = readArchive (zip, record);

    // readArchive fills the record as it goes, so a failure at a late cabinet would otherwise
    // leave the preset and the earlier cabinets behind.
    if (result.failed())
        clearRecord (record);

    return result;
}

// Expects a cleared record, since missing map elements leave their fields untouched. After a
// failure the record may be partly filled, and the caller has to clear it.
juce::Result PresetCabBundleFile::readArchive (juce::ZipFile& zip, PresetCabBundleData& record)
{
    int64_t totalBytes = 0;

    // 0 read, 1 cannot be opened, 2 empty, 3 too large.
    const auto readEntry = [&zip, &totalBytes] (const juce::ZipFile::ZipEntry* entry, juce::MemoryBlock& out) -> int
    {
        std::unique_ptr<juce::InputStream> entryStream (zip.createStreamForEntry (*entry));

        if (entryStream == nullptr)
            return 1;

        // The limit is the smaller of the entry limit and what is left of the bundle's allowance.
        // After 30 MB have been read, the next entry may inflate to 2 MB and not 4 MB. The
        // remainder cannot go negative, because an accepted entry never exceeds it.
        if (! readBounded (*entryStream, out, juce::jmin (maxEntryBytes, maxBundleBytes - totalBytes)))
            return 3;

        // Inflated bytes are counted for each read. Two cabinets that name the same 3 MB file read
        // it twice and use 6 MB of the allowance.
        totalBytes += (int64_t) out.getSize();
        return out.isEmpty() ? 2 : 0;
    };

    // Names must match exactly, letter case included, and the first match wins. An empty name
    // finds nothing, so a map without a File attribute ends in the same way as one naming an
    // absent file. The zip owns the returned entry.
    const auto findEntry = [&zip] (const juce::String& name) -> const juce::ZipFile::ZipEntry*
    {
        if (name.isEmpty())
            return nullptr;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); entry != nullptr && entry->filename == name)
                return entry;

        return nullptr;
    };

    const auto* mapEntry = findEntry (mapEntryName);

    if (mapEntry == nullptr)
        return juce::Result::fail ("Bundle map file not found");

    juce::MemoryBlock mapBytes;

    switch (readEntry (mapEntry, mapBytes))
    {
        case 1: return juce::Result::fail ("Unable to read bundle map file");
        case 2: return juce::Result::fail ("Unable to read bundle map file - file contained zero bytes");
        case 3: return juce::Result::fail ("Unable to read bundle map file - the file is too large");
        default: break;
    }

    // A map that does not parse is refused with its reason, before any other entry is read.
    const SafeXmlParser::Limits limits { maxMapBytes, 16 };
    juce::String reason;
    const auto map = SafeXmlParser::parseData (mapBytes.getData(), mapBytes.getSize(), limits, &reason);

    if (map == nullptr)
        return juce::Result::fail ("Unable to read bundle map file - " + reason);

    // The attribute's presence is tested separately because numberOf turns a missing one into 0,
    // which would hide the difference between no version and version 0.
    if (! map->hasAttribute ("version") || numberOf (*map, "version") != PresetCabBundleData::currentVersion)
        return juce::Result::fail ("Bundle map contains invalid version number");

    record.version = PresetCabBundleData::currentVersion;

    // Returns the first child with the tag, whatever its letter case; later ones with the same tag
    // are ignored.
    const auto childNamed = [&map] (const char* tag) -> const juce::XmlElement*
    {
        for (const auto* child : map->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    };

    // The element may be missing: the device numbers then stay at the zeros set by clearRecord.
    if (const auto* device = childNamed ("Device"))
    {
        record.deviceId = (uint16_t) numberOf (*device, "deviceId");
        record.deviceMajor = (uint32_t) numberOf (*device, "deviceMajor");
        record.deviceMinor = (uint32_t) numberOf (*device, "deviceMinor");
    }

    // Without this element the file name stays empty, findEntry returns null for it, and the
    // reading ends below with "Preset file not found".
    if (const auto* preset = childNamed ("Preset"))
    {
        record.location = (uint32_t) numberOf (*preset, "Location");
        record.name = preset->getStringAttribute ("Name");
        record.file = preset->getStringAttribute ("File");
    }

    // Collects the descriptions first and reads no cabinet data yet, so too long a list is refused
    // before any cabinet is inflated.
    for (const auto* child : map->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("CabData"))
            continue;

        // Tested before adding: the 64th cabinet is still accepted and the 65th stops the reading.
        if (record.cabs.size() >= maxCabs)
            return juce::Result::fail ("Unable to import.\nThe bundle holds more than " + juce::String (maxCabs) + " cabs.");

        PresetCabBundleData::CabEntry cab;
        cab.cabId = (uint32_t) numberOf (*child, "CabID");
        cab.channel = (uint32_t) numberOf (*child, "Channel");
        cab.slotIndex = (uint32_t) numberOf (*child, "SlotIndex");
        // The cast is signed, unlike those around it, so a bank of -1 in the map stays -1.
        cab.bank = (int32_t) numberOf (*child, "Bank");
        cab.number = (uint32_t) numberOf (*child, "Number");
        cab.name = child->getStringAttribute ("Name");
        cab.file = child->getStringAttribute ("File");
        record.cabs.add (cab);
    }

    const auto* presetEntry = findEntry (record.file);

    if (presetEntry == nullptr)
        return juce::Result::fail ("Preset file not found");

    switch (readEntry (presetEntry, record.presetData))
    {
        case 1: return juce::Result::fail ("Unable to read preset file");
        case 2: return juce::Result::fail ("Unable to read preset file - file contained zero bytes");
        case 3: return juce::Result::fail ("Unable to read preset file - the file is too large");
        default: break;
    }

    // Taken by reference, because the image is stored in the record's own entry.
    for (auto& cab : record.cabs)
    {
        const auto* cabEntry = findEntry (cab.file);

        if (cabEntry == nullptr)
        {
            if (cab.name != "EMPTY" && cab.name != "<EMPTY>")
                return juce::Result::fail ("Cab file not found: " + cab.file);

            cab.irData = makeEmptyCab();
            continue;
        }

        switch (readEntry (cabEntry, cab.irData))
        {
            case 1: return juce::Result::fail ("Unable to read cab file: " + cab.file);
            case 2: return juce::Result::fail ("Unable to read cab file - file contained zero bytes: " + cab.file);
            case 3: return juce::Result::fail ("Unable to read cab file - the file is too large: " + cab.file);
            default: break;
        }
    }

    return juce::Result::ok();
}
