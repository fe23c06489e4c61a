#include "comm/MidiProcessing.h"

#include "comm/MidiPortLayer.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExTransaction.h"

namespace
{
    constexpr uint32_t portCheckIntervalMs = 1001;
    // The port lists are read again every two seconds, on a timer of that period (a shorter one
    // only woke the message thread to find the time not yet come).
    constexpr int listRefreshIntervalMs = 2001;
    constexpr int passWaitMs = 1;
    constexpr uint32_t idleWaitMs = 250;

    // A stop waits this long before it says so; it then goes on waiting, since killing the
    // thread could leave a lock held or a transaction half-released.
    constexpr int stopWarningMs = 5000;

    juce::CriticalSection& getInstanceLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    MidiProcessing* instance = nullptr;
    bool instanceBeingCreated = false;
    bool instanceDeleted = false;

    MidiDeviceList toDeviceList (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        MidiDeviceList list;
        list.ensureStorageAllocated (devices.size());

        for (const auto& device : devices)
            list.add ({ device.name, device.name, device.identifier, 0 });

        return list;
    }

    // Set on a thread while it runs a pass or sends a request at once. A port that handed over a
    // received message on that same thread, inside the send, would otherwise start a pass within the
    // pass (or within the requester's send), which the recursive locks would let through.
    thread_local bool inExchange = false;

    void release (SysExTransaction& transaction, uint32_t status)
    {
        transaction.setStatus (status);
        transaction.setInEngine (false);
    }
}

//==============================================================================
MidiProcessing* MidiProcessing::getInstance()
{
    const juce::ScopedLock sl (getInstanceLock());

    if (instance != nullptr || instanceBeingCreated || instanceDeleted)
        return instance;

    instanceBeingCreated = true;
    instance = new MidiProcessing();
    instanceBeingCreated = false;
    return instance;
}

void MidiProcessing::deleteInstance()
{
    MidiProcessing* toDelete = nullptr;

    {
        const juce::ScopedLock sl (getInstanceLock());
        toDelete = instance;
        instance = nullptr;
        instanceDeleted = true;
    }

    delete toDelete;
}

MidiProcessing::MidiProcessing()
    : juce::Thread ("MidiProcessing")
{
    commPort.setReceiveListener (this);
    addListener (this);
    refreshDeviceLists();
    startTimer (listRefreshIntervalMs);
}

MidiProcessing::~MidiProcessing()
{
    stopTimer();
    removeListener (this);
    multiMessageSender.stop();
    stop();

    {
        const juce::ScopedLock sl (getInstanceLock());
        if (instance == this)
            instance = nullptr;
    }

    commPort.closeInput();
    commPort.closeOutput();
}

//==============================================================================
int MidiProcessing::getNumQueuedTransactions() const
{
    const juce::ScopedLock sl (queueLock);
    return queue.size();
}

bool MidiProcessing::isAnsweringAsOtherModel (uint8_t& answered, uint8_t& expected) const
{
    const juce::ScopedLock sl (otherModelLock);

    if (! otherModelSinceMatch)
        return false;

    answered = otherModelAnswered;
    expected = otherModelExpected;
    return true;
}

uint32_t MidiProcessing::getUnansweredForMs() const noexcept
{
    const auto since = unansweredSinceMs.load();
    return since == 0 ? 0 : juce::Time::getMillisecondCounter() - since;
}

void MidiProcessing::queueTransaction (SysExTransaction* transaction)
{
    if (transaction == nullptr)
        return;

    bool isPaused = false;

    {
        const juce::ScopedLock sl (pauseLock);
        isPaused = paused;
    }

    // Never waited for: a sender busy with a transaction means one is in flight anyway. The message
    // thread always leaves the sending to the engine, so that it never waits on a slow port.
    const juce::ScopedTryLock sendScope (sendLock, ! juce::MessageManager::existsAndIsCurrentThread());
    bool wakeEngine = true;

    {
        const juce::ScopedLock sl (queueLock);

        if (! accepting)
        {
            // A stopped engine sends nothing; holding the request would leave its requester polling for ever.
            release (*transaction, SysExTransaction::timedOut);
            return;
        }

        if (isPaused)
            transaction->requestCancel();

        transaction->setStatus (SysExTransaction::pending);
        transaction->setInEngine (true);

        // A transfer's request goes before everything but the transfers queued before it; edits and
        // operations before reads that only refresh the display (of those, the reads of what the unit
        // holds before the reads of its values), and all of them before the long reads of lists.
        // Within each of the five the order stays as queued.
        int position = queue.size();
        const auto rank = rankOf (*transaction);

        while (position > 0 && rankOf (*queue.getUnchecked (position - 1)) < rank)
            --position;

        if (position == 0 && sendScope.isLocked() && startAtOnce (*transaction, wakeEngine))
        {
            // Inside both locks: the engine can neither send another transaction over it nor let go of
            // it (a stop, say) before it has gone out.
            const juce::ScopedValueSetter<bool> sending (inExchange, true);
            sendInFlight (*transaction);
        }
        else
        {
            queue.insert (position, transaction);
        }
    }

    // Once the queue is free again, so that the engine woken here can take the transaction at once.
    if (wakeEngine)
        wakeEvent.signal();
}

