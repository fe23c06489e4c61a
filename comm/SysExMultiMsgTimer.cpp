#include "comm/SysExMultiMsgTimer.h"

#include "comm/SysExCodec.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"

#include <algorithm>

namespace
{
    constexpr double doneProgress = 0.999;
    constexpr int functionByteIndex = 5;
    constexpr uint8_t sysExStart = 0xF0;

    // A transaction the engine still holds leaves it within its time-out while the engine runs;
    // this much more covers the engine's pass and a stop in progress.
    constexpr uint32_t releaseMarginMs = 1000;

    // The pacing thread looks at its state at least this often while a message is in flight.
    constexpr int pacerCheckMs = 50;

    // An acknowledgement carries the acknowledged function and the result: F0 00 01 74 model 64 fn result checksum F7.
    constexpr int acknowledgementSize = 10;
    constexpr int acknowledgedFunctionIndex = 6;
    constexpr int resultIndex = 7;
    constexpr int modelByteIndex = 4;
    constexpr uint8_t firstThirdGenerationModel = 0x10;

    uint8_t functionOf (const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > functionByteIndex ? message.getRawData()[functionByteIndex] : 0;
    }
} // namespace

/** The thread that sends each next message of a quick stream as soon as the one before was accepted. */
class SysExMultiMsgTimer::Pacer : public juce::Thread
{
public:
    explicit Pacer (SysExMultiMsgTimer& ownerToUse)
        : juce::Thread ("SysExMultiMsgSender"),
          owner (ownerToUse)
    {
    }

    void run() override { owner.pace (*this); }

private:
    SysExMultiMsgTimer& owner;
};

SysExMultiMsgTimer::SysExMultiMsgTimer (MidiProcessing* engineToUse, uint32_t defaultTimeout)
    : engine (engineToUse),
      defaultTimeoutMs (defaultTimeout)
{
}

SysExMultiMsgTimer::~SysExMultiMsgTimer()
{
    stopTimer();
    stop();
    stopPacer();

    const juce::ScopedLock sl (mainLock);
    retireInFlight();
    waitForRetirees();
}

void SysExMultiMsgTimer::stopPacer()
{
    std::unique_ptr<Pacer> thread;

    {
        const juce::ScopedLock sl (mainLock);
        thread = std::move (pacer);

        if (inFlight != nullptr)
            inFlight->interruptWait();
    }

    if (thread == nullptr)
        return;

    thread->signalThreadShouldExit();
    pacerWake.signal();

    // It sleeps at most pacerCheckMs at a time and holds no lock while it does: it is waited for,
    // never killed.
    thread->stopThread (-1);
}

//==============================================================================
void SysExMultiMsgTimer::setMessage (const juce::MidiMessage* message, uint8_t expectsReply, uint32_t leadInterval)
{
    const juce::ScopedLock sl (mainLock);
    leadMessage = message != nullptr ? std::make_unique<juce::MidiMessage> (*message) : nullptr;
    leadExpectsReply = expectsReply;
    leadIntervalMs = leadInterval;
    restartPending = false;
}

bool SysExMultiMsgTimer::setData (const void* data, size_t size, uint8_t modelByte)
{
    const juce::ScopedLock sl (mainLock);

    if (isBusy())
        return false;

    // Null data is taken as an empty stream, which start() then reports as holding no message.
    static constexpr uint8_t nothing = 0;
    SysExCodec::initStreamSplitter (splitter, data != nullptr ? data : &nothing, data != nullptr ? size : 0, modelByte);
    totalMessages = splitter.messageCount;

    const juce::ScopedLock sentSl (sentLock);
    sentCount = 0;
    return true;
}

bool SysExMultiMsgTimer::start (uint32_t interval)
{
    const juce::ScopedLock sl (mainLock);

    {
        const juce::ScopedLock stateSl (stateLock);
        if (state == running || state == restarting)
            return false;

        state = restarting;
    }

    uint32_t period = 0;

    {
        const juce::ScopedLock intervalSl (intervalLock);
        if (interval <= maxIntervalMs)
            intervalMs = interval;

        period = intervalMs;
    }

    {
        const juce::ScopedLock sentSl (sentLock);
        sentCount = 0;
    }

    streamMessagesTaken = 0;
    splitter.readPosition = 0;
    retireInFlight();
    deleteReleasedRetirees();
    errorCode = 0;
    progress = 0.0;

    // Without an engine the timer's first tick ends the run, as it always has.
    quick = engine != nullptr && period <= quickestIntervalMs;
    restartPending = false;

    if (engine != nullptr && leadMessage != nullptr)
    {
        queueInFlight (leadMessage->getRawData(), static_cast<size_t> (leadMessage->getRawDataSize()),
                       leadTimeoutMs, leadExpectsReply != 0 ? 1u : 0u);
        restartPending = true;
        leadDueMs = juce::Time::getMillisecondCounter() + leadIntervalMs;

        if (leadIntervalMs != 0)
            period = leadIntervalMs;
    }

    setState (running);

    if (quick)
    {
        if (pacer == nullptr)
            pacer = std::make_unique<Pacer> (*this);

        if (! pacer->isThreadRunning() && ! pacer->startThread())
        {
            finish (stopped); // no thread, nothing would ever be sent
            return true;
        }

        pacerWake.signal();
    }
    else
    {
        startTimer (static_cast<int> (std::max<uint32_t> (period, 1)));
    }

    return true;
}

