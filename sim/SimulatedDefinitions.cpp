/*
    The simulated unit's parameter definitions (answers to requests 28 and 31).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - Which blocks answer: every block id 1-1023 whose effect type (by the Ostra's block-type table) the
      unit has blocks of (the effect-type table's instance count above 0) and that has parameters; the
      definition belongs to the type, so every block of a type, whatever its instance number, reports
      the same. An effect block has the parameters its table names and no others: an id the table
      leaves out (the amplifier's 0, 4 and 7 to 9, the cabinet's 101 to 104 ...) gets
      errorUnknownParameter, as does an id at or above the type's parameter count, except the ones the
      tables name below the editor's own ids (65280 up): the Scene MIDI block's eight test rows
      (258-265), on/off buttons that send their row. The global block, the controllers, the
      modifiers, the tuner, the Scene MIDI block and the foot-controller and performance blocks, whose
      pages reach parameters by number, define every id below their count.
    - Payload: 32-bit little-endian words. Word 0 carries the parameter id (the editor ignores it); the
      info word holds the display format in bits 4-7 and the unit id of the editor's unit table in bits
      8-15; the fourth float is the parameter's default value; the condition word is 1 exactly when the
      values have names; the flags word has bit 0 set for a parameter that takes a modifier. The 36-byte
      form has one more word, 0, between the maximum and the scale. The unit sends the form its state
      says (32 bytes unless a test chooses 36).
    - Display formats: 1 for an enumeration with named values, 2 for a continuous number, 10 for a
      whole number, 13 for on/off. Named values always count from 0, so the value v is the v-th name.
    - Ranges: continuous values are kept normalised where the display is a percentage (0..1 or -1..1 with
      the scale 100); every other range is in display units with the scale 1.
    - Every parameter whose value is one of a list reports the list (SimulatedValueNames: models,
      shapes, sources, orders, positions, on/off switches ...); the others follow their symbolic name
      without the type's first word (DELAY_, MIXER_ ..., which says nothing of what the value is), by
      the word it ends with, as the last word of a compound names what it is (DELAYPAN a pan,
      PREDLYFDBK a feedback, LFO1DUTY a duty cycle): a mix, depth, duty cycle, sustain, spread, width
      or diffusion in percent from 0; a pan, balance or feedback in percent from -100 to 100; a level
      in dB from -80 to 20, a gain -20 to 20, a threshold -80 to 0; a high cut 200 Hz to 20 kHz, open
      (20 kHz) by default, a low cut 20 Hz to 2 kHz, open (20 Hz); another frequency 20 Hz to 20 kHz; a
      modulator's frequency or a rate (the LFOs', the sequencer's, a tremolo's) 0.05 to 20 Hz; an
      attack, release, decay, delay or time in ms, but a reverb's time (its tail) 0.1 to 100 sec; a
      phase 0 to 360 deg; a detune -50 to 50 ct; a pitch shift whole semitones -24 to 24, shown with
      "st"; a ratio 1 to 20 (the delay's, the second time's share of the first, in percent); a Q 0.1
      to 10; a bit reduction 0 to 24 bits. The numbered copies of a parameter (PAN1, HICUT2 ...) and
      the left, right and centre ones (LEVELL, FEEDLR, DEPTHC) are as the parameter itself. A name the
      rules do not know (a drive, a tone control) is a knob 0..10, and a parameter the tables do not
      name is a whole number 0..127. A spare (a name with _SPARE) is a place the unit keeps free and
      is not defined. The tuner's reference is 415 to
      465 Hz, 440 by default; a fresh unit's global settings are at their defaults. The other global
      settings whose names would mislead the rules have their own ranges: the strings' tuning offsets
      -50..50 cents, the downtune 0..12 semitones, the output EQ bands and the trims in dB from 0, the
      PX bank size 1..16 presets (5 by default), brightness and contrast in percent, the line frequency
      50..60 Hz (60), the custom scales' shifts -24..24 semitones, and preset, controller and offset
      numbers whole numbers from 0. The cabinet's mode
      is 0 for impulse responses and 1 for modelled (Kinecab) speakers. A few parameters whose choices the editor builds from the range get the ranges their
      pages need (modifier channel 0..4, reverb springs, plex delay lines, Scene MIDI channels and
      numbers ...), and the settings the foot-controller dialogs show as drop-downs (modifier sources,
      Scene MIDI commands, foot-controller options) are lists, and the unit's tempo (controllers,
      parameter 32) is a whole number of beats per minute, 24..250, not a tempo division like the
      other tempo parameters. The foot controllers' switch categories (block 199: 0-107 and 972-1079;
      block 200: 0-23 and 216-239) are the one list of categories the unit's function table has, each
      range sharing one definition per run, as the editor folds them.
    - The inputs and outputs that have no name table of their own (USB input, outputs 3 and 4) use the
      names of the first input and output.
    - Value names are upper case (the editor tidies them; the output pads, which it shows as sent,
      write their "dB" as a player does), at most 31 characters, sent with a closing 0;
      a value outside the range, or of a parameter whose values have no names, gets errorUnknownValue.
    - The model names are made up for the simulated unit.
    - A cabinet's four cabinet choices (parameters 4 to 7) are whole numbers bank x 1024 + number
      (banks 0 to 4); their text is the number counted from 1, a blank and the bank's letter ("3 B" for
      bank 1, number 2). The pitch
      shifter's tonic (107) is a note name.
*/
#include "sim/SimulatedDefinitions.h"

