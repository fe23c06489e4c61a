#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

/**
    The simulated Ostra's answers to the parameter requests that set, step and read a block
    parameter's value: 9 (set in the parameter's units), 10 to 13 (step up, step down, large step up,
    large step down), 14 (toggle), 15 (reset to the default), 16 (execute), 82 (set normalised), 25 (read normalised), 26 (read
    value and display text) and 27 (read the value in whole units).

    Values live in the unit's state, per block, channel (the block's current one) and parameter, in
    the parameter's own units, so an edit changes the unit and can be read back.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - A parameter with a definition (SimulatedDefinitions) keeps its value within the definition's
      range; enumerated, whole-number and on/off values are whole numbers. A parameter without one, of
      the global block (1), the controllers (2), the foot-controller blocks (199, 200), the performance
      controls (201) or a block the unit has, is a whole number 0..65535 with the text of its number.
      Any other block answers with SimulatedDefinitions::errorUnknownParameter.
    - A value that is not a finite number is refused with SimulatedDefinitions::errorUnknownValue.
    - The normalised value is (value - minimum) / (maximum - minimum), 0 for an empty range.
    - A step is one unit for whole numbers and a hundredth of the range for continuous values; a large
      step is a tenth of the range (at least one unit for whole numbers). Steps stop at the range's ends.
    - Toggle moves the value to the maximum when it is at the minimum, else to the minimum. Execute
      changes nothing and answers the value. Reset to the default (the request's value is not read)
      sets the definition's default; without a definition, 0 when the range spans 0, else the
      range's minimum.
    - Every change of a preset's value marks the current preset edited; a change of the unit's own
      values (SimulatedUnitState::isUnitWideBlock) does not.
    - Replies to 9 to 16, 82 and 26 carry the normalised value and the display text (value name, "ON" or
      "OFF", or the number shown with the definition's scale, one decimal for continuous values, and
      " " + the unit's text, or the unit the unit's screen writes where the unit table has none, such
      as a pitch shift's semitones, "-7 st"); 25 carries the normalised value alone; 27 the value rounded to a whole
      number.
    - A character of a performance control's label (block 201 parameters 30-349, block 1 parameters
      8339-8658) answers 26 with the label's text from that character on (up to a 0 or the label's end);
      the other requests show its number.
    - The tempo (block 2, parameter 32) answers its value in beats per minute, not normalised, with
      the text "120 BPM" (upper case, as the unit shows it). A cabinet choice shows as "3 B" (the
      cabinet's number counted from 1, as the unit's screen shows it, and its bank's letter). The global block's values (the global scale among
      them) have no definition and show as whole numbers.

    Pure functions of the state they are given: any thread (the state has its own lock).
*/
class SimulatedParameters
{
public:
    static constexpr uint32_t requestSetValue = 9;
    static constexpr uint32_t requestStepUp = 10;
    static constexpr uint32_t requestStepDown = 11;
    static constexpr uint32_t requestLargeStepUp = 12;
    static constexpr uint32_t requestLargeStepDown = 13;
    static constexpr uint32_t requestToggle = 14;
    static constexpr uint32_t requestResetDefault = 15;
    static constexpr uint32_t requestExecute = 16;
    static constexpr uint32_t requestReadNormalised = 25;
    static constexpr uint32_t requestValueAndText = 26;
    static constexpr uint32_t requestReadWholeValue = 27;
    static constexpr uint32_t requestSetNormalised = 82;

    /** The range of a parameter without a definition. */
    static constexpr float rawMaximum = 65535.0f;

    /** What the unit knows of one parameter: its range, how it shows, and its definition's texts. */
    struct Shape
    {
        float minValue = 0.0f;
        float maxValue = rawMaximum;
        float scale = 1.0f;
        int displayFormat = 0;
        int unitId = 0;

        /** The unit the text writes where the editor's unit table has none (a pitch shift's "st"). */
        juce::String shownUnit;

        bool wholeNumbers = true;
        bool hasDefinition = false;

        /** What reset to the default (15, and 52 for a whole channel) sets: the definition's default within the range. */
        float defaultValue = 0.0f;
    };

    /** The performance controls' labels: per preset in block 201 from 30, global in block 1 from 8339, 16 characters each, ten pairs. */
    static constexpr uint32_t performanceBlock = 201;
    static constexpr uint32_t firstPerPresetLabel = 30;
    static constexpr uint32_t firstGlobalLabel = 8339;
    static constexpr uint32_t labelLength = 16;
    static constexpr uint32_t performanceLabelsLength = 10 * labelLength;

    /** Whether the parameter is a character of a performance control's label (26 answers it as the label's text from there). */
    static bool isPerformanceLabel (uint32_t blockId, uint32_t paramId) noexcept;

    /** The label text from the parameter on, up to a 0 or the label's sixteenth character. */
    static juce::String getPerformanceLabel (SimulatedUnitState& state, uint32_t blockId, uint32_t paramId);

    /** Whether the request id is answered here. */
    static bool answers (uint32_t requestId) noexcept;

    /** The shape of a block's parameter, or none for a block the unit does not have. */
    static std::optional<Shape> findShape (uint32_t blockId, uint32_t paramId);

    /** The reply to a request whose id answers() accepts, changing the state for the requests that set or step. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);

    static constexpr uint32_t tempoBlock = 2;
    static constexpr uint32_t tempoParameter = 32;

    /** The unit's tempo: the controllers' parameter 32, in beats per minute. */
    static bool isTempo (uint32_t blockId, uint32_t paramId) noexcept;

    /** A cabinet block's cabinet choices (parameters 4 to 7). */
    static bool isCabinetChoice (uint32_t blockId, uint32_t paramId) noexcept;

    /**
        A value as the unit stores it in a preset, one 16-bit word: whole numbers as themselves (two's
        complement for ranges below 0 and for the per-preset switches, block 200), continuous values
        as their position in the range, 0 to 65535. fromStoredWord gives the value back, the
        default's word the default itself (which a step of 1/65535 seldom meets exactly), so that
        a value reset to its default reads as the default, in the preset and after a restart.
    */
    static uint16_t toStoredWord (uint32_t blockId, uint32_t paramId, float value);
    static float fromStoredWord (uint32_t blockId, uint32_t paramId, uint16_t word);

    /** The value as the unit can store it (fromStoredWord of toStoredWord). */
    static float quantise (uint32_t blockId, uint32_t paramId, float value);

    /** The display text of a value (in the parameter's units) of a block's parameter. */
    static juce::String getDisplayText (uint32_t blockId, uint32_t paramId, float value);
};
