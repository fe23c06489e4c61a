#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/**
    The background program-update check: a thread named "KELAutoUpdateThread" that asks the maker's
    program feed whether a newer version exists and ends with a result (1: there is one; anything
    else: nothing to tell). It shows nothing itself.

    The main window starts it and reaps it from its heartbeat once it has finished: it never waits
    for it there. A check reads the feed with a bounded time-out and looks at threadShouldExit; every
    subclass calls stopAndWait() in its own destructor, so that runCheck never runs on a part-destroyed
    object (the base waits again, for nothing). Started and deleted on the message thread; runCheck
    runs on the thread.
*/
class KELAutoUpdateThread : public juce::Thread
{
public:
    static constexpr int32_t updateAvailable = 1;

    KELAutoUpdateThread() : juce::Thread ("KELAutoUpdateThread") {}

    ~KELAutoUpdateThread() override { stopAndWait(); }

    /** The check's result once the thread has finished (0 before). Any thread. */
    int32_t getResult() const noexcept { return result.load(); }

    /**
        Asks the check to stop soon without waiting for it: it then ends with nothing to tell, and
        the owner reaps it as ever. Message thread.
    */
    virtual void cancelCheck() { signalThreadShouldExit(); }

protected:
    /** Asks the check to stop and waits until the thread has ended (never kills it). */
    void stopAndWait()
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    /** The check itself, on the thread: returns its result. */
    virtual int32_t runCheck() = 0;

private:
    void run() override { result = runCheck(); }

    std::atomic<int32_t> result { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KELAutoUpdateThread)
};
