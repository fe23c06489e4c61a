#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    The pending edits of one tab of the preset and cab manager: one entry per slot of the unit, with
    the marks of the edit, the name the slot will carry and the data that SAVE will write (the unit's
    SysEx messages of a preset, the decoded image of a cabinet).

    Nothing here touches the unit: the window marks entries while the user edits, collects the marked
    slots for the write job and clears the marks of the slots the job has written.

    Editing runs on the message thread without a lock; readers that may meet an edit take getLock()
    (getMarkedSlots takes it around each entry).
*/
class SlotArray
{
public:
    /** Marks of an entry's flags; any non-zero flags mark the slot for SAVE. */
    enum Flags : uint32_t
    {
        cleared = 1,
        replaced = 2,
        renamed = 4,
        ampReset = 16   ///< the slot's preset is in a "Reset Amp Blocks" job (cleared when the job ends)
    };

    /** One slot: its marks, name, the colour tag its list cell shows, and its data. */
    struct Entry
    {
        uint32_t flags = 0;
        juce::String name;
        uint8_t attrFlag = 0;
        uint32_t attrValue = 0;
        juce::MemoryBlock data;

        /** Back to an untouched, empty entry. */
        void reset();
    };

    SlotArray() = default;

    /**
        Sets the tab and makes the array count slots. A new count drops every entry and makes count
        untouched ones; the same count keeps the entries with their marks (a refresh of the tab's
        names must never throw away edits the user has not saved).
    */
    void resize (int newKind, int newCount);

    int getKind() const noexcept { return kind; }
    int size() const noexcept { return count; }

    /** The entry of a slot, or nullptr outside the array. */
    Entry* getEntry (int index) noexcept;
    const Entry* getEntry (int index) const noexcept;

    /**
        Copies every field of source into the slot, then marks it replaced unless it is marked cleared.
        False outside the array.
    */
    bool setEntry (int index, const Entry& source);

    /** Empties the slot and marks it cleared (flags exactly 1); nothing outside the array. */
    void clearEntry (int index);

    /** Appends, in slot order, every slot whose flags are non-zero. */
    void getMarkedSlots (juce::Array<int>& out) const;

    /** Whether any slot carries a mark. */
    bool hasMarkedSlots() const;

    /** The name order of "Alphabetize": natural, case-insensitive, "<EMPTY>" and "EMPTY" after every name. */
    static int compareNames (const Entry& a, const Entry& b);

    /** Whether the slot holds exactly one impulse response whose type byte (31 of its image) is 0xA0. */
    bool isCabTypeA0 (int index) const;

    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    int kind = 0;
    int count = 0;
    mutable juce::CriticalSection lock;
    juce::OwnedArray<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotArray)
};
