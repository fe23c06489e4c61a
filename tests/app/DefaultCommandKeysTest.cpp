#include "app/DefaultCommandKeys.h"
#include "core/KeyShortcutTables.h"

#include <gtest/gtest.h>

#include <set>

TEST (DefaultCommandKeys, everyCommandOfBothTablesFindsItsLinuxKey)
{
    const int ctrl = juce::ModifierKeys::commandModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    const int alt = juce::ModifierKeys::altModifier;
    using K = juce::KeyPress;

    struct Case
    {
        int command;
        int key;
        int modifiers;
    };

    // Command stands for Ctrl, Control for Alt.
    const Case cases[] = {
        // Table A
        { 1000, 'S', ctrl | alt | shift },
        { 1001, 'I', ctrl | alt | shift },
        { 1002, 'X', ctrl | alt | shift },
        { 1100, K::backspaceKey, ctrl | shift },
        { 1105, K::F12Key, ctrl | shift },
        { 1108, K::F2Key, 0 },
        { 1118, 'S', ctrl },
        { 1119, 'S', ctrl | shift },
        { 1109, '1', ctrl },
        { 1110, '2', ctrl },
        { 1111, '3', ctrl },
        { 1112, '4', ctrl },
        { 1113, '5', ctrl },
        { 1114, '6', ctrl },
        { 1115, '7', ctrl },
        { 1116, '8', ctrl },
        { 1117, 'P', 0 },
        { 1122, 'G', ctrl },
        { 1123, K::pageUpKey, ctrl },
        { 1124, K::pageDownKey, ctrl },
        { 1218, K::pageDownKey, 0 },
        { 1219, K::pageUpKey, 0 },
        { 1200, 'X', ctrl },
        { 1201, 'C', ctrl },
        { 1202, 'V', ctrl },
        { 1203, K::backspaceKey, 0 },
        { 1208, 'I', ctrl },
        { 1205, 'D', ctrl },
        { 1206, ' ', 0 },
        { 1215, ' ', shift },
        { 1214, ' ', ctrl | shift },
        { 1207, 'X', 0 },
        { 1700, 'B', ctrl },
        { 1301, 'T', ctrl },
        { 1302, 'M', ctrl },
        { 1312, 'K', ctrl },
        { 1400, 'P', ctrl },
        { 1402, 'W', shift },
        { 1401, 'W', ctrl | shift },
        { 1404, K::F8Key, 0 },
        { 1500, 'G', ctrl | shift },
        { 2209, ' ', 0 },
        { 2207, 'F', 0 },
        { 2208, 'U', 0 },
        { 2200, 'B', ctrl },
        // Table B
        { 2408, 'A', 0 },
        { 2409, 'B', 0 },
        { 2410, 'C', 0 },
        { 2411, 'D', 0 },
        { 2412, 'E', 0 },
        { 2413, 'F', 0 },
        { 1209, 'U', ctrl },
        { 2515, 'L', ctrl },
        { 1303, 'M', ctrl | shift },
        { 2405, 'Q', 0 },
        { 2542, 'Z', ctrl },
        { 2543, 'Y', ctrl },
        { 2512, K::F1Key, 0 },
        { 2401, K::F2Key, ctrl },
        { 1300, K::F10Key, 0 },
    };

    ASSERT_EQ (std::size (cases), 60u);

    for (const auto& c : cases)
    {
        const auto* record = DefaultCommandKeys::findDefaultKey (c.command);
        ASSERT_NE (record, nullptr) << c.command;
        const auto key = DefaultCommandKeys::toKeyPress (*record);
        ASSERT_TRUE (key.has_value()) << c.command;
        EXPECT_EQ (key->getKeyCode(), c.key) << c.command;
        EXPECT_EQ (key->getModifiers().getRawFlags(), c.modifiers) << c.command << ": " << key->getTextDescription();
        EXPECT_EQ (key->getTextCharacter(), 0) << c.command;
    }

    // Every row of the tables is one of the cases: nothing else has a key.
    std::set<int> listed;

    for (const auto& c : cases)
        listed.insert (c.command);

    int rows = 0;

    for (const auto* table : { DefaultCommandKeys::defaultCommandKeys, DefaultCommandKeys::extraCommandKeys })
        for (auto* record = table; record->commandId != 0; ++record, ++rows)
            EXPECT_EQ (listed.count (record->commandId), 1u) << record->commandId;

    EXPECT_EQ (rows, 60);
    EXPECT_EQ (DefaultCommandKeys::defaultCommandKeys[45].commandId, 0);
    EXPECT_EQ (DefaultCommandKeys::extraCommandKeys[15].commandId, 0);
}

TEST (DefaultCommandKeys, commandsOutsideBothTablesAndTheEndRowHaveNoKey)
{
    for (const int command : { 0, 1003, 1004, 1006, 1101, 1104, 2300, -1 })
        EXPECT_EQ (DefaultCommandKeys::findDefaultKey (command), nullptr) << command;
}

TEST (DefaultCommandKeys, theLinuxKeysOfTheThreeSaveCommandsStayApart)
{
    const auto keyOf = [] (int command)
    { return *DefaultCommandKeys::toKeyPress (*DefaultCommandKeys::findDefaultKey (command)); };

    EXPECT_NE (keyOf (1000), keyOf (1119));
    EXPECT_NE (keyOf (1119), keyOf (1118));
    EXPECT_NE (keyOf (1000), keyOf (1118));
}

TEST (DefaultCommandKeys, aKeyCodeTheTranslationDoesNotKnowGivesNoKey)
{
    for (const int32_t code : { 0xF709 /* F6 */, (int) 'a', (int) '!', 0 })
        EXPECT_FALSE (DefaultCommandKeys::toKeyPress ({ 1, code, 0 }).has_value()) << code;
}

TEST (DefaultCommandKeys, theBrowserPanesTableIsTableAWithTheThreeUnnamedPresetCommandsInPlace)
{
    // The three rows only the browser pane's table holds, each with the place it has there.
    const struct
    {
        int index;
        CommandKeyRecord record;
    } browserOnly[] = {
        { 2, { 1006, 'A', 11 } },
        { 5, { 1101, 'I', 9 } },
        { 6, { 1104, 0xF708 /* F5 */, 0 } },
    };

    const auto same = [] (const CommandKeyRecord& a, const CommandKeyRecord& b)
    { return a.commandId == b.commandId && a.keyCode == b.keyCode && a.modifierFlags == b.modifierFlags; };

    const auto* browser = KeyShortcutTables::browserMenuKeys;
    const auto* tableA = DefaultCommandKeys::defaultCommandKeys;
    size_t b = 0, m = 0, extra = 0;

    for (; browser[b].commandId != 0; ++b)
    {
        if (extra < std::size (browserOnly) && browserOnly[extra].index == (int) b)
        {
            EXPECT_TRUE (same (browser[b], browserOnly[extra].record)) << "row " << b;
            ++extra;
            continue;
        }

        EXPECT_TRUE (same (browser[b], tableA[m])) << "row " << b << ": " << browser[b].commandId << " against " << tableA[m].commandId;
        ++m;
    }

    EXPECT_EQ (extra, std::size (browserOnly));
    EXPECT_EQ (b, 48u);
    EXPECT_EQ (m, 45u);
    EXPECT_EQ (tableA[m].commandId, 0);
}
