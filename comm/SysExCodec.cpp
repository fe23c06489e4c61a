/*
 * Packs values into 7-bit groups, wraps payloads in SysEx frames, reads values back out of
 * messages, and cuts stored byte streams into messages. Stream reading has two steps that share
 * one SysExStreamSplitter: initStreamSplitter copies the data and sets the header to look for,
 * then repeated nextStreamMessage calls move the read position forward. Both find message starts
 * through findMessageStart, so the count and the messages agree. splitMessages works directly on
 * the caller's bytes with PatternSearch instead, and keeps the bytes between messages that the
 * splitter skips.
 */
#include "comm/SysExCodec.h"

#include <cstring>
#include <vector>

namespace SysExCodec
{
    std::atomic<uint8_t> currentModel{3};
}

namespace
{
    constexpr uint8_t sysExStart = 0xF0;
    constexpr uint8_t sysExEnd = 0xF7;
    // The largest size_t cannot be the index of a byte in a buffer, so it is free to mean no
    // match.
    constexpr size_t notFound = static_cast<size_t> (-1);

    /** Knuth-Morris-Pratt search for one pattern, reusable over many searches of the same pattern. */
    class PatternSearch
    {
    public:
        PatternSearch (const uint8_t* patternToFind, size_t patternLength)
            : pattern (patternToFind), length (patternLength), fallback (patternLength, 0)
        {
            size_t matched = 0;

            // Builds the fallback table by matching the pattern against itself. For 00 00 01 the
            // table is 0, 1, 0: after two matched zeros one zero still counts as matched, and
            // after 01 nothing does.
            for (size_t i = 1; i < length; ++i)
            {
                while (matched > 0 && pattern[i] != pattern[matched])
                    matched = fallback[matched - 1];

                if (pattern[i] == pattern[matched])
                    ++matched;

                fallback[i] = matched;
            }
        }

        /** The first position at or after start where the pattern lies wholly within buffer, or notFound. */
        size_t findIn (const uint8_t* buffer, size_t bufferLength, size_t start) const
        {
            // start is compared with bufferLength before the subtraction, because an unsigned
            // difference below zero would wrap to a huge length and pass the last test.
            if (buffer == nullptr || pattern == nullptr || length == 0 || start >= bufferLength || bufferLength - start < length)
                return notFound;

            size_t matched = 0;

            for (size_t i = start; i < bufferLength; ++i)
            {
                // On a mismatch only the pattern position falls back; i never moves backwards, so
                // the search stays linear. Looking for 00 00 01 in 00 00 00 01, the third zero
                // drops matched from 2 to 1 and raises it to 2 again, then 01 completes the match
                // and the result is 3 + 1 - 3 = 1.
                while (matched > 0 && buffer[i] != pattern[matched])
                    matched = fallback[matched - 1];

                if (buffer[i] == pattern[matched])
                    ++matched;

                if (matched == length)
                    return i + 1 - length;
            }

            return notFound;
        }

    private:
        // Only the pointer is kept, so the pattern bytes must outlive the search object.
        const uint8_t* pattern;
        size_t length;
        // Entry i is the length of the longest proper prefix of the pattern that also ends at
        // pattern[i].
        std::vector<size_t> fallback;
    };

    bool headerMatchesAt (const SysExStreamSplitter& splitter, size_t position)
    {
        const auto size = splitter.data.getSize();
        const auto headerLength = static_cast<size_t> (splitter.headerLength);

        // A header that would run past the end counts as no match, which keeps memcmp within the
        // data. Testing position first stops the unsigned subtraction from wrapping.
        if (position > size || size - position < headerLength)
            return false;

        return std::memcmp (static_cast<const uint8_t*> (splitter.data.getData()) + position,
                            splitter.header, headerLength) == 0;
    }

