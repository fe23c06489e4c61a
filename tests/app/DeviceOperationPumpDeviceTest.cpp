/*
 * Runs queued device operations against the simulated unit by calling the pump by hand, and checks
 * when it advances, holds, drops or fails them. A test queues an operation, sets its number and
 * then ticks; a tick delivers a pending event and hands the pump a newly filled context. The
 * operation belongs to the manager and is changed in place, so the tests follow it through its
 * cursor, active and status fields. Boxes are posted as messages, so the message queue has to be
 * drained before they are counted.
 */
#include "app/DeviceOperationPump.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{
    constexpr int operationTimeoutMs = 30000;

    /** The real engine and device manager talking to the simulated Ostra, driven by the pump alone. */
    class DeviceOperationPumpTest : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp only returns from that function, so it is checked
            // here before the engine is used.
            if (HasFatalFailure())
                return;

            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.configuration = &settings;
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        void TearDown() override
        {
            // The manager holds a plain pointer to the base fixture's engine, so it goes before
            // the base class tears down.
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        /** One heartbeat's share: the event delivered, then the pump. */
        void tick (bool connected)
        {
            // Must come before the pump, which leaves the head operation where it is while an
            // event is pending.
            manager->deliverPendingEvent();
            DeviceOperationPump::Context context;
            context.deviceManager = manager.get();
            context.engine = engine.get();
            context.settings = &settings;
            context.connected = connected;
            DeviceOperationPump::pump (context);
        }

        // Ticks inside the wait condition, so each check of the condition is also one heartbeat.
        // The result is false when the time runs out or the queue cannot be drained; the drain
        // comes first in the expression, so it happens even after a time-out.
        bool pumpUntilEnded (PresetStateMachine& operation)
        {
            const auto ended = runMessageLoopUntil ([&]
                                                    {
                                                        tick (true);
                                                        return operation.active == 0;
                                                    },
                                                    operationTimeoutMs);
            // The warning is shown after the tick, from a message it posted.
            return drainMessageQueue() && ended;
        }

        juce::TemporaryFile settingsFile;
        // Built from settingsFile, so it has to stay declared after it.
        OstraGlobalConfiguration settings { settingsFile.getFile() };
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (DeviceOperationPumpTest, aConnectedUnitRunsTheHeadOperationStepByStepToItsEnd)
{
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    // Set after queueing but before the first tick, so no step has run without it.
    operation.number = 41;

    ASSERT_TRUE (pumpUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 41);
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (DeviceOperationPumpTest, stepsThatFinishAtOnceRunInOneTickAndAStepWaitingForTheUnitHoldsIt)
{
    // The unit takes far longer than a tick may wait: the begin step finishes at once, so the same
    // tick runs the next step, which sends its request; that one is collected on a later tick.
    unit->setAnswerDelay (500);
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 17;

    tick (true);
    EXPECT_EQ (operation.cursor, 1) << "past the begin step";
    EXPECT_TRUE (manager->isStepRequestInFlight());
    // Still active although the tick has returned: the answer takes 500 ms, and the operation ends
    // only in the later ticks below.
    EXPECT_EQ (operation.active, 1);

    ASSERT_TRUE (pumpUntilEnded (operation));
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 17);
}

TEST_F (DeviceOperationPumpTest, theHeadWaitsForAPendingEventAndAPausedOperationThatHasNotBegunWaitsForTheResume)
{
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 9;

    // The pair with both flags false is left out because it would let the operation begin. One
    // queued operation serves all three cases, so each must leave it at cursor 0 for the next to
    // mean anything.
    struct Case
    {
        bool eventPending;
        bool paused;
    };

    for (const auto& c : { Case { true, false }, Case { false, true }, Case { true, true } })
    {
        engine->setCommPaused (c.paused);

        if (c.eventPending)
            manager->postEvent (3, 0, 0);

        // Calls the pump directly, since tick() would deliver the event first and the pending
        // cases would test nothing.
        DeviceOperationPump::Context context;
        context.deviceManager = manager.get();
        context.engine = engine.get();
        context.connected = true;
        DeviceOperationPump::pump (context);

        EXPECT_EQ (operation.cursor, 0) << c.eventPending << c.paused;
        EXPECT_EQ (operation.active, 1) << c.eventPending << c.paused;
        // Clears the event, so that the second case, { false, true }, is held by the pause alone.
        manager->deliverPendingEvent();
    }

    engine->setCommPaused (false);
    ASSERT_TRUE (pumpUntilEnded (operation));
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 9);
}

