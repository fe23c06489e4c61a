/*
 * Checks the simulated unit without any ports: a test hands one message to respond() and gets the
 * replies back from the same call, so nothing here has to wait. The unit answers out of a separate
 * state object, which a test can change directly between two requests and see reflected in the
 * next reply. Requests are built and replies read with the program's own codecs, while some tests
 * compare raw bytes or work out the checksum themselves, so that an error common to both
 * directions still shows. The state is also tested alone, for its limits, its names and its
 * repeatability from a seed.
 */
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Returns a copy of the bytes, so it may be given a message inside a temporary, such as
    // respond (...).at (0).
    std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        return { data, data + message.getRawDataSize() };
    }

    // The payload goes in without checksum or end byte. With an empty one the frame is 8 bytes
    // long, from 0xF0 to 0xF7, with the function at index 5 and the checksum at index 6; each
    // payload byte moves the checksum one place further.
    juce::MidiMessage frame (uint8_t function, std::vector<uint8_t> payload = {}, uint8_t model = 0x12)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), model);
        return out;
    }

    // Changes the checksum by its lowest bit, for example 0x73 to 0x72. Length, framing and the
    // seven-bit range stay right, so a refusal can only come from the sum.
    juce::MidiMessage withBrokenChecksum (const juce::MidiMessage& message)
    {
        auto bytes = bytesOf (message);
        bytes[bytes.size() - 2] ^= 0x01;
        return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0);
    }

    // The defaults ask for the unit's name. Tests pass other numbers to put questions that the
    // unit does not answer.
    juce::MidiMessage nameRequest (uint32_t requestId = 26, uint32_t a = 1, uint32_t b = 1348)
    {
        ParamCodec codec (0x12);
        auto& request = codec.record.request;
        request.requestId = requestId;
        request.a = a;
        request.b = b;
        request.length = 0;

        juce::MidiMessage out;
        codec.build (out, request);
        return out;
    }

    /** Recomputes the frame's checksum independently of the code under test. */
    bool hasValidChecksum (const juce::MidiMessage& message)
    {
        const auto bytes = bytesOf (message);

        if (bytes.size() < 8 || bytes.front() != 0xF0 || bytes.back() != 0xF7)
            return false;

        uint8_t sum = 0;

        // Leaves out the last two bytes, the checksum itself and 0xF7, but includes 0xF0. The sum
        // is then cut to seven bits, as a SysEx data byte cannot have its top bit set.
        for (size_t i = 0; i + 2 < bytes.size(); ++i)
            sum ^= bytes[i];

        return (sum & 0x7F) == bytes[bytes.size() - 2];
    }

    struct Unit
    {
        explicit Unit (int64_t seed = 1) : state (seed), unit (state) {}

        // Must stay declared before unit, which is constructed from it and goes on reading it, so
        // that a change made here shows in the next reply.
        SimulatedUnitState state;
        SimulatedUnit unit;
    };

}

TEST (SimulatedUnit, answersTheProbeWithTheByteExactAcknowledgement)
{
    Unit u;
    // The probe is addressed to model 0x7F, yet the answer carries the unit's own 0x12 at byte 4.
    const auto replies = u.unit.respond (frame (0x00, {}, 0x7F));

    ASSERT_EQ (replies.size(), 1u);
    const std::vector<uint8_t> expected { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x64, 0x00, 0x00, 0x73, 0xF7 };
    EXPECT_EQ (bytesOf (replies[0]), expected);
}

TEST (SimulatedUnit, reportsItsFirmwareVersionInTheFortySevenByteLayout)
{
    struct Case
    {
        int major, minor;
    };

    // The last case has the major number 69, which needs more than six bits: a field cut to six
    // would come back as 5.
    for (const auto c : { Case { 12, 0 }, Case { 9, 3 }, Case { 5, 2 }, Case { 64 + 5, 1 } })
    {
        Unit u;
        u.state.setFirmwareVersion (c.major, c.minor);
        u.state.setBuildStamp ("Stamp 42");

        const auto replies = u.unit.respond (frame (0x08));
        ASSERT_EQ (replies.size(), 1u);
        EXPECT_EQ (replies[0].getRawDataSize(), 47);

        FirmwareVersionRecord record;
        ASSERT_TRUE (SysExCodec::parseFirmwareVersion (replies[0], record));
        EXPECT_EQ (record.model, 0x12);
        EXPECT_EQ ((int) record.major, c.major);
        EXPECT_EQ ((int) record.minor, c.minor);

        // The text field has a fixed size and is filled up with spaces, so its length is passed
        // explicitly. "Stamp 42" has 8 characters and is followed by 24 spaces.
        const juce::String text (reinterpret_cast<const char*> (record.text), sizeof (record.text));
        EXPECT_EQ (text, juce::String ("Stamp 42").paddedRight (' ', 32));
    }
}

