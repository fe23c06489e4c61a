/*
 * Checks SysExTransaction alone, with the tests playing both requester and engine. A transaction
 * collects replies until their number matches the expected count, while its time-out runs from the
 * last activity. Its raw status can already be complete while getStatus() still reads pending,
 * because the requester may not touch the result until the engine lets go. The last test brings in
 * a second thread to show the hand-over waking a sleeping requester.
 */
#include <gtest/gtest.h>

#include "comm/SysExTransaction.h"

#include <thread>

namespace
{
    // Wraps the bytes exactly as given, so the caller writes out the framing and checksum.
    juce::MidiMessage sysEx (std::initializer_list<uint8_t> bytes)
    {
        return juce::MidiMessage (bytes.begin(), static_cast<int> (bytes.size()));
    }

    // The two replies differ at index 6, 0x01 against 0x03, which is how the tests below tell
    // which one was stored.
    const auto replyA = sysEx ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x01, 0x02, 0x1C, 0xF7 });
    const auto replyB = sysEx ({ 0xF0, 0x00, 0x01, 0x74, 0x12, 0x08, 0x03, 0x04, 0x18, 0xF7 });

    /** Plays the engine's part: holds the transaction as the engine does between queueing and release. */
    void holdInEngine (SysExTransaction& t)
    {
        t.setInEngine (true);
        t.setStatus (SysExTransaction::pending);
        t.setLastActivityMs (juce::Time::getMillisecondCounter());
    }
}

TEST (SysExTransaction, startsPendingWithOneExpectedReplyAndAnEmptyRequest)
{
    SysExTransaction t (3000);
    EXPECT_EQ (t.getStatus(), 0u);
    EXPECT_EQ (t.getExpectedCount(), 1u);
    EXPECT_EQ (t.getNumResponses(), 0);
    EXPECT_EQ (t.timeoutMs, 3000u);
    ASSERT_EQ (t.request.getRawDataSize(), 2);
    EXPECT_EQ (t.request.getRawData()[0], 0xF0);
    EXPECT_EQ (t.request.getRawData()[1], 0xF7);
}

TEST (SysExTransaction, getStatusReadsPendingWhileTheEngineHoldsItEvenWhenComplete)
{
    SysExTransaction t (3000);
    holdInEngine (t);
    t.addResponse (replyA);
    EXPECT_EQ (t.getRawStatus(), SysExTransaction::complete);
    EXPECT_EQ (t.getStatus(), 0u);

    t.setInEngine (false);
    EXPECT_EQ (t.getStatus(), SysExTransaction::complete);
}

// The clock is set 2500 ms back. Had the first reply not moved it to now, the check 1000 ms ahead
// would see 3500 ms against a limit of 3000 and time out.
TEST (SysExTransaction, aPartialReplyExtendsTheTimeOutAndTheLastCompletes)
{
    SysExTransaction t (3000);
    holdInEngine (t);
    t.setExpectedCount (2);
    t.setLastActivityMs (juce::Time::getMillisecondCounter() - 2500);

    t.addResponse (replyA);
    EXPECT_EQ (t.getRawStatus(), SysExTransaction::pending);
    EXPECT_FALSE (t.hasTimedOut (juce::Time::getMillisecondCounter() + 1000));

    const auto activityBefore = t.getLastActivityMs();
    t.addResponse (replyB);
    EXPECT_EQ (t.getRawStatus(), SysExTransaction::complete);
    EXPECT_EQ (t.getLastActivityMs(), activityBefore); // completing does not move the clock
    EXPECT_EQ (t.getNumResponses(), 2);
}

// The expected count is 1 by default, so the first reply completes the transaction and the second
// is dropped rather than replacing or joining it.
TEST (SysExTransaction, aDuplicateReplyAfterCompletionIsNotStored)
{
    SysExTransaction t (3000);
    holdInEngine (t);
    t.addResponse (replyA);
    t.addResponse (replyB);
    EXPECT_EQ (t.getNumResponses(), 1);
    EXPECT_EQ (t.getRawStatus(), SysExTransaction::complete);

    juce::MidiMessage out;
    ASSERT_TRUE (t.getResponse (out, 0));
    EXPECT_EQ (out.getRawData()[6], 0x01);
}

// Completion needs the stored number to equal the expected count, not merely reach it. Here the
// third reply brings the number to 3 while 1 is expected, so the status stays pending.
TEST (SysExTransaction, moreRepliesThanALoweredExpectedCountStayPending)
{
    SysExTransaction t (3000);
    holdInEngine (t);
    t.setExpectedCount (3);
    t.addResponse (replyA);
    t.addResponse (replyB);
    t.setExpectedCount (1);
    t.addResponse (replyA);
    EXPECT_EQ (t.getRawStatus(), SysExTransaction::pending);
    EXPECT_EQ (t.getNumResponses(), 3);
}

