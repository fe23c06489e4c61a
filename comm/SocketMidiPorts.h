#pragma once

#include "comm/MidiPortLayer.h"
#include "comm/VirtualMidiPorts.h"
#include "core/WaitScale.h"

#include <cstdint>
#include <optional>
#include <vector>

struct sockaddr_un;

/**
    Port pairs published to other processes over local sockets (what the ostra-sim program
    offers the editor). Internal to the port layer; the tests use the file format to make the
    leftovers of a dead process.

    In the socket folder each pair has two files named after its stem (letters, digits and '-'):
    - "<stem>.sock", a SOCK_SEQPACKET Unix socket, listening;
    - "<stem>.pair", a small JSON description {"format", "version", "pid", "input", "output"}
      that the publisher holds an exclusive flock() on for as long as the pair is listed.
    Lists are read from the descriptions alone, without connecting: a description nobody holds
    locked is not listed, and when its process is gone both files are removed.

    One connection carries both directions of a pair. The publisher serves one program at a
    time: it accepts a connection and first sends the hello datagram; when another program is
    connected it sends the busy datagram instead and closes, and when the pair refuses it closes
    at once. After the hello, every datagram in either
    direction is one whole MIDI message of at most VirtualPortDelivery::maxMessageSize bytes.
    In a program, the input and the output of a pair share one connection.

    Identifiers read "ostra-socket:<stem>:in" and "ostra-socket:<stem>:out".
*/
namespace SocketMidiPorts
{
    inline constexpr const char* identifierPrefix = "ostra-socket:";
    inline constexpr const char* socketSuffix = ".sock";
    inline constexpr const char* descriptionSuffix = ".pair";
    inline constexpr const char* descriptionFormat = "ostra-midi-pair";
    inline constexpr int descriptionVersion = 1;
    inline constexpr size_t maxDescriptionSize = 4096;
    inline constexpr int maxNameLength = 256;

    /** The publisher's first datagram on a connection it accepts. */
    inline constexpr const char* hello = "OSTRA-MIDI/1";

    /** The publisher's only datagram to a program it turns away because another one is connected. */
    inline constexpr const char* busy = "OSTRA-MIDI/1 BUSY";

    /** How long a program waits for the hello before the port counts as refused. */
    inline constexpr int helloTimeoutMs = WaitScale::scaled (2000);

    /** How long a send waits for room in a full socket before the message is dropped. */
    inline constexpr int sendTimeoutMs = WaitScale::scaled (1000);

    /** How long a reading thread sleeps in poll() before it looks whether it should stop. */
    inline constexpr int pollIntervalMs = 250;

    //==============================================================================
    /** See VirtualMidiPorts::getSocketFolder. */
    juce::File getSocketFolder();

    /** Creates the folder with mode 0700 when missing; true when it is safe to publish in. */
    bool prepareSocketFolder (const juce::File& folder);

    /** Whether the folder is a real folder (not a link) owned by this user with no access for others. */
    bool isPrivateFolder (const juce::File& folder);

    /** Fills a socket address; false when the path does not fit. */
    bool makeSocketAddress (const juce::File& socketFile, sockaddr_un& address);

    //==============================================================================
    /** Whether text can be a pair's stem: 1 to 64 letters, digits or '-'. */
    bool isValidStem (const juce::String& stem);

    juce::String makeIdentifier (const juce::String& stem, bool input);

    /** The stem of one of our identifiers of this direction; nothing for any other text. */
    std::optional<juce::String> getStem (const juce::String& identifier, bool input);

    struct PairDescription
    {
        juce::String inputName, outputName;
        int processId = 0;
    };

    juce::String writeDescription (const PairDescription& description);

    /** Reads a description; nothing when the text is not one (wrong format, version or names). */
    std::optional<PairDescription> readDescription (const juce::String& text);

    //==============================================================================
    /** Owns a file descriptor and closes it. */
    class ScopedFileDescriptor
    {
    public:
        ScopedFileDescriptor() = default;
        explicit ScopedFileDescriptor (int fdToOwn) noexcept
            : fd (fdToOwn) {}
        ~ScopedFileDescriptor() { reset(); }

        ScopedFileDescriptor (ScopedFileDescriptor&& other) noexcept
            : fd (other.release()) {}
        ScopedFileDescriptor& operator= (ScopedFileDescriptor&& other) noexcept;

        int get() const noexcept { return fd; }
        bool isValid() const noexcept { return fd >= 0; }
        int release() noexcept;
        void reset (int newFd = -1) noexcept;

    private:
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (ScopedFileDescriptor)
    };

    /** Whether the process at the other end of a connected socket runs as this user. */
    bool isPeerOurUser (int socketFd);

    /** Lets a socket send the largest message in one datagram. */
    void enlargeSendBuffer (int socketFd);

    enum class SendResult
    {
        sent,
        dropped, // no room within the time-out, or too large: the connection still works
        broken   // the other end has gone
    };

    /** Sends one datagram on a non-blocking socket, waiting at most timeoutMs for room. */
    SendResult sendDatagram (int socketFd, const void* data, size_t size, int timeoutMs);

    enum class ReceiveResult
    {
        message,
        nothing, // nothing waiting, or a datagram too large (discarded)
        closed
    };

    /** Reads one datagram from a non-blocking socket into buffer (sized maxMessageSize by the caller). */
    ReceiveResult receiveDatagram (int socketFd, std::vector<uint8_t>& buffer, size_t& size);

    //==============================================================================
    /** Publishes a pair (see VirtualMidiPorts::publishToOtherProcesses). */
    std::unique_ptr<VirtualPortPair> publish (const juce::String& inputName, const juce::String& outputName);

    /** Lists and opens the pairs in the socket folder, ordered by stem. */
    MidiPortBackend& getClientBackend();
} // namespace SocketMidiPorts
