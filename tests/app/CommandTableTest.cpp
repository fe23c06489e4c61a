/*
 * Checks the command target's static descriptions against the menu tables and the default key
 * tables, with no window or device running. The tests build a CommandState by hand, usually by
 * altering a copy of one fully usable state, and ask what a command would be called and whether it
 * would be enabled or ticked. The structural tests take their ids from a target made with empty
 * services, so they follow the command list as it grows. The rule tests instead pin chosen ids to
 * fixed results, row by row. States are plain values, so no case affects another.
 */
#include "core/CommandMenuTables.h"
#include "app/CorvaCommandTarget.h"
#include "app/DefaultCommandKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace
{
    /** A state in which every command can apply: a unit ready on open ports, a four-channel block selected in the grid. */
    CommandState readyState()
    {
        // The tests below rely on these exact values. Scene index 2 is the third scene, whose
        // padded name shows the trimming, channel 1 is channel B of four, and row 2, column 4 lies
        // inside the grid so that moves in all four directions are possible. The clipboards, undo
        // flags, library selection and panels keep their defaults, so a case must turn them on
        // itself.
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
        // The description depends on the id and the state passed in, so no target object is needed
        // here. Only the tests that list commands or fill a command info create one.
        return CorvaCommandTarget::describe (id, state);
    }

    /**
        States a player meets: on the grid with all the editor can offer there (a six-channel block,
        both clipboards filled, an undo step, a snapshot, a library selection) in the first and the
        last scene, and in the manager window with a list and a selection.
    */
    std::vector<CommandState> statesOfAPlayer()
    {
        // Starts from the common state and adds what it leaves off. Six channels are needed for
        // channels E and F, which four channels keep disabled, and both clipboards take the
        // selected block's type because a channel paste of another type is refused.
        auto onGrid = readyState();
        onGrid.channelCount = 6;
        onGrid.blockClipboardType = onGrid.channelClipboardType = onGrid.blockType;
        onGrid.canUndo = onGrid.canRedo = true;
        onGrid.snapshotCount = 1;
        onGrid.librarySelection = true;
        onGrid.editorShowsAmp = true;

        // A scene command can be disabled for the current scene, as swapping with scene 3 is while
        // index 2 is current. A second state with another current scene gives such commands a
        // place to run. Copying to END is the opposite case: it is off in scene index 7 and on in
        // the first state.
        auto inTheLastScene = onGrid;
        inTheLastScene.currentScene = 7;

        // The manager window counts as a floating panel too, so both flags are set together. One
        // selected entry out of three serves the commands that need exactly one selection as well
        // as those that only need a list.
        auto inTheManager = onGrid;
        inTheManager.floatingPanelVisible = inTheManager.managerWindowVisible = true;
        inTheManager.browserEntryCount = 3;
        inTheManager.browserSelectedCount = 1;

        // A new menu command whose rule holds in none of these states fails the menu table test,
        // so a rule with a new condition may need this list extended.
        return { onGrid, inTheLastScene, inTheManager };
    }
} // namespace

