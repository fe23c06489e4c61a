/*
 * Checks the codec's byte-level work against hand-written byte lists, round trips and guard bytes:
 * frames with their checksum, integers and words cut into 7-bit groups, packed bit streams,
 * acknowledgements, and the cutting of a byte stream into messages. The helpers turn JUCE messages
 * and memory blocks into plain vectors, so results compare by value. Frames made by the codec's
 * own builder serve as input for the acknowledgement and splitter tests, so an error in framing
 * can make those fail too. Stream splitting runs in two steps, first an init that counts the
 * messages, then repeated calls that hand them out one by one.
 */
#include <gtest/gtest.h>

#include "comm/SysExCodec.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    // Copies the whole raw message, F0 and any F7 included, so that a failed comparison shows each
    // byte.
    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    // An empty block gives an empty vector, because begin and end are then the same pointer.
    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    Bytes concat (std::initializer_list<Bytes> parts)
    {
        Bytes all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    // Takes the model first, in the order the bytes appear in a frame, whereas buildFrame takes it
    // last. Swapping the two numbers would still compile, since both convert silently.
    Bytes frame (uint8_t model, int function, const Bytes& payload)
    {
        juce::MidiMessage message;
        SysExCodec::buildFrame (message, function, payload.data(), static_cast<int> (payload.size()), model);
        return bytesOf (message);
    }

    // The output has exactly bitStreamLength bytes, so a wrong length shows up here as a missing
    // or surplus group in the comparison.
    Bytes pack (const Bytes& in)
    {
        Bytes out (static_cast<size_t> (SysExCodec::bitStreamLength (static_cast<int> (in.size()))));
        SysExCodec::packBitStream (in.data(), static_cast<int> (in.size()), out.data());
        return out;
    }

    /** Every message the splitter yields, with its count. */
    struct SplitResult
    {
        std::vector<Bytes> messages;
        uint32_t messageCount = 0;
    };

    // Runs the splitter to its end. The count comes from init, before any message is taken, so a
    // test can hold it against the number of messages really handed out.
    SplitResult splitStream (const Bytes& stream, uint8_t model)
    {
        SysExStreamSplitter splitter;
        SplitResult result;

        // A refused stream gives the same empty result as one without messages, so the cases that
        // expect nothing don't tell the two apart.
        if (! SysExCodec::initStreamSplitter (splitter, stream.data(), stream.size(), model))
            return result;

        result.messageCount = splitter.messageCount;
        juce::MemoryBlock message;

        while (SysExCodec::nextStreamMessage (splitter, message))
        {
            result.messages.push_back (bytesOf (message));
            // nextStreamMessage appends to the block. Without this reset the second entry would
            // hold the first message followed by the second.
            message.reset();
        }

        return result;
    }

    // The array owns the blocks and deletes them on return, so their bytes are copied into vectors
    // first.
    std::vector<Bytes> cutIntoPieces (const Bytes& data, uint8_t function, uint8_t model)
    {
        juce::OwnedArray<juce::MemoryBlock> pieces;
        SysExCodec::splitMessages (data.data(), data.size(), function, model, pieces);

        std::vector<Bytes> result;

        for (auto* piece : pieces)
            result.push_back (bytesOf (*piece));

        return result;
    }
} // namespace

