#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

/**
    An automatic-reset event for one waiting thread.

    signal() lets go of the event's own lock before it wakes the waiter. The framework's event wakes
    its waiter while still holding that lock, and a waiter woken on the signaller's processor then
    first has to switch back to the signaller and wait for it to let go: two thread switches for
    every wake-up, on the path of every request and its answer. The price is that the object must
    outlive a signal() in progress: an event whose waiter may delete it as soon as it wakes is held
    by shared pointer by the signaller as well (see SysExTransaction).

    A signal given while nobody waits is kept for the next wait; wait() consumes it. Any thread.
*/
class WakeEvent
{
public:
    /** Wakes the waiting thread, or the next wait() when nobody waits. */
    void signal() const
    {
        {
            const std::lock_guard<std::mutex> sl (mutex);
            triggered = true;
        }

        condition.notify_one();
    }

    /** Forgets a signal that no wait() has consumed yet. */
    void reset() const
    {
        const std::lock_guard<std::mutex> sl (mutex);
        triggered = false;
    }

    /** Waits until signalled or timeoutMs pass (negative: no limit); true when signalled. */
    bool wait (int timeoutMs) const
    {
        std::unique_lock<std::mutex> sl (mutex);
        const auto isTriggered = [this] { return triggered; };

        if (timeoutMs < 0)
            condition.wait (sl, isTriggered);
        else if (! condition.wait_for (sl, std::chrono::milliseconds (timeoutMs), isTriggered))
            return false;

        triggered = false;
        return true;
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    mutable bool triggered = false;
};