int MidiProcessing::rankOf (const SysExTransaction& transaction) noexcept
{
    if (transaction.transfer)
        return 4;

    if (transaction.bulk)
        return 0;

    if (transaction.background)
        return transaction.follows ? 2 : 1;

    return 3;
}

bool MidiProcessing::startAtOnce (SysExTransaction& transaction, bool& wakeEngine)
{
    // Under queueLock and sendLock. With nothing in flight and nothing queued ahead of it, the
    // transaction would be the next one the engine sends: it goes in flight here instead and its
    // requester sends it, in the same order, without waiting for the engine's thread to wake only to
    // send it. Matching, time-outs and letting go stay the engine's. One that expects no reply is left
    // to the engine, which completes it on the pass that sends it.
    if (inFlight.load() != nullptr || transaction.isCancelRequested() || transaction.getExpectedCount() == 0 || ! usePorts.load())
        return false;

    {
        const juce::ScopedLock sl (connectionLock);

        if (! outputOpen)
            return false;
    }

    const auto now = juce::Time::getMillisecondCounter();
    transaction.setLastActivityMs (now);
    transaction.markSent();
    inFlight = &transaction;

    // The engine's thread planned its sleep without this transaction: it is woken only when this
    // transaction's time-out comes first (its answer is taken by a pass anyway).
    wakeEngine = engineSleepsTooLong();
    return true;
}

void MidiProcessing::sendInFlight (SysExTransaction& transaction)
{
    commPort.sendMessageNow (transaction.request);
    commPort.markSent();
}

bool MidiProcessing::start (bool withInput, bool withOutput)
{
    const juce::ScopedLock lifecycle (lifecycleLock);

    bool inputResult = true;
    bool outputResult = true;
    juce::String inputName, outputName;

    if (withInput || withOutput)
    {
        inputResult = withInput && commPort.getInputName (true, inputName);
        outputResult = withOutput && commPort.getOutputName (true, outputName);

        if (! inputResult && ! outputResult)
            return false;
    }

    {
        const juce::ScopedLock sl (startNamesLock);
        startInputName = inputName;
        startOutputName = outputName;
    }

    {
        const juce::ScopedLock sl (connectionLock);
        usePorts = withInput || withOutput;
        inputOpen = inputResult;
        outputOpen = outputResult;
    }

    {
        const juce::ScopedLock sl (queueLock);
        accepting = true;
    }

    if (isThreadRunning() || startThread (juce::Thread::Priority::normal))
    {
        portPasses = true;
        return true;
    }

    // No thread could be made: nothing would ever send what was queued.
    {
        const juce::ScopedLock sl (queueLock);
        accepting = false;
    }

    const juce::ScopedLock pass (passLock);
    portPasses = false;
    releaseEverything();
    return false;
}

bool MidiProcessing::openPorts (const juce::String& inputName, const juce::String& outputName, bool exact)
{
    if (! commPort.openInputByName (inputName, exact))
        return false;

    if (commPort.openOutputByName (outputName, exact))
    {
        start (true, true);
        return true;
    }

    stop();
    commPort.closeInput();
    commPort.closeOutput();
    return false;
}

void MidiProcessing::stop()
{
    const juce::ScopedLock lifecycle (lifecycleLock);

    {
        const juce::ScopedLock sl (queueLock);
        accepting = false;
    }

    // The port's thread passes no more from here on (once a pass in progress has ended), so that
    // nothing goes out while the engine's thread finishes.
    {
        const juce::ScopedLock pass (passLock);
        portPasses = false;
    }

    signalThreadShouldExit();
    wakeEvent.signal();

    if (! waitForThreadToExit (stopWarningMs))
    {
        // A pass never blocks for long; reaching this means a port call is hanging.
        jassertfalse;
        waitForThreadToExit (-1);
    }

    {
        const juce::ScopedLock sl (connectionLock);
        inputOpen = false;
        outputOpen = false;
        usePorts = true;
    }

    unansweredSinceMs = 0;

    const juce::ScopedLock pass (passLock);
    releaseEverything();
}