//==============================================================================
TEST (SysExCodec, framesCarryHeaderPayloadMaskedXorChecksumAndEnd)
{
    struct Case
    {
        uint8_t model;
        int function;
        Bytes payload;
        Bytes expected;
    };

    // The checksum is the XOR of everything before it, F0 included, with the top bit cleared. In
    // the first case F0 ^ 00 ^ 01 ^ 74 gives 85, ^ 12 gives 97, ^ 08 gives 9F, and 9F & 7F is 1F.
    // Leaving out F0 would give 6F instead.
    const Case cases[] = {
        {0x12, 0x08, {}, {0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x1F, 0xF7}},
        {0x12, 0x64, {0x01, 0x00}, {0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x01, 0x00, 0x72, 0xF7}},
        {0x7F, 0x00, {}, {0xF0, 0x00, 0x01, 0x74, 0x7F, 0x00, 0x7A, 0xF7}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (frame (c.model, c.function, c.payload), c.expected);
}

TEST (SysExCodec, aNullPayloadBuildsAnEmptyFrame)
{
    juce::MidiMessage message;
    // The length of 5 has to be ignored when the pointer is null, so the result equals a frame
    // built with no payload at all.
    SysExCodec::buildFrame (message, 0x08, nullptr, 5, 0x12);
    EXPECT_EQ (bytesOf (message), frame (0x12, 0x08, {}));
}

TEST (SysExCodec, groupsAreReadLowFirstAndOnlyWhenAllLieInsideTheMessage)
{
    // Nine bytes, so the last valid offset is 8. The single 01 among the 7F bytes makes the group
    // order visible: offset 1 with two groups gives FF low first, but would give 3F81 high first.
    const Bytes bytes{0xF0, 0x7F, 0x01, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7};
    const auto message = juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));

    struct Case
    {
        int offset;
        int count;
        uint32_t expected;
    };

    // A request that can't be met gives 0 as a whole, not a partial value. Six groups at offset 1
    // would still fit in the message, so that case shows the limit of five groups by itself. Five
    // groups at offset 5 would need byte 9, one past the end.
    const Case cases[] = {
        {1, 1, 0x7F},
        {1, 2, 0xFF},        // 7F, then 01 << 7
        {3, 5, 0xFFFFFFFFu}, // the fifth group gives only its low four bits
        {8, 1, 0x77},        // a group's top bit is ignored
        {0, 0, 0},
        {1, 6, 0},
        {5, 5, 0}, // the last group would lie beyond the message
        {-1, 2, 0},
        {9, 1, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (SysExCodec::decode7BitInt (message, c.offset, c.count), c.expected)
            << "offset " << c.offset << " count " << c.count;
}

TEST (SysExCodec, everyIntegerWidthRoundTripsThroughItsGroups)
{
    // The values sit on both sides of the 7, 14, 21 and 28 bit borders, where a bit moves into the
    // next group.
    const uint32_t values[] = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, 0x1FFFFF, 0x200000, 0x0FFFFFFF,
                               0x10000000, 0x3F000000, 0x80000001u, 0xFFFFFFFFu, 0xDEADBEEFu};

    for (int count = 1; count <= 5; ++count)
    {
        // Five groups hold 35 bits, more than the integer has, and shifting 1u by 35 would be
        // undefined, so that width gets the full mask. With two groups the mask is 0x3FFF, so
        // 0x4000 must come back as 0.
        const auto mask = count == 5 ? 0xFFFFFFFFu : (1u << (7 * count)) - 1u;

        for (const auto value : values)
        {
            uint8_t groups[5] = {};
            SysExCodec::encode7BitInt (value, groups, count);

            // A data byte with its top bit set would read as a MIDI status byte and break up the
            // message.
            for (int i = 0; i < count; ++i)
                EXPECT_LT (groups[i], 0x80);

            EXPECT_EQ (SysExCodec::decode7BitInt (groups, count, 0, count), value & mask)
                << "value " << value << " count " << count;
        }
    }
}

TEST (SysExCodec, aFloatOfOneHalfPacksAsFiveGroups)
{
    const auto half = 0.5f;
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number, which would give 0. One half is
    // 0x3F000000 as an IEEE single.
    std::memcpy (&bits, &half, sizeof (bits));

    uint8_t groups[5] = {};
    SysExCodec::encode7BitInt (bits, groups, 5);
    // Bits 0 to 20 are zero, which gives three empty groups. 0x3F000000 >> 21 is 0x1F8, whose low
    // seven bits are 78, and the top four bits are 3.
    EXPECT_EQ (Bytes (groups, groups + 5), (Bytes{0x00, 0x00, 0x00, 0x78, 0x03}));
}

TEST (SysExCodec, wordTriplesCarryBitsFourteenAndFifteenInTheThirdByte)
{
    const uint16_t words[] = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, 0xAA55, 0xFFFF};

    for (const auto word : words)
    {
        uint8_t triple[3] = {};
        SysExCodec::encodeWordTriple (word, triple);
        // For 0xAA55 the third byte is 2. The first two bytes carry the low fourteen bits and are
        // tested through the round trip below.
        EXPECT_EQ (triple[2], word >> 14);
        EXPECT_EQ (SysExCodec::decodeWordTriple (triple), word);
    }

    // The third byte has five bits too many here. They fall beyond bit 15 and must not disturb the
    // result.
    const uint8_t withHighBits[3] = {0x7F, 0x7F, 0x7F};
    EXPECT_EQ (SysExCodec::decodeWordTriple (withHighBits), 0xFFFF);
}

