/*
 * Checks the SysExCodec functions that build requests and take apart multi-part dumps and lists,
 * across several model numbers. Helpers write messages byte by byte as the unit would, so builders
 * and parsers are compared with an independent layout rather than only with each other. Numbers
 * travel as 7-bit groups, and the model decides how many there are and in what order. Assembly
 * tests put replies into a transaction with fill() after its request is built, then let a parser
 * accept or reject the whole. The request builders read the model that a ModelScope sets, so the
 * scope must be open first.
 */
#include <gtest/gtest.h>

#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "tests/comm/MultiPartTestMessages.h"

using namespace MultiPartTest;

namespace
{
    /** A finished transaction holding the replies, its expected count equal to their number unless given. */
    void fill (SysExTransaction& t, const std::vector<juce::MidiMessage>& replies, int expected = -1)
    {
        // Set before any reply is added: with the default count of 1, the transaction would
        // complete on the first reply and drop the rest. It also replaces the count that the
        // request builder chose.
        t.setExpectedCount (expected < 0 ? static_cast<uint32_t> (replies.size()) : static_cast<uint32_t> (expected));
        for (const auto& r : replies)
            t.addResponse (r);
    }

    // Drops six bytes in front, F0 up to the function, and two behind, the checksum and F7.
    std::vector<uint8_t> payloadOf (const juce::MidiMessage& m)
    {
        const auto bytes = bytesOf (m);
        return { bytes.begin() + 6, bytes.end() - 2 };
    }

    // Bank and slot take a byte each. The word count has three groups from model 16 on and two
    // below, low group first: 8192 is 64 * 128, so it becomes 0, 64, 0 or 0, 64.
    juce::MidiMessage presetHeader (uint8_t model, uint32_t bank, uint32_t slot, uint32_t wordCount)
    {
        std::vector<uint8_t> payload{ static_cast<uint8_t> (bank), static_cast<uint8_t> (slot) };
        append (payload, groups (wordCount, model >= 16 ? 3 : 2));
        return frame (model, 0x77, payload);
    }

    // Models 6 to 8 send the number high group first, so 200 becomes 1, 0x48. The others send the
    // low group first, in two groups from model 16 on (2053 becomes 5, 16) and in a single one
    // below.
    juce::MidiMessage cabHeader (uint8_t model, uint32_t number, uint32_t wordCount)
    {
        std::vector<uint8_t> payload;
        if (model >= 6 && model <= 8)
            payload = { static_cast<uint8_t> ((number >> 7) & 0x7F), static_cast<uint8_t> (number & 0x7F) };
        else
            payload = groups (number, model >= 16 ? 2 : 1);

        append (payload, groups (wordCount, 2));
        return frame (model, 0x7A, payload);
    }

    // One group, then two, then three. For 2, 9 and 600 words the payload is 2, then 9, 0, then
    // 88, 4, 0.
    juce::MidiMessage largeCabHeader (uint8_t model, uint32_t field0, uint32_t field1, uint32_t wordCount)
    {
        auto payload = groups (field0, 1);
        append (payload, groups (field1, 2));
        append (payload, groups (wordCount, 3));
        return frame (model, 0x5A, payload);
    }

    juce::MidiMessage listHeader (uint8_t model, uint32_t first, uint32_t count)
    {
        auto payload = groups (first, 2);
        append (payload, groups (count, 2));
        return frame (model, 0x74, payload);
    }

    // The announced count is separate from the number of values so that a test can make the two
    // disagree. A value takes three groups, as 16 bits do not fit into two.
    juce::MidiMessage listData (uint8_t model, const std::vector<uint32_t>& values, uint32_t announced)
    {
        auto payload = groups (announced, 2);
        for (const auto v : values)
            append (payload, groups (v, 3));

        return frame (model, 0x75, payload);
    }

    // The acknowledged function followed by result 0, the same form the parsers meet among the
    // replies of a dump.
    juce::MidiMessage ack (uint8_t model, uint8_t function)
    {
        return frame (model, 0x64, { function, 0 });
    }

    // Reads the words as little-endian whatever the host's byte order: bytes 0x34, 0x12 give
    // 0x1234.
    uint32_t wordAt (const juce::MemoryBlock& block, size_t index, int wordBytes)
    {
        const auto* b = static_cast<const uint8_t*> (block.getData()) + index * static_cast<size_t> (wordBytes);
        uint32_t w = 0;
        for (int i = wordBytes - 1; i >= 0; --i)
            w = (w << 8) | b[i];

        return w;
    }

