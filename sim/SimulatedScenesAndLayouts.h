#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <utility>

/**
    The simulated Ostra's answers to the scene, channel, bypass, preset-store and foot-controller
    requests: 36 (select a scene, value = scene), 37 (the current scene), 43 (a scene's name, b =
    scene, 32-byte payload), 22 and 23 (set and read a block's channel), 18 and 20 (set and toggle a
    block's bypass), 38 (store the current preset, value = number), 40 (the preset's name, 32-byte
    payload), 48, 51 and 52 (grid position, delete the block there, reset a block's channel), 50, 54
    and 129 (insert a block at the grid position, move the block there, swap two cells), 78 (copy one
    channel of a block over another), 79 and 149 (copy and swap scenes), 122 and 121 (global-block
    link query and unlink); and requests 9, 10-13, 15, 26 and 27 on the foot-controller blocks 199 and 200
    and on the controllers' per-scene values (block 2, parameters 72 to 103).

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - Scenes are 0 to 7 and channels 0 to 3; another scene or channel is refused with
      SimulatedDefinitions::errorUnknownValue. Requests 18, 20, 22, 23, 52, 121 and 122 answer for the
      blocks whose state the unit reports (SimulatedPresetState); other blocks are refused with
      SimulatedDefinitions::errorUnknownParameter.
    - 37 answers the scene in its value; 23 the channel; 18, 20 and 22 echo the new state. Each change
      marks the preset edited.
    - 43 and 40 take the payload's 7-bit characters up to a 0, blanks trimmed from the end; a name
      holding a control character is refused with errorUnknownValue. 40 renames the edit
      buffer only: the stored preset keeps its name until 38 stores the buffer, and a change of preset
      discards the new name like every other edit.
    - 38 stores the current grid, name and scene names as the preset of that number (0 to 511, else
      refused); storing over the current preset clears its edited mark and keeps its scene and blocks.
    - 48 sets the grid position (0 to 83, else refused), kept as parameter 0 of block 0, channel 0 of
      the unit's state (no block has id 0). 51 empties the cell there; 52 sets every parameter of
      block a's current channel back to its definition's default (0 for one without a definition).
    - 50 puts block a into the cell at the grid position, keeping that cell's cables (its input mask)
      and replacing a block that stood there. Only blocks the unit has (but not the controllers, 2)
      and shunts go into the grid; another id is refused with errorUnknownParameter, and a block that
      already stands in another cell (each block stands once) with errorUnknownValue. A block that
      would take the CPU load (SimulatedLiveValues::getCpuLoad, 3.5 % a block) past 100 %, or that
      comes while the unit reports an overload (a negative load), is refused with error 7, the
      editor's "not enough CPU"; a shunt, or a block in place of another, adds nothing.
    - 54 moves the block at the grid position by the value: 0 one cell left, 1 right, 2 up (the row
      above), 3 down, into an empty cell inside the grid; 4 and 5 exchange the whole column of the
      grid position with the one to its left or right, 6 and 7 the whole row with the one above or
      below. Cells move with their input masks, and when two rows change places every input mask
      exchanges those rows' bits, so that the cables follow their rows. The grid position follows
      the moved block, so that repeated moves go on from there. A move out of the grid, onto a block, of an empty cell or in
      another direction is refused with errorUnknownValue.
    - 129 (the swap request of this model) exchanges the cells named by payload bytes 0 and 1 (with
      their input masks; exchanging with an empty cell moves the block), whatever the mode in byte 2
      and the block id in a. Cells outside the grid or a payload shorter than 2 bytes are refused
      with errorUnknownValue.
    - 78 copies every parameter value of block a's channel payload[1] over those of its channel
      payload[0] (the editor sends the destination first); channels outside 0 to 3 or a payload
      shorter than 2 bytes are refused with errorUnknownValue.
    - 79 and 149 answer flag 0: the simulated unit has no per-scene block settings to copy or swap; the
      editor copies scene names and values itself.
    - Blocks link to the eight global blocks: 121 with b = 1 to 8 and value 0 links the block to
      global block b, value 1 loads it from b (the simulated unit keeps no global block's settings,
      so only the edited mark changes), value 2 does both; b = 0 unlinks whatever the value. A b
      above 8 or a value above 2 is refused with errorUnknownValue. 122 answers the linked global
      block, or -1 for none (flag 0). The block's state reports the link (BlockStateRecord, byte 72).
    - Blocks 199 and 200 hold signed 16-bit whole numbers, all 0 until written (block 199 has
      parameters 0 to 6508, the four layout and view links of every switch included, block 200
      parameters 0 to 1524, its layout and view links included; others are refused with
      errorUnknownParameter). Block 200 belongs to the preset: it is stored with it and a change of
      preset discards its unsaved changes.
    - Block 199 parameter 5602 chooses the layout (0 to 8) whose mini-display texts parameters 5603
      to 5614 report, one per switch: 26 answers them with two raw fields of 11 characters, the tap
      text and the hold text, each the custom label when the function's mini-display choice is
      "Custom", else the function's name (empty for no function).
    - 9 sets one; a value outside -32768 to 32767 (or not finite), or a control character in a
      name or display text, is refused with errorUnknownValue,
      which is how a unit error reaches the layout jobs. 15 sets it to its default: 0, or -1 (no
      override) for block 200's overrides (960-1067), which a preset starts with. 10 and 12 step it up
      (by 1 and 10), 11 and 13 down, a switch category within 0-13 and a function within its category
      (SimulatedSwitchTexts). 27 answers it as a 32-bit two's complement number. 26 answers it as a
      float with, as text, a switch category's or function's name (SimulatedSwitchTexts), else the
      characters of the parameters from it on up to the first 0 or the end of the text field it
      starts (11 for a display text, 32 for a layout name, 1 for a number), at most 31; the replies to
      9, 15 and 10-13 carry the names of categories and functions.
    - Block 2's per-scene values (parameters 72 to 103) are whole numbers 0 to 65535, one per scene
      whatever the block's channel; 26 answers them in those units (not normalised), so that the value
      read can be written back with 9, as the scene copy and swap do.

    Pure functions of the state they are given: any thread (the state has its own lock).
*/
class SimulatedScenesAndLayouts
{
public:
    static constexpr uint32_t requestSetValue = 9;
    static constexpr uint32_t requestClearValue = 15;
    static constexpr uint32_t requestBypass = 18;
    static constexpr uint32_t requestToggleBypass = 20;
    static constexpr uint32_t requestSetChannel = 22;
    static constexpr uint32_t requestGetChannel = 23;
    static constexpr uint32_t requestValueAndText = 26;
    static constexpr uint32_t requestWholeValue = 27;
    static constexpr uint32_t requestSelectScene = 36;
    static constexpr uint32_t requestCurrentScene = 37;
    static constexpr uint32_t requestSavePreset = 38;
    static constexpr uint32_t requestPresetName = 40;
    static constexpr uint32_t requestSceneName = 43;
    static constexpr uint32_t requestGridPosition = 48;
    static constexpr uint32_t requestInsertBlock = 50;
    static constexpr uint32_t requestDeleteBlock = 51;
    static constexpr uint32_t requestResetChannel = 52;
    static constexpr uint32_t requestMoveBlock = 54;
    static constexpr uint32_t requestCopyChannel = 78;
    static constexpr uint32_t requestSwapBlocks = 129;
    static constexpr uint32_t requestCopyScene = 79;
    static constexpr uint32_t requestUnlink = 121;
    static constexpr uint32_t requestLinkQuery = 122;
    static constexpr uint32_t requestSwapScenes = 149;

