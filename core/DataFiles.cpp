#include "core/DataFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** How many symbolic links writeDataFile follows to the file it writes (the system's own limit is 40). */
    constexpr int maxSymbolicLinkHops = 40;

    /** Closes a descriptor when it goes. */
    class Descriptor
    {
    public:
        explicit Descriptor (int fd) noexcept : value (fd) {}
        ~Descriptor() { close(); }

        int get() const noexcept { return value; }
        bool isValid() const noexcept { return value >= 0; }

        /** Hands the descriptor over: it is not closed here any more. */
        int release() noexcept { return std::exchange (value, -1); }

        /** Closes it now; false when the system reports a failure (a write that did not reach the disk). */
        bool close() noexcept
        {
            if (value < 0)
                return true;

            const auto closed = ::close (value) == 0;
            value = -1;
            return closed;
        }

    private:
        int value;

        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };

    juce::Result cannotWrite (const juce::String& path, const juce::String& why)
    {
        return juce::Result::fail ("Cannot write \"" + path + "\": " + why);
    }

    juce::String systemError (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** A name for the temporary file that no other writer picks (hidden, beside the target). */
    juce::String makeTemporaryName (const juce::String& targetName)
    {
        static std::atomic<juce::uint32> counter { 0 };
        const auto unique = (juce::uint64) juce::Time::getHighResolutionTicks() ^ ((juce::uint64) ++counter << 40) ^ ((juce::uint64) ::getpid() << 20);
        return "." + targetName + ".tmp-" + juce::String::toHexString ((juce::int64) unique);
    }

    bool writeAll (int fd, const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        size_t written = 0;

        while (written < data.getSize())
        {
            const auto result = ::write (fd, bytes + written, data.getSize() - written);

            if (result < 0 && errno == EINTR)
                continue;

            if (result <= 0)
                return false;

            written += (size_t) result;
        }

        return true;
    }

    /** The file the path stands for, after following its links. */
    std::optional<juce::File> resolveLinks (const juce::File& file)
    {
        auto target = file;

        for (int hops = 0; target.isSymbolicLink(); ++hops)
        {
            if (hops == maxSymbolicLinkHops)
                return std::nullopt;

            target = target.getLinkedTarget();
        }

        return target;
    }

    /**
        Opens the file for reading when it is a regular file, with its status in info; otherwise
        fills outcome (missing, or refused with the reason) and gives an invalid descriptor. The
        kind is checked on the opened descriptor, so a name swapped for a device, a FIFO or a
        link to one between a look and the open changes nothing; with followLinks false a path
        that is a symbolic link is refused.
    */
    int openRegularFile (const juce::File& file, bool followLinks, struct stat& info, DataFileRead& outcome)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
        {
            outcome.status = DataFileRead::Status::missing;
            return -1;
        }

        // O_NONBLOCK: opening a FIFO does not wait for a writer (it is refused just after).
        Descriptor fd (::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));

        const auto refuse = [&outcome] (const juce::String& why)
        {
            outcome.status = DataFileRead::Status::refused;
            outcome.reason = why;
            return -1;
        };

        if (! fd.isValid())
        {
            if (errno == ENOENT || errno == ENOTDIR)
            {
                outcome.status = DataFileRead::Status::missing;
                return -1;
            }

            return refuse (errno == ELOOP ? "it is a symbolic link" : "it could not be read (" + systemError (errno) + ")");
        }

        if (::fstat (fd.get(), &info) != 0)
            return refuse ("it could not be read (" + systemError (errno) + ")");

        if (S_ISDIR (info.st_mode))
            return refuse ("it is a folder");

        if (! S_ISREG (info.st_mode) || info.st_size < 0)
            return refuse ("it is not a regular file");

        return fd.release();
    }

    /** Reads up to count bytes at offset into block (resized to what was read); false on a read error. */
    bool readAt (int fd, juce::uint64 offset, size_t count, juce::MemoryBlock& block)
    {
        block.setSize (count, false);
        size_t total = 0;

        while (total < count)
        {
            const auto got = ::pread (fd, static_cast<char*> (block.getData()) + total, count - total, (off_t) (offset + total));

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                block.reset();
                return false;
            }

            if (got == 0)
                break;

            total += (size_t) got;
        }

        block.setSize (total, false);
        return true;
    }
} // namespace

