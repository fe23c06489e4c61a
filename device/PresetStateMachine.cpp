/*
 * Resets a device operation's arguments and decides where its step cursor goes next. The arguments
 * double as step state: the channel list, the loop counters and the waiting flag hold the cursor,
 * send it back or let the base class advance it.
 */
#include "device/PresetStateMachine.h"

#include "device/DeviceOperationTable.h"

PresetStateMachine::PresetStateMachine()
{
    reset();
    countsAsBusy = 1;
}

PresetStateMachine::~PresetStateMachine() = default;

void PresetStateMachine::reset()
{
    KelStateMachine::reset();

    waiting = 0;
    progressFull = 1;
    loopIndex = 0;
    loopCount = 0;
    dumpBank = 0;
    dumpSlot = 0;
    blockId = 0;
    channel = 0;
    gridPosition = 0;

    // Emptied with their storage: a paste or an insert list may have been large.
    positions = {};
    batchTargets = {};
    batchValue = {};
    inserts = {};
    blockList = {};
    channelChanges = {};
    data.reset();

    swapMode = 0;
    jobArgument = 0;
    number = 0;
    tempo = 0.0f;
    text = {};
    expectedPreset = -1;
    expectedEdits = 0;
    slotOutcomes.clear();
    dependsOn = nullptr;
    batchPresetsDone = 0;
    yielding = 0;
    resumeRead = 0;
    outdated = 0;
}

void PresetStateMachine::nextStep()
{
    if (isCursorInsideSteps())
    {
        const auto code = steps.getUnchecked (cursor);

        // Handled before waiting is looked at, so here the list alone holds the cursor: with two
        // changes left it stays, and it moves on once both are gone.
        if (code == stepEffectSetChannel)
        {
            if (channelChanges.isEmpty())
                KelStateMachine::nextStep();

            return;
        }

        if (code == stepLoopEnd)
        {
            // Nothing here raises loopIndex; that must happen elsewhere or the loop repeats. With
            // loop_start at 1, loop_end at 4, index 0 and count 2, the cursor goes to 2.
            if (loopIndex < loopCount && cursor > 0)
            {
                for (int i = cursor - 1; i >= 0; --i)
                {
                    if (steps.getUnchecked (i) == stepLoopStart)
                    {
                        cursor = i + 1;
                        return;
                    }
                }
            }

            KelStateMachine::nextStep();
            return;
        }
    }

    if (waiting != 0)
        return;

    KelStateMachine::nextStep();
}
