#pragma once

#include <cstdint>

/** One name the layout files use, with the number it stands for. */
struct LayoutNameEntry
{
    const char* name;
    int32_t id;
};

/**
    The effect-type names of the layout files' "EditorControls" elements, in registration order,
    each with its effect type index (1 to 58). "Input" stands for 42 to 45 and "Output" for 46 to 49,
    so a lookup of either gives the first, and the types sharing a name share one layout.
    Constant; any thread.
*/
inline constexpr LayoutNameEntry LayoutEffectTypeNames[] = {
    { "Global", 1 },
    { "Controllers", 2 },
    { "Modifier", 3 },
    { "Tuner", 4 },
    { "IRCapture", 5 },
    { "Shunt", 6 },
    { "Compressor", 7 },
    { "GraphicEQ", 8 },
    { "ParametricEQ", 9 },
    { "Amp", 10 },
    { "Cab", 11 },
    { "Reverb", 12 },
    { "Delay", 13 },
    { "MultiDelay", 14 },
    { "PlexDelay", 15 },
    { "Chorus", 16 },
    { "Flanger", 17 },
    { "Rotary", 18 },
    { "Phaser", 19 },
    { "Wah", 20 },
    { "Formant", 21 },
    { "Tremolo", 22 },
    { "Pitch", 23 },
    { "Filter", 24 },
    { "Drive", 25 },
    { "Enhancer", 26 },
    { "EffectsLoop", 27 },
    { "Mixer", 28 },
    { "FeedbackSend", 29 },
    { "FeedbackReturn", 30 },
    { "Synth", 31 },
    { "Vocoder", 32 },
    { "MegaTap", 33 },
    { "Crossover", 34 },
    { "GateExpander", 35 },
    { "RingMod", 36 },
    { "MultibandComp", 37 },
    { "TenTapDelay", 38 },
    { "Resonator", 39 },
    { "VolPan", 40 },
    { "Input1/Instr", 41 },
    { "Input", 42 },
    { "Input", 43 },
    { "Input", 44 },
    { "Input", 45 },
    { "Output", 46 },
    { "Output", 47 },
    { "Output", 48 },
    { "Output", 49 },
    { "Looper", 50 },
    { "EQMatch", 51 },
    { "RTA", 52 },
    { "MidiBlock", 53 },
    { "Multiplexer", 54 },
    { "IRPlayer", 55 },
    { "FootController", 56 },
    { "PresetPX", 57 },
    { "Performance", 58 },
};

/**
    The layout kinds a page's "layout" attribute names, each selecting the skin's PageLayout of that
    kind; the block editor's skin reader resolves a PageLayout's "name" against the same names.
    Constant; any thread.
*/
inline constexpr LayoutNameEntry LayoutKindNames[] = {
    { "LAYOUT_MIXER0", 1 },
    { "LAYOUT_MIXER1", 2 },
    { "LAYOUT_MIXER2", 3 },
    { "LAYOUT_MIXER2_XTRA", 4 },
    { "LAYOUT_MIXER3", 5 },
    { "LAYOUT_MIXER3_XTRA", 6 },
    { "LAYOUT_GEQ", 7 },
    { "LAYOUT_GEQ_MIXER1", 8 },
    { "LAYOUT_AMP_GEQ", 9 },
    { "LAYOUT_AMP_MIXER2", 10 },
    { "LAYOUT_MBC", 11 },
    { "LAYOUT_LOOPER_MIXER1", 12 },
    { "MODIFIER_DIALOG", 13 },
    { "SEQUENCER_DIALOG", 14 },
};

static_assert (sizeof (LayoutEffectTypeNames) / sizeof (LayoutEffectTypeNames[0]) == 58, "effect types 1 to 58");
static_assert (sizeof (LayoutKindNames) / sizeof (LayoutKindNames[0]) == 14, "14 layout kinds");
