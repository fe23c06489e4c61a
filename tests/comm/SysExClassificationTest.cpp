/*
 * Checks how SysExCodec sorts a buffer of joined SysEx messages into a kind, and how it splits
 * such a buffer into preset and cabinet items. Small builders frame single messages and join them
 * into streams, so that a test can describe its input mostly by function bytes. classifySysExData
 * returns a number that depends on which messages occur and how headers and ends pair up.
 * splitCollection fills a header and appends one memory block per item to the caller's list, or
 * returns false and leaves that list as it was.
 */
#include <gtest/gtest.h>

#include "comm/SysExClassification.h"

#include <iterator>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    /** A payload that parses for the function: data messages announce as many words as they hold. */
    Bytes defaultPayload (uint8_t function)
    {
        // The count leads in two 7-bit groups, low group first. A 16-bit word takes three groups
        // and a 32-bit word five, so the payloads are 2 + 2 * 3 = 8 and 2 + 5 = 7 bytes long.
        // splitCollection refuses a data message that holds fewer words than it announces, so
        // change count and words together.
        if (function == 0x78)
            return { 0x02, 0x00, 0x01, 0x02, 0x00, 0x03, 0x04, 0x00 }; // two 16-bit words

        if (function == 0x7B)
            return { 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00 }; // one 32-bit word

        return { 0x01, 0x02, 0x03 };
    }

    Bytes message (uint8_t model, uint8_t function, const Bytes& payload)
    {
        juce::MidiMessage m;
        SysExCodec::buildFrame (m, function, payload.data(), static_cast<int> (payload.size()), model);
        // The two pointers select the vector's range constructor, which copies the bytes before m
        // and its buffer go out of scope.
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    Bytes join (const std::vector<Bytes>& parts)
    {
        Bytes all;

        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());

        return all;
    }

    Bytes message (uint8_t model, uint8_t function)
    {
        return message (model, function, defaultPayload (function));
    }

    /** Messages of one model, one per function, each with a small payload. */
    Bytes stream (uint8_t model, const Bytes& functions)
    {
        std::vector<Bytes> parts;

        for (auto f : functions)
            parts.push_back (message (model, f));

        return join (parts);
    }

    // The first payload byte of 0x77 is the bank, which can change the kind. The header announces
    // 8 * 128 = 1024 words while the data messages hold two each; the tests still get a whole
    // preset, so neither function compares that total with the data.
    Bytes preset (uint8_t model, uint8_t bank = 0)
    {
        return join ({ message (model, 0x77, { bank, 0x05, 0x00, 0x08, 0x00 }), message (model, 0x78), message (model, 0x78), message (model, 0x79) });
    }
    Bytes cabinet (uint8_t model)
    {
        return stream (model, { 0x7A, 0x7B, 0x7C });
    }
    // The two payload bytes come back from splitCollection as the first and second fields of
    // CollectionHeader.
    Bytes collectionStart (uint8_t model, uint8_t cabinets)
    {
        return message (model, 0x46, { cabinets, 0x00 });
    }

    int classify (const Bytes& data)
    {
        return SysExCodec::classifySysExData (data.data(), data.size());
    }

    // MemoryBlock copies the bytes and compares by size and content, so an item equals its
    // expected block only if it is the same byte for byte.
    juce::MemoryBlock block (const Bytes& data)
    {
        return { data.data(), data.size() };
    }
} // namespace

