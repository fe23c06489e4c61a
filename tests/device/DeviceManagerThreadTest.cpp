/*
 * Checks what a DeviceManagerThread does without an engine: decoding replies, mapping request ids,
 * and passing inputs and outputs while the thread is stopped. One helper packs bytes into a
 * ParamMessageHalf as if a unit had replied, the other gives a DeviceInformation with just the
 * model set. No test hands over Services, so a started job and sendAndWait both meet a thread that
 * has no engine.
 */
#include "device/DeviceManagerThread.h"
#include "comm/ParamCodec.h"
#include "comm/SysExTransaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    // The copy checks no bounds, so the bytes must fit the payload of ParamMessageHalf; the
    // longest used here is 81.
    ParamMessageHalf replyWithPayload (const std::vector<uint8_t>& payload, uint32_t flag = 0)
    {
        ParamMessageHalf reply;
        reply.flag = flag;
        reply.length = (uint32_t) payload.size();
        std::copy (payload.begin(), payload.end(), reply.payload);
        return reply;
    }

    DeviceInformation informationFor (uint8_t model)
    {
        DeviceInformation information;
        information.model = model;
        return information;
    }
} // namespace

TEST (DeviceManagerThread, isNamedDeviceManagerThreadUnlessGivenAName)
{
    DeviceManagerThread unnamed ({}, informationFor (18));
    DeviceManagerThread named ("PollingThread", informationFor (18));

    EXPECT_EQ (unnamed.getThreadName(), "DeviceManagerThread");
    EXPECT_EQ (named.getThreadName(), "PollingThread");
}

TEST (DeviceManagerThread, sendsItsRequestIdsOnlyOnModels16To18AndZeroOnAnyOther)
{
    struct Case
    {
        uint8_t model;
        uint32_t expectedId;
    };

    // 16 and 18 are the ends of the accepted range and 15 and 19 lie just outside it, so an
    // off-by-one at either bound fails.
    const Case cases[] = { { 16, 39 }, { 17, 39 }, { 18, 39 }, { 0, 0 }, { 3, 0 }, { 15, 0 }, { 19, 0 } };

    for (const auto& c : cases)
    {
        DeviceManagerThread thread ({}, informationFor (c.model));
        EXPECT_EQ (thread.mapRequestId (39), c.expectedId) << (int) c.model;
    }
}

TEST (DeviceManagerThread, theValueTextKeepsAtMost31CharactersAndShowsHighBytesAsBlanks)
{
    std::vector<uint8_t> forty;

    for (int i = 0; i < 40; ++i)
        forty.push_back ((uint8_t) ('A' + i % 26));

    struct Case
    {
        std::vector<uint8_t> payload;
        juce::String expected;
    };

    // Forty letters are cut after index 30, and 30 % 26 = 4 gives the final 'E'. The byte 0xC1
    // becomes a blank instead of being dropped, and a zero byte ends the text, so the 'x' is lost.
    const Case cases[] = {
        { forty, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE" },
        { { 0x41, 0xC1, 0x42 }, "A B" },
        { { 'O', 'k', 0, 'x' }, "Ok" },
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceManagerThread::makeValueText (replyWithPayload (c.payload)), c.expected);
}

TEST (DeviceManagerThread, aBlockStateIsTakenOnlyFromAPayloadOfExactly80Bytes)
{
    for (const int size : { 0, 79, 80, 81 })
    {
        std::vector<uint8_t> payload ((size_t) size, 0);

        // The empty payload has no element to write to.
        if (size >= 4)
            payload[0] = 46;

        const auto state = DeviceManagerThread::makeBlockState (replyWithPayload (payload));
        EXPECT_EQ (state.getBlockId(), size == 80 ? 46u : 0u) << size;
    }

    // The length is right this time, so only the flag of 3 can cause the refusal.
    std::vector<uint8_t> refused (80, 0);
    refused[0] = 46;
    EXPECT_EQ (DeviceManagerThread::makeBlockState (replyWithPayload (refused, 3)), BlockStateRecord());
}

TEST (DeviceManagerThread, aThreadWithoutAnEngineRunsNoJob)
{
    DeviceManagerThread thread ({}, informationFor (18));
    ASSERT_TRUE (thread.setJob (DeviceManagerThread::jobPollDevice, 0));
    ASSERT_TRUE (thread.startThread());

    // The polling job would run until told to exit; without an engine nothing runs at all.
    EXPECT_TRUE (thread.waitForThreadToExit (30000));

    juce::String status ("unchanged");
    thread.getStatusText (status);
    EXPECT_TRUE (status.isEmpty());
}

TEST (DeviceManagerThread, theInputsAndOutputsPassWhileTheThreadIsStopped)
{
    DeviceManagerThread thread ({}, informationFor (18));

    PxLayoutSwitch initial;
    thread.getSwitchRecord (&initial);
    EXPECT_EQ (initial.perPresetOverride, PxLayoutSwitch::noOverride);

    PxLayoutSwitch record;
    record.perPresetOverride = 4;
    record.tap.function = 9;
    thread.setSwitchRecord (&record);
    // A null record is ignored: the one stored just before must survive.
    thread.setSwitchRecord (nullptr);

    PxLayoutSwitch copy;
    thread.getSwitchRecord (&copy);
    EXPECT_EQ (copy, record);

    BlockRecord block;
    block.blockId = 46;
    block.effectType = 7;
    thread.setBlockToPaste (&block);

    BlockRecord first;
    thread.getCopiedBlock (first);
    EXPECT_EQ (first.blockId, 46);

    juce::OwnedArray<BlockRecord> copies;
    thread.getCopiedBlocks (copies);
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (copies[0]->effectType, 7u);

    // Unlike a null switch record, a null block clears what was stored.
    thread.setBlockToPaste (nullptr);
    copies.clear();
    thread.getCopiedBlocks (copies);
    EXPECT_TRUE (copies.isEmpty());
}

TEST (DeviceManagerThread, waitingForARequestThatNoEngineHoldsEndsAtOnce)
{
    DeviceManagerThread thread ({}, informationFor (18));
    SysExTransaction neverQueued (3000);

    EXPECT_EQ (thread.sendAndWait (nullptr), 0u);
    EXPECT_EQ (thread.sendAndWait (&neverQueued), 0u);

    // A status set beforehand comes back as it stands, so the 0 above is not a fixed answer.
    neverQueued.setStatus (SysExTransaction::cancelled);
    EXPECT_EQ (thread.sendAndWait (&neverQueued), (uint32_t) SysExTransaction::cancelled);
}
