/*
 * Downloads one address over HTTP into memory, following redirects itself so that each target can
 * be checked before a connection is made. fetch() starts the clock, registers with the deadline
 * watch and loops over fetchOnce(), which hands back either a final result or the text of a
 * redirect; readStream() collects the body and pushes the deadline back as bytes arrive. The
 * fetching thread shares the current stream and the current name lookup with cancel() and the
 * watch thread under streamLock. Where both locks are needed, the watch's own lock is taken first
 * and streamLock second, so nothing holding streamLock may call into the watch.
 */
#include "online/OnlineFetch.h"

#include "core/SafeXmlParser.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <thread>
#include <vector>

namespace
{
    // The size of one read; the cancel and expiry flags and the byte limit are checked once per
    // piece.
    constexpr int pieceBytes = 4096;

    // The steady clock never jumps when the system time is set, so a clock change can neither end
    // a fetch early nor prolong it.
    int64_t nowMilliseconds() noexcept
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // An exact comparison: other numbers of the 127 range do not count, and the IPv6 form keeps
    // its brackets because hostOf() returns them.
    bool isLoopbackHost (const juce::String& host)
    {
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }

    /** The part of an address between "scheme://" and its path, query or fragment (user, host and port). */
    juce::String netLocationOf (const juce::String& address)
    {
        const auto start = address.indexOf ("://");

        // Without a scheme in front there is no location to trust, and the empty answer makes
        // isPermittedAddress() refuse the address.
        if (start <= 0)
            return {};

        const auto rest = address.substring (start + 3);
        const auto end = rest.indexOfAnyOf ("/?#");
        return end < 0 ? rest : rest.substring (0, end);
    }

    /** The host part of an address, without a port: empty when it has none, or names a user too. */
    juce::String hostOf (const juce::URL& address)
    {
        const auto location = netLocationOf (address.toString (false));

        // User details in front of the host could make an address look like another one, so the
        // empty host here gets it refused.
        if (location.containsChar ('@'))
            return {};

        // An IPv6 host holds colons itself, so it is cut after its bracket and not at the first
        // colon: "[::1]:8765" gives "[::1]".
        if (location.startsWithChar ('['))
            return location.upToFirstOccurrenceOf ("]", true, false);

        return location.upToFirstOccurrenceOf (":", false, false);
    }

    // Other 3xx statuses, such as 304, are not followed and end the fetch as a failure.
    bool isRedirectStatus (int status) noexcept
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** The host and port of the stand-ins that count as on the public internet (tests only). */
    struct PublicStandIns
    {
        std::mutex lock;
        juce::StringArray hostsAndPorts;

        static PublicStandIns& get()
        {
            static PublicStandIns standIns;
            return standIns;
        }

        bool contains (const juce::URL& address)
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Compared in lower case on both sides, as PublicStandIn stores its text that way; the
            // port is part of the match.
            return ! hostsAndPorts.isEmpty() && hostsAndPorts.contains (netLocationOf (address.toString (false)).toLowerCase());
        }
    };
} // namespace

//==============================================================================
/**
    Watches the deadlines of the fetches under way on a thread of its own: a fetch whose deadline
    has passed is ended as timed out, even while it waits inside the connection library for a head
    or a piece that comes a few bytes at a time. Sleeps until the earliest deadline (deadlines only
    move later), and not at all while no fetch runs.
*/
class OnlineFetchDeadlines
{
public:
    static OnlineFetchDeadlines& getInstance()
    {
        static OnlineFetchDeadlines watch;
        return watch;
    }

    void add (OnlineFetch& fetch)
    {
        {
            // The watch thread holds this lock whenever it is not waiting, so a fetch cannot slip
            // in between its look at the list and its going to sleep.
            const std::lock_guard<std::mutex> guard (lock);
            watched.push_back (&fetch);

            // The thread starts with the first fetch and then stays for the life of the program,
            // sleeping while the list is empty.
            if (! thread.joinable())
                thread = std::thread ([this]
                                      { run(); });
        }

        // The new fetch may be due before the one the thread sleeps for, so it must work out its
        // waiting time again.
        wake.notify_all();
    }

