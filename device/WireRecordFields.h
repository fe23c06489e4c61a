#pragma once

#include "comm/ParamCodec.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

/**
    Reading and writing the fields of the unit's fixed wire records (little-endian numbers and
    fixed-width 8-bit texts) at constant offsets. The offsets and sizes are checked at compile
    time against the record's size, so no field access can leave the record. Any thread.
*/
namespace WireRecordFields
{
    /**
        Copies a record's bytes from the start of an unpacked payload. Returns false, leaving the
        record as it was, when there is no data or fewer bytes than the record holds: a short record
        would read as zero fields of a real one, so it is refused rather than padded. Bytes beyond
        the record are not its own and are left.
    */
    template <size_t recordSize>
    bool copyFromPayload (std::array<uint8_t, recordSize>& bytes, const uint8_t* data, size_t size) noexcept
    {
        if (data == nullptr || size < recordSize)
            return false;

        std::memcpy (bytes.data(), data, recordSize);
        return true;
    }

    /**
        The record a parsed reply half carries, through Record::fromPayload: nothing when the unit
        reported an error (a non-zero flag), when the length does not fit the half's payload, or
        when fromPayload refuses the payload.
    */
    template <typename Record>
    std::optional<Record> recordFromReply (const ParamMessageHalf& reply)
    {
        if (reply.flag != 0 || reply.length > (uint32_t) sizeof (reply.payload))
            return std::nullopt;

        return Record::fromPayload (reply.payload, (size_t) reply.length);
    }

    template <int offset, size_t recordSize>
    uint32_t readU32 (const std::array<uint8_t, recordSize>& bytes) noexcept
    {
        static_assert (offset >= 0 && (size_t) offset + 4 <= recordSize, "field lies inside the record");
        return juce::ByteOrder::littleEndianInt (bytes.data() + offset);
    }

    template <int offset, size_t recordSize>
    void writeU32 (std::array<uint8_t, recordSize>& bytes, uint32_t value) noexcept
    {
        static_assert (offset >= 0 && (size_t) offset + 4 <= recordSize, "field lies inside the record");

        for (size_t i = 0; i < 4; ++i)
            bytes[(size_t) offset + i] = (uint8_t) (value >> (8 * i));
    }

    template <int offset, size_t recordSize>
    float readF32 (const std::array<uint8_t, recordSize>& bytes) noexcept
    {
        const auto bits = readU32<offset> (bytes);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    template <int offset, size_t recordSize>
    void writeF32 (std::array<uint8_t, recordSize>& bytes, float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        writeU32<offset> (bytes, bits);
    }

    /**
        The text of a field of fieldSize bytes: up to its first 0 byte or its end, whichever comes
        first, with every byte of 0x80 or above shown as a blank. Trailing blanks are kept.
    */
    inline juce::String readText (const uint8_t* field, int fieldSize)
    {
        juce::String text;
        text.preallocateBytes ((size_t) fieldSize + 1);

        for (int i = 0; i < fieldSize && field[i] != 0; ++i)
            text += juce::String::charToString (field[i] < 0x80 ? (juce::juce_wchar) field[i] : (juce::juce_wchar) ' ');

        return text;
    }

    /**
        Writes a text into a field of fieldSize bytes: at most maxCharacters characters, each
        outside 7-bit ASCII written as a blank, the rest of the field filled with the padding byte.
    */
    inline void writeText (uint8_t* field, int fieldSize, int maxCharacters, const juce::String& text, uint8_t padding)
    {
        std::memset (field, padding, (size_t) fieldSize);

        auto characters = text.getCharPointer();

        for (int i = 0; i < juce::jmin (fieldSize, maxCharacters) && ! characters.isEmpty(); ++i)
        {
            const auto character = characters.getAndAdvance();
            field[i] = character < 0x80 ? (uint8_t) character : (uint8_t) ' ';
        }
    }
}
