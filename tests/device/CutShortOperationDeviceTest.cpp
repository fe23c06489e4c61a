/*
 * Runs batch, export, paste and save operations against a simulated unit that is unplugged or made
 * to fail part way, then checks how the operation ended and what the player's message box says,
 * often against the presets left in the unit. The fixture builds a device manager on the simulated
 * unit's engine and drives it by hand, round by round, until the operation has left the queue.
 * Faults are set before the loop that meets them, and batch and export arguments are filled in
 * after queueing. The save test and one paste test share a helper that unplugs the unit between an
 * operation's first step and its first message.
 */
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "device/ParamValueRequest.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/ParameterSearch.h"
#include "device/SimulatedJobFixture.h"
#include "device/WritePathFaults.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Operations the player started and an unplug cut short: the player is told what was done and what
// was not, and nothing claims to have finished.

namespace
{
    class CutShortOperationTest : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp() returns from that function only. Without this
            // check the manager would be built on an engine that may not be there.
            if (HasFatalFailure())
                return;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        void TearDown() override
        {
            // The manager was given a plain pointer to the engine, so it has to go before the base
            // fixture is torn down.
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        /**
            Ticks as the main window does until the operation has ended and its box (if any) has shown;
            the unit is unplugged the first time unplugWhen says so.
        */
        bool runUntilEnded (PresetStateMachine& operation, const std::function<bool()>& unplugWhen)
        {
            bool unplugged = false;
            const auto ended = runMessageLoopUntil ([&]
                                                    {
                                                        // The flag keeps the unplugging to a single time,
                                                        // since a condition that looks at messages already
                                                        // received stays true in later rounds.
                                                        if (! unplugged && unplugWhen())
                                                        {
                                                            unit->withdraw();
                                                            unplugged = true;
                                                        }

                                                        // Replies come before the step, so that the step can
                                                        // act on what has arrived. Events are delivered on
                                                        // both sides of it, so one the step posts need not
                                                        // wait for the next round.
                                                        manager->processReplies();
                                                        manager->deliverPendingEvent();
                                                        manager->runHeadOperation();
                                                        manager->deliverPendingEvent();
                                                        return operation.active == 0 && manager->getOperationQueue().isEmpty();
                                                    },
                                                    30000);
            // The box may appear after the operation has left the queue, so it gets a wait of its
            // own. The outcome of this wait is not returned: a test has to check the number of
            // boxes itself, and an operation that shows none uses up the whole timeout.
            runMessageLoopUntil ([&]
                                 { return ! dialogs.messageBoxes.empty(); },
                                 30000);
            return ended;
        }

        // Matches id and value together, so a test can wait for one particular request, such as
        // the change to preset 102.
        bool unitReceived (uint32_t requestId, uint32_t value) const
        {
            for (const auto& request : receivedRequests (requestId))
                if (request.value == value)
                    return true;

            return false;
        }

        /** Asks for a write into preset 300 and unplugs the unit once it is under way, before its first message. */
        void cutShortBeforeItsFirstMessage (PresetStateMachine& operation, const std::function<bool()>& ask);

        ScopedOstraWireModel wireModel;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        // Declared after dialogs, which it refers to, so the replacement ends before the recorder
        // is destroyed.
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (CutShortOperationTest, aBatchEditCutShortSaysWhichPresetsWereChangedAndWhichWereNot)
{
    const auto parameter = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (parameter.has_value());

    // Every preset of the batch, and the current one, holds the block on row 1.
    auto& state = unit->getState();
    SimulatedUnitState::Preset withBlock;
    withBlock.name = "Batch";
    // The index is column * 6 + row, so column 1, row 1 is cell 7.
    withBlock.grid[(size_t) (1 * 6 + 1)] = { (uint16_t) parameter->blockId, 0 };

    juce::Array<int32_t> targets;
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 100; preset <= 107; ++preset)
    {
        state.setPreset (preset, withBlock);
        targets.add (preset);
        // Read back from the unit rather than copied from withBlock, so the later comparison is
        // with what the unit really held.
        before.push_back (state.getPreset (preset));
    }

    state.setPreset (5, withBlock);
    // Preset 5 lies outside the batch, so no target is already current when the batch begins.
    state.setCurrentPreset (5);

    auto& operation = manager->getOperation (OperationId::batchSetParameter);
    ASSERT_TRUE (manager->queueOperation (&operation));
    // Queueing clears an operation's earlier arguments, so these go in afterwards and before the
    // first step runs.
    operation.batchTargets = targets;
    // The value has to differ from what the block holds in the prepared presets, or 100 and 101
    // would compare equal to their copies even after being written.
    operation.batchValue = { parameter->blockId, parameter->paramId, ParamValueRequest::setNormalised, 0.9f };
    // For this operation the number is the channel to change.
    operation.number = 0;

    // Unplugged once preset 101 is saved and preset 102 is being made current: the unit keeps its
    // answer to that change back, so the batch is still waiting on it when the unplug comes.
    SimulatedUnitPorts::FaultTarget changeTo102;
    changeTo102.function = SysExCodec::functionParameter;
    changeTo102.requestId = ParamCodec::requestPresetChange;
    changeTo102.value = 102;
    unit->setFaultTarget (changeTo102);
    // Just one reply matching the target is held back; the changes to 100 and 101 are answered as
    // usual, which lets the batch get as far as 102.
    unit->dropNextReplies (1);

    ASSERT_TRUE (runUntilEnded (operation, [&] { return unitReceived (ParamCodec::requestPresetChange, 102); }));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::aborted);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    const auto& text = dialogs.messageBoxes[0].text;
    EXPECT_TRUE (text.contains ("did not finish")) << text;
    // The eight targets fall into three groups, each with its own wording: two stored, one under
    // way and five not reached. Together the lines must account for the whole batch.
    EXPECT_TRUE (text.contains ("Written: 100-101.")) << text;
    EXPECT_TRUE (text.contains ("As it was: 102, because the batch edit stopped before it stored the change.")) << text;
    EXPECT_TRUE (text.contains ("As it was: 103-107, because the batch edit stopped before it.")) << text;