juce::Result writeDataFile (const juce::String& path, const juce::MemoryBlock& data, DataFileTarget mode)
{
    if (! juce::File::isAbsolutePath (path))
        return cannotWrite (path, "not a full path");

    juce::File target (path);

    if (mode == DataFileTarget::followLinks)
    {
        // A symbolic link is written through: its target gets the new contents and the link stays.
        const auto resolved = resolveLinks (target);

        if (! resolved.has_value())
            return cannotWrite (path, "too many symbolic links");

        target = *resolved;

        if (! target.getParentDirectory().isDirectory())
            target.getParentDirectory().createDirectory(); // a failure shows when the folder cannot be opened
    }

    const auto name = target.getFileName();
    const Descriptor folder (::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (name.isEmpty() || ! folder.isValid())
        return cannotWrite (path, "its folder cannot be opened (" + systemError (errno) + ")");

    struct stat existing {};
    const auto exists = ::fstatat (folder.get(), name.toRawUTF8(), &existing, AT_SYMLINK_NOFOLLOW) == 0;

    // Renaming over a folder could remove it when it is empty; never let a save do that.
    if (exists && S_ISDIR (existing.st_mode))
        return cannotWrite (path, "a folder of that name exists");

    if (exists && mode == DataFileTarget::existingFolderNoLinks && ! S_ISREG (existing.st_mode))
        return cannotWrite (path, S_ISLNK (existing.st_mode) ? "it is a symbolic link" : "it is not a regular file");

    const auto temporaryName = makeTemporaryName (name);
    Descriptor file (::openat (folder.get(), temporaryName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));

    if (! file.isValid())
        return cannotWrite (path, "the temporary file cannot be made (" + systemError (errno) + ")");

    const auto discard = [&folder, &temporaryName, &path] (const juce::String& why)
    {
        ::unlinkat (folder.get(), temporaryName.toRawUTF8(), 0);
        return cannotWrite (path, why);
    };

    // A short write (a full disk, a size limit) fails here, and the old file stays.
    if (! writeAll (file.get(), data))
        return discard ("not every byte could be written (" + systemError (errno) + ")");

    // The new file keeps the old one's permissions (the temporary file has the defaults).
    if (exists && S_ISREG (existing.st_mode))
        ::fchmod (file.get(), existing.st_mode & 07777);

    // The bytes reach the disk before the name does: after a power loss the name holds the old
    // file or the new one, never an empty one.
    if (::fsync (file.get()) != 0)
        return discard ("it could not be flushed to the disk (" + systemError (errno) + ")");

    if (! file.close())
        return discard ("not every byte could be written (" + systemError (errno) + ")");

    if (::renameat (folder.get(), temporaryName.toRawUTF8(), folder.get(), name.toRawUTF8()) != 0)
        return discard ("the new file could not replace the old one (" + systemError (errno) + ")");

    // The rename itself is kept only once the folder is on the disk. A file system that cannot
    // flush a folder (EINVAL) keeps it by other means.
    if (::fsync (folder.get()) != 0 && errno != EINVAL)
        return cannotWrite (path, "its folder could not be flushed to the disk (" + systemError (errno) + ")");

    return juce::Result::ok();
}

DataFileRead readDataFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, bool followLinks)
{
    data.reset();
    DataFileRead outcome;
    const auto refuse = [&outcome, &data] (const juce::String& why)
    {
        data.reset();
        outcome.status = DataFileRead::Status::refused;
        outcome.reason = why;
        return outcome;
    };

    struct stat info {};
    const Descriptor fd (openRegularFile (file, followLinks, info, outcome));

    if (! fd.isValid())
        return outcome;

    const auto tooLarge = "it is larger than " + juce::String ((juce::uint64) maxBytes) + " bytes";

    if ((juce::uint64) info.st_size > (juce::uint64) maxBytes)
        return refuse (tooLarge);

    // The file may grow while it is read: at most one byte past the limit is read to tell.
    const auto readLimit = maxBytes + 1;
    size_t total = 0;
    data.setSize (juce::jmin ((size_t) info.st_size + 1, readLimit), false);

    for (;;)
    {
        if (total == data.getSize())
        {
            if (total >= readLimit)
                return refuse (tooLarge);

            data.setSize (juce::jmin (readLimit, juce::jmax (total * 2, (size_t) 65536)), false);
        }

        const auto got = ::read (fd.get(), static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return refuse ("it could not be read (" + systemError (errno) + ")");

        if (got == 0)
            break;

        total += (size_t) got;
    }

    if (total > maxBytes)
        return refuse (tooLarge);

    data.setSize (total, false);
    outcome.status = DataFileRead::Status::read;
    return outcome;
}

DataFileRead readDataFileHead (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();
    DataFileRead outcome;
    struct stat info {};
    const Descriptor fd (openRegularFile (file, true, info, outcome));

    if (! fd.isValid())
        return outcome;

    data.setSize (juce::jmin ((size_t) info.st_size, maxBytes), false);
    size_t total = 0;

    while (total < data.getSize())
    {
        const auto got = ::read (fd.get(), static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            data.reset();
            outcome.reason = "it could not be read (" + systemError (errno) + ")";
            return outcome;
        }

        if (got == 0)
            break;

        total += (size_t) got;
    }

    data.setSize (total, false);
    outcome.status = DataFileRead::Status::read;
    return outcome;
}

DataFileRead readDataFileEnds (const juce::File& file, size_t headBytes, size_t tailBytes, juce::MemoryBlock& head,
                               juce::MemoryBlock& tail, juce::uint64& fileSize, bool followLinks)
{
    head.reset();
    tail.reset();
    fileSize = 0;
    DataFileRead outcome;
    struct stat info {};
    const Descriptor fd (openRegularFile (file, followLinks, info, outcome));

    if (! fd.isValid())
        return outcome;

    const auto size = (juce::uint64) info.st_size;
    const auto tailLength = (size_t) juce::jmin ((juce::uint64) tailBytes, size);

    if (! readAt (fd.get(), 0, (size_t) juce::jmin ((juce::uint64) headBytes, size), head)
        || ! readAt (fd.get(), size - tailLength, tailLength, tail))
    {
        head.reset();
        tail.reset();
        outcome.reason = "it could not be read (" + systemError (errno) + ")";
        return outcome;
    }

    fileSize = size;
    outcome.status = DataFileRead::Status::read;
    return outcome;
}
