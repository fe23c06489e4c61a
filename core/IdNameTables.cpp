/*
 * Turns numeric ids into display text by searching constant tables that each end in a marker
 * entry. One search function serves them all, and since it gets only a pointer, the marker is what
 * tells it where to stop. The block names exist in two forms: the display table written out by
 * hand, and a second one the compiler derives from it with some texts replaced and four entries
 * inserted. Static assertions check the derivation and the entry counts, so a slip in an edit to
 * those tables tends to stop the build rather than show a wrong name.
 */
#include "core/IdNameTables.h"

#include <array>
#include <cstddef>

// Searches from the front, so ids need not be sorted (DeviceModelNameTable has 10 between 5 and
// 6), and the first of two equal ids wins. An unknown id and an entry without text both give an
// empty string, so a caller cannot tell them apart. The table must end with its marker, or the
// search runs past its end.
juce::String lookupTextById (const IdNameEntry* table, int32_t id)
{
    // The loop reads the first entry at once, so a null table has to be caught here. The marker id
    // could not match below anyway; returning early only saves the walk.
    if (table == nullptr || id == IdNameEntry::endOfTable)
        return {};

    // With EffectTypeNameTable, id 8 stops at the ninth entry and gives "Graphic EQ"; id 27 is
    // found too, but its text is null, so it gives an empty string.
    for (auto* entry = table; entry->id != IdNameEntry::endOfTable; ++entry)
        if (entry->id == id)
            return entry->text != nullptr ? juce::String::fromUTF8 (entry->text) : juce::String();

    return {};
}

//==============================================================================
constexpr IdNameEntry DeviceModelNameTable[] =
{
    { 0, "Varnex Alto" },
    { 1, "Varnex Cresta" },
    { 2, "Stepra Aurum" },
    { 3, "Varnex Duo Aurum" },
    { 4, "Stepra Tertia" },
    { 5, "Kesta" },
    { 10, "Kesta Secunda" },
    { 6, "Varnex Duo Magna" },
    { 7, "Varnex Duo Magna+" },
    { 8, "Lumo" },
    { 16, "Varnex Trio" },
    { 17, "Pell" },
    { 18, "Ostra" },
    { 20, "Rudd" },
    { 21, "Quillo" },
    { IdNameEntry::endOfTable, nullptr }
};

