#include "core/CommandMenuTables.h"
#include "app/CorvaCommandTarget.h"
#include "app/DefaultCommandKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

// The tables below are typed from the command table's own description, one line per menu row:
// "id name", "id name ~ description", "| " a separator, "[Title" and "]" a submenu; " #0" marks a
// row whose flag is 0 and " @Category" a row whose category is not its table's.

namespace
{
    struct ExpectedMenu
    {
        const char* category;
        juce::String rows;
    };

    const juce::String presetBrowserRows = R"(2200 Show / Hide
|
2201 Open Directory...
[Bank
2202 Open...
2203 Save As...
]
2224 Show in folder
|
2211 Show only Favorites
[Favorites
2207 Mark selected as Favorite(s)
2208 Unmark selected as Favorite(s)
2209 Toggle Mark/Unmark Favorites
2210 Clear Favorites
]
|
[Select
2204 All
2205 None
2206 Inverse
]
2216 Clear all entries
2215 Clear selected entries
|
2221 Sort alphabetically
2222 Sort in order added
2230 Sort by date
2231 Sort by file name
|
2212 Auto-Audition
)";

    const ExpectedMenu expectedMenus[] = {
        { "Preset", R"(1105 Revert Preset
1100 Clear Preset
|
1118 Save Preset
1119 Save a Copy... #0
1000 Save Snapshot ~ Exports the current preset to the Snapshots folder set in the Workspace Preferences
1102 Save All Blocks to Library
|
1001 Import Preset... ~ Import Preset
1002 Export Preset... ~ Export Preset
1005 Export Preset+Cab Bundle...
|
1003 New from Template...
1004 Save as Template...
)" },
        { "Block", R"(2542 Undo
2543 Redo
|
1200 Cut
1201 Copy
1202 Paste
|
1203 Delete
1208 Reset Current Channel
1205 Disconnect All
[Move
1210 Move Entire Row Up
1211 Move Entire Row Down
|
1212 Move Entire Column Left
1213 Move Entire Column Right
]
|
1206 Bypass/Engage
[Channel
2408 Channel A
2409 Channel B
2410 Channel C
2411 Channel D
2412 Channel E
2413 Channel F
|
1207 Next Channel
]
|
[All Scenes
1214 Bypass
1215 Engage
|
2490 Set to A
2491 Set to B
2492 Set to C
2493 Set to D
2494 Set to E
2495 Set to F
]
)" },
        { "Tools", R"(1300 Norvane-Bot...
|
1302 Manage Presets
1303 Manage Cabs
|
1301 Tuner ~ Show Tuner
2515 Preset Leveling ~ Show Leveling Panel
|
2403 Setup
2404 Controllers
2405 Quick Build ~ Use Quick Build to drag and drop available blocks to create presets.
2407 Scene Manager
2512 Block Information ~ Shows the channel and instance number for each block in the preset.
2514 Performance Controls
2406 PX Edit
2513 PX Per-Preset
2547 PX Sets/Songs
|
1310 Varn-Change
|
1312 Show Available Devices...
|
[Export As Text
1304 Preset List...
1314 Preset and Scenes List...
1306 Factory Cabs List...
1305 User Cabs List...
]
|
1316 Get Sysex File Information...
)" },
        { "Settings", R"(1400 Preferences...
1404 Pause Communications
|
1405 Refresh After New Firmware
|
[View
1401 Full Screen
1402 Normal Size
]
)" },
        { "Help", R"(2300 Check for Editor Updates...
|
2303 Check for Firmware Updates...
|
2302 View Release Notes...
2301 About... ~ About
|
[View Log
2548 Block Library Log...
2549 Preset Translation Log...
]
)" },
        { "Scene", R"(1109
1110
1111
1112
1113
1114
1115
1116
|
1611 Bypass All Blocks
|
[Copy
2480 Copy current scene to Scene 1
2481 Copy current scene to Scene 2
2482 Copy current scene to Scene 3
2483 Copy current scene to Scene 4
2484 Copy current scene to Scene 5
2485 Copy current scene to Scene 6
2486 Copy current scene to Scene 7
2487 Copy current scene to Scene 8
|
2488 Copy current scene to ALL
2489 Copy current scene to END
]
[Swap
1603 Swap current scene with Scene 1
1604 Swap current scene with Scene 2
1605 Swap current scene with Scene 3
1606 Swap current scene with Scene 4
1607 Swap current scene with Scene 5
1608 Swap current scene with Scene 6
1609 Swap current scene with Scene 7
1610 Swap current scene with Scene 8
]
)" },
        { "Channel", R"(2509 Copy Current Channel to Clipboard
2510 Paste Clipboard to Current Channel
|
[Copy Channel A to
2414 Channel B
2415 Channel C
2416 Channel D
2417 Channel E
2418 Channel F
]
[Copy Channel B to
2420 Channel A
2421 Channel C
2422 Channel D
2423 Channel E
2424 Channel F
]
[Copy Channel C to
2426 Channel A
2427 Channel B
2428 Channel D
2429 Channel E
2430 Channel F
]
[Copy Channel D to
2432 Channel A
2433 Channel B
2434 Channel C
2435 Channel E
2436 Channel F
]
[Copy Channel E to
2438 Channel A
2439 Channel B
2440 Channel C
2441 Channel D
2442 Channel F
]
[Copy Channel F to
2444 Channel A
2445 Channel B
2446 Channel C
2447 Channel D
2448 Channel E
]
|
2511 Copy Current Channel to All Channels
|
[All Scenes
1214 Bypass @Block
1215 Engage @Block
|
2490 Set to A @Block
2491 Set to B @Block
2492 Set to C @Block
2493 Set to D @Block
2494 Set to E @Block
2495 Set to F @Block
]
1208 Reset Current Channel @Block
)" },
        { "Blocks Library", R"(1700 Save
1701 Save As...
1702 Rename
1703 Delete
|
1705 Refresh Library
|
1704 Show Folder
)" },
        { "Snapshots", R"(1900 Show Folder
|
1901 Clear Snapshot List
)" },
        { "Browser", presetBrowserRows },
        { "Browser", presetBrowserRows.replace ("[Bank", "[Cab Bank") + R"(|
[Audition to
2217 Scratchpad 1
2218 Scratchpad 2
2219 Scratchpad 3
2220 Scratchpad 4
2497 Scratchpad 5
2498 Scratchpad 6
2499 Scratchpad 7
2500 Scratchpad 8
2501 Scratchpad 9
2502 Scratchpad 10
2503 Scratchpad 11
2504 Scratchpad 12
2505 Scratchpad 13
2506 Scratchpad 14
2507 Scratchpad 15
2508 Scratchpad 16
]
|
[IR Processing Mode
2225 None
2226 Auto Trim
2227 Min Phase
]
[IR Output Format
2228 Normal
2229 ZenRes
]
[WAV Import Format
2232 Left Only
2233 Right Only
2234 Both Left and Right
]
)" },
        { "Perform", R"([Add Performance Controls: Per-Preset
2516 Top A
2517 Top B
2518 Top C
2519 Top D
2520 Top E
|
2521 Bottom A
2522 Bottom B
2523 Bottom C
2524 Bottom D
2525 Bottom E
]
[Add Performance Controls: Global
2526 Top A
2527 Top B
2528 Top C
2529 Top D
2530 Top E
|
2531 Bottom A
2532 Bottom B
2533 Bottom C
2534 Bottom D
2535 Bottom E
]
)" },
    };

    struct Row
    {
        int id = 0;
        juce::String name, description, category;
        uint32_t flag = 0;
    };

    Row parseRow (juce::String line, const juce::String& tableCategory)
    {
        Row row;

        if (line == "|")
        {
            row.id = MenuCommandRecord::separatorId;
            return row;
        }

        if (line == "]")
        {
            row.id = MenuCommandRecord::submenuEndId;
            return row;
        }

        if (line.startsWith ("["))
        {
            row.id = MenuCommandRecord::submenuStartId;
            row.name = line.substring (1);
            return row;
        }

        row.flag = 1;
        row.category = tableCategory;

        if (line.endsWith (" #0"))
        {
            row.flag = 0;
            line = line.dropLastCharacters (3);
        }

        if (line.contains (" @"))
        {
            row.category = line.fromLastOccurrenceOf (" @", false, false);
            line = line.upToLastOccurrenceOf (" @", false, false);
        }

        if (line.contains (" ~ "))
        {
            row.description = line.fromFirstOccurrenceOf (" ~ ", false, false);
            line = line.upToFirstOccurrenceOf (" ~ ", false, false);
        }

        row.id = line.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        row.name = line.containsChar (' ') ? line.fromFirstOccurrenceOf (" ", false, false) : juce::String();
        return row;
    }

    /** A state in which every command can apply: a unit ready on open ports, a four-channel block selected in the grid. */
    CommandState readyState()
    {
        CommandState s;
        s.ready = true;
        s.portsOpen = true;
        s.cellSelected = true;
        s.selectedRow = 2;
        s.selectedColumn = 4;
        s.connectionAtSelection = true;
        s.blockId = 106;
        s.blockType = 5;
        s.channel = 1;
        s.channelCount = 4;
        s.blockCommandsApply = true;
        s.blockListKnown = true;
        s.currentScene = 2;
        s.sceneNames = { "Clean", "Rhythm", "  Lead  ", "Solo", "", "", "", "Ambient" };
        return s;
    }

    CorvaCommandTarget::CommandDescription describe (int id, const CommandState& state)
    {
        return CorvaCommandTarget::describe (id, state);
    }
}

