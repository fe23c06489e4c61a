#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    The recently loaded preset numbers, most recent first, at most a maximum count of them.

    The device manager owns one (maximum 10) and adds each preset the unit changes to; the
    recent-preset menu reads it. It is kept in the settings as the text toSettingsText() makes
    (key PRESET_MRU).

    Message thread only.
*/
class MostRecentPresetList
{
public:
    /** An empty list keeping at most the given count; a count below 1 is taken as 1 when numbers are added. */
    explicit MostRecentPresetList (int maximumCountToKeep = 10);

    virtual ~MostRecentPresetList() = default;

    /**
        Puts the number first, removing every earlier copy of it, then drops the oldest numbers
        beyond the maximum (which is raised to 1 when it is below).
    */
    void add (int32_t presetNumber);

    /** Empties the list. */
    void clear();

    /** Drops the oldest numbers beyond the maximum (raised to 1 when it is below). */
    void trimToMaximum();

    /** The number of entries. */
    int size() const noexcept { return (int)numbers.size(); }

    /** The entry at the index (0 is the most recent), or 0 when the index is out of range. */
    int32_t getNumber (int index) const noexcept;

    /** All entries, the most recent first. */
    const std::vector<int32_t>& getNumbers() const noexcept { return numbers; }

    int getMaximumCount() const noexcept { return maximumCount; }

    /** Changes the maximum; the entries are cut to it at the next add() or trimToMaximum(). */
    void setMaximumCount (int newMaximumCount) noexcept { maximumCount = newMaximumCount; }

    /**
        The stored form: each number in decimal, the most recent first, each followed by ","
        ("12,7,"; an empty list gives an empty text).
    */
    juce::String toSettingsText() const;

private:
    std::vector<int32_t> numbers;
    int maximumCount;

    JUCE_LEAK_DETECTOR (MostRecentPresetList)
};
