/*
 * Checks how a device is identified: the probe and the two questions sent to it, the parsing of
 * its replies, and the wording and compatibility rules that follow from the model number. Replies
 * are written out byte by byte and wrapped unchanged, so short and malformed ones can be tried as
 * well. A parsed version record, with optional system information, is what the description works
 * from. Many tests fill the output with marker values before the call, because which fields a
 * parse writes, clears or leaves alone is part of what callers rely on.
 */
#include <gtest/gtest.h>

#include "comm/SysExIdentity.h"

#include <vector>

namespace
{
    // Wraps the bytes just as they are. Nothing is completed or corrected, so a test can pass a
    // frame with a wrong start or a missing end.
    juce::MidiMessage raw (const std::vector<uint8_t>& bytes)
    {
        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
    {
        return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
    }

    /** A function-0x08 reply of the given model: bytes 6 .. 6 + n - 1 are 1, 2, 3 ..., then checksum and F7. */
    std::vector<uint8_t> versionReply (uint8_t model, int payloadLength)
    {
        // The six header bytes and two end bytes make the reply payloadLength + 8 bytes long, so a
        // payload of 39 gives 47.
        std::vector<uint8_t> bytes{ 0xF0, 0x00, 0x01, 0x74, model, 0x08 };

        for (int i = 0; i < payloadLength; ++i)
            bytes.push_back (static_cast<uint8_t> (i + 1));

        // The checksum is a plain zero, not a computed one. Short replies read it as a field, and
        // a constant keeps the expected value the same for each model.
        bytes.push_back (0x00);
        bytes.push_back (0xF7);
        return bytes;
    }

    /** A record whose every field holds a marker, to see which fields a parse leaves alone. */
    FirmwareVersionRecord markedRecord()
    {
        FirmwareVersionRecord r;
        // 99 and 0x55 lie outside the payload values, which end at 39, so a marker that survives
        // can't be mistaken for a parsed byte.
        r.major = r.minor = r.word2 = r.word3 = r.word4 = r.word5 = r.word6 = 99;
        std::fill (std::begin (r.text), std::end (r.text), uint8_t{ 0x55 });
        return r;
    }

    // Computes the version number as the parse does, major plus minor hundredths, so 5 and 2 give
    // 5.02. The words and the text stay at their defaults.
    FirmwareVersionRecord versionOf (uint8_t model, uint32_t major, uint32_t minor)
    {
        FirmwareVersionRecord r;
        r.model = model;
        r.major = major;
        r.minor = minor;
        r.version = static_cast<float> (major) + static_cast<float> (minor) / 100.0f;
        return r;
    }
} // namespace

//==============================================================================
TEST (SysExIdentity, theProbeIsFunctionZeroForModel7FWithoutPayload)
{
    juce::MidiMessage probe;
    SysExCodec::buildProbe (probe);
    EXPECT_EQ (bytesOf (probe), (std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 0x7F, 0x00, 0x7A, 0xF7 }));
}

TEST (SysExIdentity, theVersionAndSystemInformationQuestionsCarryTheGivenModel)
{
    juce::MidiMessage m;
    SysExCodec::buildFirmwareVersionRequest (m, 0x12);
    EXPECT_EQ (bytesOf (m), (std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x1F, 0xF7 }));

    // Builds into the same message again, which must replace the earlier question and not add to
    // it.
    SysExCodec::buildSysInfoRequest (m, 0x12);
    EXPECT_EQ (bytesOf (m), (std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x47, 0x50, 0xF7 }));
}

TEST (SysExIdentity, aProbeAnswerNamesTheModelOnlyWhenItIsAnAcceptingAcknowledgement)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> reply;
        bool answered;
    };

    // Both the function byte 64 and a result of 0 in byte 7 are needed. The second reply is a
    // well-formed acknowledgement and differs from the first just in its result of 5 and the
    // checksum that follows from it.
    const Case cases[] = {
        { "accepted", { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00, 0x00, 0x73, 0xF7 }, true },
        { "refused with an error code", { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00, 0x05, 0x76, 0xF7 }, false },
        { "not an acknowledgement", { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x00, 0x00, 0x1F, 0xF7 }, false },
        { "seven bytes", { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00 }, false },
        { "no F0", { 0xF1, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00, 0x00, 0x73, 0xF7 }, false },
    };

    for (const auto& c : cases)
    {
        // Starts at a value found in none of the replies, so a refusal that still wrote the model
        // would show.
        uint8_t model = 0x33;
        EXPECT_EQ (SysExCodec::parseProbeReply (raw (c.reply), model), c.answered) << c.what;
        EXPECT_EQ (model, c.answered ? 0x12 : 0x33) << c.what;
    }
}

