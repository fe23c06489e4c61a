/*
 * Keeps preset numbers in a vector whose front is the newest, so trimming the tail drops the
 * oldest.
 */
#include "core/MostRecentPresetList.h"

#include <algorithm>

MostRecentPresetList::MostRecentPresetList (int maximumCountToKeep)
    : maximumCount (maximumCountToKeep)
{
}

void MostRecentPresetList::add (int32_t presetNumber)
{
    // Erasing first keeps each number unique: adding 7 to 5, 7, 9 gives 7, 5, 9.
    numbers.erase (std::remove (numbers.begin(), numbers.end(), presetNumber), numbers.end());
    numbers.insert (numbers.begin(), presetNumber);
    trimToMaximum();
}

void MostRecentPresetList::clear()
{
    numbers.clear();
}

void MostRecentPresetList::trimToMaximum()
{
    maximumCount = std::max (1, maximumCount);

    if (numbers.size() > (size_t)maximumCount)
        numbers.resize ((size_t)maximumCount);
}

int32_t MostRecentPresetList::getNumber (int index) const noexcept
{
    // A stored preset 0 also returns 0, so only size() tells it from a bad index.
    return juce::isPositiveAndBelow (index, size()) ? numbers[(size_t)index] : 0;
}

juce::String MostRecentPresetList::toSettingsText() const
{
    juce::String text;

    for (const auto number : numbers)
        text << juce::String (number) << ",";

    return text;
}