    // Stops at the first wrong word, so a shifted block gives one failure instead of thousands.
    void expectWords (const juce::MemoryBlock& block, const std::vector<uint32_t>& words, int wordBytes)
    {
        ASSERT_EQ (block.getSize(), words.size() * static_cast<size_t> (wordBytes));
        for (size_t i = 0; i < words.size(); ++i)
            ASSERT_EQ (wordAt (block, i, wordBytes), words[i]) << "word " << i;
    }
} // namespace

//==============================================================================
TEST (SysExTransfers, requestBuildersWriteThePayloadAndTheExpectedCountOfTheModel)
{
    struct Case
    {
        const char* name;
        uint8_t model;
        void (*build) (SysExTransaction&);
        uint8_t function;
        std::vector<uint8_t> payload;
        uint32_t expectedCount;
    };

    const Case cases[] = {
        { "preset, Ostra", 18, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 127, 127, 0x81); },
          0x03,
          { 127, 127, 1 },
          10 },
        { "preset, Varnex Trio", 16, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 1, 2, 3); },
          0x03,
          { 1, 2, 3 },
          18 },
        { "preset, Quillo", 21, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 1, 2, 3); },
          0x03,
          { 1, 2, 3 },
          6 },
        { "preset, model 3 has no third byte", 3, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 0x85, 2, 3); },
          0x03,
          { 5, 2 },
          34 },
        { "preset, model 7", 7, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 1, 2, 3); },
          0x03,
          { 1, 2 },
          66 },
        { "preset, unknown model", 0x30, [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 1, 2, 3); },
          0x03,
          { 1, 2, 3 },
          0xFFFFFFFF },
        { "cabinet 200, Ostra", 18, [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 200); },
          0x19,
          { 0x48, 0x01 },
          10 },
        { "cabinet 200, model 7", 7, [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 200); },
          0x19,
          { 0x01, 0x48 },
          66 },
        { "cabinet 200, model 3", 3, [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 200); },
          0x19,
          { 0x48 },
          66 },
        { "cabinet, Rudd", 20, [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 2048); },
          0x19,
          { 0x00, 0x10 },
          66 },
        { "large cabinet", 18, [] (SysExTransaction& t)
          { SysExCodec::buildFunction1A (t, 0x85, 200); },
          0x1A,
          { 0x05, 0x48, 0x01 },
          3 },
        { "list", 18, [] (SysExTransaction& t)
          { SysExCodec::buildFunction1F (t, 201); },
          0x1F,
          { 0x49, 0x01 },
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ModelScope model (c.model);
        SysExTransaction t (3000);
        c.build (t);

        EXPECT_EQ (bytesOf (t.request), bytesOf (frame (c.model, c.function, c.payload)));
        EXPECT_EQ (t.getExpectedCount(), c.expectedCount);
    }
}

