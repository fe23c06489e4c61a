/*
 * Feeds hand-made replies straight into a page and checks which callback each one reaches and what
 * it carries, with no engine or unit involved. makeReply builds the message and deliver wraps it
 * in a completed transaction for handleReply; the RecordingPage keeps the calls and values for
 * comparison. Later tests cover the other direction, reading the parameter changes that
 * performance controls and text are broken into, and end with a page that has no engine to send
 * through.
 */
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "layout/OstraEffectManager.h"
#include "sim/SimulatedUnitState.h"

#include "device/ParameterSearch.h"
#include "device/RecordingPage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    juce::MidiMessage makeReply (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, uint32_t flag,
                                 const juce::String& text = {})
    {
        ParamCodec codec (SysExCodec::modelOstra);
        auto& half = codec.record.reply;
        half.requestId = requestId;
        half.a = a;
        half.b = b;
        half.value = value;
        half.flag = flag;

        // Without text the codec's default length and payload are left as they are.
        if (text.isNotEmpty())
        {
            const auto* bytes = text.toRawUTF8();
            // The length counts UTF-8 bytes plus the closing 0, not characters: "NAME" gives 5,
            // and "A" followed by an accented letter of two bytes gives 4.
            half.length = (uint32_t) std::strlen (bytes) + 1;
            std::memcpy (half.payload, bytes, half.length);
        }

        juce::MidiMessage message;
        codec.build (message, half);
        return message;
    }

    void deliver (MoxComponentComm& page, const juce::MidiMessage& reply)
    {
        // No engine fills this transaction. Adding one response completes it, and the status is
        // checked first because handleReply is meant to see a finished transaction here.
        SysExTransaction transaction (3000);
        transaction.addResponse (reply);
        ASSERT_EQ (transaction.getStatus(), SysExTransaction::complete);
        page.handleReply (transaction, 0);
    }

    /** Stores the simulated unit's definition of a parameter in the effect manager, as a reply to request 28 would. */
    void storeDefinition (EffectManager& manager, const FoundParameter& parameter)
    {
        uint8_t payload[SimulatedDefinitions::longPayloadSize] = {};
        // The short form is written into a buffer big enough for the long one, and the returned
        // size tells the manager how many bytes count.
        const auto size = SimulatedDefinitions::writePayload (parameter.definition, SimulatedDefinitions::shortPayloadSize, payload);
        ASSERT_TRUE (manager.setParamDefinition (parameter.blockId, parameter.paramId, payload, (size_t) size));
    }
} // namespace

TEST (MoxComponentComm, eachReplyReachesItsCallbackAndOnlyRequests81And31AnswerAnError)
{
    struct Case
    {
        uint32_t requestId;
        const char* callback; // nullptr: parsed only, or not handled at all
    };

    // Several ids share a callback: 9 to 16, 26 and 82 all end in onParameterState, and 57 and 58
    // both end in onReply57.
    const Case cases[] = {
        { 9, "onParameterState" }, { 10, "onParameterState" }, { 11, "onParameterState" }, { 12, "onParameterState" }, { 13, "onParameterState" }, { 14, "onParameterState" }, { 15, "onParameterState" }, { 16, "onParameterState" }, { 82, "onParameterState" }, { 25, "onReply25" }, { 26, "onParameterState" }, { 27, "onReply27" }, { 28, "onParamInfo" }, { 31, "onTextReply" }, { 34, "onReply34" }, { 35, "onReply35" }, { 57, "onReply57" }, { 58, "onReply57" }, { 75, "onNameReply" }, { 81, "onReply81" }, { 88, "onReply88" }, { 90, "onReply90" }, { 122, "onReply122" }, { 123, "onTrackedBlockReply" }, { 59, nullptr }, { 87, nullptr }, { 89, nullptr }, { 121, nullptr }, { 8, nullptr }, { 124, nullptr }, { 40, nullptr }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("request " + std::to_string (c.requestId));

        // A fresh page for each reply, so its call list holds the outcome of that one reply and
        // nothing earlier.
        RecordingPage accepted;
        deliver (accepted, makeReply (c.requestId, 40, 3, 1, 0, "NAME"));
        const std::vector<std::string> expected = c.callback != nullptr ? std::vector<std::string>{ c.callback }
                                                                        : std::vector<std::string>{};
        EXPECT_EQ (accepted.calls, expected);

        RecordingPage refused;
        deliver (refused, makeReply (c.requestId, 40, 3, 1, 7, "NAME"));

        // Request 81 passes the error flag on to its callback, while 31 hides it: its callback
        // gets zeros and empty text although the reply carried 40, 3 and "NAME".
        if (c.requestId == 81)
        {
            EXPECT_EQ (refused.calls, std::vector<std::string>{ "onReply81" });
            EXPECT_EQ (refused.lastFlag, 7u);
        }
        else if (c.requestId == 31)
        {
            EXPECT_EQ (refused.calls, std::vector<std::string>{ "onTextReply" });
            EXPECT_EQ (refused.lastA, 0u);
            EXPECT_EQ (refused.lastB, 0u);
            EXPECT_TRUE (refused.lastText.isEmpty());
        }
        else
        {
            EXPECT_TRUE (refused.calls.empty());
        }
    }
}

