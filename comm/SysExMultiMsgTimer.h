#pragma once

#include "comm/SysExCodec.h"
#include "comm/WakeEvent.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MidiProcessing;
class SysExTransaction;

/**
    Sends a stored stream of SysEx messages (a preset to paste, a cabinet to import, firmware,
    a backup to restore) through the communication engine without flooding the unit: never a
    message before the unit has accepted the one before (or, for messages that expect no reply,
    before it was sent), and never a message whose predecessor's acceptance could not be read.

    How fast the stream goes is the interval given to start: with 0 or 1 ms each message goes
    out as soon as the one before was accepted, sent by the sender's own thread, which sleeps
    until the engine lets go of the message in flight (so a stream neither waits for the
    message thread nor costs anything between messages); with a longer interval (a pace the
    player chose) a timer on the message thread sends at most one message per tick.

    The owner gives it the data (setData) and starts it (start), then polls getState() and
    getProgress() until the state is no longer busy, or, off the message thread, sleeps in
    waitWhileBusy. The sender owns every transaction it queues, and deletes one only once the
    engine has let go of it: a transaction dropped while the engine may still hold it is asked
    to cancel and kept aside until it leaves the engine.

    setData, start, stop and the option setters may be called from any thread (the librarian's
    and the device manager's job threads start their uploads themselves); the getters too.

    Lock order: mainLock before stateLock, sentLock, intervalLock, optionLock and endMutex;
    endMutex before stateLock; a transaction's locks are taken inside mainLock.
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
        timedOut = 7,      // the message in flight was not answered in time, or its answer could not be read
        unsendableData = 8 // the data held no message for the model byte, or ended in a frame that could not be sent
    };

    /** What a message's time-out is when the time-out table has no entry for its function. */
    static constexpr uint32_t standardTimeoutMs = 3000;

    /** The lead message's time-out. */
    static constexpr uint32_t leadTimeoutMs = 3000;

    /** The longest tick period start() accepts. */
    static constexpr uint32_t maxIntervalMs = 1000;

    /** The longest interval at which each message goes out as soon as the one before was accepted. */
    static constexpr uint32_t quickestIntervalMs = 1;

    /** Makes an idle sender that queues its messages on the engine (which may be null: nothing is ever sent). */
    explicit SysExMultiMsgTimer (MidiProcessing* engine, uint32_t defaultTimeoutMs = standardTimeoutMs);

    /**
        Stops a running sender (state 3), ends its thread, and deletes the transactions it still
        owns, waiting for the engine to let go of any that it still holds.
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
        Starts sending from the beginning of the stream. An interval above maxIntervalMs leaves the
        previous interval. At quickestIntervalMs or less each message goes as soon as the one
        before was accepted; a longer interval sends one message per tick of a timer on the
        message thread. Refused (false) while busy.
    */
    bool start (uint32_t intervalMs);

    /**
        Stops a busy sender (state 3); otherwise does nothing. Once it returns no further message
        of the stream is queued; the message in flight is left to finish.
    */
    void stop();

    /**
        Sleeps until the sender is no longer busy, timeoutMs pass (negative: no limit) or
        wakeWaiters is called; returns whether it is no longer busy. Never on the message thread
        while a stream with a longer interval runs (its timer ticks there).
    */
    bool waitWhileBusy (int timeoutMs) const;

    /** Ends every waitWhileBusy in progress early (a waiting thread asked to exit). Any thread. */
    void wakeWaiters() const;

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

    class Pacer;

    void timerCallback() override;

    /** One step of the stream under mainLock: checks the message in flight and sends the next one. */
    void advance();

    /** The pacing thread's loop: sleeps until the message in flight is let go of, then advances. */
    void pace (juce::Thread& thread);

    /** The step's first part; returns false when the step must end there (the message is still in the engine). */
    bool checkMessageInFlight (Outcome& outcome);

    /** Whether a reply to the message in flight reads as its acknowledgement; result is then its result byte. */
    static bool readAcknowledgement (const juce::MidiMessage& reply, uint8_t function, bool& isAcknowledgement, uint8_t& result);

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
    void stopPacer();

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

    // Shared with the pacing thread while it sleeps on the message's release, so that a restart
    // that drops the message cannot delete it under the sleeper.
    std::shared_ptr<SysExTransaction> inFlight;
    std::vector<std::shared_ptr<SysExTransaction>> retired; // dropped while the engine may still hold them
    juce::CriticalSection mainLock;

    bool quick = false;     // mainLock: this run is paced by acceptance on the pacing thread, not by the timer
    uint32_t leadDueMs = 0; // mainLock: with a lead interval, when the stream's first message may go
    std::unique_ptr<Pacer> pacer; // made at the first quick start; mainLock
    WakeEvent pacerWake;

    mutable std::mutex endMutex;
    mutable std::condition_variable endCondition;
    mutable uint32_t wakeCount = 0; // endMutex: bumped by wakeWaiters

    bool noReplyExpected = false;
    std::vector<FunctionTimeout> timeoutTable;
    uint32_t defaultTimeoutMs;
    juce::CriticalSection optionLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExMultiMsgTimer)
};
