/*
 * Drives operations of the device manager against a simulated unit and checks the status they end
 * with, the requests the unit received, and the events and message boxes that came out. A test
 * builds a manager with makeManager, queues an operation, sets its fields, then calls
 * runUntilEnded, whose ticks move replies, steps and events along until the operation is no longer
 * active. The manager, event log and recorded dialogs belong to the fixture, and the log must go
 * before the manager it listens to. Single scenarios surround a table of step rows, which one
 * parameterised test runs and compares as text.
 */
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExTransfers.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedUnitPorts.h"
#include "widgets/meters/KELProgressBar.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Upper limit for one operation. It has to leave room for a step that runs through all its
    // tries against a silent unit, because that test waits for the real time-outs.
    constexpr int operationTimeoutMs = 20000;
    // Used in checks that expect a count of zero. A save shows up at the unit as a preset header
    // message, so a request with this id would mean that something was stored by another route.
    constexpr uint32_t presetSaveRequestId = 38;

    /** Every event the device manager delivers, as {code, first flag, second flag}. */
    struct EventLog : public juce::ChangeListener
    {
        // The log keeps a plain reference and unregisters in its destructor, so it must be
        // destroyed while the manager still exists.
        explicit EventLog (CorvaDeviceManager& m) : manager (m) { manager.addChangeListener (this); }
        ~EventLog() override { manager.removeChangeListener (this); }

        // A change message names only its source, so the code and flags have to be fetched from
        // the manager at the moment of the call; they are not available from the message later.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            uint8_t first = 0, second = 0;
            const auto code = manager.getLastEvent (&first, &second);
            events.push_back ({ code, first, second });
        }

        // Looks for an exact match of all three values anywhere in the log. It says nothing about
        // order or about how often the event came.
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
            // The manager was given the plain pointer to the fixture's engine, so it goes before
            // the base class does its own tear-down.
            manager.reset();
            SimulatedUnitFixture::TearDown();
        }

        template <typename Manager>
        void makeManager()
        {
            // Manager must be constructible from Services and convert to CorvaDeviceManager. A
            // test that calls this a second time resets events first: assigning a new manager
            // destroys the old one, and the old log would then unregister from an object that is
            // gone.
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            manager = std::make_unique<Manager> (services);
            events = std::make_unique<EventLog> (*manager);
        }

        /** Ticks as the main window's timer does until the operation has ended; false when it never does. */
        bool runUntilEnded (PresetStateMachine& operation)
        {
            // The tick runs before the check, so an operation whose active is already 0 counts as
            // ended after one tick. That is why callers queue the operation first and assert that
            // queueing worked.
            const auto ended = runMessageLoopUntil ([&]
                                                    {
                                                        // Replies are taken in before the head operation
                                                        // runs, so a step can use its answer in the same
                                                        // tick. Events are delivered on both sides of that
                                                        // run, and before active is read, so an end event
                                                        // raised in the last tick is handed over before the
                                                        // loop stops.
                                                        manager->processReplies();
                                                        manager->deliverPendingEvent();
                                                        manager->runHeadOperation();
                                                        manager->deliverPendingEvent();
                                                        return operation.active == 0;
                                                    },
                                                    operationTimeoutMs);
            drainMessageQueue(); // the time-out alert is shown after the tick
            return ended;
        }

        // Repeats of the same request count separately, which is how the time-out tests tell one
        // send from three.
        int countReceivedRequests (uint32_t requestId) const
        {
            return (int) receivedRequests (requestId).size();
        }

        // Holds for the whole test: the fixture object is constructed before SetUp and destroyed
        // after TearDown.
        ScopedOstraWireModel wireModel;
        std::unique_ptr<CorvaDeviceManager> manager;
        std::unique_ptr<EventLog> events;
        // Declared before dialogReplacement, which refers to it. Members are destroyed in reverse
        // order, so the replacement ends while the recorder still exists.
        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };
} // namespace

TEST_F (StepRunnerTest, changePresetRunsStepByStepToItsEndEventAndChangesTheUnit)
{
    makeManager<OstraWithIdentity>();
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    // Set after queueing but before runUntilEnded gives the first tick, so the first step already
    // finds 37. The other tests rely on the same order.
    operation.number = 37;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 37);
    // The begin and end events differ in their flags as well as their codes: 1, 1 at the start and
    // 1, 0 at the end.
    EXPECT_TRUE (events->contains (operation.beginEvent, 1, 1));
    EXPECT_TRUE (events->contains (operation.endEvent, 1, 0));
    // Nothing may be left behind for the next operation: the queue is empty, no step waits for a
    // request and the progress display is hidden.
    EXPECT_TRUE (manager->getOperationQueue().isEmpty());
    EXPECT_FALSE (manager->isStepRequestInFlight());
    EXPECT_FALSE (manager->getProgressDisplay().visible);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (StepRunnerTest, theProgressBarShowsTheRunningOperationAndHidesWhenItEnds)
{
    makeManager<OstraWithIdentity>();
    KELProgressBar bar;
    manager->setProgressBar (&bar);
    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 12;
    // Without a delay the bar is due at once. The simulated unit may answer quickly, and a delayed
    // bar could then miss the whole run.
    operation.progressDelayMs = 0;

    ASSERT_TRUE (runUntilEnded (operation));

    // The bar is hidden again by now, but its text stays, so the text is the evidence that it was
    // updated while the operation ran.
    EXPECT_EQ (bar.getProgressText(), juce::String (operation.busyText)) << "shown while it ran";
    EXPECT_FALSE (bar.isVisible());
    // The bar is a local object and the manager lives on until TearDown, so the pointer is taken
    // back before the bar goes out of scope.
    manager->setProgressBar (nullptr);
}

