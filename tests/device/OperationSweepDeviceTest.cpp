/*
 * Runs the device operations one after another against a simulated unit and fails if a request
 * stays unanswered. For each one the test clears the unit's log, queues the operation, fills in
 * its arguments, pumps the manager until the operation is no longer active, and then reads the log
 * once the unit is idle. The unit and manager last for the whole sweep, so an operation starts
 * from the state its predecessors left. Unanswered requests are gathered and reported at the end.
 */
#include "comm/SysExCodec.h"
#include "core/BlockIdFunctions.h"
#include "device/DeviceOperationTable.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedPresetDumps.h"

#include "device/SimulatedJobFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingDialogService.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace
{
    constexpr int operationTimeoutMs = 120000;

    // Joins the raw bytes of the messages back to back in their given order, with nothing between
    // them; an empty vector gives an empty block.
    juce::MemoryBlock asStream (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MemoryBlock stream;

        for (const auto& message : messages)
            stream.append (message.getRawData(), (size_t) message.getRawDataSize());

        return stream;
    }

    /** Every operation of the device manager run once against the simulated unit. */
    class OperationSweep : public SimulatedUnitFixture
    {
    protected:
        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            // A fatal failure in the base SetUp returns from that function alone, so it has to be
            // checked here before the engine is used.
            if (HasFatalFailure())
                return;

            savedModel = SysExCodec::currentModel.load();
            // The model is global state shared with other tests, so it is saved first and put back
            // in TearDown.
            SysExCodec::currentModel = OstraDeviceManager::ostraModelByte;
            CorvaDeviceManager::Services services;
            services.engine = engine.get();
            services.effectManager = &effects;
            manager = std::make_unique<OstraWithIdentity> (services);
        }

        void TearDown() override
        {
            // The manager goes first because its services hold a plain pointer to the engine,
            // which belongs to the base fixture.
            manager.reset();
            SysExCodec::currentModel = savedModel;
            SimulatedUnitFixture::TearDown();
        }

        /** Gives an operation arguments that reach the unit, as the pages and menus would. */
        void prepare (OperationId id, PresetStateMachine& op)
        {
            const auto grid = unit->getState().getCurrentGrid();
            uint32_t blockInGrid = 0, cellInGrid = 0;

            // Takes the first cell that holds a real block, passing over empty cells and shunts.
            // The grid is read anew for each operation because earlier ones may have changed it.
            for (uint32_t cell = 0; cell < grid.size() && blockInGrid == 0; ++cell)
                if (grid[cell].blockId != 0 && ! isShuntBlockId (grid[cell].blockId))
                    std::tie (blockInGrid, cellInGrid) = std::make_pair ((uint32_t) grid[cell].blockId, cell);

            op.number = 5;
            op.blockId = blockInGrid;
            op.copyBlock = blockInGrid;
            op.gridPosition = cellInGrid;
            op.positions = { cellInGrid, cellInGrid + 6 };
            // The block id sits in the low 32 bits and a 1 above them: block 58 gives 0x10000003A.
            op.channelChanges = { (uint64_t) blockInGrid | (uint64_t) 1 << 32 };
            op.inserts = { (uint32_t) 1030 << 16 | 83u };
            op.text = "Sweep";
            op.tempo = 100.0f;
            op.jobArgument = 1;
            op.dumpBank = 127;
            op.dumpSlot = 127;
            // Two cells are packed 16 bits apart with a 1 at bit 32: cell 12 gives 12, 18 and 1,
            // or 0x10012000C.
            op.blockList = { (uint64_t) cellInGrid | (uint64_t) (cellInGrid + 6) << 16 | (uint64_t) 1 << 32 };

            switch (id)
            {
                case OperationId::pastePreset:
                    op.data = asStream (SimulatedPresetDumps::makeDump (SimulatedPresetDumps::writeImage (unit->getState(), unit->getState().getPreset (7)), 0, 7));
                    break;

                case OperationId::importUserCab:
                    op.data = asStream (SimulatedCabinets::makeStandardMessages (SimulatedCabinets::makeSeededImage (1, 2, 0, "Swept Cab"), 2048 + 12));
                    break;

                case OperationId::exportUserCab:
                    // Replaces the general number 5 with one from the user bank, whose numbers
                    // start at 2048, so this is slot 1.
                    op.number = 2048 + 1;
                    break;

                case OperationId::refreshCabinetNames:
                case OperationId::queryParamDefinition:
                    op.jobArgument = 0xFFFFFFFFu;
                    break;

                default:
                    break;
            }
        }

        bool runUntilEnded (PresetStateMachine& operation)
        {
            // Each pass handles replies before running the head operation, so it can act on them.
            // Events are delivered on both sides of that run: first those left by the replies,
            // then those the operation raised. The result is false if the operation is still
            // active at the timeout.
            return runMessageLoopUntil ([&]
                                        {
                                            manager->processReplies();
                                            manager->deliverPendingEvent();
                                            manager->runHeadOperation();
                                            manager->deliverPendingEvent();
                                            return operation.active == 0;
                                        },
                                        operationTimeoutMs);
        }

        uint8_t savedModel = 0;
        // Declared before the manager, which points to it, so that it is destroyed after it.
        OstraEffectManager effects;
        std::unique_ptr<OstraWithIdentity> manager;
        RecordingDialogService dialogs;
        // Must follow dialogs, which it refers to: members are built in this order and destroyed
        // in reverse, so the replacement ends while the recorder still exists.
        DialogService::ScopedReplacement dialogReplacement { dialogs };
    };

    // Turns a message into failure text. One that does not parse as a parameter message is named
    // by its sixth raw byte, so it must be at least six bytes long.
    juce::String describe (const juce::MidiMessage& message)
    {
        ParamMessageHalf half;

        if (ParamCodec::parse (message, half))
            return "request " + juce::String (half.requestId) + " a=" + juce::String (half.a) + " b=" + juce::String (half.b);

        return "function 0x" + juce::String::toHexString ((int) message.getRawData()[5]);
    }
} // namespace

