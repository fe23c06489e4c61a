/*
 * Checks the command key tables that give menu items their shortcut text. The first test walks
 * each listed table row by row up to its end mark and looks for repeated ids and for keys that do
 * not convert. The second looks texts up by table and command id and compares them with what JUCE
 * writes for the same key press. The tables are only read, so the tests share no changing state.
 */
#include "core/KeyShortcutTables.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Expected texts come from JUCE rather than from literals, so they follow the platform's own
    // names and symbols for keys.
    juce::String textOf (const juce::KeyPress& key) { return key.getTextDescriptionWithIcons(); }

    // Counts the rows ahead of the first one with command id 0, which is the end mark and is not
    // counted itself. A table without that row would be read past its end.
    int countRecords (const CommandKeyRecord* table)
    {
        int count = 0;

        while (table[count].commandId != 0)
            ++count;

        return count;
    }
} // namespace

TEST (KeyShortcutTables, eachTableHoldsEveryCommandOnceBeforeItsEnd)
{
    for (const auto& [table, expected] : { std::pair { KeyShortcutTables::browserMenuKeys, 48 },
                                           std::pair { KeyShortcutTables::librarianListKeys, 10 } })
    {
        // Stops the test on a wrong count, because the loop below indexes rows up to the expected
        // number.
        ASSERT_EQ (countRecords (table), expected);
        std::set<int32_t> ids;

        for (int i = 0; i < expected; ++i)
        {
            // The second part of what insert returns is false for an id already in the set, so a
            // repeated command fails here.
            EXPECT_TRUE (ids.insert (table[i].commandId).second) << table[i].commandId;
            EXPECT_TRUE (KeyShortcutTables::toKeyPress (table[i]).has_value()) << table[i].commandId;
        }
    }
}

TEST (KeyShortcutTables, menuItemsShowTheirOwnEntryAndItemsWithoutOneShowNothing)
{
    // Ctrl on Linux and Windows, Command on the Mac.
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // An empty expected text means that the item shows no shortcut.
    const struct
    {
        const CommandKeyRecord* table;
        int commandId;
        juce::String expected;
    } cases[] = {
        // The browser pane's popup: favourites have keys, the other items none.
        { KeyShortcutTables::browserMenuKeys, 2207, textOf (juce::KeyPress ('F')) },
        { KeyShortcutTables::browserMenuKeys, 2208, textOf (juce::KeyPress ('U')) },
        { KeyShortcutTables::browserMenuKeys, 2209, textOf (juce::KeyPress (' ')) },
        { KeyShortcutTables::browserMenuKeys, 2213, {} },
        { KeyShortcutTables::browserMenuKeys, 2215, {} },
        { KeyShortcutTables::browserMenuKeys, 2224, {} },
        // Overlaps are each item's own.
        { KeyShortcutTables::browserMenuKeys, 1123, textOf (juce::KeyPress (juce::KeyPress::pageUpKey, command, 0)) },
        { KeyShortcutTables::browserMenuKeys, 1219, textOf (juce::KeyPress (juce::KeyPress::pageUpKey)) },
        { KeyShortcutTables::browserMenuKeys, 1124, textOf (juce::KeyPress (juce::KeyPress::pageDownKey, command, 0)) },
        { KeyShortcutTables::browserMenuKeys, 1218, textOf (juce::KeyPress (juce::KeyPress::pageDownKey)) },
        { KeyShortcutTables::browserMenuKeys, 1206, textOf (juce::KeyPress (' ')) },
        { KeyShortcutTables::browserMenuKeys, 1215, textOf (juce::KeyPress (' ', shift, 0)) },
        { KeyShortcutTables::browserMenuKeys, 1214, textOf (juce::KeyPress (' ', juce::ModifierKeys (command | shift), 0)) },
        { KeyShortcutTables::browserMenuKeys, 1700, textOf (juce::KeyPress ('B', command, 0)) },
        { KeyShortcutTables::browserMenuKeys, 2200, textOf (juce::KeyPress ('B', command, 0)) },
        { KeyShortcutTables::browserMenuKeys, 1104, textOf (juce::KeyPress (juce::KeyPress::F5Key)) },
        { KeyShortcutTables::browserMenuKeys, 1006, textOf (juce::KeyPress ('A', juce::ModifierKeys (command | shift | juce::ModifierKeys::altModifier), 0)) },
        // The manager's list popups.
        { KeyShortcutTables::librarianListKeys, 2106, textOf (juce::KeyPress (juce::KeyPress::returnKey)) },
        { KeyShortcutTables::librarianListKeys, 2102, textOf (juce::KeyPress (juce::KeyPress::backspaceKey)) },
        { KeyShortcutTables::librarianListKeys, 2101, textOf (juce::KeyPress (juce::KeyPress::F2Key)) },
        { KeyShortcutTables::librarianListKeys, 2108, textOf (juce::KeyPress ('E', command, 0)) },
        { KeyShortcutTables::librarianListKeys, 2538, {} },
        { KeyShortcutTables::librarianListKeys, 2539, {} },
        { KeyShortcutTables::librarianListKeys, 2540, {} },
        { KeyShortcutTables::librarianListKeys, 2541, {} },
        { nullptr, 2105, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KeyShortcutTables::getShortcutText (c.table, c.commandId), c.expected) << c.commandId;

    // Guards the comparisons above: they would also pass if JUCE's description and the looked-up
    // text were both empty.
    EXPECT_NE (KeyShortcutTables::getShortcutText (KeyShortcutTables::librarianListKeys, 2106), juce::String());
}
