/*
 * Checks how ReplyMatcher pairs an incoming SysEx message with the transaction in flight. The
 * tests build a request and hand framed replies to evaluate, which returns a verdict, or to
 * matchReply, which also stores an accepted reply in the transaction. They then look at the
 * verdict, the response count, the expected count or the status. A new transaction is satisfied by
 * one reply; header messages and the SysExCodec build calls set another number, so the later tests
 * feed whole dumps in order and check which message completes them. Tests that use those build
 * calls set the connected model with a ModelScope first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "comm/ReplyMatcher.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "tests/comm/MultiPartTestMessages.h"

using namespace MultiPartTest;

namespace
{
    // The matcher picks its rule set from the model byte, so most tests need one model from each
    // side: 0x12 falls under the third generation rules and 0x06 under the earlier ones.
    constexpr uint8_t ostra = 0x12;
    constexpr uint8_t earlierModel = 0x06;

    /** A transaction in flight whose request is a bare message of the given function. */
    std::unique_ptr<SysExTransaction> inFlight (uint8_t requestFunction, uint8_t model = ostra, std::vector<uint8_t> payload = {})
    {
        // No expected count is set here, so one stored reply completes the transaction unless that
        // reply is a header that announces more.
        auto t = std::make_unique<SysExTransaction> (3000);
        t->request = frame (model, requestFunction, payload);
        return t;
    }

    /** A function-0x01 message carrying a request id, as long as the real ones. */
    juce::MidiMessage parameterMessage (uint32_t requestId, uint8_t model = ostra)
    {
        // The id fills the first two payload bytes as 7-bit groups, low group first, so id 5
        // becomes 5, 0. Zeros pad the payload to 17 bytes; with eight bytes of framing the message
        // is 25 bytes long.
        auto payload = groups (requestId, 2);
        payload.resize (17, 0);
        return frame (model, 0x01, payload);
    }

    // The payload of 0x64 is the acknowledged function followed by a result byte. The result is 0
    // here, a plain acknowledgement; tests that need a refusal build their own frame with another
    // value.
    juce::MidiMessage ack (uint8_t model, uint8_t function)
    {
        return frame (model, 0x64, { function, 0 });
    }
} // namespace