//==============================================================================
//==============================================================================
TEST (CommandTable, everyMenuTableIsWellFormedAndEachOfItsItemsACommandTheTargetNames)
{
    // Empty services are enough, since the target is only asked for its list of ids.
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);

    // The block-library table is kept apart from the others and goes in last, so its index equals
    // allMenuTables().size(). The check after the row loop uses that index to leave it out.
    std::vector<MenuCommandTable> tables (CommandMenuTables::allMenuTables().begin(), CommandMenuTables::allMenuTables().end());
    tables.push_back (CommandMenuTables::blockLibraryCommands);
    int items = 0;

    // Each table is walked once like a small parser, with a stack of open menus and a flag for the
    // separator rules. The checks use EXPECT where the walk can go on and ASSERT where the next
    // step would have nothing to work on.
    for (size_t t = 0; t < tables.size(); ++t)
    {
        const auto& table = tables[t];
        // Must come before the look at the last row: an empty table has no end()[-1]. More than
        // one record also means there is something besides the end row.
        ASSERT_GT (table.getNumRecords(), 1u) << "table " << t;
        EXPECT_EQ (table.end()[-1].commandId, MenuCommandRecord::endOfTableId) << "table " << t << " ends with its end row";

        // The items of each menu open at this row, the outermost first.
        std::vector<int> itemsOfOpenMenus{ 0 };
        // Starts true because the head of a menu is treated like the place after a separator:
        // neither may be followed by a separator. It becomes false at an item or at the end of a
        // submenu.
        bool afterSeparatorOrAtHead = true;

        // Stops one row short, as the last row was checked above. An end row met inside the loop
        // is therefore one that would cut the table short.
        for (auto* row = table.begin(); row + 1 < table.end(); ++row)
        {
            const auto where = "table " + std::to_string (t) + ", row " + std::to_string (row - table.begin());

            switch (row->commandId)
            {
                case MenuCommandRecord::endOfTableId:
                    ADD_FAILURE() << where << ": an end row before the last row";
                    break;

                case MenuCommandRecord::separatorId:
                    EXPECT_FALSE (afterSeparatorOrAtHead) << where << ": a separator at the head of a menu or after another";
                    afterSeparatorOrAtHead = true;
                    break;

                case MenuCommandRecord::submenuStartId:
                    EXPECT_NE (row->name[0], 0) << where << ": a submenu has a title";
                    // The submenu counts as one item of the menu that holds it, so the count is
                    // raised before the new level is pushed. For item, submenu start, item,
                    // submenu end the stack goes 0, then 1, then 2 and 0, then 2 and 1, then back
                    // to 2.
                    ++itemsOfOpenMenus.back();
                    itemsOfOpenMenus.push_back (0);
                    afterSeparatorOrAtHead = true;
                    break;

                case MenuCommandRecord::submenuEndId:
                    // Keeps the outermost level on the stack: popping it would leave later rows
                    // without a count to raise, so the test stops here.
                    ASSERT_GT (itemsOfOpenMenus.size(), 1u) << where << ": closes a submenu that is not open";
                    EXPECT_GT (itemsOfOpenMenus.back(), 0) << where << ": an empty submenu";
                    // The count is part of the condition so that an empty submenu, whose flag is
                    // still true from its start row, is reported once as empty and not also as
                    // ending with a separator.
                    EXPECT_FALSE (afterSeparatorOrAtHead && itemsOfOpenMenus.back() > 0) << where << ": a separator at the end of a submenu";
                    itemsOfOpenMenus.pop_back();
                    // Back in the outer menu the closed submenu is its latest item, so a separator
                    // may follow.
                    afterSeparatorOrAtHead = false;
                    break;

                default:
                {
                    // The menu shows the row's name, or the command's own when the row has none.
                    const auto d = describe (row->commandId, readyState());
                    EXPECT_TRUE (commands.contains (row->commandId)) << where << ": " << row->commandId << " is no command of the editor";
                    EXPECT_TRUE (d.described && d.shortName.isNotEmpty()) << where << ": " << row->commandId << " has no name";

                    // No item stays disabled wherever the player is: each has a rule that lets it run.
                    const auto states = statesOfAPlayer();
                    // One state out of the three is enough. A command that only works in the
                    // manager window passes through the third state although it is disabled in the
                    // other two.
                    EXPECT_TRUE (std::any_of (states.begin(), states.end(), [row] (const auto& state)
                                              { return describe (row->commandId, state).enabled; }))
                        << where << ": " << row->commandId << " is never enabled";
                    ++itemsOfOpenMenus.back();
                    afterSeparatorOrAtHead = false;
                    ++items;
                    break;
                }
            }
        }

        // A level left over means a submenu start without its end row; too many end rows were
        // already caught inside the loop.
        EXPECT_EQ (itemsOfOpenMenus.size(), 1u) << "table " << t << " closes every submenu it opens";
        // The block-library commands head a menu whose library entries follow them.
        if (t < CommandMenuTables::allMenuTables().size())
            EXPECT_FALSE (afterSeparatorOrAtHead) << "table " << t << " ends with an item";
    }

    // Without this the test would also pass if the tables held no command rows at all.
    EXPECT_GT (items, 0);
}

