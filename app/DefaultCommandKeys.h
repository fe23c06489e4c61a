#pragma once

#include "core/KeyShortcutTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

/**
    The default key shortcuts of the editor's commands (CommandKeyRecord, with the translation to
    this platform's keys in core/KeyShortcutTables). Constant data; any thread.
*/
namespace DefaultCommandKeys
{
    /**
        Table A: the 45 main default keys, then a record with command 0. Its rows are kept with the
        other key tables (KeyShortcutTables::mainDefaultKeys), which build the browser pane's table
        from them.
    */
    inline constexpr const CommandKeyRecord (&defaultCommandKeys)[46] = KeyShortcutTables::mainDefaultKeys;

    /** Table B: the 15 further default keys, then a record with command 0. */
    extern const CommandKeyRecord extraCommandKeys[16];

    /** The record's key on this platform; nothing for a key code the translation does not know. */
    std::optional<juce::KeyPress> toKeyPress (const CommandKeyRecord& record);

    /** The command's default key: its first record in defaultCommandKeys, else in extraCommandKeys; nullptr when none. */
    const CommandKeyRecord* findDefaultKey (int commandId);
}
