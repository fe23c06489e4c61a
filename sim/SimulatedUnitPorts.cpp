/*
 * Gives a simulated unit a pair of virtual MIDI ports and spoils its answers on demand. A message
 * from the host is logged and answered by the unit; queueReply then applies the armed faults and
 * files each surviving reply under the time it is due. sendDueReplies empties that queue, on the
 * receiving thread for what is due at once and on the worker thread for what must wait. The worker
 * also takes the ports away when the unit is to vanish. sendLock admits one sender, pairLock
 * guards the port pair, and lock guards the queue, faults and log; where they nest, they are taken
 * in that order.
 */
#include "sim/SimulatedUnitPorts.h"

#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "core/WaitScale.h"
#include "sim/SimulatedFaultBytes.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
    // Due times, withdrawal times and wait deadlines are all read from this clock, so they can be
    // compared and subtracted directly.
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    /** The longest the worker sleeps without being woken, so that a missed wake-up costs little. */
    constexpr int longestIdleWaitMs = 100;

    /**
        Time a vanishing unit's last reply has to reach the program before the ports go; longer while
        the port layer still has it on its way, up to the bound.
    */
    constexpr int vanishGraceMs = 50;
    constexpr double vanishDeliveryBoundMs = 10000.0;

    /** The longest a reply held back for a swap waits for the reply it is to follow. */
    constexpr double reorderHoldMs = 200.0;

    /** The longest a reply held until the next request waits when none comes. */
    constexpr double heldReplyBoundMs = 60000.0;

    /** The error flag of a parameter read or write in a preset that gives value errors. */
    constexpr uint32_t valueErrorCode = 5;
}

// One seed feeds both the simulated state and the fault generator. The pair may be null: the
// object then runs without ports until replug() publishes some.
SimulatedUnitPorts::SimulatedUnitPorts (std::unique_ptr<VirtualPortPair> pairToUse, int64_t seed)
    : juce::Thread ("SimulatedUnit"),
      state (seed),
      unit (state),
      faultRandom (seed),
      pair (std::move (pairToUse))
{
    // The handler captures this object, so it has to be cleared before the pair is given up, as
    // the destructor and replug() do.
    if (pair != nullptr)
        pair->setMessageHandler ([this] (const juce::MidiMessage& message) { handleMessageFromHost (message); });

    startThread();
}

SimulatedUnitPorts::~SimulatedUnitPorts()
{
    // The worker goes first so that nothing is sent into a pair being taken down. The exit request
    // wakes it from its wait: it is waited for, never killed.
    stopThread (-1);

    if (pair != nullptr)
    {
        // Cleared first, because a message delivered during the teardown would otherwise call into
        // an object being destroyed.
        pair->setMessageHandler (nullptr);
        pair.reset();
    }
}

// With listNow the ports are published before the object exists, and a failure gives null. Without
// it the object starts with no pair, and a later replug() makes the ports from the publisher and
// names kept here.
std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::create (Publisher publisherToUse, bool listNow, int64_t seed,
                                                                const juce::String& inputName, const juce::String& outputName)
{
    std::unique_ptr<VirtualPortPair> published;

    // The publisher is called only when listNow is true; otherwise the condition stops at its
    // first half and published stays null.
    if (listNow && (published = publisherToUse (inputName, outputName)) == nullptr)
        return nullptr;

    auto unit = std::make_unique<SimulatedUnitPorts> (std::move (published), seed);
    unit->publisher = publisherToUse;
    unit->publishedInputName = inputName;
    unit->publishedOutputName = outputName;
    return unit;
}

std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::publishInProcess (int64_t seed, const juce::String& inputName,
                                                                          const juce::String& outputName)
{
    return create (&VirtualMidiPorts::publishInProcess, true, seed, inputName, outputName);
}

std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::publishToOtherProcesses (int64_t seed, const juce::String& inputName,
                                                                                 const juce::String& outputName)
{
    return create (&VirtualMidiPorts::publishToOtherProcesses, true, seed, inputName, outputName);
}