//==============================================================================
TEST (CommandTable, everyMenuTableHoldsTheRowsOfItsMenuInOrder)
{
    const auto& tables = CommandMenuTables::allMenuTables();
    ASSERT_EQ (tables.size(), std::size (expectedMenus));

    for (size_t t = 0; t < tables.size(); ++t)
    {
        const auto& expected = expectedMenus[t];
        juce::StringArray lines;
        lines.addLines (expected.rows);
        lines.removeEmptyStrings();

        const auto& table = tables[t];
        ASSERT_EQ (table.getNumRecords(), (size_t) lines.size() + 1) << expected.category << " table " << t;
        EXPECT_EQ (table.end()[-1].commandId, MenuCommandRecord::endOfTableId) << "the last row ends the table";

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto want = parseRow (lines[i], expected.category);
            const auto& got = table.begin()[i];
            const auto where = juce::String (expected.category) + " table " + juce::String ((int) t) + ", row " + juce::String (i) + ": " + lines[i];

            EXPECT_EQ (got.commandId, want.id) << where;
            EXPECT_EQ (juce::String (got.name), want.name) << where;

            if (! got.isMarker())
            {
                EXPECT_EQ (juce::String (got.description), want.description) << where;
                EXPECT_EQ (juce::String (got.category), want.category) << where;
            }

            EXPECT_EQ (got.flag, want.flag) << where;
        }
    }
}

