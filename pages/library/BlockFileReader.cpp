/*
 * Turns the bytes of a block file into a BlockRecord and words the result codes. readFile fetches
 * the bytes and passes them to decode, which checks the last byte against the XOR of the rest,
 * takes the version from the first two bytes and picks that version's reader. The reader moves one
 * FieldCursor over the body, so the order of its read calls is the file layout: head, blobs,
 * channels and, in version 5, values. The record is filled along the way, so after a failing code
 * it can hold part of a file.
 */
#include "pages/library/BlockFileReader.h"

#include "comm/SysExIdentity.h"
#include "core/DataFiles.h"

#include <vector>

namespace
{
    /** Bytes of one channel record of a version-1 file. */
    constexpr uint64_t version1ChannelBytes = 68;

    /**
        Walks the fields of a file body. A field is taken only when it lies wholly before the check
        byte; one that does not fit is passed over and the position stays where it was.
    */
    class FieldCursor
    {
    public:
        // fileSize must be at least 1, or end would wrap round to a huge value; the version
        // readers check this before they make a cursor.
        FieldCursor (const uint8_t* bytesToRead, size_t fileSize) noexcept
            : bytes (bytesToRead), end (fileSize - 1)
        {
        }

        size_t getPosition() const noexcept { return position; }
        size_t getEnd() const noexcept { return end; }

        /** The bytes left before the check byte. */
        uint64_t remaining() const noexcept { return end - position; }

        // Compares with the bytes left instead of adding n to position, so a huge n cannot
        // overflow the sum and seem to fit.
        bool fits (uint64_t n) const noexcept { return n <= remaining(); }

        void seek (size_t newPosition) noexcept { position = newPosition; }

        // Takes sizeof (Int) bytes, low byte first: 05 00 read as a uint16_t gives 5. A value that
        // does not fit is left as it was and nothing is reported, which is why the callers start
        // their counts and lengths at 0: a cut-off count then means no entries.
        template <typename Int>
        void read (Int& value) noexcept
        {
            if (! fits (sizeof (Int)))
                return;

            uint64_t v = 0;

            for (size_t i = 0; i < sizeof (Int); ++i)
                v |= (uint64_t) bytes[position + i] << (8 * i);

            value = (Int) v;
            position += sizeof (Int);
        }

        void readUuid (juce::Uuid& uuid) noexcept
        {
            if (! fits (16))
                return;

            uuid = juce::Uuid (bytes + position);
            position += 16;
        }

        /** A u32 length and that many bytes of text, each byte one character; a zero byte ends the text early. */
        void readString (juce::String& text)
        {
            uint32_t length = 0;
            read (length);

            // An empty or oversized length leaves text unchanged, with the cursor just behind the
            // four length bytes.
            if (length == 0 || ! fits (length))
                return;

            std::vector<juce::juce_wchar> characters;
            characters.reserve ((size_t) length + 1);

            for (size_t i = 0; i < length && bytes[position + i] != 0; ++i)
                characters.push_back ((juce::juce_wchar) bytes[position + i]);

            // The UTF-32 pointer carries no length, so the string is read up to this zero.
            characters.push_back (0);
            text = juce::String (juce::CharPointer_UTF32 (characters.data()));
            // Steps over the full stored length even when a zero byte ended the text early, so
            // that the next field starts in the right place.
            position += length;
        }

        /** A u32 length and that many bytes; false when the bytes would run past the check byte. */
        bool readBytes (juce::MemoryBlock& block)
        {
            uint32_t length = 0;
            read (length);

            // A length of 0 is valid and gives an empty block.
            if (length > remaining())
                return false;

            block.replaceAll (bytes + position, length);
            position += length;
            return true;
        }

        /** Whether count entries of at least minimumBytes each can lie before the check byte. */
        bool countFits (uint32_t count, uint64_t minimumBytes) const noexcept
        {
            // Multiplied in 64 bits: a count of 0x40000000 with 4 bytes each would wrap to 0 in 32
            // bits and pass.
            return (uint64_t) count * minimumBytes <= remaining();
        }

    private:
        const uint8_t* bytes;
        size_t end;
        size_t position = 0;
    };

