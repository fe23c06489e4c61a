#pragma once

#include "online/AddressReach.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/**
    Bounded fetches from the maker's web services: feeds, notes, installers and firmware.

    Addresses. Only https addresses are fetched, and plain http ones on the loopback address (a
    local test or mirror server); anything else is refused before a connection is made. Redirects
    are followed here, not by the connection library: at most maxRedirects of them (one more ends
    the fetch as tooManyRedirects), each target resolved against the address that named it and put
    to the same rule before anything connects to it, and never from https down to plain http. Nor
    may a redirect lead into the player's own networks from outside them (AddressReach): a fetch
    that has been on the public internet never goes on to a private, loopback or link-local
    address, whether written as numbers or a name that resolves to one (names are resolved here,
    within the fetch's deadline and cancel); one that began on this computer or the local network
    may stay there. A redirect that breaks a rule ends the fetch as refusedRedirect.

    Time. The time-out of the limits (the settings' ONLINE_TIMEOUT_MS) bounds connecting to each
    address and any stall while reading (the connection library gives up when fewer than 100 bytes
    a second arrive for that long). Over that, the whole fetch (every redirect and the whole body)
    has an overall deadline:

        deadlineTimeouts (4) x the time-out after it started, plus one second for every
        bytesPerGraceSecond (16 KiB) received so far,

    so it never runs longer than 4 x time-out + maxBytes / 16 KiB. Four time-outs are one to
    connect, one for the server to begin its answer and two for a body of the size feeds, notes
    and searches have: ample on any working link, while a server that trickles is ended after a
    few time-outs instead of never. The extension per byte received lets a large file (an
    installer, a firmware) take as long as it needs while it keeps arriving at 16 KiB a second
    or more (a link far slower than any a player uses); a trickle below that is ended by the
    deadline as timedOut. A server that never answers within the time-out, or that the connection
    library gives up on for stalling once the time-out has passed, also ends as timedOut (a
    connection that breaks earlier is noConnection or cutShort).

    Size. A fetch stops at the byte limit (a body that announces or sends more is refused, never
    stored), and reports an error status as a failure.

    fetch() blocks; it belongs on a worker thread (OnlineTask runs it there for the message thread).
    One fetch at a time per object; cancel() may be called from any thread and makes the running
    fetch (and any later one on this object) end soon with "cancelled".
*/
class OnlineFetch
{
public:
    struct Limits
    {
        /** The most bytes the body may hold. */
        int64_t maxBytes = 1024 * 1024;

        /** How long connecting, or a stall while reading, may last; the overall deadline is derived from it. */
        int timeoutMs = 15000;
    };

    enum class Outcome
    {
        complete,         ///< the whole body arrived
        refusedAddress,   ///< not an https address (nor http on the loopback address)
        refusedRedirect,  ///< a redirect to a refused address, down to plain http, or into the player's own networks
        tooManyRedirects, ///< more redirects than maxRedirects
        noConnection,     ///< no stream could be opened, or the server answered with an error status
        tooLarge,         ///< the body announced or sent more than the limit
        cutShort,         ///< the stream ended before the length it announced
        timedOut,         ///< the server did not answer within the time-out, or the overall deadline passed
        cancelled         ///< cancel() was called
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

    /** The most redirects one fetch follows. */
    static constexpr int maxRedirects = 5;

    /** The overall deadline: this many time-outs ... */
    static constexpr int deadlineTimeouts = 4;

    /** ... plus one second for every this many bytes received. */
    static constexpr int64_t bytesPerGraceSecond = 16 * 1024;

    OnlineFetch() = default;
    ~OnlineFetch();

    /**
        Fetches the address with a GET request, or with usePost a POST request carrying the
        address's POST data (juce::URL::withPOSTData) as a form. Blocks; any thread but the
        message thread.
    */
    Result fetch (const juce::URL& address, const Limits& limits, const ProgressCallback& progress = {}, bool usePost = false);

    /** A function that fetches one address within limits (on the thread that reads the feed), as the feed readers take it. */
    using Fetcher = std::function<Result (const juce::URL& address, const Limits& limits)>;

    /** Makes the running fetch (and any later one on this object) end with "cancelled". Any thread. */
    void cancel();

    bool isCancelled() const noexcept { return cancelled.load(); }

    //==============================================================================
    /** Whether an address may be fetched: https with a host, or http to 127.0.0.1, ::1 or localhost. */
    static bool isPermittedAddress (const juce::URL& address);

    /** Whether a redirect from one address to another may be followed: the target is permitted, and https never leads to http. */
    static bool isPermittedRedirect (const juce::URL& from, const juce::URL& to);

    /** Which network the address's host leads into, resolving a name (blocks; see AddressReach). */
    static AddressReach::Kind reachOf (const juce::URL& address);

    /**
        For tests only: while one lives, the host and port it names ("127.0.0.1:8765") count as an
        address on the public internet, so that a local server can stand for a server out there.
    */
    class PublicStandIn
    {
    public:
        explicit PublicStandIn (const juce::String& hostAndPort);
        ~PublicStandIn();

    private:
        const juce::String hostAndPort;
        JUCE_DECLARE_NON_COPYABLE (PublicStandIn)
    };

    /**
        The address a redirect's Location names, resolved against the address that answered with it
        (absolute, scheme-relative, host-relative or path-relative); an empty address when the text
        is no usable address.
    */
    static juce::URL resolveRedirect (const juce::URL& from, const juce::String& location);

    /** How long a fetch with these limits may have run once it has received this many bytes, in milliseconds. */
    static int64_t allowedMilliseconds (const Limits& limits, int64_t received) noexcept;

    /** The body as text when it is well-formed UTF-8 (a byte-order mark dropped), else empty text. */
    static juce::String asText (const juce::MemoryBlock& data);

private:
    friend class OnlineFetchDeadlines;

    struct Hop;
    Result fetchOnce (const juce::URL& address, const Limits& limits, const ProgressCallback& progress, bool usePost, juce::String& location);
    Result readStream (juce::WebInputStream& stream, const Limits& limits, const ProgressCallback& progress);
    bool openStream (juce::WebInputStream& stream);
    void closeStream();
    void noteReceived (int64_t received);
    AddressReach::Kind reachWithinDeadline (const juce::URL& address);

    /** Called by the deadline watch: ends the running fetch as timed out once its deadline has passed. */
    void expireIfLate (int64_t nowMs);
    int64_t getDeadlineMs() const noexcept { return deadlineMs.load(); }

    std::mutex streamLock;
    juce::WebInputStream* currentStream = nullptr;
    std::shared_ptr<AddressReach::Lookup> currentLookup;
    std::atomic<bool> cancelled{ false };
    std::atomic<bool> expired{ false };
    std::atomic<int64_t> deadlineMs{ 0 };
    int64_t startMs = 0;
    Limits runningLimits;

    JUCE_DECLARE_NON_COPYABLE (OnlineFetch)
};
