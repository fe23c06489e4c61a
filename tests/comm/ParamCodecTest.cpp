/*
 * Checks ParamCodec byte by byte: how a half-message of fixed fields plus payload is built into a
 * SysEx frame, how such a frame is parsed back, and what the reply parsers make of it. The helpers
 * fill a ParamMessageHalf, let a codec build it as a reply, and compare halves field by field. The
 * tests go from the raw layout through round trips and malformed frames to the named builders and
 * the text rules of the four reply parsers. A codec keeps its last request and reply in its
 * record, and a builder starts from what that request holds, so the order of calls on one codec
 * shows in the bytes it sends. Tests of that carry-over seed the record on purpose, while the
 * others take a fresh codec per case.
 */
#include <gtest/gtest.h>

#include "comm/ParamCodec.h"

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    // JUCE copies the bytes into the message, so a temporary vector may be passed in.
    juce::MidiMessage messageOf (const Bytes& bytes)
    {
        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    // The length follows the payload's size; a test that wants another announced length overwrites
    // it afterwards. The copy has no bounds check, so the payload must fit the fixed array in
    // ParamMessageHalf; the longest used here is 1024 bytes.
    ParamMessageHalf makeHalf (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, uint32_t flag,
                               const Bytes& payload = {})
    {
        ParamMessageHalf half;
        half.requestId = requestId;
        half.a = a;
        half.b = b;
        half.value = value;
        half.flag = flag;
        half.length = static_cast<uint32_t> (payload.size());
        std::copy (payload.begin(), payload.end(), half.payload);
        return half;
    }

    /** A reply as the unit would send it. */
    juce::MidiMessage replyOf (const ParamMessageHalf& half)
    {
        // Requests and replies share one layout, so the codec's own build can play the unit. It
        // sends the half as given, error flag included, without going through a request record.
        const ParamCodec unit (SysExCodec::modelOstra);
        juce::MidiMessage message;
        unit.build (message, half);
        return message;
    }

    // Request 75, a 3, b 4 and value 123 are what the text tests below expect back, so changing
    // them here breaks those tests. The length may be smaller than the payload, which then goes
    // out cut short; it must not be larger, since the bytes beyond the payload were not filled in.
    juce::MidiMessage textReply (const Bytes& payload, uint32_t length)
    {
        auto half = makeHalf (75, 3, 4, 123, 0, payload);
        half.length = length;
        return replyOf (half);
    }

    // Stops at the first zero byte, so payloads with an embedded 0 are written as byte lists
    // instead.
    Bytes bytesFrom (const char* text)
    {
        return Bytes (text, text + std::strlen (text));
    }

    // Latin-1 codes equal the first 256 Unicode code points, so each byte becomes one character:
    // 0xE9 gives U+00E9. The bytes are unsigned, so high ones are not sign-extended by the cast.
    juce::String latin1 (const Bytes& bytes)
    {
        juce::String text;

        for (const auto byte : bytes)
            text += static_cast<juce::juce_wchar> (byte);

        return text;
    }

    void expectSameFields (const ParamMessageHalf& actual, const ParamMessageHalf& expected, const char* name)
    {
        EXPECT_EQ (actual.requestId, expected.requestId) << name;
        EXPECT_EQ (actual.a, expected.a) << name;
        EXPECT_EQ (actual.b, expected.b) << name;
        EXPECT_EQ (actual.value, expected.value) << name;
        EXPECT_EQ (actual.flag, expected.flag) << name;
        // ASSERT leaves only this helper, not the calling test. It has to come before the payload
        // comparison, which reads each side up to its own length and would run over the array if a
        // parsed length were wild.
        ASSERT_EQ (actual.length, expected.length) << name;
        EXPECT_EQ (Bytes (actual.payload, actual.payload + actual.length),
                   Bytes (expected.payload, expected.payload + expected.length))
            << name;
    }

    /** A reply half followed by bytes that parse must never reach. */
    struct GuardedHalf
    {
        // The order of the two members matters: guard lies directly behind half, so a write past
        // the end of half lands in it.
        ParamMessageHalf half;
        uint8_t guard[64];
    };
} // namespace