TEST (MoxComponentComm, aReplyTooShortToHoldItsFieldsReachesNoCallbackEvenAfterAnAcceptedOne)
{
    RecordingPage page;
    // The accepted reply comes first so that valid fields for request 27 have already been parsed.
    // If a short reply were judged by such leftovers, it would look complete and count as a second
    // call.
    deliver (page, makeReply (27, 40, 3, 5, 0));
    ASSERT_EQ (page.calls.size(), 1u);

    // Request id 27 in bytes 6 and 7, then the message ends: 21 bytes.
    const uint8_t cut[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x01, 27, 0, 40, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF7 };
    deliver (page, juce::MidiMessage (cut, (int) sizeof (cut)));
    EXPECT_EQ (page.calls.size(), 1u);
}

TEST (MoxComponentComm, reply26ForAGlobalBlockParameterTakesItsValueFromTheNumberInTheText)
{
    RecordingPage page;
    // The 0.1 in the value field is ignored for this block. The text "250" is read as a number and
    // divided by 100, which gives 2.5.
    deliver (page, makeReply (26, 1, 1340, ParamCodec::bitsOfFloat (0.1f), 0, "250"));

    ASSERT_EQ (page.states.size(), 1u);
    EXPECT_FLOAT_EQ (page.states[0].value, 2.5f);
    EXPECT_EQ (page.states[0].text, "250");
    EXPECT_EQ (page.states[0].rawText[0], '2');
}

TEST (MoxComponentComm, reply26TurnsBytesAbove127IntoBlanksButKeepsThemRaw)
{
    RecordingPage page;
    // The accented letter is the two bytes C3 and A9 in UTF-8. Each becomes one blank, so the text
    // has three characters while the raw bytes keep C3 at index 1.
    deliver (page, makeReply (26, 40, 3, ParamCodec::bitsOfFloat (0.5f), 0, juce::String::fromUTF8 ("A\xc3\xa9")));

    ASSERT_EQ (page.states.size(), 1u);
    EXPECT_EQ (page.states[0].text, "A  ");
    EXPECT_EQ (page.states[0].rawText[1], 0xC3);
    EXPECT_EQ (page.states[0].rawText[ParamStateRecord::rawTextSize - 1], 0);
}