// Ids run without a gap from 0 to 201, then jump to 1024. Blocks that come in fours have
// consecutive ids, so Amp 3 is 58 + 2 = 60, and modifier n has id n + 2. Texts are not unique: 40
// and 41 are both "Input USB", so a text cannot be turned back into one id. The extended table is
// built from this one, so an edit here changes both.
constexpr IdNameEntry BlockNameTable[] =
{
    { 0, "NULL" },
    { 1, "Global" },
    { 2, "Control" },
    { 3, "Modifier 1" },
    { 4, "Modifier 2" },
    { 5, "Modifier 3" },
    { 6, "Modifier 4" },
    { 7, "Modifier 5" },
    { 8, "Modifier 6" },
    { 9, "Modifier 7" },
    { 10, "Modifier 8" },
    { 11, "Modifier 9" },
    { 12, "Modifier 10" },
    { 13, "Modifier 11" },
    { 14, "Modifier 12" },
    { 15, "Modifier 13" },
    { 16, "Modifier 14" },
    { 17, "Modifier 15" },
    { 18, "Modifier 16" },
    { 19, "Modifier 17" },
    { 20, "Modifier 18" },
    { 21, "Modifier 19" },
    { 22, "Modifier 20" },
    { 23, "Modifier 21" },
    { 24, "Modifier 22" },
    { 25, "Modifier 23" },
    { 26, "Modifier 24" },
    { 27, "Modifier 25" },
    { 28, "Modifier 26" },
    { 29, "Modifier 27" },
    { 30, "Modifier 28" },
    { 31, "Modifier 29" },
    { 32, "Modifier 30" },
    { 33, "Modifier 31" },
    { 34, "Modifier 32" },
    { 35, "Tuner" },
    { 36, "Ircapture" },
    { 37, "Input 1" },
    { 38, "Input 2" },
    { 39, "Input 3" },
    { 40, "Input USB" },
    { 41, "Input USB" },
    { 42, "Output 1" },
    { 43, "Output 2" },
    { 44, "Output 3" },
    { 45, "Output 4" },
    { 46, "Compressor 1" },
    { 47, "Compressor 2" },
    { 48, "Compressor 3" },
    { 49, "Compressor 4" },
    { 50, "Graphic EQ 1" },
    { 51, "Graphic EQ 2" },
    { 52, "Graphic EQ 3" },
    { 53, "Graphic EQ 4" },
    { 54, "Parametric EQ 1" },
    { 55, "Parametric EQ 2" },
    { 56, "Parametric EQ 3" },
    { 57, "Parametric EQ 4" },
    { 58, "Amp 1" },
    { 59, "Amp 2" },
    { 60, "Amp 3" },
    { 61, "Amp 4" },
    { 62, "Cab 1" },
    { 63, "Cab 2" },
    { 64, "Cab 3" },
    { 65, "Cab 4" },
    { 66, "Reverb 1" },
    { 67, "Reverb 2" },
    { 68, "Reverb 3" },
    { 69, "Reverb 4" },
    { 70, "Delay 1" },
    { 71, "Delay 2" },
    { 72, "Delay 3" },
    { 73, "Delay 4" },
    { 74, "Multitap Delay 1" },
    { 75, "Multitap Delay 2" },
    { 76, "Multitap Delay 3" },
    { 77, "Multitap Delay 4" },
    { 78, "Chorus 1" },
    { 79, "Chorus 2" },
    { 80, "Chorus 3" },
    { 81, "Chorus 4" },
    { 82, "Flanger 1" },
    { 83, "Flanger 2" },
    { 84, "Flanger 3" },
    { 85, "Flanger 4" },
    { 86, "Rotary 1" },
    { 87, "Rotary 2" },
    { 88, "Rotary 3" },
    { 89, "Rotary 4" },
    { 90, "Phaser 1" },
    { 91, "Phaser 2" },
    { 92, "Phaser 3" },
    { 93, "Phaser 4" },
    { 94, "Wahwah 1" },
    { 95, "Wahwah 2" },
    { 96, "Wahwah 3" },
    { 97, "Wahwah 4" },
    { 98, "Formant 1" },
    { 99, "Formant 2" },
    { 100, "Formant 3" },
    { 101, "Formant 4" },
    { 102, "Volume/Pan 1" },
    { 103, "Volume/Pan 2" },
    { 104, "Volume/Pan 3" },
    { 105, "Volume/Pan 4" },
    { 106, "Tremolo/Panner 1" },
    { 107, "Tremolo/Panner 2" },
    { 108, "Tremolo/Panner 3" },
    { 109, "Tremolo/Panner 4" },
    { 110, "Pitch" },
    { 111, "Pitch 2" },
    { 112, "Pitch 3" },
    { 113, "Pitch 4" },
    { 114, "Filter 1" },
    { 115, "Filter 2" },
    { 116, "Filter 3" },
    { 117, "Filter 4" },
    { 118, "Drive 1" },
    { 119, "Drive 2" },
    { 120, "Drive 3" },
    { 121, "Drive 4" },
    { 122, "Enhancer 1" },
    { 123, "Enhancer 2" },
    { 124, "Enhancer 3" },
    { 125, "Enhancer 4" },
    { 126, "Mixer 1" },
    { 127, "Mixer 2" },
    { 128, "Mixer 3" },
    { 129, "Mixer 4" },
    { 130, "Synth" },
    { 131, "Synth 2" },
    { 132, "Synth 3" },
    { 133, "Synth 4" },
    { 134, "Vocoder 1" },
    { 135, "Vocoder 2" },
    { 136, "Vocoder 3" },
    { 137, "Vocoder 4" },
    { 138, "Megatap Delay 1" },
    { 139, "Megatap Delay 2" },
    { 140, "Megatap Delay 3" },
    { 141, "Megatap Delay 4" },
    { 142, "Crossover 1" },
    { 143, "Crossover 2" },
    { 144, "Crossover 3" },
    { 145, "Crossover 4" },
    { 146, "Gate/Expander 1" },
    { 147, "Gate/Expander 2" },
    { 148, "Gate/Expander 3" },
    { 149, "Gate/Expander 4" },
    { 150, "Ring Modulator" },
    { 151, "Ring Modulator 2" },
    { 152, "Ring Modulator 3" },
    { 153, "Ring Modulator 4" },
    { 154, "Multiband Comp. 1" },
    { 155, "Multiband Comp. 2" },
    { 156, "Multiband Comp. 3" },
    { 157, "Multiband Comp. 4" },
    { 158, "Ten-Tap Delay 1" },
    { 159, "Ten-Tap Delay 2" },
    { 160, "Ten-Tap Delay 3" },
    { 161, "Ten-Tap Delay 4" },
    { 162, "Resonator 1" },
    { 163, "Resonator 2" },
    { 164, "Resonator 3" },
    { 165, "Resonator 4" },
    { 166, "Looper" },
    { 167, "Looper 2" },
    { 168, "Looper 3" },
    { 169, "Looper 4" },
    { 170, "Timbrefit 1" },
    { 171, "Timbrefit 2" },
    { 172, "Timbrefit 3" },
    { 173, "Timbrefit 4" },
    { 174, "Realtime Analyzer 1" },
    { 175, "Realtime Analyzer 2" },
    { 176, "Realtime Analyzer 3" },
    { 177, "Realtime Analyzer 4" },
    { 178, "Plex Delay" },
    { 179, "Plex Delay 2" },
    { 180, "Plex Delay 3" },
    { 181, "Plex Delay 4" },
    { 182, "Feedback Send 1" },
    { 183, "Feedback Send 2" },
    { 184, "Feedback Send 3" },
    { 185, "Feedback Send 4" },
    { 186, "Feedback Return 1" },
    { 187, "Feedback Return 2" },
    { 188, "Feedback Return 3" },
    { 189, "Feedback Return 4" },
    { 190, "MIDI Block" },
    { 191, "Multiplexer 1" },
    { 192, "Multiplexer 2" },
    { 193, "Multiplexer 3" },
    { 194, "Multiplexer 4" },
    { 195, "IR Player 1" },
    { 196, "IR Player 2" },
    { 197, "IR Player 3" },
    { 198, "IR Player 4" },
    { 199, "Foot Controller" },
    { 200, "Preset PX" },
    { 201, "Performance" },
    { 1024, "Shunt" },
    { IdNameEntry::endOfTable, nullptr }
};

