/*
 * Builds the editor's menus as constant, flat arrays of rows and looks up a command's row by its
 * id. Nesting is written inline: a submenu row opens a group, the rows after it belong to that
 * group, and a submenu-end row closes it. Menus that share commands repeat the same ids, partly
 * through macros that are expanded into several tables. One list of views gathers the menus in a
 * fixed order, and the lookup walks that list from front to back, so the order decides which row
 * answers for a repeated id. The data is constant, and the list of views is created on first use.
 */
#include "core/CommandMenuTables.h"

namespace
{
    // Short names for the ids that mark structure instead of a command. They are taken from
    // MenuCommandRecord so that the tables cannot disagree with the values defined there. Many
    // rows carry the same marker id, so such an id never identifies a single row.
    constexpr int32_t separator = MenuCommandRecord::separatorId;
    constexpr int32_t submenu = MenuCommandRecord::submenuStartId;
    constexpr int32_t submenuEnd = MenuCommandRecord::submenuEndId;
    constexpr int32_t tableEnd = MenuCommandRecord::endOfTableId;
    // Flag value for the last field of a command row. Marker rows leave the field out, and one
    // command, 1119 in the preset menu, is given 0 instead.
    constexpr uint32_t on = MenuCommandRecord::enabledFlag;

    // Takes the array by reference so that the compiler deduces its row count. Adding or removing
    // a row therefore needs no separate number to be updated, and passing a plain pointer, which
    // has lost the count, does not compile.
    template <size_t size>
    constexpr MenuCommandTable viewOf (const MenuCommandRecord (&table)[size]) noexcept
    {
        // The count covers every row of the array, markers and the closing end row included:
        // snapshotsMenu passes 4 although it holds only two commands. Code that walks a table must
        // therefore expect rows that are not commands.
        return MenuCommandTable (table, size);
    }
}

// Rows that stand in more than one menu, or a run of one shape, are written once here.

// The block's scene-wide bypass and channel: in the block menu and the channel menu.
#define OSTRA_ALL_SCENES_ROWS                                                \
    { submenu, "All Scenes" },                                               \
    { 1214, "Bypass", "", "Block", on },                                     \
    { 1215, "Engage", "", "Block", on },                                     \
    { separator },                                                           \
    { 2490, "Set to A", "", "Block", on },                                   \
    { 2491, "Set to B", "", "Block", on },                                   \
    { 2492, "Set to C", "", "Block", on },                                   \
    { 2493, "Set to D", "", "Block", on },                                   \
    { 2494, "Set to E", "", "Block", on },                                   \
    { 2495, "Set to F", "", "Block", on },                                   \
    { submenuEnd }

// One channel's copy submenu: the five other channels, in order, from firstId up.
#define OSTRA_COPY_CHANNEL_ROWS(from, firstId, to1, to2, to3, to4, to5)     \
    { submenu, "Copy Channel " from " to" },                                 \
    { (firstId), "Channel " to1, "", "Channel", on },                        \
    { (firstId) + 1, "Channel " to2, "", "Channel", on },                    \
    { (firstId) + 2, "Channel " to3, "", "Channel", on },                    \
    { (firstId) + 3, "Channel " to4, "", "Channel", on },                    \
    { (firstId) + 4, "Channel " to5, "", "Channel", on },                    \
    { submenuEnd }

// The ten places of the performance page, top row then bottom row, from firstId up.
#define OSTRA_PERFORMANCE_CONTROL_ROWS(kind, firstId)                        \
    { submenu, "Add Performance Controls: " kind },                          \
    { (firstId), "Top A", "", "Perform", on },                               \
    { (firstId) + 1, "Top B", "", "Perform", on },                           \
    { (firstId) + 2, "Top C", "", "Perform", on },                           \
    { (firstId) + 3, "Top D", "", "Perform", on },                           \
    { (firstId) + 4, "Top E", "", "Perform", on },                           \
    { separator },                                                           \
    { (firstId) + 5, "Bottom A", "", "Perform", on },                        \
    { (firstId) + 6, "Bottom B", "", "Perform", on },                        \
    { (firstId) + 7, "Bottom C", "", "Perform", on },                        \
    { (firstId) + 8, "Bottom D", "", "Perform", on },                        \
    { (firstId) + 9, "Bottom E", "", "Perform", on },                        \
    { submenuEnd }