// The limits depend on both function and model; 0x78 may carry 1024 units on model 18 but 64 on
// model 6. The header and end functions 0x77 and 0x79 carry no units and give 0.
TEST (SysExTransfers, oneDataMessageCarriesTheFieldOfItsGeneration)
{
    struct Case
    {
        uint8_t function, model;
        uint32_t units;
    };

    const Case cases[] = {
        { 0x78, 18, 1024 },
        { 0x78, 6, 64 },
        { 0x7B, 16, 256 },
        { 0x7B, 3, 32 },
        { 0x75, 21, 256 },
        { 0x75, 7, 64 },
        { 0x77, 18, 0 },
        { 0x79, 18, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SysExCodec::maxUnitsPerDataMessage (c.function, c.model), c.units)
            << "function " << int (c.function) << " model " << int (c.model);
}

//==============================================================================
TEST (SysExTransfers, thePresetHeaderTakesThreeCountGroupsFromModel16AndTwoBelow)
{
    for (const uint8_t model : { uint8_t (18), uint8_t (6) })
    {
        const ModelScope scope (model);
        juce::MidiMessage built;
        ASSERT_TRUE (SysExCodec::buildFunction77 (built, 3, 127, 8192));
        EXPECT_EQ (bytesOf (built), bytesOf (presetHeader (model, 3, 127, 8192)));

        PresetDumpHeader parsed;
        ASSERT_TRUE (SysExCodec::parseFunction77 (built, parsed));
        EXPECT_EQ (parsed.bank, 3);
        EXPECT_EQ (parsed.slot, 127);
        EXPECT_EQ (parsed.wordCount, 8192);
    }

    const ModelScope earlier (6);
    // Holds another message on purpose: function 0x08 must still be there afterwards, which shows
    // that a failed build leaves its output alone.
    juce::MidiMessage unchanged = frame (6, 0x08);
    EXPECT_FALSE (SysExCodec::buildFunction77 (unchanged, 0, 0, 16384)); // two groups hold 14 bits
    EXPECT_EQ (unchanged.getRawData()[5], 0x08);
}

TEST (SysExTransfers, theListHeaderCarriesItsFlagsOnTheEarlierUnitsOnly)
{
    ListHeader header;
    header.first = 201;
    header.count = 300;
    // Given to both generations. Model 18 has no place for it, so it is dropped and reads back as
    // 0; model 6 appends it as a fifth payload byte.
    header.flagsByte = 0x1D;

    {
        const ModelScope scope (18);
        juce::MidiMessage built;
        ASSERT_TRUE (SysExCodec::buildFunction74 (built, header));
        // 201 is 128 + 73 and gives 0x49, 0x01; 300 is 2 * 128 + 44 and gives 0x2C, 0x02.
        EXPECT_EQ (payloadOf (built), (std::vector<uint8_t>{ 0x49, 0x01, 0x2C, 0x02 }));

        ListHeader parsed;
        ASSERT_TRUE (SysExCodec::parseFunction74 (built, parsed));
        EXPECT_EQ (parsed.first, 201);
        EXPECT_EQ (parsed.count, 300);
        EXPECT_EQ (parsed.flagsByte, 0);
    }

    const ModelScope scope (6);
    juce::MidiMessage built;
    ASSERT_TRUE (SysExCodec::buildFunction74 (built, header));
    EXPECT_EQ (payloadOf (built), (std::vector<uint8_t>{ 0x49, 0x01, 0x2C, 0x02, 0x1D }));

    ListHeader parsed;
    ASSERT_TRUE (SysExCodec::parseFunction74 (built, parsed));
    EXPECT_EQ (parsed.flagsByte, 0x1D);
    EXPECT_EQ (parsed.flag0, 1);
    EXPECT_EQ (parsed.flag1, 0);
    EXPECT_EQ (parsed.flag2, 1);
    EXPECT_EQ (parsed.upper, 0x09);

    header.count = 0x4000;
    EXPECT_FALSE (SysExCodec::buildFunction74 (built, header)); // would not fit its 14 bits
}

// The count decides the length, not the array: with a count of 3 and two values, the third is sent
// as 0 and comes back as 0. The limit is 256 values on model 18 and 64 on model 6, so 257 and 65
// are the first counts refused.
TEST (SysExTransfers, aListDataMessageHoldsAtMostOneFieldOfValues)
{
    const ModelScope scope (18);
    ListData data;
    data.count = 3;
    data.values = { 1, 0xFFFF };

    juce::MidiMessage built;
    ASSERT_TRUE (SysExCodec::buildFunction75 (built, data));
    // After the count 3, 0 come three bytes a value. 0xFFFF is 3 * 16384 + 127 * 128 + 127, hence
    // 0x7F, 0x7F, 0x03.
    EXPECT_EQ (payloadOf (built), (std::vector<uint8_t>{ 3, 0, 1, 0, 0, 0x7F, 0x7F, 0x03, 0, 0, 0 }));

    ListData parsed;
    ASSERT_TRUE (SysExCodec::parseFunction75 (built, parsed));
    EXPECT_EQ (parsed.count, 3u);
    EXPECT_EQ (parsed.values, (juce::Array<uint16_t>{ 1, 0xFFFF, 0 }));

    data.count = 257;
    EXPECT_FALSE (SysExCodec::buildFunction75 (built, data));

    const ModelScope earlier (6);
    data.count = 65;
    EXPECT_FALSE (SysExCodec::buildFunction75 (built, data));
}

// No ModelScope is open here, so these parsers must take the layout from the model byte of the
// message itself. A message that is too short still parses, with the fields it lacks read as 0; a
// wrong function is refused.
TEST (SysExTransfers, countHeadersReadTheirFieldsAndZeroWhenShort)
{
    IrDumpHeader ir;
    ASSERT_TRUE (SysExCodec::parseFunction67 (frame (18, 0x67, { 1, 2, 3 }), ir));
    // The order is high, low, middle: 1 * 16384 + 3 * 128 + 2 = 16770.
    EXPECT_EQ (ir.wordCount, 16770u); // the middle group travels last

    ASSERT_TRUE (SysExCodec::parseFunction67 (frame (6, 0x67, { 1, 2, 3 }), ir));
    EXPECT_EQ (ir.first, 1);
    EXPECT_EQ (ir.wordCount, 2u + 3u * 128u);

    ASSERT_TRUE (SysExCodec::parseFunction67 (truncated (frame (18, 0x67, { 1, 2, 3 }), 8), ir));
    // ir still held 386 from the call before, so this shows that the count is set to 0 and not
    // just left alone.
    EXPECT_EQ (ir.wordCount, 0u);

    uint32_t count = 0;
    EXPECT_TRUE (SysExCodec::parseFunction51 (frame (18, 0x51, groups (2049, 3)), count));
    EXPECT_EQ (count, 2049u);
    // For this count model 6 is read under function 0x61, and the same payload under 0x51 is
    // refused.
    EXPECT_TRUE (SysExCodec::parseFunction51 (frame (6, 0x61, groups (70, 3)), count));
    EXPECT_EQ (count, 70u);
    EXPECT_FALSE (SysExCodec::parseFunction51 (frame (6, 0x51, groups (70, 3)), count));

    uint8_t first = 0, second = 0;
    EXPECT_TRUE (SysExCodec::parseFunction46 (frame (6, 0x46, { 0x0F, 0x22 }), first, second));
    EXPECT_EQ (first, 0x0F);
    EXPECT_EQ (second, 0x22);

    LargeCabHeader large;
    ASSERT_TRUE (SysExCodec::parseFunction5A (frame (18, 0x5A, { 4 }), large));
    EXPECT_EQ (large.field0, 4u);
    EXPECT_EQ (large.wordCount, 0u);

    CabDumpHeader cab;
    EXPECT_FALSE (SysExCodec::parseFunction7A (frame (18, 0x7B, {}), cab));
    // Five bytes end at the model, so there is no function byte to read.
    EXPECT_FALSE (SysExCodec::parseFunction7A (rawMessage ({ 0xF0, 0x00, 0x01, 0x74, 0x12 }), cab));
}

TEST (SysExTransfers, theCabinetHeaderLayoutFollowsTheMessagesModel)
{
    struct Case
    {
        uint8_t model;
        uint32_t number, wordCount;
    };

    // The number is chosen to need its layout: 2053 takes two groups, low first, 200 has its high
    // group in front on model 7, and 100 fits the single group of model 3.
    for (const auto& c : { Case{ 18, 2048 + 5, 2048 }, Case{ 7, 200, 2048 }, Case{ 3, 100, 2048 } })
    {
        CabDumpHeader parsed;
        ASSERT_TRUE (SysExCodec::parseFunction7A (cabHeader (c.model, c.number, c.wordCount), parsed));
        EXPECT_EQ (parsed.number, c.number) << "model " << int (c.model);
        EXPECT_EQ (parsed.wordCount, c.wordCount) << "model " << int (c.model);
    }
}

//==============================================================================
TEST (SysExTransfers, dataMessagesThatAnnounceMoreThanTheyHoldOrMayCarryAreRejected)
{
    const auto words = patternWords (10, 2);
    const auto preset = dumpBody (18, presetFamily, words, 10)[0];
    const auto cab = dumpBody (18, cabFamily, patternWords (10, 4), 10)[0];

    WordBlock block;
    ASSERT_TRUE (SysExCodec::parseFunction78 (preset, block));
    EXPECT_EQ (block.count, 10u);
    expectWords (block.words, words, 2);

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
    };

    // Byte 6 is the low group of the announced count, the first byte of the payload. It goes from
    // 10 to 11 while the words stay as they were.
    auto overAnnounced = bytesOf (preset);
    overAnnounced[6] = 11;

    // Framed again below, so the message ends properly and only its last word is a byte short.
    auto shortOfOneByte = payloadOf (preset);
    shortOfOneByte.pop_back();

    // This one really holds the 1025 words it announces, three bytes each, so nothing but the
    // limit of 1024 speaks against it.
    auto tooManyWords = std::vector<uint8_t> (groups (1025, 2));
    tooManyWords.resize (2 + 3 * 1025, 0);

    const Case cases[] = {
        { "cut off before its end", truncated (preset, 30) },
        { "cut off inside its last word", frame (18, 0x78, shortOfOneByte) },
        { "announcing one word more than it holds", rawMessage (overAnnounced) },
        { "holding more words than one message carries", frame (18, 0x78, tooManyWords) },
        { "an earlier unit's message of more than 64 words", dumpBody (6, presetFamily, patternWords (65, 2), 65)[0] },
        { "no bytes after the function", rawMessage ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x78 }) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (SysExCodec::parseFunction78 (c.message, block)) << c.name;

    EXPECT_TRUE (SysExCodec::parseFunction7B (cab, block));
    EXPECT_FALSE (SysExCodec::parseFunction7B (truncated (cab, 40), block));
    EXPECT_FALSE (SysExCodec::parseFunction7B (dumpBody (3, cabFamily, patternWords (33, 4), 33)[0], block));

    juce::MemoryBlock large;
    // The cabinet payload is reused as it is: 0x5B has the same layout as 0x7B, a count and then
    // five groups a word, and ten words of four bytes give 40.
    EXPECT_TRUE (SysExCodec::parseFunction5B (frame (18, 0x5B, payloadOf (cab)), large));
    EXPECT_EQ (large.getSize(), 40u);
    EXPECT_FALSE (SysExCodec::parseFunction5B (truncated (frame (18, 0x5B, payloadOf (cab)), 20), large));

    ListData list;
    EXPECT_FALSE (SysExCodec::parseFunction75 (listData (18, { 1, 2, 3, 4 }, 5), list));
    EXPECT_TRUE (SysExCodec::parseFunction75 (listData (18, { 1, 2, 3, 4 }, 4), list));
}

