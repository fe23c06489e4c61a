#include "online/VarnChange.h"

#include "online/VarnChangeBusyOverlay.h"

// The requests to the exchange: one at a time on a worker, the browser covered while one runs.

namespace
{
    /** Whether a request ended so that the exchange is not there to ask again: no answer in time, no connection, a refused address. */
    bool findsTheExchangeNotThere (const OnlineFetch::Result& fetched) noexcept
    {
        using Outcome = OnlineFetch::Outcome;

        switch (fetched.outcome)
        {
            case Outcome::timedOut:
            case Outcome::refusedAddress:
            case Outcome::refusedRedirect:
            case Outcome::tooManyRedirects:
                return true;

            case Outcome::noConnection:
                return fetched.statusCode < 300;

            case Outcome::complete:
            case Outcome::tooLarge:
            case Outcome::cutShort:
            case Outcome::cancelled:
            default:
                return false;
        }
    }
} // namespace

void VarnChange::request (const juce::URL& address, int64_t maxBytes, bool usePost, const juce::String& whatRuns,
                          std::function<void (const OnlineFetch::Result&)> then, bool failureIsSaid)
{
    // A request that a reply's callback starts belongs to the same operation as that reply.
    if (! continuingRequests)
    {
        failureReported = false;
        exchangeNotThere.reset();
    }

    // Once the exchange has not answered in time (or could not be reached), the rest of the
    // operation asks it nothing more: each request ends at once as that one did, and the player
    // has been told why.
    if (continuingRequests && exchangeNotThere.has_value())
    {
        const auto ended = *exchangeNotThere;
        then (ended);
        return;
    }

    if (busyOverlay != nullptr)
    {
        busyOverlay->setBounds (getLocalBounds());
        busyOverlay->start (whatRuns);
    }

    exchangeTask.startFetch (address, { maxBytes, getTimeoutMs() }, usePost, [this, failureIsSaid, then = std::move (then)] (OnlineFetch::Result fetched)
                             {
                                 if (failureIsSaid)
                                     reportFailure (fetched);

                                 // Only a failure the player is told of ends the rest of the operation.
                                 if (failureIsSaid && findsTheExchangeNotThere (fetched))
                                 {
                                     exchangeNotThere = OnlineFetch::Result();
                                     exchangeNotThere->outcome = fetched.outcome;
                                     exchangeNotThere->statusCode = fetched.statusCode;
                                 }

                                 {
                                     const juce::ScopedValueSetter<bool> continuing (continuingRequests, true);
                                     then (fetched);
                                 }

                                 if (! exchangeTask.isRunning() && busyOverlay != nullptr)
                                     busyOverlay->stop();
                             });
}

juce::String VarnChange::describeFailure (const OnlineFetch::Result& fetched)
{
    using Outcome = OnlineFetch::Outcome;

    switch (fetched.outcome)
    {
        case Outcome::timedOut:
            return "The exchange did not answer in time.\nPlease try again later.";

        case Outcome::noConnection:
            // An error status means the exchange was reached and refused the request; no status, that it was not reached.
            if (fetched.statusCode >= 300)
                return "The exchange answered with an error (HTTP " + juce::String (fetched.statusCode) + ").\nPlease try again later.";

            return "The exchange could not be reached.\nPlease check the computer's internet connection and try again.";

        case Outcome::refusedAddress:
            return "The exchange could not be reached: its address was refused, as it is not a secure (https) address.";

        case Outcome::refusedRedirect:
            return "The exchange could not be reached: it sent the request on to an address that was refused (one that is not "
                   "secure (https), or one in the computer's own network).";

        case Outcome::tooManyRedirects:
            return "The exchange could not be reached: it sent the request on from one address to another too many times.\nPlease try again later.";

        case Outcome::tooLarge:
        case Outcome::cutShort:
            return "The exchange's answer could not be read.\nPlease try again later.";

        case Outcome::complete:
        case Outcome::cancelled:
        default:
            return {};
    }
}

void VarnChange::reportFailure (const OnlineFetch::Result& fetched, bool unreadable)
{
    const auto text = unreadable ? juce::String ("The exchange's answer could not be read.\nPlease try again later.") : describeFailure (fetched);

    // A cancel is the player's own doing; a failure is said once an operation, however many of its requests it ended.
    if (text.isEmpty() || failureReported)
        return;

    failureReported = true;
    showWarning (text);
}

void VarnChange::cancelRequests()
{
    exchangeTask.cancel();

    if (busyOverlay != nullptr)
        busyOverlay->stop();
}
