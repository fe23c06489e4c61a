/*
 * Checks how a PresetStateMachine moves through its list of steps: loops, holds, retry counts,
 * endings and reset. Most tests build a manager without services, queue one of its operations and
 * then set by hand the fields that a step runner or worker job would change. The tests call
 * nextStep() themselves, directly or through walk(), so no unit or thread takes part. A step code
 * says which step it is, while cursor is a position in the operation's own list, and the two
 * numbers seldom match.
 */
#include <gtest/gtest.h>

#include "device/OstraDeviceManager.h"

#include <vector>

namespace
{
    /**
        Walks an operation the way the step runner does for the steps that need no unit: loop_end
        counts the pass, "complete communications" ends the operation, every step then moves on.
        Returns the step codes in the order they were visited.
    */
    std::vector<uint32_t> walk (PresetStateMachine& operation, int maxTicks = 100)
    {
        std::vector<uint32_t> visited;

        // The tick limit keeps an operation that holds its cursor from looping forever; the result
        // then ends in one code repeated up to the 100th entry.
        while (operation.active != 0 && maxTicks-- > 0)
        {
            const auto code = operation.getCurrentStepCode();
            visited.push_back (code);

            if (code == 1)
            {
                // The status is set while the cursor still stands on code 1, because endStep is
                // taken from the step at the cursor. Leaving the loop here also skips nextStep().
                operation.setStatus (KelStateMachine::done);
                break;
            }

            // The pass is counted before nextStep(), which compares loopIndex with loopCount to
            // choose between going back and going on.
            if (code == 3)
                ++operation.loopIndex;

            operation.nextStep();
        }

        return visited;
    }
} // namespace

TEST (PresetStateMachine, aLoopWithCountThreeRunsItsStepsThreeTimesThenCompletes)
{
    OstraDeviceManager manager ({});
    auto& deleteBlock = manager.getOperation (OperationId::deleteBlock);
    ASSERT_TRUE (manager.queueOperation (&deleteBlock));
    deleteBlock.loopCount = 3;

    // Code 2 opens the loop and is visited once, since the jump back lands on the step after it.
    // Code 3 closes a pass: loopIndex 1 and 2 are below 3 and go back to 36, then 3 is not and the
    // cursor moves on to 1.
    const std::vector<uint32_t> expected = { 0, 2, 36, 37, 38, 3, 36, 37, 38, 3, 36, 37, 38, 3, 1 };
    EXPECT_EQ (walk (deleteBlock), expected);
    EXPECT_EQ (deleteBlock.status, (uint32_t)KelStateMachine::done);
    EXPECT_EQ (deleteBlock.endStep, 1u);
}

TEST (PresetStateMachine, moveBlockSetsTheGridPositionOnceBeforeItsLoop)
{
    OstraDeviceManager manager ({});
    auto& moveBlock = manager.getOperation (OperationId::moveBlock);
    ASSERT_TRUE (manager.queueOperation (&moveBlock));
    moveBlock.loopCount = 2;

    // Code 36 stands before the loop start here, so it is visited once while 49 is repeated for
    // both passes.
    const std::vector<uint32_t> expected = { 0, 36, 2, 49, 3, 49, 3, 1 };
    EXPECT_EQ (walk (moveBlock), expected);
}

TEST (PresetStateMachine, aLoopOfCountZeroRunsOnce)
{
    OstraDeviceManager manager ({});
    auto& insertBlock = manager.getOperation (OperationId::insertBlock);
    ASSERT_TRUE (manager.queueOperation (&insertBlock));

    // loopCount stays 0. The count is compared only at the loop's end, after the body has run, and
    // 1 is not below 0, so there is no second pass.
    const std::vector<uint32_t> expected = { 0, 2, 36, 40, 41, 3, 1 };
    EXPECT_EQ (walk (insertBlock), expected);
}

