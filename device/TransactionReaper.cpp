/*
 * Takes ownership of requests and deletes each one only once its status is no longer pending. One
 * already let go is deleted at once on the caller's thread; the others wait in a locked list that
 * a timer polls. The timer stops when a poll leaves the list empty, and the next hand-over starts
 * it again.
 */
#include "device/TransactionReaper.h"

#include "comm/SysExTransaction.h"

JUCE_IMPLEMENT_SINGLETON (TransactionReaper)

TransactionReaper::TransactionReaper() = default;

TransactionReaper::~TransactionReaper()
{
    stopTimer();
    deleteReleased();

    // What the engine still holds is left to it: deleting it here could pull it from under the engine thread.
    const juce::ScopedLock sl (lock);
    waiting.clear();
    clearSingletonInstance();
}

void TransactionReaper::deleteWhenReleased (SysExTransaction* transaction)
{
    if (transaction == nullptr)
        return;

    if (transaction->getStatus() != SysExTransaction::pending)
    {
        delete transaction;
        return;
    }

    if (auto* reaper = getInstance())
        reaper->add (transaction);
}

int TransactionReaper::getNumWaiting()
{
    auto* reaper = getInstanceWithoutCreating();

    // Asking for the count does not create the reaper.
    if (reaper == nullptr)
        return 0;

    const juce::ScopedLock sl (reaper->lock);
    return reaper->waiting.size();
}

void TransactionReaper::add (SysExTransaction* transaction)
{
    const juce::ScopedLock sl (lock);
    // A pointer handed over twice while it waits is listed once, so it is deleted once.
    waiting.addIfNotAlreadyThere (transaction);
    startTimer (pollIntervalMs);
}

void TransactionReaper::timerCallback()
{
    deleteReleased();

    // Under the lock, so that a transaction added meanwhile keeps the timer running.
    const juce::ScopedLock sl (lock);

    if (waiting.isEmpty())
        stopTimer();
}

int TransactionReaper::deleteReleased()
{
    juce::Array<SysExTransaction*> released;

    {
        const juce::ScopedLock sl (lock);

        // Counting down keeps the indexes still to be checked valid after a removal.
        for (int i = waiting.size(); --i >= 0;)
        {
            auto* transaction = waiting.getUnchecked (i);

            if (transaction->getStatus() != SysExTransaction::pending)
            {
                released.add (transaction);
                waiting.remove (i);
            }
        }
    }

    // Deleted outside the lock, so no transaction's destructor runs while it is held.
    for (auto* transaction : released)
        delete transaction;

    return released.size();
}
