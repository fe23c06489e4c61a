/*
 * Works out the texts, the enabled state and the tick of a command from its id and a CommandState,
 * without changing anything else. describe is the entry point: setTexts fills in the base texts,
 * applyOwnRule adjusts them and decides by the command's own conditions, and passesGates has the
 * last word on enabled. The order matters, because some rules extend the base text and some gates
 * override the rule. Ids are grouped in ranges whose offsets stand for a scene, channel or
 * scratchpad, so renumbering a command means checking the arithmetic here.
 */
#include "app/CorvaCommandTarget.h"

#include "core/CommandMenuTables.h"

// Which commands are enabled and ticked: each command's own rule, then the gates that hold
// whatever the rule says (a busy device, paused communication, closed ports, floating panels).

namespace
{
    bool isIn (int id, int low, int high) noexcept { return id >= low && id <= high; }

    bool isInTable (const MenuCommandTable& table, int id)
    {
        // Marker rows are skipped so that their id is not mistaken for a command's.
        for (const auto& row : table)
            if (! row.isMarker() && row.commandId == id)
                return true;

        return false;
    }

    /** The texts of the commands that stand in no menu table (and of none that do). */
    struct CommandTexts
    {
        int id;
        const char* shortName;
        const char* description;
        const char* category;
    };

    constexpr CommandTexts textsWithoutRow[] = {
        { 1108, "Rename Preset", "Click to rename preset", "" },
        { 1117, "Show Preset List", "", "" },
        { 1122, "Click to change Preset", "Click to change Preset", "Preset Navigation" },
        { 1123, "Next Preset", "Next Preset", "Preset Navigation" },
        { 1124, "Previous Preset", "Previous Preset", "Preset Navigation" },
        { 1209, "Insert Shunt", "", "" },
        { 1218, "Next Page", "Next Page", "Page Navigation" },
        { 1219, "Previous Page", "Previous Page", "Page Navigation" },
        { 1315, "Manage NAM Profiles...", "", "" },
        { 1406, "Midi Open", "", "" },
        { 1407, "Midi Open", "", "" },
        { 1408, "Tooltip Status", "", "" },
        { 1500, "Move focus to Grid", "", "" },
        { 2000, "Insert", "", "" },
        { 2001, "Move", "", "" },
        { 2002, "Insert", "", "" },
        { 2003, "Load Snapshot", "", "" },
        { 2004, "Select Effect", "", "" },
        { 2401, "Rename Scene", "Click to rename scene", "" },
        { 2402, "Click to change Scene", "Click to change Scene", "Scene Navigation" },
        { 2537, "Manage DeepRes Cabs", "", "" },
        { 2550, "Soft Reset Amp Channel", "Soft Reset Amp Channel", "Channel" },
    };

    void setTexts (int id, CorvaCommandTarget::CommandDescription& d)
    {
        // A menu row wins over the table above, so an entry there for a command that has a row
        // would have no effect. An id found in neither keeps its empty texts.
        if (const auto* row = CommandMenuTables::findCommandRow (id))
        {
            d.shortName = juce::String (row->name);
            d.description = juce::String (row->description);
            d.category = juce::String (row->category);
            return;
        }

        for (const auto& texts : textsWithoutRow)
        {
            if (texts.id == id)
            {
                d.shortName = texts.shortName;
                d.description = texts.description;
                d.category = texts.category;
                return;
            }
        }
    }

    // Commands without a condition of their own. applyOwnRule asks this before most of its other
    // rules, so an id listed here, or standing in one of the three menu tables, does not reach the
    // later ones.
    bool isAlwaysEnabled (int id)
    {
        const auto& tables = CommandMenuTables::allMenuTables();
        // Picked by position, so these indexes must follow the order of allMenuTables.
        const auto& tools = tables[2];
        const auto& settings = tables[3];
        const auto& help = tables[4];

        return isIn (id, 1000, 1005) || id == 1100 || id == 1102 || id == 1105 || id == 1118 || id == 1119
            || isInTable (tools, id) || isInTable (settings, id) || isInTable (help, id)
            || id == 1611 || id == 2488 || id == 2509 || id == 1704 || id == 1705 || id == 1900
            || isIn (id, 2516, 2535) || id == 1108 || id == 1117 || isIn (id, 1122, 1124) || id == 1218 || id == 1219
            || id == 1315 || isIn (id, 1406, 1408) || id == 1500 || id == 2001 || id == 2003 || id == 2401 || id == 2402
            || id == 2537;
    }

    /** The channel (1 = A ... 6 = F) of the copy-channel commands 2414-2448, as { from, to }; {0, 0} for other ids. */
    std::pair<uint32_t, uint32_t> copyChannels (int id)
    {
        if (! isIn (id, 2414, 2448))
            return { 0, 0 };

        // Each source channel takes six ids, of which five are used. 2415 has offset 1, so from is
        // 1 and to is 2, raised to 3: A to C. 2420 has offset 6, so from is 2 and to stays 1: B to
        // A.
        const int offset = id - 2414;
        const uint32_t from = (uint32_t) (offset / 6) + 1;
        uint32_t to = (uint32_t) (offset % 6) + 1;

        if (to >= from)
            ++to; // the rows skip the channel itself

        if (to > 6)
            return { 0, 0 }; // 2419, 2425, ...: a channel onto itself

        return { from, to };
    }

