/*
 * Checks a bounded list of numbers kept most recent first: how adding reorders and shortens it,
 * and how it is written as text. Each test builds its own list, so no state carries over.
 */
#include <gtest/gtest.h>

#include "core/MostRecentPresetList.h"

namespace
{
    std::vector<int32_t> listAfterAdding (std::initializer_list<int32_t> numbers, int maximum)
    {
        MostRecentPresetList list (maximum);

        // Added in the order given, so the last number ends up first: 7, 5, 3 gives 3, 5, 7, and
        // another 5 gives 5, 3, 7.
        for (auto number : numbers)
            list.add (number);

        return list.getNumbers();
    }
} // namespace

TEST (MostRecentPresetList, addingPutsTheNumberFirstDropsItsCopiesAndKeepsTheMaximum)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int32_t> added;
        int maximum;
        std::vector<int32_t> expected;
    };

    const Case cases[] = {
        { "a number already listed moves to the front", { 7, 5, 3, 5 }, 10, { 5, 3, 7 } },
        { "an eleventh number drops the oldest", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 10, { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 } },
        { "a maximum of 0 keeps one", { 4, 9 }, 0, { 9 } },
        { "a negative maximum keeps one", { 4, 9 }, -3, { 9 } },
        { "the same number twice is one entry", { 12, 12 }, 10, { 12 } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        EXPECT_EQ (listAfterAdding (testCase.added, testCase.maximum), testCase.expected);
    }
}

TEST (MostRecentPresetList, theStoredTextIsEachNumberMostRecentFirstFollowedByAComma)
{
    MostRecentPresetList list;
    EXPECT_EQ (list.toSettingsText(), "");

    list.add (-1);
    list.add (7);
    list.add (12);
    EXPECT_EQ (list.toSettingsText(), "12,7,-1,");

    // With room for two, the trim drops the oldest entry, -1.
    list.setMaximumCount (2);
    list.trimToMaximum();
    EXPECT_EQ (list.toSettingsText(), "12,7,");
    EXPECT_EQ (list.getNumber (1), 7);
    // Two entries remain, so index 2 is past the end and yields 0 instead of failing.
    EXPECT_EQ (list.getNumber (2), 0);

    list.clear();
    EXPECT_EQ (list.size(), 0);
}