TEST (CommandTable, allCommandsAreTheMenuCommandsOnceThenTheThirtyWithoutARow)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);

    EXPECT_EQ (commands.size(), 233);
    EXPECT_EQ (std::set<int> (commands.begin(), commands.end()).size(), 225u);

    EXPECT_EQ (commands.getFirst(), 1105);
    EXPECT_EQ (commands[1], 1100);
    EXPECT_EQ (commands.indexOf (2542), 11) << "Block's first row follows the eleven of Preset";

    const int withoutRow[] = { 2000, 2001, 2004, 2002, 2003, 1315, 1108, 2401, 2402, 1122, 1123, 1124, 1218, 1219, 1117,
                               1500, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1209, 1406, 1407, 1408, 2537, 2550 };

    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (commands[203 + i], withoutRow[i]) << i;

    for (auto unregistered : { 1006, 1101, 1104 })
        EXPECT_FALSE (commands.contains (unregistered)) << unregistered << " has a key but is no command";
}

TEST (CommandTable, everyCommandIsNamedByItsMenuRowOrByTextsOfItsOwn)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);
    ASSERT_FALSE (commands.isEmpty());

    // A command that stands in a menu table under a name is named as its first row there says;
    // one without a row has texts of its own. The key-mapping editor and the menus show these
    // names: no command the target describes may come without one.
    int withTextsOfTheirOwn = 0;

    for (auto id : commands)
    {
        const auto d = describe (id, readyState());

        if (! d.described)
            continue;

        EXPECT_TRUE (d.shortName.isNotEmpty()) << id;
        const auto* row = CommandMenuTables::findCommandRow (id);

        if (row == nullptr)
            ++withTextsOfTheirOwn;
        else if (row->name[0] != 0)
        {
            EXPECT_EQ (d.shortName, juce::String (row->name)) << id;
            EXPECT_EQ (d.description, juce::String (row->description)) << id;
            EXPECT_EQ (d.category, juce::String (row->category)) << id;
        }
    }

    EXPECT_GT (withTextsOfTheirOwn, 0);

    // Commands without a row keep the texts the player knows them by.
    struct Case
    {
        int id;
        const char* shortName;
        const char* description;
        const char* category;
    };

    const Case withoutRow[] = {
        { 1108, "Rename Preset", "Click to rename preset", "" },
        { 1123, "Next Preset", "Next Preset", "Preset Navigation" },
        { 2550, "Soft Reset Amp Channel", "Soft Reset Amp Channel", "Channel" },
    };

    for (const auto& c : withoutRow)
    {
        ASSERT_EQ (CommandMenuTables::findCommandRow (c.id), nullptr) << c.id;
        const auto d = describe (c.id, readyState());
        EXPECT_EQ (d.shortName, c.shortName) << c.id;
        EXPECT_EQ (d.description, c.description) << c.id;
        EXPECT_EQ (d.category, c.category) << c.id;
    }

    const auto unknown = describe (2213, readyState());
    EXPECT_FALSE (unknown.described);
    EXPECT_TRUE (unknown.shortName.isEmpty());
}