    void remove (OnlineFetch& fetch)
    {
        // Waits until the watch has finished its pass over the list, so once this returns the
        // thread no longer touches the fetch and it may be destroyed. No wake-up is needed: at
        // worst the thread wakes once for nothing.
        const std::lock_guard<std::mutex> guard (lock);
        watched.erase (std::remove (watched.begin(), watched.end(), &fetch), watched.end());
    }

    ~OnlineFetchDeadlines()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Set under the lock, so that the thread cannot miss the wake-up between testing the
            // flag and waiting.
            stopping = true;
        }

        wake.notify_all();

        if (thread.joinable())
            thread.join();
    }

private:
    OnlineFetchDeadlines() = default;

    // Holds the lock except while waiting. A wake-up without cause does no harm, since each round
    // works everything out afresh.
    void run()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! stopping)
        {
            const auto now = nowMilliseconds();
            auto earliest = std::numeric_limits<int64_t>::max();

            for (auto* fetch : watched)
            {
                fetch->expireIfLate (now);

                // An expired fetch stays in the list until its Hop ends; counting its past
                // deadline would keep the thread waking every millisecond.
                if (! fetch->expired)
                    earliest = std::min (earliest, fetch->getDeadlineMs());
            }

            // The largest value means that no live deadline was found, so only add() or the
            // destructor needs to wake the thread.
            if (earliest == std::numeric_limits<int64_t>::max())
                wake.wait (guard);
            else
                wake.wait_for (guard, std::chrono::milliseconds (std::max ((int64_t) 1, earliest - now)));
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::vector<OnlineFetch*> watched;
    std::thread thread;
    bool stopping = false;
};

/** Keeps a fetch under the deadline watch for a scope. */
struct OnlineFetch::Hop
{
    // fetch() makes one of these for its whole chain of redirects, after the deadline is set,
    // because the watch may read it at once.
    explicit Hop (OnlineFetch& f) : fetch (f) { OnlineFetchDeadlines::getInstance().add (fetch); }
    ~Hop() { OnlineFetchDeadlines::getInstance().remove (fetch); }

    OnlineFetch& fetch;
};

//==============================================================================
OnlineFetch::~OnlineFetch()
{
    // A stream still registered here would mean that the object is going away under a running
    // fetch.
    jassert (currentStream == nullptr);
}

bool OnlineFetch::isPermittedAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    const auto host = hostOf (address);

    // hostOf() has already dropped the port, so what is tested is the bare host; blanks and
    // backslashes are refused because programs differ in how they read them.
    if (host.isEmpty() || host.containsAnyOf (" \t\r\n\\@"))
        return false;

    if (scheme == "https")
        return true;

    return scheme == "http" && isLoopbackHost (host);
}

bool OnlineFetch::isPermittedRedirect (const juce::URL& from, const juce::URL& to)
{
    if (! isPermittedAddress (to))
        return false;

    // Once secure, always secure: a redirect never hands an https fetch to plain http, not even locally.
    return from.getScheme() != "https" || to.getScheme() == "https";
}

juce::URL OnlineFetch::resolveRedirect (const juce::URL& from, const juce::String& location)
{
    // The fragment is meant for the reader of a page and is not part of a request, so it goes
    // first.
    auto text = location.trim().upToFirstOccurrenceOf ("#", false, false);

    // The empty address returned here fails isPermittedRedirect(), so unusable text ends the fetch
    // as refusedRedirect.
    if (text.isEmpty() || text.containsAnyOf (" \t\r\n\\") || text.length() > 4096)
        return {};

    // An absolute address: a scheme before any path, query or fragment.
    const auto colon = text.indexOfChar (':');
    // A colon after the first separator belongs to the path or query: "/a:b" is a path, not a
    // scheme.
    const auto firstSeparator = text.indexOfAnyOf ("/?");

    if (colon > 0 && (firstSeparator < 0 || colon < firstSeparator))
        return juce::URL (text);

    const auto base = from.toString (false);
    const auto schemeEnd = base.indexOf ("://");

    if (schemeEnd <= 0)
        return {};

    // Only the scheme is taken over, with its colon: "https:" plus the text.
    if (text.startsWith ("//"))
        return juce::URL (base.substring (0, schemeEnd + 1) + text);

    // The search starts behind "://", so its slashes are not taken for the start of the path.
    const auto pathStart = base.indexOfChar (schemeEnd + 3, '/');
    const auto origin = pathStart < 0 ? base : base.substring (0, pathStart);

    if (text.startsWithChar ('/'))
        return juce::URL (origin + text);

    const auto path = pathStart < 0 ? juce::String ("/") : base.substring (pathStart);

    if (text.startsWithChar ('?'))
        return juce::URL (origin + path + text);

    // The last part of the old path is replaced: from the path "/a/b.xml", the text "c.xml" leads
    // to "/a/c.xml".
    return juce::URL (origin + path.upToLastOccurrenceOf ("/", true, false) + text);
}