    /**
        The first position at or after from where a message starts: a header with at least one byte
        after it that does not begin another header (such an empty message carries nothing to send).
    */
    size_t findMessageStart (const SysExStreamSplitter& splitter, size_t from)
    {
        const auto size = splitter.data.getSize();
        const auto headerLength = static_cast<size_t> (splitter.headerLength);
        const auto* bytes = static_cast<const uint8_t*> (splitter.data.getData());

        // The strict comparison demands one byte after the header. With 10 bytes and a 5-byte
        // header the last possible start is 4, and memchr is given exactly positions 0 to 4 when
        // from is 0. A header length of 0, as in a splitter that was never initialised, finds
        // nothing.
        for (auto position = from; headerLength > 0 && position + headerLength < size;)
        {
            // Every header begins with the start byte: go straight to the next one instead of
            // comparing a header at every byte (most of a large file's parse before).
            const auto* next = static_cast<const uint8_t*> (std::memchr (bytes + position, splitter.header[0], size - headerLength - position));

            if (next == nullptr)
                return notFound;

            position = static_cast<size_t> (next - bytes);

            // A false start byte is passed by one step. An empty header is passed by its full
            // length, which lands on the header behind it, so that one is tested next.
            if (! headerMatchesAt (splitter, position))
                ++position;
            else if (headerMatchesAt (splitter, position + headerLength))
                position += headerLength;
            else
                return position;
        }

        return notFound;
    }
} // namespace

//==============================================================================
void SysExCodec::buildFrame (juce::MidiMessage& out, int function, const uint8_t* payload, int length, uint8_t model)
{
    // A null payload carries nothing, whatever length says.
    if (payload == nullptr || length < 0)
        length = 0;

    // The 8 extra bytes are the six before the payload, the checksum and F7. A payload of 2 bytes
    // gives 10, with the checksum at index 8 and F7 at index 9.
    std::vector<uint8_t> frame (static_cast<size_t> (length) + 8, 0);
    frame[0] = sysExStart;
    frame[1] = manufacturerId[0];
    frame[2] = manufacturerId[1];
    frame[3] = manufacturerId[2];

    // Masking keeps a wrong argument from ending the message early or starting another one.
    frame[4] = static_cast<uint8_t> (model & 0x7F);
    frame[5] = static_cast<uint8_t> (function & 0x7F);

    for (int i = 0; i < length; ++i)
    {
        jassert (payload[i] < 0x80); // callers pack their values into 7-bit groups first
        frame[static_cast<size_t> (6 + i)] = static_cast<uint8_t> (payload[i] & 0x7F);
    }

    // The checksum covers everything written so far, F0 included, so it has to come after the
    // payload loop. Model 3 and function 0x46 without a payload XOR to 0xC0, which the mask turns
    // into 0x40.
    frame[static_cast<size_t> (6 + length)] = checksum (frame.data(), 6 + length);
    frame[static_cast<size_t> (7 + length)] = sysExEnd;

    assignMessage (out, juce::MidiMessage (frame.data(), static_cast<int> (frame.size()), 0.0));
}

void SysExCodec::assignMessage (juce::MidiMessage& target, const juce::MidiMessage& source)
{
    // source is a const reference, so this picks copy assignment even when the caller passes a
    // temporary, as buildFrame does.
    target = source;
}

uint8_t SysExCodec::checksum (const uint8_t* bytes, int count) noexcept
{
    if (bytes == nullptr)
        return 0;

    uint8_t sum = 0;

    for (int i = 0; i < count; ++i)
        sum = static_cast<uint8_t> (sum ^ bytes[i]);

    return static_cast<uint8_t> (sum & 0x7F);
}

//==============================================================================
uint32_t SysExCodec::decode7BitInt (const juce::MidiMessage& message, int offset, int count)
{
    return decode7BitInt (message.getRawData(), message.getRawDataSize(), offset, count);
}

uint32_t SysExCodec::decode7BitInt (const uint8_t* bytes, int size, int offset, int count) noexcept
{
    // The range test subtracts count from size because offset + count could overflow an int. count
    // and size are already checked at that point, so the subtraction cannot.
    if (bytes == nullptr || count < 1 || count > 5 || offset < 0 || size < 0 || offset > size - count)
        return 0;

    uint32_t value = 0;

    // The fifth group's bits above bit 3 fall beyond 32 bits and are dropped by the shift.
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint32_t> (bytes[offset + i] & 0x7F) << (7 * i);

    return value;
}