// A full field is 256 words of five bytes, 1280 after the two count bytes. Only 15 of them are
// used here; the zeros behind must be ignored rather than read as more words or taken for an
// error.
TEST (SysExTransfers, aCabinetDataMessagePaddedToItsFullFieldCarriesOnlyItsCount)
{
    const auto words = patternWords (3, 4);
    auto payload = groups (3, 2);
    for (const auto w : words)
        append (payload, groups (w, 5));
    payload.resize (2 + 1280, 0);

    WordBlock block;
    ASSERT_TRUE (SysExCodec::parseFunction7B (frame (18, 0x7B, payload), block));
    EXPECT_EQ (block.count, 3u);
    expectWords (block.words, words, 4);
}

//==============================================================================
namespace
{
    /** One family's whole reply, for the round-trip tables. */
    struct RoundTrip
    {
        const char* name;
        uint8_t model;
        DumpFamily family;
        size_t wordCount, perMessage;
        void (*buildRequest) (SysExTransaction&);
        juce::MidiMessage (*header) (uint8_t model, size_t wordCount);
        bool (*assemble) (const SysExTransaction&, juce::MemoryBlock& words);
        bool ackAmongReplies;
    };

    // Each row moves the words out of its dump: copying an empty juce::MemoryBlock trips UBSan in JUCE 7.0.5.
    const RoundTrip roundTrips[] = {
        { "preset dump, Ostra", 18, presetFamily, 2048, 1024,
          [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 0, 5, 0); },
          [] (uint8_t m, size_t n)
          { return presetHeader (m, 0, 5, static_cast<uint32_t> (n)); },
          [] (const SysExTransaction& t, juce::MemoryBlock& w)
          {
              PresetDump d;
              const auto ok = SysExCodec::parseFunction03 (t, d);
              w = std::move (d.words);
              return ok && d.slot == 5 && d.wordCount == 2048;
          },
          false },
        { "preset dump, model 6", 6, presetFamily, 200, 64,
          [] (SysExTransaction& t)
          { SysExCodec::buildFunction03 (t, 0, 5, 0); },
          [] (uint8_t m, size_t n)
          { return presetHeader (m, 0, 5, static_cast<uint32_t> (n)); },
          [] (const SysExTransaction& t, juce::MemoryBlock& w)
          {
              PresetDump d;
              const auto ok = SysExCodec::parseFunction03 (t, d);
              w = std::move (d.words);
              return ok;
          },
          false },
        { "cabinet dump, Ostra, with an acknowledgement", 18, cabFamily, 2048, 256,
          [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 2048 + 7); },
          [] (uint8_t m, size_t n)
          { return cabHeader (m, 2048 + 7, static_cast<uint32_t> (n)); },
          [] (const SysExTransaction& t, juce::MemoryBlock& w)
          {
              CabDump d;
              const auto ok = SysExCodec::parseFunction19Reply (t, d);
              w = std::move (d.words);
              return ok && d.number == 2048 + 7;
          },
          true },
        { "cabinet dump, model 7", 7, cabFamily, 100, 32,
          [] (SysExTransaction& t)
          { SysExCodec::buildFunction19 (t, 200); },
          [] (uint8_t m, size_t n)
          { return cabHeader (m, 200, static_cast<uint32_t> (n)); },
          [] (const SysExTransaction& t, juce::MemoryBlock& w)
          {
              CabDump d;
              const auto ok = SysExCodec::parseFunction19Reply (t, d);
              w = std::move (d.words);
              return ok && d.number == 200;
          },
          false },
        { "large cabinet dump, with an acknowledgement", 18, largeCabFamily, 600, 256,
          [] (SysExTransaction& t)
          { SysExCodec::buildFunction1A (t, 2, 9); },
          [] (uint8_t m, size_t n)
          { return largeCabHeader (m, 2, 9, static_cast<uint32_t> (n)); },
          [] (const SysExTransaction& t, juce::MemoryBlock& w)
          {
              LargeCabDump d;
              const auto ok = SysExCodec::parseFunction1AReply (t, d);
              w = std::move (d.words);
              return ok && d.field0 == 2 && d.field1 == 9;
          },
          true },
    };

    // Header, data messages and end, in that order. The acknowledgement goes in behind the first
    // data message, so index 1 is a data message in every row and the last data message stays next
    // to the end; the tests below rely on both.
    std::vector<juce::MidiMessage> wholeReply (const RoundTrip& r, const std::vector<uint32_t>& words)
    {
        std::vector<juce::MidiMessage> replies{ r.header (r.model, r.wordCount) };
        const auto body = dumpBody (r.model, r.family, words, r.perMessage);
        replies.insert (replies.end(), body.begin(), body.end());

        if (r.ackAmongReplies)
            replies.insert (replies.begin() + 2, ack (r.model, r.family.header == 0x7A ? 0x19 : 0x1A));

        return replies;
    }

    // The scope covers both building and parsing. The request has to be built before fill(), whose
    // expected count must replace the builder's.
    bool assembleReplies (const RoundTrip& r, const std::vector<juce::MidiMessage>& replies, juce::MemoryBlock& words)
    {
        const ModelScope model (r.model);
        SysExTransaction t (10000);
        r.buildRequest (t);
        fill (t, replies);
        return r.assemble (t, words);
    }
} // namespace