AddressReach::Kind OnlineFetch::reachOf (const juce::URL& address)
{
    if (PublicStandIns::get().contains (address))
        return AddressReach::Kind::publicInternet;

    return AddressReach::resolveNow (hostOf (address));
}

AddressReach::Kind OnlineFetch::reachWithinDeadline (const juce::URL& address)
{
    if (PublicStandIns::get().contains (address))
        return AddressReach::Kind::publicInternet;

    const auto host = hostOf (address);
    // A host written as numbers needs no name service, so it is answered here without starting a
    // thread.
    const auto numbers = AddressReach::ofNumbers (host);

    if (numbers != AddressReach::Kind::unknown)
        return numbers;

    // A name is resolved on a thread of its own, so that a cancel or the deadline ends the wait.
    auto lookup = AddressReach::Lookup::start (host);

    {
        // Registered so that cancel() and the deadline watch can wake the wait. If either came
        // before this, the condition given to wait() already sees the flag.
        const std::lock_guard<std::mutex> guard (streamLock);
        currentLookup = lookup;
    }

    const auto kind = lookup->wait ([this]
                                    { return cancelled.load() || expired.load(); });

    const std::lock_guard<std::mutex> guard (streamLock);
    currentLookup = nullptr;
    // The answer may stem from a wait that was broken off, so fetch() tests both flags before it
    // relies on it.
    return kind;
}

OnlineFetch::PublicStandIn::PublicStandIn (const juce::String& location)
    : hostAndPort (location.toLowerCase())
{
    auto& standIns = PublicStandIns::get();
    const std::lock_guard<std::mutex> guard (standIns.lock);
    standIns.hostsAndPorts.add (hostAndPort);
}

OnlineFetch::PublicStandIn::~PublicStandIn()
{
    auto& standIns = PublicStandIns::get();
    const std::lock_guard<std::mutex> guard (standIns.lock);
    standIns.hostsAndPorts.remove (standIns.hostsAndPorts.indexOf (hostAndPort));
}

int64_t OnlineFetch::allowedMilliseconds (const Limits& limits, int64_t received) noexcept
{
    // With a time-out of 15000 ms a fetch starts with 60000 ms; after 1 MiB it has 60000 + 1048576
    // * 1000 / 16384 = 124000 ms, counted from its start. A time-out below 1 counts as 1 ms.
    return (int64_t) deadlineTimeouts * (int64_t) juce::jmax (1, limits.timeoutMs) + juce::jmax ((int64_t) 0, received) * 1000 / bytesPerGraceSecond;
}

//==============================================================================
void OnlineFetch::cancel()
{
    // The flag is set before the lock is taken. Either openStream() then sees it and opens
    // nothing, or the stream is already registered and is cancelled below.
    cancelled = true;
    const std::lock_guard<std::mutex> guard (streamLock);

    if (currentStream != nullptr)
        currentStream->cancel();

    if (currentLookup != nullptr)
        currentLookup->wake();
}

// Runs on the watch thread with the watch's lock held. The expired flag makes a second call do
// nothing, and is set before the lock for the same reason as in cancel().
void OnlineFetch::expireIfLate (int64_t nowMs)
{
    if (expired || nowMs < deadlineMs.load())
        return;

    expired = true;
    const std::lock_guard<std::mutex> guard (streamLock);

    if (currentStream != nullptr)
        currentStream->cancel();

    if (currentLookup != nullptr)
        currentLookup->wake();
}