namespace CommandMenuTables
{
    // Row 1119 is the only command row in these tables written without the enabled flag. The
    // lookup does not test that flag, so a caller that finds this row has to look at the flags
    // itself.
    const MenuCommandRecord presetMenu[] = {
        { 1105, "Revert Preset", "", "Preset", on },
        { 1100, "Clear Preset", "", "Preset", on },
        { separator },
        { 1118, "Save Preset", "", "Preset", on },
        { 1119, "Save a Copy...", "", "Preset", 0 },
        { 1000, "Save Snapshot", "Exports the current preset to the Snapshots folder set in the Workspace Preferences", "Preset", on },
        { 1102, "Save All Blocks to Library", "", "Preset", on },
        { separator },
        { 1001, "Import Preset...", "Import Preset", "Preset", on },
        { 1002, "Export Preset...", "Export Preset", "Preset", on },
        { 1005, "Export Preset+Cab Bundle...", "", "Preset", on },
        { separator },
        { 1003, "New from Template...", "", "Preset", on },
        { 1004, "Save as Template...", "", "Preset", on },
        { tableEnd },
    };

    // Separators inside a submenu divide that submenu, not the outer menu: the one in "Move"
    // splits the row commands from the column commands. Each submenu here is closed before the
    // next opens, so the nesting is one level deep. The channel ids count up from 2408, so channel
    // D is 2408 + 3 = 2411. The scene-wide "Set to" ids are a separate run from 2490, where D is
    // 2493.
    const MenuCommandRecord blockMenu[] = {
        { 2542, "Undo", "", "Block", on },
        { 2543, "Redo", "", "Block", on },
        { separator },
        { 1200, "Cut", "", "Block", on },
        { 1201, "Copy", "", "Block", on },
        { 1202, "Paste", "", "Block", on },
        { separator },
        { 1203, "Delete", "", "Block", on },
        { 1208, "Reset Current Channel", "", "Block", on },
        { 1205, "Disconnect All", "", "Block", on },
        { submenu, "Move" },
        { 1210, "Move Entire Row Up", "", "Block", on },
        { 1211, "Move Entire Row Down", "", "Block", on },
        { separator },
        { 1212, "Move Entire Column Left", "", "Block", on },
        { 1213, "Move Entire Column Right", "", "Block", on },
        { submenuEnd },
        { separator },
        { 1206, "Bypass/Engage", "", "Block", on },
        { submenu, "Channel" },
        { 2408, "Channel A", "", "Block", on },
        { 2409, "Channel B", "", "Block", on },
        { 2410, "Channel C", "", "Block", on },
        { 2411, "Channel D", "", "Block", on },
        { 2412, "Channel E", "", "Block", on },
        { 2413, "Channel F", "", "Block", on },
        { separator },
        { 1207, "Next Channel", "", "Block", on },
        { submenuEnd },
        { separator },
        OSTRA_ALL_SCENES_ROWS,
        { tableEnd },
    };