// Nothing is listed yet after this call: the ports appear with the first successful replug().
std::unique_ptr<SimulatedUnitPorts> SimulatedUnitPorts::preparedForOtherProcesses (int64_t seed, const juce::String& inputName,
                                                                                   const juce::String& outputName)
{
    return create (&VirtualMidiPorts::publishToOtherProcesses, false, seed, inputName, outputName);
}

juce::String SimulatedUnitPorts::getInputIdentifier() const
{
    // replug() swaps the pair under this lock; between the old pair and the new one the identifier
    // is empty.
    const juce::ScopedLock pl (pairLock);
    return pair != nullptr ? pair->getInputIdentifier() : juce::String();
}

juce::String SimulatedUnitPorts::getOutputIdentifier() const
{
    const juce::ScopedLock pl (pairLock);
    return pair != nullptr ? pair->getOutputIdentifier() : juce::String();
}

//==============================================================================
void SimulatedUnitPorts::handleMessageFromHost (const juce::MidiMessage& message)
{
    // Read before any other work, so an answer delay counts from arrival: with a delay of 20 ms
    // and 3 ms spent on the answer, the reply waits about 17 ms more.
    const auto receivedAt = nowMs();

    {
        const juce::ScopedLock sl (lock);
        logReceived (message);

        // A silent or withdrawn unit still logs the message and counts it as handled. Without that
        // count messagesHandled would stay behind messagesReceived and waitUntilIdle() would run
        // into its timeout.
        if (silent || withdrawn)
        {
            ++messagesHandled;
            messageReceived.signal();
            return;
        }
    }

    // Signalled before the answer is worked out, so a thread waiting for the receipt does not also
    // wait for the reply.
    messageReceived.signal();

    changePresetIfArmed (message);
    releaseHeldReplies (receivedAt);
    releaseWaitingRepliesIfArmed (message, receivedAt);
    bool vanishing = false, holding = false;

    {
        const juce::ScopedLock sl (lock);
        // Both are taken before the request is answered but act afterwards: vanishing once the
        // unit has taken the request in, holding when its replies are queued.
        vanishing = takeArmed (vanishesOnRequest, message);
        holding = takeArmed (holdsOnRequest, message);
    }

    auto replies = unit.respond (message);
    applyValueErrors (message, replies);

    // Taken in, and then unplugged before its answer leaves.
    if (vanishing)
    {
        {
            const juce::ScopedLock sl (lock);
            ++messagesHandled;
        }

        beginVanishing();
        return;
    }

    // Keeps SysEx that drew no reply for getUnansweredMessages(). The function byte is at index 5,
    // hence the size test, and acknowledgements from the host are left out.
    if (replies.empty() && message.isSysEx() && message.getRawDataSize() > 5 && message.getRawData()[5] != SysExCodec::functionAck)
    {
        constexpr size_t maxUnanswered = 256;
        const juce::ScopedLock sl (lock);
        unansweredMessages.push_back (message);

        // The newest 256 are kept; a 257th pushes out the oldest.
        if (unansweredMessages.size() > maxUnanswered)
            unansweredMessages.pop_front();
    }

    // Replies are queued one by one, so counted faults count replies and not requests: with two
    // drops armed and no target skips, a matching request with five replies loses its first two.
    for (auto& reply : replies)
        queueReply (std::move (reply), receivedAt, message, holding);

    if (holding && ! replies.empty())
    {
        const juce::ScopedLock sl (lock);
        // Set after this request's own replies are queued. releaseHeldReplies has already run for
        // this message, so it is a later message that brings them forward.
        releaseHeldOnNextRequest = true;
    }

    {
        const juce::ScopedLock sl (lock);
        // Counted only after the replies are queued; earlier, waitUntilIdle() could find the
        // message handled and the queue still empty.
        ++messagesHandled;
    }

    // A reply due at once leaves from here, as a unit answers the moment it has read a request;
    // only what must wait (an answer delay, a late or held reply, a withdrawal) is the worker's.
    sendDueReplies (true);

    // This also covers a send given up because another thread held a lock: the reply is still
    // pending, so the worker is woken to send it.
    if (needsWorker())
        notify();
}

