/*
 * Holds five constant lists of effect type and parameter pairs, with one linear search and one
 * count that serve them all. Both walks stop at the first row whose type is -1, so each list needs
 * its end row and must not use -1 earlier. The header gives the arrays external linkage, which
 * const arrays at namespace scope otherwise lack, and declares them without a size, so other
 * sources cannot use sizeof on them. No pair stands twice, within a list or across the five.
 */
#include "layout/ControlParamTables.h"

// A parameter id means something only together with its type: id 12 is listed here for types 11,
// 16, 34 and 8. Rows follow no numeric order, 10 coming after 13, so a search cannot stop early or
// bisect. A new row goes before the end row, and the header's pair count changes with it.
const EffectParamPair PanParamTable[] = {
    { 11, 29 }, { 11, 12 }, { 11, 13 }, { 11, 14 }, { 11, 15 },  // Cabinet
    { 16, 12 },                                                 // Chorus
    { 34, 12 },                                                 // Crossover
    { 13, 2 }, { 13, 38 }, { 13, 39 },                          // Delay
    { 10, 2 },                                                  // Amplifier
    { 26, 10 },                                                 // Enhancer
    { 30, 2 },                                                  // Feedback Return
    { 24, 5 }, { 24, 9 }, { 24, 10 },                           // Filter
    { 17, 13 },                                                 // Flanger
    { 21, 7 },                                                  // Formant
    { 25, 18 },                                                 // Drive
    { 35, 10 },                                                 // Gate / Expander
    { 8, 12 },                                                  // Graphic EQ
    { 55, 8 }, { 55, 16 }, { 55, 17 },                          // IR Player
    { 50, 2 },                                                  // Looper
    { 28, 13 },                                                 // Mixer
    { 33, 19 },                                                 // Megatap Delay
    { 37, 25 },                                                 // Multiband Compressor
    { 54, 3 },                                                  // Multiplexer
    { 14, 33 }, { 14, 43 }, { 14, 17 }, { 14, 18 }, { 14, 19 }, { 14, 20 }, // Multi Delay
    { 46, 13 }, { 47, 13 }, { 48, 13 }, { 49, 13 },             // Output 1-4
    { 9, 21 },                                                  // Parametric EQ
    { 19, 13 },                                                 // Phaser
    { 23, 40 }, { 23, 23 }, { 23, 24 }, { 23, 25 }, { 23, 26 }, { 23, 61 }, // Pitch Shifter
    { 15, 75 }, { 15, 53 },                                     // Plex Delay
    { 39, 35 }, { 39, 29 }, { 39, 30 }, { 39, 31 }, { 39, 32 },  // Resonator
    { 12, 2 }, { 12, 63 },                                      // Reverb
    { 36, 6 },                                                  // Ring Modulator
    { 18, 7 },                                                  // Rotary
    { 38, 42 },                                                 // Ten-Tap Delay
    { 22, 8 },                                                  // Tremolo / Panner
    { 51, 6 },                                                  // Timbre Fit
    { 31, 25 },                                                 // Synth
    { 20, 7 },                                                  // Wahwah
    { 32, 15 },                                                 // Vocoder
    { 40, 1 }, { 40, 4 }, { 40, 5 },                            // Volume / Pan
    { -1, -1 }
};

// More than half of the rows belong to type 23, whose numbered groups run in consecutive ids:
// detune n is 10 + n, shift n is 14 + n, harmony n is 3 + n and step n is 76 + n, so step 16 is
// 92.
const EffectParamPair BipolarParamTable[] = {
    { 7, 4 },                                                   // Compressor
    { 13, 14 }, { 13, 16 }, { 13, 34 }, { 13, 35 }, { 13, 69 }, { 13, 70 }, // Delay
    { 24, 3 }, { 24, 15 },                                      // Filter
    { 17, 4 },                                                  // Flanger
    { 14, 81 }, { 14, 82 }, { 14, 83 }, { 14, 84 }, { 14, 109 }, // Multi Delay
    { 9, 10 }, { 9, 11 }, { 9, 12 }, { 9, 13 }, { 9, 14 },       // Parametric EQ
    { 19, 6 },                                                  // Phaser
    { 23, 11 }, { 23, 12 }, { 23, 13 }, { 23, 14 },             // Pitch Shifter: detune 1-4
    { 23, 15 }, { 23, 16 }, { 23, 17 }, { 23, 18 },             // shift 1-4
    { 23, 2 },                                                  // control
    { 23, 4 }, { 23, 5 }, { 23, 6 }, { 23, 7 },                 // harmony 1-4
    { 23, 77 }, { 23, 78 }, { 23, 79 }, { 23, 80 }, { 23, 81 }, { 23, 82 }, { 23, 83 }, { 23, 84 }, // steps 1-16
    { 23, 85 }, { 23, 86 }, { 23, 87 }, { 23, 88 }, { 23, 89 }, { 23, 90 }, { 23, 91 }, { 23, 92 },
    { 12, 34 }, { 12, 35 }, { 12, 56 }, { 12, 57 },             // Reverb
    { -1, -1 }
};