#include "comm/ParamCodec.h"
#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "layout/ParamNameTables.h"
#include "sim/SimulatedValueNames.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <vector>

namespace
{
    //==============================================================================
    // Names of values

    constexpr const char* offOnNames[] = { "OFF", "ON" };
    constexpr const char* keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    constexpr const char* modifierSourceNames[] = {
        "NONE", "LFO 1A", "LFO 1B", "LFO 2A", "LFO 2B", "ADSR 1", "ADSR 2", "SEQUENCER", "ENVELOPE", "PITCH",
        "MANUAL A", "MANUAL B", "MANUAL C", "MANUAL D", "SCENE CONTROL", "EXTERNAL 1", "EXTERNAL 2",
        "EXTERNAL 3", "EXTERNAL 4", "EXTERNAL 5", "EXTERNAL 6", "EXTERNAL 7", "EXTERNAL 8"
    };

    constexpr const char* switchCategoryNames[] = {
        "NONE", "BANK", "PRESET", "SCENE", "EFFECT", "UTILITY", "LAYOUT", "CONTROL SWITCH", "LOOPER", "PER-PRESET",
        "VIEW", "SETLIST", "SONG", "SONG SECTION"
    };

    // Settings of the foot controllers and the cabinet that the editor shows as lists.
    constexpr const char* enabledDisabledNames[] = { "ENABLED", "DISABLED" };
    // In seconds throughout, two decimals each: the editor's tidy-up would write a millisecond "Ms", and
    // its natural sort puts 0.25 after 0.5 unless the decimals are as many.
    constexpr const char* holdTimeoutNames[] = { "0.25 SEC", "0.50 SEC", "0.75 SEC", "1.00 SEC", "1.50 SEC", "2.00 SEC" };
    constexpr const char* notificationTimeNames[] = { "OFF", "1 SEC", "2 SEC", "3 SEC", "5 SEC" };
    constexpr const char* cabBankNames[] = { "FACTORY 1", "FACTORY 2", "USER", "LEGACY" };
    constexpr const char* tunerSourceNames[] = { "INPUT 1", "INPUT 2", "INPUT 3", "OUTPUT 1" };
    constexpr const char* accidentalNames[] = { "SHARPS", "FLATS" };
    constexpr const char* modifierOperationNames[] = { "NONE", "ADD", "SUBTRACT", "MULTIPLY", "MINIMUM", "MAXIMUM" };
    constexpr const char* midiCommandNames[] = { "--", "CC", "PC" };
    constexpr const char* controlSwitchCommandTypes[] = { "NONE", "CC", "PC", "NOTE" };
    constexpr const char* kinecabSpeakerNames[] = { "VINTAGE 12", "GREEN 25", "CREAM 65", "BLUE ALNICO", "LEAD 80", "AMERICAN 12" };

    using NameTable = SimulatedValueNames::List;

    template <size_t N>
    constexpr NameTable table (const char* const (&names)[N])
    {
        return { names, (int) N };
    }

    //==============================================================================
    // Kinds of values

    constexpr int unitNone = 0, unitDb = 1, unitHz = 2, unitSeconds = 3, unitMs = 4, unitPercent = 5, unitDegrees = 6, unitCents = 7;

    struct Shape
    {
        int format;
        int unitId;
        float minValue;
        float maxValue;
        float scale;
        float defaultValue;
        bool modifiable;
        NameTable names;

        /** The unit written after the number where the editor's unit table has none (see Definition::shownUnit). */
        const char* shownUnit = nullptr;
    };

    constexpr Shape enumerated (NameTable names)
    {
        return { SimulatedDefinitions::formatEnumerated, unitNone, 0.0f, (float) (names.count - 1), 1.0f, 0.0f, false, names };
    }

    constexpr Shape wholeNumber (int minValue, int maxValue, int defaultValue = 0)
    {
        return { SimulatedDefinitions::formatInteger, unitNone, (float) minValue, (float) maxValue, 1.0f, (float) defaultValue, false, {} };
    }

    constexpr Shape continuous (int unitId, float minValue, float maxValue, float scale, float defaultValue)
    {
        return { SimulatedDefinitions::formatNumber, unitId, minValue, maxValue, scale, defaultValue, true, {} };
    }