TEST (SysExTransaction, getResponseOutOfRangeLeavesTheOutputUntouched)
{
    SysExTransaction t (3000);
    holdInEngine (t);
    t.setExpectedCount (5);
    t.addResponse (replyA);

    // Starts out as replyB, so that a failed call which wrote to it would show in byte 6.
    auto out = replyB;
    EXPECT_FALSE (t.getResponse (out, 1));
    EXPECT_EQ (out.getRawData()[6], 0x03);
    EXPECT_TRUE (t.getResponse (out, 0));
    EXPECT_EQ (out.getRawData()[6], 0x01);
}

// Existing content is kept. After the two bytes "xy", the ten-byte replies start at 2 and 12, so
// their byte 6 lands at 8 and 18, and the total is 22.
TEST (SysExTransaction, getAllResponseBytesAppendsEveryReplyInOrder)
{
    SysExTransaction t (3000);
    juce::MemoryBlock bytes ("xy", 2);
    t.getAllResponseBytes (bytes);
    EXPECT_EQ (bytes.getSize(), 2u);

    holdInEngine (t);
    t.setExpectedCount (2);
    t.addResponse (replyA);
    t.addResponse (replyB);
    t.getAllResponseBytes (bytes);
    ASSERT_EQ (bytes.getSize(), 22u);
    EXPECT_EQ (static_cast<uint8_t> (bytes[2]), 0xF0);
    EXPECT_EQ (static_cast<uint8_t> (bytes[8]), 0x01);
    EXPECT_EQ (static_cast<uint8_t> (bytes[18]), 0x03);
}

// A cancel request on a transaction that is not cancellable is dropped: the flag does not get set
// at all.
TEST (SysExTransaction, cancellationIsHonouredOnlyWhenCancellable)
{
    SysExTransaction cancellable (3000);
    cancellable.requestCancel();
    EXPECT_TRUE (cancellable.isCancelRequested());

    SysExTransaction fixed (3000);
    fixed.setCancellable (false);
    fixed.requestCancel();
    EXPECT_FALSE (fixed.isCancelRequested());
}

// The start lies 0x100 ms before the 32-bit counter wraps, so a reading of 0x10 means 0x110, or
// 272 ms. Unsigned subtraction gives that directly; comparing the two readings by size would not.
TEST (SysExTransaction, elapsedTimeSurvivesTheMillisecondCounterWrapping)
{
    SysExTransaction t (1000);
    t.setLastActivityMs (0xFFFFFF00u);
    // 1000 ms as written; a build that lengthens its waits (core/WaitScale.h) waits that many times longer.
    const auto waitMs = t.getWaitMs();
    EXPECT_EQ (t.timeoutMs, 1000u);
    EXPECT_EQ (waitMs, 1000u * (uint32_t) WaitScale::factor);

    EXPECT_EQ (SysExTransaction::elapsedMs (0xFFFFFF00u, 0x00000010u), 0x110u);
    EXPECT_FALSE (t.hasTimedOut (0x00000010u));             // 272 ms after, across the wrap
    EXPECT_FALSE (t.hasTimedOut (0xFFFFFF00u + waitMs));    // exactly the time-out: not yet
    EXPECT_TRUE (t.hasTimedOut (0xFFFFFF00u + waitMs + 1)); // a millisecond more
    EXPECT_FALSE (t.hasTimedOut (0xFFFFFF80u));             // before the wrap
}

// A negative limit means waiting without end. The interrupt is given before the wait it ends, so
// it must be remembered, and that wait must use it up, or the unlimited wait below could end early
// as well.
TEST (SysExTransaction, theEngineLettingGoWakesTheWaitingRequesterAndAnInterruptOnlyEndsTheWait)
{
    SysExTransaction t (3000);
    EXPECT_TRUE (t.waitForRelease (-1)) << "never queued: nothing to wait for";

    holdInEngine (t);
    EXPECT_FALSE (t.waitForRelease (1));

    // An interrupt ends the wait but the engine still holds it.
    t.interruptWait();
    EXPECT_FALSE (t.waitForRelease (60000));
    EXPECT_EQ (t.getStatus(), 0u);

    // The engine lets go from its own thread: the requester, asleep without a time limit, wakes.
    std::thread engine ([&t]
    {
        // The reply is added before the release, so a requester that wakes finds the final status.
        // In the other order it could wake and still read pending.
        t.addResponse (replyA);
        t.setInEngine (false);
    });

    EXPECT_TRUE (t.waitForRelease (-1));
    EXPECT_EQ (t.getStatus(), SysExTransaction::complete);
    engine.join();
}