void OnlineFetch::noteReceived (int64_t received)
{
    // Counted from the start and the total received, not from now, so a steady trickle cannot keep
    // renewing the deadline.
    deadlineMs = startMs + allowedMilliseconds (runningLimits, received);
}

bool OnlineFetch::openStream (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (streamLock);

    // Tested under the lock that cancel() and expireIfLate() take, so a stream is never registered
    // after both have looked for it in vain.
    if (cancelled || expired)
        return false;

    currentStream = &stream;
    return true;
}

void OnlineFetch::closeStream()
{
    // Must run before the stream is destroyed, or another thread could cancel a stream that is
    // gone.
    const std::lock_guard<std::mutex> guard (streamLock);
    currentStream = nullptr;
}

OnlineFetch::Result OnlineFetch::fetch (const juce::URL& address, const Limits& limits, const ProgressCallback& progress, bool usePost)
{
    Result result;

    if (! isPermittedAddress (address))
    {
        result.outcome = Outcome::refusedAddress;
        return result;
    }

    runningLimits = limits;
    startMs = nowMilliseconds();
    // Only the expiry is reset for a new fetch; a cancel lasts for the life of the object.
    expired = false;
    noteReceived (0);
    const Hop watched (*this);

    auto hopAddress = address;
    auto hopUsesPost = usePost;

    // Which of the player's own networks the fetch may still go into: the one it began in, until
    // it has been on the public internet. Worked out at the first redirect.
    auto allowed = AddressReach::Kind::unknown;

    for (int redirects = 0;; ++redirects)
    {
        juce::String location;
        result = fetchOnce (hopAddress, limits, progress, hopUsesPost, location);

        // An empty location means a final result, which includes a redirect status that came
        // without a Location header.
        if (location.isEmpty())
            return result;

        // The next address passes the same rule as the first, before anything connects to it.
        auto next = resolveRedirect (hopAddress, location);
        // Kept before the result is cleared, since it decides below whether the POST is repeated.
        const auto redirectStatus = result.statusCode;
        result = {};

        // With a maximum of 5, redirects 0 to 4 are followed and the sixth one is refused, so at
        // most six requests are made.
        if (redirects >= maxRedirects)
        {
            result.outcome = Outcome::tooManyRedirects;
            return result;
        }

        if (! isPermittedRedirect (hopAddress, next))
        {
            result.outcome = Outcome::refusedRedirect;
            return result;
        }

        // A first address whose network is not known counts as on the public internet.
        if (allowed == AddressReach::Kind::unknown)
            allowed = reachWithinDeadline (address);

        const auto target = reachWithinDeadline (next);

        // Tested before the networks are compared, so a lookup that was broken off is reported as
        // cancelled or timed out and not as a refused redirect.
        if (cancelled || expired)
        {
            result.outcome = cancelled ? Outcome::cancelled : Outcome::timedOut;
            return result;
        }

        if (! AddressReach::mayLeadTo (allowed, target))
        {
            result.outcome = Outcome::refusedRedirect;
            return result;
        }

        // Once public, this is not set back, so a detour over the internet cannot lead home again.
        if (target == AddressReach::Kind::publicInternet)
            allowed = target;

        // 307 and 308 repeat the request as it was; the others ask for the new address with GET.
        if (hopUsesPost && (redirectStatus == 307 || redirectStatus == 308))
            next = next.withPOSTData (hopAddress.getPostDataAsMemoryBlock());
        else
            hopUsesPost = false;

        hopAddress = next;
    }
}

