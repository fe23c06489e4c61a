/*
 * Cuts a range out of a list of entries, copies those that pass the text and colour tests, sorts
 * the copies by name if asked, and works out what the jump buttons say and where they lead. select
 * runs the two match tests on each entry and hands the sorting to compareNames; the jump button
 * functions work apart from it. Nothing is kept between calls, so they can come in any order.
 */
#include "librarian/PickerListFilter.h"

#include <algorithm>

namespace PickerListFilter
{
    bool matchesText (const PickerItem& item, const juce::String& searchText, bool searchNumbers)
    {
        // An empty text matches nothing here; that no search means no filtering is settled in
        // select by its searching flag.
        if (searchText.isEmpty())
            return false;

        return item.nameText.containsIgnoreCase (searchText) || (searchNumbers && item.numberText.containsIgnoreCase (searchText));
    }

    bool matchesColour (const PickerItem& item, uint32_t colour) noexcept
    {
        // Without the test for 0, a filter of 0 would match the entries whose tagColour is 0.
        return colour != 0 && item.tagColour == colour;
    }

    std::vector<PickerItem> select (const std::vector<PickerItem>& items, int first, int count, const Options& options)
    {
        std::vector<PickerItem> shown;

        if (options.filterMode != 0 && options.filterMode != 1)
            return shown;

        // Clipping keeps the indexes inside the list: with 10 items, first 8 and count 5 give 8 to
        // 10, so two entries. A negative count gives an empty range.
        const auto begin = juce::jlimit (0, (int) items.size(), first);
        const auto end = juce::jlimit (begin, (int) items.size(), begin + juce::jmax (0, count));
        const bool searching = options.searchText.isNotEmpty();
        const bool filtering = options.colourFilter != 0;
        shown.reserve ((size_t) (end - begin));

        for (int i = begin; i < end; ++i)
        {
            const auto& item = items[(size_t) i];
            const bool colourMatch = matchesColour (item, options.colourFilter);
            const bool textMatch = searching && matchesText (item, options.searchText, options.searchNumbers);

            if (options.filterMode == 1)
            {
                shown.push_back (item);

                if (colourMatch || textMatch)
                {
                    // Only the copy is coloured, replacing a name colour it brought along; either
                    // match is enough here, while leaving out below asks for both when both are
                    // set.
                    shown.back().hasNameColour = true;
                    shown.back().nameColour = juce::Colour (options.highlightColour);
                }

                continue;
            }

            bool keep = true;

            if (searching && filtering)
                keep = textMatch && colourMatch;
            else if (searching)
                keep = textMatch;
            else if (filtering)
                keep = colourMatch;

            if (keep)
                shown.push_back (item);
        }

        // Stable, so entries that compare equal, such as several empty slots, keep their list
        // order.
        if (options.sorted && shown.size() > 1)
            std::stable_sort (shown.begin(), shown.end(), [] (const PickerItem& a, const PickerItem& b) { return compareNames (a, b) < 0; });

        return shown;
    }

    int compareNames (const PickerItem& first, const PickerItem& second)
    {
        const auto sortName = [] (const juce::String& name)
        {
            const auto trimmed = name.trim();
            return trimmed == "<EMPTY>" ? juce::String() : trimmed.removeCharacters (" ");
        };

        const auto a = sortName (first.nameText);
        const auto b = sortName (second.nameText);

        // Gives 1 when only the first is empty, -1 when only the second is, and 0 when both are.
        if (a.isEmpty() || b.isEmpty())
            return (a.isEmpty() ? 1 : 0) - (b.isEmpty() ? 1 : 0);

        return a.compareNatural (b, false);
    }

    JumpButtons makeJumpButtons (int cellsWithContent, bool zeroBased)
    {
        JumpButtons buttons;
        const bool large = cellsWithContent >= 1024;
        const int step = large ? 256 : 128;

        for (int i = 0; i < 5; ++i)
        {
            // The first is the first cell, the last the last of 512 or 1024; those between start quarters.
            int target = i * step;

            // The targets come out as 0, 255, 511, 767, 1023 for the large list and 0, 128, 256,
            // 384, 511 for the small one.
            if (large && i > 0)
                target -= 1;
            else if (! large && i == 4)
                target -= 1;

            buttons.targets[(size_t) i] = target;
            buttons.labels[(size_t) i] = juce::String (target + (zeroBased ? 0 : 1)).paddedLeft ('0', 3);
        }

        return buttons;
    }

    bool countsFromZero (const std::vector<PickerItem>& items)
    {
        for (const auto& item : items)
        {
            const auto text = item.numberText.trim();
            // Cutting the digits off the end gives the length of what precedes them: "U1.000"
            // leaves "U1.", so the digits start at 3.
            const auto digits = text.substring (text.trimCharactersAtEnd ("0123456789").length());

            if (digits.isNotEmpty())
                return digits.containsOnly ("0");
        }

        return false;
    }
} // namespace PickerListFilter
