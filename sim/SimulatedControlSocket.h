#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

/**
    The ostra-sim program's run-time control: a local socket on which another program (a test, a
    script, "ostra-sim --send") sends text commands, one per datagram, each answered by one datagram.

    The socket is "<name>.control", a SOCK_SEQPACKET Unix socket in the folder where the unit's ports
    are published (the user's runtime folder, mode 0700). Only processes of the same user are served:
    every connection's peer is checked as the port sockets' are. A live socket of the same name is
    never taken over; the leftover of a dead process is replaced. Lines longer than maxLineLength, and
    bytes that are not UTF-8 text, are refused. At most maxClients programs are connected at once:
    a newcomer takes the place of the one quiet longest, a client quiet for idleTimeoutMs is
    disconnected, and one that does not read its answers is disconnected at once, so no client can
    keep the others waiting.

    The handler runs on the socket's own thread; it must be safe to call from there (the front panel
    is). Construction publishes, destruction withdraws and waits for the thread.
*/
class SimulatedControlSocket : private juce::Thread
{
public:
    static constexpr const char* defaultName = "ostra-sim";
    static constexpr const char* suffix = ".control";
    static constexpr int maxLineLength = 4096;
    static constexpr int maxClients = 4;

    /** A client that sends nothing for this long is disconnected. */
    static constexpr int idleTimeoutMs = 10000;

    using Handler = std::function<juce::String (const juce::String&)>;

    /** Publishes the socket; check isListening(). name: 1 to 64 letters, digits or '-'. */
    SimulatedControlSocket (const juce::String& name, Handler handlerToUse);
    ~SimulatedControlSocket() override;

    bool isListening() const noexcept { return listenerFd >= 0; }

    /** Where the socket lives. */
    static juce::File getSocketFile (const juce::String& name);

    /** Sends one command to a running ostra-sim and waits up to timeoutMs for its answer; none on failure. */
    static std::optional<juce::String> sendCommand (const juce::String& name, const juce::String& line, int timeoutMs = 3000);

private:
    struct Client
    {
        int fd;
        juce::uint32 lastActive;
    };

    void run() override;
    void accept();
    void serve (int clientFd);
    void drop (int clientFd);
    void dropIdleClients (juce::uint32 now);

    juce::String socketName;
    Handler handler;
    int listenerFd = -1;
    std::vector<Client> clients;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedControlSocket)
};
