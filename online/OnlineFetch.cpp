#include "online/OnlineFetch.h"

#include "core/SafeXmlParser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr int pieceBytes = 4096;
    constexpr int maxRedirects = 5;

    bool isLoopbackHost (const juce::String& host)
    {
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
    }

    /** The host part of an address, without a port. */
    juce::String hostOf (const juce::URL& address)
    {
        auto domain = address.getDomain();

        if (domain.startsWith ("["))
            return domain.upToFirstOccurrenceOf ("]", true, false);

        return domain.upToFirstOccurrenceOf (":", false, false);
    }
} // namespace

bool OnlineFetch::isPermittedAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();
    const auto host = hostOf (address);

    if (host.isEmpty() || host.containsAnyOf (" \t\r\n\\@"))
        return false;

    if (scheme == "https")
        return true;

    return scheme == "http" && isLoopbackHost (host);
}

void OnlineFetch::cancel()
{
    cancelled = true;
    const std::lock_guard<std::mutex> guard (streamLock);

    if (currentStream != nullptr)
        currentStream->cancel();
}

OnlineFetch::Result OnlineFetch::fetch (const juce::URL& address, const Limits& limits, const ProgressCallback& progress, bool usePost)
{
    Result result;

    if (! isPermittedAddress (address))
    {
        result.outcome = Outcome::refusedAddress;
        return result;
    }

    juce::WebInputStream stream (address, usePost);
    stream.withConnectionTimeout (juce::jmax (1, limits.timeoutMs)).withNumRedirectsToFollow (maxRedirects);

    {
        const std::lock_guard<std::mutex> guard (streamLock);

        if (cancelled)
        {
            result.outcome = Outcome::cancelled;
            return result;
        }

        currentStream = &stream;
    }

    const bool connected = stream.connect (nullptr);
    result.statusCode = connected ? stream.getStatusCode() : 0;

    if (cancelled)
        result.outcome = Outcome::cancelled;
    else if (! connected || stream.isError() || result.statusCode < 200 || result.statusCode > 299)
        result.outcome = Outcome::noConnection;
    else
        result = readStream (stream, limits, progress);

    const std::lock_guard<std::mutex> guard (streamLock);
    currentStream = nullptr;
    return result;
}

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

    while (! cancelled && (total < 0 || received < total))
    {
        const auto wanted = total < 0 ? (juce::int64) pieceBytes : juce::jmin ((juce::int64) pieceBytes, total - received);
        const auto got = stream.read (piece, (int) wanted);

        if (got <= 0)
            break;

        if (received + got > limits.maxBytes)
        {
            result.outcome = Outcome::tooLarge;
            result.data.reset();
            return result;
        }

        result.data.append (piece, (size_t) got);
        received += got;

        if (progress)
            progress (received, total);
    }

    if (cancelled)
        result.outcome = Outcome::cancelled;
    else if ((total >= 0 && received != total) || (total < 0 && stream.isError()))
        result.outcome = Outcome::cutShort;
    else
        result.outcome = Outcome::complete;

    return result;
}

//==============================================================================
OnlineFetch::Result OnlineFetch::fetchKeepingWindowsAlive (const juce::URL& address, const Limits& limits, bool usePost)
{
    static std::atomic<bool> busy{ false };

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (messages == nullptr || ! messages->isThisTheMessageThread())
    {
        OnlineFetch fetcher;
        return fetcher.fetch (address, limits, {}, usePost);
    }

    if (busy.exchange (true))
        return {};

    class Worker final : public juce::Thread
    {
    public:
        Worker (const juce::URL& a, const Limits& l, bool post)
            : juce::Thread ("Online Fetch"), address (a), limits (l), usePost (post) {}
        ~Worker() override { stopThread (-1); }

        void run() override
        {
            result = fetcher.fetch (address, limits, {}, usePost);
            finished = true;
        }

        OnlineFetch fetcher;
        const juce::URL address;
        const Limits limits;
        const bool usePost;
        Result result;
        std::atomic<bool> finished{ false };
    };

    /** Holds the modal state while the fetch runs: windows paint and timers run, but clicks and keys wait. */
    struct InputBlocker final : public juce::Component
    {
        InputBlocker() { enterModalState (false); }
        ~InputBlocker() override { exitModalState (0); }
        void inputAttemptWhenModal() override {}
    };

    Worker worker (address, limits, usePost);
    InputBlocker blocker;

    if (! worker.startThread())
    {
        busy = false;
        return {};
    }

    while (! worker.finished)
    {
        // The loop ends early once the application is quitting: then the fetch is cut short.
        if (! messages->runDispatchLoopUntil (10))
        {
            worker.fetcher.cancel();
            worker.waitForThreadToExit (-1);
        }
    }

    worker.waitForThreadToExit (-1);
    busy = false;
    return std::move (worker.result);
}

juce::String OnlineFetch::asText (const juce::MemoryBlock& data)
{
    auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();

    if (size >= 3 && (uint8_t) bytes[0] == 0xEF && (uint8_t) bytes[1] == 0xBB && (uint8_t) bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0 || ! SafeXmlParser::isWellFormedUtf8 (bytes, size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}