// These are kinds of effect, numbered independently of the block ids: the compressor is 7 here,
// while its blocks are 46 to 49. Entries with null text keep the ids continuous from 0 to 58 and
// look up as empty text.
constexpr IdNameEntry EffectTypeNameTable[] =
{
    { 0, nullptr },
    { 1, nullptr },
    { 2, "Controllers" },
    { 3, nullptr },
    { 4, nullptr },
    { 5, nullptr },
    { 6, nullptr },
    { 7, "Compressor" },
    { 8, "Graphic EQ" },
    { 9, "Parametric EQ" },
    { 10, "Amplifier" },
    { 11, "Cabinet" },
    { 12, "Reverb" },
    { 13, "Delay" },
    { 14, "Multi Delay" },
    { 15, "Plex Delay" },
    { 16, "Chorus" },
    { 17, "Flanger" },
    { 18, "Rotary" },
    { 19, "Phaser" },
    { 20, "Wahwah" },
    { 21, "Formant" },
    { 22, "Tremolo-Panner" },
    { 23, "Pitch Shifter" },
    { 24, "Filter" },
    { 25, "Drive" },
    { 26, "Enhancer" },
    { 27, nullptr },
    { 28, "Mixer" },
    { 29, "Feedback Send" },
    { 30, "Feedback Return" },
    { 31, "Synth" },
    { 32, "Vocoder" },
    { 33, "Megatap Delay" },
    { 34, "Crossover" },
    { 35, "Gate-Expander" },
    { 36, "Ring Modulator" },
    { 37, "Multiband Compressor" },
    { 38, "Ten-Tap Delay" },
    { 39, "Resonator" },
    { 40, "Volume-Pan" },
    { 41, "Input 1" },
    { 42, "Input 2" },
    { 43, "Input 3" },
    { 44, "Input USB" },
    { 45, "Input USB" },
    { 46, "Output 1" },
    { 47, "Output 2" },
    { 48, "Output 3" },
    { 49, "Output 4" },
    { 50, "Looper" },
    { 51, "Timbre Fit" },
    { 52, "Realtime Analyzer" },
    { 53, "Scene MIDI" },
    { 54, "Multiplexer" },
    { 55, "IR Player" },
    { 56, "Foot Controller" },
    { 57, "Preset PX" },
    { 58, "Performance" },
    { IdNameEntry::endOfTable, nullptr }
};