//==============================================================================
TEST (ParamCodec, theNameRequestOfTheProbeIsTwentyThreeBytes)
{
    const ParamCodec codec (SysExCodec::modelOstra);
    juce::MidiMessage message;
    // Two-byte fields go low group first: 1348 is 10 * 128 + 68, hence 0x44 0x0A in the bytes
    // below.
    codec.build (message, makeHalf (26, 1, 1348, 0, 0));

    // Six header bytes, then request id, a and b in two bytes each, the value in five, flag and
    // length in two each: 21 bytes. Checksum and F7 make 23, the size of any message without
    // payload.
    Bytes expected{0xF0, 0x00, 0x01, 0x74, 0x12, 0x01, 0x1A, 0x00, 0x01, 0x00, 0x44, 0x0A,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    expected.push_back (SysExCodec::checksum (expected.data(), static_cast<int> (expected.size())));
    expected.push_back (0xF7);

    EXPECT_EQ (bytesOf (message), expected);
}

TEST (ParamCodec, valuesTravelAsTheirThirtyTwoBits)
{
    // Five 7-bit groups, lowest first, leave four bits for the last one, so it is at most 0x0F.
    // 0.5f has the bits 0x3F000000: shifted right by 21 and masked that is 0x78, shifted by 28 it
    // is 3. The float travels as its bit pattern, not as a converted integer.
    const std::pair<uint32_t, Bytes> cases[] = {
        {ParamCodec::bitsOfFloat (0.5f), {0x00, 0x00, 0x00, 0x78, 0x03}},
        {300, {0x2C, 0x02, 0x00, 0x00, 0x00}},
        {0xFFFFFFFFu, {0x7F, 0x7F, 0x7F, 0x7F, 0x0F}},
    };

    const ParamCodec codec (SysExCodec::modelOstra);

    for (const auto& [value, groups] : cases)
    {
        juce::MidiMessage message;
        codec.build (message, makeHalf (82, 40, 2, value, 0));
        const auto bytes = bytesOf (message);
        // The value starts at byte 12, after six header bytes and three two-byte fields.
        EXPECT_EQ (Bytes (bytes.begin() + 12, bytes.begin() + 17), groups);
    }
}

TEST (ParamCodec, messagesRoundTripThroughBuildAndParse)
{
    // A fixed seed gives the same payload bytes in each run, so a failure can be repeated.
    std::mt19937 random (77);
    // Chosen around the packing boundaries: 7 bytes are 56 bits and fill 8 groups exactly, while 8
    // bytes are 64 bits and need a tenth group that is only partly used. 0 has no payload at all
    // and 1024 is the largest.
    const int lengths[] = {0, 1, 3, 7, 8, 31, 32, 33, 500, 1024};

    for (const auto length : lengths)
    {
        Bytes payload (static_cast<size_t> (length));

        for (auto& byte : payload)
            byte = static_cast<uint8_t> (random());

        // 0x3FFF is the largest value two groups can carry, and 0x2AAA and 0x1555 set alternating
        // bits, so a lost or swapped bit in the small fields shows up.
        const auto sent = makeHalf (0x3FFF, 0x2AAA, 1348, 0xDEADBEEFu, 0x1555, payload);
        juce::MidiMessage message;
        ParamCodec (SysExCodec::modelOstra).build (message, sent);

        EXPECT_EQ (message.getRawDataSize(), 23 + SysExCodec::bitStreamLength (length));

        ParamMessageHalf received;
        ASSERT_TRUE (ParamCodec::parse (message, received));
        expectSameFields (received, sent, "round trip");
    }
}

TEST (ParamCodec, onlyTheLowFourteenBitsOfTheSmallFieldsAreSent)
{
    juce::MidiMessage message;
    // Bits 14 and up are dropped without an error: 0x4009 arrives as 9, 0x8001 as 1, 0xFFFF as
    // 0x3FFF and 0x4002 as 2. The 32-bit value is not masked this way.
    ParamCodec (SysExCodec::modelOstra).build (message, makeHalf (0x4000 + 9, 0x8001, 0xFFFF, 7, 0x4002));

    ParamMessageHalf received;
    ASSERT_TRUE (ParamCodec::parse (message, received));
    expectSameFields (received, makeHalf (9, 1, 0x3FFF, 7, 2), "masked");
}

//==============================================================================
TEST (ParamCodec, parseAcceptsTwentyTwoBytesAndLeavesTheReplyAsItWasOtherwise)
{
    // With no payload the frame is 23 bytes, so cutting one byte removes the F7 and cutting two
    // removes the checksum as well. Parse must still take the first and refuse the second.
    const auto full = bytesOf (replyOf (makeHalf (26, 1, 1348, 5, 0)));
    ASSERT_EQ (full.size(), 23u);

    auto otherFunction = full;
    otherFunction[5] = 0x02;
    auto notSysEx = full;
    notSysEx[0] = 0xF1;

    struct Case
    {
        const char* name;
        Bytes message;
        bool accepted;
    };

    const Case cases[] = {
        {"23 bytes", full, true},
        {"22 bytes", Bytes (full.begin(), full.begin() + 22), true},
        {"21 bytes", Bytes (full.begin(), full.begin() + 21), false},
        {"another function", otherFunction, false},
        {"not SysEx", notSysEx, false},
    };

    for (const auto& c : cases)
    {
        // Every field differs from what the message carries, so a rejected message that had
        // written even one field before failing would be noticed.
        const auto before = makeHalf (99, 98, 97, 96, 95, {1, 2, 3});
        auto reply = before;
        EXPECT_EQ (ParamCodec::parse (messageOf (c.message), reply), c.accepted) << c.name;
        expectSameFields (reply, c.accepted ? makeHalf (26, 1, 1348, 5, 0) : before, c.name);
    }
}

TEST (ParamCodec, aReplyHoldingFewerGroupsThanItsLengthAnnouncesIsMalformed)
{
    std::mt19937 random (5);
    Bytes data (SysExCodec::maxPayloadBytes);

    for (auto& byte : data)
        byte = static_cast<uint8_t> (random());

    // 1024 bytes are 8192 bits and need 1171 groups. With one group less there is room for only
    // 8190 bits, so the last byte would be incomplete.
    Bytes packed (static_cast<size_t> (SysExCodec::bitStreamLength (SysExCodec::maxPayloadBytes)));
    SysExCodec::packBitStream (data.data(), SysExCodec::maxPayloadBytes, packed.data());

    struct Case
    {
        const char* name;
        uint32_t announced;
        size_t groupsSent;
        bool parses;
    };

    // The announced length decides how many groups are needed. Three bytes need four groups and
    // whatever follows is ignored, whereas 16383, the most the two-byte length field can say, has
    // to be refused before anything is copied.
    const Case cases[] = {
        {"every group", 1024, packed.size(), true},
        {"one group short", 1024, packed.size() - 1, false},
        {"four groups", 1024, 4, false},
        {"no group", 1024, 0, false},
        {"a length beyond any reply", 16383, packed.size(), false},
        {"a short length over more groups", 3, packed.size(), true},
    };

    for (const auto& c : cases)
    {
        // Fixed fields: request 9, a 1, b 2, value 0, flag 0, then the announced length.
        Bytes payload{9, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                      static_cast<uint8_t> (c.announced & 0x7F), static_cast<uint8_t> ((c.announced >> 7) & 0x7F)};
        payload.insert (payload.end(), packed.begin(), packed.begin() + static_cast<long> (c.groupsSent));

        juce::MidiMessage message;
        // The frame is put together by hand because build packs as many groups as the half's
        // length calls for and so cannot produce a mismatch. The frame itself is well formed; only
        // length and group count disagree.
        SysExCodec::buildFrame (message, 0x01, payload.data(), static_cast<int> (payload.size()), 0x12);

        GuardedHalf reply;
        // The message carries request 9, so 77 still standing after a refused parse shows that the
        // half was not written.
        reply.half.requestId = 77;
        std::fill (std::begin (reply.guard), std::end (reply.guard), uint8_t{0xEE});
        ASSERT_EQ (ParamCodec::parse (message, reply.half), c.parses) << c.name;

        if (c.parses)
        {
            EXPECT_EQ (reply.half.length, c.announced) << c.name;
            EXPECT_TRUE (std::equal (data.begin(), data.begin() + static_cast<long> (c.announced), reply.half.payload)) << c.name;
        }
        else
        {
            EXPECT_EQ (reply.half.requestId, 77u) << c.name; // left as it was
        }

        // Checked for accepted and refused messages alike, since an overrun can happen in either
        // case.
        EXPECT_TRUE (std::all_of (std::begin (reply.guard), std::end (reply.guard),
                                  [] (uint8_t byte)
                                  { return byte == 0xEE; }))
            << c.name;
    }
}

//==============================================================================
TEST (ParamCodec, buildersWriteOnlyTheirFieldsAndTheRequestIdOfTheModel)
{
    using Build = std::function<void (ParamCodec&, juce::MidiMessage&)>;
    // Marks a field the builder leaves alone, so that the previous request's value is expected
    // there. None of the table's real values equals it.
    constexpr uint32_t kept = 0xFFFFFFFFu;

    struct Case
    {
        const char* name;
        Build build;
        uint32_t requestIds[3]; // models 16, 17, 18
        uint32_t a, b, value;
        Bytes payload;
    };

    // Names are sent as 32 bytes filled up with spaces, so "Abc" is followed by 29 of them.
    auto padded = bytesFrom ("Abc");
    padded.resize (32, ' ');

    // clang-format off
    const Case cases[] = {
        { "scene change",  [] (ParamCodec& c, juce::MidiMessage& m) { c.buildSceneChange (m, 5); },               { 36, 36, 36 },    0,    1,       5, {} },
        { "preset save",   [] (ParamCodec& c, juce::MidiMessage& m) { c.buildPresetSave (m, 300); },               { 38, 38, 38 },    0,    0,     300, {} },
        { "preset change", [] (ParamCodec& c, juce::MidiMessage& m) { c.buildPresetChange (m, 511); },             { 39, 39, 39 },    0,    0,     511, {} },
        { "preset name",   [] (ParamCodec& c, juce::MidiMessage& m) { c.buildPresetName (m, "Abc"); },             { 40, 40, 40 },    0, kept,    kept, padded },
        { "scene name",    [] (ParamCodec& c, juce::MidiMessage& m) { c.buildSceneName (m, 6, "Abc"); },           { 43, 43, 43 },    0,    6,    kept, padded },
        { "grid position", [] (ParamCodec& c, juce::MidiMessage& m) { c.buildGridPosition (m, 83); },              { 48, 48, 48 },    0,    0,      83, {} },
        { "block insert",  [] (ParamCodec& c, juce::MidiMessage& m) { c.buildBlockInsert (m, 106); },              { 50, 50, 50 },  106,    0,    kept, {} },
        { "block delete",  [] (ParamCodec& c, juce::MidiMessage& m) { c.buildBlockDelete (m); },                   { 51, 51, 51 },    0,    0,    kept, {} },
        { "block reset",   [] (ParamCodec& c, juce::MidiMessage& m) { c.buildBlockReset (m, 37); },                { 52, 52, 52 },   37,    0,    kept, {} },
        { "block move",    [] (ParamCodec& c, juce::MidiMessage& m) { c.buildBlockMove (m, 0x10203); },            { 54, 54, 54 },    0,    0, 0x10203, {} },
        { "block swap",    [] (ParamCodec& c, juce::MidiMessage& m) { c.buildBlockSwap (m, 46, 1, 0x80, 0xFF); },  { 122, 122, 129 }, 46,   0,    kept, { 1, 0x80, 0xFF } },
        { "set bypass",    [] (ParamCodec& c, juce::MidiMessage& m) { c.buildSetBypass (m, 46, 1); },              { 18, 18, 18 },   46,    0,       1, {} },
        { "toggle bypass", [] (ParamCodec& c, juce::MidiMessage& m) { c.buildToggleBypass (m, 46); },              { 20, 20, 20 },   46,    0,    kept, {} },
        { "set channel",   [] (ParamCodec& c, juce::MidiMessage& m) { c.buildSetChannel (m, 46, 3); },             { 22, 22, 22 },   46,    0,       3, {} },
        { "channel copy",  [] (ParamCodec& c, juce::MidiMessage& m) { c.buildChannelCopy (m, 46, 0, 2); },         { 78, 78, 78 },   46,    0,    kept, { 0, 2 } },
        { "model request", [] (ParamCodec& c, juce::MidiMessage& m) { c.buildModelRequest (m, 9); },               { 104, 159, 164 }, 0, kept,       9, {} },
    };
    // clang-format on

    const uint8_t models[] = {16, 17, 18, 3, 6, 20, 21, 0x7F, 0, 255};
    // Nonzero and different in each field, so a field that was kept can be told from one set to 0,
    // and the five old payload bytes reveal a builder that forgets to reset the length. The small
    // fields stay below 0x4000; otherwise the sent message would be masked and no longer match the
    // record.
    const auto previous = makeHalf (1000, 2000, 3000, 0xCAFEBABEu, 0x123, {9, 9, 9, 9, 9});

    for (const auto& c : cases)
    {
        for (const auto model : models)
        {
            ParamCodec codec (model);
            codec.record.request = previous;

            juce::MidiMessage message;
            c.build (codec, message);

            // Only models 16 to 18 have request ids, and the range check also keeps the index
            // within the three entries: model 17 reads entry 1. Any other model is expected to
            // send id 0 but the same fields.
            auto expected = makeHalf (model >= 16 && model <= 18 ? c.requestIds[model - 16] : 0,
                                      c.a == kept ? previous.a : c.a,
                                      c.b == kept ? previous.b : c.b,
                                      c.value == kept ? previous.value : c.value,
                                      previous.flag, // never written by a builder
                                      c.payload);

            const auto scope = std::string (c.name) + ", model " + std::to_string (model);
            // The record is compared first and the parsed message after it, which tells a builder
            // that fills the request wrongly from one that sends something other than the request.
            expectSameFields (codec.record.request, expected, scope.c_str());

            ParamMessageHalf sent;
            ASSERT_TRUE (ParamCodec::parse (message, sent)) << scope;
            expectSameFields (sent, expected, scope.c_str());
            // Byte 4 holds the model and must stay a 7-bit data byte, so 255 goes out as 127.
            EXPECT_EQ (message.getRawData()[4], model & 0x7F) << scope;
        }
    }
}

TEST (ParamCodec, keptFieldsCarryTheValueOfThePreviousMessage)
{
    ParamCodec codec (SysExCodec::modelOstra);
    juce::MidiMessage message;

    codec.buildSetBypass (message, 46, 1);
    // Toggle bypass writes the request id and a, but not the value, so the 1 from set bypass is
    // sent again.
    codec.buildToggleBypass (message, 47);

    ParamMessageHalf sent;
    ASSERT_TRUE (ParamCodec::parse (message, sent));
    EXPECT_EQ (sent.a, 47u);
    EXPECT_EQ (sent.value, 1u);

    // A name request after a swap sends its own 32 bytes, not the swap's three.
    codec.buildBlockSwap (message, 46, 1, 2, 3);
    codec.buildPresetName (message, "Lead");
    ASSERT_TRUE (ParamCodec::parse (message, sent));
    EXPECT_EQ (sent.length, 32u);
    // 32 bytes are 256 bits, which take 37 groups on top of the 23 fixed bytes.
    EXPECT_EQ (message.getRawDataSize(), 23 + 37);
    EXPECT_EQ (sent.payload[0], 'L');
    EXPECT_EQ (sent.payload[31], ' ');
}

//==============================================================================
TEST (ParamCodec, replyParsersReturnTheErrorAndLeaveTheirOutputsUntouched)
{
    using Parse = std::function<uint32_t (ParamCodec&, const juce::MidiMessage&)>;

    struct Outputs
    {
        uint32_t a = 11, b = 12, value = 13;
        float number = 14.0f;
        juce::String text = "untouched";
    };

    // The parsers below capture this one object by reference and it is not reset between cases, so
    // a stray write by any of them fails the comparisons that follow.
    Outputs out;

    const std::pair<const char*, Parse> parsers[] = {
        {"parameter", [&out] (ParamCodec& c, const juce::MidiMessage& m)
         { return c.parseParameterReply (m, out.a, out.b, out.number, out.text); }},
        {"value text", [&out] (ParamCodec& c, const juce::MidiMessage& m)
         { return c.parseValueTextReply (m, out.a, out.b, out.text); }},
        {"name", [&out] (ParamCodec& c, const juce::MidiMessage& m)
         { return c.parseNameReply (m, out.text, out.value); }},
        {"preset name", [&out] (ParamCodec& c, const juce::MidiMessage& m)
         { return c.parsePresetNameReply (m, out.value, out.text); }},
    };

    const auto full = bytesOf (replyOf (makeHalf (9, 1, 2, 3, 0)));
    // 21 bytes is one too few for parse, so these cases reach the parsers' malformed path rather
    // than a flag sent by the unit.
    const Bytes truncated (full.begin(), full.begin() + 21);

    // The unit's flag is returned as it came, up to 0x3FFF, the largest that fits its two bytes.
    // The text in the payload must be ignored when the flag is not 0.
    const std::pair<juce::MidiMessage, uint32_t> cases[] = {
        {replyOf (makeHalf (9, 1, 2, 3, 7, bytesFrom ("text"))), 7},
        {replyOf (makeHalf (9, 1, 2, 3, 0x3FFF, bytesFrom ("text"))), 0x3FFF},
        {messageOf (truncated), ParamCodec::malformedReply},
    };

    for (const auto& [name, parse] : parsers)
    {
        for (const auto& [message, flag] : cases)
        {
            ParamCodec codec (SysExCodec::modelOstra);
            codec.record.reply.flag = 0; // a stale success must not make a malformed reply look good
            EXPECT_EQ (parse (codec, message), flag) << name;

            const Outputs untouched;
            EXPECT_EQ (out.a, untouched.a) << name;
            EXPECT_EQ (out.b, untouched.b) << name;
            EXPECT_EQ (out.value, untouched.value) << name;
            EXPECT_EQ (out.number, untouched.number) << name;
            EXPECT_EQ (out.text, untouched.text) << name;
        }
    }
}

TEST (ParamCodec, parameterRepliesGiveTheFloatAndUpToThirtyOneLatin1Characters)
{
    const Bytes cafe{'c', 'a', 'f', 0xE9};

    struct Case
    {
        const char* name;
        Bytes payload;
        uint32_t length;
        juce::String expected;
    };

    // A high byte matters only in first place, where it makes the whole text empty; later ones are
    // kept as Latin-1, as in the fourth byte of the "Latin-1" case. Otherwise the text ends at a
    // 0, at the announced length or after 31 characters, whichever comes first.
    const Case cases[] = {
        {"plain", bytesFrom ("12.5 dB"), 7, "12.5 dB"},
        {"stops at 0", {'o', 'n', 0, 'x'}, 4, "on"},
        {"stops at the length", bytesFrom ("abcdef"), 3, "abc"},
        {"at most 31", Bytes (40, 'x'), 40, juce::String::repeatedString ("x", 31)},
        {"Latin-1", cafe, 4, latin1 (cafe)},
        {"first byte high", {0xE9, 'a'}, 2, ""},
        {"no payload", {}, 0, ""},
    };

    for (const auto& c : cases)
    {
        // 0.25 is exact in binary and travels as its bits, so the test can compare with plain
        // equality.
        auto half = makeHalf (82, 40, 2, ParamCodec::bitsOfFloat (0.25f), 0, c.payload);
        half.length = c.length;

        ParamCodec codec (SysExCodec::modelOstra);
        uint32_t a = 0, b = 0;
        float value = 0.0f;
        juce::String text = "old";

        ASSERT_EQ (codec.parseParameterReply (replyOf (half), a, b, value, text), 0u) << c.name;
        EXPECT_EQ (a, 40u);
        EXPECT_EQ (b, 2u);
        EXPECT_EQ (value, 0.25f);
        EXPECT_EQ (text, c.expected) << c.name;
    }
}

TEST (ParamCodec, valueTextRepliesBlankHighBytesAndDropTextsLongerThanThirtyTwo)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        uint32_t length;
        juce::String expected;
    };

    // Unlike the parameter reply, each high byte turns into a space, even in first place or at the
    // end, and a text over the limit is dropped rather than cut: 32 characters arrive whole, 33
    // give an empty string. The call still returns 0 and the old text is replaced.
    const Case cases[] = {
        {"plain", bytesFrom ("Tape"), 4, "Tape"},
        {"high bytes", {'a', 0x80, 'b', 0xFF}, 4, "a b "},
        {"stops at 0", {'a', 0, 'b'}, 3, "a"},
        {"exactly 32", Bytes (32, 'y'), 32, juce::String::repeatedString ("y", 32)},
        {"33 is too long", Bytes (33, 'y'), 33, ""},
        {"a full payload", Bytes (1024, 'y'), 1024, ""},
    };

    for (const auto& c : cases)
    {
        ParamCodec codec (SysExCodec::modelOstra);
        uint32_t a = 0, b = 0;
        juce::String text = "old";

        ASSERT_EQ (codec.parseValueTextReply (textReply (c.payload, c.length), a, b, text), 0u) << c.name;
        EXPECT_EQ (a, 3u);
        EXPECT_EQ (b, 4u);
        EXPECT_EQ (text, c.expected) << c.name;
    }
}