    constexpr Shape onOffShape { SimulatedDefinitions::formatOnOff, unitNone, 0.0f, 1.0f, 1.0f, 0.0f, false, {} };
    constexpr Shape knobShape = continuous (unitNone, 0.0f, 10.0f, 1.0f, 5.0f);
    constexpr Shape unnamedShape = wholeNumber (0, 127);

    /** A share of something, 0 to 100 % (kept as 0..1 and shown with the scale 100). */
    constexpr Shape percent (float defaultValue)
    {
        return continuous (unitPercent, 0.0f, 1.0f, 100.0f, defaultValue);
    }

    /** An audio frequency, 20 Hz to 20 kHz. */
    constexpr Shape audioFrequency (float defaultValue)
    {
        return continuous (unitHz, 20.0f, 20000.0f, 1.0f, defaultValue);
    }

    // The kinds of value the parameters' names tell.
    constexpr Shape bipolarPercentShape = continuous (unitPercent, -1.0f, 1.0f, 100.0f, 0.0f); // pans, balances, feedbacks: -100 to 100 %
    constexpr Shape levelShape = continuous (unitDb, -80.0f, 20.0f, 1.0f, 0.0f);
    constexpr Shape gainShape = continuous (unitDb, -20.0f, 20.0f, 1.0f, 0.0f);
    constexpr Shape thresholdShape = continuous (unitDb, -80.0f, 0.0f, 1.0f, -20.0f);
    constexpr Shape attenuationShape = continuous (unitDb, 0.0f, 40.0f, 1.0f, 6.0f);
    constexpr Shape meterShape = continuous (unitDb, -60.0f, 0.0f, 1.0f, -20.0f);
    constexpr Shape lowCutShape = continuous (unitHz, 20.0f, 2000.0f, 1.0f, 20.0f);       // open at its lowest
    constexpr Shape highCutShape = continuous (unitHz, 200.0f, 20000.0f, 1.0f, 20000.0f); // open at its highest
    constexpr Shape mainsShape = continuous (unitHz, 50.0f, 60.0f, 1.0f, 60.0f);
    constexpr Shape rateShape = continuous (unitHz, 0.05f, 20.0f, 1.0f, 1.0f); // a modulator's few cycles a second
    constexpr Shape timeShape = continuous (unitMs, 0.0f, 2000.0f, 1.0f, 250.0f);
    constexpr Shape shortDelayShape = continuous (unitMs, 0.0f, 500.0f, 1.0f, 20.0f); // a pre-delay
    constexpr Shape attackShape = continuous (unitMs, 0.0f, 500.0f, 1.0f, 10.0f);
    constexpr Shape releaseShape = continuous (unitMs, 0.0f, 2000.0f, 1.0f, 100.0f);
    constexpr Shape decayTimeShape = continuous (unitSeconds, 0.1f, 100.0f, 1.0f, 2.0f); // a reverb's tail
    constexpr Shape loopTimeShape = continuous (unitSeconds, 1.0f, 120.0f, 1.0f, 60.0f);
    constexpr Shape qualityFactorShape = continuous (unitNone, 0.1f, 10.0f, 1.0f, 0.707f);
    constexpr Shape ratioShape = continuous (unitNone, 1.0f, 20.0f, 1.0f, 4.0f); // a compressor's 4:1
    constexpr Shape phaseShape = continuous (unitDegrees, 0.0f, 360.0f, 1.0f, 0.0f);
    constexpr Shape detuneShape = continuous (unitCents, -50.0f, 50.0f, 1.0f, 0.0f);
    constexpr Shape hysteresisShape = continuous (unitDb, 0.0f, 20.0f, 1.0f, 3.0f);
    constexpr Shape bitsShape = wholeNumber (0, 24, 0); // bits taken off the samples
    constexpr Shape semitoneShape{ SimulatedDefinitions::formatInteger, unitNone, -24.0f, 24.0f, 1.0f, 0.0f, false, {}, "st" };

    /** Ids from here on name the editor's own controls, never the unit's parameters. */
    constexpr uint32_t firstEditorOnlyId = 65280;

    /** Parameters whose pages need a particular range or list, by type and a run of ids. */
    struct SpecialParams
    {
        int effectType;
        int firstId;
        int lastId;
        Shape shape;
    };

