#include "core/SingleInstanceLock.h"

#include "core/UserFolders.h"

#if JUCE_LINUX
 #include <poll.h>
 #include <sys/inotify.h>
#endif

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstdlib>

#if JUCE_LINUX
/** A thread asleep on the folder's inotify events (a file written or renamed into it); each wakes the owner. */
class SingleInstanceLock::FolderWatch final : private juce::Thread
{
public:
    /** A watch of folder that calls onArrival from its thread; nullptr when the folder cannot be watched. */
    static std::unique_ptr<FolderWatch> start (const juce::File& folder, std::function<void()> onArrival)
    {
        std::unique_ptr<FolderWatch> watch (new FolderWatch (std::move (onArrival)));

        if (watch->events < 0 || ::pipe2 (watch->wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return nullptr;

        if (::inotify_add_watch (watch->events, folder.getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
            return nullptr;

        if (! watch->startThread())
            return nullptr;

        return watch;
    }

    ~FolderWatch() override
    {
        signalThreadShouldExit();

        if (wake[1] >= 0)
        {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write (wake[1], &byte, 1);
        }

        stopThread (-1);

        for (const int fd : { events, wake[0], wake[1] })
            if (fd >= 0)
                ::close (fd);
    }

private:
    explicit FolderWatch (std::function<void()> onArrivalToCall)
        : juce::Thread ("NoticeWatch"),
          onArrival (std::move (onArrivalToCall)),
          events (::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK))
    {
    }

    void run() override
    {
        alignas (inotify_event) char buffer[4096];

        while (! threadShouldExit())
        {
            pollfd entries[] = { { events, POLLIN, 0 }, { wake[0], POLLIN, 0 } };

            if (::poll (entries, 2, -1) < 0 && errno != EINTR)
                return;

            if ((entries[1].revents & POLLIN) != 0 || threadShouldExit())
                return;

            if ((entries[0].revents & POLLIN) == 0)
                continue;

            // What arrived is read from the folder itself; the events only say that something did.
            while (::read (events, buffer, sizeof (buffer)) > 0)
            {
            }

            onArrival();
        }
    }

    std::function<void()> onArrival;
    int events = -1;
    int wake[2] = { -1, -1 };
};
#else
/** No folder watch here: the timer looks. */
class SingleInstanceLock::FolderWatch
{
public:
    static std::unique_ptr<FolderWatch> start (const juce::File&, std::function<void()>) { return nullptr; }
};
#endif

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
/** An open lock file with the advisory lock on it; closing the file lets go of the lock. */
struct SingleInstanceLock::Holder
{
    explicit Holder (int fileToUse) : fd (fileToUse) {}
    ~Holder() { ::close (fd); }

    int fd;
};

bool SingleInstanceLock::acquire()
{
    if (holder != nullptr)
        return true;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    const auto path = folder.getChildFile (name + ".lock").getFullPathName();

    // No link is followed: the lock file is a regular file of this folder or nothing.
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
        return false;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    holder = std::make_unique<Holder> (fd);
    startWatching();
    return true;
}
#else
struct SingleInstanceLock::Holder
{
    explicit Holder (const juce::String& lockName) : lock (lockName) {}
    juce::InterProcessLock lock;
};

bool SingleInstanceLock::acquire()
{
    if (holder != nullptr)
        return true;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    // Elsewhere the framework's lock, named for this user's folder.
    auto candidate = std::make_unique<Holder> (name + "_" + juce::String::toHexString (folder.getFullPathName().hashCode64()));

    if (! candidate->lock.enter (0))
        return false;

    holder = std::move (candidate);
    startWatching();
    return true;
}
#endif

SingleInstanceLock::SingleInstanceLock (const juce::String& lockName, const juce::File& lockFolder)
    : name (lockName),
      folder (lockFolder)
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    folderWatch.reset();
    cancelPendingUpdate();
    stopTimer();
    holder.reset();
}

void SingleInstanceLock::startWatching()
{
    folderWatch = FolderWatch::start (folder, [this]
                                      { triggerAsyncUpdate(); });

    if (folderWatch == nullptr)
        startTimer (noticePollMs);

    // A notice left before the watch began is read as well.
    triggerAsyncUpdate();
}

bool SingleInstanceLock::isHeld() const noexcept
{
    return holder != nullptr;
}

juce::String SingleInstanceLock::noticePrefix() const
{
    return name + ".notice-";
}

bool SingleInstanceLock::sendNotice (const juce::String& text) const
{
    if (! folder.isDirectory())
        return false;

    // Each notice has a file of its own, written whole before it takes its name, so the holder
    // never reads half of one and two starts at once never overwrite each other.
    const auto unique = juce::String (juce::Time::currentTimeMillis()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto target = folder.getChildFile (noticePrefix() + unique);
    juce::TemporaryFile temporary (target);
    const auto bytes = text.toUTF8();
    const auto size = juce::jmin ((size_t) maxNoticeBytes, text.getNumBytesAsUTF8());

    {
        // A stream, not replaceWithData: an empty notice (a start without arguments) is a file too.
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen() || (size > 0 && ! out.write (bytes.getAddress(), size)))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

void SingleInstanceLock::timerCallback()
{
    readNotices();
}

void SingleInstanceLock::handleAsyncUpdate()
{
    readNotices();
}

void SingleInstanceLock::readNotices()
{
    if (holder == nullptr)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, noticePrefix() + "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        // Only regular files the size of a notice; anything else is left where it is.
        if (file.isSymbolicLink() || file.getSize() > maxNoticeBytes)
        {
            file.deleteFile();
            continue;
        }

        juce::MemoryBlock data;
        const bool read = file.loadFileAsData (data);
        file.deleteFile();

        if (read && onNotice != nullptr)
            onNotice (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));
    }
}

juce::File SingleInstanceLock::getRuntimeFolder()
{
    if (const auto root = UserFolders::getRootOverride(); root != juce::File())
        return root.getChildFile ("Runtime");

    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && juce::File::isAbsolutePath (runtime))
        if (const juce::File folder (runtime); folder.isDirectory())
            return folder.getChildFile ("Ostra-Edit");

    return UserFolders::getApplicationDataRoot().getChildFile ("Norvane").getChildFile ("Ostra-Edit").getChildFile ("Runtime");
}
