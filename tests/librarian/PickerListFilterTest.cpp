/*
 * Checks the picker's list logic on small fixed lists: filtering, highlighting, bank ranges,
 * sorting, jump buttons and the detection of numbering from zero. Most tests walk a table of
 * inputs and expected results, comparing lists as their trimmed names joined by commas. The preset
 * list at the top is shared and never changed, so the tests do not depend on their order.
 */
#include "librarian/PickerListFilter.h"

#include <gtest/gtest.h>

namespace
{
    PickerItem entry (int number, const juce::String& name, uint32_t tag = 0)
    {
        PickerItem item;
        item.id = number;
        // Padded to three digits, so entry 4 carries "004", the text that the number search looks
        // for.
        item.numberText = juce::String (number).paddedLeft ('0', 3);
        item.nameText = name;
        item.tagColour = tag;
        return item;
    }

    // Chosen to exercise the rules together: mixed case, 2 against 10, spaces around a name, two
    // kinds of empty name, and tagged beside untagged entries.
    const std::vector<PickerItem> presets { entry (0, "Clean Twin"), entry (1, "<EMPTY>"), entry (2, "Lead 10", 0xFFD7F184),
                                           entry (3, "lead 2", 0xFFD7F184), entry (4, "Crunch 120"), entry (5, "Ambient", 0xFFBEE0FB),
                                           entry (6, ""), entry (7, "  Lead 1  ") };

    // Trimming turns "  Lead 1  " into "Lead 1". An empty name stays as an empty field, which
    // shows as two commas in a row in the middle of a joined list.
    juce::StringArray namesOf (const std::vector<PickerItem>& items)
    {
        juce::StringArray names;

        for (const auto& item : items)
            names.add (item.nameText.trim());

        return names;
    }
} // namespace

TEST (PickerListFilter, searchAndColourFilterLetThroughOnlyWhatMatches)
{
    struct Case
    {
        const char* search;
        uint32_t colour;
        bool searchNumbers;
        int filterMode;
        const char* expected;
    };

    const Case cases[] = {
        { "", 0, true, 0, "Clean Twin,<EMPTY>,Lead 10,lead 2,Crunch 120,Ambient,,Lead 1" },
        { "LEAD", 0, true, 0, "Lead 10,lead 2,Lead 1" },                     // case ignored
        { "lead", 0xFFD7F184, true, 0, "Lead 10,lead 2" },                   // both must match
        { "", 0xFFBEE0FB, true, 0, "Ambient" },                              // colour alone
        { "120", 0, true, 0, "Crunch 120" },                                 // a name's digits
        { "004", 0, true, 0, "Crunch 120" },                                 // a number text, when numbers are searched
        { "004", 0, false, 0, "" },                                          // not otherwise
        { "zzz", 0, true, 0, "" },
        { "lead", 0, true, 2, "" },                                          // an unknown mode shows nothing
    };

    for (const auto& c : cases)
    {
        PickerListFilter::Options options;
        options.searchText = c.search;
        options.colourFilter = c.colour;
        options.searchNumbers = c.searchNumbers;
        options.filterMode = c.filterMode;
        // The count of 100 exceeds the eight entries, so the whole list is searched.
        EXPECT_EQ (namesOf (PickerListFilter::select (presets, 0, 100, options)).joinIntoString (","), juce::String (c.expected))
            << "search \"" << c.search << "\" colour " << std::hex << c.colour;
    }
}

TEST (PickerListFilter, highlightModeKeepsEveryEntryAndColoursTheMatches)
{
    PickerListFilter::Options options;
    options.searchText = "lead";
    options.filterMode = 1;
    options.highlightColour = 0xFFFF0000;
    const auto shown = PickerListFilter::select (presets, 0, 100, options);

    // The size shows that mode 1 drops nothing, whereas mode 0 would keep three of the eight
    // entries for this search.
    ASSERT_EQ (shown.size(), presets.size());

    for (const auto& item : shown)
    {
        // The expected match is worked out from the name alone; no number text contains "lead".
        const bool match = item.nameText.containsIgnoreCase ("lead");
        EXPECT_EQ (item.hasNameColour, match) << item.nameText;

        if (match)
        {
            EXPECT_EQ (item.nameColour.getARGB(), 0xFFFF0000u);
        }
    }
}