TEST_F (StepRunnerTest, queryDeviceVersionLearnsTheUnitsIdentity)
{
    // Uses OstraDeviceManager itself rather than OstraWithIdentity as the other tests do, so the
    // identity checked below is the one the query brought in.
    makeManager<OstraDeviceManager>();
    auto& operation = manager->getOperation (OperationId::queryDeviceVersion);
    ASSERT_TRUE (manager->queueOperation (&operation));

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    EXPECT_TRUE (manager->isVersionValid());
    EXPECT_EQ (manager->getModelByte(), OstraDeviceManager::ostraModelByte);

    // The system information is read behind the grid, by the operation that follows.
    auto& initialization = manager->getOperation (OperationId::initialization);
    ASSERT_TRUE (manager->queueOperation (&initialization));
    ASSERT_TRUE (runUntilEnded (initialization));
    EXPECT_TRUE (manager->isSysInfoValid());
}

TEST_F (StepRunnerTest, aStepWhoseRequestTimesOutIsTriedThreeTimesThenTheOperationFailsWithTheAlert)
{
    makeManager<OstraWithIdentity>();
    // A silent unit still receives and logs requests; it just does not answer. The count of three
    // below is read from that log.
    unit->setSilent (true);
    unit->clearLog();

    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 5;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    // The operation records the step at which it gave up, and the alert names the same step as
    // patch_change.
    EXPECT_EQ (operation.endStep, (uint32_t) stepPatchChange);
    // The first send and two repeats. The log was cleared before the operation was queued, so
    // earlier traffic cannot add to the count.
    EXPECT_EQ (countReceivedRequests (ParamCodec::requestPresetChange), 3);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    // An operation that did not succeed logs code 1 with both flags 0 and leaves out its own end
    // event. The paused save below expects the same pair of results.
    EXPECT_TRUE (events->contains (1, 0, 0));

    // Three sends timed out, but the user gets a single alert, raised for the operation and not
    // for each try.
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
    // Paused before the first tick, so the operation meets the pause from its first step on.
    engine->setCommPaused (true);

    auto& operation = manager->getOperation (OperationId::savePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 9;

    ASSERT_TRUE (runUntilEnded (operation));

    // Cancelled is a status of its own: like a failure it leaves out the end event, but it shows
    // no box, since the pause was no communication error.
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
    // One whole SysEx message from F0 to F7 that carries 0x10, the model byte the job test further
    // down also uses for data of another model.
    const uint8_t header[] = { 0xF0, 0x00, 0x01, 0x74, 0x10, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7 };
    otherModel.append (header, sizeof (header));
    // The call queues the operation itself and returns true even for this data; the refusal comes
    // when the operation runs. The block is passed by pointer and stays in scope until the run is
    // over.
    ASSERT_TRUE (manager->requestPastePreset (0, 3, &otherModel));
    auto& operation = manager->getOperation (OperationId::pastePreset);

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    // Stricter than counting one kind of request: not a single message may reach the unit.
    EXPECT_TRUE (unit->getReceivedMessages().empty());
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Import Preset Error: Unable to convert preset data.");
}

TEST_F (StepRunnerTest, aStepWhoseFirstSendTimesOutAndSecondIsAnsweredAdvances)
{
    makeManager<OstraWithIdentity>();
    unit->clearLog();
    // Only the answer is lost. The unit still receives the first request, so the step times out
    // once and the repeat is answered.
    unit->dropNextReplies (1);

    auto& operation = manager->getOperation (OperationId::changePreset);
    ASSERT_TRUE (manager->queueOperation (&operation));
    operation.number = 12;

    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
    // The tries of an answered step do not carry over: retries reads 0 at the end although the
    // request went out twice.
    EXPECT_EQ (operation.retries, 0);
    EXPECT_EQ (countReceivedRequests (ParamCodec::requestPresetChange), 2);
    EXPECT_EQ (unit->getState().getCurrentPreset(), 12);
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

TEST_F (StepRunnerTest, anOperationWithoutAConnectionEndsAborted)
{
    makeManager<OstraWithIdentity>();
    // Queueing still succeeds with the ports closed. It is the run that ends the operation, and it
    // ends as aborted, neither failed nor cancelled.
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
    // Bank 1, slot 2 and 300 words. Retargeting to bank 3, slot 4 must change the first two and
    // keep the 300.
    ASSERT_TRUE (SysExCodec::buildFunction77 (header, 1, 2, 300));
    juce::MemoryBlock data (header.getRawData(), (size_t) header.getRawDataSize());
    // A second message behind the header. It stands for the rest of a dump and must come through
    // byte for byte.
    const uint8_t tail[] = { 0xF0, 0x00, 0x01, 0x74, 0x12, 0x78, 0x00, 0xF7 };
    data.append (tail, sizeof (tail));

    ASSERT_TRUE (manager->retargetPresetDump (3, 4, data));

    PresetDumpHeader parsed;
    // Parses just the first message, using the length of the original header. This and the
    // comparison below hold only if the rewritten header keeps its size, so that the tail still
    // starts at the same offset.
    ASSERT_TRUE (SysExCodec::parseFunction77 (juce::MidiMessage (data.getData(), header.getRawDataSize()), parsed));
    EXPECT_EQ (parsed.bank, 3);
    EXPECT_EQ (parsed.slot, 4);
    EXPECT_EQ (parsed.wordCount, 300);
    EXPECT_EQ (std::memcmp (static_cast<const uint8_t*> (data.getData()) + header.getRawDataSize(), tail, sizeof (tail)), 0);

    // The tail on its own does not begin with a preset header, so there is no destination to
    // rewrite and the call reports false.
    juce::MemoryBlock notAHeader (tail, sizeof (tail));
    EXPECT_FALSE (manager->retargetPresetDump (3, 4, notAHeader));
}

//==============================================================================
// The step table: each request-sending step, run by the operation that holds it, against what the
// unit received and what it did with it.
namespace
{
    /** A field the builder leaves as the codec's record held it from the previous message: not compared. */
    constexpr uint32_t kept = 0xFFFFFFFFu;

    struct ExpectedRequest
    {
        // Each of a, b and value may be set to kept. The request id and the payload are compared
        // in full, and an omitted payload means that none may be sent.
        uint32_t requestId, a, b, value;
        std::vector<uint8_t> payload {};
    };

    struct StepRow
    {
        // Becomes part of the test's name, so it must be unique and made of letters and digits, as
        // GoogleTest requires.
        const char* name;
        /** Prepares the unit, queues the operation through the device manager and returns it. */
        std::function<PresetStateMachine& (CorvaDeviceManager&, SimulatedUnitState&)> queue;
        // In the order the unit must receive them, with the requests named in jobRequestIds
        // already taken out.
        std::vector<ExpectedRequest> expected;
        /** Checks what the unit (or the device manager) holds afterwards. */
        std::function<void (const CorvaDeviceManager&, const SimulatedUnitState&)> check;
        /** Requests of the operation's worker jobs, left out of the comparison. */
        std::set<uint32_t> jobRequestIds {};
    };

    std::vector<uint8_t> namePayload (const std::string& name)
    {
        // Names travel in a fixed field of 32 bytes filled up with spaces: "Lead Tone" gives 9
        // letters and blanks and then 23 more spaces. The name must not be longer than 32
        // characters, because the copy takes its length as it comes.
        std::vector<uint8_t> payload (32, ' ');
        std::copy (name.begin(), name.end(), payload.begin());
        return payload;
    }

    std::string field (uint32_t value, uint32_t expected)
    {
        // The expected value decides, not the received one, so both sides print "-" in the same
        // place. A received 7 gives "-" against kept and "7" against 7.
        return expected == kept ? "-" : std::to_string (value);
    }

    /** One request as text, with the fields the expectation leaves open shown as "-". */
    std::string describe (const ParamMessageHalf& r, const ExpectedRequest& shape)
    {
        // Requests are compared as text so that a failure can be read directly. The changePreset
        // row, for example, gives "id 39 a 0 b 0 value 37 payload".
        std::string text = "id " + std::to_string (r.requestId) + " a " + field (r.a, shape.a) + " b " + field (r.b, shape.b)
                         + " value " + field (r.value, shape.value) + " payload";

        for (uint32_t i = 0; i < r.length; ++i)
            text += " " + std::to_string (r.payload[i]);

        return text;
    }

    std::string describe (const ExpectedRequest& e)
    {
        // Puts the expectation into a received request's form and describes it with itself as the
        // shape. Both sides then go through the same wording, and a mismatch can only come from
        // the values.
        ParamMessageHalf half;
        half.requestId = e.requestId;
        half.a = e.a;
        half.b = e.b;
        half.value = e.value;
        half.length = (uint32_t) e.payload.size();
        std::copy (e.payload.begin(), e.payload.end(), half.payload);
        return describe (half, e);
    }

    using Cell = SimulatedUnitState::GridCell;
    using OpId = OperationId;

    PresetStateMachine& queued (CorvaDeviceManager& m, OpId id)
    {
        auto& operation = m.getOperation (id);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function that returns
        // void. A refused queueing is reported and the operation is still returned.
        EXPECT_TRUE (m.queueOperation (&operation));
        return operation;
    }

    void setBypassed (SimulatedUnitState& unit, int blockId, bool bypassed)
    {
        // Reads the whole state, changes one flag and writes it back, so the block's other
        // settings, such as its channel, stay as they were.
        auto block = unit.getBlockState (blockId);
        block.bypassed = bypassed;
        unit.setBlockState (blockId, block);
    }

    /** Bypass Block on block 106, which starts bypassed or not, with the operation's number (0, 1 set; 2 toggle). */
    StepRow bypassRow (const char* name, bool startsBypassed, uint32_t number, ExpectedRequest expected, bool endsBypassed)
    {
        // The number chooses the request: 0 and 1 go out as request 18 with the number as value,
        // while 2 goes out as request 20 with its value left open. The functions capture by value
        // because the row outlives this call.
        return { name,
                 [=] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
                 {
                     // The starting state is set on the unit first, so the final check proves a
                     // change: bypassEngage, for example, starts bypassed and must end not
                     // bypassed.
                     setBypassed (unit, 106, startsBypassed);
                     auto& operation = queued (m, OperationId::bypassBlock);
                     operation.blockId = 106;
                     operation.number = number;
                     return operation;
                 },
                 { expected },
                 [=] (const CorvaDeviceManager&, const SimulatedUnitState& unit) { EXPECT_EQ (unit.getBlockState (106).bypassed, endsBypassed); } };
    }

    // Row 0 and row 5 of the seeded grids are empty; cells 0, 6 and 12 are row 0 of columns 0 to 2.
    // Blocks 47, 51 and 55 are second instances, which the seeded chains never use.
    /** The rows of the unit's name, definitions, presets, scenes and tempo. */
    std::vector<StepRow> makeUnitStepRows()
    {
        return {
            { "queryDeviceName",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // The name is put on the unit alone, so the manager can only report it by having
                  // asked.
                  unit.setUnitName ("Stage Rig");
                  return queued (m, OpId::queryDeviceName);
              },
              { { 26, 1, 1348, 0 } },
              [] (const CorvaDeviceManager& m, const SimulatedUnitState&)
              { EXPECT_EQ (m.getDeviceName(), "Stage Rig"); } },

            // The version's operation asks only what the grid waits for; the unit's name comes after.
            { "queryDeviceVersionAsksTheEditorRefreshButNotTheName",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // The value is raised on the unit under the same 1 and 14906 that the expected
                  // request asks for. The check then sees the answer arrive as the manager's
                  // refresh flag.
                  unit.setParameter (1, 0, 14906, 1.0f);
                  return queued (m, OpId::queryDeviceVersion);
              },
              { { 26, 1, 14906, 0 } },
              [] (const CorvaDeviceManager& m, const SimulatedUnitState&)
              { EXPECT_TRUE (m.isEditorRefreshFlagSet()); } },

            { "initializationAsksTheUnitsName",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // This operation also runs a worker job. Its cabinet name requests are named in
                  // the row's last field, so only the request for the unit's name is compared.
                  unit.setUnitName ("Stage Rig");
                  return queued (m, OpId::initialization);
              },
              { { 26, 1, 1348, 0 } },
              [] (const CorvaDeviceManager& m, const SimulatedUnitState&)
              {
                  EXPECT_EQ (m.getDeviceName(), "Stage Rig");
                  EXPECT_TRUE (m.isSysInfoValid());
              },
              { SimulatedNames::requestCabinetName } },

            { "queryAllDefinitionsClearsEditorRefresh",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // Raised first so that the clearing can be seen: the expected request carries
                  // the value 0, and the check reads 0.0 back from the unit.
                  unit.setParameter (1, 0, 14906, 1.0f);
                  return queued (m, OpId::queryAllParamDefinitions);
              },
              { { 9, 1, 14906, 0 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              { EXPECT_EQ (unit.getParameter (1, 0, 14906), 0.0f); },
              { SimulatedNames::requestPresetName, SimulatedNames::requestCabinetName } },

            { "savePreset",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // Marks the preset the unit holds, so that its image can be recognised in slot
                  // 77 afterwards.
                  unit.setPresetName (unit.getCurrentPreset(), "Saved Here");
                  m.requestSavePreset (77);
                  // The manager's request calls queue their operation themselves, so such rows
                  // just look it up. Rows without such a call go through queued and fill in the
                  // fields by hand.
                  return m.getOperation (OpId::savePreset);
              },
              // Two looks at the preset the unit holds around the read of its edit buffer; the
              // image then goes straight into slot 77 (a dump stream, not a request).
              { { 46, 0, 0, 0 }, { 46, 0, 0, 0 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  // Name and grid are compared separately: the name was set for this row, and the
                  // grid must equal the one the unit still holds.
                  EXPECT_EQ (unit.getPresetName (77), "Saved Here");
                  EXPECT_TRUE (unit.getPreset (77).grid == unit.getCurrentGrid());
              } },

            { "changePreset",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  m.requestChangePreset (37, false);
                  return m.getOperation (OpId::changePreset);
              },
              { { 39, 0, 0, 37 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              { EXPECT_EQ (unit.getCurrentPreset(), 37); } },

            { "setPresetName",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  m.requestSetPresetName ("Lead Tone");
                  return m.getOperation (OpId::setPresetName);
              },
              { { 40, 0, kept, kept, namePayload ("Lead Tone") } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              { EXPECT_EQ (unit.getCurrentName(), "Lead Tone"); } },

            { "changeScene",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  auto& operation = queued (m, OpId::changeScene);
                  operation.number = 5;
                  return operation;
              },
              { { 36, 0, 1, 5 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              { EXPECT_EQ (unit.getCurrentScene(), 5); } },

            { "setSceneName",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  // The scene index travels in b and the name in the payload, here "Bridge"
                  // followed by 26 spaces.
                  m.requestSetSceneName (3, "Bridge");
                  return m.getOperation (OpId::setSceneName);
              },
              { { 43, 0, 3, kept, namePayload ("Bridge") } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              { EXPECT_EQ (unit.getSceneName (3), "Bridge"); } },

            { "setTempo",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  auto& operation = queued (m, OpId::setTempo);
                  // The request's value field is an integer, so the tempo is expected as the bit
                  // pattern of 132.0f and not as the number 132.
                  operation.tempo = 132.0f;
                  return operation;
              },
              { { 9, 2, 32, ParamCodec::bitsOfFloat (132.0f) } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit) { EXPECT_EQ (unit.getParameter (2, 0, 32), 132.0f); } },
        };
    }

    /** The rows of the blocks on the grid. */
    std::vector<StepRow> makeBlockStepRows()
    {
        return {
            { "deleteTwoBlocks",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // Blocks 47 and 51 go into empty rows: cell 11 is row 5 of column 1, since a
                  // column has six cells. The seeded chains stay untouched.
                  unit.setGridCell (0, { 47, 0 });
                  unit.setGridCell (11, { 51, 0 });
                  auto& operation = queued (m, OpId::deleteBlock);
                  // One pass for each position, so loopCount matches the length of the list and
                  // gridPosition starts at its first entry. Each pass sends request 48 with the
                  // cell as value and then request 51.
                  operation.positions = { 0, 11 };
                  operation.gridPosition = 0;
                  operation.loopCount = 2;
                  return operation;
              },
              { { 48, 0, 0, 0 }, { 51, 0, 0, kept }, { 48, 0, 0, 11 }, { 51, 0, 0, kept } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  EXPECT_EQ (unit.getCurrentGrid()[0].blockId, 0);
                  EXPECT_EQ (unit.getCurrentGrid()[11].blockId, 0);
              } },

            { "insertThreeBlocks",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  // Each entry packs the cell into the low 16 bits and the block into the bits
                  // above. For 6 and 51 that is 51 * 65536 + 6 = 3342342, which goes out as
                  // request 48 for cell 6 and request 50 for block 51.
                  m.requestInsertBlocks ({ 0u | (47u << 16), 6u | (51u << 16), 12u | (55u << 16) });
                  return m.getOperation (OpId::insertBlock);
              },
              { { 48, 0, 0, 0 }, { 50, 47, 0, kept }, { 48, 0, 0, 6 }, { 50, 51, 0, kept }, { 48, 0, 0, 12 }, { 50, 55, 0, kept } },
              [] (const CorvaDeviceManager& m, const SimulatedUnitState& unit)
              {
                  const auto grid = unit.getCurrentGrid();
                  EXPECT_EQ (grid[0].blockId, 47);
                  EXPECT_EQ (grid[6].blockId, 51);
                  EXPECT_EQ (grid[12].blockId, 55);
                  // A result of 0 goes with all three blocks being in place.
                  EXPECT_EQ (m.getInsertResult(), 0u);
              } },

            bypassRow ("bypassSet", false, 1, { 18, 106, 0, 1 }, true),
            bypassRow ("bypassEngage", true, 0, { 18, 106, 0, 0 }, false),
            bypassRow ("bypassToggle", false, 2, { 20, 106, 0, kept }, true),

            { "setChannelOfTwoBlocks",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  m.requestSetChannel (106, 2, false);
                  auto& operation = m.getOperation (OpId::setChannel);
                  // Adds a second change to the operation already queued, before its first tick.
                  // The channel sits in the upper 32 bits and the block in the lower, so channel 1
                  // of block 110 is 4294967296 + 110.
                  operation.channelChanges.add (((uint64_t) 1 << 32) | 110u);
                  return operation;
              },
              { { 22, 106, 0, 2 }, { 22, 110, 0, 1 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  EXPECT_EQ (unit.getBlockState (106).channel, 2);
                  EXPECT_EQ (unit.getBlockState (110).channel, 1);
              } },

            { "copyChannelBToD",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // Fills channel 1 with 100 to 109, values that can be recognised in channel 3
                  // after the copy.
                  for (int p = 0; p < 10; ++p)
                      unit.setParameter (58, 1, p, (float) (100 + p));

                  auto& operation = queued (m, OpId::copyChannel);
                  operation.copyBlock = 58;
                  // copyFirst is the source and copySecond the destination, but the request's
                  // payload names the destination first: { 3, 1 }.
                  operation.copyFirst = 1;
                  operation.copySecond = 3;
                  return operation;
              },
              { { 78, 58, 0, kept, { 3, 1 } } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  for (int p = 0; p < 10; ++p)
                      EXPECT_EQ (unit.getParameter (58, 3, p), (float) (100 + p)) << p;
              } },

            { "moveBlockTwoCellsRight",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  unit.setGridCell (0, { 47, 0 });
                  auto& operation = queued (m, OpId::moveBlock);
                  // The cell is selected once with request 48, then each of the two passes moves
                  // the block one column to the right: from cell 0 to 6 to 12.
                  operation.gridPosition = 0;
                  operation.number = 1;
                  operation.loopCount = 2;
                  return operation;
              },
              { { 48, 0, 0, 0 }, { 54, 0, 0, 1 }, { 54, 0, 0, 1 } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  EXPECT_EQ (unit.getCurrentGrid()[0].blockId, 0);
                  EXPECT_EQ (unit.getCurrentGrid()[12].blockId, 47);
              } },

            { "swapBlocks",
              [] (CorvaDeviceManager& m, SimulatedUnitState& unit) -> PresetStateMachine&
              {
                  // Cells 0 and 5 are rows 0 and 5 of the first column, both empty in the seeded
                  // grids, so the two blocks displace nothing.
                  unit.setGridCell (0, { 47, 0 });
                  unit.setGridCell (5, { 51, 0 });
                  m.requestSwapBlocks (47, 0, 5, 0);
                  return m.getOperation (OpId::swapBlocks);
              },
              { { 129, 47, 0, kept, { 0, 5, 0 } } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState& unit)
              {
                  EXPECT_EQ (unit.getCurrentGrid()[0].blockId, 51);
                  EXPECT_EQ (unit.getCurrentGrid()[5].blockId, 47);
              } },

            { "resetBlock",
              [] (CorvaDeviceManager& m, SimulatedUnitState&) -> PresetStateMachine&
              {
                  // This row compares the request and the final status; its check of the unit's
                  // state is empty.
                  auto& operation = queued (m, OpId::resetBlock);
                  operation.blockId = 106;
                  return operation;
              },
              { { 52, 106, 0, kept } },
              [] (const CorvaDeviceManager&, const SimulatedUnitState&) {} },
        };
    }

    std::vector<StepRow> makeStepRows()
    {
        // GoogleTest asks for the rows before it creates a fixture. They therefore hold functions
        // that are handed the manager and the unit when the test runs, not references to them.
        auto rows = makeUnitStepRows();
        const auto blockRows = makeBlockStepRows();
        rows.insert (rows.end(), blockRows.begin(), blockRows.end());
        return rows;
    }

    /** Names the row in failure messages instead of dumping its bytes. */
    [[maybe_unused]] void PrintTo (const StepRow& row, std::ostream* out)
    {
        *out << row.name;
    }

    // Only adds the row parameter. Being a class of its own, it leaves the plain tests on
    // StepRunnerTest without one.
    class StepTableTest : public StepRunnerTest, public testing::WithParamInterface<StepRow>
    {
    };
} // namespace

