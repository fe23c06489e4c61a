#pragma once

#include "core/IdNameTables.h"

/**
    The names under which the "Insert" and "Library" menus list the block ids: 203 pairs in id order
    ended by id -1 ("NULL" 0, "Global" 1, "Control" 2, "Modifier 1" to "Modifier 32", ... "Shunt" 1024).
    They are the unit's block display names, so the menus read the one display table.

    Constant; any thread.
*/
inline const IdNameEntry* const BlockMenuNameTable = BlockNameTable;