    constexpr SpecialParams specialParams[] = {
        { 2, 32, 32, wholeNumber (24, 250, 120) },                   // CONTROLLERS_TEMPO: beats per minute, not a division
        { 2, 72, 103, wholeNumber (0, 65535) },                      // the per-scene values, raw
        { 3, 0, 0, enumerated (table (modifierSourceNames)) },       // MOD_CTRLID
        { 3, 8, 8, wholeNumber (0, 1023) },                          // MOD_EFFECTID: a block id
        { 3, 9, 9, wholeNumber (0, 16383) },                         // MOD_PARAM: a parameter id
        { 3, 17, 17, wholeNumber (0, 4) },                           // MOD_CHANNEL: All, channels A-D
        { 12, 24, 24, wholeNumber (4, 8, 6) },                       // REVERB_DENSITY
        { 12, 27, 27, wholeNumber (2, 6, 3) },                       // REVERB_NUMSPRINGS
        { 14, 59, 60, wholeNumber (1, 4, 1) },                       // MULTITAP_FBKSEND, MULTITAP_FBKRET
        { 15, 1, 1, wholeNumber (1, 8, 4) },                         // PLEX_NUMDLINES
        { 23, 8, 8, enumerated (table (keyNames)) },                 // PITCH_KEY
        { 23, 63, 63, wholeNumber (1, 8, 1) },                       // PITCH_CUSTOMNOTES
        { 23, 64, 70, wholeNumber (-24, 24) },                       // PITCH_NOTE2 ... PITCH_NOTE8
        { 23, 107, 107, enumerated (table (keyNames)) },             // PITCH_TONIC: shown as a note name
        { 11, 4, 7, wholeNumber (0, 5119) },                         // CABINET_TYPE1 ... 4: bank x 1024 + cabinet
        { 24, 22, 22, wholeNumber (1, 8, 2) },                       // FILTER_APORDER
        { 25, 33, 33, wholeNumber (1, 5, 1) },                       // FUZZ_PDQTY
        { 25, 35, 35, wholeNumber (1, 5, 1) },                       // FUZZ_NDQTY
        { 53, 258, 265, onOffShape },                                // MIDIBLOCK_TEST_ROW1 ... 8: send a row now
        { 1, 114, 114, enumerated (table (tunerSourceNames)) },       // GLOBAL_TUNER_SOURCE
        { 1, 8660, 8660, enumerated (table (accidentalNames)) },     // GLOBAL_TUNERACCIDENTALS
        { 1, 83, 83, wholeNumber (0, 1) },                           // GLOBAL_DISPLAY_OFFSET: presets from 0 or from 1
        { 1, 110, 110, wholeNumber (0, 31) },                        // GLOBAL_CUSTOM_SCALE: which of the 32 scales
        { 1, 5, 5, continuous (unitHz, 415.0f, 465.0f, 1.0f, 440.0f) }, // GLOBAL_TUNINGREF: the A the tuner tunes to
        { 3, 6, 6, knobShape },                                      // MOD_SLOPE: the curve's slope, not a filter's
        { 3, 10, 11, enumerated (table (offOnNames)) },              // MOD_AUTOENGAGE, MOD_PCRESET
        { 3, 20, 20, enumerated (table (modifierSourceNames)) },     // MOD_CTRLID2
        { 3, 23, 23, enumerated (table (modifierOperationNames)) },  // MOD_OPERATION
        { 53, 0, 63, enumerated (table (midiCommandNames)) },        // Scene MIDI: the command of each scene's rows
        { 53, 64, 127, wholeNumber (0, 15) },                        // its MIDI channel
        { 53, 128, 255, wholeNumber (0, 127) },                      // its controller or program number and value
        { 1, 77, 77, enumerated (table (holdTimeoutNames)) },         // GLOBAL_PX_HOLD_TIMEOUT
        { 1, 122, 123, enumerated (table (offOnNames)) },            // GLOBAL_PX_SHOW_PRESET_NUM, GLOBAL_PX_SHOW_SCENE_NUM
        { 1, 3616, 3619, wholeNumber (0, 8) },                       // startup layout of each foot controller
        { 1, 3620, 3623, enumerated (table (offOnNames)) },          // GLOBAL_PX_CLONE_PPX1 ... 4: mirror another controller
        { 1, 6009, 6009, enumerated (table (enabledDisabledNames)) }, // GLOBAL_PX_MLM_DISABLED
        { 1, 6127, 6127, enumerated (table (enabledDisabledNames)) }, // GLOBAL_PX_PERPRESETS_DISABLED
        { 1, 6993, 6998, enumerated (table (offOnNames)) },          // GLOBAL_CS1_ENABLE ... GLOBAL_CS6_ENABLE
        { 1, 7000, 7023, enumerated (table (controlSwitchCommandTypes)) }, // type of each control-switch command
        { 1, 7024, 7047, wholeNumber (0, 15) },                      // MIDI channel of each control-switch command
        { 1, 7048, 7071, wholeNumber (0, 127) },                     // its controller or note number
        { 1, 7072, 7119, wholeNumber (0, 128) },                     // its on and off values, 128: none
        { 1, 7121, 7126, enumerated (table (offOnNames)) },          // GLOBAL_CS1_EXCLUSIVE ... GLOBAL_CS6_EXCLUSIVE
        { 1, 7403, 7403, enumerated (table (notificationTimeNames)) }, // GLOBAL_PX_MAINLCD_NOTIF_TIMEOUT
        { 1, 8308, 8308, enumerated (table (offOnNames)) },          // GLOBAL_PX_FS_INVERT
        { 1, 8714, 8714, enumerated (table (offOnNames)) },          // GLOBAL_PX_BANK_LIMITS
        { 1, 8717, 8719, wholeNumber (0, 4) },                       // startup view of each foot controller
        { 11, 0, 3, enumerated (table (cabBankNames)) },             // CABINET_BANK1 ... 4
        { 11, 85, 88, enumerated (table (kinecabSpeakerNames)) },    // CABINET_KINECAB_TYPE1 ... 4
        { 56, 0, 107, enumerated (table (switchCategoryNames)) },    // tap categories of the layout switches
        { 56, 972, 1079, enumerated (table (switchCategoryNames)) }, // hold categories
        { 56, 2237, 2240, wholeNumber (0, 8) },                      // current layout of each foot controller
        { 56, 5640, 5643, wholeNumber (0, 4) },                      // current view of each foot controller
        { 56, 5594, 5597, wholeNumber (0, 16383) },                  // firmware of each foot-switch device, 0: none
        { 57, 0, 23, enumerated (table (switchCategoryNames)) },     // tap categories of the per-preset switches
        { 57, 216, 239, enumerated (table (switchCategoryNames)) },  // hold categories
        // The global settings whose names the rules above would take for something else (a knob
        // 0..10, a line frequency of an audio band, a brightness in dB).
        { 1, 9, 14, continuous (unitCents, -50.0f, 50.0f, 1.0f, 0.0f) },   // GLOBAL_OFFSET1 ... 6: each string's tuning offset
        { 1, 8659, 8659, wholeNumber (0, 12, 0) },                   // GLOBAL_DOWNTUNE: semitones the guitar is tuned down
        { 1, 15, 24, continuous (unitDb, -12.0f, 12.0f, 1.0f, 0.0f) },   // GLOBAL_OUT1EQ1 ... 10: the output's graphic EQ bands
        { 1, 26, 35, continuous (unitDb, -12.0f, 12.0f, 1.0f, 0.0f) },   // GLOBAL_OUT2EQ1 ... 10
        { 1, 37, 46, continuous (unitDb, -12.0f, 12.0f, 1.0f, 0.0f) },   // GLOBAL_OUT3EQ1 ... 10
        { 1, 50, 50, continuous (unitDb, -20.0f, 20.0f, 1.0f, 0.0f) },   // GLOBAL_GATE_OFFSET: added to every gate's threshold
        { 1, 55, 57, continuous (unitDb, -20.0f, 20.0f, 1.0f, 0.0f) },   // GLOBAL_IN1_TRIM ... 3
        { 1, 78, 78, wholeNumber (1, 16, 5) },                       // GLOBAL_PX_BANKSIZE: presets a bank of the foot switches holds
        { 1, 82, 82, wholeNumber (0, 127, 0) },                      // GLOBAL_PC_OFFSET
        { 1, 124, 124, continuous (unitPercent, 0.0f, 1.0f, 100.0f, 1.0f) },   // GLOBAL_PX_RING_BRIGHT_LEVEL
        { 1, 125, 125, continuous (unitPercent, 0.0f, 1.0f, 100.0f, 0.25f) },  // GLOBAL_PX_RING_DIM_LEVEL
        { 1, 126, 126, continuous (unitHz, 50.0f, 60.0f, 1.0f, 60.0f) },       // GLOBAL_LINEFREQ: the mains, 50 or 60 Hz
        { 1, 916, 1299, wholeNumber (-24, 24, 0) },                  // the custom scales' shifts, semitones, 12 a scale
        { 1, 3624, 3624, wholeNumber (0, 127, 0) },                  // GLOBAL_PX_LAYOUT_SWITCHCFG_BEGIN
        { 1, 7129, 7130, continuous (unitPercent, 0.0f, 1.0f, 100.0f, 0.5f) }, // GLOBAL_FS_BRIGHTNESS, GLOBAL_FS_LCD_CONTRAST
        { 1, 14901, 14901, wholeNumber (0, 511, 0) },                // GLOBAL_DEFAULT_PRESET: a preset number
        { 1, 14908, 14908, wholeNumber (0, 127, 0) },                // GLOBAL_METRONOME_CC: a controller number
    };