    // Rows stand in menu order, not id order: 2515 sits between 1301 and 2403, and in the export
    // submenu 1314 comes before 1306 and 1305. An id therefore cannot be worked out from a row's
    // position, and moving a row must not change its id.
    const MenuCommandRecord toolsMenu[] = {
        { 1300, "Norvane-Bot...", "", "Tools", on },
        { separator },
        { 1302, "Manage Presets", "", "Tools", on },
        { 1303, "Manage Cabs", "", "Tools", on },
        { separator },
        { 1301, "Tuner", "Show Tuner", "Tools", on },
        { 2515, "Preset Leveling", "Show Leveling Panel", "Tools", on },
        { separator },
        { 2403, "Setup", "", "Tools", on },
        { 2404, "Controllers", "", "Tools", on },
        { 2405, "Quick Build", "Use Quick Build to drag and drop available blocks to create presets.", "Tools", on },
        { 2407, "Scene Manager", "", "Tools", on },
        { 2512, "Block Information", "Shows the channel and instance number for each block in the preset.", "Tools", on },
        { 2514, "Performance Controls", "", "Tools", on },
        { 2406, "PX Edit", "", "Tools", on },
        { 2513, "PX Per-Preset", "", "Tools", on },
        { 2547, "PX Sets/Songs", "", "Tools", on },
        { separator },
        { 1310, "Varn-Change", "", "Tools", on },
        { separator },
        { 1312, "Show Available Devices...", "", "Tools", on },
        { separator },
        { submenu, "Export As Text" },
        { 1304, "Preset List...", "", "Tools", on },
        { 1314, "Preset and Scenes List...", "", "Tools", on },
        { 1306, "Factory Cabs List...", "", "Tools", on },
        { 1305, "User Cabs List...", "", "Tools", on },
        { submenuEnd },
        { separator },
        { 1316, "Get Sysex File Information...", "", "Tools", on },
        { tableEnd },
    };

    // The last submenu still needs its own end row before the table's end row. The two are
    // different markers, and the table end does not stand in for the submenu's.
    const MenuCommandRecord settingsMenu[] = {
        { 1400, "Preferences...", "", "Settings", on },
        { 1404, "Pause Communications", "", "Settings", on },
        { separator },
        { 1405, "Refresh After New Firmware", "", "Settings", on },
        { separator },
        { submenu, "View" },
        { 1401, "Full Screen", "", "Settings", on },
        { 1402, "Normal Size", "", "Settings", on },
        { submenuEnd },
        { tableEnd },
    };

    // The "View Log" title is the text of a marker row, so it has no command id and cannot be
    // found through findCommandRow. Only the two log commands inside it can.
    const MenuCommandRecord helpMenu[] = {
        { 2300, "Check for Editor Updates...", "", "Help", on },
        { separator },
        { 2303, "Check for Firmware Updates...", "", "Help", on },
        { separator },
        { 2302, "View Release Notes...", "", "Help", on },
        { 2301, "About...", "About", "Help", on },
        { separator },
        { submenu, "View Log" },
        { 2548, "Block Library Log...", "", "Help", on },
        { 2549, "Preset Translation Log...", "", "Help", on },
        { submenuEnd },
        { tableEnd },
    };

