#include "sim/SimulatedUnitPorts.h"

#include "comm/SysExCodec.h"

#include <cmath>
#include <cstring>

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    /** The longest the worker sleeps without being woken, so that a missed wake-up costs little. */
    constexpr int longestIdleWaitMs = 100;

    /** Time a vanishing unit's last reply has to reach the program before the ports go. */
    constexpr int vanishGraceMs = 50;
}

SimulatedUnitPorts::SimulatedUnitPorts (std::unique_ptr<VirtualPortPair> pairToUse, int64_t seed)
    : juce::Thread ("SimulatedUnit"),
      state (seed),
      unit (state),
      faultRandom (seed),
      pair (std::move (pairToUse))
{
    if (pair != nullptr)
        pair->setMessageHandler ([this] (const juce::MidiMessage& message) { handleMessageFromHost (message); });

    startThread();
}

SimulatedUnitPorts::~SimulatedUnitPorts()
{
    // The worker goes first so that nothing is sent into a pair being taken down.
    stopThread (4000);

    if (pair != nullptr)
    {
        pair->setMessageHandler (nullptr);
        pair.reset();
    }
}

std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::publishInProcess (int64_t seed, const juce::String& inputName,
                                                                          const juce::String& outputName)
{
    auto published = VirtualMidiPorts::publishInProcess (inputName, outputName);

    if (published == nullptr)
        return nullptr;

    return std::make_unique<SimulatedUnitPorts> (std::move (published), seed);
}

std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::publishToOtherProcesses (int64_t seed, const juce::String& inputName,
                                                                                 const juce::String& outputName)
{
    auto published = VirtualMidiPorts::publishToOtherProcesses (inputName, outputName);

    if (published == nullptr)
        return nullptr;

    return std::make_unique<SimulatedUnitPorts> (std::move (published), seed);
}

juce::String SimulatedUnitPorts::getInputIdentifier() const
{
    return pair != nullptr ? pair->getInputIdentifier() : juce::String();
}

juce::String SimulatedUnitPorts::getOutputIdentifier() const
{
    return pair != nullptr ? pair->getOutputIdentifier() : juce::String();
}

//==============================================================================
void SimulatedUnitPorts::handleMessageFromHost (const juce::MidiMessage& message)
{
    const auto receivedAt = nowMs();

    {
        const juce::ScopedLock sl (lock);
        receivedMessages.push_back (message);

        if (silent || withdrawn)
        {
            ++messagesHandled;
            messageReceived.signal();
            return;
        }
    }

    messageReceived.signal();

    for (auto& reply : unit.respond (message))
        queueReply (std::move (reply), receivedAt);

    {
        const juce::ScopedLock sl (lock);
        ++messagesHandled;
    }

    notify();
}

void SimulatedUnitPorts::queueReply (juce::MidiMessage reply, double receivedAtMs)
{
    const juce::ScopedLock sl (lock);

    if (silent || withdrawn)
        return;

    if (dropCount > 0)
    {
        --dropCount;
        return;
    }

    if (dropFraction > 0.0 && faultRandom.nextDouble() < dropFraction)
        return;

    if (corruptCount > 0)
    {
        --corruptCount;
        const auto* data = reply.getRawData();
        const int size = reply.getRawDataSize();
        juce::HeapBlock<uint8_t> bytes ((size_t) size);
        std::memcpy (bytes.get(), data, (size_t) size);

        // A payload byte lies between the function byte (5) and the checksum (size - 2).
        const int payloadSize = size - 8;
        const int index = payloadSize > 0 ? 6 + faultRandom.nextInt (payloadSize) : size - 2;
        bytes[index] = (uint8_t) (bytes[index] ^ 0x01);
        SysExCodec::assignMessage (reply, juce::MidiMessage (bytes.get(), size, 0.0));
    }

    if (truncateCount > 0)
    {
        --truncateCount;
        const int size = reply.getRawDataSize();
        const int keep = juce::jlimit (1, juce::jmax (1, size - 2), truncateKeepBytes < 0 ? size / 2 : truncateKeepBytes);
        juce::HeapBlock<uint8_t> bytes ((size_t) keep + 1);
        std::memcpy (bytes.get(), reply.getRawData(), (size_t) keep);
        bytes[keep] = 0xF7;
        SysExCodec::assignMessage (reply, juce::MidiMessage (bytes.get(), keep + 1, 0.0));
    }

    double dueAt = receivedAtMs + answerDelayMs;

    if (lateCount > 0)
    {
        --lateCount;
        dueAt = receivedAtMs + lateDelayMs;
    }

    pendingReplies.emplace (dueAt, std::move (reply));
}

