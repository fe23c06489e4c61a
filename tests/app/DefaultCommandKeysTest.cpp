/*
 * Checks the key tables as plain data, with no window or unit: the rows of the default key tables,
 * their translation from Mac key codes and modifiers into JUCE key presses, and the labels of the
 * browser pane's menu. The editor's command list and the table rows come from two helpers, and the
 * tests hold them against each other through findDefaultKey and toKeyPress. The last test goes
 * both ways, from default keys to labels and from labels back to keys, so a key changed in one
 * table alone makes it fail.
 */
#include "app/DefaultCommandKeys.h"
#include "app/CorvaCommandTarget.h"
#include "core/KeyShortcutTables.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
    juce::Array<juce::CommandID> editorCommands()
    {
        CorvaCommandTarget target ({});
        juce::Array<juce::CommandID> commands;
        target.getAllCommands (commands);
        return commands;
    }

    // Stops at the first row with command id 0, or at the array's end if there is none. The
    // pointers lead into the table itself, so a caller can compare rows by address.
    template <size_t size>
    std::vector<const CommandKeyRecord*> rowsOf (const CommandKeyRecord (&table)[size])
    {
        std::vector<const CommandKeyRecord*> rows;

        for (size_t i = 0; i < size && table[i].commandId != 0; ++i)
            rows.push_back (&table[i]);

        return rows;
    }
} // namespace

TEST (DefaultCommandKeys, everyRowIsAKeyHereOfACommandTheEditorHasAndTheOnlyRowOfItsCommand)
{
    const auto commands = editorCommands();
    int rows = 0;

    // Generic because the tables are arrays that may differ in length. They must arrive by
    // reference, as neither std::end nor rowsOf takes a bare pointer.
    const auto check = [&] (const auto& table, const char* which)
    {
        EXPECT_EQ (std::end (table)[-1].commandId, 0) << which << " ends with its end row, in its last place";

        for (const auto* row : rowsOf (table))
        {
            SCOPED_TRACE (juce::String (which) + " " + juce::String (row->commandId));
            EXPECT_TRUE (commands.contains (row->commandId)) << "a command the editor has";
            // Compares addresses, not contents: a second row for the same command fails here even
            // if its key is identical.
            EXPECT_EQ (DefaultCommandKeys::findDefaultKey (row->commandId), row) << "no earlier row of the command hides this one";

            const auto key = DefaultCommandKeys::toKeyPress (*row);
            // A failed assertion leaves only this lambda, so the other table is still checked.
            ASSERT_TRUE (key.has_value()) << "a key on this platform";
            // JUCE lets a text character of 0 match any character when it compares key presses, so
            // the key works whatever text the keystroke carries.
            EXPECT_EQ (key->getTextCharacter(), 0);
            ++rows;
        }
    };

    check (DefaultCommandKeys::defaultCommandKeys, "table A");
    check (DefaultCommandKeys::extraCommandKeys, "table B");
    EXPECT_GT (rows, 0);
}

TEST (DefaultCommandKeys, theTranslationTakesCommandAsCtrlControlAsAltAndTheMacKeysAsTheKeysHere)
{
    using K = juce::KeyPress;
    const int ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
    constexpr int32_t command = CommandKeyRecord::commandFlag, control = CommandKeyRecord::controlFlag, shiftFlag = CommandKeyRecord::shiftFlag;

    // The function keys run on from 0xF704 for F1, so Fn is 0xF703 + n: 0xF70F is 0xF703 + 12,
    // F12.
    const struct
    {
        int32_t macKeyCode, macModifiers;
        int key, modifiers;
    } cases[] = {
        { 'S', command | control | shiftFlag, 'S', ctrl | alt | shift },
        { 'Z', command, 'Z', ctrl },
        { 'M', command | shiftFlag, 'M', ctrl | shift },
        { 'A', 0, 'A', 0 },
        { '1', command, '1', ctrl },
        { ' ', shiftFlag, ' ', shift },
        { 13, 0, K::returnKey, 0 },
        { 127, command | shiftFlag, K::backspaceKey, ctrl | shift },
        { 0xF704, 0, K::F1Key, 0 },
        { 0xF705, command, K::F2Key, ctrl },
        { 0xF708, 0, K::F5Key, 0 },
        { 0xF70B, 0, K::F8Key, 0 },
        { 0xF70D, 0, K::F10Key, 0 },
        { 0xF70F, command | shiftFlag, K::F12Key, ctrl | shift },
        { 0xF72C, command, K::pageUpKey, ctrl },
        { 0xF72D, 0, K::pageDownKey, 0 },
    };

    for (const auto& c : cases)
    {
        const auto key = DefaultCommandKeys::toKeyPress ({ 1, c.macKeyCode, c.macModifiers });
        ASSERT_TRUE (key.has_value()) << c.macKeyCode;
        EXPECT_EQ (key->getKeyCode(), c.key) << c.macKeyCode;
        // The raw flags are compared whole, so a surplus modifier fails as much as a missing one.
        EXPECT_EQ (key->getModifiers().getRawFlags(), c.modifiers) << c.macKeyCode << ": " << key->getTextDescription();
        EXPECT_EQ (key->getTextCharacter(), 0) << c.macKeyCode;
    }
}

