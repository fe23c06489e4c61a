#pragma once

#include <juce_core/juce_core.h>

/**
    The presets the player saved as snapshot files in this session, newest last: a label and the
    file's full path each. Empty at start; "Clear Snapshot List" empties it.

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

    void add (const juce::String& label, const juce::String& filePath) { entries.add ({ label, filePath }); }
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