    /** Applies the command's own rule; false when it has none. */
    bool applyOwnRule (int id, const CommandState& s, CorvaCommandTarget::CommandDescription& d)
    {
        const bool blockSet = s.blockId != 0;
        const bool shunt = s.isShunt();
        const bool managerShown = s.managerWindowVisible;

        // 1109 to 1116 stand for scenes 0 to 7, shown as 1 to 8. The scene's name is used only
        // once the block list is known; until then a general text stands in.
        if (isIn (id, 1109, 1116))
        {
            const int scene = id - 1109;
            d.shortName = s.blockListKnown ? "Scene " + juce::String (scene + 1) + ": " + s.sceneNames[(size_t) scene].trim()
                                           : juce::String ("Change Scene");
            d.description = "Select Scene " + juce::String (scene + 1);
            d.category = {};
            d.ticked = s.currentScene == scene;
            return true;
        }

        if (isAlwaysEnabled (id))
        {
            // Of these commands only 1404 shows a tick, and it does so while communication is
            // paused. The enabled flag keeps its initial value.
            d.ticked = id == 1404 && s.paused;
            return true;
        }

        if (const auto channels = copyChannels (id); channels.first != 0)
        {
            // Both channels must exist on the block: 2415, A to C, needs at least three.
            d.enabled = blockSet && ! shunt && s.channelCount >= channels.first && s.channelCount >= channels.second;
            return true;
        }

        // 2408 to 2413 stand for channels 1 to 6. For 2410 number is 3: it needs three channels
        // and is ticked when the zero-based current channel is 2.
        if (isIn (id, 2408, 2413))
        {
            const uint32_t number = (uint32_t) (id - 2408) + 1;
            d.enabled = blockSet && s.channelCount >= number;

            // Only the first four channels have a tick and a name here; the limit also bounds the
            // index into channelNames.
            if (number <= 4)
            {
                d.ticked = d.enabled && s.channel == number - 1;
                const auto& name = s.channelNames[(size_t) number - 1];

                // A name equal to the base text is not appended, which avoids showing the same
                // word twice. The base text must already be set, which describe ensures.
                if (name.isNotEmpty() && name != d.shortName)
                    d.shortName << ": " << name;
            }

            return true;
        }

        if (isIn (id, 2490, 2495))
        {
            d.enabled = blockSet && s.channelCount >= (uint32_t) (id - 2490) + 1;
            return true;
        }

        // Two id ranges map to the same scenes 0 to 7, so 1605 and 2482 both mean scene 2. Each is
        // disabled while its scene is the current one.
        if (isIn (id, 1603, 1610) || isIn (id, 2480, 2487))
        {
            const int scene = id >= 2480 ? id - 2480 : id - 1603;
            d.enabled = s.currentScene != scene;
            return true;
        }

        if (isIn (id, 2217, 2220) || isIn (id, 2497, 2508))
        {
            // The scratchpads lie in two separate ranges: 2217 to 2220 give 0 to 3, and 2497 to
            // 2508 carry on with 4 to 15.
            const int scratchpad = id <= 2220 ? id - 2217 : id - 2497 + 4;
            d.enabled = managerShown;
            d.ticked = s.auditionScratchpad == scratchpad;
            return true;
        }

        switch (id)
        {
            case 1200: d.enabled = blockSet && ! shunt && ! s.controllersShown && ! s.performancePanelVisible; return true;
            case 1201:
            case 1208: d.enabled = (s.controllersShown || blockSet) && ! shunt && ! s.performancePanelVisible; return true;

            case 1202:
                // Clipboard type 2 depends on the controllers being shown or a type 2 block being
                // selected. Another type needs only a selected cell, and type 0 never enables the
                // command.
                d.enabled = s.blockClipboardType == 2 ? (s.controllersShown || s.blockType == 2)
                                                      : (s.blockClipboardType != 0 && s.cellSelected);
                return true;

            case 1203: d.enabled = blockSet && s.blockId != 2 && ! s.controllersShown && ! s.performancePanelVisible; return true;
            case 1205: d.enabled = s.cellSelected && ! s.performancePanelVisible && s.blockId != 2 && s.connectionAtSelection; return true;

            case 1206:
            case 1214:
            case 1215: d.enabled = blockSet && ! shunt && ! s.performancePanelVisible && s.blockCommandsApply; return true;

            case 1207: d.enabled = blockSet && s.channelCount >= 2; return true;
            case 1209: d.enabled = s.cellSelected && s.blockId != 2; return true;

            // These four are each disabled at one edge of the grid: row 0, row 5, column 0 and
            // column 13.
            case 1210: d.enabled = s.cellSelected && ! s.performancePanelVisible && s.selectedRow != 0; return true;
            case 1211: d.enabled = s.cellSelected && ! s.performancePanelVisible && s.selectedRow != 5; return true;
            case 1212: d.enabled = s.cellSelected && ! s.performancePanelVisible && s.selectedColumn != 0; return true;
            case 1213: d.enabled = s.cellSelected && ! s.performancePanelVisible && s.selectedColumn != 13; return true;

            // Scenes count from 0, so 7 is the last of the eight and leaves nothing after it.
            case 2489: d.enabled = s.currentScene != 7; return true;

            case 1700: d.enabled = ! shunt && (s.controllersShown || s.performancePanelVisible || blockSet); return true;

            case 1701:
            case 1702:
            case 1703: d.enabled = s.librarySelection; return true;

            case 1901: d.enabled = s.snapshotCount > 0; return true;

            case 2000:
            case 2002:
            case 2004: d.enabled = s.cellSelected; return true;

            case 2200: case 2201: case 2202: case 2204: case 2205: case 2206: case 2210:
            case 2216: case 2221: case 2222: case 2230: case 2231:
                d.enabled = managerShown;
                return true;

            case 2203: d.enabled = managerShown && s.browserEntryCount > 0; return true;

            case 2207: case 2208: case 2209: case 2215:
                d.enabled = managerShown && s.browserSelectedCount > 0;
                return true;

            case 2224: d.enabled = managerShown && s.browserSelectedCount == 1; return true;
            case 2211: d.enabled = managerShown; d.ticked = s.favouritesOnly; return true;
            case 2212: d.enabled = managerShown; d.ticked = s.autoAudition; return true;

            case 2225: case 2226: case 2227:
                d.enabled = managerShown;
                // Modes count from 1: 2225 is mode 1 and 2227 is mode 3. The two groups below
                // subtract in the same way.
                d.ticked = s.irProcessingMode == id - 2224;
                return true;

            case 2228: case 2229:
                d.enabled = managerShown;
                d.ticked = s.irOutputFormat == id - 2227;
                return true;

            case 2232: case 2233: case 2234:
                d.enabled = managerShown;
                d.ticked = s.wavImportFormat == id - 2231;
                return true;

            case 2510:
                // The nonzero test comes first, so that an empty clipboard does not match a block
                // type of 0.
                d.enabled = s.channelClipboardType != 0
                         && (s.channelClipboardType == s.blockType || (s.channelClipboardType == 2 && s.controllersShown));
                return true;

            case 2511: d.enabled = blockSet && ! shunt; return true;
            case 2542: d.enabled = s.canUndo; return true;
            case 2543: d.enabled = s.canRedo; return true;
            case 2550: d.enabled = s.cellSelected && s.editorShowsAmp; return true;

            // Tells describe that the id has no rule, which makes it blank the texts.
            default: return false;
        }
    }