void MidiProcessing::closePorts()
{
    stop();
    commPort.closeInput();
    commPort.closeOutput();
}

void MidiProcessing::releaseEverything()
{
    const juce::ScopedLock sl (queueLock);

    if (auto* transaction = inFlight.load())
    {
        setInFlight (nullptr);
        release (*transaction, SysExTransaction::timedOut);
    }

    // What could be cancelled is cancelled; what could not was never sent, as with a closed output.
    for (auto* transaction : queue)
    {
        transaction->requestCancel();
        release (*transaction, transaction->isCancelRequested() ? SysExTransaction::cancelled
                                                                : SysExTransaction::timedOut);
    }

    queue.clearQuick();
}

void MidiProcessing::setCommPaused (bool shouldPause)
{
    const juce::ScopedLock sl (pauseLock);
    paused = shouldPause;

    if (shouldPause)
    {
        const juce::ScopedLock queueSl (queueLock);
        for (auto* transaction : queue)
            transaction->requestCancel();
    }
}

bool MidiProcessing::isCommPaused() const
{
    const juce::ScopedLock sl (pauseLock);
    return paused;
}

void MidiProcessing::requestPurge()
{
    {
        const juce::ScopedLock sl (purgeLock);
        purgeRequested = true;
    }

    wakeEvent.signal();
}

//==============================================================================
bool MidiProcessing::isConnected() const
{
    const juce::ScopedLock sl (connectionLock);
    return usePorts && inputOpen && outputOpen;
}

bool MidiProcessing::isInputOpen() const
{
    const juce::ScopedLock sl (connectionLock);
    return usePorts && inputOpen;
}

bool MidiProcessing::isOutputOpen() const
{
    const juce::ScopedLock sl (connectionLock);
    return usePorts && outputOpen;
}

bool MidiProcessing::getInputName (bool primary, juce::String& out) const
{
    return commPort.getInputName (primary, out);
}

bool MidiProcessing::getOutputName (bool primary, juce::String& out) const
{
    return commPort.getOutputName (primary, out);
}

//==============================================================================
void MidiProcessing::refreshDeviceLists()
{
    const auto inputs = toDeviceList (MidiPortLayer::getAvailableInputs());
    const auto outputs = toDeviceList (MidiPortLayer::getAvailableOutputs());

    commPort.setInputDevices (inputs);
    commPort.setOutputDevices (outputs);
}

void MidiProcessing::getInputDevices (MidiDeviceList& out) const
{
    commPort.getInputDevices (out);
}

void MidiProcessing::getOutputDevices (MidiDeviceList& out) const
{
    commPort.getOutputDevices (out);
}

bool MidiProcessing::openPortByIdentifier (bool input, const juce::String& identifier)
{
    return input ? commPort.openInputByIdentifier (identifier)
                 : commPort.openOutputByIdentifier (identifier);
}

void MidiProcessing::getPortIdentifier (bool input, juce::String& out) const
{
    if (input)
        commPort.getInputIdentifier (out);
    else
        commPort.getOutputIdentifier (out);
}

void MidiProcessing::timerCallback()
{
    refreshDeviceLists();
}

//==============================================================================
void MidiProcessing::run()
{
    while (! threadShouldExit())
    {
        {
            // A port check may close the input and wait for its thread, which then only tries this lock.
            const juce::ScopedLock pass (passLock);
            exchange();
            checkPorts();
            cancelMarkedTransactions();
        }

        wakeEvent.wait (nextWaitMs());
    }
}

void MidiProcessing::exchange()
{
    const juce::ScopedValueSetter<bool> passing (inExchange, true);
    takeReceivedMessages();
    matchReceivedMessages();
    finishInFlightWhenDone();

    if (inFlight.load() == nullptr)
    {
        sendNextTransaction();

        // One that expects no reply is done once it has gone out: it is let go on the pass
        // that sends it, not after the engine's next sleep.
        if (auto* sent = inFlight.load(); sent != nullptr && sent->getExpectedCount() == 0)
            finishInFlightWhenDone();
    }

    received.clear();
}