// Compares the two sources of a command's texts, the menu row and the target itself, in both
// directions: ids with a named row must repeat it, and a few ids without a row are pinned to fixed
// texts.
TEST (CommandTable, everyCommandIsNamedByItsMenuRowOrByTextsOfItsOwn)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);
    // An empty list would skip the loop below and prove nothing.
    ASSERT_FALSE (commands.isEmpty());

    // A command that stands in a menu table under a name is named as its first row there says;
    // one without a row has texts of its own. The key-mapping editor and the menus show these
    // names: no command the target describes may come without one.
    int withTextsOfTheirOwn = 0;

    for (auto id : commands)
    {
        const auto d = describe (id, readyState());

        // The target may list an id that it has no description for in this state. Such an id has
        // no texts to compare.
        if (! d.described)
            continue;

        EXPECT_TRUE (d.shortName.isNotEmpty()) << id;
        const auto* row = CommandMenuTables::findCommandRow (id);

        // There are three outcomes. No row means the texts come from the target and are counted, a
        // row with a name must match in all three texts, and a row with an empty name is neither
        // counted nor compared, so only the check for a non-empty short name applies to it.
        if (row == nullptr)
            ++withTextsOfTheirOwn;
        else if (row->name[0] != 0)
        {
            EXPECT_EQ (d.shortName, juce::String (row->name)) << id;
            EXPECT_EQ (d.description, juce::String (row->description)) << id;
            EXPECT_EQ (d.category, juce::String (row->category)) << id;
        }
    }

    // Proves that the branch for commands without a row was taken at least once.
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
        // The case only tests the target's own texts while the id has no row. If a row is added
        // for one of these ids, the test stops here, and the case should move to another id.
        ASSERT_EQ (CommandMenuTables::findCommandRow (c.id), nullptr) << c.id;
        const auto d = describe (c.id, readyState());
        EXPECT_EQ (d.shortName, c.shortName) << c.id;
        EXPECT_EQ (d.description, c.description) << c.id;
        EXPECT_EQ (d.category, c.category) << c.id;
    }

    // An id without a description comes back with the flag off and an empty name, not with a
    // placeholder text. The gate test below expects the same id to be disabled even in the manager
    // window.
    const auto unknown = describe (2213, readyState());
    EXPECT_FALSE (unknown.described);
    EXPECT_TRUE (unknown.shortName.isEmpty());
}

// Works in both directions: a command with a record must offer exactly that key, and a command
// without one must offer none. A key added directly in getCommandInfo without a table record
// therefore fails.
TEST (CommandTable, eachCommandTakesTheKeyOfItsRowInTheDefaultKeyTablesOnThisPlatform)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);
    int withKey = 0;

    for (auto id : commands)
    {
        // Starts with an empty list of key presses for each id, so whatever is found afterwards
        // was put there by getCommandInfo.
        juce::ApplicationCommandInfo info (id);
        target.getCommandInfo (id, info);
        const auto* record = DefaultCommandKeys::findDefaultKey (id);

        if (record == nullptr)
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << id;
            continue;
        }

        const auto key = DefaultCommandKeys::toKeyPress (*record);
        // The conversion returns an optional, so it is checked before the dereferences below. The
        // size check on the next line guards the access to element 0 in the same way.
        ASSERT_TRUE (key.has_value()) << id;
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << id;
        EXPECT_EQ (info.defaultKeypresses[0], *key) << id << ": " << info.defaultKeypresses[0].getTextDescription();
        EXPECT_EQ (info.defaultKeypresses[0].getModifiers(), key->getModifiers()) << id;
        ++withKey;
    }

    // Guards against a pass in which the key lookup finds nothing for every command.
    EXPECT_GT (withKey, 0);
}

