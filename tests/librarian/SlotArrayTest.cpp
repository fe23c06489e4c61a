/*
 * Checks the table of slots that holds a user's pending edits: how resizing keeps or drops them,
 * how setting and clearing change an entry's flags, and which slots then count as marked. An entry
 * with flags 0 is untouched, and any other value marks it. The remaining tests cover the name
 * order used for sorting and the cabinet type query.
 */
#include "librarian/SlotArray.h"

#include <gtest/gtest.h>

namespace
{
    // The attribute fields and the data get values other than zero, so a field that was not copied
    // shows up in a comparison.
    SlotArray::Entry makeEntry (uint32_t flags, const juce::String& name, uint8_t fill = 7)
    {
        SlotArray::Entry entry;
        entry.flags = flags;
        entry.name = name;
        entry.attrFlag = 1;
        entry.attrValue = 0xFF112233;
        entry.data.setSize (16);
        entry.data.fillWith (fill);
        return entry;
    }
} // namespace

TEST (SlotArray, aResizeToANewCountMakesUntouchedEntriesAndTheSameCountKeepsTheEdits)
{
    SlotArray slots;
    EXPECT_EQ (slots.size(), 0);
    slots.resize (1, 4);
    EXPECT_EQ (slots.getKind(), 1);
    ASSERT_EQ (slots.size(), 4);
    // Valid indices run from 0 to size - 1; beyond either end the result is nullptr.
    EXPECT_EQ (slots.getEntry (4), nullptr);
    EXPECT_EQ (slots.getEntry (-1), nullptr);

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE (slots.getEntry (i), nullptr);
        EXPECT_EQ (slots.getEntry (i)->flags, 0u);
    }

    ASSERT_TRUE (slots.setEntry (2, makeEntry (0, "Lead")));

    // A refresh of the tab (same count) must not throw the user's edit away.
    slots.resize (1, 4);
    EXPECT_EQ (slots.getEntry (2)->flags, (uint32_t) SlotArray::replaced);
    EXPECT_EQ (slots.getEntry (2)->name, "Lead");

    slots.resize (0, 0);
    EXPECT_EQ (slots.size(), 0);
    EXPECT_FALSE (slots.hasMarkedSlots());
}

TEST (SlotArray, setEntryCopiesEveryFieldAndMarksReplacedUnlessCleared)
{
    struct Case { uint32_t given, expected; };
    // Bit 1 is the cleared mark and bit 2 the replaced mark. Replaced is added only where cleared
    // is not set, and other bits stay: 4 becomes 4 | 2 = 6, while 5 holds the cleared bit and
    // stays 5.
    const Case cases[] = { { 0, 2 }, { 1, 1 }, { 4, 6 }, { 5, 5 }, { 2, 2 } };

    for (const auto& c : cases)
    {
        SlotArray slots;
        slots.resize (0, 3);
        const auto source = makeEntry (c.given, "Crunch", 9);
        ASSERT_TRUE (slots.setEntry (1, source));
        const auto* entry = slots.getEntry (1);
        EXPECT_EQ (entry->flags, c.expected) << c.given;
        EXPECT_EQ (entry->name, "Crunch");
        EXPECT_EQ (entry->attrFlag, 1);
        EXPECT_EQ (entry->attrValue, 0xFF112233u);
        EXPECT_EQ (entry->data, source.data);
        EXPECT_FALSE (slots.setEntry (3, source));
        EXPECT_FALSE (slots.setEntry (-1, source));
    }
}

TEST (SlotArray, clearEntryLeavesExactlyTheClearedMark)
{
    SlotArray slots;
    slots.resize (0, 2);
    // Flag 4 is stored as 6. Clearing must remove both of its bits and not merely add the cleared
    // one.
    slots.setEntry (0, makeEntry (4, "Clean"));
    slots.clearEntry (0);
    slots.clearEntry (7); // outside: nothing

    const auto* entry = slots.getEntry (0);
    EXPECT_EQ (entry->flags, (uint32_t) SlotArray::cleared);
    EXPECT_TRUE (entry->name.isEmpty());
    EXPECT_TRUE (entry->data.isEmpty());
    EXPECT_EQ (entry->attrFlag, 0);
}

TEST (SlotArray, getMarkedSlotsAppendsTheMarkedIndicesInOrder)
{
    SlotArray slots;
    slots.resize (0, 6);
    // Starts with a foreign value to show that the indices are appended and the array is not
    // emptied first.
    juce::Array<int> marked { 99 };
    slots.getMarkedSlots (marked);
    EXPECT_EQ (marked, juce::Array<int> ({ 99 }));

    slots.clearEntry (4);
    slots.setEntry (1, makeEntry (0, "A"));
    slots.getEntry (5)->flags = 8; // the window's own marks count too
    slots.getMarkedSlots (marked);
    // The order is by index and not by time of marking: slot 4 was marked before slot 1.
    EXPECT_EQ (marked, juce::Array<int> ({ 99, 1, 4, 5 }));
    EXPECT_TRUE (slots.hasMarkedSlots());
}

TEST (SlotArray, compareNamesPutsEmptySlotsLastAndComparesNaturally)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        { "<EMPTY>", "EMPTY", 0 },
        { "Lead 10", "Lead 9", 1 },
        { "Lead 9", "Lead 10", -1 },
        { "<EMPTY>", "Zed", 1 },
        { "Zed", "EMPTY", -1 },
        { "alpha", "Beta", -1 },
        { "Same", "Same", 0 },
    };

    for (const auto& c : cases)
    {
        SlotArray::Entry a, b;
        a.name = c.a;
        b.name = c.b;
        const auto result = SlotArray::compareNames (a, b);
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST (SlotArray, isCabTypeA0IsFalseForAnythingButOneCabinet)
{
    SlotArray slots;
    slots.resize (1, 2);
    EXPECT_FALSE (slots.isCabTypeA0 (0));
    // Slot 5 is outside the two slots and gives false, the same as an untouched one.
    EXPECT_FALSE (slots.isCabTypeA0 (5));

    // A preset's messages are no cabinet.
    auto entry = makeEntry (0, "x");
    const uint8_t presetHeader[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 };
    entry.data.replaceAll (presetHeader, sizeof (presetHeader));
    slots.setEntry (0, entry);
    EXPECT_FALSE (slots.isCabTypeA0 (0));
}