void SimulatedUnitPorts::run()
{
    while (! threadShouldExit())
    {
        juce::MidiMessage toSend;
        bool haveReply = false;
        bool shouldWithdrawNow = false;
        int waitMs = longestIdleWaitMs;

        {
            const juce::ScopedLock sl (lock);
            const auto now = nowMs();

            if (withdrawAt > 0.0)
            {
                if (withdrawAt <= now)
                {
                    withdrawAt = 0.0;
                    shouldWithdrawNow = true;
                }
                else
                {
                    waitMs = juce::jlimit (1, longestIdleWaitMs, (int) std::ceil (withdrawAt - now));
                }
            }
            else if (! pendingReplies.empty())
            {
                const auto first = pendingReplies.begin();

                if (first->first <= now)
                {
                    toSend = first->second;
                    pendingReplies.erase (first);
                    haveReply = ! withdrawn && pair != nullptr;
                    repliesBeingSent += haveReply ? 1 : 0;
                }
                else
                {
                    waitMs = juce::jlimit (1, longestIdleWaitMs, (int) std::ceil (first->first - now));
                }
            }
        }

        if (shouldWithdrawNow)
        {
            if (pair != nullptr)
                pair->withdraw();

            continue;
        }

        if (! haveReply)
        {
            wait (waitMs);
            continue;
        }

        {
            // Counted before it leaves, so that whoever has received it also sees it counted.
            const juce::ScopedLock sl (lock);
            ++repliesSent;
        }

        pair->sendToHost (toSend);

        const juce::ScopedLock sl (lock);
        --repliesBeingSent;

        if (vanishCountdown > 0 && --vanishCountdown == 0)
        {
            // The unit is gone at once, but its ports leave the lists only after the last reply
            // had time to reach the program: withdrawing drops deliveries still under way.
            vanishCountdown = -1;
            withdrawn = true;
            pendingReplies.clear();
            withdrawAt = nowMs() + vanishGraceMs;
        }
    }
}

//==============================================================================
void SimulatedUnitPorts::setAnswerDelay (int milliseconds)
{
    const juce::ScopedLock sl (lock);
    answerDelayMs = juce::jmax (0, milliseconds);
}

void SimulatedUnitPorts::setSilent (bool shouldBeSilent)
{
    const juce::ScopedLock sl (lock);
    silent = shouldBeSilent;

    if (silent)
        pendingReplies.clear();
}

void SimulatedUnitPorts::dropNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    dropCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::setDropFraction (double fraction)
{
    const juce::ScopedLock sl (lock);
    dropFraction = juce::jlimit (0.0, 1.0, fraction);
}

void SimulatedUnitPorts::corruptNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    corruptCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::truncateNextReplies (int count, int keepBytes)
{
    const juce::ScopedLock sl (lock);
    truncateCount = juce::jmax (0, count);
    truncateKeepBytes = keepBytes;
}

void SimulatedUnitPorts::answerNextLate (int count, int delayMilliseconds)
{
    const juce::ScopedLock sl (lock);
    lateCount = juce::jmax (0, count);
    lateDelayMs = juce::jmax (0, delayMilliseconds);
}

void SimulatedUnitPorts::vanishAfterReplies (int count)
{
    {
        const juce::ScopedLock sl (lock);
        vanishCountdown = count > 0 ? count : -1;
    }

    if (count == 0)
        withdraw();
}

void SimulatedUnitPorts::withdraw()
{
    {
        const juce::ScopedLock sl (lock);
        withdrawn = true;
        withdrawAt = 0.0;
        pendingReplies.clear();
    }

    if (pair != nullptr)
        pair->withdraw();
}

void SimulatedUnitPorts::republish()
{
    {
        const juce::ScopedLock sl (lock);
        withdrawn = false;
        withdrawAt = 0.0;
    }

    if (pair != nullptr)
        pair->republish();
}

bool SimulatedUnitPorts::isWithdrawn() const
{
    const juce::ScopedLock sl (lock);
    return withdrawn;
}

void SimulatedUnitPorts::setRefusesToOpen (bool shouldRefuse)
{
    if (pair != nullptr)
        pair->setRefusesToOpen (shouldRefuse);
}

void SimulatedUnitPorts::setFaultSeed (int64_t seed)
{
    const juce::ScopedLock sl (lock);
    faultRandom.setSeed (seed);
}

void SimulatedUnitPorts::clearFaults()
{
    const juce::ScopedLock sl (lock);
    answerDelayMs = 0;
    silent = false;
    dropCount = 0;
    dropFraction = 0.0;
    corruptCount = 0;
    truncateCount = 0;
    truncateKeepBytes = -1;
    lateCount = 0;
    lateDelayMs = 0;
    vanishCountdown = -1;
    pendingReplies.clear();
}

//==============================================================================
std::vector<juce::MidiMessage> SimulatedUnitPorts::getReceivedMessages() const
{
    const juce::ScopedLock sl (lock);
    return receivedMessages;
}

int SimulatedUnitPorts::getNumReceivedMessages() const
{
    const juce::ScopedLock sl (lock);
    return (int) receivedMessages.size();
}

int SimulatedUnitPorts::countReceived (uint8_t function) const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    for (const auto& message : receivedMessages)
        if (message.getRawDataSize() > 5 && message.getRawData()[5] == function)
            ++count;

    return count;
}

bool SimulatedUnitPorts::waitForReceivedMessages (int count, int timeoutMilliseconds) const
{
    const auto deadline = nowMs() + timeoutMilliseconds;

    for (;;)
    {
        if (getNumReceivedMessages() >= count)
            return true;

        const auto remaining = deadline - nowMs();

        if (remaining <= 0)
            return false;

        // Short waits: several threads may wait at once and the event wakes only one of them.
        messageReceived.wait (juce::jlimit (1, 10, (int) std::ceil (remaining)));
    }
}

bool SimulatedUnitPorts::waitUntilIdle (int timeoutMilliseconds) const
{
    const auto deadline = nowMs() + timeoutMilliseconds;

    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);

            if (messagesHandled >= receivedMessages.size() && pendingReplies.empty() && repliesBeingSent == 0)
                return true;
        }

        if (nowMs() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }
}

int SimulatedUnitPorts::getNumRepliesSent() const
{
    const juce::ScopedLock sl (lock);
    return repliesSent;
}

void SimulatedUnitPorts::clearLog()
{
    const juce::ScopedLock sl (lock);
    receivedMessages.clear();
    messagesHandled = 0;
    repliesSent = 0;
}
