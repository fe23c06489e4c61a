#include "sim/SimulatedControlSocket.h"

#include "comm/SocketMidiPorts.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
    using SocketMidiPorts::ScopedFileDescriptor;

    constexpr int pollIntervalMs = 200;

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
        const auto received = ::recv (fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);

        if (received <= 0 || (size_t) received > buffer.size())
            return std::nullopt;

        return juce::String::fromUTF8 (buffer.data(), (int) received);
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

    if (! isValidName (name) || ! SocketMidiPorts::prepareSocketFolder (folder) || ! SocketMidiPorts::makeSocketAddress (getSocketFile (name), address))
        return;

    if (isInUse (address))
        return;

    ::unlink (getSocketFile (name).getFullPathName().toRawUTF8());
    ScopedFileDescriptor listener (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (! listener.isValid() || ::bind (listener.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listener.get(), maxClients) != 0)
        return;

    listenerFd = listener.release();
    startThread();
}

SimulatedControlSocket::~SimulatedControlSocket()
{
    stopThread (2 * pollIntervalMs + 1000);

    for (const auto fd : clients)
        ::close (fd);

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
        std::vector<pollfd> waiting{ { listenerFd, POLLIN, 0 } };

        for (const auto fd : clients)
            waiting.push_back ({ fd, POLLIN, 0 });

        if (::poll (waiting.data(), (nfds_t) waiting.size(), pollIntervalMs) <= 0)
            continue;

        if ((waiting[0].revents & POLLIN) != 0)
        {
            ScopedFileDescriptor incoming (::accept4 (listenerFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));

            if (incoming.isValid() && clients.size() < maxClients && SocketMidiPorts::isPeerOurUser (incoming.get()))
                clients.add (incoming.release());
        }

        for (size_t i = 1; i < waiting.size(); ++i)
            if ((waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                serve (waiting[i].fd);
    }
}

void SimulatedControlSocket::serve (int clientFd)
{
    std::vector<char> buffer ((size_t) maxLineLength + 1);
    const auto received = ::recv (clientFd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);

    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;

    if (received <= 0)
    {
        clients.removeFirstMatchingValue (clientFd);
        ::close (clientFd);
        return;
    }

    const auto reply = (size_t) received > (size_t) maxLineLength
                           ? juce::String ("error: line too long")
                           : handler (juce::String::fromUTF8 (buffer.data(), (int) received));
    const auto* bytes = reply.toRawUTF8();
    SocketMidiPorts::sendDatagram (clientFd, bytes, std::strlen (bytes), SocketMidiPorts::sendTimeoutMs);
}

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
