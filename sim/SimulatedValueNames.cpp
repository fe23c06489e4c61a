/*
    The lists of the simulated unit's enumerated parameters.

    The names are made up for the simulated unit, in the unit's upper-case form (the editor tidies
    them), at most 31 characters each. Every parameter that chooses one of several things (a model, a
    shape, a source, an order, a position in the signal path) or switches something on and off has a
    list; the continuous and counted values (levels, times, depths, numbers of taps ...) have none.

    Keep one entry per line, { TYPE, "PATTERN", table (NAMES) }: scripts/generate-layouts reads this
    table to choose each parameter's control.
*/
#include "sim/SimulatedValueNames.h"

namespace
{
    using List = SimulatedValueNames::List;

    // N is deduced from the array itself, so the count in a List follows its names when one is
    // added or removed. The parameter is a reference to an array: a plain const char* const* would
    // not compile here, because its length is already lost. For offOnNames N is 2, for tempoNames
    // 20.
    template <size_t N>
    constexpr List table (const char* const (&names)[N])
    {
        // The List gets the address of the array and copies no strings. That holds because the
        // arrays passed in are at namespace scope and last as long as the program; a local array
        // would leave the pointer dangling.
        return { names, (int) N };
    }

    //==============================================================================
    // Lists many types share

    constexpr const char* bypassModeNames[] = { "THRU", "MUTE FX OUT", "MUTE OUT", "MUTE FX IN", "MUTE IN" };
    // OFF comes first and ON second. A List carries just a pointer and a count, so a name is known
    // by its position alone, here as in the other lists: inserting a name in front or in the
    // middle shifts those after it, while appending leaves them in place.
    constexpr const char* offOnNames[] = { "OFF", "ON" };
    // Besides the cabinet, reverb and multitap entries, the last entry of the table gives this
    // list to any type whose parameter name ends in SLOPE. A change here therefore reaches blocks
    // that have no slope entry of their own.
    constexpr const char* slopeNames[] = { "6 DB/OCT", "12 DB/OCT", "18 DB/OCT", "24 DB/OCT", "36 DB/OCT", "48 DB/OCT" };
    // Only REVERB_QUALITY uses this list.
    constexpr const char* qualityNames[] = { "ECONOMY", "NORMAL", "HIGH", "ULTRA-HIGH" };
    // No entry of a single type names this list; it is reached through the general *TEMPO* and
    // *_QUANTIZE entries near the end. The order is not strictly by length: 1/8 DOT lasts 3/16 of
    // a whole note, yet the shorter 1/4 TRIP, 1/6 of a whole note, follows it.
    constexpr const char* tempoNames[] = {
        "NONE", "1/64 TRIP", "1/64", "1/32 TRIP", "1/32", "1/16 TRIP", "1/16", "1/8 TRIP", "1/8", "1/8 DOT",
        "1/4 TRIP", "1/4", "1/4 DOT", "1/2 TRIP", "1/2", "1/2 DOT", "WHOLE", "2 BARS", "3 BARS", "4 BARS"
    };
    // The general *_LFOTYPE* entry gives this list to any type, but it needs the underscore
    // directly before LFOTYPE. PLEX_FLTLFOTYPE does not have it there, nor does a name like
    // DELAY_LFO1TYPE, so those parameters depend on entries of their own.
    constexpr const char* lfoShapeNames[] = { "SINE", "TRIANGLE", "SQUARE", "SAW UP", "SAW DOWN", "RANDOM", "LOG", "EXP", "TRAPEZOID", "ASTABLE" };
    // Not to be swapped with inputModeNames, which has similar words in another order: LEFT is at
    // position 0 here and at position 2 there.
    constexpr const char* inputSelectNames[] = { "LEFT", "RIGHT", "SUM L+R", "STEREO" };
    // Used by the PITCH and FILTER sources. The three source lists with rows are not
    // interchangeable: ROW 1 is at position 4 here, at 6 in sidechainNames and at 3 in
    // analysisSourceNames, and only this one goes up to ROW 6.
    constexpr const char* signalSourceNames[] = { "INPUT 1", "INPUT 2", "INPUT 3", "USB", "ROW 1", "ROW 2", "ROW 3", "ROW 4", "ROW 5", "ROW 6" };
    // The position is one less than the order, as there is no entry for "none": position 0 is the
    // 1st order and position 3 the 4th.
    constexpr const char* filterOrderNames[] = { "1ST ORDER", "2ND ORDER", "3RD ORDER", "4TH ORDER" };
    // Serves the filter choices inside other blocks, such as COMP_EQTYPE and PLEX_FILTERTYPE. The
    // filter block's own FILTER_TYPE uses filterNames, where the order differs: BANDPASS is at
    // position 3 here and at 2 there.
    constexpr const char* filterTypeNames[] = { "NONE", "LOWPASS", "HIGHPASS", "BANDPASS", "PEAKING", "NOTCH", "LOWSHELF", "HIGHSHELF" };
    // PEAK comes first here but second in detectorNames, so moving a parameter from one list to
    // the other would swap the meaning of positions 0 and 1.
    constexpr const char* peakRmsNames[] = { "PEAK", "RMS" };
    // Shared by the COMP, GATE and MULTICOMP knees; a change for one of them changes all three.
    constexpr const char* kneeNames[] = { "HARD", "SOFT", "SOFTER", "SOFTEST" };
    // Used by MULTICOMP_DETECT*, while COMP_PEAKRMS and GATE_PEAKRMS keep to the two names of
    // peakRmsNames.
    constexpr const char* detectorNames[] = { "RMS", "PEAK", "FAST RMS" };
    // Shared by the REVERB, PLEX, PHASER and PITCH directions, with UP at position 0 for all of
    // them.
    constexpr const char* directionNames[] = { "UP", "DOWN" };
    // toneLocationNames begins with the same two names and adds MID and END, so positions 0 and 1
    // mean the same in both lists.
    constexpr const char* prePostNames[] = { "PRE", "POST" };
    // MONO is at position 0, the reverse of mixerModeNames, which starts with STEREO.
    constexpr const char* stereoModeNames[] = { "MONO", "STEREO" };
    // Used by the patterns PITCH_*SHAPE and MEGATAP_*SHAPE and by TENTAP_PANSHAPE. RANDOM is at
    // position 4, whereas megatapNames, which has no SINE, puts it at 3.
    constexpr const char* shapeNames[] = { "LINEAR", "EXPONENTIAL", "LOGARITHMIC", "SINE", "RANDOM" };
    // Only DISTORT_EQTYPE uses this list. The similar COMP_EQTYPE and DISTORT_INEQTYPE take
    // filterTypeNames instead, so the ending of a parameter's name does not tell which list it
    // has.
    constexpr const char* eqTypeNames[] = { "GRAPHIC", "PARAMETRIC", "PASSIVE" };
    // Shared by DISTORT_CLIPTYPE2 and FUZZ_CLIPTYPE, so a clip type added for one block also
    // appears in the other.
    constexpr const char* clipTypeNames[] = { "SOFT", "HARD", "ASYMMETRIC", "TUBE", "GERMANIUM", "SILICON", "LED" };
    constexpr const char* combTypeNames[] = { "POSITIVE", "NEGATIVE" };
    // Used by SYNTH_TRACK*. RINGMOD_TRACK is a plain switch and takes offOnNames.
    constexpr const char* trackNames[] = { "OFF", "PITCH", "ENVELOPE" };
    // Picks one side only, for VOCODER_ANCHANNEL and TIMBREFIT_*CHANNEL; a parameter that also
    // offers a sum or both sides belongs with inputSelectNames.
    constexpr const char* channelSideNames[] = { "LEFT", "RIGHT" };

