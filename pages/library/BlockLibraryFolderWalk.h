#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

/**
    The block library's walk of its folder: every ".blk" file below it, one at a time.

    Each real folder is walked once and the walk never leaves the library: symbolic links (to
    files or folders) are not followed, a folder reached twice (a bind mount) is walked once, and
    only regular files are handed out, so no FIFO or device is ever opened. The walk hands out at
    most maxFiles files and lists at most maxFolders folders, so a library of any shape costs time
    and memory in proportion to what is read. Files come folder by folder, each folder's in name
    order.

    Owned by the library manager; one thread at a time.
*/
class BlockLibraryFolderWalk
{
public:
    /** Starts a walk of the folder (nothing when it is not a folder). */
    BlockLibraryFolderWalk (const juce::File& folder, int maxFiles, int maxFolders);

    /** The next file, or none when the walk has ended. */
    std::optional<juce::File> next();

    /** Whether files or folders beyond the limits were left out. */
    bool wasCutShort() const noexcept { return cutShort; }

private:
    void listFolder (const juce::File& folder);

    std::vector<juce::File> foldersToList;
    std::vector<juce::File> filesToHand;
    std::set<std::pair<juce::uint64, juce::uint64>> foldersSeen;
    int filesLeft;
    int foldersLeft;
    bool cutShort = false;

    JUCE_DECLARE_NON_COPYABLE (BlockLibraryFolderWalk)
};