    EXPECT_NE (state.getPreset (100), before[0]);
    EXPECT_NE (state.getPreset (101), before[1]);

    // The copies start at preset 100, so preset 103 is compared with before[3].
    for (int preset = 103; preset <= 107; ++preset)
        EXPECT_EQ (state.getPreset (preset), before[(size_t) (preset - 100)]) << preset;
}

TEST_F (CutShortOperationTest, anExportCutShortSaysThatNoFileWasWritten)
{
    // The unit goes quiet and then away while the preset is being read.
    unit->setSilent (true);
    auto& operation = manager->getOperation (OperationId::fileExportToSysex);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.dumpBank = 0x7F;
    operation.dumpSlot = 0;

    // A silent unit still records what it receives, which is how the test can see the request go
    // out.
    const auto askedForThePreset = [&]
    {
        // The function code stands at index 5 of the raw bytes. The size is tested first, so a
        // shorter message is not read beyond its end.
        for (const auto& message : unit->getReceivedMessages())
            if (message.getRawDataSize() > 5 && message.getRawData()[5] == SysExCodec::functionPresetDumpRequest)
                return true;

        return false;
    };

    ASSERT_TRUE (runUntilEnded (operation, askedForThePreset));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::aborted);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("\"File Export to Sysex\" did not finish")) << dialogs.messageBoxes[0].text;
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("no file was written")) << dialogs.messageBoxes[0].text;
}

TEST_F (CutShortOperationTest, aBatchEditThatCannotReadItsSlotOrItsBlocksStateEndsNotDoneAndSaysWhatEachPresetHolds)
{
    const auto parameter = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (parameter.has_value());

    auto& state = unit->getState();
    SimulatedUnitState::Preset withBlock;
    withBlock.name = "Batch";
    withBlock.grid[(size_t) (1 * 6 + 1)] = { (uint16_t) parameter->blockId, 0 };
    state.setPreset (100, withBlock);
    state.setPreset (101, withBlock);
    state.setPreset (5, withBlock);
    const auto before100 = state.getPreset (100);
    const auto before101 = state.getPreset (101);

    struct Case
    {
        const char* name;
        std::function<void()> fault;
        const char* said;
        uint32_t channel = 0xFFFFFFFFu; // every channel of the block
    };

    // The slot of preset 100 is never sent, whatever the tries; the block's state is refused; the
    // change is asked for a channel past the most a block has.
    SimulatedUnitPorts::FaultTarget slotRead;
    slotRead.function = SysExCodec::functionPresetDumpRequest;
    // Narrows the fault to one slot: bank 0, slot 100 is preset 0 * 128 + 100, so reads of other
    // presets are still answered.
    slotRead.data = { 0, 100 };
    SimulatedUnitPorts::FaultTarget blockState;
    blockState.function = SysExCodec::functionParameter;
    blockState.requestId = ParamCodec::requestBlockState;

    // In the first case the batch has already turned to preset 100 when it fails, so the text
    // names 100 with a reason of its own. In the other two it stops before any target, so both
    // presets share one line.
    const Case cases[] = {
        { "the slot's read never answered", [&]
          { unit->dropRepliesTo (slotRead, 100); },
          "As it was: 100, because the unit did not send it as it was" },
        { "the block's state refused", [&]
          { unit->setFaultTarget (blockState); unit->refuseNextReplies (2); },
          "As it was: 100-101, because the batch edit stopped before it" },
        { "a channel past the block's", [] {},
          "As it was: 100-101, because the batch edit stopped before it", 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messageBoxes.clear();
        // The unit is shared by the three cases and its faults outlast a case, so they are cleared
        // before the next one is set.
        unit->clearFaults();
        state.setCurrentPreset (5);
        c.fault();

        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        // A new manager for each case, so no queue or operation state carries over from the failed
        // run before.
        WritePathFaults::QuickDeviceModel quick (services);
        auto& operation = quick.getOperation (OperationId::batchSetParameter);
        ASSERT_TRUE (quick.queueOperation (&operation));
        operation.batchTargets = { 100, 101 };
        operation.batchValue = { parameter->blockId, parameter->paramId, ParamValueRequest::setNormalised, 0.9f };
        operation.number = c.channel;
        ASSERT_TRUE (WritePathFaults::runOperation (quick, operation));

        EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        const auto& text = dialogs.messageBoxes[0].text;
        EXPECT_TRUE (text.contains (c.said)) << text;
        EXPECT_TRUE (text.contains ("101")) << "every preset of the batch is named: " << text;
        // The box says the presets are as they were, and this holds the unit to it. The copies
        // date from before the first case, so a write by one case would also fail the cases after
        // it.
        EXPECT_TRUE (state.getPreset (100) == before100);
        EXPECT_TRUE (state.getPreset (101) == before101);
    }
}

TEST_F (CutShortOperationTest, aPasteIntoASlotCutShortBeforeItsFirstMessageSaysTheSlotIsAsItWas)
{
    const SimulatedUnitState other (2);
    juce::MemoryBlock data;

    // Bank 2, slot 44 is preset 2 * 128 + 44 = 300, the one the helper watches. The dump's
    // messages are joined in order, because the paste takes one block of data.
    for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (other, other.getPreset (40)), 2, 44))
        data.append (message.getRawData(), (size_t) message.getRawDataSize());

    // The request receives a pointer to data, and the block stays alive in this test until the
    // helper has seen the operation end.
    cutShortBeforeItsFirstMessage (manager->getOperation (OperationId::pastePreset), [&]
                                   { return manager->requestPastePreset (2, 44, &data); });
}

