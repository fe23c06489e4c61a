#include "comm/SocketMidiPorts.h"

#include "comm/VirtualPortDelivery.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using SocketMidiPorts::ScopedFileDescriptor;

    juce::String makeStem()
    {
        // Padded so that a process's pairs list in the order they were published.
        static std::atomic<int> counter{ 0 };
        return juce::String (static_cast<int> (::getpid())) + "-" + juce::String (++counter).paddedLeft ('0', 6) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
    }

    /**
        A pair published over a socket. One thread ("MidiSocketSrv") owns the sockets: it
        accepts the program, reads its messages for the handler, and sends what sendToHost()
        queued. withdraw() and republish() run on that thread too, and return when done.
    */
    class SocketPortPair final : public VirtualPortPair,
                                 private juce::Thread
    {
    public:
        SocketPortPair (const juce::String& inputNameToUse, const juce::String& outputNameToUse)
            : juce::Thread ("MidiSocketSrv"),
              inputName (inputNameToUse),
              outputName (outputNameToUse),
              stem (makeStem()),
              folder (SocketMidiPorts::getSocketFolder())
        {
        }

        ~SocketPortPair() override
        {
            perform ([this]
                     { unpublish(); });
            signalThreadShouldExit();
            wake();
            stopThread (-1);
            unpublish();
        }

        /** Publishes and starts the thread; false when the socket cannot be made. */
        bool start()
        {
            int pipeEnds[2] = { -1, -1 };
            if (::pipe (pipeEnds) != 0)
                return false;

            wakeRead.reset (pipeEnds[0]);
            wakeWrite.reset (pipeEnds[1]);

            for (auto fd : pipeEnds)
            {
                ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
                ::fcntl (fd, F_SETFD, FD_CLOEXEC);
            }

            if (! publish())
                return false;

            receiveBuffer.resize (VirtualPortDelivery::maxMessageSize);
            return startThread();
        }

        //==============================================================================
        void setMessageHandler (std::function<void (const juce::MidiMessage&)> newHandler) override
        {
            handler.set (std::move (newHandler));
        }

        void sendToHost (const juce::MidiMessage& message) override
        {
            const auto size = message.getRawDataSize();
            if (size <= 0 || static_cast<size_t> (size) > VirtualPortDelivery::maxMessageSize)
                return;

            // As on a cable: what is sent while nobody is connected is gone.
            if (! hasClient.load())
                return;

            {
                const juce::ScopedLock sl (queueLock);
                if (outgoing.size() >= VirtualPortDelivery::maxQueuedMessages)
                    return;

                outgoing.push_back (message);
            }

            wake();
        }

        bool isSendingToHost() const override
        {
            const juce::ScopedLock sl (queueLock);
            return sending || ! outgoing.empty();
        }

        void setRefusesToOpen (bool shouldRefuse) override { refuses = shouldRefuse; }

        void withdraw() override
        {
            perform ([this]
                     { unpublish(); });
        }
        void republish() override
        {
            perform ([this]
                     { publish(); });
        }

        juce::String getInputIdentifier() const override { return SocketMidiPorts::makeIdentifier (stem, true); }
        juce::String getOutputIdentifier() const override { return SocketMidiPorts::makeIdentifier (stem, false); }

    private:
        juce::File getSocketFile() const { return folder.getChildFile (stem + SocketMidiPorts::socketSuffix); }
        juce::File getDescriptionFile() const { return folder.getChildFile (stem + SocketMidiPorts::descriptionSuffix); }

        //==============================================================================
        // Only on the server thread (or while it is not running).

        bool publish()
        {
            if (listener.isValid())
                return true;

            if (! SocketMidiPorts::prepareSocketFolder (folder))
                return false;

            sockaddr_un address{};
            if (! SocketMidiPorts::makeSocketAddress (getSocketFile(), address))
                return false;

            // The description is written and locked under a hidden name, then renamed into place
            // once the socket listens, so that a program never lists a pair it cannot reach.
            const auto temporary = folder.getChildFile ("." + stem + SocketMidiPorts::descriptionSuffix + ".tmp");
            ::unlink (temporary.getFullPathName().toRawUTF8());

            ScopedFileDescriptor description (::open (temporary.getFullPathName().toRawUTF8(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (! description.isValid() || ::flock (description.get(), LOCK_EX | LOCK_NB) != 0)
                return false;

            const auto text = SocketMidiPorts::writeDescription ({ inputName, outputName, static_cast<int> (::getpid()) });
            const auto* bytes = text.toRawUTF8();
            const auto length = std::strlen (bytes);

            if (::write (description.get(), bytes, length) != static_cast<ssize_t> (length))
            {
                ::unlink (temporary.getFullPathName().toRawUTF8());
                return false;
            }

            // Our stem is new, so a socket file of that name is a leftover of a dead process.
            ::unlink (getSocketFile().getFullPathName().toRawUTF8());

            ScopedFileDescriptor socketFd (::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (! socketFd.isValid() || ::bind (socketFd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (socketFd.get(), 4) != 0 || ::rename (temporary.getFullPathName().toRawUTF8(), getDescriptionFile().getFullPathName().toRawUTF8()) != 0)
            {
                ::unlink (temporary.getFullPathName().toRawUTF8());
                if (socketFd.isValid())
                    ::unlink (getSocketFile().getFullPathName().toRawUTF8());

                return false;
            }

            listener = std::move (socketFd);
            descriptionLock = std::move (description);
            return true;
        }

        void unpublish()
        {
            dropClient();

            if (! listener.isValid())
                return;

            // Files go before the lock, so a program never sees a listed pair without its lock.
            ::unlink (getDescriptionFile().getFullPathName().toRawUTF8());
            ::unlink (getSocketFile().getFullPathName().toRawUTF8());
            listener.reset();
            descriptionLock.reset();
        }

        void dropClient()
        {
            hasClient = false;
            client.reset();

            const juce::ScopedLock sl (queueLock);
            outgoing.clear();
        }

        void acceptClient()
        {
            ScopedFileDescriptor incoming (::accept4 (listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (! incoming.isValid())
                return;

            if (refuses.load() || ! SocketMidiPorts::isPeerOurUser (incoming.get()))
                return;

            // A program that closes its ports and opens them again at once (the editor does, when
            // it lends them to its firmware utility) has hung up its old connection before it
            // connects anew, though this thread may not have read that far yet: what it sent
            // before is taken first, as a cable would have delivered it, and it is let back in.
            if (client.isValid() && hasClientHungUp())
                takeRestOfClosedClient();

            // One program at a time, as a unit talks to one editor: a second one is turned away
            // rather than cutting off the program already connected, and told why, so that it can
            // tell its player that the unit is held rather than gone.
            if (client.isValid())
            {
                const auto* busyText = SocketMidiPorts::busy;
                SocketMidiPorts::sendDatagram (incoming.get(), busyText, std::strlen (busyText), 0);
                return;
            }

            SocketMidiPorts::enlargeSendBuffer (incoming.get());
            client = std::move (incoming);

            // Marked connected before the hello: a program may send to us, and expect an answer,
            // as soon as it has read it.
            hasClient = true;

            const auto* helloText = SocketMidiPorts::hello;
            if (SocketMidiPorts::sendDatagram (client.get(), helloText, std::strlen (helloText), SocketMidiPorts::sendTimeoutMs) != SocketMidiPorts::SendResult::sent)
                dropClient();
        }

        SocketMidiPorts::ReceiveResult readFromClient()
        {
            size_t size = 0;
            const auto result = SocketMidiPorts::receiveDatagram (client.get(), receiveBuffer, size);

            if (result == SocketMidiPorts::ReceiveResult::closed)
            {
                dropClient();
                return result;
            }

            if (result == SocketMidiPorts::ReceiveResult::message && VirtualPortDelivery::isWholeMessage (receiveBuffer.data(), size))
                handler.call (juce::MidiMessage (receiveBuffer.data(), static_cast<int> (size)));

            return result;
        }

        /** Whether the connected program has shut its end: nothing more can come from it. */
        bool hasClientHungUp() const
        {
            pollfd entry{ client.get(), POLLRDHUP, 0 };
            return ::poll (&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        }

        /** Hands on what a program that hung up sent before it did, then lets it go. */
        void takeRestOfClosedClient()
        {
            // Once it has hung up what waits is all there is: every read takes one message, and
            // the read after the last one reports the close (which drops the client). A socket
            // that has nothing to read all the same is let go as well.
            while (client.isValid())
            {
                if (readFromClient() != SocketMidiPorts::ReceiveResult::nothing)
                    continue;

                pollfd entry{ client.get(), POLLIN, 0 };

                if (::poll (&entry, 1, 0) <= 0)
                    dropClient();
            }
        }

        void sendQueued()
        {
            for (;;)
            {
                // Move-constructed: JUCE 7.0.5's MidiMessage move assignment leaks.
                std::optional<juce::MidiMessage> next;
                {
                    const juce::ScopedLock sl (queueLock);
                    if (outgoing.empty())
                        return;

                    next.emplace (std::move (outgoing.front()));
                    outgoing.pop_front();
                    sending = true;
                }

                if (client.isValid())
                {
                    const auto result = SocketMidiPorts::sendDatagram (client.get(), next->getRawData(),
                                                                       static_cast<size_t> (next->getRawDataSize()),
                                                                       SocketMidiPorts::sendTimeoutMs);
                    if (result == SocketMidiPorts::SendResult::broken)
                        dropClient();
                }

                const juce::ScopedLock sl (queueLock);
                sending = false;
            }
        }

        void runCommands()
        {
            for (;;)
            {
                std::shared_ptr<Command> command;
                {
                    const juce::ScopedLock sl (queueLock);
                    if (commands.empty())
                        return;

                    command = commands.front();
                    commands.pop_front();
                }

                command->function();
                command->done.signal();
            }
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                runCommands();
                sendQueued();

                pollfd entries[3]{};
                nfds_t count = 0;
                entries[count++] = { wakeRead.get(), POLLIN, 0 };

                const auto listenerIndex = listener.isValid() ? count : 0;
                if (listener.isValid())
                    entries[count++] = { listener.get(), POLLIN, 0 };

                const auto clientIndex = client.isValid() ? count : 0;
                if (client.isValid())
                    entries[count++] = { client.get(), POLLIN, 0 };

                const auto ready = ::poll (entries, count, SocketMidiPorts::pollIntervalMs);
                if (ready <= 0)
                    continue;

                if ((entries[0].revents & POLLIN) != 0)
                {
                    char drain[64];
                    while (::read (wakeRead.get(), drain, sizeof (drain)) > 0)
                    {
                    }
                }

                if (clientIndex != 0 && entries[clientIndex].revents != 0)
                    readFromClient();

                if (listenerIndex != 0 && (entries[listenerIndex].revents & POLLIN) != 0)
                    acceptClient();
            }
        }

        //==============================================================================
        struct Command
        {
            std::function<void()> function;
            juce::WaitableEvent done;
        };

        /** Runs a change of the sockets on the server thread and waits for it. */
        void perform (std::function<void()> function)
        {
            if (! isThreadRunning() || juce::Thread::getCurrentThread() == this)
            {
                function();
                return;
            }

            auto command = std::make_shared<Command>();
            command->function = std::move (function);
            {
                const juce::ScopedLock sl (queueLock);
                commands.push_back (command);
            }

            wake();
            command->done.wait (-1);
        }

        void wake()
        {
            const char byte = 1;
            // A full pipe already holds a wake-up.
            [[maybe_unused]] const auto written = ::write (wakeWrite.get(), &byte, 1);
        }

        const juce::String inputName, outputName, stem;
        const juce::File folder;

        ScopedFileDescriptor wakeRead, wakeWrite, listener, descriptionLock, client;
        std::atomic<bool> hasClient{ false }, refuses{ false };
        MidiMessageHandlerSlot handler;
        std::vector<uint8_t> receiveBuffer;

        juce::CriticalSection queueLock;
        std::deque<juce::MidiMessage> outgoing;
        bool sending = false;
        std::deque<std::shared_ptr<Command>> commands;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SocketPortPair)
    };
} // namespace

namespace SocketMidiPorts
{
    std::unique_ptr<VirtualPortPair> publish (const juce::String& inputName, const juce::String& outputName)
    {
        auto pair = std::make_unique<SocketPortPair> (inputName, outputName);
        if (! pair->start())
            return nullptr;

        return pair;
    }
} // namespace SocketMidiPorts