    static constexpr int numGlobalBlocks = 8;

    static constexpr uint32_t layoutBlockId = 199;
    static constexpr uint32_t perPresetBlockId = 200;
    static constexpr uint32_t lastLayoutParameter = 6508;
    static constexpr uint32_t lastPerPresetParameter = 1524;

    /** The unit's CPU budget (percent), what one more block costs, and the error that refuses an insert past it. */
    static constexpr float cpuBudget = 100.0f;
    static constexpr float cpuPerBlock = 3.5f;
    static constexpr uint32_t errorNotEnoughCpu = 7;

    static constexpr uint32_t controllerBlockId = 2;
    static constexpr uint32_t firstSceneValue = 72;
    static constexpr uint32_t lastSceneValue = 103;

    /** Whether this request (its id, block and parameter) is answered here. */
    static bool answers (const ParamMessageHalf& request) noexcept;

    /** The reply to a request that answers() accepts, changing the state for the requests that set. */
    static juce::MidiMessage respond (SimulatedUnitState& state, const ParamMessageHalf& request);

    /** The part of respond for the requests that act on one block of the current preset. */
    static juce::MidiMessage respondForBlock (SimulatedUnitState& state, const ParamMessageHalf& request, ParamCodec& codec);

    /** A foot-controller parameter's value as the unit holds it; none for a parameter it does not have. */
    static std::optional<int32_t> getLayoutValue (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId);

    /**
        The front panel's foot-controller command (words after "switch"): "L S tap|hold CATEGORY
        FUNCTION" sets a function of switch S (1-12) of layout L (1-9), "L S ring COLOUR" its ring
        colour (0-12), "L name TEXT" a layout's name. Returns the answer line.
    */
    static juce::String executeSwitchCommand (SimulatedUnitState& state, const juce::StringArray& words);

    /** The mini-display texts of a layout switch (tap, hold) as parameters 5603 to 5614 report them. */
    static std::pair<juce::String, juce::String> getMiniDisplayTexts (const SimulatedUnitState& state, int layout, int switchIndex);

    /** Whether the unit takes the value for the parameter: a character of a name or display text is no control code. */
    static bool isAcceptableValue (uint32_t blockId, uint32_t paramId, int32_t value) noexcept;

    /** The text the unit keeps in the character parameters from firstParamId on (up to a 0 or length characters). */
    static juce::String getLayoutText (const SimulatedUnitState& state, uint32_t blockId, uint32_t firstParamId, int length);
};