// The caller must hold lock; this method takes none itself.
void SimulatedUnitPorts::logReceived (const juce::MidiMessage& message)
{
    // A bounded log: a long session (or a large transfer) must not keep every message for ever.
    receivedMessages.push_back (message);
    loggedBytes += (size_t) message.getRawDataSize();
    // The totals are kept apart from the stored messages, so they stay right after old messages
    // have been trimmed.
    ++messagesReceived;

    if (message.getRawDataSize() > 5)
        ++receivedByFunction[message.getRawData()[5]];

    if (ParamMessageHalf request; ParamCodec::parse (message, request))
        ++receivedByRequestId[request.requestId];

    // Trims from the oldest until both limits hold. A single message larger than maxLoggedBytes is
    // removed as well, which leaves the log empty.
    while (! receivedMessages.empty()
           && ((int) receivedMessages.size() > maxLoggedMessages || loggedBytes > maxLoggedBytes))
    {
        loggedBytes -= (size_t) receivedMessages.front().getRawDataSize();
        receivedMessages.pop_front();
    }
}

// The order of the steps matters. Faults that lose the reply come first and return, so a lost
// reply uses up none of the later counters; then come those that rewrite its bytes, then its due
// time, and last those that add or swap messages. Rewrites stack: one reply can be refused,
// corrupted and cut in turn.
void SimulatedUnitPorts::queueReply (juce::MidiMessage reply, double receivedAtMs, const juce::MidiMessage& request, bool holdUntilNextRequest)
{
    const juce::ScopedLock sl (lock);

    // Checked again because the unit may have been silenced or withdrawn while the request was
    // being answered. The armed drop is tested last, so a reply lost anyway does not use it up.
    if (silent || withdrawn || takeArmedDrop (request))
        return;

    bool targeted = faultTarget.matches (request);

    // Skips count matching replies: with a skip of 2 the first two pass the counted faults and the
    // third is the first one hit. The random fractions below take no notice of the target.
    if (targeted && targetSkipsLeft > 0)
    {
        --targetSkipsLeft;
        targeted = false;
    }

    if (targeted && dropCount > 0)
    {
        --dropCount;
        return;
    }

    // No number is drawn while the fraction is 0, so the seeded sequence is not shifted by a fault
    // that is off. Draws lie below 1, so a fraction of 1 drops everything that gets here.
    if (dropFraction > 0.0 && faultRandom.nextDouble() < dropFraction)
        return;

    bool late = false;
    int lateMs = lateDelayMs;
    bool corrupt = false;

    // One draw decides among the three, so they exclude each other. With fractions 0.1, 0.2 and
    // 0.05, a draw below 0.1 drops, one from 0.1 to 0.3 delays, one from 0.3 to 0.35 corrupts, and
    // a higher one changes nothing.
    if (mixedDropFraction + mixedLateFraction + mixedCorruptFraction > 0.0)
    {
        const auto draw = faultRandom.nextDouble();

        if (draw < mixedDropFraction)
            return;

        if (draw < mixedDropFraction + mixedLateFraction)
        {
            late = true;
            lateMs = mixedLateDelayMs;
        }
        else if (draw < mixedDropFraction + mixedLateFraction + mixedCorruptFraction)
        {
            corrupt = true;
        }
    }

    // Only replies to parameter messages are refused here; a matching reply to another function
    // leaves the count as it was.
    if (targeted && refuseCount > 0 && request.getRawDataSize() > 5 && request.getRawData()[5] == SysExCodec::functionParameter)
    {
        --refuseCount;
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::withErrorFlag (reply, refuseCode));
    }

    // A reply already picked by the random draw still uses up the count, but its bit is flipped
    // once, since both set the same flag.
    if (targeted && corruptCount > 0)
    {
        --corruptCount;
        corrupt = true;
    }

    if (corrupt)
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::flipPayloadBit (reply, faultRandom));

    if (targeted && garbleCount > 0)
    {
        --garbleCount;
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::cutPayloadKeepingChecksum (reply));
    }

    if (targeted && truncateCount > 0)
    {
        --truncateCount;
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::cutTail (reply, truncateKeepBytes));
    }

    if (targeted && otherModelCount > 0)
    {
        --otherModelCount;
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::withModel (reply, otherModelByte));
    }

    double dueAt = receivedAtMs + answerDelayMs;

    if (targeted && lateCount > 0)
    {
        --lateCount;
        late = true;
        lateMs = lateDelayMs;
    }

    // The late time replaces the answer delay and is not added to it: with a delay of 50 and a
    // lateness of 200 the reply is due 200 ms after receipt, before scaling.
    if (late)
        dueAt = receivedAtMs + WaitScale::scaled (lateMs);

    // Until the next request brings it forward; bounded, so that nothing waits for ever.
    if (holdUntilNextRequest)
        dueAt = receivedAtMs + heldReplyBoundMs;

    // The very first reply has no predecessor to repeat; it passes and the count is kept for a
    // later one.
    if (targeted && staleCount > 0 && havePreviousReply)
    {
        --staleCount;
        // It has the same due time as the real reply but is inserted first, so it leaves first.
        pendingReplies.emplace (dueAt, previousReply);
    }

    if (targeted && unsolicitedCount > 0)
    {
        --unsolicitedCount;
        pendingReplies.emplace (dueAt, SimulatedFaultBytes::makeUnasked (reply, havePreviousReply ? &previousReply : nullptr));
    }

    // Stored after the stale and unsolicited steps, which need the reply before this one. It is
    // kept as sent, with the byte faults above already applied.
    SysExCodec::assignMessage (previousReply, reply);
    havePreviousReply = true;

    const bool duplicate = targeted && duplicateCount > 0;
    duplicateCount -= duplicate ? 1 : 0;

    // With two swaps armed, replies A, B, C, D leave as B, A, D, C: A is held, B takes it along,
    // then C is held for D. A reply that releases a held one is not held itself and does not use
    // up the count.
    if (haveHeldReply)
    {
        // The reply held back goes right after this one: the two arrive swapped.
        pendingReplies.emplace (dueAt, reply);
        pendingReplies.emplace (dueAt, heldReply);
        haveHeldReply = false;
    }
    else if (targeted && reorderCount > 0)
    {
        --reorderCount;
        SysExCodec::assignMessage (heldReply, reply);
        haveHeldReply = true;
        // If no later reply comes to take it along, run() sends it alone once this time has
        // passed.
        heldReplyDueAt = dueAt + reorderHoldMs;
    }
    else
    {
        pendingReplies.emplace (dueAt, reply);
    }

    if (duplicate)
        pendingReplies.emplace (dueAt, reply);
}