//==============================================================================
TEST (SysExIdentity, anOstraVersionReplyGivesMajorMinorAndVersion)
{
    FirmwareVersionRecord r;
    // The reply ends soon after the minor number, which is enough for the parse to succeed.
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x05, 0x02, 0x00, 0xF7 }), r));
    EXPECT_EQ (r.model, 0x12);
    EXPECT_EQ (r.major, 5u);
    EXPECT_EQ (r.minor, 2u);
    EXPECT_FLOAT_EQ (r.version, 5.02f);

    juce::String name, text;
    EXPECT_TRUE (SysExCodec::describeDevice (r, name, text));
    // The minor number is padded to two digits; without that, 5.02 would read as 5.2.
    EXPECT_EQ (text, "5.02");
}

TEST (SysExIdentity, eachModelFamilyFillsItsOwnVersionFields)
{
    struct Case
    {
        uint8_t model;
        int payloadLength;
        uint32_t major, minor, word2, word3, word4, word5, word6;
        int textFrom; // payload byte that starts the text, or -1 for text left alone
    };

    // Payload byte k (k = 1 at message byte 6) holds the value k; 99 marks a field left alone.
    const Case cases[] = {
        { 0x12, 39, 1, 2, 3, 4, 5, 6, 7, 8 },  // 47 bytes: the text is bytes 13-44
        { 0x12, 37, 1, 2, 3, 4, 5, 6, 7, -1 }, // 45 bytes: too short for the text
        { 0x10, 39, 1, 2, 3, 4, 5, 6, 7, 8 },
        { 0x14, 39, 1, 2, 3, 4, 5, 6, 7, 8 },
        { 0x15, 39, 1, 2, 3, 4, 5, 6, 7, 8 },
        { 0x11, 36, 1, 2, 99, 99, 99, 3, 4, 5 },  // 44 bytes: the text is bytes 10-41
        { 0x11, 34, 1, 2, 99, 99, 99, 3, 4, -1 }, // 42 bytes: too short for the text
        { 0x06, 39, 1, 2, 3, 4, 99, 5, 6, -1 },
        // A short reply reads its own checksum (0) and F7 (masked) as fields, and nothing beyond its end.
        { 0x03, 2, 1, 2, 0, 0x77, 99, 0, 0, -1 },
    };

    for (const auto& c : cases)
    {
        // A fresh set of markers for each case, so no field can carry over from the model before.
        auto r = markedRecord();
        ASSERT_TRUE (SysExCodec::parseFirmwareVersion (raw (versionReply (c.model, c.payloadLength)), r)) << int (c.model);
        EXPECT_EQ (r.model, c.model);
        EXPECT_EQ (r.major, c.major) << int (c.model);
        EXPECT_EQ (r.minor, c.minor) << int (c.model);
        EXPECT_EQ (r.word2, c.word2) << int (c.model);
        EXPECT_EQ (r.word3, c.word3) << int (c.model);
        EXPECT_EQ (r.word4, c.word4) << int (c.model);
        EXPECT_EQ (r.word5, c.word5) << int (c.model);
        EXPECT_EQ (r.word6, c.word6) << int (c.model);
        EXPECT_FLOAT_EQ (r.version, static_cast<float> (c.major) + static_cast<float> (c.minor) / 100.0f);

        // The 45-byte reply does reach byte 44, but its last two bytes are the checksum and F7,
        // which would end up in the text. In that case all 32 text bytes must keep their marker.
        // The 42-byte reply of model 0x11 is the same case with the text at bytes 10-41.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (r.text[i], c.textFrom < 0 ? 0x55 : c.textFrom + i) << int (c.model) << " text byte " << i;
    }
}

TEST (SysExIdentity, earlierModelsMaskTheirVersionBytesAndThirdGenerationKeepsThem)
{
    // Both version bytes have their top bit set, so masking shows: C5 & 7F is 45 and 82 & 7F is
    // 02. Byte 4, the model, is set in each copy.
    const std::vector<uint8_t> base{ 0xF0, 0x00, 0x01, 0x74, 0x00, 0x08, 0xC5, 0x82, 0x00, 0xF7 };

    auto earlier = base;
    earlier[4] = 0x06;
    FirmwareVersionRecord r;
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (raw (earlier), r));
    EXPECT_EQ (r.major, 0x45u);
    EXPECT_EQ (r.minor, 0x02u);

    auto third = base;
    third[4] = 0x12;
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (raw (third), r));
    EXPECT_EQ (r.major, 0xC5u);
    EXPECT_EQ (r.minor, 0x82u);
}