TEST_P (StepTableTest, theStepsRequestsReachTheUnitInOrderAndTheOperationEndsDone)
{
    const auto& row = GetParam();
    makeManager<OstraWithIdentity>();
    // Cleared before the row's queue function runs, so the log holds only what this operation
    // sends.
    unit->clearLog();

    auto& operation = row.queue (*manager, unit->getState());
    ASSERT_TRUE (runUntilEnded (operation));
    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);

    std::vector<std::string> sent, expected;

    for (const auto& request : receivedRequests())
    {
        // Job requests are dropped before the comparison index moves on, so they may arrive
        // between the expected ones without shifting them.
        if (row.jobRequestIds.count (request.requestId) != 0)
            continue;

        // The number of requests kept so far is the index of the row's next expectation. A request
        // beyond the last one gets a shape of zeros, which leaves nothing open, so it is printed
        // in full and shows up as an extra entry.
        const auto& shape = sent.size() < row.expected.size() ? row.expected[sent.size()] : ExpectedRequest { 0, 0, 0, 0 };
        sent.push_back (describe (request, shape));
    }

    for (const auto& request : row.expected)
        expected.push_back (describe (request));

    // Compares the whole lists, so a missing, additional or misplaced request fails just as a
    // wrong field does.
    EXPECT_EQ (sent, expected);
    row.check (*manager, unit->getState());
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