TEST (CommandTable, theDefaultKeyTablesHoldTheirRowsInOrder)
{
    // {command, macOS key code, modifier flags}: 'S' etc. are character codes, 127 backspace,
    // 0xF704 F1, 0xF705 F2, 0xF70B F8, 0xF70D F10, 0xF70F F12, 0xF72C page up, 0xF72D page down.
    const CommandKeyRecord expectedDefault[] = {
        { 1000, 'S', 11 }, { 1001, 'I', 11 }, { 1002, 'X', 11 }, { 1100, 127, 9 },
        { 1105, 0xF70F, 9 }, { 1108, 0xF705, 0 }, { 1118, 'S', 8 }, { 1119, 'S', 9 },
        { 1109, '1', 8 }, { 1110, '2', 8 }, { 1111, '3', 8 }, { 1112, '4', 8 }, { 1113, '5', 8 }, { 1114, '6', 8 },
        { 1115, '7', 8 }, { 1116, '8', 8 }, { 1117, 'P', 0 }, { 1122, 'G', 8 }, { 1123, 0xF72C, 8 }, { 1124, 0xF72D, 8 },
        { 1218, 0xF72D, 0 }, { 1219, 0xF72C, 0 }, { 1200, 'X', 8 }, { 1201, 'C', 8 }, { 1202, 'V', 8 }, { 1203, 127, 0 },
        { 1208, 'I', 8 }, { 1205, 'D', 8 }, { 1206, ' ', 0 }, { 1215, ' ', 1 }, { 1214, ' ', 9 }, { 1207, 'X', 0 },
        { 1700, 'B', 8 }, { 1301, 'T', 8 }, { 1302, 'M', 8 }, { 1312, 'K', 8 }, { 1400, 'P', 8 }, { 1402, 'W', 1 },
        { 1401, 'W', 9 }, { 1404, 0xF70B, 0 }, { 1500, 'G', 9 }, { 2209, ' ', 0 }, { 2207, 'F', 0 }, { 2208, 'U', 0 },
        { 2200, 'B', 8 }, { 0, 0, 0 },
    };

    const CommandKeyRecord expectedExtra[] = {
        { 2408, 'A', 0 }, { 2409, 'B', 0 }, { 2410, 'C', 0 }, { 2411, 'D', 0 }, { 2412, 'E', 0 }, { 2413, 'F', 0 },
        { 1209, 'U', 8 }, { 2515, 'L', 8 }, { 1303, 'M', 9 }, { 2405, 'Q', 0 }, { 2542, 'Z', 8 }, { 2543, 'Y', 8 },
        { 2512, 0xF704, 0 }, { 2401, 0xF705, 8 }, { 1300, 0xF70D, 0 }, { 0, 0, 0 },
    };

    auto check = [] (const CommandKeyRecord* got, const CommandKeyRecord* want, size_t count, const char* which)
    {
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ (got[i].commandId, want[i].commandId) << which << " row " << i;
            EXPECT_EQ (got[i].keyCode, want[i].keyCode) << which << " row " << i;
            EXPECT_EQ (got[i].modifierFlags, want[i].modifierFlags) << which << " row " << i;
        }
    };

    check (DefaultCommandKeys::defaultCommandKeys, expectedDefault, std::size (expectedDefault), "default");
    check (DefaultCommandKeys::extraCommandKeys, expectedExtra, std::size (expectedExtra), "extra");
}