    //==============================================================================
    juce::String lastWordOf (const juce::String& name)
    {
        return name.fromLastOccurrenceOf ("_", false, false);
    }

    /** NUMTAPS, VOICES, SEQSTAGES ...: a count of things, a whole number. */
    bool isCount (const juce::String& lastWord)
    {
        return lastWord.startsWith ("NUM") || lastWord == "VOICES" || lastWord.endsWith ("STAGES");
    }

    /** A kind of value by the word a parameter's own name ends with: the last word of a compound names what it is. */
    struct KindByEnding
    {
        const char* ending;
        Shape shape;
    };

    // In order: the first ending that fits wins (HIGHCUT before any other ending, DELAYPAN a pan, PREDLYFDBK a feedback).
    constexpr KindByEnding kindsByEnding[] = {
        { "HICUT", highCutShape },
        { "HIGHCUT", highCutShape },
        { "LOCUT", lowCutShape },
        { "LOWCUT", lowCutShape },
        { "MIX", percent (0.5f) },
        { "FDBK", bipolarPercentShape },
        { "FEEDBACK", bipolarPercentShape },
        { "FEED", bipolarPercentShape },
        { "PAN", bipolarPercentShape },
        { "BAL", bipolarPercentShape },
        { "BALANCE", bipolarPercentShape },
        { "DUTY", percent (0.5f) },
        { "DEPTH", percent (0.5f) },
        { "SUSTAIN", percent (0.5f) },
        { "SPREAD", percent (0.5f) },
        { "WIDTH", percent (1.0f) },
        { "DIFF", percent (0.5f) },
        { "DIFFUSE", percent (0.5f) },
        { "DIFFUSION", percent (0.5f) },
        { "DISPERSION", percent (0.5f) },
        { "PHASE", phaseShape },
        { "DETUNE", detuneShape },
        { "DTN", detuneShape },
        { "GAINMON", gainShape },
        { "GAINMONITOR", gainShape },
        { "METER", meterShape },
        { "VUL", meterShape },
        { "VUR", meterShape },
        { "LEVEL", levelShape },
        { "LVL", levelShape },
        { "VOLUME", levelShape },
        { "GAIN", gainShape },
        { "BOOST", gainShape },
        { "THRESH", thresholdShape },
        { "THRESHOLD", thresholdShape },
        { "ATTEN", attenuationShape },
        { "HYSTERESIS", hysteresisShape },
        { "ATTACK", attackShape },
        { "RELEASE", releaseShape },
        { "DECAY", timeShape },
        { "PREDELAY", shortDelayShape },
        { "DELAY", timeShape },
        { "TIME", timeShape },
        { "TIMEM", timeShape },
        { "TIMECONST", timeShape },
        { "RATE", rateShape },
        { "FSTART", audioFrequency (200.0f) },
        { "FMIN", audioFrequency (200.0f) },
        { "FSTOP", audioFrequency (2000.0f) },
        { "FMAX", audioFrequency (2000.0f) },
        { "BITREDUCE", bitsShape },
        { "FREQ", audioFrequency (1000.0f) },
    };

