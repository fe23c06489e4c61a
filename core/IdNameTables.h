#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One entry of an id-name table: a 32-bit id and its UTF-8 display text, or nullptr for an
    id that is listed but has no text.

    An id-name table is a constant array of these, ended by an entry whose id is
    IdNameEntry::endOfTable. Ids need not be sorted or contiguous; the first entry with a
    given id wins.
*/
struct IdNameEntry
{
    /** The id of the entry that ends every table. */
    static constexpr int32_t endOfTable = -1;

    int32_t id;
    const char* text;
};

/**
    Returns the text of the first entry of the table with the given id.

    The text is empty when the table is nullptr, when no entry before the end marker has the
    id (an id of -1 is never found), or when that entry has no text.

    Keeps no state: any thread may call it.
*/
juce::String lookupTextById (const IdNameEntry* table, int32_t id);

//==============================================================================
// The editor's tables. All are constant and may be read from any thread.

/** Model names of the maker's units by model number (the model byte of the SysEx frame); 15 entries. */
extern const IdNameEntry DeviceModelNameTable[];

/** Display names of the unit's blocks by block id; 203 entries (0 to 201 and 1024 "Shunt"). */
extern const IdNameEntry BlockNameTable[];

/**
    The block names the block-id functions use; 207 entries.

    The same as BlockNameTable except that block 40 is "Input 4", blocks 110, 130, 150, 166
    and 178 carry the instance number 1 ("Pitch 1", "Synth 1", "Ring Modulator 1", "Looper 1",
    "Plex Delay 1"), and blocks 202 to 205 are "Dynamic Distortion 1" to "Dynamic Distortion 4".
*/
extern const IdNameEntry* const BlockNameTableExtended;

/** Display names of effect types by effect type id; 59 entries, some without text. */
extern const IdNameEntry EffectTypeNameTable[];

/** Unit suffixes of parameter values by unit id; 11 entries, id 0 (no unit) with the empty text. */
extern const IdNameEntry ParamUnitTable[];

//==============================================================================
// Labels of a few drop-downs, each with the ids 1, 2 (and 3).

/** The block library's save dialog modes: "Save", "Save As", "Rename". */
extern const IdNameEntry BlockLibrarySaveModeNameTable[];

/** Impulse-response import processing (preference IR_PROCESSING_MODE): "None", "Auto Trim", "Min Phase". */
extern const IdNameEntry IrProcessingModeNameTable[];

/** Impulse-response resolution (preference IR_OUTPUT_FORMAT): "Normal", "ZenRes". */
extern const IdNameEntry IrOutputFormatNameTable[];

/** Impulse-response channel choice (preference WAV_IMPORT_FORMAT): left, right, both. */
extern const IdNameEntry WavImportFormatNameTable[];

/** Knob mouse mode (preference KNOB_TRACKING): linear or circular. */
extern const IdNameEntry KnobTrackingNameTable[];

/** Ring brightness preference: "Low", "Medium", "High". */
extern const IdNameEntry RingBrightnessNameTable[];

/** Mouse-wheel preference (MOUSE_SCROLLING): default, reversed, disabled. The first label ends with a blank. */
extern const IdNameEntry MouseScrollingNameTable[];

/** Refresh-rate preference (GLOBAL_REFRESH_RATE): "Fast (Default)", "Medium", "Slow". */
extern const IdNameEntry RefreshRateNameTable[];
