#pragma once

#include <cstdint>

/**
    What the editor knows of one effect type of the Ostra: how many blocks of it the unit offers,
    its channels and parameters, the ids of its common parameters (-1 where it has none) and its
    display name (none for type 27).
*/
struct EffectTypeRecord
{
    int32_t typeIndex;         // equal to the record's position; -1 ends the table
    int32_t instanceCount;
    int32_t channelCount;
    int32_t paramCount;        // parameter ids at or above it are not the unit's own parameters of this type
    int32_t typeParamId;       // selects the block's model or mode, and so its editor page's variant
    int32_t bypassModeParamId;
    int32_t bypassParamId;
    int32_t mixParamId;
    int32_t globalMixParamId;
    int32_t reserved;
    const char* name;          // UTF-8 text
};

/**
    The Ostra's effect-type table: records for types 0 to 58 in type order, then an end record whose
    type index is -1 and whose other fields are 0. Constant; any thread may read it.
*/
inline constexpr EffectTypeRecord EffectTypeInfo[] = {
    { 0, 1, 1, 0, -1, -1, -1, -1, -1, 0, "NULL" },
    { 1, 1, 1, 14909, -1, -1, -1, -1, -1, 0, "Global" },
    { 2, 1, 4, 130, -1, -1, -1, -1, -1, 0, "Controllers" },
    { 3, 32, 1, 25, 0, -1, -1, -1, -1, 0, "Modifier" },
    { 4, 1, 1, 7, -1, -1, -1, -1, -1, 0, "Tuner" },
    { 5, 0, 1, 2, -1, -1, -1, -1, -1, 0, "IR Capture" },
    { 6, 64, 0, 0, -1, -1, -1, -1, -1, 0, "Shunt" },
    { 7, 2, 4, 37, 12, 14, 9, 11, -1, 0, "Compressor" },
    { 8, 4, 4, 20, 15, 13, 18, 10, 14, 0, "Graphic EQ" },
    { 9, 4, 4, 33, -1, 22, 24, -1, 23, 0, "Parametric EQ" },
    { 10, 2, 4, 147, 10, 3, 5, -1, -1, 0, "Amplifier" },
    { 11, 2, 4, 106, 31, 30, 32, -1, -1, 0, "Cabinet" },
    { 12, 2, 4, 73, 10, 3, 5, 0, 4, 0, "Reverb" },
    { 13, 2, 4, 91, 10, 3, 5, 0, 4, 0, "Delay" },
    { 14, 2, 4, 121, 0, 34, 37, 31, 35, 0, "Multi Delay" },
    { 15, 1, 4, 96, 0, 76, 78, 73, 77, 0, "Plex Delay" },
    { 16, 2, 4, 32, 0, 13, 15, 10, 14, 0, "Chorus" },
    { 17, 2, 4, 33, 0, 14, 16, 11, 15, 0, "Flanger" },
    { 18, 2, 4, 21, -1, 8, 11, 5, -1, 0, "Rotary" },
    { 19, 2, 4, 35, 0, 14, 16, 11, 15, 0, "Phaser" },
    { 20, 2, 4, 25, 0, 8, 12, 9, -1, 0, "Wahwah" },
    { 21, 2, 4, 12, -1, 9, 8, 5, 10, 0, "Formant" },
    { 22, 2, 4, 22, 0, 9, 14, 6, 10, 0, "Tremolo / Panner" },
    { 23, 1, 4, 114, 0, 41, 44, 38, 42, 0, "Pitch Shifter" },
    { 24, 4, 4, 37, 0, 6, 8, -1, -1, 0, "Filter" },
    { 25, 3, 4, 44, 0, 5, 7, 4, -1, 0, "Drive" },
    { 26, 2, 4, 12, 6, -1, 5, -1, -1, 0, "Enhancer" },
    { 27, 0, 0, 0, -1, -1, -1, -1, -1, 0, nullptr },
    { 28, 4, 4, 23, -1, 15, 16, -1, -1, 0, "Mixer" },
    { 29, 2, 1, 2, -1, -1, -1, -1, -1, 0, "Feedback Send" },
    { 30, 2, 1, 6, -1, 3, 5, -1, 4, 0, "Feedback Return" },
    { 31, 1, 4, 42, -1, 26, 28, 23, 27, 0, "Synth" },
    { 32, 0, 1, 67, -1, 16, 18, 13, 17, 0, "Vocoder" },
    { 33, 2, 2, 35, 28, 20, 22, 17, 21, 0, "Megatap Delay" },
    { 34, 2, 2, 15, -1, 13, 14, 10, -1, 0, "Crossover" },
    { 35, 4, 4, 19, 14, 11, 12, 8, -1, 0, "Gate / Expander" },
    { 36, 1, 2, 13, 10, 7, 9, 4, 8, 0, "Ring Modulator" },
    { 37, 2, 4, 37, -1, 26, 27, 23, -1, 0, "Multiband Compressor" },
    { 38, 2, 4, 48, 0, 43, 45, 40, 44, 0, "Ten-Tap Delay" },
    { 39, 2, 2, 40, 0, 36, 38, 33, 37, 0, "Resonator" },
    { 40, 4, 4, 15, 9, 7, 3, -1, -1, 0, "Volume / Pan" },
    { 41, 1, 4, 10, -1, -1, 6, -1, -1, 0, "Input 1" },
    { 42, 1, 4, 10, -1, -1, 6, -1, -1, 0, "Input 2" },
    { 43, 1, 4, 10, -1, -1, 6, -1, -1, 0, "Input 3" },
    { 44, 1, 4, 10, -1, -1, 6, -1, -1, 0, "Input USB" },
    { 45, 0, 4, 10, -1, -1, 6, -1, -1, 0, "Input USB" },
    { 46, 1, 4, 26, -1, 14, 15, -1, -1, 0, "Output 1" },
    { 47, 1, 4, 26, -1, 14, 15, -1, -1, 0, "Output 2" },
    { 48, 1, 4, 26, -1, 14, 15, -1, -1, 0, "Output 3" },
    { 49, 0, 4, 26, -1, 14, 15, -1, -1, 0, "Output 4" },
    { 50, 1, 1, 24, -1, 3, 4, -1, -1, 0, "Looper" },
    { 51, 0, 1, 21, -1, 7, 8, -1, -1, 0, "Timbre Fit" },
    { 52, 0, 1, 6, -1, -1, -1, -1, -1, 0, "Realtime Analyzer" },
    { 53, 1, 1, 257, -1, -1, -1, -1, -1, 0, "Scene MIDI" },
    { 54, 2, 6, 7, -1, 4, 5, -1, -1, 0, "Multiplexer" },
    { 55, 0, 0, 20, -1, 9, 10, -1, -1, 0, "IR Player" },
    { 56, 1, 1, 6509, -1, -1, -1, -1, -1, 0, "Foot Controller" },
    { 57, 1, 1, 1525, -1, -1, -1, -1, -1, 0, "Preset PX" },
    { 58, 1, 1, 350, -1, -1, -1, -1, -1, 0, "Performance" },
    { -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr },
};

/** The number of effect types in EffectTypeInfo (0 to 58), not counting the end record. */
inline constexpr int numEffectTypes = 59;

namespace EffectTypeInfoDetail
{
    constexpr bool recordsStandAtTheirTypeIndex()
    {
        for (int type = 0; type < numEffectTypes; ++type)
            if (EffectTypeInfo[type].typeIndex != type)
                return false;

        return EffectTypeInfo[numEffectTypes].typeIndex == -1;
    }
}

static_assert (sizeof (EffectTypeInfo) / sizeof (EffectTypeInfo[0]) == numEffectTypes + 1,
               "59 effect types and the end record");
static_assert (EffectTypeInfoDetail::recordsStandAtTheirTypeIndex(), "record n describes effect type n");

/** The record of an effect type, or nullptr for a type outside 0..58. Any thread. */
inline constexpr const EffectTypeRecord* getEffectTypeRecord (int effectType) noexcept
{
    return (effectType >= 0 && effectType < numEffectTypes) ? &EffectTypeInfo[effectType] : nullptr;
}
