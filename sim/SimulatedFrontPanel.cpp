/*
 * Carries out what a user can do at the unit's front panel, called directly or typed as a line of
 * text. execute splits the line, turns the typed numbers into the indexes the actions take and
 * words their bool results as "ok" or "error" answers. Lines it does not handle itself go to the
 * layout switch commands, then to executeLibraryCommand and last to the installed handler. An
 * action that fails its own checks returns false before it writes to the shared
 * SimulatedUnitState, so a refused command leaves the state as it was.
 */
#include "sim/SimulatedFrontPanel.h"

#include "core/BlockIdFunctions.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedPresetState.h"

#include <cmath>

namespace
{
    // A block with parameters but no place in the grid, so isGridBlock turns it down.
    constexpr int controllersBlock = 2;
    constexpr float lowestTempo = 24.0f;
    constexpr float highestTempo = 250.0f;

    /** A whole number in text, or nothing for anything else (no partial reads: "12x" is not 12). */
    std::optional<int> parseInteger (const juce::String& text)
    {
        // One leading minus is taken off for the test only; in "--5" the second one remains and
        // fails the digit check.
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        // Nine digits stay below the largest 32-bit int, so neither the conversion nor the later
        // "- 1" of the callers can overflow.
        if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
            return std::nullopt;

        return text.getIntValue();
    }

    /** No value of the unit comes near this; a number beyond it is a typing slip, not a value. */
    constexpr float largestNumber = 1.0e6f;

    /** A decimal number of at most 24 characters and magnitude largestNumber, or nothing. */
    std::optional<float> parseNumber (const juce::String& text)
    {
        const auto body = text.startsWithChar ('-') ? text.substring (1) : text;

        // Exponents, plus signs and a second decimal point are refused here, so "1e3" and "1.2.3"
        // give nothing.
        if (body.isEmpty() || body.length() > 24 || ! body.containsOnly ("0123456789.") || body.indexOfChar ('.') != body.lastIndexOfChar ('.'))
            return std::nullopt;

        const auto value = text.getDoubleValue();

        if (! std::isfinite (value) || std::abs (value) > (double) largestNumber)
            return std::nullopt;

        return (float) value;
    }

    // Accepts a letter or a channel index: "A" and "a" give 0, "D" gives 3, and "2" gives 2. A
    // number is not range-checked here; setChannel does that.
    std::optional<int> parseChannel (const juce::String& text)
    {
        if (text.length() == 1 && text.toUpperCase()[0] >= 'A' && text.toUpperCase()[0] <= 'D')
            return (int) (text.toUpperCase()[0] - 'A');

        return parseInteger (text);
    }

    // The word "error" here means that the arguments were readable but the action refused them.
    // Unreadable arguments get a different answer at the end of execute.
    juce::String answer (bool done, const juce::String& what)
    {
        return done ? "ok " + what : "error: " + what + " is not possible on this unit";
    }

    // 0 stands for an empty cell, so it counts as placeable: that is how a cell is cleared.
    bool isGridBlock (int blockId)
    {
        return blockId == 0 || isShuntBlockId ((uint32_t) blockId) || (blockId != controllersBlock && isBlockIdAvailable ((uint32_t) blockId, SimulatedUnitState::modelByte));
    }
} // namespace

SimulatedFrontPanel::SimulatedFrontPanel (SimulatedUnitState& stateToUse)
    : state (stateToUse)
{
}

bool SimulatedFrontPanel::changePreset (int number)
{
    if (number < 0 || number >= SimulatedUnitState::numPresets)
        return false;

    state.setCurrentPreset (number);
    return true;
}

// Takes the scene counted from 0, while the text commands and status count from 1.
bool SimulatedFrontPanel::changeScene (int scene)
{
    if (scene < 0 || scene >= SimulatedUnitState::numScenes)
        return false;

    state.setCurrentScene (scene);
    return true;
}

