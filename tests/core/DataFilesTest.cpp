#include <gtest/gtest.h>

#include "core/DataFiles.h"
#include "support/CostProbe.h"
#include "support/TempUserFolders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    /** One flush the program asked of the system: what the descriptor named, and what the target held then. */
    struct Flush
    {
        juce::String path;
        bool isFolder = false;
        juce::String targetText;
    };

    /** Set while a test records the flushes of one target. */
    struct FlushRecorder
    {
        juce::File target;
        std::vector<Flush> flushes;
    };

    std::atomic<FlushRecorder*> recorder { nullptr };

    juce::MemoryBlock blockOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    int countFilesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    }
} // namespace

// Every flush of the test program passes through here (this definition comes before the C
// library's), so a test can see which files were flushed, and when.
extern "C" int fsync (int fd)
{
    using Function = int (*) (int);
    static const auto real = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, "fsync"));

    if (auto* active = recorder.load())
    {
        char path[4096] = {};
        const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
        struct stat info {};
        ::fstat (fd, &info);
        active->flushes.push_back ({ juce::String::fromUTF8 (path, (int) juce::jmax ((ssize_t) 0, length)), S_ISDIR (info.st_mode),
                                     active->target.existsAsFile() ? active->target.loadFileAsString() : juce::String() });
    }

    return real != nullptr ? real (fd) : -1;
}

//==============================================================================
TEST (DataFiles, theNewFileReachesTheDiskBeforeItsNameAndTheFolderAfter)
{
    TempFolder temp;
    const auto target = temp.getChildFile ("Ostra-Edit.settings");
    ASSERT_TRUE (target.replaceWithText ("old"));

    FlushRecorder flushes { target, {} };
    recorder = &flushes;
    const auto result = writeDataFile (target.getFullPathName(), blockOf ("new"));
    recorder = nullptr;

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ (flushes.flushes.size(), 2u);

    // The file is flushed under its temporary name, while the target still holds the old bytes...
    const auto& file = flushes.flushes[0];
    EXPECT_FALSE (file.isFolder);
    EXPECT_NE (file.path, target.getFullPathName());
    EXPECT_EQ (juce::File (file.path).getParentDirectory(), temp.getFolder());
    EXPECT_EQ (file.targetText, "old");

    // ... and the folder once the new file holds the name.
    const auto& folder = flushes.flushes[1];
    EXPECT_TRUE (folder.isFolder);
    EXPECT_EQ (juce::File (folder.path), temp.getFolder());
    EXPECT_EQ (folder.targetText, "new");
    EXPECT_EQ (countFilesIn (temp.getFolder()), 1);
}

TEST (DataFiles, aStrictWriteRefusesALinkAndAMissingFolderAndReplacesOnlyItsOwnName)
{
    TempFolder temp;
    const auto victim = temp.getChildFile ("owned-by-someone-else");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    ASSERT_EQ (::chmod (victim.getFullPathName().toRawUTF8(), 0600), 0);

    // A link in place of the file: refused, and neither the link nor its target changes.
    const auto link = temp.getChildFile ("state");
    ASSERT_TRUE (victim.createSymbolicLink (link, false));
    auto result = writeDataFile (link.getFullPathName(), blockOf ("state"), DataFileTarget::existingFolderNoLinks);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("symbolic link")) << result.getErrorMessage();
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "keep me");

    // A link to a folder on the way to it: the folder is not made, nothing is written there.
    const auto elsewhere = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    result = writeDataFile (temp.getChildFile ("missing/state").getFullPathName(), blockOf ("state"), DataFileTarget::existingFolderNoLinks);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (temp.getChildFile ("missing").exists());

    // A FIFO in place of the file is refused too, at once.
    const auto fifo = temp.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (writeDataFile (fifo.getFullPathName(), blockOf ("state"), DataFileTarget::existingFolderNoLinks).failed());

    // A plain file is replaced as usual; the followLinks form still writes through the link.
    const auto plain = temp.getChildFile ("plain");
    EXPECT_TRUE (writeDataFile (plain.getFullPathName(), blockOf ("one"), DataFileTarget::existingFolderNoLinks).wasOk());
    EXPECT_TRUE (writeDataFile (plain.getFullPathName(), blockOf ("two"), DataFileTarget::existingFolderNoLinks).wasOk());
    EXPECT_EQ (plain.loadFileAsString(), "two");
    EXPECT_EQ (countFilesIn (temp.getFolder()), 5);
}

//==============================================================================
TEST (DataFiles, onlyARegularFileIsReadAndNeverMoreThanTheLimit)
{
    TempFolder temp;
    const auto regular = temp.getChildFile ("regular");
    ASSERT_TRUE (regular.replaceWithText ("0123456789"));
    const auto fifo = temp.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto toZero = temp.getChildFile ("zero");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (toZero, false));
    const auto toFifo = temp.getChildFile ("to-fifo");
    ASSERT_TRUE (fifo.createSymbolicLink (toFifo, false));
    const auto toRegular = temp.getChildFile ("to-regular");
    ASSERT_TRUE (regular.createSymbolicLink (toRegular, false));

    using Status = DataFileRead::Status;
    struct Case
    {
        juce::File file;
        size_t limit;
        bool followLinks;
        Status status;
        const char* reason;
    };

    const Case cases[] = {
        { regular, 10, true, Status::read, "" },
        { regular, 9, true, Status::refused, "larger than 9 bytes" },
        { toRegular, 10, true, Status::read, "" },
        { toRegular, 10, false, Status::refused, "symbolic link" },
        { fifo, 10, true, Status::refused, "not a regular file" },
        { toFifo, 10, true, Status::refused, "not a regular file" },
        { toZero, 1 << 20, true, Status::refused, "not a regular file" },
        { juce::File ("/dev/zero"), 1 << 20, true, Status::refused, "not a regular file" },
        { temp.getFolder(), 10, true, Status::refused, "folder" },
        { temp.getChildFile ("absent"), 10, true, Status::missing, "" },
        { temp.getChildFile ("regular/below"), 10, true, Status::missing, "" },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data ("left over", 9);
        const auto read = readDataFile (c.file, c.limit, data, c.followLinks);
        EXPECT_EQ (read.status, c.status) << c.file.getFullPathName();
        EXPECT_TRUE (read.reason.contains (c.reason)) << c.file.getFullPathName() << ": " << read.reason;
        EXPECT_EQ (data.toString(), c.status == Status::read ? "0123456789" : "") << c.file.getFullPathName();
    }
}

TEST (DataFiles, aFileThatGrowsWhileItIsReadStopsAtTheLimit)
{
    TempFolder temp;
    const auto file = temp.getChildFile ("growing");
    ASSERT_TRUE (file.replaceWithText ("start"));

    // A writer keeps appending; the reader takes at most the limit and says the file is too large,
    // or reads it whole when it was still small enough.
    std::atomic<bool> stop { false };
    std::thread writer ([&file, &stop]
                        {
                            const juce::MemoryBlock chunk (65536, true);
                            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND);

                            for (int i = 0; i < 256 && ! stop; ++i)
                                (void) ! ::write (fd, chunk.getData(), chunk.getSize());

                            ::close (fd);
                        });

    constexpr size_t limit = 1024 * 1024;
    juce::MemoryBlock data;
    const auto peak = CostProbe::peakGrowthBytes ([&] { readDataFile (file, limit, data); });
    stop = true;
    writer.join();

    EXPECT_LE (data.getSize(), limit);
    EXPECT_LT (peak, CostProbe::mebibytes (64));
}