TEST_F (OperationSweep, theSimulatedUnitAnswersEveryRequestOfEveryDeviceOperation)
{
    std::map<juce::String, juce::StringArray> unanswered;
    std::map<uint8_t, int> functionsSeen;
    int requestsSeen = 0;

    for (int index = 0; index < DeviceOperationTable::numOperations; ++index)
    {
        const auto id = (OperationId) index;
        auto& operation = manager->getOperation (id);
        unit->clearLog();

        ASSERT_TRUE (manager->queueOperation (&operation)) << operation.name;
        // The arguments have to be in place before the pump below first runs the head operation.
        prepare (id, operation);
        ASSERT_TRUE (runUntilEnded (operation)) << operation.name << " did not end";
        // The operation may end while the unit is still busy with its last messages, and the log
        // is complete only after that.
        ASSERT_TRUE (unit->waitUntilIdle (30000));

        requestsSeen += unit->getNumReceivedMessages();

        // Indexing the map creates an entry even when the count is 0, so a function that never
        // occurs is still caught by the final loop.
        for (const uint8_t function : { 0x01, 0x03, 0x19, 0x1F, 0x74, 0x77, 0x7A, 0x08, 0x47 })
            functionsSeen[function] += unit->countReceived (function);

        for (const auto& message : unit->getUnansweredMessages())
            unanswered[operation.name].add (describe (message));
    }

    for (const auto& [name, requests] : unanswered)
        ADD_FAILURE() << name << ": no answer to " << requests.joinIntoString (", ");

    // Without this floor a sweep that sent nothing would have no unanswered requests and would
    // pass the check above.
    EXPECT_GT (requestsSeen, 5000) << "the sweep reached the unit";

    // Parameter requests, preset and cabinet dumps, value lists and their uploads, identity.
    for (const auto& [function, count] : functionsSeen)
        EXPECT_GT (count, 0) << "function 0x" << juce::String::toHexString ((int) function);
}