bool SimulatedFrontPanel::setParameter (int blockId, int paramId, float value)
{
    const auto shape = SimulatedParameters::findShape ((uint32_t) blockId, (uint32_t) paramId);

    if (blockId < 0 || paramId < 0 || ! shape.has_value() || ! std::isfinite (value))
        return false;

    // A value out of range is moved to the nearest limit and still succeeds; only a value that is
    // not finite is refused, since clamping could not give NaN a place in the range.
    auto limited = juce::jlimit (shape->minValue, shape->maxValue, value);

    // Rounding comes after the limit, and the two kinds of value exclude each other: whole numbers
    // are rounded, others are brought to the steps of the preset image. Unit-wide values are in no
    // preset image and keep their full precision.
    if (shape->wholeNumbers)
        limited = std::round (limited);
    else if (! SimulatedUnitState::isUnitWideBlock (blockId))
        limited = SimulatedParameters::quantise ((uint32_t) blockId, (uint32_t) paramId, limited); // as its preset image holds it

    // Writes to the channel the block has selected now; the values of its other channels stay as
    // they are.
    state.setParameter (blockId, state.getBlockState (blockId).channel, paramId, limited);

    // A unit-wide parameter is not part of the preset, so changing one leaves nothing to save.
    if (! SimulatedUnitState::isUnitWideBlock (blockId))
        state.setEdited (true);

    return true;
}

bool SimulatedFrontPanel::setBypass (int blockId, bool bypassed)
{
    if (blockId < 0 || ! SimulatedPresetState::hasBlock ((uint32_t) blockId))
        return false;

    // The whole block state is read, changed in one field and written back, which preserves the
    // block's selected channel.
    auto block = state.getBlockState (blockId);
    block.bypassed = bypassed;
    state.setBlockState (blockId, block);
    state.setEdited (true);
    return true;
}

// Works like setBypass on a scene named by the caller, without switching to it, so the current
// scene stays selected.
bool SimulatedFrontPanel::setBypassInScene (int blockId, int scene, bool bypassed)
{
    if (blockId < 0 || ! SimulatedPresetState::hasBlock ((uint32_t) blockId) || ! (scene >= 0 && scene < SimulatedUnitState::numScenes))
        return false;

    auto block = state.getBlockStateInScene (blockId, scene);
    block.bypassed = bypassed;
    state.setBlockStateInScene (blockId, scene, block);
    state.setEdited (true);
    return true;
}

bool SimulatedFrontPanel::renameScene (int scene, const juce::String& name)
{
    if (! (scene >= 0 && scene < SimulatedUnitState::numScenes) || SimulatedUnitState::hasControlCharacter (name))
        return false;

    state.setSceneName (scene, name);
    return true;
}

// The new channel also decides which values later parameter reads and writes reach, because
// setParameter and the "param" command look it up each time.
bool SimulatedFrontPanel::setChannel (int blockId, int channel)
{
    if (blockId < 0 || ! SimulatedPresetState::hasBlock ((uint32_t) blockId) || channel < 0 || channel >= SimulatedUnitState::numChannels)
        return false;

    auto block = state.getBlockState (blockId);
    block.channel = channel;
    state.setBlockState (blockId, block);
    state.setEdited (true);
    return true;
}

// Cells are numbered down the columns: the row is the remainder and the column the quotient of the
// index by gridRows. Placing a block again in the cell where it already stands is allowed, since
// the search for a duplicate skips that cell.
bool SimulatedFrontPanel::placeBlock (int cellIndex, int blockId)
{
    if (cellIndex < 0 || cellIndex >= SimulatedUnitState::numGridCells || ! isGridBlock (blockId))
        return false;

    const auto grid = state.getCurrentGrid();

    // Each block stands in one cell only (shunts excepted), as on the unit.
    if (blockId != 0 && ! isShuntBlockId ((uint32_t) blockId))
        for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
            if (cell != cellIndex && grid[(size_t) cell].blockId == blockId)
                return false;

    // A new block is fed from the cell to its left, as the unit's front panel places it.
    const auto row = cellIndex % SimulatedUnitState::gridRows;
    const auto column = cellIndex / SimulatedUnitState::gridRows;
    // The bit number is a row of the column to the left, so a block in row 2 gets mask 4, a
    // straight connection. The first column has no cell to its left and starts with no input.
    const auto mask = blockId == 0 || column == 0 ? uint16_t (0) : (uint16_t) (1u << row);
    state.setGridCell (cellIndex, { (uint16_t) blockId, grid[(size_t) cellIndex].blockId != 0 ? grid[(size_t) cellIndex].inputMask : mask });
    return true;
}