TEST (SysExIdentity, aReplyOfAnotherFunctionStillTellsTheModelButIsRefused)
{
    auto r = markedRecord();
    // The model is written before the function is looked at, so it changes although the call
    // returns false. Callers must go by the return value and not by a changed model.
    EXPECT_FALSE (SysExCodec::parseFirmwareVersion (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x11, 0x64, 0x08, 0x01, 0x00, 0xF7 }), r));
    EXPECT_EQ (r.model, 0x11);
    EXPECT_EQ (r.major, 99u);

    // One message is too short to reach the function byte, the other doesn't start with F0. For
    // these not even the model may be written.
    for (const auto& notAFrame : { std::vector<uint8_t>{ 0xF0, 0x00, 0x01, 0x74, 0x12 },
                                   std::vector<uint8_t>{ 0xF1, 0x00, 0x01, 0x74, 0x12, 0x08, 0x05, 0x02, 0x00, 0xF7 } })
    {
        auto untouched = markedRecord();
        untouched.model = 0x42;
        EXPECT_FALSE (SysExCodec::parseFirmwareVersion (raw (notAFrame), untouched));
        EXPECT_EQ (untouched.model, 0x42);
    }
}

//==============================================================================
TEST (SysExIdentity, aSystemInformationReplyFillsValueAndFourteenBitFields)
{
    // value: 0x23 with bit 0 of byte 7 as its bit 7; fields 1-3 low group first; field4 = 1024.
    const std::vector<uint8_t> reply{ 0xF0, 0x00, 0x01, 0x74, 0x10, 0x47, 0x23, 0x7F, 0x01, 0x02,
                                      0x7F, 0x7F, 0x00, 0x01, 0x00, 0x08, 0x00, 0xF7 };
    SysInfoRecord r;
    AckRecord ack;
    ASSERT_TRUE (SysExCodec::parseSysInfo (raw (reply), r, ack));
    // Byte 7 is 7F, but just its lowest bit counts: 23 with bit 7 added is A3.
    EXPECT_EQ (r.value, 0xA3);
    // Groups 01 and 02 give 1 + (2 << 7) = 257, or 0x101.
    EXPECT_EQ (r.field1, 0x101);
    EXPECT_EQ (r.field2, 0x3FFF);
    EXPECT_EQ (r.field3, 0x80);
    EXPECT_EQ (r.field4, 1024);
}

TEST (SysExIdentity, aSixteenByteSystemInformationReplyLeavesField4AtZero)
{
    // Bytes 14 and 15 hold 00 08, which would read as 1024. In a reply of sixteen bytes that is
    // where the checksum and the end belong, so they must not be taken for field4.
    const std::vector<uint8_t> reply{ 0xF0, 0x00, 0x01, 0x74, 0x10, 0x47, 0x23, 0x00, 0x01, 0x00,
                                      0x02, 0x00, 0x03, 0x00, 0x00, 0x08 };
    SysInfoRecord r;
    // Set beforehand to show that the parse clears the field and doesn't merely skip it.
    r.field4 = 7;
    AckRecord ack;
    ASSERT_TRUE (SysExCodec::parseSysInfo (raw (reply), r, ack));
    EXPECT_EQ (r.field3, 3);
    EXPECT_EQ (r.field4, 0);
}

TEST (SysExIdentity, aShortSystemInformationReplyReadsItsMissingFieldsAsZero)
{
    SysInfoRecord r;
    AckRecord ack;
    // Nine bytes, so field1 has its low group 09 at byte 8 but no high group. The field is then 0,
    // not 9.
    ASSERT_TRUE (SysExCodec::parseSysInfo (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x10, 0x47, 0x05, 0x00, 0x09 }), r, ack));
    EXPECT_EQ (r.value, 5);
    EXPECT_EQ (r.field1, 0); // its second group would lie beyond the end
    EXPECT_EQ (r.field2, 0);
}

TEST (SysExIdentity, anAcknowledgementInPlaceOfSystemInformationFillsTheAckAndIsRefused)
{
    SysInfoRecord r;
    r.value = 9;
    AckRecord ack;
    EXPECT_FALSE (SysExCodec::parseSysInfo (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x47, 0x03, 0x00, 0xF7 }), r, ack));
    EXPECT_EQ (ack.function, 0x47);
    EXPECT_EQ (ack.result, 3);
    // The record is cleared even when the call returns false, so values from an earlier reply
    // don't survive a refusal.
    EXPECT_EQ (r.value, 0);

    // An acknowledgement cut to seven bytes has no result byte, so the record must keep both of
    // its old values and not take over the function alone.
    AckRecord untouched{ 1, 2 };
    EXPECT_FALSE (SysExCodec::parseSysInfo (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x47 }), r, untouched));
    EXPECT_EQ (untouched.function, 1);
    EXPECT_EQ (untouched.result, 2);

    // A reply that is neither system information nor an acknowledgement is refused as well.
    EXPECT_FALSE (SysExCodec::parseSysInfo (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x01, 0x02, 0x00, 0xF7 }), r, ack));
}