void SysExCodec::encode7BitInt (uint32_t value, uint8_t* out, int count) noexcept
{
    if (out == nullptr)
        return;

    // The loop stops at five groups because a sixth would shift a 32-bit value by 35, which is
    // undefined. The value 261 with count 2 becomes 05 02, and decode7BitInt restores it as 5 + (2
    // << 7).
    for (int i = 0; i < count && i < 5; ++i)
        out[i] = static_cast<uint8_t> ((value >> (7 * i)) & 0x7F);
}

void SysExCodec::encodeWordTriple (uint16_t word, uint8_t* out) noexcept
{
    if (out == nullptr)
        return;

    out[0] = static_cast<uint8_t> (word & 0x7F);
    out[1] = static_cast<uint8_t> ((word >> 7) & 0x7F);
    // A 16-bit word has just two bits left here, so the byte is at most 3 and needs no mask:
    // 0xFFFF becomes 7F 7F 03.
    out[2] = static_cast<uint8_t> (word >> 14);
}

uint16_t SysExCodec::decodeWordTriple (const uint8_t* in) noexcept
{
    if (in == nullptr)
        return 0;

    // The third byte is shifted unmasked: bits beyond the word's 16 are dropped.
    return static_cast<uint16_t> ((in[0] & 0x7F) | ((in[1] & 0x7F) << 7) | (in[2] << 14));
}

//==============================================================================
void SysExCodec::packBitStream (const uint8_t* in, int n, uint8_t* out) noexcept
{
    if (in == nullptr || out == nullptr || n <= 0)
        return;

    uint32_t pending = 0;
    int pendingBits = 0;
    int written = 0;

    for (int i = 0; i < n; ++i)
    {
        pending = (pending << 8) | in[i];
        pendingBits += 8;

        // Up to 6 bits can be left from the byte before, so one input byte may complete two
        // groups. FF 01 gives 7F, then 40, and leaves the two bits 01, which are moved to the top
        // of a last group as 20.
        while (pendingBits >= 7)
        {
            pendingBits -= 7;
            out[written++] = static_cast<uint8_t> ((pending >> pendingBits) & 0x7F);
        }

        pending &= (1u << pendingBits) - 1u;
    }

    if (pendingBits > 0)
        out[written] = static_cast<uint8_t> ((pending << (7 - pendingBits)) & 0x7F);
}

void SysExCodec::unpackBitStream (const uint8_t* in, int available, uint8_t* out, int n) noexcept
{
    if (out == nullptr || n <= 0)
        return;

    if (in == nullptr || available < 0)
        available = 0;

    uint32_t pending = 0;
    int pendingBits = 0;
    int group = 0;

    for (int i = 0; i < n; ++i)
    {
        // Collects groups until a whole byte is pending. From 7F 40 20, the first two groups give
        // FF with 6 zero bits left, and the third gives 01; the 5 bits still pending at the end
        // are padding.
        while (pendingBits < 8)
        {
            const uint32_t bits = group < available ? (in[group] & 0x7Fu) : 0u;
            ++group;
            pending = (pending << 7) | bits;
            pendingBits += 7;
        }

        pendingBits -= 8;
        out[i] = static_cast<uint8_t> (pending >> pendingBits);
        pending &= (1u << pendingBits) - 1u;
    }
}

//==============================================================================
bool SysExCodec::parseAck (const juce::MidiMessage& message, AckRecord& out)
{
    const auto* bytes = message.getRawData();

    // The size is tested before any byte is indexed. out stays unchanged when this returns false.
    if (bytes == nullptr || message.getRawDataSize() < 8 || bytes[0] != sysExStart || bytes[5] != functionAck)
        return false;

    out.function = bytes[6];
    out.result = bytes[7];
    return true;
}

//==============================================================================
bool SysExCodec::initStreamSplitter (SysExStreamSplitter& splitter, const void* data, size_t size, uint8_t model)
{
    if (data == nullptr)
        return false;

    splitter.header[0] = sysExStart;
    splitter.header[1] = manufacturerId[0];
    splitter.header[2] = manufacturerId[1];
    splitter.header[3] = manufacturerId[2];
    splitter.header[4] = model;
    // A wildcard works by shortening the comparison: 1 byte leaves F0 alone, 4 bytes leave out the
    // model. The wildcard value still stored in header[4] is then never compared.
    splitter.headerLength = model == modelAnyHeader ? 1 : (model == modelAny ? 4 : 5);

    splitter.data.replaceAll (data, size);
    // The counting walk resumes right after each header, not after each message. That comes to the
    // same total because nextStreamMessage never reads a message past the next header.
    splitter.messageCount = 0;
    splitter.readPosition = 0;

    // The same walk as nextStreamMessage makes, so that the count is the number of messages it yields.
    for (auto start = findMessageStart (splitter, 0); start != notFound;
         start = findMessageStart (splitter, start + static_cast<size_t> (splitter.headerLength)))
        ++splitter.messageCount;

    return true;
}