void MidiProcessing::messageBuffered()
{
    bool wakeEngine = true;

    if (portPasses.load() && ! inExchange)
    {
        // Never waited for: the engine's thread holds the lock only for a pass (or a port check that
        // may be waiting for this very thread to end), and is woken to pass again instead.
        const juce::ScopedTryLock pass (passLock);

        if (pass.isLocked() && portPasses.load())
        {
            exchange();
            wakeEngine = engineSleepsTooLong();
        }
    }

    if (wakeEngine)
        wakeEvent.signal();
}

bool MidiProcessing::engineSleepsTooLong()
{
    // The engine's thread sleeps until a deadline it planned at its last pass. It must wake sooner
    // when the transaction in flight would time out first, or when a queued one could not go out on
    // this pass (it goes on the engine's next). A deadline already past (the engine is between its
    // passes) reads as far off, and wakes it too.
    const juce::ScopedLock sl (queueLock);

    if (auto* transaction = inFlight.load())
        return SysExTransaction::elapsedMs (juce::Time::getMillisecondCounter(), plannedWakeMs) > transaction->getWaitMs();

    return ! queue.isEmpty();
}

void MidiProcessing::exitSignalSent()
{
    wakeEvent.signal();
}

int MidiProcessing::nextWaitMs()
{
    // Every event the engine acts on wakes its thread at once: a received message (the port wakes
    // it), a queued transaction, a purge or a stop. Between them it sleeps until the next deadline
    // it keeps itself: the time-out of the transaction in flight or the next port check. An engine
    // waiting for an answer therefore costs nothing until the answer comes, and an idle one nothing.
    const juce::ScopedLock sl (queueLock);
    const auto now = juce::Time::getMillisecondCounter();
    auto* transaction = inFlight.load();
    uint32_t wait = idleWaitMs;

    // Queued with nothing in flight: the pass just made could not send it (it is sent on the next).
    if (transaction == nullptr && ! queue.isEmpty())
        wait = passWaitMs;

    if (transaction != nullptr)
    {
        const auto sinceActivity = SysExTransaction::elapsedMs (transaction->getLastActivityMs(), now);

        // hasTimedOut needs more than the time-out, hence the one millisecond more.
        const auto timeoutMs = transaction->getWaitMs();
        wait = juce::jmin (wait, timeoutMs >= sinceActivity ? timeoutMs - sinceActivity + 1 : 0);
    }

    if (usePorts)
    {
        const auto sinceCheck = SysExTransaction::elapsedMs (lastPortCheckMs, now);
        wait = juce::jmin (wait, sinceCheck >= portCheckIntervalMs ? 0u : portCheckIntervalMs - sinceCheck);
    }

    wait = juce::jlimit<uint32_t> (static_cast<uint32_t> (passWaitMs), idleWaitMs, wait);

    // Read by a requester that sends at once and by the port's passes (under this lock), to know whether to wake the engine.
    plannedWakeMs = now + wait;
    return static_cast<int> (wait);
}

void MidiProcessing::takeReceivedMessages()
{
    if (usePorts)
    {
        commPort.takeReceivedMessages (received);
        return;
    }

    const juce::ScopedLock sl (offlineInputLock);
    received.addEvents (offlineInput, 0, -1, 0);
    offlineInput.clear();
}

void MidiProcessing::matchReceivedMessages()
{
    // Only a pass lets go of the transaction in flight; a requester may only put one in flight
    // when there is none, after sending it, so a reply taken here can only be the one read now.
    auto* transaction = inFlight.load();

    for (const auto metadata : received)
    {
        if (metadata.numBytes < 1 || metadata.data[0] != 0xF0)
            continue;

        // No lock is held here, so a requester polling its transaction never waits on matching.
        const auto message = metadata.getMessage();
        uint8_t answered = 0, expected = 0;

        if (ReplyMatcher::matchReply (message, transaction))
        {
            unansweredSinceMs = 0;
            const juce::ScopedLock sl (otherModelLock);
            otherModelSinceMatch = false;
        }
        else if (ReplyMatcher::isFromOtherModel (message, transaction, answered, expected))
        {
            const juce::ScopedLock sl (otherModelLock);
            otherModelSinceMatch = true;
            otherModelAnswered = answered;
            otherModelExpected = expected;
        }
    }
}

void MidiProcessing::finishInFlightWhenDone()
{
    auto* transaction = inFlight.load();

    if (transaction == nullptr)
        return;

    if (transaction->getExpectedCount() == 0)
        transaction->setStatus (SysExTransaction::complete);

    const auto status = transaction->getRawStatus();
    const auto now = juce::Time::getMillisecondCounter();
    bool finished = status == SysExTransaction::complete;

    if (! finished && transaction->getLastActivityMs() != 0 && transaction->hasTimedOut (now))
    {
        transaction->setStatus (SysExTransaction::timedOut);
        finished = true;

        if (unansweredSinceMs.load() == 0)
            unansweredSinceMs = juce::jmax (1u, now);
    }

    if (finished)
    {
        setInFlight (nullptr);
        transaction->setInEngine (false);
    }
}