    // Reads the fields that open the file in each version. It has no failing case, so the callers
    // ignore its result; fields that do not fit keep the values the record came with.
    int readHead (BlockRecord& record, FieldCursor& cursor, int version)
    {
        // Read only to move past the first two bytes; the branches below go by the version
        // argument.
        uint16_t fileVersion = 0;
        cursor.read (fileVersion);
        cursor.read (record.deviceId);
        cursor.read (record.firmwareMajor);
        cursor.read (record.firmwareMinor);
        cursor.readUuid (record.uuid);
        cursor.read (record.effectType);

        // The word is present in each version and must be consumed, but only from version 3 on
        // does it mean anything; there, any value other than 0 is stored as 1.
        uint32_t flagWord = 0;
        cursor.read (flagWord);

        if (version >= 3)
        {
            record.channelOnly = flagWord != 0 ? 1 : 0;
            cursor.read (record.savedChannel);
        }

        cursor.readString (record.name);
        cursor.readString (record.auxText);
        return BlockFileReader::loaded;
    }

    // Up to version 3 the file holds exactly one blob with no count before it; from version 4 on a
    // count comes first and may be 0.
    int readBlobs (BlockRecord& record, FieldCursor& cursor, int version)
    {
        if (version <= 3)
        {
            juce::MemoryBlock blob;

            if (! cursor.readBytes (blob))
                return BlockFileReader::invalidFormat;

            record.addDataBlob (blob, false);
            return BlockFileReader::loaded;
        }

        uint32_t count = 0;
        cursor.read (count);

        // Each blob takes at least its 4-byte length, so with 100 bytes left a count above 25 is
        // refused before the loop starts.
        if (! cursor.countFits (count, 4))
            return BlockFileReader::invalidFormat;

        for (uint32_t i = 0; i < count; ++i)
        {
            juce::MemoryBlock blob;

            if (! cursor.readBytes (blob))
                return BlockFileReader::invalidFormat;

            record.addDataBlob (blob, false);
        }

        return BlockFileReader::loaded;
    }

    int readChannels (BlockRecord& record, FieldCursor& cursor, int version)
    {
        uint32_t count = 0;
        cursor.read (count);
        // The smallest possible entry: the 4-byte data length plus 2 bytes in front of it, or 4 in
        // front from version 4 on, where the reserved field comes first.
        const uint64_t entryHeadBytes = version >= 4 ? 8 : 6;

        if (! cursor.countFits (count, entryHeadBytes))
            return BlockFileReader::invalidFormat;

        for (uint32_t i = 0; i < count; ++i)
        {
            BlockChannelData entry;

            if (version >= 4)
                cursor.read (entry.reserved);

            cursor.read (entry.channel);

            if (! cursor.readBytes (entry.data))
                return BlockFileReader::invalidFormat;

            // Added only once its data has been read whole; the entries before a broken one stay
            // in the record.
            record.channelData.add (entry);
        }

        return BlockFileReader::loaded;
    }
} // namespace

//==============================================================================
int BlockFileReader::readFile (const juce::File& file, BlockRecord& record)
{
    // Only a regular file is read (a FIFO of that name never blocks the load), and never more than the limit.
    juce::MemoryBlock bytes;
    const auto read = readDataFile (file, (size_t) maxFileBytes, bytes);

    // The cause is told apart only by the opening words of the reason, so rewording that text in
    // readDataFile would turn cannotOpen into invalidFormat here.
    if (! read.wasRead())
        return read.reason.startsWith ("it could not be read") ? cannotOpen : invalidFormat;

    if (bytes.isEmpty())
        return invalidFormat;

    return decode (bytes.getData(), bytes.getSize(), record);
}

int BlockFileReader::decode (const void* data, size_t size, BlockRecord& record)
{
    if (data == nullptr || size == 0)
        return invalidFormat;

    const auto* bytes = static_cast<const uint8_t*> (data);

    // Checked before the version, so a damaged version field is normally reported as a bad
    // checksum and not as an unknown version.
    if (computeCheckByte (bytes, size - 1) != bytes[size - 1])
        return badChecksum;

    // Two version bytes and the check byte are the least a file can hold; a lone zero byte passes
    // the check above and ends here.
    if (size < 3)
        return incompatibleVersion;

    const int version = bytes[0] | (bytes[1] << 8);

    switch (version)
    {
        case 1: return readVersion1 (record, bytes, size);
        case 2: return readVersion2 (record, bytes, size);
        case 3: return readVersion3 (record, bytes, size);
        case 4: return readVersion4 (record, bytes, size);
        case 5: return readVersion5 (record, bytes, size);
        default: return incompatibleVersion;
    }
}

// XORs the bytes and drops the top bit: 05 00 90 gives 0x95, stored as 0x15. No bytes give 0. The
// writer calls this too, so a change here alters both sides at once.
uint8_t BlockFileReader::computeCheckByte (const void* data, size_t size) noexcept
{
    uint8_t check = 0;
    const auto* bytes = static_cast<const uint8_t*> (data);

    for (size_t i = 0; i < size; ++i)
        check ^= bytes[i];

    return (uint8_t) (check & 0x7F);
}

