#include "core/SingleInstanceLock.h"

#include "core/UserFolders.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstdlib>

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
    startTimer (noticePollMs);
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
    startTimer (noticePollMs);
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
    stopTimer();
    holder.reset();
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