// Puts an error flag on the replies to parameter requests while the current preset is one of
// valueErrorPresets. The first check returns before any parsing when no such preset is set.
void SimulatedUnitPorts::applyValueErrors (const juce::MidiMessage& request, std::vector<juce::MidiMessage>& replies) const
{
    {
        const juce::ScopedLock sl (lock);

        if (valueErrorPresets.isEmpty())
            return;
    }

    ParamMessageHalf half;

    if (! ParamCodec::parse (request, half) || ! SimulatedFaultBytes::isParameterRequest (half.requestId))
        return;

    // Read without holding lock, so the state's own lock is not taken inside it. The request has
    // already been carried out, so one that changed the preset is judged by the new preset.
    const auto current = state.getCurrentPreset();

    {
        const juce::ScopedLock sl (lock);

        if (! valueErrorPresets.contains (current))
            return;
    }

    for (auto& reply : replies)
        SysExCodec::assignMessage (reply, SimulatedFaultBytes::withErrorFlag (reply, valueErrorCode));
}

// Each pass does the first thing that applies: withdraw the ports, send what is due, or sleep
// until the next due time or a notify().
void SimulatedUnitPorts::run()
{
    while (! threadShouldExit())
    {
        bool shouldWithdrawNow = false;
        int waitMs = longestIdleWaitMs;

        {
            const juce::ScopedLock sl (lock);
            const auto now = nowMs();

            // A reply held back for a swap that no later reply came to take goes out on its own.
            if (haveHeldReply && heldReplyDueAt <= now)
            {
                // It keeps its own due time as its key, which has passed, so this same pass can
                // send it.
                pendingReplies.emplace (heldReplyDueAt, heldReply);
                haveHeldReply = false;
            }

            // A withdrawAt of 0 means that no withdrawal is planned.
            if (withdrawAt > 0.0)
            {
                if (withdrawAt <= now)
                {
                    withdrawAt = 0.0;
                    shouldWithdrawNow = true;
                }
                else
                {
                    // Rounded up and at least 1, so the loop does not spin over a fraction of a
                    // millisecond. A time 3.2 ms away gives a wait of 4, and one 340 ms away gives
                    // 100 and another look.
                    waitMs = juce::jlimit (1, longestIdleWaitMs, (int) std::ceil (withdrawAt - now));
                }
            }
        }

        if (shouldWithdrawNow)
        {
            // lock was released above and is taken again inside this one, which keeps the order of
            // pairLock before lock.
            const juce::ScopedLock pl (pairLock);

            // The last replies reach the program before the ports go, however long a busy machine
            // keeps them on their way (within a bound): a unit unplugged after its answer was sent.
            if (pair != nullptr && pair->isSendingToHost() && nowMs() < vanishStartedMs + vanishDeliveryBoundMs)
            {
                const juce::ScopedLock sl (lock);
                // Planned again 1 ms ahead, so the loop sleeps briefly and asks again. The bound
                // runs from vanishStartedMs, so these short delays cannot extend it.
                withdrawAt = nowMs() + 1.0;
                continue;
            }

            if (pair != nullptr)
                pair->withdraw();

            continue;
        }

        // After sending, the loop starts over, because the last reply may have planned a
        // withdrawal.
        if (sendDueReplies (false))
            continue;

        {
            const juce::ScopedLock sl (lock);

            // With a withdrawal planned no reply leaves, so its time already set the wait.
            if (withdrawAt <= 0.0 && ! pendingReplies.empty())
                waitMs = juce::jlimit (1, longestIdleWaitMs, (int) std::ceil (pendingReplies.begin()->first - nowMs()));

            // The upper limit is the wait found so far, so a held reply can shorten it but not
            // lengthen it.
            if (haveHeldReply)
                waitMs = juce::jlimit (1, waitMs, (int) std::ceil (heldReplyDueAt - nowMs()));
        }

        wait (waitMs);
    }
}

