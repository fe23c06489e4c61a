#pragma once

#include "core/IdNameTables.h"

#include <juce_core/juce_core.h>

/**
    The fixed texts of the drop-down choices and the tidy-up of the unit's upper-case value texts.
    Constant tables; any thread.
*/
namespace ValueChoiceTables
{
    /** The number of MIDI sources. */
    constexpr int numMidiSources = 148;

    /**
        The MIDI source of a value 0..147: "CC #0" ... "CC #127", "None", "Pedal 1", "Pedal 2",
        "Pedal 3 " (with its trailing blank), "PX 1 Pedal 1" ... "PX 1 Pedal 4", "PX 1 Sw 1" ...
        "PX 1 Sw 4", then the same for PX 2. Empty for any other value.
    */
    juce::String getMidiSourceName (int value);

    /** The twelve note names, ids 0 to 11: "C", "C#", "D" ... "B". */
    extern const IdNameEntry NoteNameTable[];

    /** The 110 words that the tidy-up leaves as they are (compared case-sensitively). */
    extern const char* const KeepCaseWordTable[];
    constexpr int numKeepCaseWords = 110;

    /** Whether a word is one of KeepCaseWordTable's. */
    bool isKeepCaseWord (const juce::String& word);

    /**
        Rebuilds an upper-case value text in mixed case, run by run (a run is a maximal sequence of
        letters, of digits, of white space or of punctuation): kept words stay, a few fixed forms
        ("1st", "4x12", "dB", "Stereo" ...) are made, every other run gets an upper-case first letter
        and lower-case others ("PLEXI 100W" gives "Plexi 100W").
    */
    juce::String tidyUp (const juce::String& text);
}