    /** A kind of value of one parameter of one type whose name alone would mislead the endings. */
    struct KindByTypeAndName
    {
        int effectType; // 0 for every type
        const char* ownName;
        Shape shape;
    };

    constexpr int anyType = 0, amplifierType = 10, reverbType = 12, delayType = 13, looperType = 50;

    constexpr KindByTypeAndName kindsByTypeAndName[] = {
        { reverbType, "TIME", decayTimeShape }, // the tail's length, seconds, not a delay's milliseconds
        { reverbType, "LFTIME", decayTimeShape },
        { looperType, "MAXTIME", loopTimeShape },
        { delayType, "RATIO", percent (1.0f) }, // the second time as a share of the first
        { anyType, "RATIO", ratioShape },
        { amplifierType, "DEPTH", knobShape }, // an amplifier's Depth is a tone control, a dial like its Bass
        { anyType, "SHIFT", semitoneShape },   // a pitch shift, whole semitones
        { anyType, "MSTRPITCH", semitoneShape },
        { anyType, "LINEFREQ", mainsShape }, // the mains an amplifier hums at
    };

    /** The words of a name after its type's common first word (DELAY_, GLOBAL_ ...), which says nothing of what the value is. */
    juce::String ownNameOf (int effectType, const juce::String& name);

    /** Q, Q1, LOWQ, MASTERQ, EQ1_Q1 ...: a filter's quality factor, but not an EQ. */
    bool isQualityFactor (const juce::String& own)
    {
        return own.endsWithChar ('Q') && (! own.endsWith ("EQ") || own.endsWith ("EQQ"));
    }

    /** A modulator's speed (an LFO's, the sequencer's, a tremolo's): a few cycles a second, not an audio frequency. */
    bool isModulationRate (int effectType, const juce::String& own)
    {
        constexpr int controllersType = 2;
        return own.contains ("FREQ") && (effectType == controllersType || own.contains ("LFO") || own.contains ("TREM"));
    }

