#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "comm/WakeEvent.h"
#include "core/WaitScale.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/**
    One request to the unit: the request message, the replies the communication engine
    matched to it, how many replies complete it, a time-out and a status.

    The requester creates the transaction, fills the public fields (request, timeoutMs,
    expectedCount, cancellable, userTag), queues it on the engine and then reads getStatus()
    from its own thread until the status is final. While getStatus() reads 0 the engine may
    touch the transaction and it must not be deleted; once it reads non-zero the engine has
    let go and the requester may delete it at once. Completion is never signalled by a callback:
    a requester thread that has nothing else to do sleeps in waitForRelease, which the engine's
    letting go ends at once; a timer on the message thread simply reads the status on its ticks.

    Each group of fields has its own lock because the engine thread writes the record while
    the requester's thread reads it. Not copyable.
*/
class SysExTransaction
{
public:
    enum Status : uint32_t
    {
        pending = 0,
        complete = 1,
        timedOut = 2,   // also: never sent because the output was closed
        cancelled = 3
    };

    explicit SysExTransaction (uint32_t timeoutMilliseconds);
    ~SysExTransaction();

    //==============================================================================
    // Written by the requester before queueing.

    /** The message to send: a complete frame, copied in before queueing. */
    juce::MidiMessage request;

    /**
        Time-out in milliseconds, measured from sending and from each partial reply. The engine
        waits it as this build waits (getWaitMs).
    */
    uint32_t timeoutMs;

    /** Free for the requester; the engine never reads it. */
    uint32_t userTag = 0;

    /**
        Set for a request that only refreshes what the editor shows (a page's or the polling
        thread's reads): the engine sends every other request queued after it first, so that an
        edit never waits behind a backlog of reads from a slow unit. Set before queueing.
    */
    bool background = false;

    /**
        Set with background for a read that tells which preset the unit holds (the polling's): it
        goes before the other background reads queued (the pages' reads of the values of that
        preset), still after every edit. Set before queueing.
    */
    bool follows = false;

    /**
        Set for a read of a long list that nothing on screen waits for (every preset's name, every
        definition): the engine sends every other request queued after it first, background reads
        included, so that an answer the unit loses on the way holds up only such reads. Set before
        queueing.
    */
    bool bulk = false;

    /**
        Set for a request of a transfer the player started and waits for (a librarian job's, one
        message of a stored stream): the engine sends it before every other request still queued, so
        that reads the unit cannot keep up with never hold a transfer back. A transfer has one request
        queued at a time, so the others still get their turns between its requests. Set before queueing.
    */
    bool transfer = false;

    /**
        What a reply must carry to be this request's: a message that passes the engine's matching
        rules but not this test (a late answer to an earlier request of the same kind, say) is
        dropped, and the transaction goes on waiting for its own. Empty: every matching message is
        taken. Set before queueing and left alone until the engine has let go; the engine calls it
        within its passes, on its own thread or the input port's, one message at a time.
    */
    std::function<bool (const juce::MidiMessage&)> replyFilter;

    /** Replies that complete the transaction (0: none expected). The engine may change it. */
    void setExpectedCount (uint32_t count);
    uint32_t getExpectedCount() const;

    /** Whether a cancellation request is honoured (default true). */
    void setCancellable (bool shouldBeCancellable);

    //==============================================================================
    // Read by the requester.

    /** 0 for as long as the engine holds the transaction, then the final status. */
    uint32_t getStatus() const;

    /** Copies reply index into out; false (out untouched) when there is no such reply. */
    bool getResponse (juce::MidiMessage& out, unsigned int index) const;

    /** The number of replies matched so far. */
    int getNumResponses() const;

    /** Appends the raw bytes of every reply, in order, to out. */
    void getAllResponseBytes (juce::MemoryBlock& out) const;

    /** Asks the engine to drop the transaction while it is still queued (only when cancellable). */
    void requestCancel();

    /**
        Sleeps until the engine lets go of the transaction, interruptWait is called or maximumWaitMs
        pass (-1: no limit), whichever comes first; returns whether the engine has let go. Returns
        at once when it already has. Meant for the one requester thread that waits on the
        transaction; a wake-up it did not ask for only makes it look at the status once more.
    */
    bool waitForRelease (int maximumWaitMs) const;

    /** Ends a waitForRelease in progress (or the next one) early without changing anything else. Any thread. */
    void interruptWait() const;

    //==============================================================================
    // The engine's side: called on the engine thread (or by whoever owns the queue).

    /** Stores a matched reply; completes the transaction when the expected count is reached. */
    void addResponse (const juce::MidiMessage& message);

    /** Whether a cancellation was requested. */
    bool isCancelRequested() const;

    /** The raw status, whatever the engine's hold. */
    uint32_t getRawStatus() const;
    void setStatus (uint32_t newStatus);

    /** Whether the engine holds the transaction (queued or in flight). */
    bool isInEngine() const;

    /**
        Marks the transaction held by the engine or let go. Letting go wakes the requester waiting in
        waitForRelease; it is the engine's last touch, after which the requester may delete it.
    */
    void setInEngine (bool held);

    /** The millisecond counter at the last activity (sending or a partial reply). */
    uint32_t getLastActivityMs() const;
    void setLastActivityMs (uint32_t milliseconds);

    /** The time-out as the engine waits it: timeoutMs, lengthened by the build's wait scale (core/WaitScale.h). */
    uint32_t getWaitMs() const noexcept { return WaitScale::scaled (timeoutMs); }

    /** Whether more than getWaitMs() have passed since the last activity, at the given counter value. */
    bool hasTimedOut (uint32_t nowMs) const;

    /**
        Numbers the transaction as the engine sends it, from one counter for the whole program. The
        engine has one transaction in flight at a time, so the unit answers in this order: a requester
        that reads its answers in this order sees the unit's states in the order the unit was in them,
        whatever order it queued its requests in.
    */
    void markSent();

    /** The number markSent gave; 0 for a transaction never sent. Read once the engine has let go. */
    uint64_t getSendOrder() const;

    /** Milliseconds from then to now on the wrapping 32-bit millisecond counter. */
    static uint32_t elapsedMs (uint32_t then, uint32_t now) noexcept { return now - then; }

private:
    std::vector<juce::MidiMessage> responses;
    juce::CriticalSection responseLock;

    uint32_t lastActivityMs = 0;
    uint64_t sendOrder = 0;
    juce::CriticalSection timeLock;

    uint32_t status = pending;
    juce::CriticalSection statusLock;

    bool inEngine = false;
    juce::CriticalSection inEngineLock;

    // Signalled when the engine lets go, just after inEngineLock is let go (so that the woken
    // requester finds it free). The engine signals through its own reference, since the requester
    // may delete the transaction the moment it sees that the engine has let go.
    // Automatic reset: the one waiting requester consumes it, and a signal given before it waits is kept.
    const std::shared_ptr<WakeEvent> releaseEvent { std::make_shared<WakeEvent>() };

    uint32_t expectedCount = 1;
    juce::CriticalSection expectedLock;

    bool cancellable = true;
    bool cancelRequested = false;
    juce::CriticalSection cancelLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExTransaction)
};