TEST (CommandTable, defaultKeysBecomeLinuxKeysWithCommandAsCtrlAndControlAsAlt)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    struct Case
    {
        int id;
        juce::KeyPress expected;
    };

    const Case cases[] = {
        { 1000, juce::KeyPress ('S', ctrl | alt | shift, 0) },
        { 1100, juce::KeyPress (juce::KeyPress::backspaceKey, ctrl | shift, 0) },
        { 1203, juce::KeyPress (juce::KeyPress::backspaceKey, 0, 0) },
        { 1300, juce::KeyPress (juce::KeyPress::F10Key, 0, 0) },
        { 1105, juce::KeyPress (juce::KeyPress::F12Key, ctrl | shift, 0) },
        { 1108, juce::KeyPress (juce::KeyPress::F2Key, 0, 0) },
        { 2401, juce::KeyPress (juce::KeyPress::F2Key, ctrl, 0) },
        { 2512, juce::KeyPress (juce::KeyPress::F1Key, 0, 0) },
        { 1404, juce::KeyPress (juce::KeyPress::F8Key, 0, 0) },
        { 1123, juce::KeyPress (juce::KeyPress::pageUpKey, ctrl, 0) },
        { 1218, juce::KeyPress (juce::KeyPress::pageDownKey, 0, 0) },
        { 2542, juce::KeyPress ('Z', ctrl, 0) },
        { 1206, juce::KeyPress (' ', 0, 0) },
        { 1214, juce::KeyPress (' ', ctrl | shift, 0) },
        { 1109, juce::KeyPress ('1', ctrl, 0) },
        { 2408, juce::KeyPress ('A', 0, 0) },
    };

    CorvaCommandTarget target ({});

    for (const auto& c : cases)
    {
        juce::ApplicationCommandInfo info (c.id);
        target.getCommandInfo (c.id, info);
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << c.id;
        EXPECT_EQ (info.defaultKeypresses[0], c.expected) << c.id << ": " << info.defaultKeypresses[0].getTextDescription();
        EXPECT_EQ (info.defaultKeypresses[0].getModifiers(), c.expected.getModifiers()) << c.id;
    }

    juce::ApplicationCommandInfo none (1611);
    target.getCommandInfo (1611, none);
    EXPECT_TRUE (none.defaultKeypresses.isEmpty());
}

TEST (CommandTable, onlyThreeKeysAreSharedAndNeverByTwoCommandsEnabledAtOnce)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);

    std::vector<std::pair<int, int>> sharing;

    for (int i = 0; i < commands.size(); ++i)
        for (int j = i + 1; j < commands.size(); ++j)
        {
            const auto* a = DefaultCommandKeys::findDefaultKey (commands[i]);
            const auto* b = DefaultCommandKeys::findDefaultKey (commands[j]);

            if (commands[i] != commands[j] && a != nullptr && b != nullptr
                && *DefaultCommandKeys::toKeyPress (*a) == *DefaultCommandKeys::toKeyPress (*b))
                sharing.emplace_back (commands[i], commands[j]);
        }

    const std::vector<std::pair<int, int>> expected { { 1206, 2209 }, { 2413, 2207 }, { 1700, 2200 } };
    EXPECT_EQ (sharing, expected);

    // Each key reaches the block command on the grid and the browser command in the manager window.
    auto onGrid = readyState();
    onGrid.channelCount = 6;
    onGrid.browserSelectedCount = 1;
    auto inManager = onGrid;
    inManager.floatingPanelVisible = true;
    inManager.managerWindowVisible = true;

    for (const auto& [blockCommand, browserCommand] : expected)
    {
        EXPECT_TRUE (describe (blockCommand, onGrid).enabled) << blockCommand;
        EXPECT_FALSE (describe (browserCommand, onGrid).enabled) << browserCommand;
        EXPECT_FALSE (describe (blockCommand, inManager).enabled) << blockCommand;
        EXPECT_TRUE (describe (browserCommand, inManager).enabled) << browserCommand;
    }
}