    // Three runs of eight ids follow the scene number n: 1109 + (n - 1) in the first group, 2480 +
    // (n - 1) for copying and 1603 + (n - 1) for swapping. Scene 3 is thus 1111, 2482 and 1605.
    // The ids straight after two of the runs are taken, 2488 and 2489 by the ALL and END copies
    // and 1611 by "Bypass All Blocks", so neither run can grow past eight.
    const MenuCommandRecord sceneMenu[] = {
        { 1109, "", "", "Scene", on },
        { 1110, "", "", "Scene", on },
        { 1111, "", "", "Scene", on },
        { 1112, "", "", "Scene", on },
        { 1113, "", "", "Scene", on },
        { 1114, "", "", "Scene", on },
        { 1115, "", "", "Scene", on },
        { 1116, "", "", "Scene", on },
        { separator },
        { 1611, "Bypass All Blocks", "", "Scene", on },
        { separator },
        { submenu, "Copy" },
        { 2480, "Copy current scene to Scene 1", "", "Scene", on },
        { 2481, "Copy current scene to Scene 2", "", "Scene", on },
        { 2482, "Copy current scene to Scene 3", "", "Scene", on },
        { 2483, "Copy current scene to Scene 4", "", "Scene", on },
        { 2484, "Copy current scene to Scene 5", "", "Scene", on },
        { 2485, "Copy current scene to Scene 6", "", "Scene", on },
        { 2486, "Copy current scene to Scene 7", "", "Scene", on },
        { 2487, "Copy current scene to Scene 8", "", "Scene", on },
        { separator },
        { 2488, "Copy current scene to ALL", "", "Scene", on },
        { 2489, "Copy current scene to END", "", "Scene", on },
        { submenuEnd },
        { submenu, "Swap" },
        { 1603, "Swap current scene with Scene 1", "", "Scene", on },
        { 1604, "Swap current scene with Scene 2", "", "Scene", on },
        { 1605, "Swap current scene with Scene 3", "", "Scene", on },
        { 1606, "Swap current scene with Scene 4", "", "Scene", on },
        { 1607, "Swap current scene with Scene 5", "", "Scene", on },
        { 1608, "Swap current scene with Scene 6", "", "Scene", on },
        { 1609, "Swap current scene with Scene 7", "", "Scene", on },
        { 1610, "Swap current scene with Scene 8", "", "Scene", on },
        { submenuEnd },
        { tableEnd },
    };

    // Each source channel owns a block of six ids and uses the first five, so 2419 lies unused
    // between A and B. The source is left out of its own targets, which shifts the later ones down
    // by one: from C (2426), B is 2427 but D is 2428, not 2429. Code that turns an id back into a
    // target channel must allow for that gap. The scene-wide rows and 1208 keep the "Block"
    // category although they stand in this menu.
    const MenuCommandRecord channelMenu[] = {
        { 2509, "Copy Current Channel to Clipboard", "", "Channel", on },
        { 2510, "Paste Clipboard to Current Channel", "", "Channel", on },
        { separator },
        OSTRA_COPY_CHANNEL_ROWS ("A", 2414, "B", "C", "D", "E", "F"),
        OSTRA_COPY_CHANNEL_ROWS ("B", 2420, "A", "C", "D", "E", "F"),
        OSTRA_COPY_CHANNEL_ROWS ("C", 2426, "A", "B", "D", "E", "F"),
        OSTRA_COPY_CHANNEL_ROWS ("D", 2432, "A", "B", "C", "E", "F"),
        OSTRA_COPY_CHANNEL_ROWS ("E", 2438, "A", "B", "C", "D", "F"),
        OSTRA_COPY_CHANNEL_ROWS ("F", 2444, "A", "B", "C", "D", "E"),
        { separator },
        { 2511, "Copy Current Channel to All Channels", "", "Channel", on },
        { separator },
        OSTRA_ALL_SCENES_ROWS,
        { 1208, "Reset Current Channel", "", "Block", on },
        { tableEnd },
    };

    // Labels are not unique across the tables: "Show Folder" is 1704 here and 1900 in the
    // snapshots menu. Commands have to be told apart by id.
    const MenuCommandRecord blocksLibraryMenu[] = {
        { 1700, "Save", "", "Blocks Library", on },
        { 1701, "Save As...", "", "Blocks Library", on },
        { 1702, "Rename", "", "Blocks Library", on },
        { 1703, "Delete", "", "Blocks Library", on },
        { separator },
        { 1705, "Refresh Library", "", "Blocks Library", on },
        { separator },
        { 1704, "Show Folder", "", "Blocks Library", on },
        { tableEnd },
    };

    // Repeats five ids of blocksLibraryMenu under the category "Block", with "Save..." in place of
    // "Save". It is not among the views in allMenuTables, so findCommandRow (1700) returns the row
    // of blocksLibraryMenu and never one from here. The size is fixed at 9, counting three
    // separators and the end row; a tenth row does not compile until the size is raised.
    const MenuCommandRecord blockLibraryCommands[9] = {
        { 1700, "Save...", "", "Block", on },
        { 1701, "Save As...", "", "Block", on },
        { separator },
        { 1702, "Rename", "", "Block", on },
        { 1703, "Delete", "", "Block", on },
        { separator },
        { 1705, "Refresh Library", "", "Block", on },
        { separator },
        { tableEnd },
    };

