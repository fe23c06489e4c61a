#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

/**
    The default key shortcuts of the editor's commands, as the unit's editor has always listed them:
    macOS key codes (a character code for letters, digits and the space bar, 127 for backspace,
    0xF704 for F1 and so on) with modifier flags 1 shift, 2 control, 8 command.

    On Linux one translation (toKeyPress) gives the keys: the character codes stand as they are,
    backspace and the function and page keys become JUCE's key codes, command becomes JUCE's command
    modifier (Ctrl) and control becomes Alt, so that the two stay different keys.

    Constant data; any thread.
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

namespace DefaultCommandKeys
{
    /** Table A: the 45 main default keys, then a record with command 0. */
    extern const CommandKeyRecord defaultCommandKeys[46];

    /** Table B: the 15 further default keys, then a record with command 0. */
    extern const CommandKeyRecord extraCommandKeys[16];

    /** The record's key on this platform; nothing for a key code the translation does not know. */
    std::optional<juce::KeyPress> toKeyPress (const CommandKeyRecord& record);

    /** The command's default key: its first record in defaultCommandKeys, else in extraCommandKeys; nullptr when none. */
    const CommandKeyRecord* findDefaultKey (int commandId);
}