    // The ranges leave out 2213 and 2223, which therefore fall to the general block in
    // passesGates.
    bool isBrowserCommand (int id)
    {
        return isIn (id, 2200, 2212) || isIn (id, 2214, 2222) || isIn (id, 2224, 2234) || isIn (id, 2497, 2508);
    }

    /** Whether the gates leave the command enabled, given what its own rule decided. */
    bool passesGates (int id, bool enabledByRule, const CommandState& s)
    {
        // The first gate that applies decides alone. This one and the next two ignore the
        // command's own rule, so 1401 stays enabled while paused whatever its rule said.
        if (! s.ready)
            return id == 1404;

        if (s.paused)
            return id == 1401 || id == 1402 || id == 1404;

        if (! s.portsOpen)
            return id == 1400 || id == 1401 || id == 1402 || id == 1316 || id == 1900 || isIn (id, 2300, 2304)
                || id == 2548 || id == 2549;

        // With no floating panel open the rule stands as it is; everything below concerns an open
        // panel.
        if (! s.floatingPanelVisible)
            return enabledByRule;

        if (isBrowserCommand (id))
            return s.managerWindowVisible && enabledByRule;

        if (isIn (id, 2516, 2535))
            return s.sequencerVisible || enabledByRule;

        if (id == 2537)
            return true;

        if (id == 2542 || id == 2543)
            return enabledByRule;

        // Must come after the exceptions above, since most of their ids lie inside this range and
        // would be switched off here.
        if (isIn (id, 2213, 2541))
            return false;

        // Of what remains, only these commands stay enabled over a floating panel.
        return isIn (id, 1301, 1306) || id == 1314 || id == 1315 || isIn (id, 1400, 1402) || id == 1404;
    }
}

CorvaCommandTarget::CommandDescription CorvaCommandTarget::describe (int commandId, const CommandState& state)
{
    CommandDescription d;
    setTexts (commandId, d);
    // Runs after setTexts because the channel rule appends to the short name.
    d.described = applyOwnRule (commandId, state, d);

    if (! d.described)
        d.shortName = d.description = d.category = {};

    // Gates change only enabled, so a command they switch off keeps its text and tick.
    d.enabled = passesGates (commandId, d.enabled, state);
    return d;
}
