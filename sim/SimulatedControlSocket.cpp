/*
 * Serves text commands on a local Unix socket, and holds the client side that sends one. The
 * constructor starts the thread only once the socket listens; from then on the client list belongs
 * to that thread, until the destructor has joined it. Each round drops idle clients, polls
 * listener and clients together, serves those that are ready and takes in at most one newcomer.
 * One datagram is one command or one answer, so nothing has to be framed or reassembled.
 */
#include "sim/SimulatedControlSocket.h"

#include "comm/SocketMidiPorts.h"
#include "core/SafeXmlParser.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace
{
    using SocketMidiPorts::ScopedFileDescriptor;

    constexpr int pollIntervalMs = 200;

    /** Well-formed UTF-8 without zero bytes becomes the text; anything else nothing. */
    std::optional<juce::String> textOf (const char* bytes, size_t size)
    {
        // A zero byte is valid UTF-8 but would end the string early, so it is looked for
        // separately.
        if (! SafeXmlParser::isWellFormedUtf8 (bytes, size) || std::memchr (bytes, 0, size) != nullptr)
            return std::nullopt;

        return juce::String::fromUTF8 (bytes, (int) size);
    }

    bool isValidName (const juce::String& name)
    {
        return SocketMidiPorts::isValidStem (name);
    }

    /** Whether a process still listens on the socket file. */
    bool isInUse (const sockaddr_un& address)
    {
        ScopedFileDescriptor probe (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        return probe.isValid() && ::connect (probe.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    std::optional<juce::String> receiveLine (int fd, int timeoutMs)
    {
        pollfd waiting{ fd, POLLIN, 0 };

        if (::poll (&waiting, 1, timeoutMs) <= 0)
            return std::nullopt;

        std::vector<char> buffer ((size_t) SimulatedControlSocket::maxLineLength + 1);
        // MSG_TRUNC returns the datagram's real length even when the buffer is smaller, so an
        // overlong answer is refused below rather than cut.
        const auto received = ::recv (fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);

        if (received <= 0 || (size_t) received > buffer.size())
            return std::nullopt;

        return textOf (buffer.data(), (size_t) received);
    }
} // namespace

juce::File SimulatedControlSocket::getSocketFile (const juce::String& name)
{
    return SocketMidiPorts::getSocketFolder().getChildFile (name + suffix);
}

SimulatedControlSocket::SimulatedControlSocket (const juce::String& name, Handler handlerToUse)
    : juce::Thread ("ostra-sim control"),
      socketName (name),
      handler (std::move (handlerToUse))
{
    const auto folder = SocketMidiPorts::getSocketFolder();
    sockaddr_un address{};

    // The name is checked before it becomes part of a path. Every early return leaves listenerFd
    // at -1, which isListening() reports.
    if (! isValidName (name) || ! SocketMidiPorts::prepareSocketFolder (folder) || ! SocketMidiPorts::makeSocketAddress (getSocketFile (name), address))
        return;

    // Must come before the unlink, which would leave a live owner running but unreachable. A
    // leftover file has to go, as bind fails on an existing path.
    if (isInUse (address))
        return;

    ::unlink (getSocketFile (name).getFullPathName().toRawUTF8());
    ScopedFileDescriptor listener (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (! listener.isValid() || ::bind (listener.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listener.get(), maxClients) != 0)
        return;

    // Set before the thread starts, because run() polls it.
    listenerFd = listener.release();
    startThread();
}

SimulatedControlSocket::~SimulatedControlSocket()
{
    // It looks at the exit request after every poll, which lasts at most pollIntervalMs: it is
    // waited for, never killed.
    stopThread (-1);

    for (const auto& client : clients)
        ::close (client.fd);

    // Only an instance that listened removes the file; one that found the name taken would delete
    // the other's.
    if (listenerFd >= 0)
    {
        ::unlink (getSocketFile (socketName).getFullPathName().toRawUTF8());
        ::close (listenerFd);
    }
}

void SimulatedControlSocket::run()
{
    while (! threadShouldExit())
    {
        dropIdleClients (juce::Time::getMillisecondCounter());

        // Index 0 is the listener. The descriptors are copies, so serve() may erase from clients
        // during the loop below.
        std::vector<pollfd> waiting{ { listenerFd, POLLIN, 0 } };

        for (const auto& client : clients)
            waiting.push_back ({ client.fd, POLLIN, 0 });

        if (::poll (waiting.data(), (nfds_t) waiting.size(), pollIntervalMs) <= 0)
            continue;

        for (size_t i = 1; i < waiting.size(); ++i)
            if ((waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                serve (waiting[i].fd);

        // Accepted last: it may close a client's descriptor and the newcomer may get the same
        // number, which a stale entry in waiting would then mistake for the old client.
        if ((waiting[0].revents & POLLIN) != 0)
            accept();
    }
}

void SimulatedControlSocket::accept()
{
    ScopedFileDescriptor incoming (::accept4 (listenerFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));

    if (! incoming.isValid() || ! SocketMidiPorts::isPeerOurUser (incoming.get()))
        return;

    // Every command is answered as it arrives, so a client that holds a place without sending
    // has had its answers: the one quiet longest makes room for a newcomer.
    if ((int) clients.size() >= maxClients)
    {
        // The signed difference survives the counter's wrap: 4294967290 against 10 gives -16, so
        // the first is rightly the older.
        const auto quietest = std::min_element (clients.begin(), clients.end(), [] (const Client& a, const Client& b)
                                                { return (juce::int32) (a.lastActive - b.lastActive) < 0; });
        drop (quietest->fd);
    }

    clients.push_back ({ incoming.release(), juce::Time::getMillisecondCounter() });
}

void SimulatedControlSocket::drop (int clientFd)
{
    const auto found = std::find_if (clients.begin(), clients.end(), [clientFd] (const Client& c) { return c.fd == clientFd; });

    if (found == clients.end())
        return;

    ::close (found->fd);
    clients.erase (found);
}

void SimulatedControlSocket::dropIdleClients (juce::uint32 now)
{
    // Runs backwards, since drop() erases and shifts the later entries down.
    for (size_t i = clients.size(); i-- > 0;)
        if (now - clients[i].lastActive > (juce::uint32) idleTimeoutMs)
            drop (clients[i].fd);
}

void SimulatedControlSocket::serve (int clientFd)
{
    std::vector<char> buffer ((size_t) maxLineLength + 1);
    const auto received = ::recv (clientFd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);

    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;

    // 0 is a closed connection or an empty datagram; both end the client.
    if (received <= 0)
    {
        drop (clientFd);
        return;
    }

    for (auto& client : clients)
        if (client.fd == clientFd)
            client.lastActive = juce::Time::getMillisecondCounter();

    juce::String reply;

    // Tested first, as received may exceed the buffer: 4096 bytes pass, 5000 are refused. The
    // excess is discarded with its datagram, so the client can stay connected.
    if ((size_t) received > (size_t) maxLineLength)
        reply = "error: line too long";
    else if (const auto line = textOf (buffer.data(), (size_t) received))
        reply = handler (*line);
    else
        reply = "error: the command is not UTF-8 text";

    // A client that does not read its answers is dropped at once rather than making the others wait.
    const auto* bytes = reply.toRawUTF8();

    if (SocketMidiPorts::sendDatagram (clientFd, bytes, std::strlen (bytes), 0) != SocketMidiPorts::SendResult::sent)
        drop (clientFd);
}

// Each call makes its own connection. The timeout is given to the send and again to the wait, and
// no answer does not prove that the command was not carried out. A refusal by the server comes
// back as ordinary "error: ..." text.
std::optional<juce::String> SimulatedControlSocket::sendCommand (const juce::String& name, const juce::String& line, int timeoutMs)
{
    sockaddr_un address{};

    if (! isValidName (name) || ! SocketMidiPorts::makeSocketAddress (getSocketFile (name), address))
        return std::nullopt;

    ScopedFileDescriptor socketFd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));

    if (! socketFd.isValid() || ::connect (socketFd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ! SocketMidiPorts::isPeerOurUser (socketFd.get()))
        return std::nullopt;

    const auto* bytes = line.toRawUTF8();

    if (SocketMidiPorts::sendDatagram (socketFd.get(), bytes, std::strlen (bytes), timeoutMs) != SocketMidiPorts::SendResult::sent)
        return std::nullopt;

    return receiveLine (socketFd.get(), timeoutMs);
}
