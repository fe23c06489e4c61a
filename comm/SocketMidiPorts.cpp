/*
 * Provides the low-level parts that socket-based MIDI port pairs are built on: where the sockets
 * live, how pairs are named and described, and how one message crosses a connection. The folder
 * functions settle on a per-user directory and check its type, owner and mode. Stems become
 * identifiers and are parsed back, while descriptions go to JSON and are read back as untrusted
 * text. The send and receive functions each move one whole datagram and sort errno values into a
 * few results, so a caller can tell a lost message from a lost connection. Nothing here keeps
 * state between calls; descriptors and buffers belong to the caller.
 */
#include "comm/SocketMidiPorts.h"

#include "core/UserFolders.h"
#include "comm/VirtualPortDelivery.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace SocketMidiPorts
{
    // Takes the first that applies: the root override, an absolute XDG_RUNTIME_DIR, then a folder
    // in /tmp. Publisher and client must run with the same settings, or they look in different
    // folders.
    juce::File getSocketFolder()
    {
        const auto root = UserFolders::getRootOverride();
        if (root != juce::File())
            return root.getChildFile ("runtime").getChildFile ("ostra-midi");

        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
            return juce::File (runtime).getChildFile ("ostra-midi");

        // The user id in the name gives each user a separate folder in the shared /tmp.
        return juce::File ("/tmp/ostra-midi-" + juce::String (static_cast<juce::uint64> (::getuid())));
    }

    bool isPrivateFolder (const juce::File& folder)
    {
        struct stat info
        {
        };
        // lstat does not follow links, so a link to a private folder fails the directory test
        // below.
        if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        // The mask 077 covers all group and other bits: 0700 gives 0 and passes, 0750 leaves 050
        // and is refused.
        return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    bool prepareSocketFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();

        if (! folder.getParentDirectory().createDirectory())
            return false;

        // An existing entry is no failure here, because its type and owner are checked next.
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        struct stat info
        {
        };
        if (::lstat (path.toRawUTF8(), &info) != 0)
            return false;

        // In a shared /tmp someone else may have made the folder first, or left a link there.
        if (! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
            return false;

        // Must come after the type and owner checks, since chmod follows links and would change
        // the link's target.
        if ((info.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
            return false;

        return isPrivateFolder (folder);
    }

    bool makeSocketAddress (const juce::File& socketFile, sockaddr_un& address)
    {
        const auto path = socketFile.getFullPathName();
        const auto length = std::strlen (path.toRawUTF8());

        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;

        // The path needs room for its terminating zero, which the memset has already put there.
        // With Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
        if (length == 0 || length >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.toRawUTF8(), length);
        return true;
    }

    //==============================================================================
    bool isValidStem (const juce::String& stem)
    {
        return stem.isNotEmpty() && stem.length() <= 64 && stem.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
    }

    juce::String makeIdentifier (const juce::String& stem, bool input)
    {
        return juce::String (identifierPrefix) + stem + (input ? ":in" : ":out");
    }

    // Reverses makeIdentifier for one direction: "ostra-socket:a-1:in" is 19 characters long, so
    // characters 13 to 15 give "a-1". In "ostra-socket:in" prefix and suffix share a colon; the
    // range is then empty and isValidStem refuses it.
    std::optional<juce::String> getStem (const juce::String& identifier, bool input)
    {
        const juce::String prefix (identifierPrefix);
        const juce::String suffix (input ? ":in" : ":out");

        if (! identifier.startsWith (prefix) || ! identifier.endsWith (suffix))
            return std::nullopt;

        const auto stem = identifier.substring (prefix.length(), identifier.length() - suffix.length());
        if (! isValidStem (stem))
            return std::nullopt;

        return stem;
    }

    juce::String writeDescription (const PairDescription& description)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("format", descriptionFormat);
        object->setProperty ("version", descriptionVersion);
        object->setProperty ("pid", description.processId);
        object->setProperty ("input", description.inputName);
        object->setProperty ("output", description.outputName);
        // The var takes over the reference-counted object, hence the release. The text is written
        // on a single line.
        return juce::JSON::toString (juce::var (object.release()), true);
    }

    std::optional<PairDescription> readDescription (const juce::String& text)
    {
        // Checked before parsing, so the size of the text bounds the work done below.
        if (static_cast<size_t> (text.getNumBytesAsUTF8()) > maxDescriptionSize)
            return std::nullopt;

        // The description is one flat object; refusing deep nesting keeps the parser's recursion
        // shallow. Brackets inside names count too, which only errs on the safe side.
        int depth = 0;
        for (auto c : text)
        {
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;

            if (depth > 8)
                return std::nullopt;
        }

        juce::var parsed;
        if (juce::JSON::parse (text, parsed).failed() || ! parsed.isObject())
            return std::nullopt;

        // A missing property reads as a void var, which fails the type tests below just like one
        // of the wrong type.
        const auto& format = parsed["format"];
        const auto& version = parsed["version"];
        const auto& pid = parsed["pid"];
        const auto& input = parsed["input"];
        const auto& output = parsed["output"];

        if (! format.isString() || format.toString() != descriptionFormat)
            return std::nullopt;

        if (! (version.isInt() || version.isInt64()) || static_cast<int> (version) != descriptionVersion)
            return std::nullopt;

        if (! (pid.isInt() || pid.isInt64()) || ! input.isString() || ! output.isString())
            return std::nullopt;

        PairDescription description;
        description.inputName = input.toString();
        description.outputName = output.toString();
        description.processId = static_cast<int> (pid);

        if (description.inputName.length() > maxNameLength || description.outputName.length() > maxNameLength)
            return std::nullopt;

        return description;
    }

    //==============================================================================
    ScopedFileDescriptor& ScopedFileDescriptor::operator= (ScopedFileDescriptor&& other) noexcept
    {
        // The other object gives up its descriptor before reset closes ours, so no descriptor ever
        // has two owners.
        if (this != &other)
            reset (other.release());

        return *this;
    }

    int ScopedFileDescriptor::release() noexcept
    {
        const auto old = fd;
        fd = -1;
        return old;
    }

    // Closes the held descriptor before taking the new one, so newFd must not be the one already
    // held. The default of -1 leaves the object empty, as the destructor does.
    void ScopedFileDescriptor::reset (int newFd) noexcept
    {
        if (fd >= 0)
            ::close (fd);

        fd = newFd;
    }

    bool isPeerOurUser (int socketFd)
    {
        // A second guard: the folder's mode already keeps other users away from the socket.
        ucred credentials{};
        socklen_t length = sizeof (credentials);
        // If the credentials can't be read, the peer counts as another user.
        if (::getsockopt (socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
            return false;

        return credentials.uid == ::geteuid();
    }

    void enlargeSendBuffer (int socketFd)
    {
        // A Unix datagram must fit the sender's buffer whole; the kernel caps the request at its
        // own limit, and a message that still does not fit is refused with EMSGSIZE (dropped).
        const int size = static_cast<int> (2 * VirtualPortDelivery::maxMessageSize + 65536);
        ::setsockopt (socketFd, SOL_SOCKET, SO_SNDBUF, &size, sizeof (size));
    }

    // Tries to send at once and polls only when the socket is full. The result dropped loses this
    // message alone; broken means the connection is of no more use.
    SendResult sendDatagram (int socketFd, const void* data, size_t size, int timeoutMs)
    {
        if (socketFd < 0)
            return SendResult::broken;

        // An empty datagram would look like the end of the connection to receiveDatagram, so it is
        // never sent.
        if (size == 0 || size > VirtualPortDelivery::maxMessageSize)
            return SendResult::dropped;

        // Fixed once before the loop, so interruptions and early wake-ups don't lengthen the wait:
        // with 1000 ms allowed and 300 gone, poll gets 700. A time-out of 0 makes one attempt.
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

        for (;;)
        {
            // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE, which
            // would end the process by default.
            const auto sent = ::send (socketFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent >= 0)
                return static_cast<size_t> (sent) == size ? SendResult::sent : SendResult::dropped;

            if (errno == EINTR)
                continue;

            if (errno == EMSGSIZE || errno == ENOBUFS || errno == ENOMEM)
                return SendResult::dropped;

            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return SendResult::broken;

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return SendResult::dropped;

            pollfd entry{ socketFd, POLLOUT, 0 };
            const auto ready = ::poll (&entry, 1, static_cast<int> (deadline - now));
            if (ready < 0 && errno != EINTR)
                return SendResult::broken;

            if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return SendResult::broken;
        }
    }

    // Never blocks, and size stays 0 unless the result is message. An empty buffer is reported as
    // closed.
    ReceiveResult receiveDatagram (int socketFd, std::vector<uint8_t>& buffer, size_t& size)
    {
        size = 0;
        if (socketFd < 0 || buffer.empty())
            return ReceiveResult::closed;

        // recvmsg is used because it reports in msg_flags whether the datagram was cut off.
        iovec vector{ buffer.data(), buffer.size() };
        msghdr header{};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;

        const auto received = ::recvmsg (socketFd, &header, MSG_DONTWAIT);
        if (received == 0)
            return ReceiveResult::closed;

        // An interrupted read counts as nothing, so the caller simply comes back later.
        if (received < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? ReceiveResult::nothing
                                                                               : ReceiveResult::closed;

        // Larger than the buffer: the rest of the datagram is already discarded by the kernel.
        if ((header.msg_flags & MSG_TRUNC) != 0)
            return ReceiveResult::nothing;

        size = static_cast<size_t> (received);
        return ReceiveResult::message;
    }
} // namespace SocketMidiPorts