// Finds every pair of commands with equal default keys, then shows that the known pairs are split
// by context: the panel and manager flags alone decide which of the two is enabled.
TEST (CommandTable, onlyThreeKeysAreSharedAndNeverByTwoCommandsEnabledAtOnce)
{
    CorvaCommandTarget target ({});
    juce::Array<juce::CommandID> commands;
    target.getAllCommands (commands);

    std::vector<std::pair<int, int>> sharing;

    // Starting j behind i reports each pair once, with the command that comes earlier in the
    // target's list first.
    for (int i = 0; i < commands.size(); ++i)
        for (int j = i + 1; j < commands.size(); ++j)
        {
            const auto* a = DefaultCommandKeys::findDefaultKey (commands[i]);
            const auto* b = DefaultCommandKeys::findDefaultKey (commands[j]);

            // The ids are compared so that a command listed twice does not share a key with
            // itself. The null checks must stand before the conversions, which dereference the
            // records.
            if (commands[i] != commands[j] && a != nullptr && b != nullptr
                && *DefaultCommandKeys::toKeyPress (*a) == *DefaultCommandKeys::toKeyPress (*b))
                sharing.emplace_back (commands[i], commands[j]);
        }

    // The order matters, both inside a pair and between pairs, because it follows the target's
    // command list. That is why 2413 stands before 2207 and the pair with 1700 comes last;
    // reordering the list fails this check even if the keys stay the same.
    const std::vector<std::pair<int, int>> expected { { 1206, 2209 }, { 2413, 2207 }, { 1700, 2200 } };
    EXPECT_EQ (sharing, expected);

    // Each key reaches the block command on the grid and the browser command in the manager window.
    auto onGrid = readyState();
    // Two settings make the comparison fair. Channel F (2413) needs six channels to be enabled at
    // all, and the browser selection is already present on the grid, so the browser commands are
    // off there because of the missing window and not for want of a selection.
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

// Covers the conditions that override a command's own rule: unit not ready, communications paused,
// ports closed, floating panel visible. Each case changes the fully usable state by one such
// condition, so a result of false comes from the gate unless the label names the command's own
// rule.
TEST (CommandTable, theGatesDecideBeforeTheCommandsOwnRules)
{
    struct Case
    {
        const char* what;
        // Applied to a fresh state for each case, so a change only lists what differs from the
        // usable state.
        std::function<void (CommandState&)> change;
        int id;
        bool enabled;
    };

    auto notReady = [] (CommandState& s) { s.ready = false; };
    auto paused = [] (CommandState& s) { s.paused = true; };
    auto portsClosed = [] (CommandState& s) { s.portsOpen = false; };
    auto panel = [] (CommandState& s) { s.floatingPanelVisible = true; };
    // The manager window is itself a floating panel, so the panel gate applies here as well and
    // the browser commands have to get past it. The selection satisfies those that act on a chosen
    // entry.
    auto manager = [] (CommandState& s) { s.floatingPanelVisible = true; s.managerWindowVisible = true; s.browserSelectedCount = 1; };
    auto sequencer = [] (CommandState& s) { s.floatingPanelVisible = true; s.sequencerVisible = true; };

    // The gates let different commands through. Pause Communications (1404) stays enabled while
    // the unit is not ready or paused but goes off with closed ports, while Preferences (1400)
    // does the reverse. A visible panel switches off the grid commands such as Copy (1201) and
    // leaves the tools and the performance commands on. Where a gate lets a command pass, its own
    // rule still counts: Show / Hide (2200) is off without the manager window, and Undo (2542)
    // needs something to undo.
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

    // The tick follows the paused flag and is separate from enabling, which the cases above cover.
    auto state = readyState();
    state.paused = true;
    EXPECT_TRUE (describe (1404, state).ticked) << "Pause Communications is ticked while paused";
    state.paused = false;
    EXPECT_FALSE (describe (1404, state).ticked);
}

// No gate is closed in most of these cases, so the result comes from the command's own rule. Each
// case checks the tick too, since a command can be ticked while it is disabled.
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
    // A shunt is a selected cell with a block id but without a type, with a single channel and
    // without block commands. Delete still works on it, while Cut, Copy, Bypass and saving to the
    // library do not.
    auto shunt = [] (CommandState& s) { s.blockId = 1030; s.blockType = 0; s.channelCount = 1; s.channel = 0; s.blockCommandsApply = false; };
    // Clears the block id along with the cell, so that no rule finds a block left over from the
    // usable state.
    auto noCell = [] (CommandState& s) { s.cellSelected = false; s.blockId = 0; };
    // Controllers is block 2 with type 2 and has no grid cell. Copying and channel commands work
    // on it, but Cut and Delete do not, and its paste needs a clipboard of type 2 as well as
    // Controllers being shown.
    auto controllers = [] (CommandState& s) { s.cellSelected = false; s.controllersShown = true; s.blockId = 2; s.blockType = 2; };
    auto performance = [] (CommandState& s) { s.performancePanelVisible = true; };

    // Several rules compare an index in the state with one implied by the id. Scenes start at
    // 1109, so with index 2 current 1111 is ticked and 1109 is not. Channels start at 2408, so
    // channel 1 ticks 2409, and with two channels 2410 is disabled; the row for channel F expects
    // no tick although F is current. Moves stop at the edges, rows 0 and 5 and columns 0 and 13:
    // Row Down works in row 4 but not in row 5. A channel copy needs both channels to exist, so of
    // two channels B to A works and A to C does not.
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
        // A fresh copy for each case, since the changes are not undone.
        auto state = readyState();
        c.change (state);
        const auto d = describe (c.id, state);
        // Also catches a mistyped id: an unknown command is disabled and could otherwise pass a
        // case that expects false.
        EXPECT_TRUE (d.described) << c.what;
        EXPECT_EQ (d.enabled, c.enabled) << c.what;
        EXPECT_EQ (d.ticked, c.ticked) << c.what;
    }
}