// Returns whether at least one reply was sent. False can also mean that the receiving thread did
// not get a lock, with due replies still in the queue.
bool SimulatedUnitPorts::sendDueReplies (bool onReceivingThread)
{
    // One sender at a time, so that the replies leave in the queue's order whichever thread sends.
    // The receiving thread never waits for either lock: the worker may hold them while a
    // withdrawal waits for that very thread. What it cannot send now, the worker sends.
    std::optional<juce::ScopedLock> sendScope, pairScope;
    std::optional<juce::ScopedTryLock> sendTry, pairTry;

    if (onReceivingThread)
    {
        sendTry.emplace (sendLock);

        if (! sendTry->isLocked())
            return false;

        pairTry.emplace (pairLock);

        if (! pairTry->isLocked())
            return false;
    }
    else
    {
        sendScope.emplace (sendLock);
        pairScope.emplace (pairLock);
    }

    bool sentAny = false;

    for (;;)
    {
        // The reply is copied out and lock released before the send, so other threads can queue
        // replies and change faults meanwhile.
        std::optional<juce::MidiMessage> toSend;

        {
            const juce::ScopedLock sl (lock);

            if (withdrawAt > 0.0 || pendingReplies.empty() || pendingReplies.begin()->first > nowMs())
                return sentAny;

            const auto first = pendingReplies.begin();

            // Once the unit is withdrawn, due replies are removed without being sent, which lets
            // the queue run empty.
            if (! withdrawn)
            {
                // Counted before it leaves, so that whoever has received it also sees it counted.
                toSend.emplace (first->second);
                // Between leaving the queue and the end of the send, the reply is visible only in
                // this count; waitUntilIdle() needs it to see that work is still going on.
                ++repliesBeingSent;
                ++repliesSent;
            }

            pendingReplies.erase (first);
        }

        if (! toSend.has_value())
            continue;

        if (pair != nullptr)
            pair->sendToHost (*toSend);

        sentAny = true;
        const juce::ScopedLock sl (lock);
        --repliesBeingSent;

        // After vanishAfterReplies(3) the third reply sent takes the count from 1 to 0 and starts
        // the vanishing. A count of -1 is off and never reaches 0.
        if (vanishCountdown > 0 && --vanishCountdown == 0)
        {
            // The unit is gone at once, but its ports leave the lists only after the last reply
            // had time to reach the program: withdrawing drops deliveries still under way.
            vanishCountdown = -1;
            withdrawn = true;
            pendingReplies.clear();
            vanishStartedMs = nowMs();
            withdrawAt = vanishStartedMs + vanishGraceMs;
        }
    }
}

