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

    uint8_t functionOf (const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > functionByteIndex ? message.getRawData()[functionByteIndex] : 0;
    }
} // namespace

SysExMultiMsgTimer::SysExMultiMsgTimer (MidiProcessing* engineToUse, uint32_t defaultTimeout)
    : engine (engineToUse),
      defaultTimeoutMs (defaultTimeout)
{
}

SysExMultiMsgTimer::~SysExMultiMsgTimer()
{
    stopTimer();

    {
        const juce::ScopedLock sl (stateLock);
        if (state == running || state == restarting)
            state = stopped;
    }

    const juce::ScopedLock sl (mainLock);
    retireInFlight();
    waitForRetirees();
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

    if (engine != nullptr && leadMessage != nullptr)
    {
        queueInFlight (leadMessage->getRawData(), static_cast<size_t> (leadMessage->getRawDataSize()),
                       leadTimeoutMs, leadExpectsReply != 0 ? 1u : 0u);
        restartPending = true;

        if (leadIntervalMs != 0)
            period = leadIntervalMs;
    }

    setState (running);
    startTimer (static_cast<int> (std::max<uint32_t> (period, 1)));
    return true;
}

void SysExMultiMsgTimer::stop()
{
    const juce::ScopedLock sl (stateLock);

    if (state == running || state == restarting)
    {
        stopTimer();
        state = stopped;
    }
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

            if (leadIntervalMs != 0)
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

        AckRecord ack;
        if (SysExCodec::parseAck (reply, ack) && ack.function == function && ack.result != 0)
        {
            // The failed transaction stays in flight until the next start, for whoever looks at it.
            errorCode = ack.result;
            return true;
        }
    }

    inFlight.reset();
    return true;
}

void SysExMultiMsgTimer::queueInFlight (const void* bytes, size_t size, uint32_t timeoutMs, uint32_t expectedCount)
{
    jassert (inFlight == nullptr); // the one before must have been retired

    inFlight = std::make_unique<SysExTransaction> (timeoutMs);
    SysExCodec::assignMessage (inFlight->request, juce::MidiMessage (bytes, static_cast<int> (size)));
    inFlight->setExpectedCount (expectedCount);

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
    const juce::ScopedLock sl (stateLock);
    state = newState;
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
        longestTimeoutMs = std::max (longestTimeoutMs, transaction->timeoutMs);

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
            [[maybe_unused]] auto* leaked = transaction.release();
        }

        retired.clear();
    }
}
