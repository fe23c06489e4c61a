#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    The simulated Ostra's live readings and the requests the pages send around them:
    25 on a live parameter (meters, the tuner, graph cursors), 34 and 35 (a graph curve's revision and
    its 128 points), 55 (the CPU load), 123 (a block's change counter), 0 (a performance tile's
    greeting), 147 (an amp block selected), 59 (detach a modifier), 87 to 90 (a block's channel and
    bypass in another scene), and function 0x12 (the tuner display on or off).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - Live parameters are the tuner's (block 35, parameters 1 to 4), and every parameter whose name
      ends in XMARK or YMARK (graph cursors), METER, VUL or VUR (meters), or MONITOR or MON, with or
      without a number (the monitors of gain reduction, supply voltage, detectors ...). Their value moves with the clock:
      cursors sweep 0..1 every 4 s, meters swing between about 0.3 and 0.8 of full scale. The tuner
      hears a low E string (note 7 semitones above A, string index 5) drifting +-12 cents over 4 s: 35/1
      the note, 35/2 the frequency in Hz, 35/3 the cents, 35/4 the string. Request 25 on any other
      parameter is SimulatedParameters' (the stored value, normalised).
    - 34 answers a revision that moves whenever the block changes (its change counter), and every
      100 ms for the realtime analyser (type 52), whose readings never rest. 35 answers 128 little-endian
      floats (512 bytes): for the analyser linear powers of a falling spectrum that wobbles with time,
      for any other block a curve 0..1 shaped by the block's current values and the curve index.
      Curves 0 to 3 exist; another curve or a block the unit does not have is refused with
      SimulatedDefinitions::errorUnknownParameter.
    - 55 answers the CPU load of the current preset (the figure the block list reports, or the one a
      test or the front panel fixed; negative means overload).
    - 123 answers the block's change counter (never 0), which moves on every change of the block and
      of the current preset or scene.
    - 0, 147 and 86-style greetings answer flag 0 and change nothing.
    - 59 frees the modifier a (it acts on nothing afterwards); a block outside 3 to 34 is refused.
    - 87 and 89 set a block's channel and bypass in scene payload[0] to the value; 88 and 90 answer
      them. A scene outside 0 to 7, a missing payload or a channel outside 0 to 3 is refused with
      SimulatedDefinitions::errorUnknownValue; a block the unit does not have with errorUnknownParameter.
    - Function 0x12 (payload 30 = tuner on, 8 = off) is acknowledged (0x64, 0x12, 0).

    Pure functions of the state they are given and the clock: any thread.
*/
class SimulatedLiveValues
{
public:
    static constexpr uint32_t requestGreeting = 0;
    static constexpr uint32_t requestLiveValue = 25;
    static constexpr uint32_t requestCurveRevision = 34;
    static constexpr uint32_t requestCurvePoints = 35;
    static constexpr uint32_t requestCpuLoad = 55;
    static constexpr uint32_t requestDetachModifier = 59;
    static constexpr uint32_t requestSceneChannel = 87;
    static constexpr uint32_t requestAskSceneChannel = 88;
    static constexpr uint32_t requestSceneBypass = 89;
    static constexpr uint32_t requestAskSceneBypass = 90;
    static constexpr uint32_t requestChangeCounter = 123;
    static constexpr uint32_t requestAmpSelected = 147;

    static constexpr int tunerBlock = 35;
    static constexpr int numCurvePoints = 128;
    static constexpr int numCurves = 4;

    /** Whether this request is answered here. */
    static bool answers (const ParamMessageHalf& request);

    /** The reply to a request that answers() accepts. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);

    /** Whether a block's parameter is a live reading. */
    static bool isLiveParameter (uint32_t blockId, uint32_t paramId);

    /** A live reading at a millisecond time (normalised for meters and cursors, in units for the tuner). */
    static float getLiveValue (uint32_t blockId, uint32_t paramId, uint32_t milliseconds);

    /** The points of a block's curve as the unit sends them. */
    static std::vector<float> getCurvePoints (const SimulatedUnitState& state, uint32_t blockId, uint32_t curve, uint32_t milliseconds);

    /** The CPU load the unit reports now. */
    static float getCpuLoad (const SimulatedUnitState& state);
};