TEST (PresetStateMachine, goingBackToTheLoopStartKeepsTheRetryCount)
{
    OstraDeviceManager manager ({});
    auto& deleteBlock = manager.getOperation (OperationId::deleteBlock);
    ASSERT_TRUE (manager.queueOperation (&deleteBlock));
    // State after the first of two passes: the list is 0, 2, 36, 37, 38, 3, 1, so cursor 5 is code
    // 3 and cursor 2 is the first step of the body.
    deleteBlock.loopCount = 2;
    deleteBlock.loopIndex = 1;
    deleteBlock.cursor = 5; // loop_end
    deleteBlock.retries = 2;

    // 1 is below 2, so the cursor goes back. The retries must survive that jump, or each pass
    // would start with a fresh allowance.
    deleteBlock.nextStep();
    EXPECT_EQ (deleteBlock.cursor, 2);
    EXPECT_EQ (deleteBlock.retries, 2);

    deleteBlock.cursor = 5;
    // With both passes counted the same step leads forward to cursor 6, and this move does clear
    // the retries.
    deleteBlock.loopIndex = 2;
    deleteBlock.nextStep();
    EXPECT_EQ (deleteBlock.cursor, 6);
    EXPECT_EQ (deleteBlock.retries, 0);
}

TEST (PresetStateMachine, setChannelHoldsUntilItsListOfChangesIsEmpty)
{
    OstraDeviceManager manager ({});
    auto& setChannel = manager.getOperation (OperationId::setChannel);
    ASSERT_TRUE (manager.queueOperation (&setChannel));
    // Each entry packs two numbers, here 2 in the upper 32 bits and 58 in the lower. The cast must
    // come before the shift, as shifting a 32-bit int by 32 is undefined.
    setChannel.channelChanges.add ((uint64_t)2 << 32 | 58);
    setChannel.channelChanges.add ((uint64_t)1 << 32 | 70);

    setChannel.nextStep(); // past "begin communications"
    ASSERT_EQ (setChannel.getCurrentStepCode(), 45u);

    // Two entries are left, so the cursor stays at 1. nextStep() does not take entries off the
    // list; the test removes them in place of the step's own work.
    setChannel.nextStep();
    EXPECT_EQ (setChannel.cursor, 1);

    setChannel.channelChanges.remove (0);
    setChannel.nextStep();
    EXPECT_EQ (setChannel.cursor, 1);

    // Removing the last entry releases the step, and the next call reaches code 1.
    setChannel.channelChanges.remove (0);
    setChannel.nextStep();
    EXPECT_EQ (setChannel.getCurrentStepCode(), 1u);
}

TEST (PresetStateMachine, aRunningWorkerJobHoldsTheCursorAndRetriesClearWhenItMoves)
{
    OstraDeviceManager manager ({});
    auto& revert = manager.getOperation (OperationId::revertPreset);
    ASSERT_TRUE (manager.queueOperation (&revert));
    revert.cursor = 1;
    revert.retries = 2;
    // A non-zero waiting stands for a job still running: nextStep() must change neither the cursor
    // nor the retries until it is 0 again.
    revert.waiting = 1;

    revert.nextStep();
    EXPECT_EQ (revert.cursor, 1);
    EXPECT_EQ (revert.retries, 2);

    revert.waiting = 0;
    revert.nextStep();
    EXPECT_EQ (revert.cursor, 2);
    EXPECT_EQ (revert.retries, 0);
}

TEST (PresetStateMachine, endingNamesTheStepAtTheCursorOrCompleteWhenPastTheEnd)
{
    OstraDeviceManager manager ({});
    auto& version = manager.getOperation (OperationId::queryDeviceVersion);
    ASSERT_TRUE (manager.queueOperation (&version));
    version.cursor = 1; // the step without a name that takes the device lock
    // Setting an end status also clears active and stores the code of the step at the cursor, here
    // 4, in endStep.
    version.setStatus (KelStateMachine::failed);

    EXPECT_EQ (version.active, 0);
    EXPECT_EQ (version.status, (uint32_t)KelStateMachine::failed);
    EXPECT_EQ (version.endStep, 4u);
    EXPECT_EQ (version.queuedAtCopy, version.queuedAtMs);
    EXPECT_EQ (DeviceOperationTable::describeStep (version.endStep), juce::String ("4 <no user-readable text>"));

    ASSERT_TRUE (manager.queueOperation (&version));
    // 99 lies past the end of the list, so there is no step to name and endStep falls back to 1,
    // even though the status is aborted.
    version.cursor = 99;
    version.setStatus (KelStateMachine::aborted);
    EXPECT_EQ (version.endStep, 1u);
}

