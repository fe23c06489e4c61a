#pragma once

#include "core/MenuCommandRecord.h"

#include <array>

/**
    The editor's twelve menu tables: every command that the menu bar, the pages' pop-up menus and
    the key shortcuts trigger, with its name, description, category and place in the menus. The
    command target registers the commands from them, in the order of allMenuTables; the menu bar
    and the pages build their menus from the same tables.

    Constant data; any thread.
*/
namespace CommandMenuTables
{
    extern const MenuCommandRecord presetMenu[];
    extern const MenuCommandRecord blockMenu[];
    extern const MenuCommandRecord toolsMenu[];
    extern const MenuCommandRecord settingsMenu[];
    extern const MenuCommandRecord helpMenu[];
    extern const MenuCommandRecord sceneMenu[];
    extern const MenuCommandRecord channelMenu[];
    extern const MenuCommandRecord blocksLibraryMenu[];
    extern const MenuCommandRecord snapshotsMenu[];
    extern const MenuCommandRecord presetBrowserMenu[];
    extern const MenuCommandRecord cabBrowserMenu[];
    extern const MenuCommandRecord performMenu[];

    /**
        The commands at the head of the main menu's block-library menu (save, rename, delete and
        refresh the entry of the selected block), category "Block". Its commands are registered
        from blocksLibraryMenu; this table only places them in that menu.
    */
    extern const MenuCommandRecord blockLibraryCommands[9];

    /** The twelve tables in the order above, each as a view that knows its length. */
    const std::array<MenuCommandTable, 12>& allMenuTables();

    /** The first row of any table that names the command (markers never match), or nullptr. */
    const MenuCommandRecord* findCommandRow (int commandId);
}