//==============================================================================
TEST (ReplyMatcher, everyHeaderAnnouncesItsReplyAtTheBoundariesOfItsUnit)
{
    struct Case
    {
        const char* name;
        // The request is listed apart from the function because one header can answer several
        // requests: 0x5A is accepted for 0x1A and for 0x40.
        uint8_t model, function, request;
        // Counts travel as 7-bit groups, low group first, except in 0x67, where the order is high,
        // low, middle. There { 0, 1, 2 } means 1 + 2 * 128 = 257.
        std::vector<uint8_t> payload;
        // For 0x77 only the low 16 bits of the count are used, so 0x10001 is taken as 1 and the
        // total is 3.
        uint32_t expectedCount;
    };

    // The head is taken by value, so the count can be appended to the copy and the whole payload
    // returned in one expression.
    const auto withCount = [] (std::vector<uint8_t> head, uint32_t n, int count)
    {
        append (head, groups (n, count));
        return head;
    };

    // An Ostra header announces itself, an end message and enough data messages for its count, so
    // the total is 2 plus the count divided by the unit, rounded up. With 1024 bytes to a 0x51
    // data message, 2048 gives 2 + 2 = 4 and 2049 gives 2 + 3 = 5. The earlier 0x61 and 0x74 rows
    // fit 3 plus the quotient rounded down: 128 / 128 + 3 = 4 and 63 / 64 + 3 = 3. A payload too
    // short to hold its count gives the total of a count of 0.
    const Case cases[] = {
        { "0x51, 2048 bytes", ostra, 0x51, 0x43, groups (2048, 3), 4 },
        { "0x51, 2049 bytes", ostra, 0x51, 0x43, groups (2049, 3), 5 },
        { "0x51, nothing", ostra, 0x51, 0x43, groups (0, 3), 2 },
        { "0x51, too short", ostra, 0x51, 0x43, {}, 2 },
        { "0x5A, 256 words", ostra, 0x5A, 0x1A, withCount ({ 1, 0, 0 }, 256, 3), 3 },
        { "0x5A, 257 words", ostra, 0x5A, 0x1A, withCount ({ 1, 0, 0 }, 257, 3), 4 },
        { "0x5A, answering a store", ostra, 0x5A, 0x40, withCount ({ 1, 0, 0 }, 65536, 3), 258 },
        { "0x5A, too short", ostra, 0x5A, 0x1A, { 1, 0, 0 }, 2 },
        { "0x67, 256 words", ostra, 0x67, 0x40, { 0, 0, 2 }, 3 },
        { "0x67, 257 words, middle group last", ostra, 0x67, 0x40, { 0, 1, 2 }, 4 },
        { "0x67, too short", ostra, 0x67, 0x40, {}, 2 },
        { "0x74, 256 values", ostra, 0x74, 0x1F, withCount ({ 0x49, 1 }, 256, 2), 3 },
        { "0x74, 257 values", ostra, 0x74, 0x1F, withCount ({ 0x49, 1 }, 257, 2), 4 },
        { "0x74, too short", ostra, 0x74, 0x1F, {}, 2 },
        { "0x77, 1024 words", ostra, 0x77, 0x03, withCount ({ 0, 5 }, 1024, 3), 3 },
        { "0x77, 1025 words", ostra, 0x77, 0x03, withCount ({ 0, 5 }, 1025, 3), 4 },
        { "0x77, count kept to 16 bits", ostra, 0x77, 0x03, withCount ({ 0, 5 }, 0x10000 + 1, 3), 3 },
        { "0x77, too short", ostra, 0x77, 0x03, {}, 2 },
        { "0x7A, 256 words", ostra, 0x7A, 0x19, withCount ({ 0, 0x10 }, 256, 2), 3 },
        { "0x7A, 257 words", ostra, 0x7A, 0x44, withCount ({ 0, 0x10 }, 257, 2), 4 },
        { "0x7A, 2048 words", ostra, 0x7A, 0x19, withCount ({ 0, 0x10 }, 2048, 2), 10 },
        { "0x7A, too short", ostra, 0x7A, 0x19, {}, 2 },
        { "earlier 0x32", earlierModel, 0x32, 0x2B, withCount ({ 0 }, 5, 2), 7 },
        { "earlier 0x32, too short", earlierModel, 0x32, 0x01, {}, 2 },
        { "earlier 0x61, 127 bytes", earlierModel, 0x61, 0x43, groups (127, 3), 3 },
        { "earlier 0x61, 128 bytes", earlierModel, 0x61, 0x43, groups (128, 3), 4 },
        { "earlier 0x74, 63 values", earlierModel, 0x74, 0x1F, withCount ({ 1, 0 }, 63, 2), 3 },
        { "earlier 0x74, 64 values", earlierModel, 0x74, 0x1F, withCount ({ 1, 0 }, 64, 2), 4 },
        { "earlier 0x74, too short", earlierModel, 0x74, 0x1F, {}, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = inFlight (c.request, c.model);
        const auto result = ReplyMatcher::evaluate (frame (c.model, c.function, c.payload), t.get());

        EXPECT_TRUE (result.matches);
        EXPECT_TRUE (result.setsExpectedCount);
        EXPECT_EQ (result.expectedCount, c.expectedCount);
    }
}

TEST (ReplyMatcher, aCollectionCountsItsCabinetsByTheConnectedModel)
{
    // The total is the messages of one preset, one cabinet dump for each counted bit of cabinets,
    // and the 0x46 message itself. For model 6, 0x0F has four bits set: 66 + 4 * 66 + 1 = 331. The
    // three bits of 0x70 add nothing, which leaves 34 + 1 = 35.
    struct Case
    {
        uint8_t connectedModel, cabinets;
        uint32_t expectedCount;
    };

    // An unknown model has no preset count: its all-ones base and the "+ 1" cancel out.
    for (const auto& c : { Case{ 6, 0x0F, 66 + 4 * 66 + 1 }, Case{ 18, 0x03, 10 + 2 * 10 + 1 },
                           Case{ 3, 0x70, 34 + 1 }, Case{ 0x30, 0x01, 66 } })
    {
        // The frame and the request carry the earlier model byte in each row, so the differing
        // totals can come only from the connected model set here.
        const ModelScope model (c.connectedModel);
        const auto t = inFlight (0x46, earlierModel);
        const auto result = ReplyMatcher::evaluate (frame (earlierModel, 0x46, { c.cabinets, 0 }), t.get());

        EXPECT_TRUE (result.matches);
        EXPECT_EQ (result.expectedCount, c.expectedCount) << "model " << int (c.connectedModel);
    }
}

TEST (ReplyMatcher, anEarlierBackupHeaderFromANewerModelByteKeepsTheCount)
{
    // Other manufacturer bytes put a model byte of 0x10 or more under the earlier rules.
    auto bytes = bytesOf (frame (ostra, 0x61, groups (128, 3)));
    // Byte 3 is the last manufacturer byte. The checksum, just before the closing 0xF7, is an XOR,
    // so folding in the old and the new value keeps it right; otherwise the reply could be refused
    // for its checksum instead of reaching the rule under test.
    bytes[3] = 0x75;
    bytes[bytes.size() - 2] ^= 0x74 ^ 0x75;

    const auto t = inFlight (0x43);
    const auto result = ReplyMatcher::evaluate (rawMessage (bytes), t.get());
    EXPECT_TRUE (result.matches);
    // From model 6 the same payload sets the count to 4. A caller must therefore look at
    // setsExpectedCount before it uses expectedCount.
    EXPECT_FALSE (result.setsExpectedCount);
}

//==============================================================================
TEST (ReplyMatcher, aWrongChecksumDropsTheReplyExceptForTheExemptFunctions)
{
    struct Case
    {
        const char* name;
        uint8_t model, function, request;
        bool matchesWithBadChecksum;
    };

    const Case cases[] = {
        { "third generation 0x08", ostra, 0x08, 0x08, false },
        { "third generation 0x7B", ostra, 0x7B, 0x19, false },
        { "third generation 0x02 is not tested but matches nothing", ostra, 0x02, 0x02, false },
        { "earlier 0x0E is not tested", earlierModel, 0x0E, 0x0E, true },
        { "earlier 0x0D is not tested but matches nothing", earlierModel, 0x0D, 0x0D, false },
        { "earlier 0x10 is not tested but matches nothing", earlierModel, 0x10, 0x10, false },
        { "earlier 0x0F", earlierModel, 0x0F, 0x0F, false },
        { "earlier 0x77", earlierModel, 0x77, 0x03, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = inFlight (c.request, c.model);
        const auto good = frame (c.model, c.function, { 1, 2, 3 });

        // These three functions do not answer the request paired with them, so they fail even with
        // a good checksum. Checking the good frame first tells a refusal by function from one by
        // checksum. Despite its name, the flag is also true for 0x0E, which matches without a
        // checksum test.
        const bool testedAndMatching = c.function != 0x02 && c.function != 0x0D && c.function != 0x10;
        EXPECT_EQ (ReplyMatcher::evaluate (good, t.get()).matches, testedAndMatching);
        EXPECT_EQ (ReplyMatcher::evaluate (withBadChecksum (good), t.get()).matches, c.matchesWithBadChecksum);
    }
}

TEST (ReplyMatcher, aParameterReplyMatchesOnlyItsOwnRequestId)
{
    const auto first = std::make_unique<SysExTransaction> (3000);
    first->request = parameterMessage (5);
    const auto second = std::make_unique<SysExTransaction> (3000);
    second->request = parameterMessage (6);

    const auto replyToFirst = parameterMessage (5);
    EXPECT_TRUE (ReplyMatcher::evaluate (replyToFirst, first.get()).matches);
    EXPECT_FALSE (ReplyMatcher::matchReply (replyToFirst, second.get()));
    // matchReply stores what it accepts, so these two checks show that a refused reply leaves the
    // transaction untouched.
    EXPECT_EQ (second->getNumResponses(), 0);
    EXPECT_EQ (second->getRawStatus(), SysExTransaction::pending);

    // A reply of 8 bytes carries no id; neither does a request that short.
    EXPECT_FALSE (ReplyMatcher::evaluate (frame (ostra, 0x01), first.get()).matches);
    const auto shortRequest = inFlight (0x01);
    EXPECT_FALSE (ReplyMatcher::evaluate (frame (ostra, 0x01), shortRequest.get()).matches);
    // The reply's id is 0 here on purpose: if the id missing from the request were read as 0, the
    // two would compare equal and match.
    EXPECT_FALSE (ReplyMatcher::evaluate (parameterMessage (0), shortRequest.get()).matches);

    // The earlier units compare no id.
    const auto earlier = std::make_unique<SysExTransaction> (3000);
    earlier->request = parameterMessage (5, earlierModel);
    EXPECT_TRUE (ReplyMatcher::evaluate (parameterMessage (9, earlierModel), earlier.get()).matches);
}

TEST (ReplyMatcher, anAcknowledgementMatchesTheFunctionItAcknowledges)
{
    const auto t = inFlight (0x12);
    EXPECT_FALSE (ReplyMatcher::matchReply (ack (ostra, 0x13), t.get()));
    EXPECT_FALSE (ReplyMatcher::matchReply (truncated (ack (ostra, 0x12), 7), t.get()));
    EXPECT_EQ (t->getNumResponses(), 0);

    EXPECT_TRUE (ReplyMatcher::matchReply (ack (ostra, 0x12), t.get()));
    EXPECT_EQ (t->getRawStatus(), SysExTransaction::complete);

    // The probe is function 0x00 to model 0x7F; the unit answers with its own model byte.
    const auto probe = std::make_unique<SysExTransaction> (1000);
    probe->request = frame (0x7F, 0x00);
    // Models 0x12 and 3 take the answer through both rule sets. Neither equals the 0x7F of the
    // request, so the match must not require equal model bytes.
    EXPECT_TRUE (ReplyMatcher::evaluate (ack (ostra, 0x00), probe.get()).matches);
    EXPECT_TRUE (ReplyMatcher::evaluate (ack (3, 0x00), probe.get()).matches);
}

TEST (ReplyMatcher, aDuplicateReplyAfterCompletionIsNotStored)
{
    const auto t = inFlight (0x08);
    const auto reply = frame (ostra, 0x08, { 3, 1 });

    EXPECT_TRUE (ReplyMatcher::matchReply (reply, t.get()));
    // The second call still returns true, because the reply belongs to this request. A true result
    // therefore does not prove that a response was added.
    EXPECT_TRUE (ReplyMatcher::matchReply (reply, t.get()));
    EXPECT_EQ (t->getNumResponses(), 1);
    EXPECT_EQ (t->getRawStatus(), SysExTransaction::complete);
}

TEST (ReplyMatcher, withNoTransactionInFlightEveryMessageIsDropped)
{
    // The list mixes both generations and includes acknowledgements, count headers and a parameter
    // message, whose rules otherwise consult the request. The null check has to come before any of
    // that.
    for (const auto& message : { frame (ostra, 0x08, { 3, 1 }), ack (ostra, 0x00), parameterMessage (5),
                                 frame (ostra, 0x7A, { 0, 0x10, 0, 0x10 }), frame (earlierModel, 0x0E),
                                 frame (earlierModel, 0x64, { 0x00, 0 }), frame (earlierModel, 0x46, { 1, 0 }) })
    {
        EXPECT_FALSE (ReplyMatcher::evaluate (message, nullptr).matches);
        EXPECT_FALSE (ReplyMatcher::matchReply (message, nullptr));
    }
}

TEST (ReplyMatcher, malformedMessagesMatchNothing)
{
    const auto t = inFlight (0x08);
    // The first message stops before its function byte and the second is an empty frame. The third
    // has the requested function 0x08 in the usual place but begins with 0x90 instead of 0xF0, so
    // a fitting function byte alone must not be enough.
    EXPECT_FALSE (ReplyMatcher::matchReply (rawMessage ({ 0xF0, 0x00, 0x01, 0x74, ostra }), t.get()));
    EXPECT_FALSE (ReplyMatcher::matchReply (rawMessage ({ 0xF0, 0xF7 }), t.get()));
    EXPECT_FALSE (ReplyMatcher::matchReply (rawMessage ({ 0x90, 0x00, 0x01, 0x74, ostra, 0x08, 0x00, 0xF7 }), t.get()));
    EXPECT_EQ (t->getNumResponses(), 0);
}

TEST (ReplyMatcher, messagesOutsideTheThirdGenerationFollowTheEarlierRules)
{
    // 0x29 answers a 0x0E request only under the earlier rules.
    const auto t = inFlight (0x0E, earlierModel);
    // 0x0F and 0x10 are the model bytes on either side of the split between the two rule sets; the
    // frames are otherwise built alike.
    EXPECT_TRUE (ReplyMatcher::evaluate (frame (0x0F, 0x29), t.get()).matches);
    EXPECT_FALSE (ReplyMatcher::evaluate (frame (0x10, 0x29), t.get()).matches);

    auto otherMaker = bytesOf (frame (ostra, 0x29));
    // Byte 2 is the middle manufacturer byte. Changing it moves even model 0x12 to the earlier
    // rules, so both the manufacturer and the model decide which rules apply. The next line
    // corrects the XOR checksum for the change.
    otherMaker[2] = 0x02;
    otherMaker[otherMaker.size() - 2] ^= 0x01 ^ 0x02;
    EXPECT_TRUE (ReplyMatcher::evaluate (rawMessage (otherMaker), t.get()).matches);

    // 0x46 replies exist only for the earlier units.
    const auto collection = inFlight (0x46);
    EXPECT_FALSE (ReplyMatcher::evaluate (frame (ostra, 0x46, { 1, 0 }), collection.get()).matches);
    EXPECT_TRUE (ReplyMatcher::evaluate (frame (earlierModel, 0x46, { 1, 0 }), collection.get()).matches);

    struct Case
    {
        uint8_t function, request;
        bool matches;
    };

    // The last two rows are refusals: 0x21 does not match even a request of its own function, and
    // 0x7B answers 0x46 but not 0x03.
    for (const auto& c : { Case{ 0x02, 0x2E, true }, Case{ 0x07, 0x3B, true }, Case{ 0x2C, 0x2B, true },
                           Case{ 0x33, 0x12, true }, Case{ 0x62, 0x43, true }, Case{ 0x78, 0x1C, true },
                           Case{ 0x7B, 0x46, true }, Case{ 0x21, 0x21, false }, Case{ 0x7B, 0x03, false } })
    {
        const auto request = inFlight (c.request, earlierModel);
        EXPECT_EQ (ReplyMatcher::evaluate (frame (earlierModel, c.function, { 1 }), request.get()).matches, c.matches)
            << "function " << int (c.function) << " to request " << int (c.request);
    }
}

TEST (ReplyMatcher, anEarlierAcknowledgementEndsAListRequestAtOnce)
{
    const auto t = inFlight (0x1F, earlierModel);
    const auto result = ReplyMatcher::evaluate (ack (earlierModel, 0x1F), t.get());
    EXPECT_TRUE (result.matches);
    EXPECT_TRUE (result.setsExpectedCount);
    EXPECT_EQ (result.expectedCount, 1u);

    // evaluate stored nothing above, so the transaction is still empty when this header arrives.
    // Its count is 10, and 10 / 64 rounds down to 0, which gives 3 expected replies.
    ASSERT_TRUE (ReplyMatcher::matchReply (frame (earlierModel, 0x74, { 1, 0, 10, 0 }), t.get()));
    EXPECT_EQ (t->getExpectedCount(), 3u);

    // Once the list has begun, an acknowledgement neither counts nor cuts its length to 1.
    EXPECT_FALSE (ReplyMatcher::matchReply (ack (earlierModel, 0x1F), t.get()));
    EXPECT_EQ (t->getExpectedCount(), 3u);
}

//==============================================================================
namespace
{
    /** The unit's reply to a cabinet dump request of 2048 words on the Ostra. */
    std::vector<juce::MidiMessage> cabDumpReply (const std::vector<uint32_t>& words)
    {
        // The cabinet number 2055 becomes the groups 7, 16, since 7 + 16 * 128 = 2055. The word
        // count follows in the same form. For 2048 words at 256 to a message, the reply is a
        // header, eight data messages and an end: ten in all.
        auto header = groups (2048 + 7, 2);
        append (header, groups (static_cast<uint32_t> (words.size()), 2));

        std::vector<juce::MidiMessage> replies{ frame (ostra, 0x7A, header) };
        const auto body = dumpBody (ostra, cabFamily, words, 256);
        replies.insert (replies.end(), body.begin(), body.end());
        return replies;
    }

    /** Feeds the messages as the engine would and tells after which one the transaction completed (-1: never). */
    int feed (SysExTransaction& t, const std::vector<juce::MidiMessage>& messages)
    {
        for (size_t i = 0; i < messages.size(); ++i)
        {
            // The returned verdict is ignored because a refused message should simply pass by. The
            // status is read after each message, so the result is the first index at which the
            // transaction is complete, and the rest are not fed.
            ReplyMatcher::matchReply (messages[i], &t);
            if (t.getRawStatus() == SysExTransaction::complete)
                return static_cast<int> (i);
        }

        return -1;
    }
} // namespace

TEST (ReplyMatcher, anAcknowledgementAmongCabinetRepliesDoesNotCompleteTheDumpEarly)
{
    const ModelScope model (ostra);
    const auto words = patternWords (2048, 4);
    const auto reply = cabDumpReply (words);
    ASSERT_EQ (reply.size(), 10u);

    struct Case
    {
        const char* name;
        size_t ackPosition;
    };

    for (const auto& c : { Case{ "after the header", 1 }, Case{ "among the data", 5 }, Case{ "before the header", 0 } })
    {
        SCOPED_TRACE (c.name);
        SysExTransaction t (10000);
        SysExCodec::buildFunction19 (t, 2048 + 7);

        auto messages = reply;
        messages.insert (messages.begin() + static_cast<long> (c.ackPosition), ack (ostra, 0x19));

        // With the acknowledgement there are eleven messages. If it counted as one of the ten
        // expected replies, the dump would complete at index 9 without its end message; the index
        // must be 10.
        EXPECT_EQ (feed (t, messages), static_cast<int> (messages.size()) - 1); // completed by the end message

        CabDump dump;
        ASSERT_TRUE (SysExCodec::parseFunction19Reply (t, dump));
        EXPECT_EQ (dump.number, 2048u + 7u);
        EXPECT_EQ (dump.words.getSize(), 2048u * 4u);
    }
}

TEST (ReplyMatcher, anAcknowledgementCarryingAnErrorIsTheWholeAnswerToARequestOfManyReplies)
{
    const ModelScope model (ostra);

    struct Case
    {
        // This is the second payload byte of the 0x64 message. The values 22 and 4 complete the
        // transaction at index 0, while 0 leaves it pending and feed returns -1. The
        // acknowledgement is stored in all three cases, hence the single response.
        uint8_t result;
        int completedAfter;
    };

    // Refused (the slot holds no cab), the request ends with the refusal; a plain acknowledgement
    // leaves it waiting for the dump.
    for (const auto& c : { Case{ 22, 0 }, Case{ 4, 0 }, Case{ 0, -1 } })
    {
        SCOPED_TRACE ((int) c.result);
        SysExTransaction t (10000);
        SysExCodec::buildFunction19 (t, 2048 + 7);
        EXPECT_EQ (feed (t, { frame (ostra, 0x64, { 0x19, c.result }) }), c.completedAfter);
        EXPECT_EQ (t.getNumResponses(), 1);
    }

    // A refusal of another request does not end this one.
    SysExTransaction t (10000);
    SysExCodec::buildFunction19 (t, 2048 + 7);
    EXPECT_EQ (feed (t, { frame (ostra, 0x64, { 0x03, 22 }) }), -1);
    EXPECT_EQ (t.getNumResponses(), 0);
}

TEST (ReplyMatcher, aPresetDumpCorrectsTheRequestsExpectedCountFromItsHeader)
{
    const ModelScope model (ostra);
    SysExTransaction t (10000);
    SysExCodec::buildFunction03 (t, 0, 5, 0);
    // The build call assumes ten replies; that stands only until the header reports the real size.
    ASSERT_EQ (t.getExpectedCount(), 10u);

    const auto words = patternWords (2048, 2);
    auto header = std::vector<uint8_t>{ 0, 5 };
    append (header, groups (2048, 3));

    std::vector<juce::MidiMessage> messages{ frame (ostra, 0x77, header) };
    const auto body = dumpBody (ostra, presetFamily, words, 1024);
    messages.insert (messages.end(), body.begin(), body.end());
    ASSERT_EQ (messages.size(), 4u);

    // 2048 words at 1024 to a message need two data messages, so header, data and end make 4. Had
    // the count stayed at 10, the transaction would still be waiting and feed would return -1.
    EXPECT_EQ (feed (t, messages), 3);
    EXPECT_EQ (t.getExpectedCount(), 4u);

    PresetDump dump;
    ASSERT_TRUE (SysExCodec::parseFunction03 (t, dump));
    EXPECT_EQ (dump.wordCount, 2048u);
}

TEST (ReplyMatcher, aListReplyCompletesWithItsEndMessage)
{
    const ModelScope model (ostra);
    SysExTransaction t (3000);
    SysExCodec::buildFunction1F (t, 201);

    ListData data;
    data.count = 2;
    data.values = { 7, 8 };
    juce::MidiMessage values;
    ASSERT_TRUE (SysExCodec::buildFunction75 (values, data));

    // The header names list 0x49 + 1 * 128 = 201, the one requested, and then a count of 2 in the
    // groups 2, 0. Two values fit in one data message, so three replies are expected and the one
    // at index 2 completes the request.
    const std::vector<juce::MidiMessage> messages{ frame (ostra, 0x74, { 0x49, 1, 2, 0 }), values, frame (ostra, 0x76) };
    EXPECT_EQ (feed (t, messages), 2);

    ListReply reply;
    ASSERT_TRUE (SysExCodec::parseFunction1FReply (t, reply));
    EXPECT_EQ (reply.values, (juce::Array<uint32_t>{ 7, 8 }));
}