// Runs on the receiving thread, which a withdrawal waits for, so it only plans the withdrawal and
// leaves the ports to the worker.
void SimulatedUnitPorts::beginVanishing()
{
    {
        // As after the last of vanishAfterReplies: gone at once, the ports a moment later.
        const juce::ScopedLock sl (lock);
        vanishCountdown = -1;
        withdrawn = true;
        pendingReplies.clear();
        vanishStartedMs = nowMs();
        withdrawAt = vanishStartedMs + vanishGraceMs;
    }

    notify();
}

// True while the queue, a held reply or a planned withdrawal leaves the worker something to do.
bool SimulatedUnitPorts::needsWorker() const
{
    const juce::ScopedLock sl (lock);
    return ! pendingReplies.empty() || haveHeldReply || withdrawAt > 0.0;
}

//==============================================================================
void SimulatedUnitPorts::setAnswerDelay (int milliseconds)
{
    const juce::ScopedLock sl (lock);
    // Applies to replies queued from now on; those already queued keep their due time. Unlike a
    // late reply's delay, this one is not scaled.
    answerDelayMs = juce::jmax (0, milliseconds);
}

void SimulatedUnitPorts::setSilent (bool shouldBeSilent)
{
    const juce::ScopedLock sl (lock);
    silent = shouldBeSilent;

    // Pending replies are lost, not postponed: ending the silence does not bring them back.
    if (silent)
        pendingReplies.clear();
}

void SimulatedUnitPorts::dropNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    // Sets the count and does not add to it, so a new call replaces what was left and 0 or less
    // turns the fault off. The other counted faults below work the same way.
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

// A positive count arms the countdown, 0 withdraws at once on the calling thread without the grace
// time, and a negative count cancels a countdown.
void SimulatedUnitPorts::vanishAfterReplies (int count)
{
    {
        const juce::ScopedLock sl (lock);
        vanishCountdown = count > 0 ? count : -1;
    }

    // Called after lock is released, because withdraw() needs pairLock, which must not be taken
    // inside it.
    if (count == 0)
        withdraw();
}

void SimulatedUnitPorts::withdraw()
{
    {
        const juce::ScopedLock sl (lock);
        // The flag is set before the ports go, so no further reply is queued; clearing withdrawAt
        // cancels a withdrawal the worker still had planned.
        withdrawn = true;
        withdrawAt = 0.0;
        pendingReplies.clear();
    }

    const juce::ScopedLock pl (pairLock);

    if (pair != nullptr)
        pair->withdraw();
}