// The row's name ends the test name, as in Steps/StepTableTest.(test)/changePreset, so a single
// row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P (Steps, StepTableTest, testing::ValuesIn (makeStepRows()),
                          [] (const testing::TestParamInfo<StepRow>& rowInfo) { return std::string (rowInfo.param.name); });

//==============================================================================
// What an operation reports is what the unit did: a refusal, a job that could not do its work, or
// data the unit cannot take never ends "done".

TEST_F (StepRunnerTest, aSaveToAPresetTheUnitDoesNotHaveFailsWithABoxAndSendsNothing)
{
    makeManager<OstraWithIdentity>();
    unit->clearLog();

    manager->requestSavePreset (600); // beyond the unit's 512 presets
    auto& operation = manager->getOperation (OperationId::savePreset);
    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    EXPECT_EQ (countReceivedRequests (presetSaveRequestId), 0);
    // The preset number is turned down before anything is read: no dump request goes out either.
    EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetDumpRequest), 0);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Save Preset Error: The unit has no preset 600. Nothing was saved.");
}

TEST_F (StepRunnerTest, aSaveTheUnitRefusesLeavesTheSlotAsItWasFailsWithABoxAndIsNotTriedAgain)
{
    makeManager<OstraWithIdentity>();
    auto& state = unit->getState();
    // A copy and not a reference, so the comparison at the end is with the slot as it was before
    // the save.
    const auto storedBefore = state.getPreset (77);
    // Makes the preset being saved differ from slot 77, so an accidental write would be noticed.
    state.setPresetName (state.getCurrentPreset(), "Not Stored");
    unit->clearLog();

    // The unit refuses the image's first message: the slot keeps what it held.
    unit->getUnit().refuseUploadMessage (0, 9);

    manager->requestSavePreset (77);
    auto& operation = manager->getOperation (OperationId::savePreset);
    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
    // A refusal is an answer. Only a request without an answer is repeated, up to three sends in
    // the time-out test.
    EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetHeader), 1) << "a refused write is not sent again";
    EXPECT_EQ (countReceivedRequests (presetSaveRequestId), 0);
    EXPECT_TRUE (state.getPreset (77) == storedBefore);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Save Preset Error: Preset 77: as it was, because the unit refused it (error 9). Nothing was saved.");
}