TEST (SimulatedUnit, reportsFiveHundredAndTwelvePresetsInItsSystemInformation)
{
    Unit u;
    const auto replies = u.unit.respond (frame (0x47));

    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (replies[0].getRawDataSize(), 18);

    SysInfoRecord record;
    AckRecord ack;
    ASSERT_TRUE (SysExCodec::parseSysInfo (replies[0], record, ack));
    const auto info = u.state.getSystemInformation();
    // Compared with the number itself and not with the state, so a wrong number in the state would
    // not go unnoticed. The other fields only have to agree with the state.
    EXPECT_EQ (record.field4, 512);
    EXPECT_EQ (record.value, info.value);
    EXPECT_EQ (record.field1, info.field1);
    EXPECT_EQ (record.field2, info.field2);
    EXPECT_EQ (record.field3, info.field3);
}

TEST (SimulatedUnit, systemInformationCarriesTheEighthBitOfItsValue)
{
    Unit u;
    auto info = u.state.getSystemInformation();
    // 0xC5 has its top bit set, which no single SysEx data byte can carry, so that bit has to
    // travel separately. The 16383 set next is the largest number that two seven-bit bytes can
    // hold: 127 * 128 + 127.
    info.value = 0xC5;
    info.field1 = 16383;
    u.state.setSystemInformation (info);

    SysInfoRecord record;
    AckRecord ack;
    ASSERT_TRUE (SysExCodec::parseSysInfo (u.unit.respond (frame (0x47)).at (0), record, ack));
    EXPECT_EQ (record.value, 0xC5);
    EXPECT_EQ (record.field1, 16383);
}

TEST (SimulatedUnit, answersTheNameQuestionWithItsNameAndTheRequestEchoed)
{
    Unit u;
    u.state.setUnitName ("Stage Left");

    const auto replies = u.unit.respond (nameRequest());
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (replies[0].getRawData()[4], 0x12);

    // The reply is read twice: first field by field, to see the request repeated in it, then
    // through parseNameReply, which gives the name as text and returns 0 for success.
    ParamMessageHalf reply;
    ASSERT_TRUE (ParamCodec::parse (replies[0], reply));
    EXPECT_EQ (reply.requestId, 26u);
    EXPECT_EQ (reply.a, 1u);
    EXPECT_EQ (reply.b, 1348u);
    EXPECT_EQ (reply.flag, 0u);

    ParamCodec codec (0x12);
    juce::String text;
    uint32_t value = 99;
    EXPECT_EQ (codec.parseNameReply (replies[0], text, value), 0u);
    EXPECT_EQ (text, "Stage Left");
}

