#include "online/VarnChange.h"

#include "online/VarnChangeBusyOverlay.h"

// The requests to the exchange: one at a time on a worker, the browser covered while one runs.

void VarnChange::request (const juce::URL& address, int64_t maxBytes, bool usePost, const juce::String& whatRuns,
                          std::function<void (const OnlineFetch::Result&)> then)
{
    // A request that a reply's callback starts belongs to the same operation as that reply.
    if (! continuingRequests)
        timeOutReported = false;

    if (busyOverlay != nullptr)
    {
        busyOverlay->setBounds (getLocalBounds());
        busyOverlay->start (whatRuns);
    }

    exchangeTask.startFetch (address, { maxBytes, getTimeoutMs() }, usePost, [this, then = std::move (then)] (OnlineFetch::Result fetched)
                             {
                                 reportTimeOut (fetched);

                                 {
                                     const juce::ScopedValueSetter<bool> continuing (continuingRequests, true);
                                     then (fetched);
                                 }

                                 if (! exchangeTask.isRunning() && busyOverlay != nullptr)
                                     busyOverlay->stop();
                             });
}

void VarnChange::reportTimeOut (const OnlineFetch::Result& fetched)
{
    if (fetched.outcome != OnlineFetch::Outcome::timedOut || timeOutReported)
        return;

    // Said once an operation, however many of its requests the silence ended.
    timeOutReported = true;
    showWarning ("The exchange did not answer in time.\nPlease try again later.");
}

void VarnChange::cancelRequests()
{
    exchangeTask.cancel();

    if (busyOverlay != nullptr)
        busyOverlay->stop();
}