//==============================================================================
TEST (SysExCodec, bitStreamsMatchTheKnownPackings)
{
    // The stream runs from the highest bit down, unlike the integer groups. A5 is 1010 0101: the
    // first seven bits, 1010010, are 52, and the last 1 moves to the top of the next group,
    // 1000000, or 40. The unused low bits are zero.
    EXPECT_EQ (pack ({0xA5}), (Bytes{0x52, 0x40}));
    EXPECT_EQ (pack ({0x41, 0x42, 0x43}), (Bytes{0x20, 0x50, 0x48, 0x30}));
    EXPECT_EQ (pack (Bytes (7, 0xFF)), Bytes (8, 0x7F));
}

TEST (SysExCodec, bitStreamLengthsGrowByEightSevenths)
{
    // The length is bytes times 8 divided by 7, rounded up: 8 bytes are 64 bits and need 10
    // groups, since 9 hold just 63. A negative count gives 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {7, 8}, {8, 10}, {32, 37}, {1024, 1171}, {-1, 0}};

    for (const auto& [bytes, groups] : cases)
        EXPECT_EQ (SysExCodec::bitStreamLength (bytes), groups) << bytes << " bytes";
}

TEST (SysExCodec, bitStreamsOfEveryLengthUpToTheMaximumRoundTripWithinTheirBounds)
{
    // The fixed seed gives the same bytes on each run, so a failure at some length can be
    // repeated.
    std::mt19937 random (20240611);
    // Its top bit is set, so the guard can't be mistaken for a packed group.
    constexpr uint8_t guard = 0xEE;

    for (int n = 0; n <= SysExCodec::maxPayloadBytes; ++n)
    {
        Bytes data (static_cast<size_t> (n));

        for (auto& byte : data)
            byte = static_cast<uint8_t> (random());

        const auto groupCount = static_cast<size_t> (SysExCodec::bitStreamLength (n));
        // One byte more than the codec is told about, so that writing too far changes the guard
        // and not foreign memory.
        Bytes packed (groupCount + 1, guard);
        SysExCodec::packBitStream (data.data(), n, packed.data());

        ASSERT_EQ (packed.back(), guard) << "pack wrote past its groups for " << n << " bytes";

        for (size_t i = 0; i < groupCount; ++i)
            ASSERT_LT (packed[i], 0x80) << n << " bytes";

        Bytes unpacked (static_cast<size_t> (n) + 1, guard);
        SysExCodec::unpackBitStream (packed.data(), static_cast<int> (groupCount), unpacked.data(), n);

        ASSERT_EQ (unpacked.back(), guard) << "unpack wrote past its bytes for " << n << " bytes";
        // The guard has done its work and must go before the comparison, as data has no such byte.
        unpacked.pop_back();
        ASSERT_EQ (unpacked, data) << n << " bytes";
    }
}

TEST (SysExCodec, groupsMissingFromAShortStreamReadAsZero)
{
    const auto packed = pack ({0xFF, 0xFF, 0xFF});
    // Filled with a non-zero value, so the zero expected in the last byte shows that it was
    // written and not skipped.
    Bytes unpacked (3, 0xEE);
    SysExCodec::unpackBitStream (packed.data(), 2, unpacked.data(), 3);

    // Two groups hold fourteen bits: the first byte and six bits of the second.
    EXPECT_EQ (unpacked, (Bytes{0xFF, 0xFC, 0x00}));
}

