/*
 * Keeps the record of one request while an engine thread fills it and a requester's thread polls
 * it or sleeps on it. Replies enter through addResponse, which compares their number with the
 * expected count and then either moves the activity time or sets the status to complete. The
 * requester sees that status once setInEngine (false) has ended the hold and signalled
 * releaseEvent. addResponse takes the expected, time and status locks inside the response lock, so
 * code holding one of those three must not go on to take the response lock.
 */
#include "comm/SysExTransaction.h"

#include <atomic>

SysExTransaction::SysExTransaction (uint32_t timeoutMilliseconds)
    : request (juce::MidiMessage (std::initializer_list<uint8_t> { 0xF0, 0xF7 }.begin(), 2)),
      timeoutMs (timeoutMilliseconds)
{
}

SysExTransaction::~SysExTransaction()
{
    // Deleting a transaction the engine still holds would leave the engine with a dangling pointer.
    jassert (! isInEngine());
}

void SysExTransaction::setExpectedCount (uint32_t count)
{
    const juce::ScopedLock sl (expectedLock);
    expectedCount = count;
}

uint32_t SysExTransaction::getExpectedCount() const
{
    const juce::ScopedLock sl (expectedLock);
    return expectedCount;
}

void SysExTransaction::setCancellable (bool shouldBeCancellable)
{
    const juce::ScopedLock sl (cancelLock);
    cancellable = shouldBeCancellable;
}

uint32_t SysExTransaction::getStatus() const
{
    // The hold is tested before the status: the status can already read complete while the engine
    // still uses the object, and showing it then would let the requester delete it too early.
    const juce::ScopedLock sl (inEngineLock);
    if (inEngine)
        return pending;

    return getRawStatus();
}

bool SysExTransaction::getResponse (juce::MidiMessage& out, unsigned int index) const
{
    const juce::ScopedLock sl (responseLock);
    if (index >= responses.size())
        return false;

    out = responses[index];
    return true;
}

int SysExTransaction::getNumResponses() const
{
    const juce::ScopedLock sl (responseLock);
    return static_cast<int> (responses.size());
}

void SysExTransaction::getAllResponseBytes (juce::MemoryBlock& out) const
{
    for (unsigned int i = 0;; ++i)
    {
        juce::MidiMessage reply;
        if (! getResponse (reply, i))
            break;

        if (reply.getRawDataSize() > 0)
            out.append (reply.getRawData(), static_cast<size_t> (reply.getRawDataSize()));
    }
}

void SysExTransaction::requestCancel()
{
    const juce::ScopedLock sl (cancelLock);
    if (cancellable)
        cancelRequested = true;
}

void SysExTransaction::addResponse (const juce::MidiMessage& message)
{
    // The raw status is needed here, because getStatus reads pending for as long as the engine
    // holds the transaction.
    if (getRawStatus() == complete)
        return; // a late or duplicate answer after completion is not stored

    const juce::ScopedLock sl (responseLock);
    responses.push_back (message);

    // With two replies expected, the first moves the activity time and so restarts the time-out,
    // and the second completes. With 0 expected a reply never completes the transaction, since 1
    // is not 0.
    if (static_cast<uint32_t> (responses.size()) != getExpectedCount())
        setLastActivityMs (juce::Time::getMillisecondCounter());
    else
        setStatus (complete);
}

bool SysExTransaction::isCancelRequested() const
{
    const juce::ScopedLock sl (cancelLock);
    return cancelRequested;
}

uint32_t SysExTransaction::getRawStatus() const
{
    const juce::ScopedLock sl (statusLock);
    return status;
}

void SysExTransaction::setStatus (uint32_t newStatus)
{
    const juce::ScopedLock sl (statusLock);
    status = newStatus;
}

bool SysExTransaction::isInEngine() const
{
    const juce::ScopedLock sl (inEngineLock);
    return inEngine;
}

void SysExTransaction::setInEngine (bool held)
{
    std::shared_ptr<WakeEvent> toSignal;

    {
        const juce::ScopedLock sl (inEngineLock);
        inEngine = held;

        if (held)
            releaseEvent->reset();
        else
            toSignal = releaseEvent;
    }

    // Outside the lock: the requester woken here asks for the status at once.
    if (toSignal != nullptr)
        toSignal->signal();
}

bool SysExTransaction::waitForRelease (int maximumWaitMs) const
{
    if (! isInEngine())
        return true;

    releaseEvent->wait (maximumWaitMs);
    // Asked again because the wait also ends on interruptWait or when the time is up.
    return ! isInEngine();
}

void SysExTransaction::interruptWait() const
{
    releaseEvent->signal();
}

uint32_t SysExTransaction::getLastActivityMs() const
{
    const juce::ScopedLock sl (timeLock);
    return lastActivityMs;
}

void SysExTransaction::setLastActivityMs (uint32_t milliseconds)
{
    const juce::ScopedLock sl (timeLock);
    lastActivityMs = milliseconds;
}

void SysExTransaction::markSent()
{
    static std::atomic<uint64_t> sentCount{ 0 };
    const juce::ScopedLock sl (timeLock);
    // Incremented before it is read, so the first number given is 1 and 0 stays free for "never
    // sent".
    sendOrder = ++sentCount;
}

uint64_t SysExTransaction::getSendOrder() const
{
    const juce::ScopedLock sl (timeLock);
    return sendOrder;
}

bool SysExTransaction::hasTimedOut (uint32_t nowMs) const
{
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    return elapsedMs (getLastActivityMs(), nowMs) > getWaitMs();
}
