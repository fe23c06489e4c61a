#include "pages/library/BlockLibraryFolderWalk.h"

#include "core/SafeXmlParser.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Closes a folder listing when it goes. */
    struct FolderListing
    {
        DIR* handle;

        ~FolderListing()
        {
            if (handle != nullptr)
                ::closedir (handle);
        }
    };

    bool isBlockFileName (const char* name)
    {
        const auto length = std::strlen (name);
        return length > 4 && std::strcmp (name + length - 4, ".blk") == 0;
    }
} // namespace

BlockLibraryFolderWalk::BlockLibraryFolderWalk (const juce::File& folder, int maxFiles, int maxFolders)
    : filesLeft (maxFiles), foldersLeft (maxFolders)
{
    if (folder.isDirectory())
        foldersToList.push_back (folder);
}

std::optional<juce::File> BlockLibraryFolderWalk::next()
{
    while (filesToHand.empty() && ! foldersToList.empty())
    {
        const auto folder = foldersToList.back();
        foldersToList.pop_back();
        listFolder (folder);
    }

    if (filesToHand.empty())
        return std::nullopt;

    auto file = filesToHand.back();
    filesToHand.pop_back();
    return file;
}

void BlockLibraryFolderWalk::listFolder (const juce::File& folder)
{
    // The folder is opened without following a link, and known by its device and inode from the
    // opened descriptor: a folder seen before (or one swapped for a link meanwhile) is not listed.
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (foldersSeen.empty() ? 0 : O_NOFOLLOW));

    if (fd < 0)
        return;

    struct stat info {};
    FolderListing listing { nullptr };

    if (::fstat (fd, &info) != 0 || ! foldersSeen.insert ({ (juce::uint64) info.st_dev, (juce::uint64) info.st_ino }).second
        || (listing.handle = ::fdopendir (fd)) == nullptr)
    {
        ::close (fd);
        return;
    }

    if (--foldersLeft < 0)
    {
        cutShort = true;
        return;
    }

    std::vector<juce::String> files, folders;

    while (const auto* entry = ::readdir (listing.handle))
    {
        const auto* name = entry->d_name;

        // A name that is not UTF-8 text cannot be a file name of ours (nor safely a string).
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || ! SafeXmlParser::isWellFormedUtf8 (name, std::strlen (name)))
            continue;

        struct stat child {};

        if (::fstatat (::dirfd (listing.handle), name, &child, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        if (S_ISDIR (child.st_mode))
        {
            if ((int) (folders.size() + foldersToList.size()) >= foldersLeft)
            {
                cutShort = true;
                continue;
            }

            folders.push_back (juce::String::fromUTF8 (name));
        }
        else if (S_ISREG (child.st_mode) && isBlockFileName (name))
        {
            if ((int) files.size() >= filesLeft)
            {
                cutShort = true;
                continue;
            }

            files.push_back (juce::String::fromUTF8 (name));
        }
    }

    // Handed out from the back: sorted so that the first name comes first.
    std::sort (files.begin(), files.end(), [] (const juce::String& a, const juce::String& b) { return a > b; });
    std::sort (folders.begin(), folders.end(), [] (const juce::String& a, const juce::String& b) { return a > b; });
    filesLeft -= (int) files.size();

    for (const auto& name : files)
        filesToHand.push_back (folder.getChildFile (name));

    for (const auto& name : folders)
        foldersToList.push_back (folder.getChildFile (name));
}