    //==============================================================================
    // The models of the blocks that have them

    constexpr const char* compressorNames[] = { "STUDIO COMP", "PEDAL COMP 1", "PEDAL COMP 2", "DYNAMICS PROCESSOR", "OPTICAL COMP", "JFET COMP", "VCA BUS COMP", "TUBE COMP" };
    constexpr const char* graphicEqNames[] = { "10 BAND CONST Q", "10 BAND VARI Q", "8 BAND CONST Q", "7 BAND CONST Q", "5 BAND CONST Q", "5 BAND PASSIVE", "3 BAND CONSOLE" };
    constexpr const char* ampNames[] = { "CLEAN 59", "TWEED BRIGHT", "BRIT 800", "PLEXI 100W", "USA LEAD", "MODERN HIGH GAIN", "JAZZ 120", "CLASS A 30W", "BOUTIQUE OD", "RECTIFIED RED", "BASS 400", "CHIMEY 15" };
    constexpr const char* cabinetModeNames[] = { "IMPULSE RESPONSE", "KINECAB" }; // what the four slots hold: impulse responses or modelled speakers
    // The comma is part of the name, as in "ROOM, SMALL". Whatever reads these lines as text has
    // to go by the quotes and not split at commas.
    constexpr const char* reverbNames[] = { "ROOM, SMALL", "ROOM, MEDIUM", "ROOM, LARGE", "HALL, SMALL", "HALL, LARGE", "PLATE, SMALL", "PLATE, LARGE", "SPRING, SMALL", "SPRING, LARGE", "CATHEDRAL", "CHAMBER", "AMBIENCE" };
    // Twelve models for DELAY_MODEL, a parameter separate from DELAY_TYPE with its six names and
    // DELAY_MODE with its three. Their patterns have no star, so they are compared whole, and
    // DELAY_MODE does not catch DELAY_MODEL.
    constexpr const char* delayModelNames[] = { "DIGITAL MONO", "DIGITAL STEREO", "ANALOG MONO", "ANALOG STEREO", "TAPE", "PING-PONG", "DUAL", "REVERSE", "SWEEP", "DUCKING", "LO-FI", "WORN TAPE" };
    constexpr const char* delayTypeNames[] = { "MONO", "STEREO", "DUAL", "PING-PONG", "REVERSE", "SWEEP" };
    constexpr const char* multiDelayNames[] = { "QUAD TAP", "PLEX SHIFT", "RHYTHM TAP", "BAND DELAY", "QUAD SERIES", "DIFFUSER" };
    constexpr const char* plexDelayNames[] = { "PLEX DELAY", "PLEX DETUNE", "PLEX SHIFT" };
    constexpr const char* chorusNames[] = { "DIGITAL MONO", "DIGITAL STEREO", "ANALOG MONO", "ANALOG STEREO", "DIMENSION 1", "DIMENSION 2", "8-VOICE", "VIBRATO", "TRIANGLE", "WARBLE" };
    constexpr const char* flangerNames[] = { "DIGITAL MONO", "DIGITAL STEREO", "ANALOG MONO", "ANALOG STEREO", "THRU-ZERO", "JET", "STEREO JET" };
    constexpr const char* phaserNames[] = { "DIGITAL MONO", "DIGITAL STEREO", "CLASSIC VIBE", "SCRIPT 45", "BLOCK 90", "BARBERPOLE", "STEREO 8-STAGE" };
    constexpr const char* wahNames[] = { "CLASSIC", "VINTAGE", "MODERN", "FAT", "COLOR", "MORPHING" };
    constexpr const char* tremoloNames[] = { "TREMOLO", "PANNER", "HARMONIC", "BIAS", "OPTICAL" };
    constexpr const char* pitchNames[] = { "DETUNE", "WHAMMY", "OCTAVE DIVIDER", "INTELLIGENT", "CHORDAL", "CRYSTALS", "ARPEGGIATOR", "CUSTOM SHIFTER", "VIRTUAL CAPO" };
    // "NULL" is an ordinary name shown at position 0, not a null pointer or an end mark; the
    // length of the list comes from the array.
    constexpr const char* filterNames[] = { "NULL", "LOWPASS", "BANDPASS", "HIGHPASS", "LOWSHELF", "HIGHSHELF", "PEAKING", "NOTCH", "TILT EQ", "ALLPASS" };
    constexpr const char* driveNames[] = { "TUBE DRIVE 3-KNOB", "TUBE DRIVE 4-KNOB", "FET BOOST", "FET PREAMP", "BLACK GLASS", "OCTAVE FUZZ", "SILICON FUZZ", "GERMANIUM FUZZ", "TREBLE BOOST", "BASS DRIVE", "TIMELESS OD", "SHRED DIST" };
    constexpr const char* enhancerNames[] = { "CLASSIC", "MODERN", "STEREOIZER" };
    // The first three names agree with shapeNames, but RANDOM follows at position 3 because there
    // is no SINE.
    constexpr const char* megatapNames[] = { "LINEAR", "EXPONENTIAL", "LOGARITHMIC", "RANDOM" };
    constexpr const char* gateNames[] = { "CLASSIC EXPANDER", "MODERN EXPANDER", "CLASSIC GATE", "MODERN GATE", "DOWNWARD EXPANDER" };
    constexpr const char* ringModNames[] = { "FULL RANGE", "HIGHPASS", "LOWPASS" };
    constexpr const char* tenTapNames[] = { "NORMAL", "RHYTHM", "SPREAD", "CASCADE" };
    constexpr const char* resonatorNames[] = { "COMB", "MODAL", "CHORDAL" };
    // VOLUME_TYPE uses this list, while VOLUME_TAPER has the three names of taperNames.
    constexpr const char* volumeNames[] = { "LINEAR", "LOG 20A", "LOG 30A", "LOG 40A", "LOG 50A" };

