#include "support/LocalHttpServer.h"

#include <chrono>

LocalHttpServer::LocalHttpServer()
{
    for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
    {
        const int candidate = 20000 + juce::Random::getSystemRandom().nextInt (30000);

        if (listener.createListener (candidate, "127.0.0.1"))
            port = candidate;
    }

    if (port > 0)
        acceptThread = std::thread ([this]
                                    { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping = true;
    listener.close();

    if (acceptThread.joinable())
        acceptThread.join();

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
    return "http://127.0.0.1:" + juce::String (port) + "/";
}

void LocalHttpServer::setResponse (const juce::String& path, const Response& response)
{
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
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr || stopping)
            continue;

        const std::lock_guard<std::mutex> guard (lock);
        connections.emplace_back ([this, c = connection.release()]
                                  { serve (std::unique_ptr<juce::StreamingSocket> (c)); });
    }
}

bool LocalHttpServer::pause (int milliseconds) const
{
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
    juce::String request;
    char buffer[1024];

    while (! request.contains ("\r\n\r\n") && request.length() < 16384 && ! stopping)
    {
        const int ready = connection->waitUntilReady (true, 50);

        if (ready < 0)
            return;

        if (ready == 0)
            continue;

        const int got = connection->read (buffer, (int) sizeof (buffer), false);

        if (got <= 0)
            return;

        request += juce::String::fromUTF8 (buffer, got);
    }

    const auto path = request.upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    Response response;
    bool known = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        requested.add (path);

        if (auto found = responses.find (path); found != responses.end())
        {
            response = found->second;
            known = true;
        }
    }

    if (! known)
    {
        response.status = 404;
        response.body.append ("not found", 9);
    }

    if (response.neverAnswer)
    {
        while (pause (50))
        {
        }
        return;
    }

    juce::String head ("HTTP/1.1 " + juce::String (response.status) + (response.status == 200 ? " OK" : " Error") + "\r\n");

    if (response.announceLength)
        head << "Content-Length: " << (juce::int64) response.body.getSize() << "\r\n";

    head << "Connection: close\r\n\r\n";

    if (connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8()) < 0)
        return;

    const auto total = response.cutAfterBytes >= 0 ? juce::jmin ((int64_t) response.body.getSize(), response.cutAfterBytes)
                                                   : (int64_t) response.body.getSize();
    const int chunk = response.chunkBytes > 0 ? response.chunkBytes : 65536;
    auto* bytes = static_cast<const char*> (response.body.getData());

    for (int64_t sent = 0; sent < total;)
    {
        if (response.chunkDelayMs > 0 && ! pause (response.chunkDelayMs))
            return;

        const int n = (int) juce::jmin ((int64_t) chunk, total - sent);

        if (connection->write (bytes + sent, n) != n)
            return;

        sent += n;
    }
}