// A tempo out of range is refused here, whereas setParameter alone would clamp it: 300 gives an
// error rather than the highest tempo.
bool SimulatedFrontPanel::setTempo (float beatsPerMinute)
{
    if (! std::isfinite (beatsPerMinute) || beatsPerMinute < lowestTempo || beatsPerMinute > highestTempo)
        return false;

    return setParameter ((int) SimulatedParameters::tempoBlock, (int) SimulatedParameters::tempoParameter, beatsPerMinute);
}

bool SimulatedFrontPanel::renamePreset (const juce::String& name)
{
    if (SimulatedUnitState::hasControlCharacter (name))
        return false;

    state.renameCurrent (name);
    return true;
}

// Without a number the preset is saved to its own place; the number counts from 0, as in
// changePreset.
bool SimulatedFrontPanel::save (std::optional<int> number)
{
    const auto target = number.value_or (state.getCurrentPreset());

    if (target < 0 || target >= SimulatedUnitState::numPresets)
        return false;

    state.savePreset (target);
    return true;
}

//==============================================================================
void SimulatedFrontPanel::setOtherCommandHandler (std::function<juce::String (const juce::String&)> handler)
{
    // An empty handler is allowed and removes the extra commands; execute tests for it before the
    // call.
    otherCommands = std::move (handler);
}

juce::String SimulatedFrontPanel::getHelpText()
{
    return "preset N | scene N (1-8) | scenename N TEXT | param BLOCK PARAM [VALUE] | bypass BLOCK on|off [SCENE] | channel BLOCK A-D\n"
           "block CELL [ID] | tempo BPM | name TEXT | save [N] | cpu PERCENT|auto | dumps plain|compressed\n"
           "cab BANK SLOT [name TEXT | clear] | song N name TEXT | setlist N [name TEXT | slot J SONG | active]\n"
           "switch LAYOUT SWITCH tap|hold CATEGORY FUNCTION | switch LAYOUT SWITCH ring COLOUR | switch LAYOUT name TEXT\n"
           "transfer | status | help";
}