    // A plain list without submenus; both of its command ids occur in no other table.
    const MenuCommandRecord snapshotsMenu[] = {
        { 1900, "Show Folder", "", "Snapshots", on },
        { separator },
        { 1901, "Clear Snapshot List", "", "Snapshots", on },
        { tableEnd },
    };

// The preset and cab browsers share their first part; only the bank submenu's title differs.
#define OSTRA_BROWSER_ROWS(bankTitle)                                        \
    { 2200, "Show / Hide", "", "Browser", on },                              \
    { separator },                                                           \
    { 2201, "Open Directory...", "", "Browser", on },                        \
    { submenu, bankTitle },                                                  \
    { 2202, "Open...", "", "Browser", on },                                  \
    { 2203, "Save As...", "", "Browser", on },                               \
    { submenuEnd },                                                          \
    { 2224, "Show in folder", "", "Browser", on },                           \
    { separator },                                                           \
    { 2211, "Show only Favorites", "", "Browser", on },                      \
    { submenu, "Favorites" },                                                \
    { 2207, "Mark selected as Favorite(s)", "", "Browser", on },             \
    { 2208, "Unmark selected as Favorite(s)", "", "Browser", on },           \
    { 2209, "Toggle Mark/Unmark Favorites", "", "Browser", on },             \
    { 2210, "Clear Favorites", "", "Browser", on },                          \
    { submenuEnd },                                                          \
    { separator },                                                           \
    { submenu, "Select" },                                                   \
    { 2204, "All", "", "Browser", on },                                      \
    { 2205, "None", "", "Browser", on },                                     \
    { 2206, "Inverse", "", "Browser", on },                                  \
    { submenuEnd },                                                          \
    { 2216, "Clear all entries", "", "Browser", on },                        \
    { 2215, "Clear selected entries", "", "Browser", on },                   \
    { separator },                                                           \
    { 2221, "Sort alphabetically", "", "Browser", on },                      \
    { 2222, "Sort in order added", "", "Browser", on },                      \
    { 2230, "Sort by date", "", "Browser", on },                             \
    { 2231, "Sort by file name", "", "Browser", on },                        \
    { separator },                                                           \
    { 2212, "Auto-Audition", "", "Browser", on }

    // The shared rows macro ends without a comma, so each use has to supply one before the next
    // row. Every command here also stands in cabBrowserMenu with the same id and text.
    const MenuCommandRecord presetBrowserMenu[] = {
        OSTRA_BROWSER_ROWS ("Bank"),
        { tableEnd },
    };