OnlineFetch::Result OnlineFetch::fetchOnce (const juce::URL& address, const Limits& limits, const ProgressCallback& progress, bool usePost,
                                            juce::String& location)
{
    Result result;
    juce::WebInputStream stream (address, usePost);
    // With no redirects followed by the library, each one comes back here to be checked. The
    // time-out is at least 1 because zero and negative values have special meanings to JUCE.
    stream.withConnectionTimeout (juce::jmax (1, limits.timeoutMs)).withNumRedirectsToFollow (0);

    if (! openStream (stream))
    {
        result.outcome = cancelled ? Outcome::cancelled : Outcome::timedOut;
        return result;
    }

    const bool connected = stream.connect (nullptr);
    result.statusCode = connected ? stream.getStatusCode() : 0;

    // Looked at before the connection's own state, because cancelling the stream makes it fail too
    // and would otherwise pass for a broken connection.
    if (cancelled)
    {
        result.outcome = Outcome::cancelled;
    }
    else if (expired)
    {
        result.outcome = Outcome::timedOut;
    }
    else if (! connected || stream.isError())
    {
        // A refusal comes at once; a server that says nothing (or too little) is given up after the
        // time-out. One that answered and then failed was reached: its answer is what failed.
        const bool answered = connected && result.statusCode >= 200 && result.statusCode <= 299;

        if (nowMilliseconds() - startMs >= limits.timeoutMs)
            result.outcome = Outcome::timedOut;
        else if (answered)
            result.outcome = stream.getTotalLength() > limits.maxBytes ? Outcome::tooLarge : Outcome::cutShort;
        else
            result.outcome = Outcome::noConnection;
    }
    else if (isRedirectStatus (result.statusCode))
    {
        location = stream.getResponseHeaders()["Location"];
        // Stands only when the header is empty; otherwise fetch() drops this result and goes on to
        // the next address.
        result.outcome = Outcome::noConnection;
    }
    else if (result.statusCode < 200 || result.statusCode > 299)
    {
        result.outcome = Outcome::noConnection;
    }
    else
    {
        result = readStream (stream, limits, progress);
    }

    closeStream();
    return result;
}

// Reads until the announced length is reached or, with a total of -1, until the stream ends. Data
// that came before a break is kept in the result, except when the body is too large.
OnlineFetch::Result OnlineFetch::readStream (juce::WebInputStream& stream, const Limits& limits, const ProgressCallback& progress)
{
    Result result;
    result.statusCode = stream.getStatusCode();

    const auto total = stream.getTotalLength();

    if (total > limits.maxBytes)
    {
        result.outcome = Outcome::tooLarge;
        return result;
    }

    int64_t received = 0;
    char piece[pieceBytes];

    while (! cancelled && ! expired && (total < 0 || received < total))
    {
        // Never asks for more than was announced: a total of 10000 is read as 4096, 4096 and 1808
        // at most.
        const auto wanted = total < 0 ? (juce::int64) pieceBytes : juce::jmin ((juce::int64) pieceBytes, total - received);
        const auto got = stream.read (piece, (int) wanted);

        if (got <= 0)
            break;

        // Tested before the piece is stored, so the block never grows beyond the limit even when
        // no length was announced.
        if (received + got > limits.maxBytes)
        {
            result.outcome = Outcome::tooLarge;
            result.data.reset();
            return result;
        }

        result.data.append (piece, (size_t) got);
        received += got;
        noteReceived (received);

        if (progress)
            progress (received, total);
    }

    // A cancel or expiry outranks the rest, even if the last byte had just arrived. A body
    // announced as 0 bytes skips the loop and is complete.
    if (cancelled)
        result.outcome = Outcome::cancelled;
    else if (expired)
        result.outcome = Outcome::timedOut;
    else if ((total >= 0 && received != total) || (total < 0 && stream.isError()))
        result.outcome = stream.isError() && nowMilliseconds() - startMs >= limits.timeoutMs ? Outcome::timedOut : Outcome::cutShort;
    else
        result.outcome = Outcome::complete;

    return result;
}

//==============================================================================
juce::String OnlineFetch::asText (const juce::MemoryBlock& data)
{
    // The bytes are compared unsigned, because plain char may be signed and 0xEF would then never
    // match.
    auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();

    if (size >= 3 && (uint8_t) bytes[0] == 0xEF && (uint8_t) bytes[1] == 0xBB && (uint8_t) bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    // An empty body, one holding only the mark and malformed text all give empty text, so a caller
    // cannot tell them apart here.
    if (size == 0 || ! SafeXmlParser::isWellFormedUtf8 (bytes, size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}