//==============================================================================
TEST (SysExClassification, eachKindIsToldFromTheFunctionsOfItsMessages)
{
    struct Case
    {
        const char* what;
        Bytes data;
        // Plain numbers are used here instead of the named constants, so renumbering the kinds
        // makes this table fail.
        int kind;
    };

    // Several rows turn on the model or on pairing. Bank 6 gives 5 for models 6 and 7 but 3 for
    // models 3 and 8; bank 3 gives 5 for model 3 but 3 for model 18. A 0x7A header may pair with a
    // 0x5C end, yet the numbers must agree: two headers and one end give 0. A 0x61 outranks the
    // preset beside it, and a second 0x46 turns 6 into 7 even with one preset. Firmware tolerates
    // a cabinet end but not a cabinet header.
    const Case cases[] = {
        { "one preset", preset (18), 3 },
        { "one preset followed by a cabinet", join ({ preset (18), cabinet (18) }), 0 },
        { "a preset header without its end", stream (18, { 0x77, 0x78 }), 0 },
        { "two presets", join ({ preset (18), preset (18) }), 4 },
        { "one cabinet", cabinet (18), 1 },
        { "one large cabinet", stream (18, { 0x5A, 0x5B, 0x5B, 0x5C }), 1 },
        { "a cabinet header of one size and an end of the other", stream (18, { 0x7A, 0x7B, 0x5C }), 1 },
        { "four cabinets", join ({ cabinet (18), cabinet (18), cabinet (18), stream (18, { 0x5A, 0x5C }) }), 2 },
        { "cabinet headers and ends that do not pair", stream (18, { 0x7A, 0x7A, 0x7C }), 0 },
        { "a 0x61 message", join ({ preset (18), message (18, 0x61) }), 5 },
        { "a model 3 preset of bank 3", preset (3, 3), 5 },
        { "a model 3 preset of bank 6", preset (3, 6), 3 },
        { "a model 6 preset of bank 6", preset (6, 6), 5 },
        { "a model 7 preset of bank 6", preset (7, 6), 5 },
        { "a model 8 preset of bank 6", preset (8, 6), 3 },
        { "an Ostra preset of bank 3", preset (18, 3), 3 },
        { "a preset after a 0x46", join ({ collectionStart (18, 0), preset (18) }), 6 },
        { "a preset and two cabinets after a 0x46", join ({ collectionStart (18, 3), preset (18), cabinet (18), cabinet (18) }), 6 },
        { "two presets with cabinets", join ({ collectionStart (18, 1), preset (18), cabinet (18), collectionStart (18, 0), preset (18) }), 7 },
        { "two 0x46 and one preset", join ({ collectionStart (18, 0), collectionStart (18, 0), preset (18) }), 7 },
        { "a 0x46 alone", collectionStart (18, 0), 0 },
        { "firmware", stream (18, { 0x7F, 0x7E, 0x7E, 0x7D }), 8 },
        { "firmware with a cabinet end", stream (18, { 0x7F, 0x7E, 0x7C, 0x7D }), 8 },
        { "two firmware starts", stream (18, { 0x7F, 0x7F, 0x7D }), 0 },
        { "firmware with a cabinet header", stream (18, { 0x7F, 0x7A, 0x7D }), 0 },
        { "only acknowledgements", stream (18, { 0x64, 0x64 }), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classify (c.data), c.kind) << c.what;
}

TEST (SysExClassification, aFileOf128PresetsIsABank)
{
    // The presets are identical copies, so their number alone makes the difference: two of them
    // are kind 4 in the table above, 128 are a bank.
    std::vector<Bytes> presets (128, preset (18));
    EXPECT_EQ (classify (join (presets)), SysExCodec::kindPresetBank);
}

TEST (SysExClassification, dataThatDoesNotStartWithAMessageIsUnrecognised)
{
    struct Case
    {
        const char* what;
        Bytes data;
    };

    // A valid preset later in the buffer does not rescue a bad start, because no search for a
    // first message takes place. In the last row the model byte 0xFE has its top bit set, which
    // MIDI reserves for status bytes.
    const Case cases[] = {
        { "nothing", {} },
        { "five bytes of a header", { 0xF0, 0x00, 0x01, 0x74, 0x12 } },
        { "a stray byte before a preset", join ({ Bytes{ 0x00 }, preset (18) }) },
        { "another maker's message", join ({ Bytes{ 0xF0, 0x00, 0x01, 0x75, 0x12, 0x77, 0xF7 }, preset (18) }) },
        { "a model byte that cannot be on the wire", { 0xF0, 0x00, 0x01, 0x74, 0xFE, 0x77, 0x00, 0xF7, 0xF0, 0x00, 0x01, 0x74, 0x12, 0x79, 0x00, 0xF7 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classify (c.data), SysExCodec::kindUnrecognised) << c.what;

    // The length claims 100 bytes, so the pointer itself has to be tested before anything is read.
    EXPECT_EQ (SysExCodec::classifySysExData (nullptr, 100), SysExCodec::kindUnrecognised);
}

TEST (SysExClassification, onlyMessagesOfTheFirstModelAreCounted)
{
    // The model 17 end is not a message of this stream: it travels inside the model 18 data message.
    EXPECT_EQ (classify (join ({ stream (18, { 0x77, 0x78 }), stream (17, { 0x79 }) })), SysExCodec::kindUnrecognised);
    // Counted together, these messages would show two headers and two ends, the pattern of two
    // presets. The result stays a single preset because the model 17 pair is ignored.
    EXPECT_EQ (classify (join ({ preset (18), stream (17, { 0x77, 0x79 }) })), SysExCodec::kindSinglePreset);
}

TEST (SysExClassification, trailingBytesAndABareHeaderDoNotChangeTheKind)
{
    EXPECT_EQ (classify (join ({ preset (18), Bytes{ 0x00, 0x13, 0x7F } })), SysExCodec::kindSinglePreset);
    // This tail has the right manufacturer and model but stops before the function byte, so there
    // is no function to count and none may be read past the end.
    EXPECT_EQ (classify (join ({ preset (18), Bytes{ 0xF0, 0x00, 0x01, 0x74, 0x12 } })), SysExCodec::kindSinglePreset);
}

TEST (SysExClassification, arbitraryBytesAfterAValidStartAreClassifiedWithoutFault)
{
    // The fixed seed makes each run produce the same 500 buffers, so a failure can be repeated.
    juce::Random random (1234);

    for (int round = 0; round < 500; ++round)
    {
        auto data = preset (18);
        const int extra = random.nextInt (300);

        for (int i = 0; i < extra; ++i)
        {
            // Mostly header bytes and function bytes, so that messages keep appearing.
            static constexpr uint8_t alphabet[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x46, 0x77, 0x79, 0x7A, 0x7C, 0x7D, 0x7F, 0x61, 0xF7 };
            // About half of the bytes come from the alphabet. Uniform random bytes would rarely
            // form another message header, and the parsing after the first preset would hardly be
            // exercised.
            data.push_back (random.nextBool() ? alphabet[random.nextInt (static_cast<int> (std::size (alphabet)))]
                                              : static_cast<uint8_t> (random.nextInt (256)));
        }

        // nextInt excludes its limit, so the + 1 lets the full length occur as well as 0. The cut
        // may fall inside the leading preset, which also covers truncated and empty input.
        data.resize (static_cast<size_t> (random.nextInt (static_cast<int> (data.size()) + 1)));
        const int kind = classify (data);
        EXPECT_GE (kind, 0);
        EXPECT_LE (kind, 8);

        CollectionHeader header;
        juce::OwnedArray<juce::MemoryBlock> items;
        // The result is left unchecked, as either answer is possible for such data; the call only
        // has to return without reading out of bounds.
        SysExCodec::splitCollection (data.data(), data.size(), 18, header, items);
    }
}

//==============================================================================
TEST (SysExClassification, aCollectionOfOnePresetAndTwoCabinetsSplitsIntoThreeItems)
{
    const auto first = preset (18);
    const auto second = cabinet (18);
    // Two data messages in this cabinet show that an item runs from its header to its end and is
    // not split at each data message.
    const auto third = stream (18, { 0x7A, 0x7B, 0x7B, 0x7C });
    const auto data = join ({ collectionStart (18, 0x05), first, second, third });

    CollectionHeader header;
    juce::OwnedArray<juce::MemoryBlock> items;
    ASSERT_TRUE (SysExCodec::splitCollection (data.data(), data.size(), 18, header, items));
    EXPECT_EQ (header.first, 0x05);
    EXPECT_EQ (header.second, 0x00);
    ASSERT_EQ (items.size(), 3);
    EXPECT_EQ (*items[0], block (first));
    EXPECT_EQ (*items[1], block (second));
    EXPECT_EQ (*items[2], block (third));
}

TEST (SysExClassification, severalPresetsWithCabinetsSplitIntoOneItemEach)
{
    const auto data = join ({ collectionStart (18, 1), preset (18), cabinet (18), collectionStart (18, 0x7F), preset (18, 1) });

    CollectionHeader header;
    juce::OwnedArray<juce::MemoryBlock> items;
    ASSERT_TRUE (SysExCodec::splitCollection (data.data(), data.size(), 18, header, items));
    // Each 0x46 replaces the header read before it, so the caller sees 0x7F from the second and
    // not 1 from the first. Neither 0x46 becomes an item, which leaves preset, cabinet and preset.
    EXPECT_EQ (header.first, 0x7F);
    ASSERT_EQ (items.size(), 3);
    EXPECT_EQ (*items[2], block (preset (18, 1)));
}

TEST (SysExClassification, splitCollectionAppendsToTheListItIsGiven)
{
    const auto data = join ({ collectionStart (18, 0), preset (18) });
    CollectionHeader header;
    juce::OwnedArray<juce::MemoryBlock> items;
    // This four-byte block stands for an entry from earlier work. A caller that wants only the new
    // items has to empty the list before the call.
    items.add (new juce::MemoryBlock (4, true));

    ASSERT_TRUE (SysExCodec::splitCollection (data.data(), data.size(), 18, header, items));
    ASSERT_EQ (items.size(), 2);
    EXPECT_EQ (items[0]->getSize(), 4u);
}

TEST (SysExClassification, splitCollectionFailsWithoutAddingAnything)
{
    struct Case
    {
        const char* what;
        Bytes data;
    };

    // In some rows a complete preset precedes the fault, and it must not reach the list either.
    // The last two rows break the word count in different ways: the 0x78 message announces 3 words
    // and holds one, and the 0x7B message announces 1 + 2 * 128 = 257 where a message carries at
    // most 256.
    const Case cases[] = {
        { "bytes before the first message", join ({ Bytes{ 0x11, 0x22 }, collectionStart (18, 0), preset (18) }) },
        { "an acknowledgement among the messages", join ({ collectionStart (18, 0), preset (18), message (18, 0x64, { 0x7A, 0x00 }), cabinet (18) }) },
        { "a function no collection holds", join ({ collectionStart (18, 0), preset (18), message (18, 0x01) }) },
        { "messages of another model only", join ({ collectionStart (17, 0), preset (17) }) },
        { "a message too short to have a function", join ({ Bytes{ 0xF0, 0x00, 0x01, 0x74, 0x12 }, preset (18) }) },
        { "a data message announcing more words than it holds", join ({ collectionStart (18, 0), message (18, 0x77), message (18, 0x78, { 0x03, 0x00, 0x01, 0x02, 0x00 }), message (18, 0x79) }) },
        { "a cabinet data message announcing more than one message carries", join ({ message (18, 0x7A), message (18, 0x7B, { 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x00 }), message (18, 0x7C) }) },
    };

    for (const auto& c : cases)
    {
        CollectionHeader header;
        juce::OwnedArray<juce::MemoryBlock> items;
        // An entry already present makes both mistakes visible: a size above 1 means a partial
        // result was added, and 0 means the list was cleared on failure.
        items.add (new juce::MemoryBlock (4, true));
        EXPECT_FALSE (SysExCodec::splitCollection (c.data.data(), c.data.size(), 18, header, items)) << c.what;
        EXPECT_EQ (items.size(), 1) << c.what;
    }
}

TEST (SysExClassification, messagesWithoutAnOpenItemOfTheirFamilyAreDropped)
{
    struct Case
    {
        const char* what;
        Bytes data;
        std::vector<Bytes> items;
    };

    // Stray messages are skipped without failing the split. In the third row the second 0x46
    // closes the open preset, so the later 0x78 and 0x79 belong to nothing, and the item is still
    // delivered without its end. In the fourth row the cabinet data is dropped while the preset
    // around it stays open.
    const Case cases[] = {
        { "data and end before any header", join ({ collectionStart (18, 0), stream (18, { 0x78, 0x79 }), preset (18) }), { preset (18) } },
        { "data after the end of its item", join ({ preset (18), stream (18, { 0x78, 0x79 }) }), { preset (18) } },
        { "data of the next preset whose header is missing", join ({ collectionStart (18, 0), stream (18, { 0x77, 0x78 }), collectionStart (18, 0), stream (18, { 0x78, 0x79 }) }), { stream (18, { 0x77, 0x78 }) } },
        { "cabinet data inside a preset", join ({ stream (18, { 0x77, 0x7B, 0x78, 0x79 }) }), { stream (18, { 0x77, 0x78, 0x79 }) } },
        { "no collection start at all", join ({ cabinet (18), cabinet (18) }), { cabinet (18), cabinet (18) } },
    };

    for (const auto& c : cases)
    {
        CollectionHeader header;
        juce::OwnedArray<juce::MemoryBlock> items;
        ASSERT_TRUE (SysExCodec::splitCollection (c.data.data(), c.data.size(), 18, header, items)) << c.what;
        // This must be an ASSERT: with a differing number of items the loop below would index past
        // the end of c.items.
        ASSERT_EQ (items.size(), static_cast<int> (c.items.size())) << c.what;

        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ (*items[i], block (c.items[static_cast<size_t> (i)])) << c.what << " item " << i;
    }
}

TEST (SysExClassification, emptyDataSplitsIntoNothing)
{
    CollectionHeader header;
    juce::OwnedArray<juce::MemoryBlock> items;
    // No data counts as success with nothing added, even for a null pointer, whereas
    // classifySysExData calls the same input unrecognised.
    EXPECT_TRUE (SysExCodec::splitCollection (nullptr, 0, 18, header, items));
    EXPECT_TRUE (items.isEmpty());
}