void SimulatedUnitPorts::republish()
{
    {
        const juce::ScopedLock sl (lock);
        // Cleared before the ports return, so a message that arrives as soon as they are back is
        // answered. The pair is the same one as before, unlike in replug().
        withdrawn = false;
        withdrawAt = 0.0;
    }

    const juce::ScopedLock pl (pairLock);

    if (pair != nullptr)
        pair->republish();
}

bool SimulatedUnitPorts::replug()
{
    // Only create() sets a publisher; an object built directly through the constructor cannot be
    // replugged.
    if (publisher == nullptr)
        return false;

    {
        const juce::ScopedLock sl (lock);
        pendingReplies.clear();
        haveHeldReply = false;
    }

    // The old pair goes first, as a cable pulled out: its ports leave the lists and stay dead.
    std::unique_ptr<VirtualPortPair> old;

    {
        const juce::ScopedLock pl (pairLock);
        // Moved out under the lock but destroyed outside it, so pairLock is not held while the old
        // ports are taken down. Meanwhile other methods find no pair.
        old = std::move (pair);
    }

    if (old != nullptr)
    {
        old->setMessageHandler (nullptr);
        old.reset();
    }

    auto fresh = publisher (publishedInputName, publishedOutputName);

    // The old pair is already gone by now, so after a failure the unit has no ports until another
    // replug() succeeds.
    if (fresh == nullptr)
        return false;

    fresh->setMessageHandler ([this] (const juce::MidiMessage& message) { handleMessageFromHost (message); });

    {
        const juce::ScopedLock pl (pairLock);
        pair = std::move (fresh);
    }

    const juce::ScopedLock sl (lock);
    withdrawn = false;
    withdrawAt = 0.0;
    return true;
}

bool SimulatedUnitPorts::isWithdrawn() const
{
    const juce::ScopedLock sl (lock);
    return withdrawn;
}

void SimulatedUnitPorts::setRefusesToOpen (bool shouldRefuse)
{
    const juce::ScopedLock pl (pairLock);

    // Without a pair the call has no effect, and the setting is not kept for a pair made later.
    if (pair != nullptr)
        pair->setRefusesToOpen (shouldRefuse);
}

void SimulatedUnitPorts::setFaultSeed (int64_t seed)
{
    const juce::ScopedLock sl (lock);
    // Starts the sequence again, so the same replies in the same order meet the same random
    // faults.
    faultRandom.setSeed (seed);
}

// Also discards queued and held replies. It does not bring a withdrawn unit back, restart the
// random sequence, empty the log, or cancel a refusal armed with the unit's refuseUploadMessage().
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
    faultTarget = {};
    targetSkipsLeft = 0;
    mixedDropFraction = mixedLateFraction = mixedCorruptFraction = 0.0;
    mixedLateDelayMs = 0;
    garbleCount = refuseCount = duplicateCount = staleCount = unsolicitedCount = reorderCount = otherModelCount = 0;
    valueErrorPresets.clear();
    presetChangesOnRequest.clear();
    releasesOnRequest.clear();
    vanishesOnRequest.clear();
    holdsOnRequest.clear();
    releaseHeldOnNextRequest = false;
    armedDrops.clear();
    haveHeldReply = false;
    pendingReplies.clear();
}

void SimulatedUnitPorts::setFaultTarget (const FaultTarget& target)
{
    const juce::ScopedLock sl (lock);
    faultTarget = target;
    targetSkipsLeft = juce::jmax (0, target.skip);
}

void SimulatedUnitPorts::setFaultFractions (double dropFractionToUse, double lateFraction, double corruptFraction, int lateMilliseconds)
{
    const juce::ScopedLock sl (lock);
    mixedDropFraction = juce::jlimit (0.0, 1.0, dropFractionToUse);
    // Each fraction gets at most what the ones before it leave, so the sum stays within 1: asking
    // for 0.7, 0.5 and 0.2 gives 0.7, 0.3 and 0.
    mixedLateFraction = juce::jlimit (0.0, 1.0 - mixedDropFraction, lateFraction);
    mixedCorruptFraction = juce::jlimit (0.0, 1.0 - mixedDropFraction - mixedLateFraction, corruptFraction);
    mixedLateDelayMs = juce::jmax (0, lateMilliseconds);
}