TEST (SysExTransfers, everyDumpFamilyRoundTripsAndAChangedWordFailsItsChecksum)
{
    for (const auto& r : roundTrips)
    {
        SCOPED_TRACE (r.name);
        const auto words = patternWords (r.wordCount, r.family.wordBytes);
        const auto replies = wholeReply (r, words);

        juce::MemoryBlock assembled;
        ASSERT_TRUE (assembleReplies (r, replies, assembled));
        expectWords (assembled, words, r.family.wordBytes);

        // A word changed in transfer, the frame checksum made right again: only the dump's XOR sees it.
        auto corrupted = replies;
        replace (corrupted, 1, withPayloadByteChanged (replies[1], 9));
        EXPECT_FALSE (assembleReplies (r, corrupted, assembled));

        // The opposite case: the words arrive intact and the end message, which carries their
        // checksum, is altered.
        auto badEnd = replies;
        replace (badEnd, badEnd.size() - 1, withPayloadByteChanged (replies.back(), 6));
        EXPECT_FALSE (assembleReplies (r, badEnd, assembled));
    }
}

// fill() sets the expected count to the number of replies given, altered or not, so the
// transaction itself is complete each time. The rejection therefore has to come from the order or
// the content of the messages.
TEST (SysExTransfers, anIncompleteOrDisorderedDumpIsRejected)
{
    for (const auto& r : roundTrips)
    {
        SCOPED_TRACE (r.name);
        const auto replies = wholeReply (r, patternWords (r.wordCount, r.family.wordBytes));
        juce::MemoryBlock words;

        struct Case
        {
            const char* name;
            std::vector<juce::MidiMessage> replies;
        };

        std::vector<Case> cases;
        cases.push_back ({ "without its header", { replies.begin() + 1, replies.end() } });
        cases.push_back ({ "without its end", { replies.begin(), replies.end() - 1 } });

        // Swaps the last two messages, so the end comes before the last data message. All words
        // are present, yet the dump must be refused.
        auto dataAfterEnd = replies;
        std::swap (dataAfterEnd[dataAfterEnd.size() - 1], dataAfterEnd[dataAfterEnd.size() - 2]);
        cases.push_back ({ "with data after its end", dataAfterEnd });

        // Index size - 2 is the last data message, also in the rows that hold an acknowledgement.
        cases.push_back ({ "a data message short of the header's count", without (replies, replies.size() - 2) });

        auto shortEnd = replies;
        replace (shortEnd, shortEnd.size() - 1, frame (r.model, r.family.end, { 0 }));
        cases.push_back ({ "an end too short for its checksum", shortEnd });

        auto cutData = replies;
        replace (cutData, 1, truncated (replies[1], 40));
        cases.push_back ({ "a data message cut off", cutData });

        // Unlike an acknowledgement, which the cabinet families pass over, a message of function
        // 0x08 makes the dump invalid.
        auto foreign = replies;
        foreign.insert (foreign.begin() + 1, frame (r.model, 0x08, { 1, 2 }));
        cases.push_back ({ "a message of another function", foreign });

        auto strayFirst = replies;
        strayFirst.insert (strayFirst.begin(), replies[1]);
        cases.push_back ({ "a stray data message ahead of the header", strayFirst });

        for (const auto& c : cases)
            EXPECT_FALSE (assembleReplies (r, c.replies, words)) << c.name;
    }
}

