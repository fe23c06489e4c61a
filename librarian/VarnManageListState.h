#pragma once

#include "librarian/SlotArray.h"
#include "widgets/lists/PickerItem.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What the preset and cab manager keeps of one of its four tabs (presets, user cabs, DeepRes cabs,
    profiles): the rows its memory list shows, the pending edits of its slots, the pending operation
    being set up (what it works on, the slots that must first be read from the unit), the clipboard,
    the drag buffer and the image a cleared slot is written with.

    Owned by the manager window; message thread only, except the slot array, whose readers take its lock.
*/
struct VarnManageListState
{
    /** The pending-operation codes. */
    enum PendingOp : int32_t
    {
        opNone = 0,
        opCopy = 1,
        opCut = 3,
        opDropCopy = 4,
        opDropMove = 5,
        opSwap = 6,
        opExport = 7,
        opAuditionCab = 8,
        opSortByName = 9
    };

    VarnManageListState() = default;

    /** Forgets the pending operation (nothing set up, no target). */
    void resetPending()
    {
        pending = 0;
        queryList.clearQuick();
        pendingOp = opNone;
        selection.clearQuick();
        dropTarget = -1;
    }

    juce::OwnedArray<PickerItem> rows;
    juce::StringArray nameList;
    SlotArray slots;
    uint8_t refreshNames = 0;
    uint8_t pending = 0;
    juce::Array<int32_t> queryList;
    int32_t pendingOp = opNone;
    juce::Array<int32_t> selection;
    int32_t dropTarget = -1;
    juce::OwnedArray<SlotArray::Entry> clipboard;
    juce::OwnedArray<SlotArray::Entry> dragBuffer;
    juce::MemoryBlock emptyImage;

    JUCE_DECLARE_NON_COPYABLE (VarnManageListState)
};