void SimulatedUnitPorts::garbleNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    garbleCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::refuseNextReplies (int count, uint32_t code)
{
    const juce::ScopedLock sl (lock);
    refuseCount = juce::jmax (0, count);
    // Kept to 14 bits and at least 1, because a flag of 0 would read as success: 0 and 0x4000 both
    // become 1.
    refuseCode = juce::jmax (1u, code & 0x3FFFu);
}

void SimulatedUnitPorts::duplicateNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    duplicateCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::sendStaleBeforeNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    staleCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::sendUnsolicitedBeforeNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    unsolicitedCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::reorderNextReplies (int count)
{
    const juce::ScopedLock sl (lock);
    reorderCount = juce::jmax (0, count);
}

void SimulatedUnitPorts::answerNextWithOtherModel (int count, uint8_t otherModel)
{
    const juce::ScopedLock sl (lock);
    otherModelCount = juce::jmax (0, count);
    // Bytes inside a SysEx frame must stay below 0x80, so 0x90 is sent as 0x10.
    otherModelByte = (uint8_t) (otherModel & 0x7F);
}

void SimulatedUnitPorts::setValueErrorPresets (const juce::Array<int>& presets)
{
    const juce::ScopedLock sl (lock);
    valueErrorPresets = presets;
}

//==============================================================================
std::vector<juce::MidiMessage> SimulatedUnitPorts::getReceivedMessages() const
{
    const juce::ScopedLock sl (lock);
    // A copy of what the bounded log still holds, which can be fewer messages than
    // getNumReceivedMessages() reports.
    return { receivedMessages.begin(), receivedMessages.end() };
}

int SimulatedUnitPorts::getNumReceivedMessages() const
{
    const juce::ScopedLock sl (lock);
    return (int) messagesReceived;
}

int SimulatedUnitPorts::countReceived (uint8_t function) const
{
    const juce::ScopedLock sl (lock);
    const auto found = receivedByFunction.find (function);
    return found != receivedByFunction.end() ? found->second : 0;
}

int SimulatedUnitPorts::countReceivedRequests (uint32_t requestId) const
{
    const juce::ScopedLock sl (lock);
    const auto found = receivedByRequestId.find (requestId);
    return found != receivedByRequestId.end() ? found->second : 0;
}

bool SimulatedUnitPorts::waitForReceivedMessages (int count, int timeoutMilliseconds) const
{
    const auto deadline = nowMs() + WaitScale::scaled (timeoutMilliseconds);

    for (;;)
    {
        // Tested before the time, so even a timeout of 0 succeeds if enough messages have come
        // since the last clearLog().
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
    const auto deadline = nowMs() + WaitScale::scaled (timeoutMilliseconds);

    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);

            // A reply can be in the queue, held for a swap or on its way out, so all three are
            // tested. The counts are compared with >= because clearLog() may zero both while a
            // message is being handled, which leaves 1 handled against 0 received.
            if (messagesHandled >= messagesReceived && pendingReplies.empty() && ! haveHeldReply && repliesBeingSent == 0)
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

std::vector<juce::MidiMessage> SimulatedUnitPorts::getUnansweredMessages() const
{
    const juce::ScopedLock sl (lock);
    return { unansweredMessages.begin(), unansweredMessages.end() };
}

// Resets the log and its counts only; armed faults and queued replies stay.
void SimulatedUnitPorts::clearLog()
{
    const juce::ScopedLock sl (lock);
    unansweredMessages.clear();
    receivedMessages.clear();
    // Must be reset together with the stored messages, since logReceived() subtracts each removed
    // message's size from it.
    loggedBytes = 0;
    messagesReceived = 0;
    receivedByFunction.clear();
    receivedByRequestId.clear();
    messagesHandled = 0;
    repliesSent = 0;
}