// Expects at least one word, which execute has made sure of. Returns nothing only when the first
// word is none of its four commands, so that execute goes on looking; a known command with wrong
// arguments gets an error of its own here.
std::optional<juce::String> SimulatedFrontPanel::executeLibraryCommand (const juce::StringArray& words, const juce::String& text)
{
    const auto command = words[0].toLowerCase();
    const auto count = words.size();
    // Cuts the given number of words off the original text, so spaces inside a name survive. For
    // "cab 1 2 name My  Cab", restAfter (4) gives "My  Cab" with both spaces, which joining the
    // split words would lose.
    const auto restAfter = [&text] (int wordsBefore)
    {
        auto rest = text;

        for (int i = 0; i < wordsBefore; ++i)
            rest = rest.trimStart().fromFirstOccurrenceOf (" ", false, false);

        return rest.trim();
    };

    if (command == "transfer" && count == 1)
        return "ok transfer " + state.getTransferStatus();

    if (command == "cab" && count >= 3)
    {
        const auto bank = parseInteger (words[1]);
        const auto slot = parseInteger (words[2]);

        // Slots are typed from 1 and passed on from 0, while the bank goes through unchanged. All
        // three cabinet forms below rely on this check.
        if (! bank || ! slot || ! SimulatedCabinets::isSlot (*bank, *slot - 1))
            return "error: no cabinet slot " + words[1] + " " + words[2];

        if (count == 3)
        {
            // The result is used without a test because isSlot has already accepted the same bank
            // and slot.
            const auto cabinet = SimulatedCabinets::getCabinet (state, *bank, *slot - 1);
            return cabinet->isEmpty() ? juce::String ("ok cab " + words[1] + " " + words[2] + " empty")
                                      : "ok cab " + words[1] + " " + words[2] + " = " + cabinet->name + " words " + juce::String ((int) cabinet->words.size());
        }

        if (count == 4 && words[3] == "clear")
            return answer (SimulatedCabinets::clearCabinet (state, *bank, *slot - 1), "cab clear");

        if (count >= 5 && words[3] == "name")
            return answer (renameCabinet (*bank, *slot - 1, restAfter (4)), "cab name");
    }

    // Song 1 becomes index 0. A typed 0 becomes -1, which setSongName refuses. With no text after
    // "name" the word count is too low, and the line ends in the error about arguments.
    if (command == "song" && count >= 4 && words[2] == "name")
        if (const auto song = parseInteger (words[1]))
            return answer (setSongName (*song - 1, restAfter (3)), "song name");

    if (command == "setlist" && count >= 2)
    {
        const auto setlist = parseInteger (words[1]);

        if (! setlist || *setlist < 1 || *setlist > SimulatedSetlists::numSetlists)
            return "error: no setlist " + words[1];

        if (count == 2)
            return "ok setlist " + words[1] + " = " + describeSetlist (*setlist - 1);

        if (count == 3 && words[2] == "active")
            return answer (setActiveSetlist (*setlist - 1), "setlist active");

        if (count >= 4 && words[2] == "name")
            return answer (setSetlistName (*setlist - 1, restAfter (3)), "setlist name");

        if (count == 5 && words[2] == "slot")
        {
            const auto slot = parseInteger (words[3]);
            const auto song = parseInteger (words[4]);

            // The setlist and the slot are shifted to count from 0, but the song is not: slots
            // store songs from 1, with 0 left for an empty slot.
            if (slot && song)
                return answer (setSetlistSlot (*setlist - 1, *slot - 1, *song), "setlist slot");
        }
    }

    // Reached when a command word is right but no form of it matched, for example "setlist 1 slot
    // x 2".
    const bool known = command == "transfer" || command == "cab" || command == "song" || command == "setlist";
    return known ? std::optional<juce::String> ("error: " + command + " wants other arguments (help lists them)") : std::nullopt;
}

bool SimulatedFrontPanel::renameCabinet (int bank, int slot, const juce::String& name)
{
    return SimulatedCabinets::renameCabinet (state, bank, slot, name);
}

bool SimulatedFrontPanel::setSongName (int song, const juce::String& name)
{
    if (song < 0 || song >= SimulatedSetlists::numSongs || SimulatedUnitState::hasControlCharacter (name))
        return false;

    // Each name takes up nameParameters ids in a row, so the first id of song index 3 lies 3 *
    // nameParameters after firstSongName.
    SimulatedSetlists::setName (state, SimulatedSetlists::firstSongName + (uint32_t) (song * SimulatedSetlists::nameParameters), name);
    return true;
}

bool SimulatedFrontPanel::setSetlistName (int setlist, const juce::String& name)
{
    if (setlist < 0 || setlist >= SimulatedSetlists::numSetlists || SimulatedUnitState::hasControlCharacter (name))
        return false;

    SimulatedSetlists::setName (state, SimulatedSetlists::firstSetlistName + (uint32_t) (setlist * SimulatedSetlists::nameParameters), name);
    return true;
}

// Setlist and slot count from 0, but song runs from 1 to numSongs, and 0 empties the slot. This is
// why the song's upper limit is tested with > and the others with >=.
bool SimulatedFrontPanel::setSetlistSlot (int setlist, int slot, int song)
{
    if (setlist < 0 || setlist >= SimulatedSetlists::numSetlists || slot < 0 || slot >= SimulatedSetlists::slotsPerSetlist
        || song < 0 || song > SimulatedSetlists::numSongs)
        return false;

    // The slots of all setlists lie one after another: slot index 2 of setlist index 1 is at
    // firstSlot + slotsPerSetlist + 2. describeSetlist computes the same id, so the two must
    // change together.
    const auto paramId = SimulatedSetlists::firstSlot + (uint32_t) (setlist * SimulatedSetlists::slotsPerSetlist + slot);
    state.setParameter ((int) SimulatedSetlists::globalBlock, 0, (int) paramId, (float) song);
    return true;
}