TEST (CommandTable, theGatesDecideBeforeTheCommandsOwnRules)
{
    struct Case
    {
        const char* what;
        std::function<void (CommandState&)> change;
        int id;
        bool enabled;
    };

    auto notReady = [] (CommandState& s) { s.ready = false; };
    auto paused = [] (CommandState& s) { s.paused = true; };
    auto portsClosed = [] (CommandState& s) { s.portsOpen = false; };
    auto panel = [] (CommandState& s) { s.floatingPanelVisible = true; };
    auto manager = [] (CommandState& s) { s.floatingPanelVisible = true; s.managerWindowVisible = true; s.browserSelectedCount = 1; };
    auto sequencer = [] (CommandState& s) { s.floatingPanelVisible = true; s.sequencerVisible = true; };

    const Case cases[] = {
        { "not ready: Pause Communications", notReady, 1404, true },
        { "not ready: Preferences", notReady, 1400, false },
        { "not ready: Paste", notReady, 1201, false },
        { "paused: Full Screen", paused, 1401, true },
        { "paused: Normal Size", paused, 1402, true },
        { "paused: Pause Communications", paused, 1404, true },
        { "paused: Preferences", paused, 1400, false },
        { "paused: Cut", paused, 1200, false },
        { "ports closed: Preferences", portsClosed, 1400, true },
        { "ports closed: Full Screen", portsClosed, 1401, true },
        { "ports closed: Sysex file information", portsClosed, 1316, true },
        { "ports closed: snapshot folder", portsClosed, 1900, true },
        { "ports closed: editor updates", portsClosed, 2300, true },
        { "ports closed: 2304", portsClosed, 2304, true },
        { "ports closed: block library log", portsClosed, 2548, true },
        { "ports closed: translation log", portsClosed, 2549, true },
        { "ports closed: Pause Communications", portsClosed, 1404, false },
        { "ports closed: Copy", portsClosed, 1201, false },
        { "no panel: Copy keeps its rule", [] (CommandState&) {}, 1201, true },
        { "no panel: Show / Hide keeps its rule", [] (CommandState&) {}, 2200, false },
        { "panel: Tuner", panel, 1301, true },
        { "panel: Export lists", panel, 1306, true },
        { "panel: Preset and Scenes List", panel, 1314, true },
        { "panel: NAM profiles", panel, 1315, true },
        { "panel: Preferences", panel, 1400, true },
        { "panel: Pause Communications", panel, 1404, true },
        { "panel: Refresh After New Firmware", panel, 1405, false },
        { "panel: Copy", panel, 1201, false },
        { "panel: Norvane-Bot", panel, 1300, false },
        { "panel: Scene 1", panel, 1109, false },
        { "panel: Soft Reset", panel, 2550, false },
        { "panel: PX Sets/Songs", panel, 2547, false },
        { "panel: DeepRes cabs", panel, 2537, true },
        { "panel: Channel A", panel, 2408, false },
        { "panel: Block Information", panel, 2512, false },
        { "panel, no manager: Show / Hide", panel, 2200, false },
        { "manager: Show / Hide", manager, 2200, true },
        { "manager: Mark Favorite", manager, 2207, true },
        { "manager: Scratchpad 5", manager, 2497, true },
        { "manager: WAV import", manager, 2234, true },
        { "manager: 2213 has no rule", manager, 2213, false },
        { "panel: performance Top A keeps its rule", panel, 2516, true },
        { "sequencer: performance Bottom E", sequencer, 2535, true },
        { "panel: Undo follows the focused panel", [] (CommandState& s) { s.floatingPanelVisible = true; s.canUndo = true; }, 2542, true },
        { "panel: Redo follows the focused panel", panel, 2543, false },
    };

    for (const auto& c : cases)
    {
        auto state = readyState();
        c.change (state);
        EXPECT_EQ (describe (c.id, state).enabled, c.enabled) << c.what;
    }

    auto state = readyState();
    state.paused = true;
    EXPECT_TRUE (describe (1404, state).ticked) << "Pause Communications is ticked while paused";
    state.paused = false;
    EXPECT_FALSE (describe (1404, state).ticked);
}