    std::optional<Shape> shapeByEnding (const juce::String& own)
    {
        for (const auto& kind : kindsByEnding)
            if (own.endsWith (kind.ending))
                return kind.shape;

        return std::nullopt;
    }

    Shape shapeFromName (int effectType, const juce::String& name)
    {
        if (name.endsWith ("_BYPASS"))
            return onOffShape;

        if (const auto names = SimulatedValueNames::find (effectType, name))
            return enumerated (*names);

        // LFO1DUTY, PAN3, EQ1_FREQ2 ...: the numbered copies of a parameter are the same kind of value.
        const auto own = ownNameOf (effectType, name).removeCharacters ("0123456789");

        for (const auto& kind : kindsByTypeAndName)
            if ((kind.effectType == anyType || kind.effectType == effectType) && own == kind.ownName)
                return kind.shape;

        if (isCount (lastWordOf ("_" + own)))
            return wholeNumber (1, 16, 4);

        if (isModulationRate (effectType, own))
            return rateShape;

        // LEVELL, PANR, FEEDLR, DEPTHC: a left, right or centre copy is the same kind of value.
        for (auto stem = own; stem.isNotEmpty(); stem = stem.dropLastCharacters (1))
        {
            if (const auto shape = shapeByEnding (stem))
                return *shape;

            if (stem.length() + 2 <= own.length() || ! (stem.endsWithChar ('L') || stem.endsWithChar ('R') || stem.endsWithChar ('C')))
                break;
        }

        if (isQualityFactor (own))
            return qualityFactorShape;

        return knobShape;
    }

    /** The type's own name table; the inputs and outputs without one use the first input's or output's. */
    ParamNameTable nameTableOf (int effectType)
    {
        auto names = OstraEffectTables::getParamNameTable (effectType);

        if (names.entries == nullptr && (effectType == 44 || effectType == 45))
            names = OstraEffectTables::getParamNameTable (41);

        if (names.entries == nullptr && (effectType == 48 || effectType == 49))
            names = OstraEffectTables::getParamNameTable (46);

        return names;
    }

    juce::String ownNameOf (int effectType, const juce::String& name)
    {
        const auto names = nameTableOf (effectType);
        const auto firstWord = name.upToFirstOccurrenceOf ("_", true, false);

        if (names.entries == nullptr || ! firstWord.endsWithChar ('_'))
            return name;

        for (auto* entry = names.entries; entry->id != IdNameEntry::endOfTable; ++entry)
            if (entry->text != nullptr && ! juce::String::fromUTF8 (entry->text).startsWith (firstWord))
                return name;

        return name.substring (firstWord.length());
    }

    juce::String symbolicNameOf (int effectType, int paramId)
    {
        const auto names = nameTableOf (effectType);

        if (names.entries == nullptr)
            return {};

        for (auto* entry = names.entries; entry->id != IdNameEntry::endOfTable; ++entry)
            if (entry->id == paramId && entry->text != nullptr)
                return juce::String::fromUTF8 (entry->text);

        return {};
    }

    void writeWord (uint8_t* out, int index, uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            out[index * 4 + i] = (uint8_t) (word >> (8 * i));
    }

    void writeFloat (uint8_t* out, int index, float value)
    {
        writeWord (out, index, ParamCodec::bitsOfFloat (value));
    }
}

//==============================================================================
bool SimulatedDefinitions::holdsEffectType (int effectType) noexcept
{
    const auto* type = getEffectTypeRecord (effectType);
    constexpr int shuntType = 6;

    return type != nullptr && effectType != 0 && effectType != shuntType && type->instanceCount > 0 && type->paramCount > 0;
}

namespace
{
    /**
        The global block, the controllers, the modifiers, the tuner, the Scene MIDI block, the foot
        controllers and the performance controls hold parameters that pages address by number or by
        their offset from a named first one; every parameter of their count has a definition. The
        effect blocks have only the parameters the tables name.
    */
    bool hasUnnamedParams (int effectType) noexcept
    {
        return (effectType >= 1 && effectType <= 4) || effectType == 53 || effectType >= 56;
    }

