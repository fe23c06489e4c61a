#pragma once

#include "online/OnlineFetch.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    Online work for the message thread: the work (one or more OnlineFetch fetches and what is made
    of them) runs on a worker thread of its own, and its value comes back to the message thread
    through the finished callback. The message thread never waits for a fetch.

    The work gets the task's OnlineFetch, so cancel() reaches whatever it is fetching; it must not
    touch components or anything the message thread owns (it gets copies). cancel() ends the task at
    once for its owner: the finished callback of that start never runs, and the worker, which may
    still be leaving the connection library for a moment, is left to end by itself. Destroying the
    task cancels it, so an owner that goes away is never called back.

    One run at a time: a start while another runs cancels that one first. Message thread only.
*/
class OnlineTask
{
public:
    OnlineTask() = default;
    ~OnlineTask();

    /** Starts the work on a worker thread; finished gets its value on the message thread unless the task is cancelled first. */
    template <typename Value>
    void start (std::function<Value (OnlineFetch&)> work, std::function<void (Value)> finished)
    {
        auto value = std::make_shared<Value>();
        startRun ([work = std::move (work), value] (OnlineFetch& fetcher)
                  { *value = work (fetcher); },
                  [finished = std::move (finished), value]
                  { finished (std::move (*value)); });
    }

    /** One fetch as the work: finished gets its result. */
    void startFetch (const juce::URL& address, const OnlineFetch::Limits& limits, bool usePost,
                     std::function<void (OnlineFetch::Result)> finished);

    /** Ends the running work: its fetch is cancelled and its finished callback never runs. */
    void cancel();

    /** Whether a start's finished callback is still to come. */
    bool isRunning() const noexcept { return current != nullptr; }

    /** How many workers are still running, cancelled ones included (for tests). Message thread. */
    static int countRunningWorkers();

private:
    struct Run;
    void startRun (std::function<void (OnlineFetch&)> work, std::function<void()> finished);
    void finish (const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> current;

    JUCE_DECLARE_NON_COPYABLE (OnlineTask)
};