TEST_F (StepRunnerTest, aSaveStoresThePresetBeingEditedOrRefusesWhenTheUnitHasChangedPreset)
{
    struct Case
    {
        const char* name;
        int changedOnTheUnitTo; // -1: the unit still holds the preset being edited
    };

    for (const auto& c : { Case { "unchanged", -1 }, Case { "changedOnTheFrontPanel", 9 } })
    {
        SCOPED_TRACE (c.name);
        // Each case starts with a manager that has not polled anything yet. The log is reset first
        // because it unregisters from the manager it was made for.
        events.reset();
        manager.reset();
        makeManager<OstraWithIdentity>();
        dialogs.messageBoxes.clear();

        // The player renamed preset 5: the edit buffer holds the name, the slot not yet.
        auto& state = unit->getState();
        state.setCurrentPreset (5);
        state.renameCurrent ("Edited Five");

        // Gives the manager the polled state of preset 5 under its edited name. In the second case
        // the unit moves to preset 9 after this, so the manager's view and the unit's no longer
        // agree.
        PresetBlockList list;
        list.setPresetNumber (5);
        list.setPresetName ("Edited Five");
        manager->storePolledBlockList (list);

        // The player pressed Save while a preset change on the unit was on its way.
        if (c.changedOnTheUnitTo >= 0)
            state.setCurrentPreset (c.changedOnTheUnitTo);

        // Both copies are taken after the unit has changed preset and before the save, so they
        // show exactly what the save itself alters.
        const auto storedBefore = state.getPreset (5);
        const auto heldGrid = state.getCurrentGrid();
        unit->clearLog();

        manager->requestSavePreset (5);
        auto& operation = manager->getOperation (OperationId::savePreset);
        ASSERT_TRUE (runUntilEnded (operation));

        if (c.changedOnTheUnitTo < 0)
        {
            EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::done);
            EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetHeader), 1) << "the edits go into slot 5 once";
            EXPECT_EQ (state.getPresetName (5), "Edited Five");
            EXPECT_TRUE (state.getPreset (5).grid == heldGrid);
            EXPECT_TRUE (dialogs.messageBoxes.empty());
            continue;
        }

        EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
        EXPECT_EQ (countReceivedRequests (presetSaveRequestId), 0) << "nothing may be stored into slot 5";
        EXPECT_EQ (unit->countReceived (SysExCodec::functionPresetHeader), 0) << "nothing may be written into slot 5";
        EXPECT_EQ (state.getPresetName (5), storedBefore.name);
        EXPECT_TRUE (state.getPreset (5).grid == storedBefore.grid);
        EXPECT_FALSE (events->contains (operation.endEvent, 1, 0));
        ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
        // Only the beginning is compared, because the message goes on after this point. The full
        // text is printed on a failure.
        EXPECT_TRUE (dialogs.messageBoxes[0].text.startsWith ("Save Preset Error: Preset 5: as it was, because the unit now holds preset 9, not preset 5"))
            << dialogs.messageBoxes[0].text;
    }
}