void MidiProcessing::sendNextTransaction()
{
    // Held from taking the transaction until it is sent, so that a requester's own send (see
    // queueTransaction) never overtakes it.
    const juce::ScopedLock sendScope (sendLock);
    SysExTransaction* next = nullptr;

    {
        const juce::ScopedLock sl (queueLock);

        // Looked at again under both locks: since this thread last saw nothing in flight, a requester
        // may have sent its own transaction, and sending the next one over it would leave two in
        // flight, the requester's forgotten (never let go, its answer taken by the other).
        if (inFlight.load() != nullptr)
            return;

        while (! queue.isEmpty())
        {
            auto* head = queue.removeAndReturn (0);

            if (! head->isCancelRequested())
            {
                next = head;
                break;
            }

            release (*head, SysExTransaction::cancelled);
        }
    }

    if (next == nullptr)
        return;

    bool outputConnected = false;

    {
        const juce::ScopedLock sl (connectionLock);
        outputConnected = outputOpen;
    }

    if (! outputConnected)
    {
        release (*next, SysExTransaction::timedOut);
        return;
    }

    next->setLastActivityMs (juce::Time::getMillisecondCounter());
    next->markSent();
    setInFlight (next);

    if (usePorts)
    {
        sendInFlight (*next);
        return;
    }

    const juce::ScopedLock sl (offlineOutputLock);
    offlineOutput.clear();
    offlineOutput.addEvent (next->request, 0);
}

void MidiProcessing::checkPorts()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (! usePorts || SysExTransaction::elapsedMs (lastPortCheckMs, now) < portCheckIntervalMs)
        return;

    // A port is alive while the very port that was opened is still listed: a unit unplugged and
    // plugged back (or restarted) between two checks comes back as a new port of the same name,
    // and the old one, still open here, is dead. Compared by identifier, it is noticed and reopened.
    // A replug that keeps the identifier is noticed by the port layer's own signal (the socket's
    // hang-up, a failed write, a withdrawn pair): the port object that was opened is dead.
    const bool inputExists = isOpenPortListed (true) && commPort.isInputAlive();
    const bool outputExists = isOpenPortListed (false) && commPort.isOutputAlive();

    {
        const juce::ScopedLock sl (connectionLock);
        inputOpen = inputExists;
        outputOpen = outputExists;
    }

    juce::String reopenInputName, reopenOutputName;

    {
        const juce::ScopedLock sl (startNamesLock);
        reopenInputName = startInputName;
        reopenOutputName = startOutputName;
    }

    // A port reopened here counts as connected only from the next check on.
    if (reopenInputName.isNotEmpty() && ! inputExists)
    {
        commPort.closeInput();
        commPort.openInputByName (reopenInputName, false);
    }

    if (reopenOutputName.isNotEmpty() && ! outputExists)
    {
        commPort.closeOutput();
        commPort.openOutputByName (reopenOutputName, false);
    }

    lastPortCheckMs = now;
}

bool MidiProcessing::isOpenPortListed (bool input) const
{
    juce::String name, identifier;

    if (input ? ! (commPort.getInputName (true, name) && commPort.getInputIdentifier (identifier))
              : ! (commPort.getOutputName (true, name) && commPort.getOutputIdentifier (identifier)))
        return false;

    MidiDeviceList listed;

    if (input)
        commPort.getInputDevices (listed);
    else
        commPort.getOutputDevices (listed);

    for (const auto& record : listed)
        if (record.name == name && record.identifier == identifier)
            return true;

    return false;
}

void MidiProcessing::cancelMarkedTransactions()
{
    {
        const juce::ScopedLock sl (purgeLock);
        if (! purgeRequested)
            return;

        purgeRequested = false;
    }

    const juce::ScopedLock sl (queueLock);

    for (int i = queue.size(); --i >= 0;)
    {
        auto* transaction = queue.getUnchecked (i);

        if (transaction->isCancelRequested())
        {
            queue.remove (i);
            release (*transaction, SysExTransaction::cancelled);
        }
    }
}

void MidiProcessing::setInFlight (SysExTransaction* transaction)
{
    const juce::ScopedLock sl (queueLock);
    inFlight = transaction;
}