TEST (DefaultCommandKeys, commandsOutsideBothTablesAndTheEndRowHaveNoKey)
{
    // 0 is the id of the end row, which a lookup must not return as though it were a command's
    // key.
    for (const int command : { 0, 1003, 1004, 1006, 1101, 1104, 2300, -1 })
        EXPECT_EQ (DefaultCommandKeys::findDefaultKey (command), nullptr) << command;
}

TEST (DefaultCommandKeys, theLinuxKeysOfTheThreeSaveCommandsStayApart)
{
    const auto keyOf = [] (int command)
    { return *DefaultCommandKeys::toKeyPress (*DefaultCommandKeys::findDefaultKey (command)); };

    // All three pairs are needed: two differing pairs would still let the first and last keys be
    // equal.
    EXPECT_NE (keyOf (1000), keyOf (1119));
    EXPECT_NE (keyOf (1119), keyOf (1118));
    EXPECT_NE (keyOf (1000), keyOf (1118));
}

TEST (DefaultCommandKeys, aKeyCodeTheTranslationDoesNotKnowGivesNoKey)
{
    // 0xF709 lies between the known codes for F5 and F8 and still gives no key; 'a' gives none
    // although 'A' does.
    for (const int32_t code : { 0xF709 /* F6 */, (int) 'a', (int) '!', 0 })
        EXPECT_FALSE (DefaultCommandKeys::toKeyPress ({ 1, code, 0 }).has_value()) << code;
}

TEST (DefaultCommandKeys, theBrowserPanesMenuLabelsEachItemWithTheKeyThatRunsItAndNoOtherCommand)
{
    const auto commands = editorCommands();
    // Compares the untranslated codes and flags and leaves out the command id.
    const auto same = [] (const CommandKeyRecord& a, const CommandKeyRecord& b)
    { return a.keyCode == b.keyCode && a.modifierFlags == b.modifierFlags; };

    // Every main default key labels its command there too.
    for (const auto* row : rowsOf (DefaultCommandKeys::defaultCommandKeys))
    {
        const auto* label = KeyShortcutTables::findKey (KeyShortcutTables::browserMenuKeys, row->commandId);
        ASSERT_NE (label, nullptr) << row->commandId;
        EXPECT_TRUE (same (*label, *row)) << row->commandId;
    }

    int ownRows = 0;

    for (const auto* label : rowsOf (KeyShortcutTables::browserMenuKeys))
    {
        if (const auto* key = DefaultCommandKeys::findDefaultKey (label->commandId))
        {
            EXPECT_TRUE (same (*label, *key)) << label->commandId << ": the label is the key the editor runs it by";
            continue;
        }

        // The pane's own items, which its owner carries out: their keys run no command of the editor.
        ++ownRows;
        EXPECT_FALSE (commands.contains (label->commandId)) << label->commandId;
        const auto labelKey = KeyShortcutTables::toKeyPress (*label);
        ASSERT_TRUE (labelKey.has_value()) << label->commandId;

        // Compared as translated key presses, since those are what would clash at the keyboard;
        // commands with no default key are passed over.
        for (auto id : commands)
            if (const auto* key = DefaultCommandKeys::findDefaultKey (id))
                EXPECT_NE (*DefaultCommandKeys::toKeyPress (*key), *labelKey) << label->commandId << " shares its key with " << id;
    }

    // Without a row of the pane's own, the clash check above would never have run.
    EXPECT_GT (ownRows, 0);
}
