/*
 * Serves canned or computed HTTP answers to tests, with one thread accepting connections and
 * another for each connection. acceptLoop hands each socket to serve, which reads one request,
 * records it, looks up its path and writes the answer, then closes. The answers, the records and
 * the list of connection threads are shared under one mutex, while the atomic stopping flag ends
 * every wait. Answers should be set before the client asks, as a path not yet known gets a 404.
 */
#include "support/LocalHttpServer.h"

#include <chrono>

LocalHttpServer::LocalHttpServer (const juce::String& loopbackAddress)
    : address (loopbackAddress)
{
    // Tests never listen anywhere but on this machine's loopback range.
    jassert (address.startsWith ("127."));

    // Tries random ports from 20000 to 49999 until one is free. After 50 failures, or with an
    // address outside 127.x, port stays 0, no thread starts and isRunning is false.
    for (int attempt = 0; attempt < 50 && port == 0 && address.startsWith ("127."); ++attempt)
    {
        const int candidate = 20000 + juce::Random::getSystemRandom().nextInt (30000);

        if (listener.createListener (candidate, address))
            port = candidate;
    }

    if (port > 0)
        acceptThread = std::thread ([this]
                                    { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // The order matters: the flag ends the loops, and joining the accept thread first guarantees
    // that no connection is added after the list is taken below.
    stopping = true;
    listener.close();

    if (acceptThread.joinable())
        acceptThread.join();

    // The threads are joined outside the lock because serve takes the same lock to record its
    // request; joining under it could deadlock.
    std::vector<std::thread> running;
    {
        const std::lock_guard<std::mutex> guard (lock);
        running.swap (connections);
    }

    for (auto& t : running)
        t.join();
}

juce::String LocalHttpServer::getBaseAddress() const
{
    return "http://" + address + ":" + juce::String (port) + "/";
}

void LocalHttpServer::setResponse (const juce::String& path, const Response& response)
{
    // A handler set for the same path still wins, as serve looks among the handlers first.
    const std::lock_guard<std::mutex> guard (lock);
    responses[path] = response;
}

void LocalHttpServer::setText (const juce::String& path, const juce::String& text)
{
    Response response;
    response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    setResponse (path, response);
}

void LocalHttpServer::setData (const juce::String& path, const juce::MemoryBlock& data)
{
    Response response;
    response.body = data;
    setResponse (path, response);
}

void LocalHttpServer::setHandler (const juce::String& path, Handler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    handlers[path] = std::move (handler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    // Returns a copy, so the caller can go through it while connections add more requests.
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

juce::StringArray LocalHttpServer::getRequestedPaths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requested;
}

int LocalHttpServer::countRequests (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    int count = 0;

    for (auto& p : requested)
        count += p == path ? 1 : 0;

    return count;
}

void LocalHttpServer::acceptLoop()
{
    while (! stopping)
    {
        // Waits at most 50 ms at a time, so that the stopping flag is noticed soon even when
        // nobody connects.
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr || stopping)
            continue;

        ++connectionsAccepted;

        const std::lock_guard<std::mutex> guard (lock);
        // The raw pointer carries ownership into the new thread, where serve's unique_ptr takes it
        // back. Finished threads stay in the list until the destructor joins them.
        connections.emplace_back ([this, c = connection.release()]
                                  { serve (std::unique_ptr<juce::StreamingSocket> (c)); });
    }
}

bool LocalHttpServer::pause (int milliseconds) const
{
    // Sleeps in 5 ms steps so that a long pause does not hold up the destructor; false means the
    // server is stopping and the caller should give up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (stopping)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return ! stopping;
}

void LocalHttpServer::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    juce::MemoryBlock received;
    char buffer[4096];
    const auto headerEnd = [&received]
    {
        // Gives -1 until the blank line that ends the head has arrived.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
        return text.indexOf ("\r\n\r\n");
    };

    // The head, then as much of the body as Content-Length announces (at most 1 MB).
    int64_t wanted = -1;

    while (! stopping && received.getSize() < (size_t) (1024 * 1024 + 16384))
    {
        if (wanted < 0 && headerEnd() >= 0)
        {
            const auto text = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
            const auto head = text.substring (0, headerEnd());
            int64_t length = 0;

            for (auto& line : juce::StringArray::fromLines (head))
                if (line.startsWithIgnoreCase ("Content-Length:"))
                    length = juce::jlimit ((int64_t) 0, (int64_t) 1024 * 1024, (int64_t) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue());

            // The 4 is the blank line's "\r\n\r\n": a head of 50 bytes announcing 5 body bytes
            // makes 59 wanted. Without a Content-Length the request ends with its head.
            wanted = (int64_t) head.getNumBytesAsUTF8() + 4 + length;
        }

        if (wanted >= 0 && (int64_t) received.getSize() >= wanted)
            break;

        const int ready = connection->waitUntilReady (true, 50);

        if (ready < 0)
            return;

        if (ready == 0)
            continue;

        // Does not block for a full buffer: it takes what has arrived, and the loop checks again
        // whether that is enough.
        const int got = connection->read (buffer, (int) sizeof (buffer), false);

        if (got <= 0)
            return;

        received.append (buffer, (size_t) got);
    }

    const auto request = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
    const auto requestLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
    // The path keeps its leading slash and any query, and is matched exactly: "GET /a?b=1
    // HTTP/1.1" looks up "/a?b=1".
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    const Request asked { requestLine.upToFirstOccurrenceOf (" ", false, false), path, request.fromFirstOccurrenceOf ("\r\n\r\n", false, false) };
    Response response;
    bool known = false;
    Handler handler;

    {
        // The request is recorded before anything is sent, so a client that has its answer finds
        // the request already counted.
        const std::lock_guard<std::mutex> guard (lock);
        requested.add (path);
        requests.push_back (asked);

        if (auto found = handlers.find (path); found != handlers.end())
        {
            handler = found->second;
            known = true;
        }
        else if (auto foundResponse = responses.find (path); foundResponse != responses.end())
        {
            response = foundResponse->second;
            known = true;
        }
    }

    // Called on a copy and outside the lock, so a handler may use the server's own methods, and a
    // slow one does not hold up other connections.
    if (handler)
        response = handler (asked);

    if (! known)
    {
        response.status = 404;
        response.body.append ("not found", 9);
    }

    if (response.neverAnswer)
    {
        // Keeps the socket open and silent, so the client sees a stalled server rather than a
        // closed connection.
        while (pause (50))
        {
        }
        return;
    }

    const auto reason = response.status == 200 ? " OK" : response.status >= 300 && response.status < 400 ? " Redirect"
                                                                                                        : " Error";
    juce::String head ("HTTP/1.1 " + juce::String (response.status) + reason + "\r\n");

    if (response.announceLength)
        head << "Content-Length: " << (juce::int64) response.body.getSize() << "\r\n";

    if (response.location.isNotEmpty())
        head << "Location: " << response.location << "\r\n";

    // With no length announced, closing the connection is what tells the client that the body has
    // ended.
    head << "Connection: close\r\n\r\n";

    if (connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8()) < 0)
        return;

    // Content-Length still gives the full size: a body of 100 bytes cut after 40 announces 100 and
    // sends 40. A cut of 0 sends the head alone, and one past the end changes nothing.
    const auto total = response.cutAfterBytes >= 0 ? juce::jmin ((int64_t) response.body.getSize(), response.cutAfterBytes)
                                                   : (int64_t) response.body.getSize();
    const int chunk = response.chunkBytes > 0 ? response.chunkBytes : 65536;
    auto* bytes = static_cast<const char*> (response.body.getData());

    for (int64_t sent = 0; sent < total;)
    {
        // The pause comes before the first chunk too: 50 bytes in chunks of 20 go out as 20, 20
        // and 10, with three pauses.
        if (response.chunkDelayMs > 0 && ! pause (response.chunkDelayMs))
            return;

        const int n = (int) juce::jmin ((int64_t) chunk, total - sent);

        if (connection->write (bytes + sent, n) != n)
            return;

        sent += n;
    }
}
