/*
 * Asks a simulated unit for preset names, preset changes and cabinet names, and reads the replies
 * with the same ParamCodec that built the requests. The local Unit pairs a state with the unit
 * that answers from it, so a test can prepare or inspect the state directly and compare it with
 * what was sent. Cabinets come from a seed, which lets the test look up the expected slots itself.
 */
#include "comm/ParamCodec.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitState.h"

#include <gtest/gtest.h>

namespace
{
    struct Unit
    {
        // Must stay above unit, which is constructed from it; members are initialised in the order
        // they are declared.
        SimulatedUnitState state { 5 };
        SimulatedUnit unit { state };

        /** The unit's one reply to a function-0x01 request, parsed; the request half of codec stays as sent. */
        ParamMessageHalf ask (ParamCodec& codec, uint32_t requestId, uint32_t value, juce::MidiMessage& replyMessage)
        {
            // A reference, so the fields are written into the codec's own record and not into a
            // copy.
            auto& request = codec.record.request;
            request.requestId = requestId;
            request.a = 0;
            request.b = 0;
            request.value = value;
            request.length = 0;

            juce::MidiMessage message;
            codec.build (message, request);
            const auto replies = unit.respond (message);
            EXPECT_EQ (replies.size(), 1u);

            ParamMessageHalf reply;

            // The EXPECT above reports a missing reply but doesn't stop, so front() needs this
            // guard. With no reply the caller gets a default half and replyMessage is left alone.
            if (! replies.empty())
            {
                replyMessage = replies.front();
                EXPECT_TRUE (ParamCodec::parse (replyMessage, reply));
            }

            return reply;
        }
    };
}

TEST (SimulatedNames, aPresetNameTravelsAsTheUnitStoresItAndOnlyForPresetsItHas)
{
    Unit u;
    u.state.setPresetName (17, "Lead Tone");
    ParamCodec codec (SimulatedUnitState::modelByte);
    juce::MidiMessage reply;

    const auto answer = u.ask (codec, SimulatedNames::requestPresetName, 17, reply);
    EXPECT_EQ (answer.requestId, SimulatedNames::requestPresetName);
    EXPECT_EQ (answer.length, 32u);

    uint32_t number = 0;
    juce::String name;
    ASSERT_EQ (codec.parsePresetNameReply (reply, number, name), 0u);
    EXPECT_EQ (number, 17u);
    // The reply has a fixed 32 bytes for a nine-letter name, so the padding is trimmed before
    // comparing.
    EXPECT_EQ (name.trimEnd(), "Lead Tone");

    EXPECT_EQ (u.ask (codec, SimulatedNames::requestPresetName, 512, reply).flag, SimulatedDefinitions::errorUnknownValue);
}

TEST (SimulatedNames, aPresetChangeMakesThePresetCurrent)
{
    Unit u;
    ParamCodec codec (SimulatedUnitState::modelByte);
    juce::MidiMessage reply;

    EXPECT_EQ (u.ask (codec, SimulatedNames::requestChangePreset, 301, reply).flag, 0u);
    EXPECT_EQ (u.state.getCurrentPreset(), 301);
    // A refused number must leave the earlier choice, 301, in place.
    EXPECT_NE (u.ask (codec, SimulatedNames::requestChangePreset, 0x7FFFFFFF, reply).flag, 0u);
    EXPECT_EQ (u.state.getCurrentPreset(), 301);
}

TEST (SimulatedNames, cabinetSlotsAnswerTheirNameAndStatusOrTheEmptyFormsOfTheirBank)
{
    Unit u;
    ParamCodec codec (SimulatedUnitState::modelByte);

    // The first empty slot of banks 2 and 4, or -1 while none is found. The 5 passed to getCabinet
    // is the seed of Unit's state, so these are the slots the unit will answer for.
    int emptyUser = -1;
    int emptyScratch = -1;

    for (int slot = 0; slot < 1024 && emptyUser < 0; ++slot)
        if (SimulatedNames::getCabinet (5, 2, slot)->isEmpty())
            emptyUser = slot;

    for (int slot = 0; slot < 16 && emptyScratch < 0; ++slot)
        if (SimulatedNames::getCabinet (5, 4, slot)->isEmpty())
            emptyScratch = slot;

    // Stops here because a -1 cast to uint32_t would wrap: 2 * 1024 - 1 is 2047, a named cabinet
    // of bank 1.
    ASSERT_GE (emptyUser, 0);
    ASSERT_GE (emptyScratch, 0);

    struct Case
    {
        uint32_t value;
        uint32_t flag;
        juce::String name;
        uint32_t code;
    };

    // A value is bank * 1024 + slot, with the slot counted from 0 and the name from 1: 3 * 1024 +
    // 188 reads "Legacy 189". That is the last slot of bank 3, bank 4 ends at slot 15, and bank 5
    // is refused.
    const Case cases[] = {
        { 0, 0, "F1 Cab 0001", SimulatedNames::namedCabinetCode },
        { 1024 + 1023, 0, "F2 Cab 1024", SimulatedNames::namedCabinetCode },
        { 3 * 1024 + 188, 0, "Legacy 189", SimulatedNames::legacyCabinetCode },
        { 2 * 1024 + (uint32_t) emptyUser, 0, "", 0 },
        { 4 * 1024 + (uint32_t) emptyScratch, 0, "EMPTY", 0 },
        { 3 * 1024 + 189, SimulatedDefinitions::errorUnknownParameter, "", 0 },
        { 4 * 1024 + 16, SimulatedDefinitions::errorUnknownParameter, "", 0 },
        { 5 * 1024, SimulatedDefinitions::errorUnknownParameter, "", 0 },
    };

    for (const auto& c : cases)
    {
        juce::MidiMessage reply;
        const auto answer = u.ask (codec, SimulatedNames::requestCabinetName, c.value, reply);
        ASSERT_EQ (answer.flag, c.flag) << c.value;

        if (c.flag != 0)
            continue;

        // Starts as a text no cabinet here has, so an expected empty name must have been written
        // by the parser.
        juce::String name = "unset";
        uint32_t code = 99;
        ASSERT_EQ (codec.parseNameReply (reply, name, code), 0u);
        EXPECT_EQ (name, c.name) << c.value;
        EXPECT_EQ (answer.value, c.code) << c.value;
    }

    // The same seed gives the same cabinets; a user bank without empty slots would test nothing.
    int numEmpty = 0;

    for (int slot = 0; slot < 1024; ++slot)
    {
        EXPECT_EQ (SimulatedNames::getCabinet (5, 2, slot)->name, SimulatedNames::getCabinet (5, 2, slot)->name);
        numEmpty += SimulatedNames::getCabinet (5, 2, slot)->isEmpty() ? 1 : 0;
    }

    // The bounds lie 128 either side of 256, a quarter of the bank.
    EXPECT_GT (numEmpty, 128);
    EXPECT_LT (numEmpty, 384);
}