TEST (CommandTable, eachCommandsOwnRuleDecidesFromTheTargetBlockSceneAndPanels)
{
    struct Case
    {
        const char* what;
        std::function<void (CommandState&)> change;
        int id;
        bool enabled;
        bool ticked;
    };

    auto none = [] (CommandState&) {};
    auto twoChannels = [] (CommandState& s) { s.channelCount = 2; };
    auto shunt = [] (CommandState& s) { s.blockId = 1030; s.blockType = 0; s.channelCount = 1; s.channel = 0; s.blockCommandsApply = false; };
    auto noCell = [] (CommandState& s) { s.cellSelected = false; s.blockId = 0; };
    auto controllers = [] (CommandState& s) { s.cellSelected = false; s.controllersShown = true; s.blockId = 2; s.blockType = 2; };
    auto performance = [] (CommandState& s) { s.performancePanelVisible = true; };

    const Case cases[] = {
        { "Cut", none, 1200, true, false },
        { "Cut of a shunt", shunt, 1200, false, false },
        { "Cut with Controllers shown", controllers, 1200, false, false },
        { "Cut with the performance panel", performance, 1200, false, false },
        { "Copy with Controllers shown", controllers, 1201, true, false },
        { "Copy of a shunt", shunt, 1201, false, false },
        { "Delete of a shunt", shunt, 1203, true, false },
        { "Delete of block 2", controllers, 1203, false, false },
        { "Paste with an empty clipboard", none, 1202, false, false },
        { "Paste", [] (CommandState& s) { s.blockClipboardType = 5; }, 1202, true, false },
        { "Paste without a cell", [] (CommandState& s) { s.blockClipboardType = 5; s.cellSelected = false; }, 1202, false, false },
        { "Paste of Controllers onto Controllers", [controllers] (CommandState& s) { controllers (s); s.blockClipboardType = 2; }, 1202, true, false },
        { "Paste of Controllers onto a cell", [] (CommandState& s) { s.blockClipboardType = 2; }, 1202, false, false },
        { "Disconnect All", none, 1205, true, false },
        { "Disconnect All without a connection", [] (CommandState& s) { s.connectionAtSelection = false; }, 1205, false, false },
        { "Bypass/Engage", none, 1206, true, false },
        { "Bypass of a shunt", shunt, 1206, false, false },
        { "Bypass where block commands do not apply", [] (CommandState& s) { s.blockCommandsApply = false; }, 1214, false, false },
        { "Next Channel with one channel", [] (CommandState& s) { s.channelCount = 1; }, 1207, false, false },
        { "Next Channel", none, 1207, true, false },
        { "Reset Current Channel with Controllers", controllers, 1208, true, false },
        { "Insert Shunt", none, 1209, true, false },
        { "Insert Shunt on Controllers", [] (CommandState& s) { s.blockId = 2; }, 1209, false, false },
        { "Row Up in row 0", [] (CommandState& s) { s.selectedRow = 0; }, 1210, false, false },
        { "Row Down in row 5", [] (CommandState& s) { s.selectedRow = 5; }, 1211, false, false },
        { "Row Down in row 4", [] (CommandState& s) { s.selectedRow = 4; }, 1211, true, false },
        { "Column Left in column 0", [] (CommandState& s) { s.selectedColumn = 0; }, 1212, false, false },
        { "Column Right in column 13", [] (CommandState& s) { s.selectedColumn = 13; }, 1213, false, false },
        { "Column Right without a cell", noCell, 1213, false, false },
        { "scene 3 is current", none, 1111, true, true },
        { "scene 1 is not", none, 1109, true, false },
        { "no block list counts scene 1", [] (CommandState& s) { s.blockListKnown = false; s.currentScene = 0; }, 1109, true, true },
        { "swap with the current scene", none, 1605, false, false },
        { "swap with scene 1", none, 1603, true, false },
        { "copy to the current scene", none, 2482, false, false },
        { "copy to scene 8", none, 2487, true, false },
        { "copy to END from scene 8", [] (CommandState& s) { s.currentScene = 7; }, 2489, false, false },
        { "copy to END", none, 2489, true, false },
        { "Channel B of two", twoChannels, 2409, true, true },
        { "Channel C of two", twoChannels, 2410, false, false },
        { "Channel A of two", twoChannels, 2408, true, false },
        { "Channel E of four", none, 2412, false, false },
        { "Channel F of six, current F", [] (CommandState& s) { s.channelCount = 6; s.channel = 5; }, 2413, true, false },
        { "Set to F of two", twoChannels, 2495, false, false },
        { "Set to B of two", twoChannels, 2491, true, false },
        { "copy B to A of two", twoChannels, 2420, true, false },
        { "copy A to C of two", twoChannels, 2415, false, false },
        { "copy F to E of six", [] (CommandState& s) { s.channelCount = 6; }, 2448, true, false },
        { "copy A to B of a shunt", shunt, 2414, false, false },
        { "Paste channel, empty clipboard", none, 2510, false, false },
        { "Paste channel of the block's type", [] (CommandState& s) { s.channelClipboardType = 5; }, 2510, true, false },
        { "Paste channel of another type", [] (CommandState& s) { s.channelClipboardType = 7; }, 2510, false, false },
        { "Paste channel of Controllers", [controllers] (CommandState& s) { controllers (s); s.channelClipboardType = 2; }, 2510, true, false },
        { "Copy to All Channels of a shunt", shunt, 2511, false, false },
        { "library Save of a shunt", shunt, 1700, false, false },
        { "library Save with the performance panel", [] (CommandState& s) { s.blockId = 0; s.performancePanelVisible = true; }, 1700, true, false },
        { "library Save As without a selection", none, 1701, false, false },
        { "library Rename with a selection", [] (CommandState& s) { s.librarySelection = true; }, 1702, true, false },
        { "Clear Snapshot List, empty", none, 1901, false, false },
        { "Clear Snapshot List", [] (CommandState& s) { s.snapshotCount = 1; }, 1901, true, false },
        { "Insert without a cell", noCell, 2000, false, false },
        { "Select Effect", none, 2004, true, false },
        { "bank Save As, empty list", [] (CommandState& s) { s.managerWindowVisible = true; }, 2203, false, false },
        { "Show in folder with two selected", [] (CommandState& s) { s.managerWindowVisible = true; s.browserSelectedCount = 2; }, 2224, false, false },
        { "Show in folder with one selected", [] (CommandState& s) { s.managerWindowVisible = true; s.browserSelectedCount = 1; }, 2224, true, false },
        { "Show only Favorites", [] (CommandState& s) { s.managerWindowVisible = true; s.favouritesOnly = true; }, 2211, true, true },
        { "Auto-Audition", [] (CommandState& s) { s.managerWindowVisible = true; s.autoAudition = true; }, 2212, true, true },
        { "Scratchpad 6", [] (CommandState& s) { s.managerWindowVisible = true; s.auditionScratchpad = 5; }, 2498, true, true },
        { "Scratchpad 1 not current", [] (CommandState& s) { s.managerWindowVisible = true; s.auditionScratchpad = 5; }, 2217, true, false },
        { "IR mode Auto Trim", [] (CommandState& s) { s.managerWindowVisible = true; s.irProcessingMode = 2; }, 2226, true, true },
        { "IR format ZenRes", [] (CommandState& s) { s.irOutputFormat = 2; }, 2229, false, true },
        { "WAV Left Only", [] (CommandState& s) { s.wavImportFormat = 1; }, 2232, false, true },
        { "Undo", [] (CommandState& s) { s.canUndo = true; }, 2542, true, false },
        { "Redo", none, 2543, false, false },
        { "Soft Reset with an amp in the editor", [] (CommandState& s) { s.editorShowsAmp = true; }, 2550, true, false },
        { "Soft Reset without", none, 2550, false, false },
        { "Preferences", none, 1400, true, false },
        { "performance Top A", none, 2516, true, false },
    };

    for (const auto& c : cases)
    {
        auto state = readyState();
        c.change (state);
        const auto d = describe (c.id, state);
        EXPECT_TRUE (d.described) << c.what;
        EXPECT_EQ (d.enabled, c.enabled) << c.what;
        EXPECT_EQ (d.ticked, c.ticked) << c.what;
    }
}

TEST (CommandTable, sceneAndChannelNamesComeFromTheUnitAndTheEditor)
{
    auto state = readyState();
    auto scene = describe (1111, state);
    EXPECT_EQ (scene.shortName, "Scene 3: Lead");
    EXPECT_EQ (scene.description, "Select Scene 3");
    EXPECT_EQ (scene.category, "");
    EXPECT_EQ (describe (1113, state).shortName, "Scene 5: ");

    state.blockListKnown = false;
    EXPECT_EQ (describe (1111, state).shortName, "Change Scene");

    state = readyState();
    state.channelNames = { "Crunch", "Channel B", "", "Lead" };
    EXPECT_EQ (describe (2408, state).shortName, "Channel A: Crunch");
    EXPECT_EQ (describe (2409, state).shortName, "Channel B") << "a name equal to the short name adds nothing";
    EXPECT_EQ (describe (2410, state).shortName, "Channel C");
    EXPECT_EQ (describe (2411, state).shortName, "Channel D: Lead");
}
