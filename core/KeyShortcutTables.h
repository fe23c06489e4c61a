#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

/**
    One default key shortcut of a command, as the unit's editor has always listed them: macOS key
    codes (a character code for letters, digits and the space bar, 127 for backspace, 0xF704 for F1
    and so on) with modifier flags 1 shift, 2 control, 8 command. A table of them ends with a record
    whose command is 0.

    On Linux one translation (KeyShortcutTables::toKeyPress) gives the keys: the character codes
    stand as they are, return, backspace and the function and page keys become JUCE's key codes,
    command becomes JUCE's command modifier (Ctrl) and control becomes Alt, so that the two stay
    different keys.
*/
struct CommandKeyRecord
{
    int32_t commandId;     ///< 0 ends a table
    int32_t keyCode;       ///< the macOS key code
    int32_t modifierFlags; ///< 1 shift, 2 control, 8 command

    static constexpr int32_t shiftFlag = 1;
    static constexpr int32_t controlFlag = 2;
    static constexpr int32_t commandFlag = 8;
};

/**
    The main default key table, the key tables the preset and cab manager's context menus label
    their items from, and the labelling itself. The tables only label: the menus' owners carry the commands out.

    Constant data and pure functions; any thread (the texts are made on the message thread).
*/
namespace KeyShortcutTables
{
    /**
        The application's main default keys (DefaultCommandKeys::defaultCommandKeys, the editor's
        table A): 45 records and the end. Kept here so that the browser pane's table is built from
        the same rows.
    */
    extern const CommandKeyRecord mainDefaultKeys[46];

    /**
        The browser pane's popup menu reads this one: the rows of mainDefaultKeys in their order,
        with the three preset commands that have no menu name (1006 after 1001, 1101 and 1104 after
        1100), 48 records and the end.
    */
    extern const CommandKeyRecord browserMenuKeys[49];

    /** The manager's preset and cab list popup menus read this one: the list commands 2100 to 2109, 10 records and the end. */
    extern const CommandKeyRecord librarianListKeys[11];

    /** The record's key on this platform; nothing for a key code the translation does not know. */
    std::optional<juce::KeyPress> toKeyPress (const CommandKeyRecord& record);

    /** The first record of a table for the command, up to its end record; nullptr when none (or no table). */
    const CommandKeyRecord* findKey (const CommandKeyRecord* table, int commandId);

    /** The text a menu item shows for the command's key (with the platform's modifier symbols); empty without one. */
    juce::String getShortcutText (const CommandKeyRecord* table, int commandId);
}
