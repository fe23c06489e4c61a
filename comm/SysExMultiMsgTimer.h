#pragma once

#include "comm/SysExCodec.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MidiProcessing;
class SysExTransaction;

/**
    Sends a stored stream of SysEx messages (a preset to paste, a cabinet to import, firmware,
    a backup to restore) through the communication engine without flooding the unit: one
    message per tick of its timer, and never before the unit has accepted the one before (or,
    for messages that expect no reply, before it was sent).

    The owner gives it the data (setData) and starts it (start), then polls getState() and
    getProgress() until the state is no longer busy. The sender owns every transaction it
    queues, and deletes one only once the engine has let go of it: a transaction dropped while
    the engine may still hold it is asked to cancel and kept aside until it leaves the engine.

    The timer runs on the message thread; setData, start, stop and the option setters are for
    the message thread too. The getters may be called from any thread.

    Lock order: mainLock before stateLock, sentLock, intervalLock and optionLock; a transaction's
    locks are taken inside mainLock.
*/
class SysExMultiMsgTimer : private juce::Timer
{
public:
    enum State : uint32_t
    {
        idle = 0,
        running = 1,
        restarting = 2,    // transient, inside start()
        stopped = 3,       // stop(), destruction while running, or a message cancelled by a pause
        done = 4,          // every message was sent and accepted
        deviceError = 5,   // the unit answered with a non-zero result; getErrorCode() holds it
        outputClosed = 6,  // the MIDI output closed while running
        timedOut = 7,      // the message in flight was not answered in time
        unsendableData = 8 // the data held no message for the model byte, or ended in a frame that could not be sent
    };

    /** What a message's time-out is when the time-out table has no entry for its function. */
    static constexpr uint32_t standardTimeoutMs = 3000;

    /** The lead message's time-out. */
    static constexpr uint32_t leadTimeoutMs = 3000;

    /** The longest tick period start() accepts. */
    static constexpr uint32_t maxIntervalMs = 1000;

    /** Makes an idle sender that queues its messages on the engine (which may be null: nothing is ever sent). */
    explicit SysExMultiMsgTimer (MidiProcessing* engine, uint32_t defaultTimeoutMs = standardTimeoutMs);

    /**
        Stops a running sender (state 3), and deletes the transactions it still owns, waiting
        for the engine to let go of any that it still holds. Message thread.
    */
    ~SysExMultiMsgTimer() override;

    //==============================================================================
    /**
        Sets (a copy of) the message sent by start() before the stream, or removes it when given
        nullptr. expectsReply 0: the lead message's transaction completes when sent. The first
        tick after it comes leadIntervalMs later (0: the normal interval). Message thread.
    */
    void setMessage (const juce::MidiMessage* message, uint8_t expectsReply, uint32_t leadIntervalMs);

    /**
        Takes a copy of the stream and counts its messages for the model byte (254: any model).
        Refused (false) while the sender is busy (state 1 or 2). Message thread.
    */
    bool setData (const void* data, size_t size, uint8_t modelByte);

    /**
        Starts sending from the beginning of the stream, one message per tick. An interval above
        maxIntervalMs leaves the previous interval; 0 ticks every millisecond. Refused (false)
        while busy. Message thread.
    */
    bool start (uint32_t intervalMs);

    /** Stops a busy sender (state 3); otherwise does nothing. The message in flight is left to finish. Message thread. */
    void stop();

    //==============================================================================
    /** The state (see State). Any thread. */
    uint32_t getState() const;

    /** Forgets how the last run ended: the state becomes idle unless a run is in progress. Any thread. */
    void forgetOutcome();

    /** Whether the sender is running (state 1 or 2). Any thread. */
    bool isBusy() const;

    /** The fraction of the stream's bytes taken so far; 0.999 once done. Any thread. */
    double getProgress() const noexcept { return progress.load(); }

    /** The unit's non-zero result that stopped the stream (state 5), else 0. Any thread. */
    uint32_t getErrorCode() const;

    /** The messages queued since the last start, the lead message included. Any thread. */
    uint32_t getSentCount() const;

    /** The number of messages the stream held when it was set. Any thread. */
    uint32_t getTotalMessages() const;

    /** The tick period in ms (0 until the first start). Any thread. */
    uint32_t getIntervalMs() const;

    //==============================================================================
    /** When set, stream messages expect no reply: each completes as soon as it was sent. Message thread. */
    void setNoReplyExpected (bool shouldExpectNoReply);

    /** The time-out of stream messages without a table entry. Message thread, while not busy. */
    void setDefaultTimeoutMs (uint32_t milliseconds);

    /** Sets the time-out of stream messages with this function byte. Message thread, while not busy. */
    void setTimeoutForFunction (uint8_t function, uint32_t milliseconds);

    /** Empties the time-out table. Message thread, while not busy. */
    void clearTimeoutTable();

private:
    struct FunctionTimeout
    {
        uint8_t function = 0;
        uint32_t milliseconds = 0;
    };

    enum class Outcome
    {
        none,
        timedOut,
        outputClosed,
        cancelled
    };

    void timerCallback() override;

    /** The tick's first step; returns false when the tick must end there (the message is still in the engine). */
    bool checkMessageInFlight (Outcome& outcome);

    void queueInFlight (const void* bytes, size_t size, uint32_t timeoutMs, uint32_t expectedCount);
    uint32_t getTimeoutFor (uint8_t function) const;
    bool isNoReplyExpected() const;
    bool tailHoldsAFrame() const;
    void finish (uint32_t newState);
    void setState (uint32_t newState);

    /** Lets go of the transaction in flight: deleted when the engine has let go, else kept aside. */
    void retireInFlight();
    void deleteReleasedRetirees();
    void waitForRetirees();

    //==============================================================================
    std::atomic<double> progress{ 0.0 };
    MidiProcessing* engine;
    SysExStreamSplitter splitter;
    uint32_t totalMessages = 0;

    uint32_t state = idle;
    juce::CriticalSection stateLock;

    uint32_t sentCount = 0;
    uint32_t streamMessagesTaken = 0; // mainLock
    juce::CriticalSection sentLock;

    uint32_t intervalMs = 0;
    juce::CriticalSection intervalLock;

    std::unique_ptr<juce::MidiMessage> leadMessage;
    uint8_t leadExpectsReply = 1;
    uint32_t leadIntervalMs = 0;
    bool restartPending = false;

    uint32_t errorCode = 0;
    std::unique_ptr<SysExTransaction> inFlight;
    std::vector<std::unique_ptr<SysExTransaction>> retired; // dropped while the engine may still hold them
    juce::CriticalSection mainLock;

    bool noReplyExpected = false;
    std::vector<FunctionTimeout> timeoutTable;
    uint32_t defaultTimeoutMs;
    juce::CriticalSection optionLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExMultiMsgTimer)
};
