/*
 * Finds MIDI port pairs published by other processes as files in a shared folder, and opens them
 * over local sockets. Listing takes a description file as live while its publisher holds a lock on
 * it, and clears away the files of dead publishers. Opening turns an identifier into a stem, looks
 * for a living connection under that stem and makes one if there is none, so a pair's input and
 * output share one socket. The ports own the connection and the backend keeps weak references, so
 * closing the last port hangs up. Incoming messages travel from the reading thread through the
 * connection's endpoints to the callbacks.
 */
#include "comm/SocketMidiPorts.h"

#include "comm/VirtualPortDelivery.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using SocketMidiPorts::ScopedFileDescriptor;

    /**
        The program's connection to one published pair, shared by the pair's open input and
        output. Its thread ("MidiSocketIn") reads the publisher's messages and hands them to the
        open inputs; sends happen on the caller's thread. When the publisher goes away the
        connection is dead for good: inputs hear nothing more and sends are dropped.
    */
    class SocketConnection final : private juce::Thread
    {
    public:
        /**
            Connects and waits for the publisher's hello; nullptr when it is gone or refuses, with
            heldElsewhere set when it turned us away because another program is connected.
        */
        static std::shared_ptr<SocketConnection> connect (const juce::File& socketFile, bool& heldElsewhere)
        {
            heldElsewhere = false;

            sockaddr_un address{};
            if (! SocketMidiPorts::makeSocketAddress (socketFile, address))
                return nullptr;

            // Non-blocking from the start: a publisher whose queue of waiting connections is
            // full answers EAGAIN instead of holding us up.
            ScopedFileDescriptor socketFd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            // A local connect succeeds or fails at once, even on a non-blocking socket, so there
            // is no pending state to wait for and any failure ends the attempt.
            if (! socketFd.isValid() || ::connect (socketFd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
                return nullptr;

            if (! SocketMidiPorts::isPeerOurUser (socketFd.get()))
                return nullptr;

            const auto greeting = receiveGreeting (socketFd.get());
            // Stored before the return below, because a null result alone does not tell a busy
            // publisher from one that is gone.
            heldElsewhere = greeting == Greeting::busy;

            if (greeting != Greeting::hello)
                return nullptr;

            SocketMidiPorts::enlargeSendBuffer (socketFd.get());

            // The constructor is private, which rules out std::make_shared here.
            std::shared_ptr<SocketConnection> connection (new SocketConnection (std::move (socketFd)));
            if (! connection->startThread())
                return nullptr;

            return connection;
        }

        ~SocketConnection() override
        {
            // Wakes the reading thread at once; the poll time-out would do it within a moment too.
            signalThreadShouldExit();
            ::shutdown (socket.get(), SHUT_RDWR);
            // Waits without a limit: run() uses the socket, the buffer and the input list, so it
            // must have returned before the members are destroyed.
            stopThread (-1);
        }

        /**
            Whether the publisher is still there. Asks the socket as well as the reading thread,
            which may not have seen the hang-up yet when a pair is withdrawn and published again.
        */
        bool isAlive() const
        {
            if (! alive.load())
                return false;

            // POLLIN is left out so that unread messages do not look like a hang-up. With a zero
            // time-out, 0 means nothing has happened to the socket; 1 (hang-up or error) and -1
            // (poll failed) both count as dead.
            pollfd entry{ socket.get(), POLLRDHUP, 0 };
            return ::poll (&entry, 1, 0) == 0;
        }

        std::shared_ptr<MidiInputEndpoint> addInput (juce::MidiInputCallback& callback)
        {
            auto endpoint = std::make_shared<MidiInputEndpoint> (callback);
            const juce::ScopedLock sl (inputsLock);
            inputs.push_back (endpoint);
            return endpoint;
        }

        // Detaches before erasing, because deliver() may be working through a copy of the list
        // that still holds this endpoint, and erasing it here would not reach that copy.
        void removeInput (const std::shared_ptr<MidiInputEndpoint>& endpoint)
        {
            endpoint->detach();
            const juce::ScopedLock sl (inputsLock);
            inputs.erase (std::remove (inputs.begin(), inputs.end(), endpoint), inputs.end());
        }

        void send (const juce::MidiMessage& message)
        {
            if (! alive.load())
                return;

            // One sender at a time, so that a wait for room keeps the messages in order.
            const juce::ScopedLock sl (sendLock);
            // The clamp comes before the cast: a size of -1 would otherwise become a huge size_t.
            const auto result = SocketMidiPorts::sendDatagram (socket.get(), message.getRawData(),
                                                               static_cast<size_t> (juce::jmax (0, message.getRawDataSize())),
                                                               SocketMidiPorts::sendTimeoutMs);
            // Other results leave the connection in use and are not reported to the caller. Once
            // the flag is cleared, the next open of this pair makes a new connection.
            if (result == SocketMidiPorts::SendResult::broken)
                alive = false;
        }

    private:
        explicit SocketConnection (ScopedFileDescriptor socketToUse)
            : juce::Thread ("MidiSocketIn"),
              socket (std::move (socketToUse))
        {
            // Sized once, before the thread starts; from then on the buffer belongs to run() alone
            // and needs no lock.
            receiveBuffer.resize (VirtualPortDelivery::maxMessageSize);
        }

        enum class Greeting
        {
            hello,
            busy,   // another program is connected
            refused // closed, silent or not one of ours
        };

        // Waits for the first datagram and lets it decide: an exact hello or busy text is
        // recognised, and anything else is a refusal. Interrupted or empty reads are retried until
        // the deadline.
        static Greeting receiveGreeting (int socketFd)
        {
            const auto helloLength = std::strlen (SocketMidiPorts::hello);
            const auto busyLength = std::strlen (SocketMidiPorts::busy);
            // Sized from the busy text, so the hello must also fit within busyLength + 16. The
            // spare room lets a somewhat longer datagram show its real size and fail the
            // comparisons below.
            std::vector<uint8_t> buffer (busyLength + 16);
            const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (SocketMidiPorts::helloTimeoutMs);

            for (;;)
            {
                const auto now = juce::Time::getMillisecondCounter();
                // Tested before the subtraction below, which is unsigned and would wrap if the
                // deadline had passed. Retries share one time budget: 30 ms in, poll waits for
                // helloTimeoutMs - 30.
                if (now >= deadline)
                    return Greeting::refused;

                pollfd entry{ socketFd, POLLIN, 0 };
                const auto ready = ::poll (&entry, 1, static_cast<int> (deadline - now));
                if (ready < 0 && errno != EINTR)
                    return Greeting::refused;

                // Either a time-out, which the check at the top of the loop turns into a refusal,
                // or a signal, after which the remaining time is waited out.
                if (ready <= 0)
                    continue;

                size_t size = 0;
                const auto result = SocketMidiPorts::receiveDatagram (socketFd, buffer, size);
                if (result == SocketMidiPorts::ReceiveResult::closed)
                    return Greeting::refused; // the publisher closed without a word

                if (result != SocketMidiPorts::ReceiveResult::message)
                    continue;

                // The size is compared first, so a mere prefix does not match and memcmp stays
                // within the bytes received.
                if (size == helloLength && std::memcmp (buffer.data(), SocketMidiPorts::hello, helloLength) == 0)
                    return Greeting::hello;

                if (size == busyLength && std::memcmp (buffer.data(), SocketMidiPorts::busy, busyLength) == 0)
                    return Greeting::busy;

                return Greeting::refused;
            }
        }

        // Ends on an exit request, a poll failure or the publisher's close. Input callbacks run on
        // this thread, so a slow one delays the messages behind it.
        void run() override
        {
            while (! threadShouldExit())
            {
                pollfd entry{ socket.get(), POLLIN, 0 };
                const auto ready = ::poll (&entry, 1, SocketMidiPorts::pollIntervalMs);
                if (ready < 0 && errno != EINTR)
                    break;

                if (ready <= 0)
                    continue;

                size_t size = 0;
                const auto result = SocketMidiPorts::receiveDatagram (socket.get(), receiveBuffer, size);
                if (result == SocketMidiPorts::ReceiveResult::closed)
                    break;

                // One datagram carries one MIDI message. Anything that is not a whole message is
                // dropped and reading goes on.
                if (result == SocketMidiPorts::ReceiveResult::message && VirtualPortDelivery::isWholeMessage (receiveBuffer.data(), size))
                    deliver (juce::MidiMessage (receiveBuffer.data(), static_cast<int> (size)));
            }

            // Reached on every way out of the loop, so send() and isAlive() can give up without
            // touching the socket.
            alive = false;
        }

        // Copies the list under the lock and calls out without it. A callback may therefore open
        // or close ports without upsetting this loop, and the copied pointers keep the endpoints
        // alive until it ends.
        void deliver (const juce::MidiMessage& message)
        {
            std::vector<std::shared_ptr<MidiInputEndpoint>> targets;
            {
                const juce::ScopedLock sl (inputsLock);
                targets = inputs;
            }

            for (auto& endpoint : targets)
                endpoint->deliver (message);
        }

        ScopedFileDescriptor socket;
        // Goes from true to false once and never back; a publisher that returns gets a new
        // SocketConnection.
        std::atomic<bool> alive{ true };
        // Separate locks, never held together, so a send waiting for room does not hold up
        // incoming messages.
        juce::CriticalSection inputsLock, sendLock;
        std::vector<std::shared_ptr<MidiInputEndpoint>> inputs;
        std::vector<uint8_t> receiveBuffer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SocketConnection)
    };

    //==============================================================================
    class SocketInput final : public MidiPortInput
    {
    public:
        SocketInput (std::shared_ptr<SocketConnection> connectionToUse, std::shared_ptr<MidiInputEndpoint> endpointToUse)
            : connection (std::move (connectionToUse)), endpoint (std::move (endpointToUse))
        {
        }

        ~SocketInput() override
        {
            // The output may keep the connection alive after this input is gone, so the endpoint
            // has to be taken off its list explicitly.
            connection->removeInput (endpoint);
        }

        // Starting and stopping touch the endpoint alone: the socket stays open, the publisher is
        // not told, and an output on the same connection carries on.
        void start() override { endpoint->setStarted (true); }
        void stop() override { endpoint->setStarted (false); }
        bool isAlive() const override { return connection->isAlive(); }

    private:
        std::shared_ptr<SocketConnection> connection;
        std::shared_ptr<MidiInputEndpoint> endpoint;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SocketInput)
    };

    class SocketOutput final : public MidiPortOutput
    {
    public:
        explicit SocketOutput (std::shared_ptr<SocketConnection> connectionToUse)
            : connection (std::move (connectionToUse))
        {
        }

        // Runs on the caller's thread and can wait there while the socket has no room or another
        // send is under way.
        void sendMessageNow (const juce::MidiMessage& message) override { connection->send (message); }
        bool isAlive() const override { return connection->isAlive(); }

    private:
        std::shared_ptr<SocketConnection> connection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SocketOutput)
    };

    //==============================================================================
    /** Whether the process that wrote a description has certainly gone. */
    bool isProcessGone (int processId)
    {
        // kill() reads 0 and negative numbers as process groups, not as a single process, so they
        // could give an answer about the wrong processes.
        if (processId <= 0 || processId == static_cast<int> (::getpid()))
            return false;

        // Signal 0 tests for existence without sending anything. EPERM would mean the process
        // exists but belongs to someone else, so ESRCH alone counts as gone. A reused process id
        // merely leaves the files in place.
        return ::kill (static_cast<pid_t> (processId), 0) != 0 && errno == ESRCH;
    }

    /**
        Reads a pair's description when its publisher still holds it; nothing otherwise. The
        files of a publisher that has died are removed on the way.
    */
    std::optional<SocketMidiPorts::PairDescription> readLiveDescription (const juce::File& descriptionFile, const juce::File& socketFile)
    {
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a FIFO
        // that has no writer.
        ScopedFileDescriptor fd (::open (descriptionFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (! fd.isValid())
            return std::nullopt;

        struct stat info
        {
        };
        // A negative size is ruled out before the cast to size_t. A file of exactly
        // maxDescriptionSize bytes is accepted and just fills the buffer below.
        if (::fstat (fd.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid() || info.st_size < 0 || static_cast<size_t> (info.st_size) > SocketMidiPorts::maxDescriptionSize)
            return std::nullopt;

        char bytes[SocketMidiPorts::maxDescriptionSize];
        size_t length = 0;
        while (length < sizeof (bytes))
        {
            const auto got = ::read (fd.get(), bytes + length, sizeof (bytes) - length);
            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            length += static_cast<size_t> (got);
        }

        // Parsed before the lock is tried, because the clean-up needs the process id. The
        // publisher renames the file into place after writing it in full, so no half-written text
        // appears under this name.
        const auto description = SocketMidiPorts::readDescription (juce::String::fromUTF8 (bytes, static_cast<int> (length)));

        // The publisher keeps an exclusive lock while the pair is published, so getting a shared
        // one proves that it has let go. Shared matters: if two programs listed a dead pair at
        // once with exclusive locks, the second would be blocked by the first and take the pair
        // for live.
        if (::flock (fd.get(), LOCK_SH | LOCK_NB) == 0)
        {
            // Nobody holds it: the publisher is withdrawing, or has died without cleaning up.
            if (description.has_value() && isProcessGone (description->processId))
            {
                ::unlink (descriptionFile.getFullPathName().toRawUTF8());
                ::unlink (socketFile.getFullPathName().toRawUTF8());
            }

            return std::nullopt;
        }

        // EWOULDBLOCK means that somebody holds the lock; any other failure proves nothing, so the
        // pair is not listed.
        if (errno != EWOULDBLOCK)
            return std::nullopt;

        return description;
    }

    class SocketClientBackend final : public MidiPortBackend
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return list (true); }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return list (false); }

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            const auto stem = SocketMidiPorts::getStem (identifier, true);
            if (! stem.has_value())
                return nullptr;

            auto connection = getConnection (*stem);
            if (connection == nullptr)
                return nullptr;

            auto endpoint = connection->addInput (callback);
            return std::make_unique<SocketInput> (std::move (connection), std::move (endpoint));
        }

        std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
        {
            const auto stem = SocketMidiPorts::getStem (identifier, false);
            if (! stem.has_value())
                return nullptr;

            auto connection = getConnection (*stem);
            if (connection == nullptr)
                return nullptr;

            return std::make_unique<SocketOutput> (std::move (connection));
        }

        // Reports the outcome of the last attempt to open the pair and does not try the socket, so
        // it is false before the first attempt. Input and output share a stem: a refused input
        // also marks the output as held.
        bool isHeldByAnotherProgram (const juce::String& identifier) override
        {
            const auto stem = SocketMidiPorts::getStem (identifier, true).value_or (SocketMidiPorts::getStem (identifier, false).value_or (""));
            const juce::ScopedLock sl (connectionsLock);
            return heldElsewhere.count (stem) != 0;
        }

    private:
        static juce::Array<juce::MidiDeviceInfo> list (bool inputs)
        {
            juce::Array<juce::MidiDeviceInfo> result;
            const auto folder = SocketMidiPorts::getSocketFolder();
            if (! SocketMidiPorts::isPrivateFolder (folder))
                return result;

            // The publisher's temporary file ends in .tmp, so this pattern passes it over.
            auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + SocketMidiPorts::descriptionSuffix,
                                                juce::File::FollowSymlinks::no);
            // Sorted by name because the folder search promises no order. The padded counter in
            // the stem makes this work: within one process 000002 sorts before 000010, whereas a
            // plain 10 would sort before 2.
            std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                       { return a.getFileName() < b.getFileName(); });

            for (const auto& file : files)
            {
                // Cuts at the last dot, so descriptionSuffix has to remain a single extension for
                // the stem to come out right.
                const auto stem = file.getFileNameWithoutExtension();
                if (! SocketMidiPorts::isValidStem (stem))
                    continue;

                // Listing can delete: this call removes the description and socket of a publisher
                // that has died.
                const auto description = readLiveDescription (file, folder.getChildFile (stem + SocketMidiPorts::socketSuffix));
                if (description.has_value())
                    result.add ({ inputs ? description->inputName : description->outputName, SocketMidiPorts::makeIdentifier (stem, inputs) });
            }

            return result;
        }

        /** The live connection to the pair, shared by its input and output; made when there is none. */
        std::shared_ptr<SocketConnection> getConnection (const juce::String& stem)
        {
            // Held through the connection attempt and its wait for the greeting. Otherwise two
            // simultaneous opens of one pair could each connect, and the publisher would turn the
            // second away as busy. Other opens wait meanwhile.
            const juce::ScopedLock sl (connectionsLock);

            for (auto it = connections.begin(); it != connections.end();)
                it = it->second.expired() ? connections.erase (it) : std::next (it);

            // The lookup adds an empty entry for an unknown stem; if connecting fails, the next
            // call sweeps it out as expired.
            if (auto existing = connections[stem].lock())
            {
                // A dead connection may still be held by old ports. They keep it, while the entry
                // is replaced below for new ones.
                if (existing->isAlive())
                {
                    heldElsewhere.erase (stem);
                    return existing;
                }
            }

            const auto folder = SocketMidiPorts::getSocketFolder();
            if (! SocketMidiPorts::isPrivateFolder (folder))
                return nullptr;

            bool turnedAway = false;
            auto fresh = SocketConnection::connect (folder.getChildFile (stem + SocketMidiPorts::socketSuffix), turnedAway);
            if (fresh != nullptr)
                connections[stem] = fresh;

            // Any other failure clears the mark, so a pair whose publisher has vanished is not
            // reported as held.
            if (turnedAway)
                heldElsewhere.insert (stem);
            else
                heldElsewhere.erase (stem);

            return fresh;
        }

        juce::CriticalSection connectionsLock;
        // Weak, so that the ports alone decide how long a connection lasts. A strong reference
        // here would keep the socket open after the last port closed, and the publisher would go
        // on turning other programs away.
        std::map<juce::String, std::weak_ptr<SocketConnection>> connections;

        // The pairs whose last connection attempt was turned away because another program holds them.
        std::set<juce::String> heldElsewhere;
    };
} // namespace

namespace SocketMidiPorts
{
    MidiPortBackend& getClientBackend()
    {
        // Built on the first call and shared by all callers, which is what lets an input and an
        // output opened in different places find the same connection.
        static SocketClientBackend backend;
        return backend;
    }
} // namespace SocketMidiPorts
