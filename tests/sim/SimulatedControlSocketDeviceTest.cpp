#include "comm/SocketMidiPorts.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedFrontPanel.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

// The simulated unit's control socket as another program meets it: a raw client sends bytes and
// reads the answer, or holds its place without sending, or never reads.

namespace
{
    /** A client of the control socket that does only what the test tells it. */
    class RawClient
    {
    public:
        explicit RawClient (const juce::String& name)
        {
            sockaddr_un address {};

            if (SocketMidiPorts::makeSocketAddress (SimulatedControlSocket::getSocketFile (name), address))
            {
                fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);

                if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
                {
                    ::close (fd);
                    fd = -1;
                }
            }
        }

        ~RawClient()
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool isConnected() const noexcept { return fd >= 0; }

        bool send (const std::string& bytes, bool wait = true)
        {
            return ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT)) == (ssize_t) bytes.size();
        }

        /** Sends without waiting: 0 once sent, else the error (EAGAIN while the socket's buffer is full). */
        int trySend (const std::string& bytes)
        {
            return ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == (ssize_t) bytes.size() ? 0 : errno;
        }

        /** Waits up to timeoutMs until the socket can take more. */
        void waitUntilWritable (int timeoutMs)
        {
            pollfd waiting { fd, POLLOUT, 0 };
            ::poll (&waiting, 1, timeoutMs);
        }

        /** The next answer as raw bytes, or "(none)" after the time-out or when the socket closed. */
        std::string receive (int timeoutMs = 30000)
        {
            pollfd waiting { fd, POLLIN, 0 };

            if (::poll (&waiting, 1, timeoutMs) <= 0)
                return "(none)";

            char buffer[8192];
            const auto got = ::recv (fd, buffer, sizeof (buffer), 0);
            return got > 0 ? std::string (buffer, (size_t) got) : "(none)";
        }

    private:
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (RawClient)
    };

    class ControlSocket : public ::testing::Test
    {
    protected:
        TempUserFolders folders; // the socket folder lives below it
        const juce::String name { "control-test" };
        std::unique_ptr<SimulatedControlSocket> socket { std::make_unique<SimulatedControlSocket> (name, [] (const juce::String& line)
                                                                                                 { return "ok " + line; }) };

        std::optional<juce::String> sendCommand (const juce::String& line, int timeoutMs = 30000)
        {
            return SimulatedControlSocket::sendCommand (name, line, timeoutMs);
        }
    };
} // namespace

TEST_F (ControlSocket, bytesThatAreNotUtf8TextAreRefusedBeforeTheyBecomeAString)
{
    ASSERT_TRUE (socket->isListening());
    RawClient client (name);
    ASSERT_TRUE (client.isConnected());

    struct Case
    {
        std::string bytes;
        std::string answer;
    };

    const Case cases[] = {
        { "name \xc3(\xa0\xa1 end", "error: the command is not UTF-8 text" },
        { "name \xe2\x82", "error: the command is not UTF-8 text" },
        { "name \xf4\x90\x80\x80", "error: the command is not UTF-8 text" },
        { "name \xed\xa0\x80", "error: the command is not UTF-8 text" },
        { std::string ("name a\0b", 8), "error: the command is not UTF-8 text" },
        { "name Caf\xc3\xa9", "ok name Caf\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (client.send (c.bytes));
        EXPECT_EQ (client.receive(), c.answer);
    }
}

TEST_F (ControlSocket, clientsThatHoldTheirPlaceOrNeverReadKeepNoOneElseWaiting)
{
    ASSERT_TRUE (socket->isListening());

    // Every place taken by a client that says nothing: a newcomer is still answered.
    std::vector<std::unique_ptr<RawClient>> idle;

    for (int i = 0; i < SimulatedControlSocket::maxClients + 2; ++i)
    {
        idle.push_back (std::make_unique<RawClient> (name));
        ASSERT_TRUE (idle.back()->isConnected());
        ASSERT_TRUE (idle.back()->send ("status"));
        ASSERT_EQ (idle.back()->receive(), "ok status");
    }

    EXPECT_EQ (sendCommand ("status").value_or ("(none)"), "ok status");

    // A client that keeps sending and never reads fills its buffer of answers: it is let go at the
    // first answer it cannot take (its socket is closed under it), not waited for. Waiting a second
    // for each answer it did not take kept it connected, its every request held up the others.
    RawClient deaf (name);
    ASSERT_TRUE (deaf.isConnected());
    const std::string request ("status " + std::string (2000, 'x'));
    auto refusal = 0;

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000;
         (refusal == 0 || refusal == EAGAIN) && juce::Time::getMillisecondCounter() < giveUpAt;)
    {
        refusal = deaf.trySend (request);

        if (refusal == EAGAIN)
            deaf.waitUntilWritable (100);
    }

    EXPECT_TRUE (refusal == EPIPE || refusal == ECONNRESET) << std::strerror (refusal);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (sendCommand ("status", 30000).value_or ("(none)"), "ok status");
}