void SysExMultiMsgTimer::stop()
{
    // Under mainLock: a step in progress on another thread ends before the state changes, so no
    // message of the stream is queued once this returns.
    const juce::ScopedLock sl (mainLock);

    {
        const juce::ScopedLock stateSl (stateLock);

        if (state != running && state != restarting)
            return;

        stopTimer();
    }

    setState (stopped);

    if (inFlight != nullptr)
        inFlight->interruptWait();

    pacerWake.signal();
}

bool SysExMultiMsgTimer::waitWhileBusy (int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (endMutex);
    const auto wakesBefore = wakeCount;
    const auto hasEnded = [this, wakesBefore]
    { return ! isBusy() || wakeCount != wakesBefore; };

    if (timeoutMs < 0)
        endCondition.wait (sl, hasEnded);
    else
        endCondition.wait_for (sl, std::chrono::milliseconds (timeoutMs), hasEnded);

    return ! isBusy();
}

void SysExMultiMsgTimer::wakeWaiters() const
{
    {
        const std::lock_guard<std::mutex> sl (endMutex);
        ++wakeCount;
    }

    endCondition.notify_all();
}

//==============================================================================
uint32_t SysExMultiMsgTimer::getState() const
{
    const juce::ScopedLock sl (stateLock);
    return state;
}

bool SysExMultiMsgTimer::isBusy() const
{
    const auto current = getState();
    return current == running || current == restarting;
}

uint32_t SysExMultiMsgTimer::getErrorCode() const
{
    const juce::ScopedLock sl (mainLock);
    return errorCode;
}

uint32_t SysExMultiMsgTimer::getSentCount() const
{
    const juce::ScopedLock sl (sentLock);
    return sentCount;
}

uint32_t SysExMultiMsgTimer::getTotalMessages() const
{
    const juce::ScopedLock sl (mainLock);
    return totalMessages;
}

uint32_t SysExMultiMsgTimer::getIntervalMs() const
{
    const juce::ScopedLock sl (intervalLock);
    return intervalMs;
}

void SysExMultiMsgTimer::setNoReplyExpected (bool shouldExpectNoReply)
{
    const juce::ScopedLock sl (optionLock);
    noReplyExpected = shouldExpectNoReply;
}

void SysExMultiMsgTimer::setDefaultTimeoutMs (uint32_t milliseconds)
{
    const juce::ScopedLock sl (optionLock);
    defaultTimeoutMs = milliseconds;
}

void SysExMultiMsgTimer::setTimeoutForFunction (uint8_t function, uint32_t milliseconds)
{
    const juce::ScopedLock sl (optionLock);

    for (auto& entry : timeoutTable)
    {
        if (entry.function == function)
        {
            entry.milliseconds = milliseconds;
            return;
        }
    }

    timeoutTable.push_back ({ function, milliseconds });
}

void SysExMultiMsgTimer::clearTimeoutTable()
{
    const juce::ScopedLock sl (optionLock);
    timeoutTable.clear();
}

//==============================================================================
void SysExMultiMsgTimer::timerCallback()
{
    const juce::ScopedLock sl (mainLock);

    // A tick left over from an earlier run with a longer interval leaves a quick run to its thread.
    if (quick)
        return;

    advance();
}

void SysExMultiMsgTimer::pace (juce::Thread& thread)
{
    while (! thread.threadShouldExit())
    {
        std::shared_ptr<SysExTransaction> awaited;
        int leadWaitMs = 0;
        bool active = false;

        {
            const juce::ScopedLock sl (mainLock);
            active = quick && getState() == running;

            if (active && inFlight != nullptr && inFlight->getStatus() == SysExTransaction::pending)
            {
                awaited = inFlight;
            }
            else if (active && restartPending && leadIntervalMs != 0)
            {
                const auto now = juce::Time::getMillisecondCounter();
                const auto remaining = static_cast<int32_t> (leadDueMs - now);
                leadWaitMs = std::max (0, static_cast<int> (remaining));
            }
        }

        if (! active)
        {
            pacerWake.wait (-1);
            continue;
        }

        if (awaited != nullptr)
        {
            // A message that never reached the engine is let go of at once; the short sleep keeps
            // such a case from spinning.
            if (awaited->waitForRelease (pacerCheckMs) && awaited->getStatus() == SysExTransaction::pending)
                pacerWake.wait (1);

            continue;
        }

        if (leadWaitMs > 0)
        {
            pacerWake.wait (std::min (leadWaitMs, pacerCheckMs));
            continue;
        }

        const juce::ScopedLock sl (mainLock);

        if (quick)
            advance();
    }
}