TEST (SysExTransfers, aDumpMustHoldExactlyItsExpectedCountForItsOwnRequest)
{
    const auto& r = roundTrips[0];
    const auto replies = wholeReply (r, patternWords (r.wordCount, r.family.wordBytes));
    const ModelScope model (r.model);
    PresetDump dump;

    // The replies are a sound dump of four messages, but with five expected the transaction is
    // still pending.
    SysExTransaction tooFew (10000);
    r.buildRequest (tooFew);
    fill (tooFew, replies, static_cast<int> (replies.size()) + 1);
    EXPECT_FALSE (SysExCodec::parseFunction03 (tooFew, dump));

    // The same replies in full number, held by a cabinet request. The preset parser must check the
    // request's function as well as the replies.
    SysExTransaction otherRequest (10000);
    SysExCodec::buildFunction19 (otherRequest, 1);
    fill (otherRequest, replies);
    EXPECT_FALSE (SysExCodec::parseFunction03 (otherRequest, dump));

    // The preset family does not pass over acknowledgements.
    auto withAck = replies;
    withAck.insert (withAck.begin() + 1, ack (18, 0x03));
    SysExTransaction acknowledged (10000);
    r.buildRequest (acknowledged);
    fill (acknowledged, withAck);
    EXPECT_FALSE (SysExCodec::parseFunction03 (acknowledged, dump));
}