//==============================================================================
TEST (SysExCodec, acknowledgementsGiveFunctionAndResultWhateverTheModel)
{
    struct Case
    {
        Bytes message;
        bool accepted;
        uint8_t function;
        uint8_t result;
    };

    // The eight-byte case has neither checksum nor F7 and is still accepted, as the function and
    // result in bytes 6 and 7 are all the parse needs. One byte less and it is refused. A refused
    // message leaves the fresh record at zero.
    const Case cases[] = {
        {frame (0x12, 0x64, {0x01, 0x00}), true, 0x01, 0x00},
        {frame (0x7F, 0x64, {0x00, 0x05}), true, 0x00, 0x05},
        {{0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x0C, 0x00}, true, 0x0C, 0x00},
        {{0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x0C}, false, 0, 0},
        {frame (0x12, 0x08, {0x01, 0x00}), false, 0, 0},
        {{0xF1, 0x00, 0x01, 0x74, 0x12, 0x64, 0x01, 0x00, 0x00, 0xF7}, false, 0, 0},
    };

    for (const auto& c : cases)
    {
        AckRecord ack;
        const auto message = juce::MidiMessage (c.message.data(), static_cast<int> (c.message.size()));
        EXPECT_EQ (SysExCodec::parseAck (message, ack), c.accepted);
        EXPECT_EQ (ack.function, c.function);
        EXPECT_EQ (ack.result, c.result);
    }
}

//==============================================================================
TEST (SysExCodec, theStreamSplitterYieldsEachCountedMessageWithoutStrayBytes)
{
    const auto a = frame (0x12, 0x77, {0x01, 0x02, 0x03});
    const auto b = frame (0x12, 0x78, {0x04});
    const auto other = frame (0x11, 0x78, {0x05});
    // Drops the checksum and F7, so the message has no end of its own and the next F0 has to close
    // it.
    const auto truncatedA = Bytes (a.begin(), a.end() - 2);
    const Bytes bareHeader{0xF0, 0x00, 0x01, 0x74, 0x12};
    const Bytes stray{0x00, 0x42, 0xF7};

    struct Case
    {
        const char* name;
        Bytes stream;
        uint8_t model;
        std::vector<Bytes> expected;
    };

    // A message runs from a matching header to its F7 or to the next F0, and bytes outside are
    // dropped. A header with nothing after it is neither yielded nor counted. modelAny still asks
    // for the F0 00 01 74 start, while modelAnyHeader takes any F0, such as the one before 7E.
    const Case cases[] = {
        {"back to back", concat ({a, b}), 0x12, {a, b}},
        {"stray bytes first", concat ({stray, a, b}), 0x12, {a, b}},
        {"a stray byte between", concat ({a, {0x33}, b}), 0x12, {a, b}},
        {"stray bytes after the last", concat ({a, stray}), 0x12, {a}},
        {"a bare header at the end", concat ({a, b, bareHeader}), 0x12, {a, b}},
        {"only a bare header", bareHeader, 0x12, {}},
        {"a header straight before another", concat ({bareHeader, a}), 0x12, {a}},
        {"two F0s in a row", {0xF0, 0xF0, 0x01, 0xF7}, SysExCodec::modelAnyHeader, {{0xF0, 0x01, 0xF7}}},
        {"a message cut short", concat ({truncatedA, b}), 0x12, {truncatedA, b}},
        {"a message of another model", concat ({a, other, b}), 0x12, {a, b}},
        {"any model", concat ({a, other}), SysExCodec::modelAny, {a, other}},
        {"any header", concat ({a, {0xF0, 0x7E, 0xF7}}), SysExCodec::modelAnyHeader, {a, {0xF0, 0x7E, 0xF7}}},
        {"no message", stray, 0x12, {}},
        {"empty", {}, 0x12, {}},
    };

    for (const auto& c : cases)
    {
        const auto result = splitStream (c.stream, c.model);
        EXPECT_EQ (result.messages, c.expected) << c.name;
        // The count from init must follow the same rules as the later calls, for example by
        // leaving out bare headers.
        EXPECT_EQ (result.messageCount, c.expected.size()) << c.name;
    }
}

TEST (SysExCodec, theStreamSplitterRefusesNullData)
{
    SysExStreamSplitter splitter;
    juce::MemoryBlock out;
    EXPECT_FALSE (SysExCodec::initStreamSplitter (splitter, nullptr, 10, 0x12));
    // A refused init must leave the splitter with nothing to give, so that calling on regardless
    // ends at once.
    EXPECT_FALSE (SysExCodec::nextStreamMessage (splitter, out));
    EXPECT_EQ (out.getSize(), 0u);
}