void SysExMultiMsgTimer::advance()
{
    if (getState() != running)
        return;

    if (engine == nullptr)
        return finish (outputClosed); // nowhere to send: waiting would never end

    deleteReleasedRetirees();

    auto outcome = Outcome::none;

    if (! checkMessageInFlight (outcome))
        return;

    bool streamEnded = false;

    if (outcome == Outcome::none && errorCode == 0)
    {
        if (restartPending)
        {
            restartPending = false;

            if (leadIntervalMs != 0 && ! quick)
                startTimer (static_cast<int> (std::max<uint32_t> (getIntervalMs(), 1)));
        }

        if (! engine->isOutputOpen())
        {
            outcome = Outcome::outputClosed;
        }
        else
        {
            juce::MemoryBlock message;

            if (SysExCodec::nextStreamMessage (splitter, message))
            {
                const auto* bytes = static_cast<const uint8_t*> (message.getData());
                const auto function = message.getSize() > functionByteIndex ? bytes[functionByteIndex] : uint8_t (0);

                queueInFlight (message.getData(), message.getSize(), getTimeoutFor (function), isNoReplyExpected() ? 0u : 1u);
                ++streamMessagesTaken;
            }
            else
            {
                streamEnded = true;
            }
        }
    }

    const auto size = splitter.data.getSize();
    progress = size > 0 ? static_cast<double> (splitter.readPosition) / static_cast<double> (size) : 0.0;

    // Sent whole: at least one message went out and accepted, and what is left holds no frame
    // (bytes between and after messages belong to none of them).
    const bool atEnd = splitter.readPosition >= size || streamEnded;

    if (inFlight == nullptr && atEnd && streamMessagesTaken > 0 && ! tailHoldsAFrame())
    {
        progress = doneProgress;
        return finish (done);
    }

    if (errorCode != 0)
        return finish (deviceError);

    switch (outcome)
    {
        case Outcome::timedOut:
            return finish (timedOut);
        case Outcome::outputClosed:
            return finish (outputClosed);
        case Outcome::cancelled:
            return finish (stopped);
        case Outcome::none:
            break;
    }

    // No message for the model byte, or a frame the splitter cannot hand out (a bare header at
    // the end): nothing more will ever be sent, so waiting would never end.
    if (streamEnded)
        finish (unsendableData);
}

bool SysExMultiMsgTimer::checkMessageInFlight (Outcome& outcome)
{
    if (inFlight == nullptr)
        return true;

    switch (inFlight->getStatus())
    {
        case SysExTransaction::pending:
            return false;

        case SysExTransaction::cancelled:
            // Cancelled in the engine's queue (communication was paused): it never reached the
            // unit, so the stream cannot go on without a gap.
            outcome = Outcome::cancelled;
            return true;

        case SysExTransaction::timedOut:
            outcome = Outcome::timedOut;
            return true;

        case SysExTransaction::complete:
        default:
            break;
    }

    const auto function = functionOf (inFlight->request);

    for (unsigned int i = 0;; ++i)
    {
        juce::MidiMessage reply;
        if (! inFlight->getResponse (reply, i))
            break;

        bool isAcknowledgement = false;
        uint8_t result = 0;

        if (! readAcknowledgement (reply, function, isAcknowledgement, result))
        {
            // An acknowledgement too short to hold its result may hide a refusal: the message
            // counts as not accepted, and the stream ends as if it had not been answered.
            outcome = Outcome::timedOut;
            return true;
        }

        if (isAcknowledgement && result != 0)
        {
            // The failed transaction stays in flight until the next start, for whoever looks at it.
            errorCode = result;
            return true;
        }
    }

    inFlight.reset();
    return true;
}