// The pair { 12, 12 } is type 12 with parameter 12, unrelated to { 11, 12 } and { 16, 12 } in
// PanParamTable; comparing parameter ids alone would mix up where the arcs start.
const EffectParamPair HighCutParamTable[] = {
    { 2, 121 }, { 2, 122 }, { 2, 118 },                         // Controllers
    { 7, 20 },                                                  // Compressor
    { 11, 39 }, { 11, 66 }, { 11, 67 }, { 11, 68 }, { 11, 69 }, // Cabinet
    { 12, 67 }, { 12, 12 },                                     // Reverb
    { 13, 21 },                                                 // Delay
    { 10, 89 },                                                 // Amplifier
    { 14, 62 },                                                 // Multi Delay
    { 15, 61 },                                                 // Plex Delay
    { 16, 5 },                                                  // Chorus
    { 17, 9 }, { 17, 19 },                                      // Flanger
    { 19, 27 }, { 19, 33 },                                     // Phaser
    { 23, 57 },                                                 // Pitch Shifter
    { 24, 13 },                                                 // Filter
    { 25, 9 },                                                  // Drive
    { 26, 3 },                                                  // Enhancer
    { 35, 7 },                                                  // Gate / Expander
    { 38, 14 },                                                 // Ten-Tap Delay
    { 50, 6 },                                                  // Looper
    { 55, 3 },                                                  // IR Player
    { 33, 27 },                                                 // Megatap Delay
    { -1, -1 }
};

// By the type numbers used in the other tables, these are Reverb, Delay, Plex Delay, Chorus,
// Flanger, Rotary, Megatap Delay and Ten-Tap Delay, with one row each.
const EffectParamPair SpreadParamTable[] = {
    { 12, 39 }, { 13, 18 }, { 15, 80 }, { 16, 22 }, { 17, 22 }, { 18, 16 }, { 33, 29 }, { 38, 10 },
    { -1, -1 }
};

// Unlike the other four lists, this one concerns the order of a parameter's choices and not a
// knob's arc. A type can have several rows, nine for the Plex Delay, so both numbers must match.
const EffectParamPair TempoParamTable[] = {
    { 2, 5 }, { 2, 11 }, { 2, 104 }, { 2, 105 }, { 2, 35 },      // Controllers
    { 13, 19 }, { 13, 33 }, { 13, 54 }, { 13, 55 }, { 13, 59 },  // Delay
    { 14, 5 }, { 14, 6 }, { 14, 7 }, { 14, 8 }, { 14, 27 }, { 14, 28 }, { 14, 69 }, // Multi Delay
    { 15, 26 }, { 15, 27 }, { 15, 28 }, { 15, 29 }, { 15, 30 }, { 15, 31 }, { 15, 32 }, { 15, 33 }, { 15, 69 }, // Plex Delay
    { 38, 4 }, { 38, 9 }, { 38, 37 }, { 38, 38 },               // Ten-Tap Delay
    { 16, 3 }, { 16, 27 },                                      // Chorus
    { 17, 2 },                                                  // Flanger
    { 19, 4 },                                                  // Phaser
    { 23, 49 }, { 23, 50 }, { 23, 51 }, { 23, 52 }, { 23, 53 }, { 23, 54 }, { 23, 105 }, // Pitch Shifter
    { 18, 4 },                                                  // Rotary
    { 22, 5 },                                                  // Tremolo / Panner
    { 12, 64 },                                                 // Reverb
    { 24, 35 },                                                 // Filter
    { -1, -1 }
};

// Returns on the first row that matches in both fields. In SpreadParamTable, 13 with 18 matches at
// the second row; 13 with 39 meets 39 under type 12 and 13 beside 18, matches neither, and ends as
// false. The table must not be null, since its first row is read at once.
bool containsEffectParam (const EffectParamPair* table, int32_t effectType, int32_t paramId) noexcept
{
    // The end test looks at the type alone and comes before the comparison, so asking for -1 with
    // -1 gives false instead of matching the end row.
    for (auto* pair = table; pair->effectType != -1; ++pair)
        if (pair->effectType == effectType && pair->paramId == paramId)
            return true;

    return false;
}

// Walks to the end row, because the pointer carries no length. SpreadParamTable has nine rows and
// gives 8; a table holding only its end row gives 0.
int countEffectParams (const EffectParamPair* table) noexcept
{
    auto count = 0;

    for (auto* pair = table; pair->effectType != -1; ++pair)
        ++count;

    return count;
}
