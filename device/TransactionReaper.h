#pragma once

#include <juce_events/juce_events.h>

class SysExTransaction;

/**
    Deletes requests whose owner has gone while the communication engine still holds them.

    A transaction may be deleted only once its getStatus() reads non-zero; a page that is destroyed
    with a request queued or in flight cancels it and hands it here instead of deleting it or waiting.
    A timer on the message thread deletes each one as soon as the engine has let it go (a queued,
    cancelled one within a pass of the engine; the one in flight when it is answered or times out).

    At shutdown the reaper deletes what has been let go; one the engine still held then is left
    alone rather than deleted under the engine.

    deleteWhenReleased and getNumWaiting may be called from any thread; the deleting runs on the
    message thread.
*/
class TransactionReaper : private juce::Timer,
                          private juce::DeletedAtShutdown
{
public:
    /** How often the reaper looks at what it holds. */
    static constexpr int pollIntervalMs = 20;

    /** Takes ownership of a transaction and deletes it once the engine has let go of it. Null does nothing. Any thread. */
    static void deleteWhenReleased (SysExTransaction* transaction);

    /** The number of transactions still waiting to be deleted. Any thread. */
    static int getNumWaiting();

    /** Made by getInstance(); use the static functions. */
    TransactionReaper();
    ~TransactionReaper() override;

    JUCE_DECLARE_SINGLETON (TransactionReaper, false)

private:
    void timerCallback() override;
    void add (SysExTransaction* transaction);
    int deleteReleased();

    juce::CriticalSection lock;
    juce::Array<SysExTransaction*> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransactionReaper)
};