// The XOR over no words is 0, so a header announcing 0 words and an end carrying 0 make a valid
// dump with an empty block. An end carrying 1 cannot match it.
TEST (SysExTransfers, anEmptyDumpIsWholeOnlyWithAZeroChecksum)
{
    const ModelScope model (18);
    CabDump dump;

    SysExTransaction zero (10000);
    SysExCodec::buildFunction19 (zero, 3);
    fill (zero, { cabHeader (18, 3, 0), frame (18, 0x7C, groups (0, 5)) });
    EXPECT_TRUE (SysExCodec::parseFunction19Reply (zero, dump));
    EXPECT_EQ (dump.words.getSize(), 0u);

    SysExTransaction nonZero (10000);
    SysExCodec::buildFunction19 (nonZero, 3);
    fill (nonZero, { cabHeader (18, 3, 0), frame (18, 0x7C, groups (1, 5)) });
    EXPECT_FALSE (SysExCodec::parseFunction19Reply (nonZero, dump));
}

//==============================================================================
namespace
{
    // announced goes into the header only; each data message states its own true number. 300
    // values on model 18 split into 256 and 44, which makes four messages with header and end. No
    // values give the header and the end alone.
    std::vector<juce::MidiMessage> listReply (uint8_t model, uint32_t first, const std::vector<uint32_t>& values, uint32_t announced)
    {
        std::vector<juce::MidiMessage> replies{ listHeader (model, first, announced) };
        const size_t per = model >= 16 ? 256 : 64;

        for (size_t start = 0; start < values.size(); start += per)
        {
            const std::vector<uint32_t> part (values.begin() + static_cast<long> (start),
                                              values.begin() + static_cast<long> (std::min (values.size(), start + per)));
            replies.push_back (listData (model, part, static_cast<uint32_t> (part.size())));
        }

        replies.push_back (frame (model, 0x76));
        return replies;
    }