TEST_F (StepRunnerTest, operationsBuiltOnJobsEndAsTheirJobDid)
{
    makeManager<OstraWithIdentity>();

    struct Case
    {
        const char* name;
        OperationId operationId;
        // Either sets the conditions or queues the operation itself. The loop below tells the two
        // apart by the operation's active field.
        std::function<void (CorvaDeviceManager&, PresetStateMachine&)> prepare;
        uint32_t expectedStatus;
        bool expectBox;
    };

    // A block dump of another model: its list header carries model byte 0x10.
    BlockRecord otherModelRecord;
    {
        juce::MidiMessage header;
        const uint8_t payload[] = { 58, 0, 4, 0 };
        // The last argument is the model byte, where the test with two preset headers passes the
        // Ostra's own.
        SysExCodec::buildFrame (header, SysExCodec::functionListHeader, payload, (int) sizeof (payload), 0x10);
        otherModelRecord.blockId = 58;
        otherModelRecord.setData (juce::MemoryBlock (header.getRawData(), (size_t) header.getRawDataSize()));
    }

    // All cases share one manager. The one that succeeds comes last and repeats the operation of
    // the first, so it also shows that a cancelled and a failed run leave nothing in its way.
    const Case cases[] = {
        { "Clear Preset while communication is paused", OperationId::clearPreset,
          [this] (CorvaDeviceManager&, PresetStateMachine&) { engine->setCommPaused (true); },
          KelStateMachine::cancelled, false },
        { "Block Paste of another model's data", OperationId::blockPaste,
          [&otherModelRecord] (CorvaDeviceManager& m, PresetStateMachine&) { m.requestPasteBlock (59, &otherModelRecord); },
          KelStateMachine::failed, true },
        { "Clear Preset the unit answers", OperationId::clearPreset,
          [] (CorvaDeviceManager&, PresetStateMachine&) {},
          KelStateMachine::done, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs.messageBoxes.clear();
        unit->clearLog();

        auto& operation = manager->getOperation (c.operationId);
        c.prepare (*manager, operation);

        // The block paste was already queued by its request call. The two Clear Preset cases only
        // prepare, so they are queued here.
        if (operation.active == 0)
        {
            ASSERT_TRUE (manager->queueOperation (&operation));
        }

        ASSERT_TRUE (runUntilEnded (operation));
        // Undoes the pause of the first case; otherwise the next ones would run with communication
        // still paused.
        engine->setCommPaused (false);

        EXPECT_EQ (operation.status, c.expectedStatus);
        EXPECT_EQ (events->contains (operation.endEvent, 1, 0), c.expectedStatus == KelStateMachine::done);
        EXPECT_EQ (dialogs.messageBoxes.size(), c.expectBox ? 1u : 0u);

        // A run that did not end as done must not have written anything: no block data and no
        // request to delete a block may have reached the unit.
        if (c.expectedStatus != KelStateMachine::done)
        {
            EXPECT_EQ (unit->countReceived (SysExCodec::functionListHeader), 0);
            EXPECT_TRUE (receivedRequests (ParamCodec::requestBlockDelete).empty());
        }

        // The log belongs to the shared manager and two cases use the same operation, so an event
        // left over from one could be taken for the other's.
        events->events.clear();
    }
}

TEST_F (StepRunnerTest, theJobOfAnOperationCutShortByALostConnectionIsNeverTakenByTheNext)
{
    makeManager<OstraWithIdentity>();
    // Slower answers keep the job reading long enough for the unit to disappear in the middle of
    // it.
    unit->setAnswerDelay (20);

    // Copy Layout is cut short: the unit goes while its job reads.
    auto& copy = manager->getOperation (OperationId::copyLayout);
    ASSERT_TRUE (manager->queueOperation (&copy));
    copy.jobArgument = 2;
    // The connection is lost after five answers, which the job of the first run has then used up.
    // The number comes back in the last check.
    unit->vanishAfterReplies (5);
    ASSERT_TRUE (runUntilEnded (copy));
    EXPECT_EQ (copy.status, (uint32_t) KelStateMachine::aborted);

    // Plugged back, the same operation runs its own job from the start.
    unit->clearFaults();
    unit->republish();
    // The engine finds the unit again while the message loop runs. The manager gets no ticks
    // during this wait, so no operation moves before the connection is back.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return engine->isConnected(); },
                                      30000));
    unit->clearLog();

    ASSERT_TRUE (manager->queueOperation (&copy));
    // Set again for the second run, at the same point between queueing and the first tick as
    // before.
    copy.jobArgument = 2;
    ASSERT_TRUE (runUntilEnded (copy));

    EXPECT_EQ (copy.status, (uint32_t) KelStateMachine::done);
    // The log was cleared after the reconnection, so these messages are the second run's alone.
    // More than five means that it read from the start and did not pick up where the first had
    // stopped.
    EXPECT_GT (unit->getNumReceivedMessages(), 5);
}