TEST (SimulatedUnit, aThirtyTwoCharacterNameReachesTheEditorCutToThirtyOne)
{
    Unit u;
    // The text has 36 characters, 26 letters and 10 digits. The unit keeps the first 32, up to the
    // digit 5; the parsed reply has 31 and ends at the digit 4.
    u.state.setUnitName ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");   // kept to 32 on the unit
    EXPECT_EQ (u.state.getUnitName().length(), 32);

    ParamCodec codec (0x12);
    juce::String text;
    uint32_t value = 0;
    ASSERT_EQ (codec.parseNameReply (u.unit.respond (nameRequest()).at (0), text, value), 0u);
    EXPECT_EQ (text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST (SimulatedUnit, acknowledgesEachMessageOfAStoredStream)
{
    Unit u;

    // Messages out of place are acknowledged all the same, with the unit's error code: a sender is
    // never left waiting. (Whole streams and their results are tested with each kind of upload.)
    for (const auto function : SimulatedUnit::uploadFunctions)
    {
        const auto replies = u.unit.respond (frame (function, { 0x01, 0x02, 0x03 }));
        ASSERT_EQ (replies.size(), 1u) << "function " << (int) function;

        AckRecord ack;
        ASSERT_TRUE (SysExCodec::parseAck (replies[0], ack));
        // The acknowledgement is a message with a function of its own, 0x64; this field names the
        // function that it answers.
        EXPECT_EQ (ack.function, function);
        EXPECT_EQ (replies[0].getRawDataSize(), 10);
    }
}

TEST (SimulatedUnit, refusesTheChosenUploadMessageOnceWithItsErrorCode)
{
    Unit u;
    // A copy of the stored cabinet. The image uploaded below has another seed and name, so the
    // comparison at the end would notice if it had been stored.
    const auto before = SimulatedCabinets::getCabinet (u.state, SimulatedCabinets::userBank, 3);
    auto image = SimulatedCabinets::makeSeededImage (99, SimulatedCabinets::userBank, 3, "Other Cab");
    // The position counts from 0: the first message is accepted with result 0, and the second gets
    // the result 5 given here.
    u.unit.refuseUploadMessage (1, 5);

    std::vector<int> results;

    for (const auto& message : SimulatedCabinets::makeStandardMessages (image, SimulatedCabinets::userDumpBase + 3))
    {
        AckRecord ack;
        ASSERT_TRUE (SysExCodec::parseAck (u.unit.respond (message).at (0), ack));
        results.push_back (ack.result);
    }

    // The refused message ends the upload: what follows it is out of sequence, and nothing is stored.
    ASSERT_EQ (results.size(), 10u);
    EXPECT_EQ (results[0], 0);
    EXPECT_EQ (results[1], 5);

    for (size_t i = 2; i < results.size(); ++i)
        EXPECT_EQ (results[i], SimulatedCabinets::illegalMessage) << i;

    EXPECT_TRUE (SimulatedCabinets::getCabinet (u.state, SimulatedCabinets::userBank, 3) == before);
}

TEST (SimulatedUnit, anUploadMessageDamagedOnItsWayIsRefusedAsABadChecksum)
{
    Unit u;

    // A request for information with a bad checksum gets no answer at all, but a damaged upload
    // message is answered with an error result. The acknowledgement still names the function, so
    // the sender knows which message was refused.
    for (const auto function : { 0x77, 0x7B, 0x75, 0x52, 0x7E })
    {
        const auto replies = u.unit.respond (withBrokenChecksum (frame ((uint8_t) function, { 0x7F, 0x7F, 0x00 })));
        ASSERT_EQ (replies.size(), 1u) << function;

        AckRecord ack;
        ASSERT_TRUE (SysExCodec::parseAck (replies[0], ack));
        EXPECT_EQ (ack.function, function);
        EXPECT_EQ (ack.result, SimulatedUnit::badChecksumResult);
    }
}

TEST (SimulatedUnit, everyReplyItSendsCarriesTheOstraModelByteAndAValidChecksum)
{
    Unit u;
    // The probe is addressed to 0x7F and the others to 0x12, but the replies must all carry 0x12.
    // The upload payloads added next need not make sense, since only the framing of the answers is
    // tested.
    std::vector<juce::MidiMessage> requests { frame (0x00, {}, 0x7F), frame (0x08), frame (0x47), nameRequest() };

    for (const auto function : SimulatedUnit::uploadFunctions)
        requests.push_back (frame (function, { 0x10, 0x20 }));

    for (const auto& request : requests)
    {
        const auto replies = u.unit.respond (request);
        ASSERT_FALSE (replies.empty());

        for (const auto& reply : replies)
        {
            EXPECT_TRUE (hasValidChecksum (reply));
            EXPECT_EQ (reply.getRawData()[4], 0x12);
        }
    }
}

TEST (SimulatedUnit, ignoresMessagesWithABadChecksumOrABrokenFrame)
{
    Unit u;
    auto probe = bytesOf (frame (0x00, {}, 0x7F));

    auto missingEnd = probe;
    missingEnd.pop_back();
    auto highBytePayload = bytesOf (frame (0x78, { 0x01 }));
    highBytePayload[6] = 0x81;
    // The checksum is worked out again over the seven bytes before it, so that the payload byte
    // above 0x7F is the only thing wrong with this frame.
    highBytePayload[7] = SysExCodec::checksum (highBytePayload.data(), 7);
    auto otherMaker = probe;
    // Likewise a frame with a correct checksum, so that it is turned down for its maker byte
    // alone.
    otherMaker[3] = 0x75;
    otherMaker[6] = SysExCodec::checksum (otherMaker.data(), 6);

    const std::vector<juce::MidiMessage> broken {
        withBrokenChecksum (frame (0x00, {}, 0x7F)),
        withBrokenChecksum (frame (0x08)),
        withBrokenChecksum (frame (0x47)),
        withBrokenChecksum (nameRequest()),
        withBrokenChecksum (frame (0x03, { 0x7F, 0x7F, 0x00 })),
        juce::MidiMessage (missingEnd.data(), (int) missingEnd.size(), 0.0),
        juce::MidiMessage (highBytePayload.data(), (int) highBytePayload.size(), 0.0),
        juce::MidiMessage (otherMaker.data(), (int) otherMaker.size(), 0.0),
        juce::MidiMessage::controllerEvent (1, 7, 0),
    };

    for (size_t i = 0; i < broken.size(); ++i)
        EXPECT_TRUE (u.unit.respond (broken[i]).empty()) << "message " << i;
}

TEST (SimulatedUnit, staysSilentForRequestsItDoesNotKnowOrThatAreForAnotherModel)
{
    Unit u;
    // The frames here are well-formed and have valid checksums, so the silence comes from what
    // they ask or whom they address.
    const std::vector<juce::MidiMessage> unanswered {
        frame (0x03, { 0x04, 0x05, 0x00 }),   // preset dump of a bank the unit does not have
        frame (0x08, {}, 0x10),               // version question for another model
        frame (0x47, {}, 0x7F),
        frame (0x00, {}, 0x11),               // probe addressed to another model
        nameRequest (44, 0, 0),               // function 0x01 requests not taught yet
        nameRequest (130, 1, 1349),
        frame (0x64, { 0x00, 0x00 }),         // an acknowledgement is never answered
    };

    for (size_t i = 0; i < unanswered.size(); ++i)
        EXPECT_TRUE (u.unit.respond (unanswered[i]).empty()) << "message " << i;
}

TEST (SimulatedUnitState, theSameSeedGivesTheSameUnitAndAnotherSeedADifferentOne)
{
    SimulatedUnitState a (7), b (7), c (8);

    EXPECT_TRUE (a.hasSameContentsAs (b));
    EXPECT_FALSE (a.hasSameContentsAs (c));

    // A reset must leave nothing of seed 7 behind: the result has to equal a state made from 8 in
    // the first place.
    b.reset (8);
    EXPECT_TRUE (b.hasSameContentsAs (c));

    // Replies are as repeatable as the state they come from.
    Unit first (7), second (7), other (8);
    EXPECT_EQ (bytesOf (first.unit.respond (frame (0x08)).at (0)), bytesOf (second.unit.respond (frame (0x08)).at (0)));
    EXPECT_NE (bytesOf (first.unit.respond (frame (0x08)).at (0)), bytesOf (other.unit.respond (frame (0x08)).at (0)));
}

TEST (SimulatedUnitState, holdsFiveHundredAndTwelveNamedPresetsWithAChainInTheGrid)
{
    SimulatedUnitState state (3);

    for (int number = 0; number < SimulatedUnitState::numPresets; ++number)
    {
        const auto name = state.getPresetName (number);
        ASSERT_TRUE (name.isNotEmpty()) << number;
        ASSERT_LE (name.length(), 32) << number;
    }

    // Numbers just outside 0 to 511 give an empty name instead of failing.
    EXPECT_TRUE (state.getPresetName (-1).isEmpty());
    EXPECT_TRUE (state.getPresetName (512).isEmpty());

    int blocks = 0;

    for (const auto& cell : state.getCurrentGrid())
    {
        // A block number of 0 marks an empty cell of the grid.
        if (cell.blockId != 0)
        {
            ++blocks;
            EXPECT_FALSE (state.getBlockState (cell.blockId).bypassed);
        }
    }

    EXPECT_GE (blocks, 3);
}

TEST (SimulatedUnitState, changingThePresetLoadsItsGridAndIgnoresNumbersOutOfRange)
{
    SimulatedUnitState state (5);
    // A copy taken before the preset is loaded. It serves below to show both that the loaded grid
    // is the stored one and that later edits do not reach the stored preset.
    const auto stored = state.getPreset (300);

    state.setCurrentPreset (300);
    EXPECT_EQ (state.getCurrentPreset(), 300);
    EXPECT_TRUE (state.getCurrentGrid() == stored.grid);
    EXPECT_EQ (state.getPresetName (300), stored.name);

    // Presets run from 0 to 511 and grid cells from 0 to 83, so these four calls are all out of
    // range. They must change nothing and must not mark the preset as edited.
    state.setCurrentPreset (512);
    state.setCurrentPreset (-1);
    state.setPresetName (600, "Nowhere");
    state.setGridCell (84, { 46, 1 });
    EXPECT_EQ (state.getCurrentPreset(), 300);
    EXPECT_TRUE (state.getCurrentGrid() == stored.grid);
    EXPECT_FALSE (state.isEdited());

    // The last valid cell. The edit goes to the current grid only.
    state.setGridCell (83, { 46, 1 });
    EXPECT_TRUE (state.isEdited());
    EXPECT_TRUE (state.getPreset (300).grid == stored.grid);   // the stored copy is untouched
}

TEST (SimulatedUnitState, namesAreKeptAsThirtyTwoSevenBitCharacters)
{
    SimulatedUnitState state;
    // The accented letter takes two bytes in UTF-8 but is one character. It and the tab each
    // become one space, so the text keeps its nine characters.
    state.setPresetName (0, juce::String::fromUTF8 ("Caf\xc3\xa9\tNoir"));
    EXPECT_EQ (state.getPresetName (0), "Caf  Noir");

    state.setSceneName (2, juce::String::repeatedString ("x", 40));
    EXPECT_EQ (state.getSceneName (2).length(), 32);
}

TEST (SimulatedUnitState, parametersAreHeldPerBlockChannelAndParameter)
{
    SimulatedUnitState state;
    // The three values differ from one another in block or channel only, with the same parameter
    // number, so a key that left out either part would overwrite one with another.
    state.setParameter (50, 0, 7, 0.25f);
    state.setParameter (50, 1, 7, 0.75f);
    state.setParameter (51, 0, 7, 1.0f);

    EXPECT_FLOAT_EQ (state.getParameter (50, 0, 7), 0.25f);
    EXPECT_FLOAT_EQ (state.getParameter (50, 1, 7), 0.75f);
    EXPECT_FLOAT_EQ (state.getParameter (51, 0, 7), 1.0f);
    // A value that was never set reads as 0. Reading it does not add an entry, so the count below
    // is still 3.
    EXPECT_FLOAT_EQ (state.getParameter (50, 2, 7), 0.0f);
    EXPECT_EQ (state.getNumParameterValues(), 3);
}

TEST (SimulatedUnit, takesAFootControllerFileAnnouncedInSilenceAndAcknowledgesEachMessage)
{
    Unit u;
    // The first message of the file gets no reply, and the next one, with the same function but
    // another first payload byte, gets an acknowledgement with result 0. A sender must not wait
    // for an answer to the announcement.
    EXPECT_TRUE (u.unit.respond (frame (0x04, { 0x04, 0x04, 0x00, 0x00 })).empty());

    const auto replies = u.unit.respond (frame (0x04, { 0x01, 0x22, 0x33, 0x44, 0x55 }));
    ASSERT_EQ (replies.size(), 1u);

    AckRecord ack;
    ASSERT_TRUE (SysExCodec::parseAck (replies[0], ack));
    EXPECT_EQ (ack.function, 0x04);
    EXPECT_EQ (ack.result, 0);
    EXPECT_TRUE (hasValidChecksum (replies[0]));

    // A foot-controller message for another model is not the unit's.
    EXPECT_TRUE (u.unit.respond (frame (0x04, { 0x01, 0x22 }, 0x10)).empty());
}

TEST (SimulatedUnit, answersTheFirmwareUtilitysNumberingBaseQuestionFramedForEitherModel)
{
    Unit u;
    // The value is stored under the same 1 and 83 that the question carries as a and b. It is held
    // as a float and comes back as the whole number 1.
    u.state.setParameter (1, 0, 83, 1.0f);

    // Model byte 0x10 is an exception for this question: a version question framed for 0x10 stays
    // unanswered.
    for (const uint8_t model : { uint8_t { 0x12 }, uint8_t { 0x10 } })
    {
        ParamCodec codec (model);
        auto& request = codec.record.request;
        request.requestId = 27;
        request.a = 1;
        request.b = 83;
        juce::MidiMessage question;
        codec.build (question, request);

        const auto replies = u.unit.respond (question);
        ASSERT_EQ (replies.size(), 1u) << (int) model;

        ParamMessageHalf reply;
        ASSERT_TRUE (ParamCodec::parse (replies[0], reply));
        EXPECT_EQ (reply.requestId, 27u);
        EXPECT_EQ (reply.a, 1u);
        EXPECT_EQ (reply.b, 83u);
        EXPECT_EQ (reply.flag, 0u);
        EXPECT_EQ (reply.value, 1u) << (int) model;
    }
}