bool SimulatedFrontPanel::setActiveSetlist (int setlist)
{
    if (setlist < 0 || setlist >= SimulatedSetlists::numSetlists)
        return false;

    // Stored counting from 0, unlike the songs in the slots: "setlist 3 active" stores 2.
    state.setParameter ((int) SimulatedSetlists::globalBlock, 0, (int) SimulatedSetlists::activeSetlist, (float) setlist);
    return true;
}

juce::String SimulatedFrontPanel::describeSetlist (int setlist) const
{
    auto text = "\"" + SimulatedSetlists::getName (state, SimulatedSetlists::firstSetlistName + (uint32_t) (setlist * SimulatedSetlists::nameParameters)) + "\" songs";

    for (int slot = 0; slot < SimulatedSetlists::slotsPerSetlist; ++slot)
    {
        const auto paramId = SimulatedSetlists::firstSlot + (uint32_t) (setlist * SimulatedSetlists::slotsPerSetlist + slot);
        const auto song = (int) state.getParameter ((int) SimulatedSetlists::globalBlock, 0, (int) paramId);

        // Empty slots are left out, so the list shows the order of the songs but not their slot
        // numbers.
        if (song != 0)
            text << " " << song;
    }

    return text;
}

juce::String SimulatedFrontPanel::status() const
{
    // Bit 0x40 of the major number marks a beta and is removed before printing: 0x49 with minor 3
    // reads "9.03 beta".
    const auto major = state.getFirmwareMajor();
    return juce::String::formatted ("ok preset %d scene %d edited %d tempo %d firmware %d.%02d%s", state.getCurrentPreset(),
                                    state.getCurrentScene() + 1, state.isEdited() ? 1 : 0,
                                    (int) std::lround (state.getParameter ((int) SimulatedParameters::tempoBlock, 0, (int) SimulatedParameters::tempoParameter)),
                                    major & ~0x40, state.getFirmwareMinor(), (major & 0x40) != 0 ? " beta" : "");
}

