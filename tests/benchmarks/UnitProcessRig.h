#pragma once

#include "comm/MidiPortLayer.h"
#include "comm/VirtualMidiPorts.h"
#include "sim/SimulatedControlSocket.h"
#include "support/MessageLoop.h"
#include "support/SimulatorProcess.h"
#include "support/TempUserFolders.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

/*  What the benchmarks that talk to the unit share: ostra-sim started as a process of its own (a
    player's unit is a device of its own), and two round trips of this machine measured in the same
    run, which the request benchmarks are set beside: the raw echo (the limit: a plain socket pair
    and a forked peer, nothing of this program between them) and the port layer's own ping-pong.
*/
namespace UnitProcess
{
    /** Points this process's user folders at folders and starts ostra-sim there; the failure's text, or null once it answers. */
    inline const char* startBeside (SimulatorProcess& unit, const TempUserFolders& folders)
    {
        const auto simulator = SimulatorProcess::find();

        if (! simulator.existsAsFile())
            return "no ostra-sim in the build folder";

        ::setenv ("OSTRA_USER_ROOT", folders.getRoot().getFullPathName().toRawUTF8(), 1);
        MidiPortLayer::setSystemPortsEnabled (false);

        if (! unit.process.start (juce::StringArray { simulator.getFullPathName() }, 0)
            || ! runMessageLoopUntil ([] { return SimulatedControlSocket::sendCommand (SimulatedControlSocket::defaultName, "status", 500).has_value(); }, 10000))
            return "ostra-sim did not start";

        return nullptr;
    }

    /**
        The raw echo, the round trip no request can beat: the mean time in microseconds of one 20-byte
        datagram written on a plain SOCK_SEQPACKET socket pair and read back once a forked peer has
        echoed it, over count round trips (one thread on each side, blocking calls, nothing else); -1
        when it could not be measured.
    */
    inline double measureRawEchoMicros (int count = 20000)
    {
        int ends[2] = { -1, -1 };

        if (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            return -1.0;

        const auto peer = ::fork();

        if (peer == 0)
        {
            // Only what is safe in the child of a threaded process: read, write, leave.
            ::close (ends[0]);
            char buffer[64];

            for (;;)
            {
                const auto got = ::recv (ends[1], buffer, sizeof (buffer), 0);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0 || ::send (ends[1], buffer, (size_t) got, MSG_NOSIGNAL) != got)
                    ::_exit (0);
            }
        }

        ::close (ends[1]);
        double micros = -1.0;

        if (peer > 0)
        {
            const uint8_t bytes[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x01, 0x02, 0x03, 0x04, 0x05,
                                      0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xF7 };
            uint8_t echo[64];
            const auto startedAt = juce::Time::getMillisecondCounterHiRes();
            int done = 0;

            for (; done < count; ++done)
            {
                if (::send (ends[0], bytes, sizeof (bytes), MSG_NOSIGNAL) != (ssize_t) sizeof (bytes))
                    break;

                auto got = ::recv (ends[0], echo, sizeof (echo), 0);

                while (got < 0 && errno == EINTR)
                    got = ::recv (ends[0], echo, sizeof (echo), 0);

                if (got != (ssize_t) sizeof (bytes))
                    break;
            }

            if (done == count)
                micros = (juce::Time::getMillisecondCounterHiRes() - startedAt) * 1000.0 / count;
        }

        // Closing our end ends the peer's loop.
        ::close (ends[0]);

        if (peer > 0)
            while (::waitpid (peer, nullptr, 0) < 0 && errno == EINTR)
            {
            }

        return micros;
    }

    /** The program's input of the ping-pong: counts what arrives and wakes the waiting sender. */
    class EchoCounter final : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
        {
            ++received;
            arrived.signal();
        }

        std::atomic<int> received { 0 };
        juce::WaitableEvent arrived;
    };

    /**
        The port layer's ping-pong: the mean time in microseconds of one 20-byte SysEx sent on a socket
        port pair and echoed back at once by its far end, over count round trips; -1 when the pair
        could not be made. Needs the user folders pointed somewhere temporary (the sockets go there).
    */
    inline double measureSocketPingPongMicros (int count = 20000)
    {
        MidiPortLayer::setSystemPortsEnabled (false);
        auto pair = VirtualMidiPorts::publishToOtherProcesses ("Ping In", "Ping Out");

        if (pair == nullptr)
            return -1.0;

        auto* far = pair.get();
        pair->setMessageHandler ([far] (const juce::MidiMessage& m) { far->sendToHost (m); });

        EchoCounter counter;
        auto input = MidiPortLayer::openInput (pair->getInputIdentifier(), counter);
        auto output = MidiPortLayer::openOutput (pair->getOutputIdentifier());
        double micros = -1.0;

        if (input != nullptr && output != nullptr)
        {
            input->start();
            const uint8_t bytes[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x01, 0x02, 0x03, 0x04, 0x05,
                                      0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xF7 };
            const juce::MidiMessage request (bytes, (int) sizeof (bytes));
            const auto startedAt = juce::Time::getMillisecondCounterHiRes();
            int done = 0;

            for (; done < count; ++done)
            {
                output->sendMessageNow (request);

                while (counter.received.load() <= done)
                    if (! counter.arrived.wait (2000))
                        break;

                if (counter.received.load() <= done)
                    break;
            }

            if (done == count)
                micros = (juce::Time::getMillisecondCounterHiRes() - startedAt) * 1000.0 / count;
        }

        input.reset();
        output.reset();
        pair->setMessageHandler (nullptr);
        return micros;
    }
} // namespace UnitProcess