// Shows how names from the unit and the editor are joined to the fixed ones, and that scenes and
// channels treat a missing name differently.
TEST (CommandTable, sceneAndChannelNamesComeFromTheUnitAndTheEditor)
{
    auto state = readyState();
    auto scene = describe (1111, state);
    // Index 2 holds the name with two spaces on each side; they are trimmed before the name is
    // joined to the scene number, which counts from 1.
    EXPECT_EQ (scene.shortName, "Scene 3: Lead");
    EXPECT_EQ (scene.description, "Select Scene 3");
    EXPECT_EQ (scene.category, "");
    // Index 4 has an empty scene name, and the colon and space stay. An empty channel name, below,
    // leaves no colon.
    EXPECT_EQ (describe (1113, state).shortName, "Scene 5: ");

    // Without a block list the scene names cannot be relied on, so the command falls back to a
    // general name even though the names are still in the state.
    state.blockListKnown = false;
    EXPECT_EQ (describe (1111, state).shortName, "Change Scene");

    // Brings the block list back before the channel checks, which then start from the usual state.
    state = readyState();
    // The four entries cover the possible outcomes: a name that is appended, one equal to the
    // short name, an empty one, and again one that is appended after the gap, which shows that the
    // names are matched by position.
    state.channelNames = { "Crunch", "Channel B", "", "Lead" };
    EXPECT_EQ (describe (2408, state).shortName, "Channel A: Crunch");
    EXPECT_EQ (describe (2409, state).shortName, "Channel B") << "a name equal to the short name adds nothing";
    EXPECT_EQ (describe (2410, state).shortName, "Channel C");
    EXPECT_EQ (describe (2411, state).shortName, "Channel D: Lead");
}