TEST (PresetStateMachine, resetRestoresEveryArgumentButTheChannelCopyChoiceAndTheBusyFlag)
{
    // Every field gets a value other than the one reset() must leave, so that a forgotten field
    // shows. progressFull is therefore set to 0, as its reset value is 1.
    PresetStateMachine operation;
    operation.waiting = 1;
    operation.progressFull = 0;
    operation.loopIndex = 2;
    operation.loopCount = 3;
    operation.dumpBank = 127;
    operation.dumpSlot = 127;
    operation.blockId = 58;
    operation.channel = 2;
    operation.gridPosition = 14;
    operation.positions.add (3);
    operation.batchTargets.add (7);
    operation.batchValue = { 58, 12, 9, 0.5f };
    operation.inserts.add (0x3A0005);
    operation.blockList.add (1);
    operation.channelChanges.add (1);
    operation.copyBlock = 58;
    operation.copyFirst = 1;
    operation.copySecond = 3;
    operation.data.append ("abc", 3);
    operation.swapMode = 1;
    operation.jobArgument = 5;
    operation.number = 9;
    operation.tempo = 120.0f;
    operation.text = "Lead";
    operation.countsAsBusy = 0;
    operation.status = KelStateMachine::done;
    operation.cursor = 2;
    operation.retries = 1;
    operation.queuedAtMs = 10;
    operation.endedAtMs = 20;

    operation.reset();

    EXPECT_EQ (operation.waiting, 0);
    EXPECT_EQ (operation.progressFull, 1);
    EXPECT_EQ (operation.loopIndex, 0u);
    EXPECT_EQ (operation.loopCount, 0u);
    EXPECT_EQ (operation.dumpBank, 0);
    EXPECT_EQ (operation.dumpSlot, 0);
    EXPECT_EQ (operation.blockId, 0u);
    EXPECT_EQ (operation.channel, 0u);
    EXPECT_EQ (operation.gridPosition, 0u);
    EXPECT_TRUE (operation.positions.isEmpty());
    EXPECT_TRUE (operation.batchTargets.isEmpty());
    EXPECT_EQ (operation.batchValue.blockId, 0);
    EXPECT_EQ (operation.batchValue.value, 0.0f);
    EXPECT_TRUE (operation.inserts.isEmpty());
    EXPECT_TRUE (operation.blockList.isEmpty());
    EXPECT_TRUE (operation.channelChanges.isEmpty());
    EXPECT_EQ (operation.data.getSize(), 0u);
    EXPECT_EQ (operation.swapMode, 0);
    EXPECT_EQ (operation.jobArgument, 0u);
    EXPECT_EQ (operation.number, 0u);
    EXPECT_EQ (operation.tempo, 0.0f);
    EXPECT_TRUE (operation.text.isEmpty());
    EXPECT_EQ (operation.status, 0u);
    EXPECT_EQ (operation.cursor, 0);
    EXPECT_EQ (operation.retries, 0);
    EXPECT_EQ (operation.queuedAtMs, 0u);
    EXPECT_EQ (operation.endedAtMs, 0u);

    // These four outlive reset(), so an operation that is used again carries the earlier values
    // until they are set anew.
    EXPECT_EQ (operation.copyBlock, 58u);
    EXPECT_EQ (operation.copyFirst, 1u);
    EXPECT_EQ (operation.copySecond, 3u);
    EXPECT_EQ (operation.countsAsBusy, 0);
}
