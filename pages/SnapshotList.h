#pragma once

#include <juce_core/juce_core.h>

/**
    The presets the player saved as snapshot files in this session, newest first: a label (the
    file's name without its extension) and the file's full path each. Empty at start; the control
    bar puts each new snapshot in front, "Clear Snapshot List" empties it. Not stored on disk.

    The singleton container owns the program's one list. Message thread only.
*/
class SnapshotList
{
public:
    struct Entry
    {
        juce::String label;
        juce::String filePath;
    };

    SnapshotList() = default;

    /** Puts a snapshot in front of the others. */
    void insertNewest (const juce::String& label, const juce::String& filePath) { entries.insert (0, { label, filePath }); }

    void clear() { entries.clearQuick(); }

    /** Removes the entry at the index (those after it move up); nothing for an index out of range. */
    void remove (int index) { entries.remove (index); }
    int size() const noexcept { return entries.size(); }

    /** The entry at the index; an empty entry for an index out of range. */
    Entry getEntry (int index) const { return entries[index]; }

private:
    juce::Array<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotList)
};