TEST_F (StepRunnerTest, pastePresetTakesExactlyOnePresetImage)
{
    makeManager<OstraWithIdentity>();

    // Two preset headers of the Ostra (bank 0, slot 1, no words), one after the other.
    juce::MidiMessage header;
    const uint8_t fields[] = { 0, 1, 0, 0, 0 };
    SysExCodec::buildFrame (header, SysExCodec::functionPresetHeader, fields, (int) sizeof (fields), OstraDeviceManager::ostraModelByte);
    juce::MemoryBlock twoPresets;

    // Each half is a complete header, so what is wrong is only that there are two of them.
    for (int i = 0; i < 2; ++i)
        twoPresets.append (header.getRawData(), (size_t) header.getRawDataSize());

    unit->clearLog();
    // As with data of another model, the call accepts the block and the refusal follows in the
    // run.
    ASSERT_TRUE (manager->requestPastePreset (0, 3, &twoPresets));
    auto& operation = manager->getOperation (OperationId::pastePreset);
    ASSERT_TRUE (runUntilEnded (operation));

    EXPECT_EQ (operation.status, (uint32_t) KelStateMachine::failed);
    // The first of the two is not pasted on its own either: the data is turned down as a whole
    // before anything is sent.
    EXPECT_EQ (unit->getNumReceivedMessages(), 0);
    ASSERT_EQ (dialogs.messageBoxes.size(), 1u);
    EXPECT_EQ (dialogs.messageBoxes[0].text, "Import Preset Error: The data must hold exactly one preset.");
}