TEST (MoxComponentComm, theValueInUnitsFollowsTheDefinitionsRangeAndDisplayKind)
{
    const auto whole = findSimulatedParameter (SimulatedDefinitions::formatInteger, 10.0f);
    const auto onOff = findSimulatedParameter (SimulatedDefinitions::formatOnOff, 1.0f);
    ASSERT_TRUE (whole.has_value());
    ASSERT_TRUE (onOff.has_value());

    OstraEffectManager effects;
    // The conversion to units needs the range and display kind, which the page looks up through
    // its services, so the definitions are stored before a reply arrives.
    storeDefinition (effects, *whole);
    storeDefinition (effects, *onOff);

    MoxComponentComm::Services services;
    services.effectManager = &effects;
    RecordingPage page (services);

    const auto minimum = (double) whole->definition.minValue;
    const auto maximum = (double) whole->definition.maxValue;
    // A quarter of the way through the range, rounded to a whole number: a range from 0 to 10
    // gives 2.5, which std::round turns into 3.
    const auto expectedWhole = (int32_t) std::round (minimum + 0.25 * (maximum - minimum));

    deliver (page, makeReply (82, whole->blockId, whole->paramId, ParamCodec::bitsOfFloat (0.25f), 0, "X"));
    deliver (page, makeReply (25, whole->blockId, whole->paramId, ParamCodec::bitsOfFloat (0.25f), 0));
    // On/off values switch at the middle of the range: 0.5 counts as on and gives 1, while 0.49
    // gives 0.
    deliver (page, makeReply (9, onOff->blockId, onOff->paramId, ParamCodec::bitsOfFloat (0.5f), 0, "ON"));
    deliver (page, makeReply (9, onOff->blockId, onOff->paramId, ParamCodec::bitsOfFloat (0.49f), 0, "OFF"));
    deliver (page, makeReply (25, onOff->blockId, onOff->paramId, ParamCodec::bitsOfFloat (1.0f), 0));

    // Reply 25 has a callback of its own, but the page records its state too, so five replies
    // leave five states.
    ASSERT_EQ (page.states.size(), 5u);
    EXPECT_EQ (page.states[0].intValue, expectedWhole);
    EXPECT_EQ (page.states[1].intValue, expectedWhole);
    EXPECT_EQ (page.states[2].intValue, 1);
    EXPECT_EQ (page.states[3].intValue, 0);
    EXPECT_EQ (page.states[4].intValue, 0); // reply 25 has no on/off rule
}

TEST (MoxComponentComm, reply123UpdatesTheTrackedBlockAndEndsItsHold)
{
    RecordingPage page;
    auto& entry = page.getTrackedBlocks().findOrAdd (40);
    // A running hold is needed first, so that the reply has something to end.
    entry.hold.start (1000);

    deliver (page, makeReply (123, 40, 0, 7, 0));
    EXPECT_EQ (entry.value, 7u);
    EXPECT_FALSE (entry.hold.active);

    // The seen value now equals the stored one. A reply of 0 must also forget it, or the entry
    // would still claim that 7 had been seen.
    entry.seenValue = 7;
    entry.hold.start (2000);
    deliver (page, makeReply (123, 40, 0, 0, 0));
    EXPECT_EQ (entry.value, 0u);
    EXPECT_EQ (entry.seenValue, ObjectSetEntry::noValueSeen);
    EXPECT_FALSE (entry.hold.active);

    deliver (page, makeReply (123, 41, 0, 3, 0));
    // Block 41 was not added by the test, yet its reply reaches the callback as well, making
    // three.
    EXPECT_EQ (page.calls.size(), 3u);
}

TEST (MoxComponentComm, reply35CopiesAtMostTheDataBufferAndReportsTheCount128)
{
    ParamCodec codec (SysExCodec::modelOstra);
    auto& half = codec.record.reply;
    half.requestId = 35;
    half.a = 40;
    half.b = 77;
    // Longer than what the page takes over: it reports 128 whatever the 600 bytes would suggest.
    half.length = 600;

    for (int i = 0; i < 600; ++i)
        half.payload[i] = (uint8_t) (i & 0x7F);

    juce::MidiMessage reply;
    codec.build (reply, half);

    RecordingPage page;
    deliver (page, reply);

    EXPECT_EQ (page.lastCount, 128);
    EXPECT_EQ (page.getDataParamId(), 77u);
    // Byte 511 of the pattern is 511 & 127 = 127, so the copy reached at least this far.
    EXPECT_EQ (page.getDataBuffer()[511], (uint8_t) (511 & 0x7F));
}

