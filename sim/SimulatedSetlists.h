#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

/**
    The simulated Ostra's songs and setlists, and the preset information the setlist pages read.

    The unit keeps 128 songs of six sections and four setlists of 32 slots as parameters of the
    global block (1): song names 8721-9360 (5 per song), section names 9361-13200 (5 per section,
    30 per song), section presets 13201-13968 (0 none, p + 1 preset p), section scenes 13970-14737
    (0 the preset's own, k scene k), setlist slots 14739-14866 (0 empty, s + 1 song s), setlist
    names 14868-14887 (5 per setlist) and the active setlist 14888. A name is 10 characters, two per
    parameter, the first of each pair in the low byte. Requests 9 (set), 15 (clear: 0), 26 (value
    and, for a name, the whole name as text) and 27 (the value) act on them; request 164 answers a
    preset's information (640 bytes: its number at 0, its first scene at 8, its eight scene names
    from 48, 32 bytes each).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - The limits: a name parameter holds two characters of 7-bit text (0 to 0x7F7F, a 0 byte ends
      the name, and neither may be a control code); a section preset 0 to 512; a section scene 0 to 8; a slot 0 to 128; the active
      setlist 0 to 3. A value outside them, or not a whole number, is refused with
      SimulatedDefinitions::errorUnknownValue and changes nothing. The ids between the ranges
      (13969, 14738, 14867) are refused with errorUnknownParameter.
    - 26 on any parameter of a name answers the whole name from the name's first parameter (the
      editor overwrites its cached name with the text); its value is the parameter's own.
    - Every change moves the global block's change counter (request 123).
    - 164 describes the stored preset of that number (the edit buffer's changes are not stored);
      its first scene is scene 1 (the simulated unit does not model a start scene). A number outside
      0-511 is refused with errorUnknownValue.

    Pure functions of the state they are given: any thread (the state has its own lock).
*/
class SimulatedSetlists
{
public:
    static constexpr uint32_t globalBlock = 1;
    static constexpr uint32_t requestPresetInformation = 164;

    static constexpr int numSongs = 128;
    static constexpr int sectionsPerSong = 6;
    static constexpr int numSetlists = 4;
    static constexpr int slotsPerSetlist = 32;
    static constexpr int nameParameters = 5;
    static constexpr int nameCharacters = 10;

    static constexpr uint32_t firstSongName = 8721;
    static constexpr uint32_t firstSectionName = 9361;
    static constexpr uint32_t firstSectionPreset = 13201;
    static constexpr uint32_t firstSectionScene = 13970;
    static constexpr uint32_t firstSlot = 14739;
    static constexpr uint32_t firstSetlistName = 14868;
    static constexpr uint32_t activeSetlist = 14888;

    /** Whether this request is answered here. */
    static bool answers (const ParamMessageHalf& request) noexcept;

    /** The reply to a request that answers() accepts. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);

    /** The name whose first parameter is firstId, as the unit holds it (up to its first 0). */
    static juce::String getName (const SimulatedUnitState& state, uint32_t firstId);

    /** Writes a name (its first 10 characters, 7-bit) into the five parameters from firstId on. */
    static void setName (SimulatedUnitState& state, uint32_t firstId, const juce::String& name);

    /** The largest value a setlist parameter takes, or none for a parameter that is not one. */
    static std::optional<int> findLimit (uint32_t paramId) noexcept;

    /** Whether the parameter is one of a song's or a setlist's, or the active setlist. */
    static bool isSongOrSetlistParameter (uint32_t paramId) noexcept { return findLimit (paramId).has_value(); }

    /** Whether the unit takes the value for the parameter: neither character of a name's pair is a control code. */
    static bool isAcceptableValue (uint32_t paramId, int value) noexcept;

    /** The first parameter of the name that paramId belongs to, or none for a parameter outside the names. */
    static std::optional<uint32_t> findNameStart (uint32_t paramId) noexcept;
};
