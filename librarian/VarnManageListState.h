#pragma once

#include <juce_core/juce_core.h>

/**
    What the preset and cab manager keeps of one of its four lists (presets, factory cabs, user
    cabs, profiles): the list's entries and selection, under the list's own lock, and for the two
    cab lists the blank image that a cleared slot is written with.

    Owned by the manager window; the window's worker thread and the message thread share it under
    its lock.
*/
struct VarnManageListState
{
    VarnManageListState() = default;

    juce::CriticalSection lock;

    /** The entries' names in list order; empty until the list is read. */
    juce::StringArray itemNames;

    /** The selected entry; -1 for none. */
    int selectedIndex = -1;

    /** The image a cleared slot is written with; empty for the lists without one. */
    juce::MemoryBlock blankEntryImage;

    JUCE_DECLARE_NON_COPYABLE (VarnManageListState)
};