// Ids 9 and 11 to 13 have no entry, so looking them up gives empty text and a value would be shown
// without a unit.
constexpr IdNameEntry ParamUnitTable[] =
{
    { 0, "" },
    { 1, "dB" },
    { 2, "Hz" },
    { 3, "sec" },
    { 4, "ms" },
    { 5, "%" },
    { 6, "deg" },
    { 7, "ct" },
    { 8, "pF" },
    { 10, "cm" },
    { 14, "SAMPLES" },
    { IdNameEntry::endOfTable, nullptr }
};

//==============================================================================
constexpr IdNameEntry BlockLibrarySaveModeNameTable[] =
{
    { 1, "Save" },
    { 2, "Save As" },
    { 3, "Rename" },
    { IdNameEntry::endOfTable, nullptr }
};

// The ids are the values GlobalConfiguration::irProcessingMode takes and the settings file keeps,
// so renumbering them would change the meaning of saved settings. The field starts at 3, "Min
// Phase".
constexpr IdNameEntry IrProcessingModeNameTable[] =
{
    { 1, "None" },
    { 2, "Auto Trim" },
    { 3, "Min Phase" },
    { IdNameEntry::endOfTable, nullptr }
};

// Same ids as GlobalConfiguration::irOutputFormat, which starts at 2, "ZenRes".
constexpr IdNameEntry IrOutputFormatNameTable[] =
{
    { 1, "Normal" },
    { 2, "ZenRes" },
    { IdNameEntry::endOfTable, nullptr }
};

// Same ids as GlobalConfiguration::wavImportFormat. The field starts at 3, which is why that text
// says "(default)"; change the two together.
constexpr IdNameEntry WavImportFormatNameTable[] =
{
    { 1, "Left Only" },
    { 2, "Right Only" },
    { 3, "Both Left and Right (default)" },
    { IdNameEntry::endOfTable, nullptr }
};

// Same ids as GlobalConfiguration::knobTracking, which starts at 1, the linear drag.
constexpr IdNameEntry KnobTrackingNameTable[] =
{
    { 1, "Linear Knob Mode" },
    { 2, "Circular Knob Mode" },
    { IdNameEntry::endOfTable, nullptr }
};

constexpr IdNameEntry RingBrightnessNameTable[] =
{
    { 1, "Low" },
    { 2, "Medium" },
    { 3, "High" },
    { IdNameEntry::endOfTable, nullptr }
};

// Same ids as GlobalConfiguration::mouseScrolling, where 3 turns the wheel off.
constexpr IdNameEntry MouseScrollingNameTable[] =
{
    { 1, "Default mouse wheel/scroll action " },
    { 2, "Reverse mouse wheel/scroll action" },
    { 3, "Disable mouse wheel/scroll action" },
    { IdNameEntry::endOfTable, nullptr }
};

// A higher id means a slower rate, the reverse of what the number might suggest.
constexpr IdNameEntry RefreshRateNameTable[] =
{
    { 1, "Fast (Default)" },
    { 2, "Medium" },
    { 3, "Slow" },
    { IdNameEntry::endOfTable, nullptr }
};

//==============================================================================
namespace
{
    /*  The block-id functions name a few blocks differently from the display names and know
        four blocks the display table lacks. Rather than keep a second 200-line list in step
        with the first, their table is the display table with these changes applied, built
        at compile time so it is plain constant data like the others.
    */
    constexpr IdNameEntry extendedRenames[] =
    {
        { 40, "Input 4" },
        { 110, "Pitch 1" },
        { 130, "Synth 1" },
        { 150, "Ring Modulator 1" },
        { 166, "Looper 1" },
        { 178, "Plex Delay 1" }
    };

    /** Inserted after the entry whose id is extendedAdditionsFollow, so they stay in block-id order. */
    constexpr IdNameEntry extendedAdditions[] =
    {
        { 202, "Dynamic Distortion 1" },
        { 203, "Dynamic Distortion 2" },
        { 204, "Dynamic Distortion 3" },
        { 205, "Dynamic Distortion 4" }
    };

    // The last id before the jump to 1024, so the additions 202 to 205 land between "Performance"
    // and "Shunt". If the display table gained an entry with one of those ids, the extended table
    // would hold it twice and a lookup would find the addition first.
    constexpr int32_t extendedAdditionsFollow = 201;