bool SysExCodec::nextStreamMessage (SysExStreamSplitter& splitter, juce::MemoryBlock& out)
{
    const auto size = splitter.data.getSize();
    const auto headerLength = static_cast<size_t> (splitter.headerLength);

    if (size == 0 || headerLength == 0 || splitter.readPosition >= size)
        return false;

    const auto start = findMessageStart (splitter, splitter.readPosition);

    if (start == notFound)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (splitter.data.getData());
    // end is the index of the last byte that belongs to the message. It keeps this value when
    // neither an F7 nor another header follows.
    size_t end = size - 1;

    // Stored SysEx carries no F7 inside a message, so the first F7 ends it. Stray bytes after it
    // would otherwise reach the unit inside the message; a message cut short ends before the next header.
    for (size_t position = start + headerLength; position < size; ++position)
    {
        if (bytes[position] == sysExEnd)
        {
            end = position;
            break;
        }

        // findMessageStart has ruled out a header straight after this one, so at least one byte
        // lies between them and position - 1 stays inside the message.
        if (bytes[position] == splitter.header[0] && headerMatchesAt (splitter, position))
        {
            end = position - 1;
            break;
        }
    }

    out.append (bytes + start, end + 1 - start);
    // Reading resumes just past the message. With a model of 255, F0 01 F7 09 F0 02 yields F0 01
    // F7, moves to position 3, skips 09, and then yields F0 02.
    splitter.readPosition = static_cast<uint32_t> (end + 1);
    return true;
}

//==============================================================================
void SysExCodec::splitMessages (const void* data, size_t size, uint8_t function, uint8_t model,
                                juce::OwnedArray<juce::MemoryBlock>& pieces, int maxPieces)
{
    if (data == nullptr || size == 0 || maxPieces <= 0)
        return;

    int added = 0;

    const uint8_t header[6] = {sysExStart, manufacturerId[0], manufacturerId[1], manufacturerId[2], model, function};
    // A function of 255 drops the sixth byte from the comparison. The model has no wildcard here:
    // 254 and 255 are matched as plain byte values.
    const size_t headerLength = function == 255 ? 5 : 6;
    const PatternSearch search (header, headerLength);
    const auto* bytes = static_cast<const uint8_t*> (data);

    size_t pieceStart = 0;

    for (auto found = search.findIn (bytes, size, 0); found != notFound;
         found = search.findIn (bytes, size, found + headerLength))
    {
        // A header at position 0 closes no piece. With headers at 3 and 12 in 20 bytes, the pieces
        // are bytes 0 to 2, 3 to 11 and, after the loop, 12 to 19.
        if (found > pieceStart)
        {
            pieces.add (new juce::MemoryBlock (bytes + pieceStart, found - pieceStart));
            pieceStart = found;

            if (++added == maxPieces)
                return;
        }
    }

    // The limit needs no test here, since reaching it returns from inside the loop.
    if (size > pieceStart)
        pieces.add (new juce::MemoryBlock (bytes + pieceStart, size - pieceStart));
}

int SysExCodec::findBytes (const uint8_t* buffer, int bufferLength, const uint8_t* pattern, int patternLength)
{
    // Null has to be refused before the search is built, because the PatternSearch constructor
    // already reads the pattern.
    if (buffer == nullptr || pattern == nullptr || bufferLength <= 0 || patternLength <= 0)
        return -1;

    const PatternSearch search (pattern, static_cast<size_t> (patternLength));
    const auto found = search.findIn (buffer, static_cast<size_t> (bufferLength), 0);
    return found == notFound ? -1 : static_cast<int> (found);
}