TEST_F (DeviceOperationPumpTest, withoutConnectionEveryOperationThatHasNotBegunIsDroppedAndThePlayersOnesAreNamedInOneBox)
{
    // Taken before anything is queued, so the later comparison shows that dropping the operations
    // leaves the busy count balanced.
    const auto busyBefore = settings.pollingBusyCount;
    juce::Array<PresetStateMachine*> queued;

    for (auto id : { OperationId::changePreset, OperationId::revertPreset, OperationId::queryAllParamDefinitions })
    {
        auto& operation = manager->getOperation (id);
        ASSERT_TRUE (manager->queueOperation (&operation));
        queued.add (&operation);
    }

    // A single tick has to empty the whole queue, not just its head.
    tick (false);

    for (auto* operation : queued)
    {
        EXPECT_EQ (operation->active, 0) << operation->name;
        EXPECT_EQ (operation->status, (uint32_t) KelStateMachine::cancelled) << operation->name;
        EXPECT_EQ (operation->endStep, 0u) << operation->name;
    }

    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
    EXPECT_EQ (settings.pollingBusyCount, busyBefore);
    // The tick delivers events before it pumps, so the one posted while dropping is still waiting
    // here.
    EXPECT_TRUE (manager->isEventPending());
    EXPECT_EQ (manager->getLastEvent (nullptr, nullptr), DeviceEvent::communicationTimeOut);
    EXPECT_FALSE (manager->getProgressDisplay().visible);

    // The player's own operations are named, once, in one box; the editor's own reads go unsaid.
    ASSERT_TRUE (drainMessageQueue());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    const auto& text = dialogs.messageBoxes[0].text;
    EXPECT_TRUE (text.contains ("\"Change Preset\" was not done: the unit is not connected")) << text;
    EXPECT_TRUE (text.contains ("\"Revert Preset\" was not done")) << text;
    EXPECT_FALSE (text.contains (manager->getOperation (OperationId::queryAllParamDefinitions).name)) << text;
}

TEST_F (DeviceOperationPumpTest, aFailedOperationIsShownWithItsStepNameAndPostsTheTimeOutEvent)
{
    /** Every event the device manager hands to its listeners, with its flags. */
    struct EventLog : public juce::ChangeListener
    {
        explicit EventLog (CorvaDeviceManager& m) : manager (m) { manager.addChangeListener (this); }
        ~EventLog() override { manager.removeChangeListener (this); }

        // Reads the event inside the callback, because getLastEvent() gives only the latest one
        // and the next delivery would replace it.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            uint8_t first = 0, second = 0;
            const auto code = manager.getLastEvent (&first, &second);
            events.push_back ({ code, first, second });
        }

        CorvaDeviceManager& manager;
        std::vector<std::tuple<uint32_t, uint8_t, uint8_t>> events;
    };

    EventLog log (*manager);
    // With no answer from the unit, the step that waits for one can end only by timing out.
    unit->setSilent (true);
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 3;

    ASSERT_TRUE (pumpUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());

    // The time-out, then the end event the operation owes since its beginning, marked as failed.
    while (manager->deliverPendingEvent())
        ;

    // Taken from the operation table, so the test follows the table if the end event changes
    // there.
    const auto endEvent = DeviceOperationTable::getDefinition (OperationId::changePreset).endEvent;
    const auto timeOut = std::find (log.events.begin(), log.events.end(), std::make_tuple ((uint32_t) DeviceEvent::communicationTimeOut, (uint8_t) 0, (uint8_t) 0));
    ASSERT_NE (timeOut, log.events.end());
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), std::make_tuple (endEvent, (uint8_t) 1, DeviceEvent::failedEnd)), 1);
    // The search starts at the time-out, which checks the order: time-out then end event passes,
    // while the reverse would still give a count of 1 above but find nothing here.
    EXPECT_NE (std::find (timeOut, log.events.end(), std::make_tuple (endEvent, (uint8_t) 1, DeviceEvent::failedEnd)), log.events.end());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text,
               "Communication time-out:\n\nUnable to complete the following communication request: Change Preset : patch_change\n\n"
               "Please check the selected ports in the Settings / Preferences dialog and try again.");
}

// A default operation has no name, and step 24 has no text, so the number itself is printed before
// the fallback; the named step in the test above appears as its text alone.
TEST (DeviceOperationPumpText, anUnnamedOperationAndAnUnnamedStepGetTheFallbackTexts)
{
    KelStateMachine operation;
    operation.endStep = 24;

    EXPECT_EQ (CorvaDeviceManager::makeOperationTimeOutText (operation),
               "Communication time-out:\n\nUnable to complete the following communication request: <no user-readable name> : "
               "24 <no user-readable text>\n\nPlease check the selected ports in the Settings / Preferences dialog and try again.");
}
