#pragma once

#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedSystemTransfers.h"
#include "sim/SimulatedUnitState.h"

#include <cstdint>
#include <map>
#include <set>

// What a system backup holds, as the tests that restore one check it on the simulated unit.

namespace SystemFileContents
{
    inline bool isInBackup (uint64_t key)
    {
        return SimulatedSystemTransfers::isInSystemFile ((int) (key >> 40), (uint32_t) (key & 0xFFFFFFFFu));
    }

    /** The unit as the player backs it up: a song, the unit's name and a layout's name. False when the unit refused a step. */
    inline bool setUpForBackup (SimulatedUnitState& state)
    {
        SimulatedFrontPanel panel (state);
        state.setUnitName ("Backed Up Rig");
        state.setParameter (199, 0, 1944, 76.0f); // a layout name's first character
        return panel.execute ("song 1 name Opener").startsWith ("ok");
    }

    /**
        What the player changes after the backup: the unit's name, a global setting the backup did
        not hold, the layout's name, songs, a setlist and a preset. False when the unit refused a step.
    */
    inline bool changeEverything (SimulatedUnitState& state)
    {
        SimulatedFrontPanel panel (state);

        for (const auto* command : { "song 1 name Encore", "song 40 name Closer", "setlist 2 name Friday Gig", "setlist 2 slot 1 40" })
            if (! panel.execute (command).startsWith ("ok"))
                return false;

        state.setUnitName ("Changed Rig");
        state.setParameter (1, 0, 1500, 3.0f);
        state.setParameter (199, 0, 1944, 77.0f);
        state.setPresetName (3, "New Tone");
        return true;
    }

    /**
        The unit's own values after a restore of a backup taken when they were backedUp, on a unit
        whose values were changed to changed since: the backup's settings, and every other value as
        changed.
    */
    inline std::map<uint64_t, float> afterRestore (const std::map<uint64_t, float>& changed, const std::map<uint64_t, float>& backedUp)
    {
        std::map<uint64_t, float> expected;

        for (const auto& [key, value] : changed)
            if (! isInBackup (key))
                expected[key] = value;

        for (const auto& [key, value] : backedUp)
            if (isInBackup (key))
                expected[key] = value;

        return expected;
    }

    /**
        The word a player looks for in a warning for a value of the unit's own blocks:
        "Global" for the global settings, "Foot Control" for the layouts, "song" and "setlist".
    */
    inline juce::String wordFor (uint64_t key)
    {
        const auto block = (int) (key >> 40);
        const auto param = (uint32_t) (key & 0xFFFFFFFFu);

        if (block == (int) SimulatedSetlists::globalBlock && SimulatedSetlists::isSongOrSetlistParameter (param))
            return param < SimulatedSetlists::firstSlot ? "song" : "setlist";

        return block == (int) SimulatedSetlists::globalBlock ? "Global" : "Foot Control";
    }

    /** The words for every value of the unit's own blocks that differs between the two (or is set in one only). */
    inline std::set<juce::String> wordsForChanges (const std::map<uint64_t, float>& before, const std::map<uint64_t, float>& after)
    {
        std::set<juce::String> words;

        for (const auto* side : { &before, &after })
            for (const auto& [key, value] : *side)
            {
                const auto& other = side == &before ? after : before;
                const auto found = other.find (key);

                if ((key >> 40) != 0 && (found == other.end() || found->second != value))
                    words.insert (wordFor (key));
            }

        return words;
    }
} // namespace SystemFileContents