    // The scratchpad ids come in two runs. Scratchpads 1 to 4 are 2216 + n, and 5 to 16 are 2492 +
    // n, so 4 is 2220 and 5 is 2497. Carrying the first formula on to 5 would give 2221, which
    // sorts the list alphabetically. The format choices are split as well: 2230 and 2231, between
    // the output and import formats, are sort commands from the shared rows.
    const MenuCommandRecord cabBrowserMenu[] = {
        OSTRA_BROWSER_ROWS ("Cab Bank"),
        { separator },
        { submenu, "Audition to" },
        { 2217, "Scratchpad 1", "", "Browser", on },
        { 2218, "Scratchpad 2", "", "Browser", on },
        { 2219, "Scratchpad 3", "", "Browser", on },
        { 2220, "Scratchpad 4", "", "Browser", on },
        { 2497, "Scratchpad 5", "", "Browser", on },
        { 2498, "Scratchpad 6", "", "Browser", on },
        { 2499, "Scratchpad 7", "", "Browser", on },
        { 2500, "Scratchpad 8", "", "Browser", on },
        { 2501, "Scratchpad 9", "", "Browser", on },
        { 2502, "Scratchpad 10", "", "Browser", on },
        { 2503, "Scratchpad 11", "", "Browser", on },
        { 2504, "Scratchpad 12", "", "Browser", on },
        { 2505, "Scratchpad 13", "", "Browser", on },
        { 2506, "Scratchpad 14", "", "Browser", on },
        { 2507, "Scratchpad 15", "", "Browser", on },
        { 2508, "Scratchpad 16", "", "Browser", on },
        { submenuEnd },
        { separator },
        { submenu, "IR Processing Mode" },
        { 2225, "None", "", "Browser", on },
        { 2226, "Auto Trim", "", "Browser", on },
        { 2227, "Min Phase", "", "Browser", on },
        { submenuEnd },
        { submenu, "IR Output Format" },
        { 2228, "Normal", "", "Browser", on },
        { 2229, "ZenRes", "", "Browser", on },
        { submenuEnd },
        { submenu, "WAV Import Format" },
        { 2232, "Left Only", "", "Browser", on },
        { 2233, "Right Only", "", "Browser", on },
        { 2234, "Both Left and Right", "", "Browser", on },
        { submenuEnd },
        { tableEnd },
    };

#undef OSTRA_BROWSER_ROWS
#undef OSTRA_ALL_SCENES_ROWS
#undef OSTRA_COPY_CHANNEL_ROWS

    // The two groups of ten ids adjoin: Per-Preset takes 2516 to 2525 and Global 2526 to 2535.
    // "Bottom A" is the first id plus 5, so 2521 and 2531. An eleventh place in the first group
    // would collide with Global's "Top A".
    const MenuCommandRecord performMenu[] = {
        OSTRA_PERFORMANCE_CONTROL_ROWS ("Per-Preset", 2516),
        OSTRA_PERFORMANCE_CONTROL_ROWS ("Global", 2526),
        { tableEnd },
    };

#undef OSTRA_PERFORMANCE_CONTROL_ROWS

    // A new menu has to be added here before the lookup can see it. The count of 12 is part of the
    // return type, so it must change together with the list, here and wherever the type is spelled
    // out.
    const std::array<MenuCommandTable, 12>& allMenuTables()
    {
        // A function-local static is built once, on the first call, and C++ makes other threads
        // wait until that is done. Code that runs during the start-up of another source file
        // therefore also gets a finished array. The order of the views matters, because the first
        // table holding an id wins.
        static const std::array<MenuCommandTable, 12> tables {
            viewOf (presetMenu), viewOf (blockMenu), viewOf (toolsMenu), viewOf (settingsMenu),
            viewOf (helpMenu), viewOf (sceneMenu), viewOf (channelMenu), viewOf (blocksLibraryMenu),
            viewOf (snapshotsMenu), viewOf (presetBrowserMenu), viewOf (cabBrowserMenu), viewOf (performMenu),
        };
        // Hands out the one array by reference; it lives until the program ends, so callers may
        // keep the reference.
        return tables;
    }

    // Returns the first command row with the id, or null when there is none, so callers must check
    // the result. Example: 1208 stands in both the block and channel menus, and the row from
    // blockMenu is returned because that table comes earlier. The repeated rows are alike there,
    // so either would serve; giving one of them another text would show only the earlier one to
    // callers.
    const MenuCommandRecord* findCommandRow (int commandId)
    {
        // Marker rows are skipped before the ids are compared. Without that test, asking for the
        // separator's id would return the first separator of the preset menu as if it were a
        // command. The scan is linear over all the tables, and the address returned is that of the
        // row itself, not of a local copy.
        for (const auto& table : allMenuTables())
            for (const auto& row : table)
                if (! row.isMarker() && row.commandId == commandId)
                    return &row;

        // Reached for an unknown id and also for a marker's id.
        return nullptr;
    }
}