TEST (SysExCodec, theStreamSplitterAppendsToWhatTheCallerPassed)
{
    const auto a = frame (0x12, 0x08, {});
    SysExStreamSplitter splitter;
    ASSERT_TRUE (SysExCodec::initStreamSplitter (splitter, a.data(), a.size(), 0x12));

    juce::MemoryBlock out ("x", 1);
    ASSERT_TRUE (SysExCodec::nextStreamMessage (splitter, out));
    EXPECT_EQ (bytesOf (out), concat ({{'x'}, a}));
}

TEST (SysExCodec, splitMessagesCutsAtEveryHeaderOfTheFunction)
{
    const auto a = frame (0x12, 0x75, {0x01});
    const auto b = frame (0x12, 0x75, {0x02, 0x03});
    // Function 76 differs from the 75 the cuts look for, so in one case this frame is no place to
    // cut.
    const auto end = frame (0x12, 0x76, {});
    const Bytes junk{0x01, 0x02, 0xF7};

    struct Case
    {
        const char* name;
        Bytes data;
        uint8_t function;
        std::vector<Bytes> expected;
    };

    // Unlike the stream splitter, this keeps each byte: the pieces joined together give the input
    // again, with leading junk as a piece of its own. Function 255 matches any function, and a
    // bare header counts as a piece.
    const Case cases[] = {
        {"a header first", concat ({a, b}), 0x75, {a, b}},
        {"junk first", concat ({junk, a, b}), 0x75, {junk, a, b}},
        {"other functions travel with the piece before", concat ({a, end, b}), 0x75, {concat ({a, end}), b}},
        {"any function", concat ({a, end, b}), 255, {a, end, b}},
        {"no header", junk, 0x75, {junk}},
        {"a bare header", {0xF0, 0x00, 0x01, 0x74, 0x12, 0x75}, 0x75, {{0xF0, 0x00, 0x01, 0x74, 0x12, 0x75}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (cutIntoPieces (c.data, c.function, 0x12), c.expected) << c.name;

    juce::OwnedArray<juce::MemoryBlock> pieces;
    // Null data and a size of zero are tested apart, each with the other argument valid, and
    // neither may add a piece.
    SysExCodec::splitMessages (nullptr, 10, 0x75, 0x12, pieces);
    SysExCodec::splitMessages (a.data(), 0, 0x75, 0x12, pieces);
    EXPECT_TRUE (pieces.isEmpty());
}

TEST (SysExCodec, findBytesGivesTheFirstOccurrenceOrMinusOne)
{
    struct Case
    {
        Bytes buffer;
        Bytes pattern;
        int expected;
    };

    // In the fourth case three 1s match from index 0 before the fourth byte fails. The search must
    // then go on from index 1, as skipping the matched bytes would miss the result. An empty
    // pattern counts as not found.
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, {1, 2}, 0},
        {{1, 2, 3, 4, 5}, {4, 5}, 3},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{1, 1, 1, 1, 2}, {1, 1, 1, 2}, 1}, // a partial match restarts inside itself
        {{1, 2, 1, 2, 1, 3}, {1, 2, 1, 3}, 2},
        {{5, 1, 2, 5, 1, 2}, {1, 2}, 1},
        {{1, 2, 3}, {2, 4}, -1},
        {{1, 2}, {1, 2, 3}, -1},
        {{1, 2, 3}, {3, 4}, -1}, // a match cut off by the end
        {{}, {1}, -1},
        {{1, 2, 3}, {}, -1},
    };

    for (const auto& c : cases)
        EXPECT_EQ (SysExCodec::findBytes (c.buffer.data(), static_cast<int> (c.buffer.size()),
                                          c.pattern.data(), static_cast<int> (c.pattern.size())),
                   c.expected);

    const uint8_t pattern[] = {1};
    EXPECT_EQ (SysExCodec::findBytes (nullptr, 10, pattern, 1), -1);
    // Sizes are signed, so a negative one has to be caught before it serves as a loop bound or an
    // unsigned length.
    EXPECT_EQ (SysExCodec::findBytes (pattern, -1, pattern, 1), -1);
    EXPECT_EQ (SysExCodec::findBytes (pattern, 1, nullptr, 1), -1);
}
