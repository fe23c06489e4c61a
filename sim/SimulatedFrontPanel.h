#pragma once

#include "sim/SimulatedUnitState.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/**
    The simulated Ostra's front panel: what a player changes on the unit itself, from outside the
    editor, so that the editor's polling and refresh meet real changes. The calls change the unit's
    state as the unit's own knobs and switches would; execute() takes the same changes as text
    commands, one per line (the ostra-sim control socket hands each line it receives to it).

    Commands (numbers as the unit counts them unless said):
        preset N                 change to preset N (0-511); edits in the buffer are discarded
        scene N                  select scene N (1-8)
        param BLOCK PARAM VALUE  set a parameter of a block's current channel (VALUE in its units)
        param BLOCK PARAM        read it: "ok param BLOCK PARAM = VALUE"
        bypass BLOCK on|off      engage or bypass a block in the current scene
        channel BLOCK A-D        select a block's channel in the current scene
        block CELL ID            put block ID (0: none) into grid cell CELL (column x 6 + row, 0-83)
        block CELL               read it: "ok block CELL = ID inputs MASK" (bit r: fed from row r of the column before)
        tempo BPM                set the tempo (24-250)
        name TEXT                rename the edit buffer (the stored preset keeps its name until saved)
        save [N]                 store the edit buffer (as preset N, else over the current preset)
        cpu PERCENT|auto         report a fixed CPU load (negative: overload) or the preset's own
        dumps plain|compressed   the form of the preset images the unit sends
        cab BANK SLOT            read a cabinet slot (bank 0-4, slot from 1): "ok cab 2 5 = NAME words 2048" or "... empty"
        cab BANK SLOT name TEXT  rename a user or scratchpad cabinet (its image's name too)
        cab BANK SLOT clear      empty a user or scratchpad slot
        song N name TEXT         rename song N (1-128; 10 characters)
        setlist N                read setlist N (1-4): its name and the songs of its slots
        setlist N name TEXT      rename it
        setlist N slot J SONG    put song SONG (1-128, 0 for none) into its slot J (1-32)
        setlist N active         make it the active setlist
        transfer                 what the unit's screen says of its last backup, restore or firmware update
        status                   one line: preset, scene, edited, tempo, firmware
        help                     the list of commands
    Any other line goes to the handler set with setOtherCommandHandler (for instance the fault
    commands of the port layer), or is answered "error: unknown command".

    Every answer is one line: "ok ..." or "error: ...". Any thread: the state has its own lock; the
    handler is set before commands arrive.
*/
class SimulatedFrontPanel
{
public:
    /** Binds the panel to the state it changes; the state must outlive it. */
    explicit SimulatedFrontPanel (SimulatedUnitState& stateToUse);

    //==============================================================================
    // The same changes as calls; each answers false for an argument the unit does not have.

    bool changePreset (int number);
    bool changeScene (int scene);
    bool setParameter (int blockId, int paramId, float value);
    bool setBypass (int blockId, bool bypassed);
    bool setChannel (int blockId, int channel);

    /** A block's bypass in one scene (0-7) of the current preset, current or not. */
    bool setBypassInScene (int blockId, int scene, bool bypassed);

    /** Renames one scene (0-7) of the current preset. */
    bool renameScene (int scene, const juce::String& name);
    bool placeBlock (int cellIndex, int blockId);
    bool setTempo (float beatsPerMinute);
    bool renamePreset (const juce::String& name);
    bool save (std::optional<int> number = std::nullopt);

    //==============================================================================
    /** Runs one command line and answers it (see the class description). */
    juce::String execute (const juce::String& line);

    /** Takes the lines the panel does not know; its answer is passed on. */
    void setOtherCommandHandler (std::function<juce::String (const juce::String&)> handler);

    /** The command list, as "help" answers it (one command per line). */
    static juce::String getHelpText();

    bool renameCabinet (int bank, int slot, const juce::String& name);
    bool setSongName (int song, const juce::String& name);
    bool setSetlistName (int setlist, const juce::String& name);
    bool setSetlistSlot (int setlist, int slot, int song);
    bool setActiveSetlist (int setlist);

private:
    juce::String status() const;
    juce::String describeSetlist (int setlist) const;
    std::optional<juce::String> executeLibraryCommand (const juce::StringArray& words, const juce::String& text);

    SimulatedUnitState& state;
    std::function<juce::String (const juce::String&)> otherCommands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedFrontPanel)
};