    //==============================================================================
    // Lists of one type

    // Global
    constexpr const char* tapTempoModeNames[] = { "AVERAGE", "LAST 2" };
    // AS SAVED takes position 0, so the position equals the scene number: SCENE 1 is at 1 and
    // SCENE 8 at 8. Putting another name in front would break that.
    constexpr const char* defaultSceneNames[] = { "AS SAVED", "SCENE 1", "SCENE 2", "SCENE 3", "SCENE 4", "SCENE 5", "SCENE 6", "SCENE 7", "SCENE 8" };
    constexpr const char* valuePushNames[] = { "NONE", "DEFAULT", "MODIFIER" };
    constexpr const char* footControllerTypeNames[] = { "NONE", "PX6", "PX12" };
    constexpr const char* holdFunctionModeNames[] = { "CLASSIC", "MODERN" };
    constexpr const char* px6ModeNames[] = { "6 SWITCHES", "12 SWITCHES" };
    constexpr const char* fsTunerModeNames[] = { "OFF", "TAP", "HOLD" };
    // There is no NONE entry, so the position is one less than the switch's number: CS1 is at 0
    // and CS6 at 5.
    constexpr const char* controlSwitchNames[] = { "CS1", "CS2", "CS3", "CS4", "CS5", "CS6" };
    constexpr const char* controlSwitchCommandNames[] = { "NONE", "CC", "PC", "NOTE" };
    constexpr const char* clockSourceNames[] = { "INTERNAL", "SPDIF", "AES" };
    // Three parameters share this list: GLOBAL_DIGITAL_SOURCE, GLOBAL_AES_SOURCE and
    // GLOBAL_USB78_SOURCE.
    constexpr const char* digitalSourceNames[] = { "OUTPUT 1", "OUTPUT 2", "OUTPUT 3" };
    constexpr const char* usbMappingNames[] = { "STANDARD", "REAMP", "CUSTOM" };
    // Each size is double the one before, so position p stands for 64 times 2 to the power p:
    // position 3 gives 512. A new size fits this rule only at the end, as 1024.
    constexpr const char* bufferSizeNames[] = { "64 SAMPLES", "128 SAMPLES", "256 SAMPLES", "512 SAMPLES" };
    // Found through GLOBAL_IN*_SOURCE, where the star takes the input's number, so
    // GLOBAL_IN1_SOURCE and GLOBAL_IN2_SOURCE get the same list.
    constexpr const char* inputSourceNames[] = { "ANALOG", "SPDIF", "AES", "USB" };
    // Both GLOBAL_IN*_CONFIG and GLOBAL_OUT*_CONFIG use this list, so a name that makes sense for
    // inputs only would show up on the outputs too.
    constexpr const char* ioConfigNames[] = { "STEREO", "LEFT ONLY", "SUM L+R" };
    // The steps are even, so the pad is 6 dB times the position: position 3 gives 18 dB.
    constexpr const char* outputPadNames[] = { "0 dB", "6 dB", "12 dB", "18 dB" }; // shown as sent, untidied: written as a player writes dB
    constexpr const char* outputPhaseNames[] = { "NORMAL", "INVERT L", "INVERT R", "INVERT BOTH" };
    constexpr const char* copyOutputNames[] = { "NONE", "OUTPUT 1", "OUTPUT 2" };
    constexpr const char* sceneChangeEditNames[] = { "KEEP", "DISCARD", "PROMPT" };
    constexpr const char* sparkModelNames[] = { "MODEL A", "MODEL B", "MODEL C" };
    // OMNI takes position 0, so the position equals the channel number, and the list has 17 names
    // for 16 channels.
    constexpr const char* midiChannelNames[] = { "OMNI", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16" };
    // The two names are mirror images: in the first a controller value of 0 bypasses and 127
    // engages, in the second the other way round. Swapping them would invert the meaning of a
    // stored choice.
    constexpr const char* ccBypassNames[] = { "0=BYP 127=ENG", "0=ENG 127=BYP" };
    constexpr const char* midiMappingNames[] = { "NONE", "CUSTOM" };

    // Controllers
    constexpr const char* adsrModeNames[] = { "NORMAL", "SUSTAIN", "ONE SHOT" };
    constexpr const char* adsrTypeNames[] = { "LINEAR", "EXPONENTIAL" };
    // Belongs to CONTROLLERS_TEMPOTOUSE. That name also fits the general *TEMPO* pattern, so its
    // own entry has to stay above it; otherwise the parameter would get the twenty note lengths in
    // place of these two names.
    constexpr const char* tempoSourceNames[] = { "GLOBAL", "PRESET" };
    constexpr const char* controllerSourceNames[] = { "INPUT 1", "INPUT 2", "INPUT 3", "BLOCK INPUT", "PEDAL 1", "PEDAL 2" };

    // Compressor
    constexpr const char* compAutoModeNames[] = { "NORMAL", "FAST", "SLOW" };
    // Also used by GATE_KEY. The block's own signal takes the first three positions, so INPUT 1 is
    // at 3, not at 0 as in signalSourceNames.
    constexpr const char* sidechainNames[] = { "BLOCK L+R", "BLOCK L", "BLOCK R", "INPUT 1", "INPUT 2", "INPUT 3", "ROW 1", "ROW 2", "ROW 3", "ROW 4" };
    constexpr const char* lightTypeNames[] = { "LDR 1", "LDR 2", "LDR 3" };

    // Parametric EQ
    constexpr const char* peqBandNames[] = { "SHELVING", "PEAKING", "BLOCKING", "SHELVING 2", "NOTCH", "TILT" };

    // Amplifier
    constexpr const char* toneLocationNames[] = { "PRE", "POST", "MID", "END" };
    constexpr const char* toneStackNames[] = { "ACTIVE", "PASSIVE", "BAXANDALL", "JAMES", "TOP BOOST", "MASTER VOLUME" };
    constexpr const char* driveTypeNames[] = { "NORMAL", "BRIGHT", "JUMPED" };
    constexpr const char* feedbackTypeNames[] = { "NONE", "VOLTAGE", "CURRENT" };
    constexpr const char* masterPositionNames[] = { "PRE PI", "POST PI" };
    constexpr const char* powerTubeNames[] = { "EL34", "6L6GC", "KT88", "6V6", "EL84", "6550", "KT66", "300B" };
    constexpr const char* preampTubeNames[] = { "12AX7A", "12AX7B", "ECC83", "7025", "12AT7" };
    constexpr const char* ampVersionNames[] = { "ORIGINAL", "REISSUE" };
    constexpr const char* supplyTypeNames[] = { "AC", "DC" };
    constexpr const char* biasTypeNames[] = { "FIXED", "CATHODE" };
    // Shared by DISTORT_COMPTYPE and DISTORT_PRECOMPTYPE. Both names are compared whole, so
    // neither entry can take the other's parameter.
    constexpr const char* compTypeNames[] = { "NONE", "OPTICAL", "VCA" };
    constexpr const char* boostTypeNames[] = { "CLEAN", "TUBE SCREAMER", "TREBLE", "FAT" };
    constexpr const char* outputTypeNames[] = { "PUSH-PULL", "SINGLE-ENDED" };
    constexpr const char* speakerNames[] = { "VINTAGE 12", "GREEN 25", "CREAM 65", "BLUE ALNICO", "LEAD 80", "AMERICAN 12", "JENSEN C10" };

    // Cabinet
    constexpr const char* preampTypeNames[] = { "NONE", "TUBE", "SOLID STATE", "TAPE" };
    // CABINET_ORDER is the order of two stages in the signal path. Other parameters ending in
    // ORDER, such as PHASER_ORDER, are filter orders and use filterOrderNames.
    constexpr const char* cabOrderNames[] = { "PRE-CAB", "CAB-PRE" };
    constexpr const char* roomShapeNames[] = { "SQUARE", "RECTANGLE", "DIAMOND" };
    // One list for all names that begin with CABINET_KINECAB_MIC, whatever follows, because the
    // pattern ends in a star.
    constexpr const char* micNames[] = { "DYNAMIC 57", "DYNAMIC 421", "CONDENSER 87", "RIBBON 121", "RIBBON 160" };

    // Reverb
    constexpr const char* reverbBaseNames[] = { "ROOM", "HALL", "PLATE", "SPRING", "CHAMBER" };
    constexpr const char* springTypeNames[] = { "CLASSIC", "BRIGHT", "DARK" };
    // Same length as springTypeNames and the same last two names; only position 0 differs, NATURAL
    // here and CLASSIC there.
    constexpr const char* reverbToneNames[] = { "NATURAL", "BRIGHT", "DARK" };

    // Delay
    constexpr const char* delayModeNames[] = { "NORMAL", "MULTI-HEAD", "SWEEP" };
    // Found through DELAY_LFO*TARGET, so each numbered oscillator of the delay offers the same
    // four targets.
    constexpr const char* lfoTargetNames[] = { "TIME", "LEVEL", "PAN", "FILTER" };
    // OFF and ON keep the positions they have in offOnNames, and AUTO is added at 2. Using
    // offOnNames here would leave that third value without a name.
    constexpr const char* companderNames[] = { "OFF", "ON", "AUTO" };
    // The same order as the first three names of envelopeFilterNames, but not that of
    // filterTypeNames, which has NONE first and HIGHPASS before BANDPASS.
    constexpr const char* svfTypeNames[] = { "LOWPASS", "BANDPASS", "HIGHPASS" };

    // Multi Delay, Plex Delay
    constexpr const char* multiDelayPresetNames[] = { "CUSTOM", "DOTTED EIGHTHS", "TRIPLETS", "SPREAD" };
    constexpr const char* plexPresetNames[] = { "CUSTOM", "SHIMMER", "OCTAVES", "FIFTHS" };

    // Chorus, Flanger, Phaser, Tremolo
    constexpr const char* chorusModeNames[] = { "NORMAL", "WIDE", "DEEP" };
    constexpr const char* phaserModeNames[] = { "CLASSIC", "MODERN" };
    constexpr const char* lfoModeNames[] = { "FREE", "SYNCED" };

    // Wahwah
    constexpr const char* wahControlNames[] = { "MANUAL", "PEDAL", "ENVELOPE", "LFO" };
    // Shared by WAH_TAPER and VOLUME_TAPER.
    constexpr const char* taperNames[] = { "LINEAR", "LOG", "REVERSE LOG" };

    // Formant
    constexpr const char* vowelNames[] = { "AH", "EE", "EH", "IH", "OH", "OO", "UH" };

    // Pitch Shifter
    constexpr const char* pitchModeNames[] = { "NORMAL", "HIGH RESOLUTION", "CLASSIC" };
    // Shared by PITCH_CTRL and PITCH_UCTRL.
    constexpr const char* pitchControlNames[] = { "NONE", "MANUAL", "PEDAL" };
    // UNISON is at position 4, with four intervals below it and five above. The two sides are not
    // mirror images, since there is a +6TH but no -6TH, so the interval cannot be worked out as
    // the distance from the middle.
    constexpr const char* harmonyNames[] = { "-OCTAVE", "-5TH", "-4TH", "-3RD", "UNISON", "+3RD", "+4TH", "+5TH", "+6TH", "+OCTAVE" };
    // The seven modes come in the order of the scale degrees they start on, IONIAN at 0 to LOCRIAN
    // at 6; the custom scales follow at 7 and 8.
    constexpr const char* scaleNames[] = { "IONIAN", "DORIAN", "PHRYGIAN", "LYDIAN", "MIXOLYDIAN", "AEOLIAN", "LOCRIAN", "CUSTOM 1", "CUSTOM 2" };
    constexpr const char* trackModeNames[] = { "POLY", "MONO" };
    constexpr const char* xfadeTypeNames[] = { "LINEAR", "EQUAL POWER" };
    // Shared by PITCH_FBTYPE and PITCH_FDBKMODE.
    constexpr const char* pitchFeedbackNames[] = { "EACH VOICE", "MASTER" };
    // Shared by the PITCH, RESONATOR, INPUT and MULTIPLEXER input modes. It has no SUM L+R, and
    // its order is not that of inputSelectNames.
    constexpr const char* inputModeNames[] = { "MONO", "STEREO", "LEFT", "RIGHT" };
    constexpr const char* temperamentNames[] = { "EQUAL", "JUST", "PYTHAGOREAN" };

    // Filter, Drive, Enhancer, Mixer, Synth, Vocoder
    constexpr const char* envelopeFilterNames[] = { "LOWPASS", "BANDPASS", "HIGHPASS", "PEAKING" };
    // FUZZ_PDTYPE and FUZZ_NDTYPE both use this list, so the two diodes are chosen from the same
    // four kinds.
    constexpr const char* diodeNames[] = { "SILICON", "GERMANIUM", "LED", "MOSFET" };
    constexpr const char* mixerModeNames[] = { "STEREO", "MONO", "MID-SIDE" };
    // OFF at position 0 lets SYNTH_TYPE* silence an oscillator and choose its wave with one
    // parameter, so no separate switch is listed for it.
    constexpr const char* waveNames[] = { "OFF", "SINE", "TRIANGLE", "SQUARE", "SAW", "RANDOM" };
    // Shared by VOCODER_ANSOURCE, TIMBREFIT_SOURCE and RTA_SOURCE.
    constexpr const char* analysisSourceNames[] = { "INPUT 1", "INPUT 2", "INPUT 3", "ROW 1", "ROW 2", "ROW 3", "ROW 4" };

    // Ten-Tap Delay, Resonator, Volume, Input, Looper, Timbre Fit, analyser, Multiplexer, IR player
    constexpr const char* decayStyleNames[] = { "LINEAR", "EXPONENTIAL", "REVERSE" };
    constexpr const char* chordNames[] = { "MAJOR", "MINOR", "MAJOR 7", "MINOR 7", "DOMINANT 7", "SUS 4", "POWER" };
    constexpr const char* resonatorLocationNames[] = { "LEFT", "CENTER", "RIGHT" };
    // Listed under type 41 but also reached by types 42 to 45, which find turns into 41 before it
    // searches.
    constexpr const char* inputTypeNames[] = { "GATE", "EXPANDER" };
    constexpr const char* inputImpedanceNames[] = { "AUTO", "1M", "230K", "90K", "70K", "32K", "22K" };
    constexpr const char* recordModeNames[] = { "OVERDUB", "REPLACE", "DUB-REPLACE" };
    constexpr const char* analyserWindowNames[] = { "RECTANGULAR", "HANN", "BLACKMAN" };
    // The six inputs take positions 0 to 5, one less than their numbers, and SCENE comes last at
    // 6.
    constexpr const char* multiplexerInputNames[] = { "INPUT 1", "INPUT 2", "INPUT 3", "INPUT 4", "INPUT 5", "INPUT 6", "SCENE" };
    constexpr const char* irBankNames[] = { "USER", "SCRATCHPAD" };

    // One row of the lookup table. Its members are a number, a pointer and a List, so the whole
    // table can be a compile-time constant and needs no set-up before the first search.
    struct Entry
    {
        // Compared after find has folded the numbers of related types together. A row written with
        // 42 to 45 or 47 to 49 would therefore never be chosen; such rows belong under 41 or 46.
        int effectType;
        // Compared with the whole name, and upper and lower case differ. A star stands for any run
        // of characters, even an empty one, so "PEQ_TYPE*" also fits plain PEQ_TYPE. There is no
        // way to write a literal star.
        const char* pattern;
        // Holds the address and count made by table, so rows that name the same array share its
        // strings.
        List names;
    };

    // Read from the top: the first entry whose type (0 for any) and pattern match gives the list.
    constexpr Entry entries[] = {
        { 0, "*_BYPASSMODE", table (bypassModeNames) },
        { 0, "*_SCENEIGNORE", table (offOnNames) },
        { 0, "*_GLOBALMIX", table (offOnNames) },
        { 0, "*_KILLDRY", table (offOnNames) },

        { 1, "GLOBAL_TAP_TEMPO_MODE", table (tapTempoModeNames) },
        { 1, "GLOBAL_TUNERMUTE", table (offOnNames) },
        { 1, "GLOBAL_USETUNEOFFSETS", table (offOnNames) },
        { 1, "GLOBAL_PWRAMPBYP", table (offOnNames) },
        { 1, "GLOBAL_CABINETBYP", table (offOnNames) },
        { 1, "GLOBAL_DELAYSPILL", table (offOnNames) },
        { 1, "GLOBAL_PRESET_PROMPT", table (offOnNames) },
        { 1, "GLOBAL_DEFAULT_SCENE", table (defaultSceneNames) },
        { 1, "GLOBAL_VALUE_PUSH_FUNC", table (valuePushNames) },
        { 1, "GLOBAL_REMOTE_MUTE", table (offOnNames) },
        { 1, "GLOBAL_PX_TYPE_PPX*", table (footControllerTypeNames) },
        { 1, "GLOBAL_PX_HOLD_FUNCTION_MODE", table (holdFunctionModeNames) },
        { 1, "GLOBAL_PX_PX6_PX12_MODE", table (px6ModeNames) },
        { 1, "GLOBAL_PX_FS_TUNER_MODE", table (fsTunerModeNames) },
        { 1, "GLOBAL_CS*_ENABLE", table (offOnNames) },
        { 1, "GLOBAL_CS_EDIT_NUMBER", table (controlSwitchNames) },
        { 1, "GLOBAL_CS_COMMAND_BEGIN", table (controlSwitchCommandNames) },
        { 1, "GLOBAL_MIDI_THRU", table (offOnNames) },
        { 1, "GLOBAL_CLOCK_SOURCE", table (clockSourceNames) },
        { 1, "GLOBAL_DIGITAL_SOURCE", table (digitalSourceNames) },
        { 1, "GLOBAL_AES_SOURCE", table (digitalSourceNames) },
        { 1, "GLOBAL_USB78_SOURCE", table (digitalSourceNames) },
        { 1, "GLOBAL_USB_MAPPING", table (usbMappingNames) },
        { 1, "GLOBAL_USB_OUTEP_BUFF_SIZE", table (bufferSizeNames) },
        { 1, "GLOBAL_IN*_SOURCE", table (inputSourceNames) },
        { 1, "GLOBAL_IN*_CONFIG", table (ioConfigNames) },
        { 1, "GLOBAL_OUT*_CONFIG", table (ioConfigNames) },
        { 1, "GLOBAL_OUT*_PAD", table (outputPadNames) },
        { 1, "GLOBAL_OUT*_PHASE", table (outputPhaseNames) },
        { 1, "GLOBAL_COPY_OUTPUT", table (copyOutputNames) },
        { 1, "GLOBAL_OUT3_COPY_IN1", table (offOnNames) },
        { 1, "GLOBAL_EQ*_TYPE", table (peqBandNames) },
        { 1, "GLOBAL_EDIT_ON_SCENE_CHANGE", table (sceneChangeEditNames) },
        { 1, "GLOBAL_SPRK_MODEL", table (sparkModelNames) },
        { 1, "GLOBAL_GAP_FILL", table (offOnNames) },
        { 1, "GLOBAL_RCV_MIDI_CLOCK", table (offOnNames) },
        { 1, "GLOBAL_SEND_MIDI_CLOCK", table (offOnNames) },
        { 1, "GLOBAL_MIDI_CHAN", table (midiChannelNames) },
        { 1, "GLOBAL_SCENE_REVERT", table (offOnNames) },
        { 1, "GLOBAL_CC_BYPASS_TYPE", table (ccBypassNames) },
        { 1, "GLOBAL_MIDI_PROG_CHANGE", table (offOnNames) },
        { 1, "GLOBAL_NO_REDUNDANT_PC", table (offOnNames) },
        { 1, "GLOBAL_SEND_MIDIPC", table (offOnNames) },
        { 1, "GLOBAL_SEND_REALTIME_SYSEX", table (offOnNames) },
        { 1, "GLOBAL_MIDI_MAPPING", table (midiMappingNames) },
        { 1, "GLOBAL_METRONOME", table (offOnNames) },

        { 2, "CONTROLLERS_LFO*TYPE", table (lfoShapeNames) },
        { 2, "CONTROLLERS_LFO*RUN", table (offOnNames) },
        { 2, "CONTROLLERS_SEQRUN", table (offOnNames) },
        { 2, "CONTROLLERS_ADSR*MODE", table (adsrModeNames) },
        { 2, "CONTROLLERS_ADSR*RETRIG", table (offOnNames) },
        { 2, "CONTROLLERS_ADSR*_TYPE", table (adsrTypeNames) },
        { 2, "CONTROLLERS_*SOURCE", table (controllerSourceNames) },
        { 2, "CONTROLLERS_TEMPOTOUSE", table (tempoSourceNames) },

        { 7, "COMP_TYPE", table (compressorNames) },
        { 7, "COMP_KNEE", table (kneeNames) },
        { 7, "COMP_AUTO", table (offOnNames) },
        { 7, "COMP_AUTOMODE", table (compAutoModeNames) },
        { 7, "COMP_PEAKRMS", table (peakRmsNames) },
        { 7, "COMP_SIDECHAIN", table (sidechainNames) },
        { 7, "COMP_DYNAMICS", table (offOnNames) },
        { 7, "COMP_INPUTSWITCH", table (offOnNames) },
        { 7, "COMP_LIGHTTYPE", table (lightTypeNames) },
        { 7, "COMP_EQTYPE", table (filterTypeNames) },
        { 7, "COMP_COMPMATCH", table (offOnNames) },

        { 8, "GEQ_TYPE", table (graphicEqNames) },

        { 9, "PEQ_TYPE*", table (peqBandNames) },
        { 9, "PEQ_SOLO*", table (offOnNames) },

        { 10, "DISTORT_TYPE", table (ampNames) },
        { 10, "DISTORT_TONELOC", table (toneLocationNames) },
        { 10, "DISTORT_INPUTSELECT", table (inputSelectNames) },
        { 10, "DISTORT_CLIPTYPE2", table (clipTypeNames) },
        { 10, "DISTORT_DRIVETYPE", table (driveTypeNames) },
        { 10, "DISTORT_TONETYPE", table (toneStackNames) },
        { 10, "DISTORT_FBTYPE", table (feedbackTypeNames) },
        { 10, "DISTORT_BRIGHT", table (offOnNames) },
        { 10, "DISTORT_BOOST", table (offOnNames) },
        { 10, "DISTORT_CUT", table (offOnNames) },
        { 10, "DISTORT_FAT", table (offOnNames) },
        { 10, "DISTORT_MVPOSITION", table (masterPositionNames) },
        { 10, "DISTORT_SATSWITCH", table (offOnNames) },
        { 10, "DISTORT_TUBETYPE", table (powerTubeNames) },
        { 10, "DISTORT_PRETUBETYPE", table (preampTubeNames) },
        { 10, "DISTORT_VERSION", table (ampVersionNames) },
        { 10, "DISTORT_SUPPLYTYPE", table (supplyTypeNames) },
        { 10, "DISTORT_BIASTYPE", table (biasTypeNames) },
        { 10, "DISTORT_EQTYPE", table (eqTypeNames) },
        { 10, "DISTORT_INEQTYPE", table (filterTypeNames) },
        { 10, "DISTORT_COMPTYPE", table (compTypeNames) },
        { 10, "DISTORT_PRECOMPTYPE", table (compTypeNames) },
        { 10, "DISTORT_EQPOSITION", table (prePostNames) },
        { 10, "DISTORT_BOOSTTYPE", table (boostTypeNames) },
        { 10, "DISTORT_OUTPUTTYPE", table (outputTypeNames) },
        { 10, "DISTORT_EQONOFF", table (offOnNames) },
        { 10, "DISTORT_SPKRMODEL", table (speakerNames) },
        { 10, "DISTORT_PAONOFF", table (offOnNames) },
        { 10, "DISTORT_AUTO_SPKR_Z", table (offOnNames) },

        { 11, "CABINET_MODE", table (cabinetModeNames) },
        { 11, "CABINET_MUTE*", table (offOnNames) },
        { 11, "CABINET_INPUTSEL", table (inputSelectNames) },
        { 11, "CABINET_PRETYPE", table (preampTypeNames) },
        { 11, "CABINET_OVERSAMPLE", table (offOnNames) },
        { 11, "CABINET_ORDER", table (cabOrderNames) },
        { 11, "CABINET_ROOMSHAPE", table (roomShapeNames) },
        { 11, "CABINET_KINECAB_MIC*", table (micNames) },
        { 11, "CABINET_AUTO_ALIGN", table (offOnNames) },
        { 11, "CABINET_*SLOPE*", table (slopeNames) },

        { 12, "REVERB_TYPE", table (reverbNames) },
        { 12, "REVERB_QUALITY", table (qualityNames) },
        { 12, "REVERB_HOLD", table (offOnNames) },
        { 12, "REVERB_BASETYPE", table (reverbBaseNames) },
        { 12, "REVERB_INPUTSELECT", table (inputSelectNames) },
        { 12, "REVERB_PITCHDIR", table (directionNames) },
        { 12, "REVERB_PITCHPOS", table (prePostNames) },
        { 12, "REVERB_SPRINGTYPE", table (springTypeNames) },
        { 12, "REVERB_TONETYPE", table (reverbToneNames) },
        { 12, "REVERB_*SLOPE", table (slopeNames) },

        { 13, "DELAY_MODEL", table (delayModelNames) },
        { 13, "DELAY_TYPE", table (delayTypeNames) },
        { 13, "DELAY_MODE", table (delayModeNames) },
        { 13, "DELAY_LFO*TYPE", table (lfoShapeNames) },
        { 13, "DELAY_LFO*TARGET", table (lfoTargetNames) },
        { 13, "DELAY_HOLD", table (offOnNames) },
        { 13, "DELAY_RUN", table (offOnNames) },
        { 13, "DELAY_PHASEREV", table (offOnNames) },
        { 13, "DELAY_*_ORDER", table (filterOrderNames) },
        { 13, "DELAY_COMPANDER", table (companderNames) },
        { 13, "DELAY_SVFTYPE", table (svfTypeNames) },

        { 14, "MULTITAP_BASETYPE", table (multiDelayNames) },
        { 14, "MULTITAP_LFOTYPE*", table (lfoShapeNames) },
        { 14, "MULTITAP_FLTTYPE", table (lfoShapeNames) },
        { 14, "MULTITAP_COMBTYPE", table (combTypeNames) },
        { 14, "MULTITAP_INPUTSELECT", table (inputSelectNames) },
        { 14, "MULTITAP_FILTER_TYPE", table (filterTypeNames) },
        { 14, "MULTITAP_PRESETS", table (multiDelayPresetNames) },
        { 14, "MULTITAP_*SLOPE", table (slopeNames) },

        { 15, "PLEX_BASETYPE", table (plexDelayNames) },
        { 15, "PLEX_DIRECTION", table (directionNames) },
        { 15, "PLEX_FILTERTYPE", table (filterTypeNames) },
        { 15, "PLEX_INPUTSELECT", table (inputSelectNames) },
        { 15, "PLEX_HOLD", table (offOnNames) },
        { 15, "PLEX_PRESETS", table (plexPresetNames) },
        { 15, "PLEX_FLTLFOTYPE", table (lfoShapeNames) },

        { 16, "CHORUS_TYPE", table (chorusNames) },
        { 16, "CHORUS_LFOTYPE", table (lfoShapeNames) },
        { 16, "CHORUS_AUTO", table (offOnNames) },
        { 16, "CHORUS_PHASEREV", table (offOnNames) },
        { 16, "CHORUS_MODE", table (chorusModeNames) },

        { 17, "FLANGER_TYPE", table (flangerNames) },
        { 17, "FLANGER_LFOTYPE", table (lfoShapeNames) },
        { 17, "FLANGER_AUTO", table (offOnNames) },
        { 17, "FLANGER_PHASEREV", table (offOnNames) },
        { 17, "FLANGER_THRUZERO", table (offOnNames) },
        { 17, "FLANGER_LFORESET", table (offOnNames) },
        { 17, "FLANGER_*_ORDER", table (filterOrderNames) },

        { 18, "ROTARY_INPUTSELECT", table (inputSelectNames) },

        { 19, "PHASER_TYPE", table (phaserNames) },
        { 19, "PHASER_ORDER", table (filterOrderNames) },
        { 19, "PHASER_LFOTYPE", table (lfoShapeNames) },
        { 19, "PHASER_MODE", table (phaserModeNames) },
        { 19, "PHASER_DIRECTION", table (directionNames) },
        { 19, "PHASER_LFORESET", table (offOnNames) },
        { 19, "PHASER_LFOMODE", table (lfoModeNames) },

        { 20, "WAH_TYPE", table (wahNames) },
        { 20, "WAH_CONTROL", table (wahControlNames) },
        { 20, "WAH_TAPER", table (taperNames) },
        { 20, "WAH_EQON", table (offOnNames) },

        { 21, "FORMANT_F*", table (vowelNames) },

        { 22, "TREMOLO_TYPE", table (tremoloNames) },
        { 22, "TREMOLO_LFOTYPE", table (lfoShapeNames) },
        { 22, "TREMOLO_ORDER", table (filterOrderNames) },

        { 23, "PITCH_TYPE", table (pitchNames) },
        { 23, "PITCH_PITCHMODE", table (pitchModeNames) },
        { 23, "PITCH_CTRL", table (pitchControlNames) },
        { 23, "PITCH_UCTRL", table (pitchControlNames) },
        { 23, "PITCH_HARM*", table (harmonyNames) },
        { 23, "PITCH_SCALE", table (scaleNames) },
        { 23, "PITCH_TRACKMODE", table (trackModeNames) },
        { 23, "PITCH_FORMCORRECT", table (offOnNames) },
        { 23, "PITCH_XFADETYPE", table (xfadeTypeNames) },
        { 23, "PITCH_FBTYPE", table (pitchFeedbackNames) },
        { 23, "PITCH_FDBKMODE", table (pitchFeedbackNames) },
        { 23, "PITCH_DIRECTION", table (directionNames) },
        { 23, "PITCH_ARPRUN", table (offOnNames) },
        { 23, "PITCH_*SHAPE", table (shapeNames) },
        { 23, "PITCH_SOURCE", table (signalSourceNames) },
        { 23, "PITCH_INMODE", table (inputModeNames) },
        { 23, "PITCH_LEARN", table (offOnNames) },
        { 23, "PITCH_TEMPERAMENT", table (temperamentNames) },

        { 24, "FILTER_TYPE", table (filterNames) },
        { 24, "FILTER_ORDER", table (filterOrderNames) },
        { 24, "FILTER_LFOENABLE", table (offOnNames) },
        { 24, "FILTER_LFOTYPE", table (lfoShapeNames) },
        { 24, "FILTER_EVFTYPE", table (envelopeFilterNames) },
        { 24, "FILTER_SOURCE", table (signalSourceNames) },

        { 25, "FUZZ_TYPE", table (driveNames) },
        { 25, "FUZZ_CLIPTYPE", table (clipTypeNames) },
        { 25, "FUZZ_INPUTSELECT", table (inputSelectNames) },
        { 25, "FUZZ_EQON", table (offOnNames) },
        { 25, "FUZZ_PDTYPE", table (diodeNames) },
        { 25, "FUZZ_NDTYPE", table (diodeNames) },
        { 25, "FUZZ_TONESWITCH", table (offOnNames) },
        { 25, "FUZZ_OVERSAMPLE", table (offOnNames) },

        { 26, "ENHANCER_TYPE", table (enhancerNames) },

        { 28, "MIXER_MODE", table (mixerModeNames) },

        { 31, "SYNTH_TYPE*", table (waveNames) },
        { 31, "SYNTH_TRACK*", table (trackNames) },

        { 32, "VOCODER_ANSOURCE", table (analysisSourceNames) },
        { 32, "VOCODER_ANCHANNEL", table (channelSideNames) },
        { 32, "VOCODER_FREEZE", table (offOnNames) },

        { 33, "MEGATAP_TYPE", table (megatapNames) },
        { 33, "MEGATAP_*SHAPE", table (shapeNames) },
        { 33, "MEGATAP_INPUTSELECT", table (inputSelectNames) },

        { 35, "GATE_TYPE", table (gateNames) },
        { 35, "GATE_HOLD", table (offOnNames) },
        { 35, "GATE_KEY", table (sidechainNames) },
        { 35, "GATE_PEAKRMS", table (peakRmsNames) },
        { 35, "GATE_KNEE", table (kneeNames) },

        { 36, "RINGMOD_TYPE", table (ringModNames) },
        { 36, "RINGMOD_TRACK", table (offOnNames) },

        { 37, "MULTICOMP_DETECT*", table (detectorNames) },
        { 37, "MULTICOMP_MUTE*", table (offOnNames) },
        { 37, "MULTICOMP_ORDER", table (filterOrderNames) },
        { 37, "MULTICOMP_KNEE", table (kneeNames) },
        { 37, "MULTICOMP_AUTO", table (offOnNames) },

        { 38, "TENTAP_TYPE", table (tenTapNames) },
        { 38, "TENTAP_STEREO", table (stereoModeNames) },
        { 38, "TENTAP_DECAYSTYLE", table (decayStyleNames) },
        { 38, "TENTAP_PANSHAPE", table (shapeNames) },
        { 38, "TENTAP_LEARN", table (offOnNames) },

        { 39, "RESONATOR_MODE", table (resonatorNames) },
        { 39, "RESONATOR_CHORD", table (chordNames) },
        { 39, "RESONATOR_LOC*", table (resonatorLocationNames) },
        { 39, "RESONATOR_INPUTMODE", table (inputModeNames) },

        { 40, "VOLUME_TYPE", table (volumeNames) },
        { 40, "VOLUME_TAPER", table (taperNames) },
        { 40, "VOLUME_INPUTSELECT", table (inputSelectNames) },

        { 41, "INPUT_TYPE", table (inputTypeNames) },
        { 41, "INPUT_MODE", table (inputModeNames) },
        { 41, "INPUT_Z", table (inputImpedanceNames) },

        { 50, "LOOPER_REVERSE", table (offOnNames) },
        { 50, "LOOPER_RECORD", table (offOnNames) },
        { 50, "LOOPER_PLAY", table (offOnNames) },
        { 50, "LOOPER_UNDO", table (offOnNames) },
        { 50, "LOOPER_ONCE", table (offOnNames) },
        { 50, "LOOPER_DUB", table (offOnNames) },
        { 50, "LOOPER_STOP", table (offOnNames) },
        { 50, "LOOPER_HALF", table (offOnNames) },
        { 50, "LOOPER_RECORDMODE", table (recordModeNames) },

        { 51, "TIMBREFIT_CAPTURE*", table (offOnNames) },
        { 51, "TIMBREFIT_MATCH", table (offOnNames) },
        { 51, "TIMBREFIT_SOURCE", table (analysisSourceNames) },
        { 51, "TIMBREFIT_*CHANNEL", table (channelSideNames) },
        { 51, "TIMBREFIT_REFSOLO", table (offOnNames) },
        { 51, "TIMBREFIT_ACCUMULATE", table (offOnNames) },

        { 52, "RTA_SOURCE", table (analysisSourceNames) },
        { 52, "RTA_WINDOW", table (analyserWindowNames) },

        { 54, "MULTIPLEXER_INPUTSEL", table (multiplexerInputNames) },
        { 54, "MULTIPLEXER_INPUTMODE", table (inputModeNames) },

        { 55, "IRPLAYER_BANK*", table (irBankNames) },
        { 55, "IRPLAYER_ORDER", table (filterOrderNames) },
        { 55, "IRPLAYER_INPUTSEL", table (inputSelectNames) },

        // Names every type uses alike; checked after each type's own.
        { 0, "*_LFOTYPE*", table (lfoShapeNames) },
        { 0, "*TEMPO*", table (tempoNames) },
        { 0, "*_QUANTIZE", table (tempoNames) },
        { 0, "*SLOPE", table (slopeNames) },
    };
} // namespace

// Compares a whole name with a pattern by trying each length for the first star and calling itself
// for what follows. With "*SLOPE" the name has to end in SLOPE; text after it makes the match
// fail. The patterns in the table have at most two stars, so the recursion stays shallow.
bool SimulatedValueNames::matches (const juce::String& pattern, const juce::String& name)
{
    // Only the first star is dealt with in this call; any later one stays in the rest and is found
    // by the recursive call.
    const auto star = pattern.indexOfChar ('*');

    // This is where the recursion ends. After the last star the remaining pattern has to equal the
    // remaining name exactly, which ties the match to the end of the name. An empty pattern fits
    // only an empty name.
    if (star < 0)
        return pattern == name;

    // The head is exactly star characters long, so star is also the place in the name where the
    // star's own text begins. For a pattern that starts with a star the head is empty and fits
    // every name.
    const auto head = pattern.substring (0, star);

    // Besides ending hopeless cases early, this makes sure that the name has at least star
    // characters, so the loop below starts inside the name or just at its end.
    if (! name.startsWith (head))
        return false;

    // Empty when the star is the last character; the recursive call then succeeds only once the
    // whole name is used up.
    const auto rest = pattern.substring (star + 1);

    // The star first takes nothing, then one character more each time. The bound includes the
    // length so that it can also take everything left. For "PEQ_TYPE*" and PEQ_TYPE3, star is 8:
    // at start 8 the empty rest is compared with "3" and fails, at 9 with an empty string and
    // fits. With < in place of <= that name would not match.
    for (int start = star; start <= name.length(); ++start)
        if (matches (rest, name.substring (start)))
            return true;

    // No length of the star let the rest fit, so the name does not match, even though its
    // beginning did.
    return false;
}

// Finds the list for a parameter from its block's type and its symbolic name. The effectType
// changed below is this function's own copy. The result points at the constant arrays above, so
// callers neither free it nor need to keep anything alive for it.
std::optional<SimulatedValueNames::List> SimulatedValueNames::find (int effectType, const juce::String& symbolicName)
{
    // An empty name can fit none of the patterns, since each has letters besides its stars;
    // leaving here saves a walk through the whole table.
    if (symbolicName.isEmpty())
        return std::nullopt;

    // The inputs and the outputs share the first one's table.
    if (effectType >= 42 && effectType <= 45)
        effectType = 41;
    else if (effectType >= 47 && effectType <= 49)
        effectType = 46;

    // The order of the table decides. CONTROLLERS_TEMPOTOUSE with type 2 stops at its own row and
    // gets two names; further down it would also fit *TEMPO*, which gives twenty. In the same way
    // the type 0 rows at the top win over any row of a single type. The number is tested first, so
    // rows of other types cost no string comparison.
    for (const auto& entry : entries)
        if ((entry.effectType == 0 || entry.effectType == effectType) && matches (entry.pattern, symbolicName))
            return entry.names;

    // An ordinary result, not an error: continuous and counted parameters have no row, and neither
    // do types the table does not know, unless a general pattern fits. Callers have to check the
    // optional before using it.
    return std::nullopt;
}