TEST (ParamCodec, nameRepliesMarkAnEmptySlotByAHighFirstByte)
{
    struct Case
    {
        const char* name;
        Bytes payload;
        uint32_t length;
        juce::String expectedText;
        uint32_t expectedValue;
    };

    // A high first byte means the slot is empty: the text is cleared but the value keeps the
    // caller's 999, and the call still returns 0. In any later place a high byte becomes a space,
    // and longer names are cut to 31 characters.
    const Case cases[] = {
        {"plain", bytesFrom ("Clean"), 5, "Clean", 123},
        {"high bytes later", {'C', 'a', 'b', 0xFF}, 4, "Cab ", 123},
        {"at most 31", Bytes (40, 'n'), 40, juce::String::repeatedString ("n", 31), 123},
        {"empty slot", {0x80, 'x'}, 2, "", 999},
    };

    for (const auto& c : cases)
    {
        ParamCodec codec (SysExCodec::modelOstra);
        juce::String text = "old";
        uint32_t value = 999;

        ASSERT_EQ (codec.parseNameReply (textReply (c.payload, c.length), text, value), 0u) << c.name;
        EXPECT_EQ (text, c.expectedText) << c.name;
        EXPECT_EQ (value, c.expectedValue) << c.name;
    }
}

TEST (ParamCodec, presetNameRepliesGiveTheNumberTheyCarryAndAtMostThirtyTwoCharacters)
{
    const Bytes cafe{'c', 'a', 'f', 0xE9};

    struct Case
    {
        const char* name;
        Bytes payload;
        uint32_t length;
        juce::String expected;
    };

    // Here the cut comes at 32 characters, one more than for the other name reply, and later high
    // bytes stay Latin-1 instead of turning into spaces. A high first byte empties the text, yet
    // the number is still delivered.
    const Case cases[] = {
        {"plain", bytesFrom ("Crunch Rhythm"), 13, "Crunch Rhythm"},
        {"Latin-1", cafe, 4, latin1 (cafe)},
        {"no terminator in a full payload", Bytes (1024, 'p'), 1024, juce::String::repeatedString ("p", 32)},
        {"stops at the length", bytesFrom ("abcdef"), 2, "ab"},
        {"first byte high", {0xC0, 'a'}, 2, ""},
    };

    for (const auto& c : cases)
    {
        ParamCodec codec (SysExCodec::modelOstra);
        // Differs from the 123 in the reply, so a parser that took the number from the pending
        // request would be caught.
        codec.record.request.value = 77;
        uint32_t value = 0;
        juce::String text = "old";

        ASSERT_EQ (codec.parsePresetNameReply (textReply (c.payload, c.length), value, text), 0u) << c.name;
        EXPECT_EQ (value, 123u) << c.name; // the reply's own number, not the request's
        EXPECT_EQ (text, c.expected) << c.name;
    }
}