// Version 1 has its own reader because its channel records have a fixed size, with neither a
// channel number nor a length before them.
int BlockFileReader::readVersion1 (BlockRecord& record, const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < 1)
        return invalidFormat;

    FieldCursor cursor (bytes, size);
    readHead (record, cursor, 1);

    if (const auto result = readBlobs (record, cursor, 1); result != loaded)
        return result;

    uint32_t count = 0;
    cursor.read (count);

    // Covers all the records at once, so the raw copies in the loop need no check of their own: a
    // count of 3 needs 204 bytes left.
    if ((uint64_t) count * version1ChannelBytes > cursor.remaining())
        return invalidFormat;

    for (uint32_t i = 0; i < count; ++i)
    {
        BlockChannelData entry;
        entry.channel = BlockChannelData::noChannel;
        entry.data.replaceAll (bytes + cursor.getPosition(), (size_t) version1ChannelBytes);
        cursor.seek (cursor.getPosition() + (size_t) version1ChannelBytes);
        record.channelData.add (entry);
    }

    return loaded; // version 1 files may carry bytes after their last field
}

int BlockFileReader::readVersion2 (BlockRecord& record, const uint8_t* bytes, size_t size)
{
    return readBody (record, bytes, size, 2);
}

int BlockFileReader::readVersion3 (BlockRecord& record, const uint8_t* bytes, size_t size)
{
    return readBody (record, bytes, size, 3);
}

int BlockFileReader::readVersion4 (BlockRecord& record, const uint8_t* bytes, size_t size)
{
    return readBody (record, bytes, size, 4);
}

int BlockFileReader::readVersion5 (BlockRecord& record, const uint8_t* bytes, size_t size)
{
    return readBody (record, bytes, size, 5);
}

// Shared by versions 2 to 5; the helpers branch on version for the fields that differ. The size
// check must come before the cursor is made.
int BlockFileReader::readBody (BlockRecord& record, const uint8_t* bytes, size_t size, int version)
{
    if (bytes == nullptr || size < 1)
        return invalidFormat;

    FieldCursor cursor (bytes, size);
    readHead (record, cursor, version);

    if (const auto result = readBlobs (record, cursor, version); result != loaded)
        return result;

    if (const auto result = readChannels (record, cursor, version); result != loaded)
        return result;

    if (version >= 5)
    {
        uint32_t count = 0;
        cursor.read (count);

        // Must come before the allocation, which would otherwise take its size from an unchecked
        // number in the file.
        if (! cursor.countFits (count, 4))
            return invalidFormat;

        record.values.ensureStorageAllocated ((int) count);

        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t value = 0;
            cursor.read (value);
            record.values.add (value);
        }
    }

    // Unlike version 1, bytes left between the last field and the check byte make the file
    // invalid.
    return cursor.getPosition() == cursor.getEnd() ? loaded : invalidFormat;
}

// record is used only for firmwareMismatch; the other texts are fixed or built from the code
// alone.
juce::String BlockFileReader::getMessage (int code, const BlockRecord& record)
{
    switch (code)
    {
        case loaded: return "Okay";
        case cannotOpen: return "Unable to open file";
        case invalidFormat: return "Invalid file format";
        case incompatibleVersion: return "Incompatible file version";
        case badChecksum: return "Not a valid block file (bad checksum)";
        case invalidEffectType: return "Invalid effect type Id";
        case invalidXyState: return "Invalid XY state value";
        case deviceMismatch: return "The block's device Id did not match the connected device's Id.";
        case firmwareMismatch:
        {
            FirmwareVersionRecord version;
            version.major = record.firmwareMajor;
            version.minor = record.firmwareMinor;
            version.model = (uint8_t) (record.deviceId & 0xFF);
            // The minor number counts as hundredths: major 7 and minor 5 give 7.05, not 7.5.
            version.version = (float) record.firmwareMajor + (float) record.firmwareMinor / 100.0f;

            juce::String modelName, versionText;
            SysExCodec::describeDevice (version, modelName, versionText);
            return "The block was saved using " + modelName + " firmware version " + versionText
                   + " and is not compatible with the connected device's firmware.";
        }
        case incompatibleEffectType: return "Effect type is incompatible with the connected device.";
        case invalidName:
            return "The block's name is empty or holds control characters, which the unit refuses in a name.";
        default: return "Unknown error (0x" + juce::String::toHexString (code) + ")";
    }
}