// Each command is matched by its word and its number of arguments. When an argument cannot be
// read, the line falls through to the error about arguments: "preset x" ends there, while a preset
// number out of range gets the "not possible" answer. Only the command word ignores case; words
// such as "on" or "auto" must be in lower case.
juce::String SimulatedFrontPanel::execute (const juce::String& line)
{
    const auto text = line.trim();
    auto words = juce::StringArray::fromTokens (text, " \t", {});
    words.removeEmptyStrings();

    if (words.isEmpty())
        return "error: empty command";

    const auto command = words[0].toLowerCase();
    const auto count = words.size();

    if (command == "help" && count == 1)
        return "ok\n" + getHelpText();

    if (command == "status" && count == 1)
        return status();

    if (command == "preset" && count == 2)
        if (const auto number = parseInteger (words[1]))
            return answer (changePreset (*number), "preset " + words[1]);

    if (command == "scene" && count == 2)
        if (const auto number = parseInteger (words[1]))
            return answer (changeScene (*number - 1), "scene " + words[1]);

    if (command == "param" && count == 3)
    {
        const auto block = parseInteger (words[1]);
        const auto param = parseInteger (words[2]);

        // Reads the channel setParameter writes to, so this form shows the value after limiting
        // and rounding. The setting form does not report that value.
        if (block && param && SimulatedParameters::findShape ((uint32_t) *block, (uint32_t) *param).has_value())
            return "ok param " + words[1] + " " + words[2] + " = "
                   + juce::String (state.getParameter (*block, state.getBlockState (*block).channel, *param));

        return "error: no parameter " + words[1] + " " + words[2];
    }

    if (command == "param" && count == 4)
    {
        const auto block = parseInteger (words[1]);
        const auto param = parseInteger (words[2]);
        const auto value = parseNumber (words[3]);

        if (block && param && value)
            return answer (setParameter (*block, *param, *value), "param " + words[1] + " " + words[2]);
    }

    // "on" means that the bypass is on, so the block is bypassed.
    if (command == "bypass" && count == 3 && (words[2] == "on" || words[2] == "off"))
        if (const auto block = parseInteger (words[1]))
            return answer (setBypass (*block, words[2] == "on"), "bypass " + words[1]);

    if (command == "channel" && count == 3)
    {
        const auto block = parseInteger (words[1]);
        const auto channel = parseChannel (words[2]);

        if (block && channel)
            return answer (setChannel (*block, *channel), "channel " + words[1]);
    }

    if (command == "block" && count == 2)
    {
        const auto cell = parseInteger (words[1]);

        if (cell && *cell >= 0 && *cell < SimulatedUnitState::numGridCells)
        {
            // The grid is held in a local copy, which must outlive the reference taken from it
            // below.
            const auto grid = state.getCurrentGrid();
            const auto& held = grid[(size_t) *cell];
            return "ok block " + words[1] + " = " + juce::String (held.blockId) + " inputs " + juce::String (held.inputMask);
        }

        return "error: no cell " + words[1];
    }

    if (command == "block" && count == 3)
    {
        const auto cell = parseInteger (words[1]);
        const auto block = parseInteger (words[2]);

        if (cell && block)
            return answer (placeBlock (*cell, *block), "block " + words[2] + " in cell " + words[1]);
    }

    if (command == "tempo" && count == 2)
        if (const auto bpm = parseNumber (words[1]))
            return answer (setTempo (*bpm), "tempo " + words[1]);

    // The name is cut from the line itself rather than joined from the words, so spaces within it
    // are kept.
    if (command == "name" && count >= 2)
        return answer (renamePreset (text.fromFirstOccurrenceOf (" ", false, false).trim()), "name");

    if (command == "scenename" && count >= 2)
        if (const auto number = parseInteger (words[1]))
            return answer (renameScene (*number - 1, text.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false).trim()),
                           "scenename " + words[1]);

    if (command == "bypass" && count == 4 && (words[2] == "on" || words[2] == "off"))
    {
        const auto block = parseInteger (words[1]);
        const auto scene = parseInteger (words[3]);

        if (block && scene)
            return answer (setBypassInScene (*block, *scene - 1, words[2] == "on"), "bypass " + words[1] + " scene " + words[3]);
    }

    if (command == "save" && count <= 2)
    {
        if (count == 1)
            return answer (save(), "save");

        if (const auto number = parseInteger (words[1]))
            return answer (save (*number), "save " + words[1]);
    }

    if (command == "cpu" && count == 2)
    {
        if (words[1] == "auto")
        {
            state.setCpuOverride (std::nullopt);
            return "ok cpu auto";
        }

        // The range is checked here, before the value is handed to the state; a number outside
        // -100 to 200 ends in the error about arguments.
        if (const auto percent = parseNumber (words[1]); percent.has_value() && *percent >= -100.0f && *percent <= 200.0f)
        {
            state.setCpuOverride (*percent);
            return "ok cpu " + words[1];
        }
    }

    if (command == "dumps" && count == 2 && (words[1] == "plain" || words[1] == "compressed"))
    {
        state.setPlainDumps (words[1] == "plain");
        return "ok dumps " + words[1];
    }

    // Every line that starts with "switch" is answered here, right or wrong, which is why the word
    // is missing from the list of known commands below.
    if (command == "switch")
        return SimulatedScenesAndLayouts::executeSwitchCommand (state, words);

    if (auto answered = executeLibraryCommand (words, text))
        return *answered;

    // A new command must be added to this list as well; otherwise a mistake in its arguments is
    // passed to the other handler or reported as an unknown command.
    const bool known = command == "help" || command == "status" || command == "preset" || command == "scene" || command == "param" || command == "bypass" || command == "channel" || command == "block" || command == "tempo" || command == "name" || command == "scenename" || command == "save" || command == "cpu" || command == "dumps";

    if (known)
        return "error: " + command + " wants other arguments (help lists them)";

    // Comes last, so the handler cannot replace a built-in command. It gets the whole trimmed line
    // with its case unchanged, and its answer is returned as it is.
    if (otherCommands != nullptr)
        return otherCommands (text);

    return "error: unknown command";
}