    std::optional<SimulatedDefinitions::Definition> makeDefinition (int effectType, uint32_t paramId)
    {
        using Definition = SimulatedDefinitions::Definition;
        constexpr auto formatEnumerated = SimulatedDefinitions::formatEnumerated;

        Definition definition;
        definition.paramId = (uint16_t) paramId;
        definition.effectType = effectType;
        definition.name = symbolicNameOf (effectType, (int) paramId);

        const SpecialParams* special = nullptr;

        for (const auto& entry : specialParams)
            if (entry.effectType == effectType && (int) paramId >= entry.firstId && (int) paramId <= entry.lastId)
                special = &entry;

        // A spare is a place the unit keeps free: nothing to show or set.
        if (definition.name.contains ("_SPARE"))
            return std::nullopt;

        // Beyond the type's own count only the parameters the tables name (the Scene MIDI test rows);
        // within it, an effect block has only the parameters the tables name.
        if (definition.name.isEmpty() && special == nullptr
            && (paramId >= (uint32_t) EffectTypeInfo[effectType].paramCount || ! hasUnnamedParams (effectType)))
            return std::nullopt;

        auto shape = special != nullptr ? special->shape
                                        : definition.name.isNotEmpty() ? shapeFromName (effectType, definition.name) : unnamedShape;

        definition.displayFormat = shape.format;
        definition.unitId = shape.unitId;
        definition.minValue = shape.minValue;
        definition.maxValue = shape.maxValue;
        definition.scale = shape.scale;
        definition.defaultValue = shape.defaultValue;
        definition.modifiable = shape.modifiable;
        definition.shownUnit = shape.shownUnit != nullptr ? juce::String (shape.shownUnit) : juce::String();

        if (shape.format == formatEnumerated)
        {
            definition.numValueNames = (int) shape.maxValue + 1;
            definition.valueNames = shape.names.names;

            if (definition.valueNames == nullptr)
                definition.namePrefix = lastWordOf (definition.name);
        }

        return definition;
    }

    /** The highest parameter id the tables name for a type below the editor's own ids, or -1. */
    int highestNamedId (int effectType)
    {
        const auto names = nameTableOf (effectType);
        int highest = -1;

        if (names.entries != nullptr)
            for (auto* entry = names.entries; entry->id != IdNameEntry::endOfTable; ++entry)
                if ((uint32_t) entry->id < firstEditorOnlyId)
                    highest = std::max (highest, (int) entry->id);

        return highest;
    }

    constexpr size_t maxEffectTypes = 64;

    /** Every definition of a type, made once on first use (the name rules are slow to run per request). */
    const std::vector<std::optional<SimulatedDefinitions::Definition>>& definitionsOf (int effectType)
    {
        static std::array<std::once_flag, maxEffectTypes> made;
        static std::array<std::vector<std::optional<SimulatedDefinitions::Definition>>, maxEffectTypes> definitions;
        const auto index = (size_t) effectType;

        std::call_once (made[index], [effectType, index]
                        {
            const auto count = std::max (EffectTypeInfo[effectType].paramCount, highestNamedId (effectType) + 1);
            auto& list = definitions[index];
            list.reserve ((size_t) count);

            for (int p = 0; p < count; ++p)
                list.push_back (makeDefinition (effectType, (uint32_t) p)); });

        return definitions[index];
    }
} // namespace

std::optional<SimulatedDefinitions::Definition> SimulatedDefinitions::findDefinition (uint32_t blockId, uint32_t paramId)
{
    if (blockId == 0 || blockId > 1023)
        return std::nullopt;

    const auto effectType = (int) layoutTypeOfBlockId (blockId);

    if (! holdsEffectType (effectType) || (size_t) effectType >= maxEffectTypes || paramId >= firstEditorOnlyId)
        return std::nullopt;

    const auto& definitions = definitionsOf (effectType);
    return paramId < definitions.size() ? definitions[paramId] : std::nullopt;
}

juce::String SimulatedDefinitions::getValueName (const Definition& definition, int index)
{
    if (index < 0 || index >= definition.numValueNames)
        return {};

    if (definition.valueNames != nullptr)
        return definition.valueNames[index];

    return definition.namePrefix + " " + juce::String (index + 1);
}

std::optional<juce::String> SimulatedDefinitions::findValueName (uint32_t blockId, uint32_t paramId, int32_t value)
{
    const auto definition = findDefinition (blockId, paramId);

    if (! definition.has_value() || definition->numValueNames == 0)
        return std::nullopt;

    const auto index = (int64_t) value - (int64_t) definition->minValue;

    if (index < 0 || index >= definition->numValueNames)
        return std::nullopt;

    return getValueName (*definition, (int) index);
}

int SimulatedDefinitions::writePayload (const Definition& definition, int payloadSize, uint8_t* out)
{
    const bool longForm = payloadSize == longPayloadSize;
    const auto info = ((uint32_t) (definition.unitId & 0xFF) << 8) | ((uint32_t) (definition.displayFormat & 0x0F) << 4);

    int word = 0;
    writeWord (out, word++, definition.paramId);
    writeWord (out, word++, info);
    writeFloat (out, word++, definition.minValue);
    writeFloat (out, word++, definition.maxValue);

    if (longForm)
        writeWord (out, word++, 0);

    writeFloat (out, word++, definition.scale);
    writeFloat (out, word++, definition.defaultValue);
    writeWord (out, word++, definition.numValueNames > 0 ? 1u : 0u);
    writeWord (out, word++, definition.modifiable ? 1u : 0u);

    return word * 4;
}