    // Parses under model 18 against a request for 201, with the expected count matched to the
    // replies by fill().
    bool assembleList (const std::vector<juce::MidiMessage>& replies, ListReply& out)
    {
        const ModelScope model (18);
        SysExTransaction t (3000);
        SysExCodec::buildFunction1F (t, 201);
        fill (t, replies);
        return SysExCodec::parseFunction1FReply (t, out);
    }

    // Joins the messages without anything between them, the form in which the stream parser gets a
    // stored list.
    juce::MemoryBlock streamOf (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock stream;
        for (const auto& m : messages)
            stream.append (m.getRawData(), static_cast<size_t> (m.getRawDataSize()));

        return stream;
    }
} // namespace

TEST (SysExTransfers, aListRoundTripsAsRepliesAndAsAStoredStream)
{
    const auto values = patternWords (300, 2);
    const auto replies = listReply (18, 201, values, 300);
    ASSERT_EQ (replies.size(), 4u);

    ListReply reply;
    ASSERT_TRUE (assembleList (replies, reply));
    EXPECT_EQ (reply.header.first, 201);
    ASSERT_EQ (reply.values.size(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (reply.values[i], values[static_cast<size_t> (i)]);

    // The stream parser takes neither a request nor, here, a ModelScope, so model 6 has to come
    // from the messages. The 100 values arrive as 64 and 36.
    const auto stream = streamOf (listReply (6, 12, patternWords (100, 2), 100));
    ListReply stored;
    ASSERT_TRUE (SysExCodec::parseFunction74Stream (stream.getData(), stream.getSize(), stored));
    EXPECT_EQ (stored.header.first, 12);
    EXPECT_EQ (stored.values.size(), 100);
}

// Each case goes through both ways in, the transaction and the stream, so the two parsers must
// agree on what they refuse. An empty stream, given as null with size 0, is refused as well.
TEST (SysExTransfers, aListWhoseValuesDisagreeWithItsHeaderIsRejected)
{
    ListReply reply;

    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> replies;
    };

    const Case cases[] = {
        { "header announces 5, data holds 4", listReply (18, 1, { 1, 2, 3, 4 }, 5) },
        { "data announces 5, holds 4", { listHeader (18, 1, 5), listData (18, { 1, 2, 3, 4 }, 5), frame (18, 0x76) } },
        { "no header", { listData (18, { 1 }, 1), frame (18, 0x76), frame (18, 0x76) } },
        { "an acknowledgement among the replies", { listHeader (18, 1, 1), ack (18, 0x1F), listData (18, { 1 }, 1) } },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (assembleList (c.replies, reply)) << c.name;

        const auto stream = streamOf (c.replies);
        EXPECT_FALSE (SysExCodec::parseFunction74Stream (stream.getData(), stream.getSize(), reply)) << c.name;
    }

    EXPECT_FALSE (SysExCodec::parseFunction74Stream (nullptr, 0, reply));

    const auto stream = streamOf (listReply (18, 1, { 1, 2 }, 2));
    // With no payload the end message is 8 bytes long, so taking off 12 removes it and the last 4
    // bytes of the data message before it.
    EXPECT_FALSE (SysExCodec::parseFunction74Stream (stream.getData(), stream.getSize() - 12, reply)); // cut mid-message
}
