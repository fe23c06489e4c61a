#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/**
    Bounded fetches from the maker's web services: feeds, notes, installers and firmware.

    Only https addresses are fetched, and plain http ones on the loopback address (a local test or
    mirror server); anything else is refused before a connection is made. A fetch ends within its
    time-out when the server is silent or stalls (the connection layer gives up when fewer than 100
    bytes a second arrive for that long), stops at the byte limit (a body that announces or sends
    more is refused, never stored), and reports an error status as a failure.

    One fetch at a time per object; cancel() may be called from any thread and makes the running
    fetch end soon with "cancelled".
*/
class OnlineFetch
{
public:
    struct Limits
    {
        /** The most bytes the body may hold. */
        int64_t maxBytes = 1024 * 1024;

        /** How long connecting, or a stall while reading, may last. */
        int timeoutMs = 15000;
    };

    enum class Outcome
    {
        complete,       ///< the whole body arrived
        refusedAddress, ///< not an https address (nor http on the loopback address)
        noConnection,   ///< no stream could be opened, or the server answered with an error status
        tooLarge,       ///< the body announced or sent more than the limit
        cutShort,       ///< the stream ended (or stalled) before the length it announced
        cancelled       ///< cancel() was called
    };

    struct Result
    {
        Outcome outcome = Outcome::noConnection;
        juce::MemoryBlock data; ///< what arrived (the whole body when complete)
        int statusCode = 0;

        bool isComplete() const noexcept { return outcome == Outcome::complete; }
    };

    /** Called on the fetching thread after each piece: bytes received, and the announced total or -1. */
    using ProgressCallback = std::function<void (int64_t received, int64_t total)>;

    OnlineFetch() = default;

    /**
        Fetches the address with a GET request, or with usePost a POST request carrying the
        address's POST data (juce::URL::withPOSTData) as a form. Blocks; any thread.
    */
    Result fetch (const juce::URL& address, const Limits& limits, const ProgressCallback& progress = {}, bool usePost = false);

    /** Makes the running fetch (and any later one on this object) end with "cancelled". Any thread. */
    void cancel();

    bool isCancelled() const noexcept { return cancelled.load(); }

    //==============================================================================
    /** Whether an address may be fetched: https with a host, or http to 127.0.0.1, ::1 or localhost. */
    static bool isPermittedAddress (const juce::URL& address);

    /**
        A fetch made for the message thread, which must not freeze meanwhile: the fetch runs on a
        worker thread while the message loop goes on dispatching (windows keep painting, timers run);
        the player's clicks and keys wait, as they would for a modal dialog, so no command starts
        another check or deletes the one waiting.
        Only one such fetch runs at a time: a call made while another is in progress (from a
        callback the loop dispatched) is refused at once with noConnection.
    */
    static Result fetchKeepingWindowsAlive (const juce::URL& address, const Limits& limits, bool usePost = false);

    /** The body as text when it is well-formed UTF-8 (a byte-order mark dropped), else empty text. */
    static juce::String asText (const juce::MemoryBlock& data);

private:
    Result readStream (juce::WebInputStream& stream, const Limits& limits, const ProgressCallback& progress);

    std::mutex streamLock;
    juce::WebInputStream* currentStream = nullptr;
    std::atomic<bool> cancelled{ false };

    JUCE_DECLARE_NON_COPYABLE (OnlineFetch)
};
