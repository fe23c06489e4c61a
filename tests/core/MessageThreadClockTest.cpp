/*
 * Runs clocks on the real message loop and watches their callbacks through captured counters. A
 * test starts a clock, then lets the loop run until a condition holds or 30 seconds have passed.
 * The cases cover the lower bound on tick times, stopping and restarting, and deleting a clock
 * inside its own tick or while a tick is waiting.
 */
#include <gtest/gtest.h>

#include "core/MessageThreadClock.h"
#include "support/MessageLoop.h"

#include <memory>
#include <vector>

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

TEST (MessageThreadClock, ticksOnTheMessageLoopNeverSoonerThanItsPeriod)
{
    // Five periods of 20 ms less 2 ms of tolerance put the fifth tick at 98 ms or later. There is
    // no upper bound, as a busy machine may delay ticks.
    constexpr int periodMs = 20;
    std::vector<double> ticks;
    MessageThreadClock clock ([&] { ticks.push_back (nowMs()); });

    // Read before the start, so the measured span cannot come out shorter than the real one.
    const auto startedAt = nowMs();
    clock.start (periodMs);

#if JUCE_LINUX
    EXPECT_TRUE (clock.isOnMessageLoop());
#endif
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ticks.size() >= 5; },
                                      30000));

    // Missed ticks are not made up: the fifth tick comes five periods after the start at the earliest.
    EXPECT_GE (ticks[4] - startedAt, 5.0 * periodMs - 2.0);
    EXPECT_TRUE (clock.isRunning());
}

TEST (MessageThreadClock, aStoppedClockTicksNoMoreWhileAnotherGoesOn)
{
    int stoppedTicks = 0;
    int otherTicks = 0;
    // Declared before the clock is made, so that the callback can capture the pointer and reach
    // its own clock.
    std::unique_ptr<MessageThreadClock> stopped;
    stopped = std::make_unique<MessageThreadClock> ([&]
                                                    {
                                                        ++stoppedTicks;
                                                        stopped->stop();
                                                    });
    MessageThreadClock other ([&] { ++otherTicks; });

    stopped->start (5);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return stoppedTicks == 1; },
                                      30000));
    // Four ticks of 15 ms take about 60 ms, time enough for a dozen ticks of the 5 ms clock if it
    // were still running.
    other.start (15);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return otherTicks >= 4; },
                                      30000));

    EXPECT_EQ (stoppedTicks, 1);
    EXPECT_FALSE (stopped->isRunning());

    // Started again, it ticks again.
    stopped->start (5);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return stoppedTicks == 2; },
                                      30000));
}

TEST (MessageThreadClock, aClockDeletedInItsOwnTickOrBeforeItsDescriptorIsReadLeavesNothingBehind)
{
    int ticks = 0;
    std::unique_ptr<MessageThreadClock> clock;
    clock = std::make_unique<MessageThreadClock> ([&]
                                                  {
                                                      ++ticks;
                                                      // Must stay the last statement, since the clock
                                                      // making this call is gone afterwards.
                                                      clock.reset();
                                                  });
    clock->start (5);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return clock == nullptr; },
                                      30000));

    // A clock deleted while its descriptor is ready: the loop's late call finds it gone.
    int otherTicks = 0;
    // Counts into the same variable as the first clock, so a late tick would make it 2.
    auto late = std::make_unique<MessageThreadClock> ([&] { ++ticks; });
    late->start (1);

    // The loop does not run meanwhile, so the tick that comes due stays waiting.
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    // Waits without running the loop. A clock that is not on the message loop ends the wait at
    // once and passes the check below.
    while (late->isOnMessageLoop() && ! late->isTickWaiting() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::yield();

    EXPECT_TRUE (! late->isOnMessageLoop() || late->isTickWaiting());
    late.reset();

    MessageThreadClock other ([&] { ++otherTicks; });
    other.start (10);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return otherTicks >= 3; },
                                      30000));
    EXPECT_EQ (ticks, 1);
}

