#pragma once

#include "core/TimedHold.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class KELEffectParam;

/** One entry of an ObjectSetCnt: a block id with the value the unit last reported for it and a hold. */
struct ObjectSetEntry
{
    /** The seenValue of a new entry, and of one whose block reported nothing. */
    static constexpr uint32_t noValueSeen = 0xFFFFFFFFu;

    uint16_t id = 0;
    uint32_t value = 0;
    uint32_t seenValue = noValueSeen;
    TimedHold hold; // inactive, start 0, 3000 ms
    uint32_t extra = 0;
    juce::String name;
    juce::String text;
};

/**
    A set of entries keyed by a 16-bit block id, each with a value, the value last seen and a timed hold.

    Pages use it to ask whether the value a control shows may be refreshed from the unit: a control is
    left alone while the user's edit holds it, or, where the set tracks the unit's own change counter
    per block (BlockSetCnt), until the block reports a value other than the one last seen.

    Owned by its page; message thread only.
*/
class ObjectSetCnt
{
public:
    ObjectSetCnt();
    virtual ~ObjectSetCnt();

    /**
        Whether the entries' values decide hold expiry for the block asked about; when false each
        binding's own hold decides. True here.
    */
    virtual bool usesEntryValues (uint16_t blockId);

    /** Deletes all entries. */
    void clear();

    /** The entry of a block id, added with the creation values when there is none yet. */
    ObjectSetEntry& findOrAdd (uint16_t id);

    /** The entry of a block id, or nullptr. */
    ObjectSetEntry* find (uint16_t id) const;

    int getNumEntries() const noexcept { return entries.size(); }
    ObjectSetEntry& getEntry (int index) const { return *entries.getUnchecked (index); }

    /**
        Whether the page may refresh the control of a binding: false for no binding; true when a
        modifier is attached; otherwise, when entry values are not used, by the binding's own hold
        (ending it when it ran out), else by its block's entry: no entry or a value equal to the one
        last seen holds; a different value releases the binding's hold and answers true.
    */
    bool isHoldExpired (KELEffectParam* binding);
    bool isHoldExpired (KELEffectParam* binding, uint32_t nowMs);

    /** The same rule for a bare block id and hold (no modifier test). */
    bool isTimedHoldExpired (uint16_t id, TimedHold& hold);
    bool isTimedHoldExpired (uint16_t id, TimedHold& hold, uint32_t nowMs);

private:
    juce::OwnedArray<ObjectSetEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectSetCnt)
};
