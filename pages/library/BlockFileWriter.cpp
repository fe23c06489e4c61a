/*
 * Lays out a BlockRecord as the bytes of a block file and makes folder and file names. encode
 * picks the layout from the device id, sends the fields through one ByteWriter in file order and
 * ends with finish, which adds the check byte. Nothing in the file names its fields, so the order
 * and width of the writes must match what BlockFileReader reads. The name helpers work on text
 * alone and touch no folder.
 */
#include "pages/library/BlockFileWriter.h"

#include "core/EffectTypeInfo.h"
#include "pages/library/BlockFileReader.h"

namespace
{
    class ByteWriter
    {
    public:
        // The type of the argument sets the width in the file, so callers cast counts and
        // constants to the size the reader expects. The low byte goes first: (uint16_t) 5 becomes
        // 05 00.
        template <typename Int>
        void write (Int value)
        {
            for (size_t i = 0; i < sizeof (Int); ++i)
                appendByte (static_cast<uint8_t> ((uint64_t) value >> (8 * i)));
        }

        void writeBytes (const void* data, size_t size)
        {
            bytes.append (data, size);
        }

        void writeBlock (const juce::MemoryBlock& block)
        {
            write ((uint32_t) block.getSize());
            writeBytes (block.getData(), block.getSize());
        }

        /** A u32 length and one byte per character. */
        void writeString (const juce::String& text)
        {
            juce::MemoryBlock encoded;

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                // Codes up to 0xFF keep their value in a single byte, so the stored length equals
                // the number of characters and not the UTF-8 size.
                const auto b = c <= 0xFF ? static_cast<uint8_t> (c) : static_cast<uint8_t> ('?');
                encoded.append (&b, 1);
            }

            writeBlock (encoded);
        }

        // Call once, after the last field: the check byte covers what was written before it, and
        // the buffer is moved out of the writer.
        juce::MemoryBlock finish()
        {
            const auto check = BlockFileReader::computeCheckByte (bytes.getData(), bytes.getSize());
            appendByte (check);
            return std::move (bytes);
        }

    private:
        juce::MemoryBlock bytes;

        void appendByte (uint8_t b) { bytes.append (&b, 1); }
    };
} // namespace

bool BlockFileWriter::isSecondGenerationModel (uint16_t deviceId) noexcept
{
    switch (deviceId)
    {
        case 3: case 5: case 6: case 7: case 8: case 10: return true;
        default: return false;
    }
}

juce::MemoryBlock BlockFileWriter::encode (const BlockRecord& record)
{
    ByteWriter out;
    const bool version1 = isSecondGenerationModel (record.deviceId);

    out.write ((uint16_t) (version1 ? 1 : BlockFileReader::newestVersion));
    out.write (record.deviceId);
    out.write (record.firmwareMajor);
    out.write (record.firmwareMinor);
    out.writeBytes (record.uuid.getRawData(), 16);
    out.write (record.effectType);

    if (version1)
    {
        out.write ((uint32_t) 0);
        out.writeString (record.name);
        out.writeString (record.auxText);
        // This layout has room for one blob without a count, so only the first is stored; a record
        // with none gets a length of 0.
        out.writeBlock (record.dataBlobs.isEmpty() ? juce::MemoryBlock() : record.dataBlobs.getReference (0));
        out.write ((uint32_t) record.channelData.size());

        for (const auto& entry : record.channelData)
        {
            // Starts as 68 zeros, so 20 bytes of data leave 48 zeros behind them. The entry's
            // channel number is not stored.
            juce::MemoryBlock channel (68, true);
            channel.copyFrom (entry.data.getData(), 0, std::min ((size_t) 68, entry.data.getSize()));
            out.writeBytes (channel.getData(), channel.getSize());
        }

        return out.finish();
    }

    out.write ((uint32_t) (record.channelOnly != 0 ? 1 : 0));
    out.write (record.savedChannel);
    out.writeString (record.name);
    out.writeString (record.auxText);
    out.write ((uint32_t) record.dataBlobs.size());

    for (const auto& blob : record.dataBlobs)
        out.writeBlock (blob);

    out.write ((uint32_t) record.channelData.size());

    for (const auto& entry : record.channelData)
    {
        out.write (entry.reserved);
        out.write (entry.channel);
        out.writeBlock (entry.data);
    }

    out.write ((uint32_t) record.values.size());

    for (const auto value : record.values)
        out.write (value);

    return out.finish();
}

juce::String BlockFileWriter::getEffectTypeFolderName (uint32_t effectType)
{
    switch (effectType)
    {
        case 0: case 1: case 3: case 4: case 5: case 6: case 27: return {};
        default: break;
    }

    // Limited before the cast, since 0xFFFFFFFF would become -1 as an int.
    const auto* info = getEffectTypeRecord ((int) std::min (effectType, (uint32_t) numEffectTypes));

    if (info == nullptr || info->name == nullptr)
        return {};

    return juce::String::fromUTF8 (info->name).replace (" / ", "-");
}

juce::String BlockFileWriter::makeLegalFolderName (const juce::String& folder)
{
    auto legal = folder.removeCharacters ("\"#@,;:<>*^|?/\\").trim().substring (0, 1024);

    // Also true for empty text. Names such as ".." must not get through, as they would point to
    // the parent folder.
    if (legal.containsOnly ("."))
        return {};

    return legal;
}

juce::String BlockFileWriter::makeBaseFileName (const juce::String& name)
{
    const auto base = juce::File::createLegalFileName (name.trim());
    return base.isEmpty() ? juce::String ("unnamed") : base;
}

juce::String BlockFileWriter::formatTimeSuffix (juce::Time time)
{
    return time.formatted ("_%Y%m%d_%H%M%S");
}
