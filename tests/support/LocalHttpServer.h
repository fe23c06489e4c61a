#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/**
    A small HTTP/1.1 server for tests on the loopback address (127.0.0.1 unless another loopback
    address is given, a free port of its own): each path answers with what the test set for it,
    including the misbehaviours the online services must survive: no length, a body cut short, a
    slow trickle, an error status, a redirect, or no answer at all.
    Unknown paths answer 404. Records the connections made to it and the paths it was asked for.
    Any thread.
*/
class LocalHttpServer
{
public:
    struct Response
    {
        juce::MemoryBlock body;
        int status = 200;
        bool announceLength = true; ///< send Content-Length
        int64_t cutAfterBytes = -1; ///< close the connection after this many body bytes
        int chunkBytes = 0;         ///< > 0: send the body in chunks of this size ...
        int chunkDelayMs = 0;       ///< ... with this pause before each
        bool neverAnswer = false;   ///< read the request, then say nothing until the server stops
        juce::String location;      ///< sent as the Location header (with a 3xx status, a redirect)

        /** A redirect to the address, with the status given. */
        static Response redirectTo (const juce::String& address, int status = 302)
        {
            Response r;
            r.status = status;
            r.location = address;
            return r;
        }

        /** The body sent at about 200 bytes a second, as a steadily slow server sends it. */
        static Response trickling (const juce::MemoryBlock& body)
        {
            Response r;
            r.body = body;
            r.chunkBytes = 20;
            r.chunkDelayMs = 100;
            return r;
        }
    };

    /** A request as it arrived: its method, path and body (a POST's form, up to 1 MB). */
    struct Request
    {
        juce::String method;
        juce::String path;
        juce::String body;
    };

    /** Answers a request on the connection's own thread; set with setHandler. */
    using Handler = std::function<Response (const Request&)>;

    /** Listens on the loopback address given (any 127.x.y.z address). */
    explicit LocalHttpServer (const juce::String& loopbackAddress = "127.0.0.1");
    ~LocalHttpServer();

    /** Whether the server is listening. */
    bool isRunning() const noexcept { return port > 0; }
    int getPort() const noexcept { return port; }

    /** "http://ADDRESS:PORT/" */
    juce::String getBaseAddress() const;

    /** How many connections were accepted so far. */
    int countConnections() const noexcept { return connectionsAccepted.load(); }

    void setResponse (const juce::String& path, const Response& response);
    void setText (const juce::String& path, const juce::String& text);
    void setData (const juce::String& path, const juce::MemoryBlock& data);

    /** Answers every request for the path by calling the handler (it takes the place of a set response). */
    void setHandler (const juce::String& path, Handler handler);

    /** The requests so far, in order, with their bodies. */
    std::vector<Request> getRequests() const;

    /** The paths asked for so far, in order. */
    juce::StringArray getRequestedPaths() const;
    int countRequests (const juce::String& path) const;

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> connection);
    bool pause (int milliseconds) const;

    juce::StreamingSocket listener;
    const juce::String address;
    int port = 0;
    std::atomic<int> connectionsAccepted{ 0 };
    std::atomic<bool> stopping{ false };
    mutable std::mutex lock;
    std::map<juce::String, Response> responses;
    std::map<juce::String, Handler> handlers;
    juce::StringArray requested;
    std::vector<Request> requests;
    std::vector<std::thread> connections;
    std::thread acceptThread;
};
