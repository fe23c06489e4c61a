#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExTransfers.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedUnitPorts.h"

#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"
#include "device/SimulatedJobFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
    constexpr int operationTimeoutMs = 20000;
    constexpr uint32_t presetSaveRequestId = 38;

    /** Every event the device manager delivers, as {code, first flag, second flag}. */
    struct EventLog : public juce::ChangeListener
    {
        explicit EventLog (CorvaDeviceManager& m) : manager (m) { manager.addChangeListener (this); }
        ~EventLog() override { manager.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            uint8_t first = 0, second = 0;
            const auto code = manager.getLastEvent (&first, &second);
            events.push_back ({ code, first, second });
        }

        bool contains (uint32_t code, uint8_t first, uint8_t second) const
        {
            for (const auto& event : events)
                if (event[0] == code && event[1] == first && event[2] == second)
                    return true;

            return false;
        }

        CorvaDeviceManager& manager;
        std::vector<std::array<uint32_t, 3>> events;
    };

    /** The real engine and device manager talking to the simulated Ostra on an in-process port pair. */
    class StepRunnerTest : public SimulatedUnitFixture
    {
    protected:
        void TearDown() override
        {
            events.reset(); // it stops listening to the manager, so it goes first
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        template <typename Manager>
        void makeManager()
        {
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<Manager> (services);
            events = std::make_unique<EventLog> (*manager);
        }

        /** Ticks as the main window's timer does until the operation has ended; false when it never does. */
        bool runUntilEnded (PresetStateMachine& operation)
        {
            const auto ended = runMessageLoopUntil ([&]
                                                    {
                                                        manager->processReplies();
                                                        manager->deliverPendingEvent();
                                                        manager->runHeadOperation();
                                                        manager->deliverPendingEvent();
                                                        return operation.active == 0;
                                                    },
                                                    operationTimeoutMs);
            runMessageLoopFor (20); // the time-out alert is shown after the tick
            return ended;
        }

        int countReceivedRequests (uint32_t requestId) const
        {
            return (int) receivedRequests (requestId).size();
        }

        std::unique_ptr<CorvaDeviceManager> manager;
        std::unique_ptr<EventLog> events;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (StepRunnerTest, changePresetRunsStepByStepToItsEndEventAndChangesTheUnit)
{
    makeManager<OstraWithIdentity>();
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 37;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 37);
    EXPECT_TRUE (events->contains (operation.beginEvent, 1, 1));
    EXPECT_TRUE (events->contains (operation.endEvent, 1, 0));
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
    EXPECT_FALSE (manager->isStepRequestInFlight());
    EXPECT_FALSE (manager->getProgressDisplay().visible);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (StepRunnerTest, queryDeviceVersionLearnsTheUnitsIdentity)
{
    makeManager<OstraDeviceManager>();
    auto& operation = manager->getOperation (OperationId::queryDeviceVersion);
    ASSERT_TRUE (manager->queueOperation (&operation));

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (manager->isVersionValid());
    EXPECT_TRUE (manager->isSysInfoValid());
    EXPECT_EQ (manager->getModelByte(), OstraDeviceManager::ostraModelByte);
}

TEST_F (StepRunnerTest, aStepWhoseRequestTimesOutIsTriedThreeTimesThenTheOperationFailsWithTheAlert)
{
    makeManager<OstraWithIdentity>();
    unit->setSilent (true);
    unit->clearLog();

    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 5;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_EQ (operation.endStep, (uint32_t) stepPatchChange);
    EXPECT_EQ (countReceivedRequests (ParamCodec::requestPresetChange), 3);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    EXPECT_TRUE (events->contains (1, 0, 0));

    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text,
               "Communication time-out:\n\nUnable to complete the following communication request: Change Preset : patch_change"
               "\n\nPlease check the selected ports in the Settings / Preferences dialog and try again.");
}

TEST_F (StepRunnerTest, aRequestCancelledByPausingDoesNotEndTheOperationAsDone)
{
    makeManager<OstraWithIdentity>();
    unit->clearLog();
    engine->setCommPaused (true);

    auto& operation = manager->getOperation (OperationId::savePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 9;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::cancelled);
    EXPECT_EQ (countReceivedRequests (presetSaveRequestId), 0);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    EXPECT_TRUE (events->contains (1, 0, 0));
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (StepRunnerTest, pastePresetOfAnotherModelIsNotSentAndDoesNotSucceed)
{
    makeManager<OstraWithIdentity>();
    unit->clearLog();

    juce::MemoryBlock otherModel;
    const uint8_t header[] = { 0xF0, 0x00, 0x01, 0x74, 0x10, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 };
    otherModel.append (header, sizeof (header));
    ASSERT_TRUE (manager->requestPastePreset (0, 3, &otherModel));
    auto& operation = manager->getOperation (OperationId::pastePreset);

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    EXPECT_TRUE (unit->getReceivedMessages().empty());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Import Preset Error: Unable to convert preset data.");
}

TEST_F (StepRunnerTest, aStepWhoseFirstSendTimesOutAndSecondIsAnsweredAdvances)
{
    makeManager<OstraWithIdentity>();
    unit->clearLog();
    unit->dropNextReplies (1);

    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 12;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (operation.retries, 0);
    EXPECT_EQ (countReceivedRequests (ParamCodec::requestPresetChange), 2);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 12);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (StepRunnerTest, bypassBlockSendsAToggleForTwoAndASetForZeroOrOne)
{
    makeManager<OstraWithIdentity>();

    const std::pair<uint32_t, uint32_t> cases[] = { { 2, ParamCodec::requestToggleBypass },
                                                    { 0, ParamCodec::requestSetBypass },
                                                    { 1, ParamCodec::requestSetBypass } };

    for (const auto& [number, expectedRequestId] : cases)
    {
        unit->clearLog();
        auto& operation = manager->getOperation (OperationId::bypassBlock);
        ASSERT_TRUE (manager->queueOperation (&operation));
        operation.blockId = 106;
        operation.number = number;

        ASSERT_TRUE (runUntilEnded (operation));
        EXPECT_EQ (countReceivedRequests (expectedRequestId), 1) << "number " << number;
    }
}

TEST_F (StepRunnerTest, anOperationWithoutAConnectionEndsAborted)
{
    makeManager<OstraWithIdentity>();
    engine->closePorts();

    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::aborted);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
}

TEST_F (StepRunnerTest, retargetingAPresetDumpRewritesItsDestinationOnly)
{
    makeManager<OstraWithIdentity>();

    juce::MidiMessage header;
    ASSERT_TRUE (SysExCodec::buildFunction77 (header, 1, 2, 300));
    juce::MemoryBlock data (header.getRawData(), (size_t) header.getRawDataSize());
    const uint8_t tail[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x78, 0x00, 0xF7 };
    data.append (tail, sizeof (tail));

    ASSERT_TRUE (manager->retargetPresetDump (3, 4, data));

    PresetDumpHeader parsed;
    ASSERT_TRUE (SysExCodec::parseFunction77 (juce::MidiMessage (data.getData(), header.getRawDataSize()), parsed));
    EXPECT_EQ (parsed.bank, 3);
    EXPECT_EQ (parsed.slot, 4);
    EXPECT_EQ (parsed.wordCount, 300);
    EXPECT_EQ (std::memcmp (static_cast<const uint8_t*> (data.getData()) + header.getRawDataSize(), tail, sizeof (tail)), 0);

    juce::MemoryBlock notAHeader (tail, sizeof (tail));
    EXPECT_FALSE (manager->retargetPresetDump (3, 4, notAHeader));
}