TEST (PickerListFilter, aBankIsItsOwnRangeOfEntries)
{
    struct Case
    {
        int first, count;
        const char* expected;
    };

    // The range is cut at the end of the list: 6 with a count of 100 gives entries 6 and 7, the
    // first of them nameless, hence the leading comma. A start at or past the end, or a count of
    // 0, gives an empty list.
    const Case cases[] = { { 0, 3, "Clean Twin,<EMPTY>,Lead 10" }, { 3, 3, "lead 2,Crunch 120,Ambient" },
                           { 6, 100, ",Lead 1" }, { 8, 4, "" }, { 20, 4, "" }, { 2, 0, "" } };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (PickerListFilter::select (presets, c.first, c.count, {})).joinIntoString (","), juce::String (c.expected))
            << c.first << "+" << c.count;
}

TEST (PickerListFilter, sortingIsNaturalIgnoresCaseAndSpacesAndPutsEmptyNamesLast)
{
    PickerListFilter::Options options;
    options.sorted = true;
    const auto names = namesOf (PickerListFilter::select (presets, 0, 100, options));

    // Cut after "Lead 10" because the two empty names compare as equal, so their order between
    // themselves is left open. The next two checks accept either order.
    EXPECT_EQ (names.joinIntoString (",").upToLastOccurrenceOf ("Lead 10", true, false), "Ambient,Clean Twin,Crunch 120,Lead 1,lead 2,Lead 10");
    EXPECT_TRUE (names[6].isEmpty() || names[6] == "<EMPTY>");
    EXPECT_TRUE (names[7].isEmpty() || names[7] == "<EMPTY>");

    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };

    const Case cases[] = { { "Lead 2", "Lead 10", -1 }, { "lead", "LEAD", 0 }, { "Big Muff", "BigMuff", 0 }, { "<EMPTY>", "Zed", 1 },
                           { "", "<EMPTY>", 0 }, { "A", "", -1 }, { "  B  ", "b", 0 } };

    for (const auto& c : cases)
    {
        const auto result = PickerListFilter::compareNames (entry (0, c.a), entry (1, c.b));
        // Reduces the result to -1, 0 or 1, so only its sign matters. The entries have numbers 0
        // and 1, so the expected zeros also show that the number does not break a tie.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST (PickerListFilter, jumpButtonsFollowTheListLengthAndTheUnitsNumbering)
{
    struct Case
    {
        int cells;
        bool zeroBased;
        const char* labels;
        std::array<int, 5> targets;
    };

    // The long set of jumps starts at 1024 entries; 1023 still gets the short one, and so does an
    // empty list. Targets are positions from 0 in both numberings, and only the labels shift:
    // target 255 reads "255" or "256".
    const Case cases[] = {
        { 1024, true, "000,255,511,767,1023", { 0, 255, 511, 767, 1023 } },
        { 3277, false, "001,256,512,768,1024", { 0, 255, 511, 767, 1023 } },
        { 1023, true, "000,128,256,384,511", { 0, 128, 256, 384, 511 } },
        { 512, false, "001,129,257,385,512", { 0, 128, 256, 384, 511 } },
        { 0, true, "000,128,256,384,511", { 0, 128, 256, 384, 511 } },
    };

    for (const auto& c : cases)
    {
        const auto jumps = PickerListFilter::makeJumpButtons (c.cells, c.zeroBased);
        juce::StringArray labels;

        for (const auto& label : jumps.labels)
            labels.add (label);

        EXPECT_EQ (labels.joinIntoString (","), juce::String (c.labels)) << c.cells;
        EXPECT_EQ (jumps.targets, c.targets) << c.cells;
    }
}

TEST (PickerListFilter, aListCountsFromZeroWhenItsFirstNumberIsZero)
{
    // An empty text is passed over in favour of the next one. The value has to be zero, not just
    // contain zeros, so "100" does not count, while in "U1.000" the 1 of the prefix does not stand
    // in the way.
    const std::pair<std::vector<const char*>, bool> cases[] = {
        { { "  000  ", "  001  " }, true },
        { { "  001  ", "  002  " }, false },
        { { "U1.0001", "U1.0002" }, false },
        { { "U1.000" }, true },
        { { "", "  000  " }, true },
        { { "", "A" }, false },
        { {}, false },
        { { "  100  " }, false },
    };

    for (const auto& [numbers, expected] : cases)
    {
        std::vector<PickerItem> items;

        for (const auto* number : numbers)
        {
            items.emplace_back();
            items.back().numberText = number;
        }

        // front() on an empty vector is undefined, so the case without numbers needs its own
        // label.
        EXPECT_EQ (PickerListFilter::countsFromZero (items), expected) << (numbers.empty() ? "(none)" : numbers.front());
    }
}