//==============================================================================
TEST (SysExIdentity, describeDeviceNamesTheModelAndWritesItsVersion)
{
    struct Case
    {
        uint8_t model;
        uint32_t major, minor;
        int field4; // -1: no system information
        const char* name;
        const char* versionText;
        bool known;
    };

    // For model 18 a major above 64 marks a beta and is shown less 64, while model 8 shows 69 as
    // it is. Models 6 and 7 show 35 as Neo 5, and model 3 shows 25 as Classic 5 but leaves 20
    // alone. A minor of 100 is not cut to two digits. A field4 of 1024 changes the name of model
    // 16 but not of model 18.
    const Case cases[] = {
        { 18, 5, 2, -1, "Ostra", "5.02", true },
        { 18, 64 + 5, 1, -1, "Ostra", "5.01 - beta", true },
        { 18, 12, 0, 1024, "Ostra", "12.00", true },
        { 17, 10, 5, -1, "Pell", "10.05", true },
        { 20, 3, 17, -1, "Rudd", "3.17", true },
        { 21, 1, 100, -1, "Quillo", "1.100", true },
        { 16, 2, 4, -1, "Varnex Trio", "2.04", true },
        { 16, 2, 4, 0, "Varnex Trio", "2.04", true },
        { 16, 2, 4, 1024, "Varnex Trio II", "2.04", true },
        { 6, 35, 7, -1, "Varnex Duo Magna", "Neo 5.07", true },
        { 7, 31, 0, -1, "Varnex Duo Magna+", "Neo 1.00", true },
        { 3, 25, 3, -1, "Varnex Duo Aurum", "Classic 5.03", true },
        { 3, 21, 99, -1, "Varnex Duo Aurum", "Classic 1.99", true },
        { 3, 20, 4, -1, "Varnex Duo Aurum", "20.04", true },
        { 8, 7, 12, -1, "Lumo", "7.12", true },
        { 8, 69, 1, -1, "Lumo", "69.01", true },
        { 9, 1, 50, -1, "Device Id 9", "1.50", false },
        { 0x7F, 69, 1, -1, "Device Id 127", "69.01", false },
    };

    for (const auto& c : cases)
    {
        const auto record = versionOf (c.model, c.major, c.minor);
        SysInfoRecord sysInfo;
        // The -1 that stands for no system information is replaced by 0, as it would otherwise
        // wrap to 65535. The null pointer passed below is what tells the two apart.
        sysInfo.field4 = static_cast<uint16_t> (c.field4 < 0 ? 0 : c.field4);

        juce::String name, text;
        EXPECT_EQ (SysExCodec::describeDevice (record, name, text, c.field4 < 0 ? nullptr : &sysInfo), c.known)
            << c.name << " " << c.versionText;
        // An unknown model returns false but still gets a name with its decimal number and a
        // version text, so both strings can be shown either way.
        EXPECT_EQ (name, c.name);
        EXPECT_EQ (text, c.versionText);
    }
}

TEST (SysExIdentity, aBetaVersionKeepsItsRawMajorInTheNumber)
{
    FirmwareVersionRecord r;
    // 69 is 64 + 5. The 64 is taken off in the description alone, so code that compares version
    // numbers sees a beta as 69.01, far above 5.01.
    ASSERT_TRUE (SysExCodec::parseFirmwareVersion (raw ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 69, 1, 0x00, 0xF7 }), r));
    EXPECT_FLOAT_EQ (r.version, 69.01f);
}

TEST (SysExIdentity, modelsShareDataWithinTheirFormatFamily)
{
    struct Case
    {
        uint8_t a, b;
        bool compatible, converted;
    };

    // Equal models are compatible without conversion, even model 5, which doesn't go with 18. Two
    // different models of one family, such as 3 and 21, are compatible but need converting.
    const Case cases[] = {
        { 18, 17, true, true },
        { 18, 18, true, false },
        { 18, 5, false, false },
        { 5, 5, true, false },
        { 3, 21, true, true },
        { 8, 6, true, true },
        { 10, 18, false, false },
        { 0x7F, 18, false, false },
    };

    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the function has to write the flag each
        // time, also when it answers that the models don't fit.
        bool converted = ! c.converted;
        EXPECT_EQ (SysExCodec::modelsCompatible (c.a, c.b, converted), c.compatible) << int (c.a) << " " << int (c.b);
        EXPECT_EQ (converted, c.converted) << int (c.a) << " " << int (c.b);
    }
}
