#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    A periodic callback on the message thread that costs the program one wake-up a period.

    A juce::Timer is run by the framework's timer thread, which wakes two or three times for each
    tick (its own sleep, the message it posts, the answer it waits for) before the message thread
    wakes for the message. On Linux this clock is a timer file descriptor among those the message
    loop already sleeps on, so only the message thread wakes, once a tick; elsewhere, or when no
    such descriptor can be made, it runs on a juce::Timer.

    The tick runs in the descriptor's callback, without a message of its own (posting one would
    cost a write, a read and one more poll a tick). The loop calls the callbacks of the descriptors
    that woke it in the order of their numbers, and the message queue's is made at start-up, before
    any clock's: messages that were waiting when the loop woke are delivered before the tick, as
    they would be before a juce::Timer's.

    As with a juce::Timer, ticks missed while the message thread was busy are not made up. The
    program runs no nested message loop, so a tick never starts inside a running one. Message
    thread only.
*/
class MessageThreadClock : private juce::Timer
{
public:
    explicit MessageThreadClock (std::function<void()> onTick);
    ~MessageThreadClock() override;

    /** Starts ticking every periodMs (at least 1), or restarts with that period. */
    void start (int periodMs);

    /** Stops ticking; a tick in progress runs to its end. */
    void stop();

    bool isRunning() const noexcept { return running; }

    /** Whether the ticks come from a timer file descriptor of the message loop rather than a juce::Timer. */
    bool isOnMessageLoop() const noexcept { return descriptor >= 0; }

    /** Whether a tick is due that the message loop has not taken yet (the descriptor is ready); false on a juce::Timer. */
    bool isTickWaiting() const;

private:
    struct Token;

    void timerCallback() override;
    void tick();
    bool startDescriptor (int periodMs);
    void stopDescriptor();

    std::function<void()> callback;
    std::shared_ptr<Token> token;
    int descriptor = -1;
    bool running = false;
    bool inTick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadClock)
};