TEST_F (CutShortOperationTest, aPasteIntoASlotAskedForWithTheUnitUnpluggedSaysNothingWasSentAndTheSlotIsAsItWas)
{
    const SimulatedUnitState other (2);
    juce::MemoryBlock data;

    for (const auto& message : SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (other, other.getPreset (40)), 2, 44))
        data.append (message.getRawData(), (size_t) message.getRawDataSize());

    unit->withdraw();
    // The engine notices the withdrawal only after a while. Asking sooner would start the paste
    // with the engine still connected, which is the case of the test above.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! engine->isConnected(); },
                                      30000));

    auto& operation = manager->getOperation (OperationId::pastePreset);
    // The request is accepted even with no unit there; the failure shows later, in the operation's
    // status and its box.
    ASSERT_TRUE (manager->requestPastePreset (2, 44, &data));
    // The unit is already gone, so the condition for unplugging it stays false.
    ASSERT_TRUE (runUntilEnded (operation, [] { return false; }));

    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("Nothing of it was sent to the unit.")) << dialogs.messageBoxes[0].text;
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("Preset 300: as it was")) << dialogs.messageBoxes[0].text;
}

TEST_F (CutShortOperationTest, aSaveCutShortBeforeItsFirstMessageSaysTheSlotIsAsItWas)
{
    cutShortBeforeItsFirstMessage (manager->getOperation (OperationId::savePreset), [&]
                                   {
                                       // The helper wants to know whether the request was
                                       // accepted, so the lambda answers true itself after asking.
                                       manager->requestSavePreset (300);
                                       return true;
                                   });
}

// Works in three stages: it steps the operation past its opening step, makes sure the unit has
// heard nothing, then unplugs and lets the engine notice before the usual loop takes over. A
// failed ASSERT returns from this function only, so the calling test does not stop by it.
void CutShortOperationTest::cutShortBeforeItsFirstMessage (PresetStateMachine& operation, const std::function<bool()>& ask)
{
    const auto before = unit->getState().getPreset (300);
    ASSERT_TRUE (ask());

    // Unplugged once the operation is under way, and the engine knows it before the unit has heard
    // anything of the operation: the write never begins.
    const auto received = unit->getNumReceivedMessages();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          manager->runHeadOperation();
                                          // The loop ends as soon as the step code has moved on,
                                          // so the operation gets no further step before the
                                          // unplug. The test of active keeps an operation that
                                          // ends early from using up the timeout.
                                          return operation.getCurrentStepCode() != stepBeginCommunications || operation.active == 0;
                                      },
                                      30000));
    // Guards the premise: had a message already gone out, the slot might have been touched and a
    // different case would be under test.
    ASSERT_EQ (unit->getNumReceivedMessages(), received);
    unit->withdraw();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! engine->isConnected(); },
                                      30000));
    ASSERT_TRUE (runUntilEnded (operation, [] { return false; }));

    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);
    // The copy was taken before the request, so the box's claim about preset 300 is backed by the
    // unit's own content.
    EXPECT_EQ (unit->getState().getPreset (300), before);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_TRUE (dialogs.messageBoxes[0].text.contains ("Preset 300: as it was")) << dialogs.messageBoxes[0].text;
}