bool SysExMultiMsgTimer::readAcknowledgement (const juce::MidiMessage& reply, uint8_t function, bool& isAcknowledgement, uint8_t& result)
{
    const auto* bytes = reply.getRawData();
    const auto size = reply.getRawDataSize();
    isAcknowledgement = false;

    if (bytes == nullptr || size <= acknowledgedFunctionIndex || bytes[0] != sysExStart || bytes[functionByteIndex] != SysExCodec::functionAck || bytes[acknowledgedFunctionIndex] != function)
        return true; // not this message's acknowledgement: nothing to judge it by

    // A third-generation frame ends in a checksum, so its result needs the whole ten bytes; one cut
    // short (a result of 0 would be its checksum) may hide a refusal. Earlier units' frames are read
    // as they always were.
    const bool isThirdGeneration = bytes[modelByteIndex] >= firstThirdGenerationModel;
    const int neededSize = isThirdGeneration ? acknowledgementSize : resultIndex + 1;

    if (size < neededSize)
        return false;

    isAcknowledgement = true;
    result = bytes[resultIndex];
    return true;
}

void SysExMultiMsgTimer::queueInFlight (const void* bytes, size_t size, uint32_t timeoutMs, uint32_t expectedCount)
{
    jassert (inFlight == nullptr); // the one before must have been retired

    inFlight = std::make_shared<SysExTransaction> (timeoutMs);
    SysExCodec::assignMessage (inFlight->request, juce::MidiMessage (bytes, static_cast<int> (size)));
    inFlight->setExpectedCount (expectedCount);

    // A stream is sent one message at a time: the next goes only once this one was accepted, so reads
    // queued meanwhile must not go before it.
    inFlight->transfer = true;

    {
        // Counted before it is queued: the engine may send it, and the unit answer, at once.
        const juce::ScopedLock sl (sentLock);
        ++sentCount;
    }

    engine->queueTransaction (inFlight.get());
}

uint32_t SysExMultiMsgTimer::getTimeoutFor (uint8_t function) const
{
    const juce::ScopedLock sl (optionLock);

    for (const auto& entry : timeoutTable)
        if (entry.function == function)
            return entry.milliseconds;

    return defaultTimeoutMs;
}

bool SysExMultiMsgTimer::isNoReplyExpected() const
{
    const juce::ScopedLock sl (optionLock);
    return noReplyExpected;
}

bool SysExMultiMsgTimer::tailHoldsAFrame() const
{
    const auto size = splitter.data.getSize();
    const auto* bytes = static_cast<const uint8_t*> (splitter.data.getData());

    for (size_t position = splitter.readPosition; position < size; ++position)
        if (bytes[position] == sysExStart)
            return true;

    return false;
}

void SysExMultiMsgTimer::finish (uint32_t newState)
{
    stopTimer();
    setState (newState);
}

void SysExMultiMsgTimer::forgetOutcome()
{
    const juce::ScopedLock sl (stateLock);

    if (state != running && state != restarting)
        state = idle;
}

void SysExMultiMsgTimer::setState (uint32_t newState)
{
    {
        const juce::ScopedLock sl (stateLock);
        state = newState;
    }

    if (newState != running && newState != restarting)
    {
        // Taken after the state changed: a waiter either sees the new state or is asleep for the signal.
        {
            const std::lock_guard<std::mutex> sl (endMutex);
        }

        endCondition.notify_all();
    }
}

//==============================================================================
void SysExMultiMsgTimer::retireInFlight()
{
    if (inFlight == nullptr)
        return;

    if (inFlight->getStatus() != SysExTransaction::pending)
    {
        inFlight.reset();
        return;
    }

    // Still queued or on the wire: deleting it now would leave the engine with a dangling pointer.
    inFlight->requestCancel();
    retired.push_back (std::move (inFlight));
}

void SysExMultiMsgTimer::deleteReleasedRetirees()
{
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (const auto& transaction)
                                   { return transaction->getStatus() != SysExTransaction::pending; }),
                   retired.end());
}

void SysExMultiMsgTimer::waitForRetirees()
{
    deleteReleasedRetirees();

    if (retired.empty())
        return;

    // Only reached when the sender goes away while the engine runs on (when the engine is the
    // owner, it has stopped and let go of everything before its members are destroyed).
    if (engine != nullptr)
        engine->requestPurge();

    uint32_t longestTimeoutMs = 0;
    for (const auto& transaction : retired)
        longestTimeoutMs = std::max (longestTimeoutMs, transaction->getWaitMs());

    const auto startMs = juce::Time::getMillisecondCounter();

    while (! retired.empty() && SysExTransaction::elapsedMs (startMs, juce::Time::getMillisecondCounter()) <= longestTimeoutMs + releaseMarginMs)
    {
        juce::Thread::sleep (1);
        deleteReleasedRetirees();
    }

    // A transaction the engine never lets go of cannot be deleted safely; leaking it is the lesser harm.
    if (! retired.empty())
    {
        jassertfalse;
        for (auto& transaction : retired)
        {
            [[maybe_unused]] auto* leaked = new std::shared_ptr<SysExTransaction> (transaction);
        }

        retired.clear();
    }
}
