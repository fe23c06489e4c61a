#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/*  Whole-file reads and writes of the files the editor and the simulated unit keep (settings,
    caches, state, exports). None of them keeps state; any thread may call them.
*/

/** How writeDataFile treats the path it is given. */
enum class DataFileTarget
{
    /**
        A path that is a symbolic link is written through to the file it points to, which keeps
        its mode, and stays a link; a missing folder is created.
    */
    followLinks,

    /**
        The file is written only into its folder as it exists (none is created), as a new file
        that replaces the name; a path that is a symbolic link is refused. For a file that a
        process may write on another user's behalf, in a folder others can write to.
    */
    existingFolderNoLinks
};

/**
    Writes the whole block to the file at the given absolute path.

    The bytes go to a temporary file beside the target, which is flushed to the disk before it
    replaces the target, and the folder is flushed after, so that neither a failure nor a power
    loss ever leaves half a file (or an empty one) under the name, or loses the file that was
    there. The new file keeps the old one's permissions. On failure the result carries the
    reason and names the path.
*/
juce::Result writeDataFile (const juce::String& path, const juce::MemoryBlock& data,
                            DataFileTarget target = DataFileTarget::followLinks);

/** What readDataFile found. */
struct DataFileRead
{
    enum class Status
    {
        read,       ///< the bytes are in the block
        missing,    ///< there is no file of that name
        refused     ///< not a regular file, too large, or unreadable: reason says which
    };

    Status status = Status::refused;

    /** Why it was refused: "it is not a regular file", "it is larger than N bytes", "it could not be read". */
    juce::String reason;

    bool wasRead() const noexcept { return status == Status::read; }
};

/**
    Reads a whole file of at most maxBytes into data (emptied first).

    Only a regular file is read: the kind and size are checked on the opened descriptor (so a
    name swapped for a device, a FIFO or a link to one between a look and the open changes
    nothing), a FIFO never blocks the open, and at most maxBytes are read whatever the file
    says of its size while it is read. With followLinks false a path that is a symbolic link
    is refused.
*/
DataFileRead readDataFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, bool followLinks = true);

/**
    Reads at most the first maxBytes of a file into data (emptied first), for formats whose header
    alone tells what a file holds. The same checks as readDataFile: only a regular file is read,
    checked on the opened descriptor, and a FIFO never blocks the open; a larger file is not
    refused, only its head is read.
*/
DataFileRead readDataFileHead (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

/**
    Reads at most the first headBytes of a file into head and at most its last tailBytes into tail
    (both emptied first; in a file shorter than both they overlap), and gives its size, for formats
    whose two ends tell what a file holds without the rest being read. The same checks as
    readDataFile: only a regular file is read, checked on the opened descriptor, a FIFO never
    blocks the open, and with followLinks false a path that is a symbolic link is refused. A file
    that shrinks while it is read gives shorter blocks.
*/
DataFileRead readDataFileEnds (const juce::File& file, size_t headBytes, size_t tailBytes, juce::MemoryBlock& head,
                               juce::MemoryBlock& tail, juce::uint64& fileSize, bool followLinks = true);