TEST (MoxComponentComm, aPerformanceControlWritesItsValuesAndNamesWithTheFirstValueLast)
{
    struct Case
    {
        bool global;
        juce::String firstName;
        uint16_t blockId;
        // Added to the parameter ids below: the global set starts at 8309 in block 1, the other at
        // 0 in block 201.
        int base;
        int nameParams; // parameters the first name takes
    };

    const Case cases[] = {
        { false, "ABCD", 201, 0, 5 }, // four characters and a closing 0
        { true, "ABCD", 1, 8309, 5 },
        { false, "ABCDEFGHIJKLMNOPQRS", 201, 0, 16 } // 16 characters, no closing 0
    };

    for (const auto& c : cases)
    {
        RecordingPage page;
        PerformanceControlRecord control;
        control.index = 3;
        control.global = c.global;
        control.values[0] = 11;
        control.values[1] = 22;
        control.values[2] = 33;
        control.names[0] = c.firstName;
        page.setPerformanceControl (control);

        const auto sent = page.getSentChanges();
        // Three values, the first name, one closing 0 for the empty second name, and the first
        // value again at the end: 3 + 5 + 1 + 1 = 10 changes for "ABCD".
        ASSERT_EQ ((int) sent.size(), 3 + c.nameParams + 1 + 1);

        for (const auto& change : sent)
        {
            EXPECT_EQ (change.request.blockId, c.blockId);
            EXPECT_EQ (change.request.requestId, 9u);
            EXPECT_EQ (change.flags, 0);
        }

        // The ids of one control's values lie ten apart: index 3 uses 3, 13 and 23, or 8312, 8322
        // and 8332 in the global set.
        EXPECT_EQ (sent[0].request.paramId, c.base + 3);
        // The first value goes out as 0 here and follows with its real 11 as the very last change,
        // after the names are in place.
        EXPECT_EQ (sent[0].request.value, 0.0f);
        EXPECT_EQ (sent[1].request.paramId, c.base + 13);
        EXPECT_EQ (sent[1].request.value, 22.0f);
        EXPECT_EQ (sent[2].request.paramId, c.base + 23);
        EXPECT_EQ (sent[2].request.value, 33.0f);

        for (int i = 0; i < c.nameParams; ++i)
        {
            // A first name has 16 parameters per control starting at 30, so index 3 begins at 30 +
            // 3 * 16 = 78, with one character in each.
            EXPECT_EQ (sent[(size_t) (3 + i)].request.paramId, c.base + 30 + 48 + i);
            EXPECT_EQ (sent[(size_t) (3 + i)].request.value, i < c.firstName.length() ? (float) c.firstName[i] : 0.0f);
        }

        const auto& secondName = sent[(size_t) (3 + c.nameParams)];
        // The second names start at 190 with the same spacing, which puts index 3 at 238.
        EXPECT_EQ (secondName.request.paramId, c.base + 190 + 48);
        EXPECT_EQ (secondName.request.value, 0.0f);
        EXPECT_EQ (sent.back().request.paramId, c.base + 3);
        EXPECT_EQ (sent.back().request.value, 11.0f);
    }

    RecordingPage page;
    PerformanceControlRecord outOfRange;
    // With ids ten apart, index 10 would land on the second value of control 0, so such a record
    // must send nothing.
    outOfRange.index = 10;
    page.setPerformanceControl (outOfRange);
    EXPECT_TRUE (page.changes.empty());
}

TEST (MoxComponentComm, textParametersCarryTwoCharactersEachAndZeroPastTheEnd)
{
    RecordingPage page;
    page.setTextParameters (201, 400, "Hello");

    const auto sent = page.getSentChanges();
    ASSERT_EQ (sent.size(), 5u);

    // The first character of a pair is the low byte: "He" is 72 + 256 * 101 = 25928. The single
    // "o" is paired with 0, and the two remaining parameters are 0, which clears older text.
    const float expected[] = { 'H' + 256.0f * 'e', 'l' + 256.0f * 'l', 'o', 0.0f, 0.0f };

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sent[i].request.paramId, 400 + i);
        EXPECT_EQ (sent[i].request.value, expected[i]);
        EXPECT_EQ (sent[i].request.requestId, 9u);
    }
}

TEST (MoxComponentComm, withoutAnEngineNothingIsSentAndTheLanesStayIdle)
{
    RecordingPage page;
    EXPECT_EQ (page.sendRequest (juce::MidiMessage (0xB0, 1, 0)), nullptr);
    EXPECT_EQ (page.requestValueAndText (40, 3), nullptr);
    EXPECT_EQ (page.requestFunction1F (40), nullptr);

    page.setParameter ({ 40, 3, 82, 0.5f }, 1, nullptr);
    // Had the first change been marked as in flight without being sent, no answer could ever free
    // the lane, and this one would stay parked for good.
    page.setParameter ({ 40, 3, 82, 0.6f }, 1, nullptr);
    page.processPending();

    EXPECT_EQ (page.getNumPending(), 0);
    EXPECT_EQ (page.getLane (0).inFlight, nullptr);
    EXPECT_EQ (page.getLane (0).parked.blockId, 0);
}