    // Counts the entries before the first marker, so the marker itself is left out. The parameter
    // is a reference to an array because a pointer would lose the size that bounds the loop.
    template <size_t size>
    constexpr size_t countEntries (const IdNameEntry (&table)[size])
    {
        for (size_t i = 0; i < size; ++i)
            if (table[i].id == IdNameEntry::endOfTable)
                return i;

        // Without a marker, the whole array counts as entries.
        return size;
    }

    // Compares the full array, bounded by its size instead of the marker, so the marker's own id
    // counts as contained.
    template <size_t size>
    constexpr bool containsId (const IdNameEntry (&table)[size], int32_t id)
    {
        for (size_t i = 0; i < size; ++i)
            if (table[i].id == id)
                return true;

        return false;
    }

    // True when each id of the second list occurs in the first; the texts are not compared. One
    // unknown id is enough to make it false.
    template <size_t baseSize, size_t renameCount>
    constexpr bool everyIdIsIn (const IdNameEntry (&base)[baseSize], const IdNameEntry (&ids)[renameCount])
    {
        for (size_t i = 0; i < renameCount; ++i)
            if (! containsId (base, ids[i].id))
                return false;

        return true;
    }

    // Copies base in order, swapping in the new texts and inserting all additions right after the
    // entry with id additionsFollow. Base's marker is copied like any other entry and so ends up
    // last. For the block names that makes 204 + 4 = 208 elements: ids 0 to 201, then 202 to 205,
    // then 1024 at index 206 and the marker at 207.
    template <size_t baseSize, size_t renameCount, size_t addedCount>
    constexpr std::array<IdNameEntry, baseSize + addedCount> deriveTable (const IdNameEntry (&base)[baseSize],
                                                                          const IdNameEntry (&renames)[renameCount],
                                                                          const IdNameEntry (&additions)[addedCount],
                                                                          int32_t additionsFollow)
    {
        // The size allows for exactly one insertion of the additions. The braces initialise all
        // elements, which constant evaluation before C++20 requires.
        std::array<IdNameEntry, baseSize + addedCount> result {};
        size_t next = 0;

        for (size_t i = 0; i < baseSize; ++i)
        {
            // A copy, so that the rename below leaves the display table untouched.
            auto entry = base[i];

            // Only the text changes, never the id, so the comparison with additionsFollow below
            // still works on a renamed entry. Should two renames share an id, the later one wins;
            // a rename whose id is not in base has no effect.
            for (size_t r = 0; r < renameCount; ++r)
                if (renames[r].id == entry.id)
                    entry.text = renames[r].text;

            result[next++] = entry;

            // If no entry has this id, nothing is inserted and the last addedCount elements keep
            // their initial value. If two had it, the writes would run past the array, which the
            // compiler rejects in a constant expression.
            if (entry.id == additionsFollow)
                for (size_t a = 0; a < addedCount; ++a)
                    result[next++] = additions[a];
        }

        return result;
    }

    // deriveTable passes over a rename with an unknown id without a sign, so a mistyped or removed
    // id is caught here.
    static_assert (everyIdIsIn (BlockNameTable, extendedRenames), "a renamed block is missing from the display table");
    static_assert (containsId (BlockNameTable, extendedAdditionsFollow), "the additions would be lost");

    // Being constexpr, it is computed during compilation and lives as long as the program, so a
    // pointer to its data stays valid.
    constexpr auto extendedBlockNames = deriveTable (BlockNameTable, extendedRenames, extendedAdditions,
                                                     extendedAdditionsFollow);

    // The last element is the marker only if the additions went in exactly once and base ended
    // with its own, so this checks the arithmetic of the copy as well as the ending that lookups
    // rely on.
    static_assert (extendedBlockNames.back().id == IdNameEntry::endOfTable, "the derived table must end with its marker");

    // Adding or removing an entry means changing the number here too. It counts entries and is not
    // the highest id plus one: the device models have gaps, so 15 entries reach up to id 21.
    static_assert (countEntries (DeviceModelNameTable) == 15);
    // 202 entries for ids 0 to 201, plus the one for 1024.
    static_assert (countEntries (BlockNameTable) == 203);
    // Ids 0 to 58, including those without a text.
    static_assert (countEntries (EffectTypeNameTable) == 59);
    static_assert (countEntries (ParamUnitTable) == 11);
}

// Exposes the derived array as a plain pointer, the form lookupTextById takes. Through it, id 40
// gives "Input 4" and id 202 "Dynamic Distortion 1", while BlockNameTable gives "Input USB" and an
// empty string.
const IdNameEntry* const BlockNameTableExtended = extendedBlockNames.data();
