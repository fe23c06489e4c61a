#pragma once

#include "device/KelStateMachine.h"
#include "device/SlotOutcome.h"

#include <cstdint>
#include <utility>
#include <vector>

/**
    A parameter change to make in a list of presets: what the batch step hands to its worker job.
*/
struct BatchParameterChange
{
    uint16_t blockId = 0;
    uint16_t parameterId = 0;
    uint32_t requestId = 0;
    float value = 0.0f;
};

/**
    A device operation with the arguments its steps read. All 59 operations of the device manager
    are of this class.

    The requester queues the operation (CorvaDeviceManager::queueOperation, which resets the
    arguments) and then fills the arguments it needs. Message thread only.
*/
class PresetStateMachine : public KelStateMachine
{
public:
    /** An idle operation with no steps, the default display and every argument at its default. */
    PresetStateMachine();
    ~PresetStateMachine() override;

    /**
        The base reset, then every argument back to its default (lists emptied and their storage
        freed), except the three channel-copy fields and countsAsBusy, which keep their values.
    */
    void reset() override;

    /**
        Moves on unless the current step must hold: effect_set_channel holds while channelChanges
        is not empty; loop_end goes back to the step after the closest earlier loop_start while
        loopIndex < loopCount (keeping retries); any other step, or a cursor past the end, holds
        while waiting is set.
    */
    void nextStep() override;

    //==============================================================================
    /** Set while the step's worker job runs; holds the cursor. */
    uint8_t waiting = 0;

    /** 1: the progress display shows a full bar; 0: the progress of the running multi-message transfer. */
    uint8_t progressFull = 1;

    uint32_t loopIndex = 0;
    uint32_t loopCount = 0;

    /** The preset to read (patch_dump) or the destination of a pasted preset (preset_import). */
    uint16_t dumpBank = 0;
    uint16_t dumpSlot = 0;

    uint32_t blockId = 0;

    /** The channel copied by channel_copy_to_clipboard. */
    uint32_t channel = 0;

    uint32_t gridPosition = 0;

    /** Grid positions still to delete (effect_delete_repeat), or the two positions to swap (effect_swap). */
    juce::Array<uint32_t> positions;

    /** The preset numbers the batch step changes. */
    juce::Array<int32_t> batchTargets;
    BatchParameterChange batchValue;

    /** Entries still to insert: a grid position in the low 8 bits, a block id in the high 16 bits. */
    juce::Array<uint32_t> inserts;

    /** The connection list of block_connect. */
    juce::Array<uint64_t> blockList;

    /** Channel changes still to make: a block id in the low 16 bits, a channel in the high 32 bits. */
    juce::Array<uint64_t> channelChanges;

    /** The block and channel pair of effect_channel_copy_to; kept by reset, so the last choice stays. */
    uint32_t copyBlock = 0;
    uint32_t copyFirst = 0;
    uint32_t copySecond = 0;

    /** The messages preset_import and cabir_import send. */
    juce::MemoryBlock data;

    uint8_t swapMode = 0;

    /** The argument of every step that starts a worker job with one. */
    uint32_t jobArgument = 0;

    /** A preset, scene, bypass state, target position, cab number, or channel (-1 all), as the step needs. */
    uint32_t number = 0;

    float tempo = 0.0f;

    juce::String text;

    /** The preset the unit must still hold when patch_save stores its edit buffer (-1: no check). */
    int32_t expectedPreset = -1;

    /** Whether that preset held edits not stored when the save was asked for (the unit must still hold them). */
    uint8_t expectedEdits = 0;

    /**
        What the step's write job did to each slot it was to write (a preset number, or a cabinet's
        dump number, and its outcome), taken from the job as it runs and when it ends.
    */
    std::vector<std::pair<int, SlotOutcome>> slotOutcomes;

    /**
        The operation queued before this one whose work this one builds on (a paste into the block an
        insert makes), or none: when that one ends without being done, this one is dropped unrun (see
        CorvaDeviceManager::queueAfter).
    */
    const PresetStateMachine* dependsOn = nullptr;

    /** How many of batchTargets the batch step's job had changed and saved when last looked at. */
    int32_t batchPresetsDone = 0;

    /**
        The read of every preset's name stops for an operation the player started (see the step
        runner): yielding while its job is asked to stop, resumeRead once it has stopped, so that
        the read goes on from the first name it has not read when its turn comes again.
    */
    uint8_t yielding = 0;
    uint8_t resumeRead = 0;

    /**
        Set on reads begun for a unit that has since been identified anew (see
        CorvaDeviceManager::forgetIdentity): what they would learn is of the unit forgotten, so the
        operation ends cut short at its next step, once its request in flight has settled.
    */
    uint8_t outdated = 0;

    /** While set, the operation counts in the busy counter that suspends polling. Kept by reset. */
    uint8_t countsAsBusy = 1;

    /** Set while the operation is counted in the busy counter: from its beginning until it leaves the queue. Kept by reset. */
    uint8_t busyCounted = 0;

private:
    JUCE_LEAK_DETECTOR (PresetStateMachine)
};
