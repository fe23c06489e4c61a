/*
 * Tests the bookkeeping a device manager does with no unit attached: its operation queue and busy
 * counter, its events, the 84-cell grid with its block state table, the defaults of a fresh
 * manager and the life of its worker threads. The tests stand in for the main loop: they queue an
 * operation, step it, set its status by hand and take it off, or they post events and deliver them
 * one call at a time. Polled data goes in through the store calls, the block list before the block
 * states, because a grid block's state can be placed only once the list says which cell holds it.
 */
#include <gtest/gtest.h>

#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // Members are built in declaration order and each needs the one before: the folder gives the
    // settings their file, and makeServices() takes the address of settings while manager is being
    // initialised. Destruction runs the other way round, so the manager goes while its settings
    // still exist.
    struct ManagerWithSettings
    {
        TempFolder folder;
        OstraGlobalConfiguration settings{ folder.getChildFile ("Ostra-Edit.settings") };
        OstraDeviceManager manager{ makeServices() };

        CorvaDeviceManager::Services makeServices()
        {
            CorvaDeviceManager::Services services;
            // The address goes in, not a copy, so the counter a test reads in settings is the one
            // the manager raises and lowers.
            services.configuration = &settings;
            return services;
        }
    };

    /** Records what a listener reads back from the slot each time it is told of an event. */
    struct EventRecorder : public juce::ChangeListener
    {
        // The manager must outlive the recorder, whose destructor calls back into it; a test
        // therefore declares the manager first.
        explicit EventRecorder (CorvaDeviceManager& managerToWatch)
            : manager (managerToWatch) { manager.addChangeListener (this); }
        ~EventRecorder() override { manager.removeChangeListener (this); }

        // The callback itself carries no event data, so the slot is read at once, before a later
        // delivery puts another event there.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // The recorded test events never use 0xFF as a flag, so a flag the manager did not
            // write would show in the record.
            uint8_t first = 0xFF, second = 0xFF;
            const auto code = manager.getLastEvent (&first, &second);
            events.push_back ({ code, first, second });
        }

        struct Seen
        {
            uint32_t code;
            uint8_t firstFlag;
            uint8_t secondFlag;
        };

        CorvaDeviceManager& manager;
        std::vector<Seen> events;
    };

    // Sets the block id and the channel; whatever else a record holds stays at its default, so two
    // calls with the same arguments compare equal.
    BlockStateRecord stateOf (uint32_t blockId, uint32_t channel)
    {
        BlockStateRecord record;
        record.setBlockId (blockId);
        record.setChannel (channel);
        return record;
    }

    // Takes pairs of cell and block id and gives each an input mask of 0. Cells that are not named
    // stay as a default list has them.
    PresetBlockList gridWith (std::initializer_list<std::pair<int, uint16_t>> cells)
    {
        PresetBlockList list;

        for (const auto& [cell, blockId] : cells)
            list.setCell (cell, { blockId, 0 });

        return list;
    }
} // namespace

//==============================================================================
TEST (CorvaDeviceManagerQueue, anOperationCountsAsBusyFromItsBeginningUntilItLeavesTheQueue)
{
    ManagerWithSettings fixture;
    auto& manager = fixture.manager;
    auto& changePreset = manager.getOperation (OperationId::changePreset);
    auto& setTempo = manager.getOperation (OperationId::setTempo);

    // Waiting in the queue holds nothing off: an operation behind a long read would hold the
    // current preset's reads off for as long as that read takes.
    ASSERT_TRUE (manager.queueOperation (&changePreset));
    ASSERT_TRUE (manager.queueOperation (&setTempo));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
    EXPECT_EQ (manager.getOperationQueue().size(), 2);
    EXPECT_EQ (manager.getHeadOperation(), &changePreset);
    // Queueing already sets active and the running status, so these two cannot tell a waiting
    // operation from one that has begun; the busy counter can.
    EXPECT_EQ (changePreset.active, 1);
    EXPECT_EQ (changePreset.status, (uint32_t)KelStateMachine::running);
    EXPECT_EQ (changePreset.cursor, 0);
    EXPECT_NE (changePreset.queuedAtMs, 0u);

    // Its first step begins it.
    manager.runOperationStep (&changePreset);
    EXPECT_EQ (fixture.settings.pollingBusyCount, 1);
    EXPECT_EQ (changePreset.active, 1);

    // Still running: the owner of the queue cannot take it off yet.
    EXPECT_FALSE (manager.removeEndedOperation (&changePreset));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 1);

    // With no unit there to carry the steps through, the test ends the operation by its status.
    // Removal goes by that status and brings the counter from 1 back to 0.
    changePreset.setStatus (KelStateMachine::done);
    EXPECT_TRUE (manager.removeEndedOperation (&changePreset));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
    EXPECT_EQ (manager.getHeadOperation(), &setTempo);
    // The operation has ended but is no longer queued, so a repeated call returns false and leaves
    // setTempo at the head.
    EXPECT_FALSE (manager.removeEndedOperation (&changePreset));

    // One that never began leaves the counter as it is.
    setTempo.setStatus (KelStateMachine::failed);
    EXPECT_TRUE (manager.removeEndedOperation (&setTempo));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
    EXPECT_EQ (manager.getHeadOperation(), nullptr);
}

TEST (CorvaDeviceManagerQueue, aSecondRequestForAnActiveOperationIsDropped)
{
    ManagerWithSettings fixture;
    auto& manager = fixture.manager;
    auto& setChannel = manager.getOperation (OperationId::setChannel);

    ASSERT_TRUE (manager.queueOperation (&setChannel));
    // Set after queueing, because queueing empties the list, as the end of this test shows. The
    // entry is packed: the shift binds tighter than the or, so 1 lands in the upper 32 bits and 58
    // in the lower.
    setChannel.channelChanges.add ((uint64_t)1 << 32 | 58);
    setChannel.cursor = 1;

    // The check for an active operation has to come before any reset. A call that reset first
    // would empty the list and put the cursor back to 0 under the running operation.
    EXPECT_FALSE (manager.queueOperation (&setChannel));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0) << "not begun";
    EXPECT_EQ (manager.getOperationQueue().size(), 1);
    EXPECT_EQ (setChannel.channelChanges.size(), 1); // the running one keeps its arguments
    EXPECT_EQ (setChannel.cursor, 1);

    // Once it has ended and left the queue it can be queued again, with fresh arguments.
    setChannel.setStatus (KelStateMachine::done);
    ASSERT_TRUE (manager.removeEndedOperation (&setChannel));
    EXPECT_TRUE (manager.queueOperation (&setChannel));
    EXPECT_TRUE (setChannel.channelChanges.isEmpty());
    EXPECT_EQ (setChannel.cursor, 0);
    // No step was run in either round, so two queueings and one removal leave the counter where it
    // began.
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
}

TEST (CorvaDeviceManagerQueue, aNullOperationIsIgnored)
{
    ManagerWithSettings fixture;
    EXPECT_FALSE (fixture.manager.queueOperation (nullptr));
    EXPECT_FALSE (fixture.manager.removeEndedOperation (nullptr));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
    EXPECT_TRUE (fixture.manager.getOperationQueue().isEmpty());
}

TEST (CorvaDeviceManagerQueue, theBusyCounterNeverGoesBelowZero)
{
    ManagerWithSettings fixture;
    auto& operation = fixture.manager.getOperation (OperationId::bypassBlock);

    ASSERT_TRUE (fixture.manager.queueOperation (&operation));
    // The step raises the counter to 1, which obliges the removal to lower it again. With the
    // counter set to 0 in between, a decrement without a check would take it past its floor.
    fixture.manager.runOperationStep (&operation);
    fixture.settings.pollingBusyCount = 0; // e.g. reset by someone else meanwhile
    operation.setStatus (KelStateMachine::done);
    EXPECT_TRUE (fixture.manager.removeEndedOperation (&operation));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
}

TEST (CorvaDeviceManagerQueue, anOperationThatDoesNotCountAsBusyLeavesTheCounterAlone)
{
    ManagerWithSettings fixture;
    auto& operation = fixture.manager.getOperation (OperationId::queryParamDefinition);
    // The flag is a property of the operation and outlasts queueing, unlike the arguments.
    operation.countsAsBusy = 0;

    ASSERT_TRUE (fixture.manager.queueOperation (&operation));
    fixture.manager.runOperationStep (&operation);
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
    EXPECT_EQ (operation.countsAsBusy, 0); // queueing keeps it
    operation.setStatus (KelStateMachine::done);
    EXPECT_TRUE (fixture.manager.removeEndedOperation (&operation));
    EXPECT_EQ (fixture.settings.pollingBusyCount, 0);
}

TEST (CorvaDeviceManagerQueue, queueingWorksWithoutASettingsObject)
{
    // Default services bring no settings object, so there is no counter to keep; queueing and
    // removal must work from the operation's own state.
    OstraDeviceManager manager ({});
    auto& operation = manager.getOperation (OperationId::changeScene);
    EXPECT_TRUE (manager.queueOperation (&operation));
    operation.setStatus (KelStateMachine::done);
    EXPECT_TRUE (manager.removeEndedOperation (&operation));
}

//==============================================================================
TEST (CorvaDeviceManagerEvents, eventsPostedBeforeTheNextTickReachListenersOnePerTickInOrder)
{
    OstraDeviceManager manager ({});
    EventRecorder recorder (manager);

    // A begin and an end event within one tick: the end event must not be lost to the pages.
    manager.postEvent (23, 1, 1);
    manager.postEvent (24, 1, 0);
    EXPECT_TRUE (manager.isEventPending());
    // With two events posted the older one is shown: the second post must not overwrite 23 before
    // a listener has seen it.
    EXPECT_EQ (manager.getLastEvent (nullptr, nullptr), 23u);

    // Listeners are called before this returns, so the recorder has its entry at once and the test
    // needs no message loop.
    EXPECT_TRUE (manager.deliverPendingEvent());
    ASSERT_EQ (recorder.events.size(), 1u);
    EXPECT_EQ (recorder.events[0].code, 23u);
    EXPECT_EQ (recorder.events[0].secondFlag, 1);
    EXPECT_TRUE (manager.isEventPending());

    EXPECT_TRUE (manager.deliverPendingEvent());
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_EQ (recorder.events[1].code, 24u);
    EXPECT_EQ (recorder.events[1].firstFlag, 1);
    EXPECT_EQ (recorder.events[1].secondFlag, 0);

    EXPECT_FALSE (manager.isEventPending());
    // With nothing pending the call returns false and tells nobody. The draining loop further down
    // relies on that false to end.
    EXPECT_FALSE (manager.deliverPendingEvent());
    EXPECT_EQ (recorder.events.size(), 2u);

    // A flood keeps the newest events, never more than the bound.
    for (uint32_t code = 1; code <= CorvaDeviceManager::maxWaitingEvents + 10; ++code)
        manager.postEvent (code, 0, 0);

    recorder.events.clear();

    while (manager.deliverPendingEvent()) {}

    // The first event goes straight into the slot, which the bound does not count, and the others
    // wait behind it. With N for maxWaitingEvents, N + 10 are posted and N + 1 delivered, so 9 are
    // dropped. As event 1 still comes first and N + 10 last, the loss falls on waiting events in
    // between.
    ASSERT_EQ (recorder.events.size(), CorvaDeviceManager::maxWaitingEvents + 1);
    EXPECT_EQ (recorder.events.front().code, 1u);
    EXPECT_EQ (recorder.events.back().code, CorvaDeviceManager::maxWaitingEvents + 10);
}

TEST (CorvaDeviceManagerEvents, readingTheLastEventLeavesItPendingAndAcceptsNullFlags)
{
    OstraDeviceManager manager ({});
    manager.postEvent (DeviceEvent::deviceInUse, 1, 0);

    EXPECT_EQ (manager.getLastEvent (nullptr, nullptr), 2u);
    // Both start at values other than the posted 1 and 0, so the checks below pass only if the
    // call writes the flags.
    uint8_t first = 0, second = 9;
    EXPECT_EQ (manager.getLastEvent (&first, &second), 2u);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
    EXPECT_TRUE (manager.isEventPending());
}

TEST (CorvaDeviceManagerEvents, eventsPostedFromOtherThreadsLeaveOneWholeEvent)
{
    OstraDeviceManager manager ({});
    std::vector<std::thread> posters;

    // Each poster's flags encode its code, so that a torn event would show as a mismatch.
    for (uint8_t poster = 1; poster <= 4; ++poster)
        posters.emplace_back ([&manager, poster]
                              {
                                  // Poster 3, for example, posts code 103 with the flags 3 and 6;
                                  // a 103 beside the flags 2 and 4 would be a mixture of two
                                  // posts.
                                  for (int i = 0; i < 2000; ++i)
                                      manager.postEvent (100u + poster, poster, (uint8_t) (poster * 2)); });

    // Joining first means that no post is still under way when the slot is read. It is also
    // required by std::thread, which ends the process if destroyed while joinable.
    for (auto& thread : posters)
        thread.join();

    uint8_t first = 0, second = 0;
    const auto code = manager.getLastEvent (&first, &second);
    // Which poster's event stands in the slot depends on timing, so the code is checked as a range
    // and the flags are checked against whatever code was found.
    ASSERT_GE (code, 101u);
    ASSERT_LE (code, 104u);
    EXPECT_EQ (first, code - 100);
    EXPECT_EQ (second, (code - 100) * 2);
    EXPECT_TRUE (manager.isEventPending());
}

//==============================================================================
TEST (CorvaDeviceManagerGrid, cellIndexIsColumnTimesSixPlusRow)
{
    OstraDeviceManager manager ({});
    PresetBlockList list;

    // Each of the 84 cells, 14 columns of 6 rows, gets a block id of its own, so a wrong index
    // shows as another id. The mask wraps at 64: cell 83 gets id 183 and mask 19.
    for (int cell = 0; cell < 84; ++cell)
        list.setCell (cell, { (uint16_t)(cell + 100), (uint16_t)(cell % 64) });

    manager.storePolledBlockList (list);

    struct Case
    {
        int column, row, cell;
    };

    // Column 7, row 3 is cell 7 * 6 + 3 = 45, so block id 145 and mask 45 are expected. The list
    // includes the first and last cells and the step from row 5 to the next column.
    for (const auto& c : { Case{ 0, 0, 0 }, Case{ 0, 5, 5 }, Case{ 1, 0, 6 }, Case{ 2, 1, 13 }, Case{ 7, 3, 45 }, Case{ 13, 0, 78 }, Case{ 13, 5, 83 } })
    {
        const auto cell = manager.getGridCell (c.column, c.row);
        EXPECT_EQ (cell.blockId, c.cell + 100) << c.column << "," << c.row;
        EXPECT_EQ (cell.inputMask, c.cell % 64) << c.column << "," << c.row;
    }

    // Column and row each need a range check of their own. Row 6 of column 0 works out as index 6,
    // a valid cell that belongs to column 1, so checking the index alone would return the wrong
    // block.
    for (const auto& [column, row] : { std::pair{ -1, 0 }, std::pair{ 14, 0 }, std::pair{ 0, 6 }, std::pair{ 0, -1 } })
        EXPECT_TRUE (manager.getGridCell (column, row).isEmpty()) << column << "," << row;
}

//==============================================================================
TEST (CorvaDeviceManagerBlockTable, beforeAPresetOnlyTheBlocksWithoutACellAreKept)
{
    OstraDeviceManager manager ({});
    // No list has been stored, so nothing says where block 58 stands and its record is not kept.
    // Blocks 2, 199 and 201 have records outside the grid and need no list.
    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (2, 3), stateOf (199, 4), stateOf (201, 5) });

    EXPECT_FALSE (manager.isPresetValid());
    EXPECT_EQ (manager.getOwnStateRecord (2).getChannel(), 3u);
    EXPECT_EQ (manager.getOwnStateRecord (199).getChannel(), 4u);
    EXPECT_EQ (manager.getOwnStateRecord (201).getChannel(), 5u);

    for (int cell = 0; cell < 84; ++cell)
        EXPECT_EQ (manager.getBlockTableRecord (cell), BlockStateRecord()) << cell;
}

TEST (CorvaDeviceManagerBlockTable, eachRecordGoesToTheFirstCellHoldingItsBlock)
{
    OstraDeviceManager manager ({});
    // Amp 1 at column 2, row 1 (cell 13); a delay at column 5, row 0 (cell 30) and again at cell 40.
    manager.storePolledBlockList (gridWith ({ { 13, 58 }, { 30, 70 }, { 40, 70 }, { 83, 1024 } }));

    manager.storePolledBlockStates ({ stateOf (58, 2), stateOf (70, 1), stateOf (1024, 0), stateOf (201, 3) });

    EXPECT_EQ (manager.getBlockTableRecord (13).getBlockId(), 58u);
    EXPECT_EQ (manager.getBlockTableRecord (13).getChannel(), 2u);
    EXPECT_EQ (manager.getBlockTableRecord (30).getBlockId(), 70u);
    // Block 70 also stands here, but the lower cell, 30, has taken its record. A reader of a
    // repeated block must look at its first cell.
    EXPECT_EQ (manager.getBlockTableRecord (40), BlockStateRecord());
    // Cell 83 is the last one, 13 * 6 + 5, so a search that stopped one cell short would lose this
    // record.
    EXPECT_EQ (manager.getBlockTableRecord (83).getBlockId(), 1024u);
    EXPECT_EQ (manager.getOwnStateRecord (201).getChannel(), 3u);
}

TEST (CorvaDeviceManagerBlockTable, aRecordOfABlockInNoCellIsDropped)
{
    OstraDeviceManager manager ({});
    manager.storePolledBlockList (gridWith ({ { 0, 58 } }));

    // 66 stands in no cell; an all-zero record is what a failed read leaves; 0x1003A only shares its low bits with 58.
    manager.storePolledBlockStates ({ stateOf (66, 1), BlockStateRecord(), stateOf (0x1003A, 3) });

    for (int cell = 0; cell < 84; ++cell)
        EXPECT_EQ (manager.getBlockTableRecord (cell), BlockStateRecord()) << cell;

    // The indexes just outside 0 to 83 give an empty record instead of reading beyond the table.
    EXPECT_EQ (manager.getBlockTableRecord (-1), BlockStateRecord());
    EXPECT_EQ (manager.getBlockTableRecord (84), BlockStateRecord());
}

TEST (CorvaDeviceManagerBlockTable, everyPassStartsFromAnEmptyTable)
{
    OstraDeviceManager manager ({});
    manager.storePolledBlockList (gridWith ({ { 0, 58 }, { 6, 70 } }));
    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (70, 2), stateOf (2, 3) });

    // A pass replaces the table and does not merge into it. Blocks 58 and 2 are absent this time,
    // so their records go, in the grid and outside it alike.
    manager.storePolledBlockStates ({ stateOf (70, 3) });

    EXPECT_EQ (manager.getBlockTableRecord (0), BlockStateRecord());
    EXPECT_EQ (manager.getBlockTableRecord (6).getChannel(), 3u);
    EXPECT_EQ (manager.getOwnStateRecord (2), BlockStateRecord());
}

TEST (CorvaDeviceManagerBlockTable, theGenerationChangesExactlyWhenARecordChanges)
{
    OstraDeviceManager manager ({});
    manager.storePolledBlockList (gridWith ({ { 0, 58 }, { 6, 70 } }));

    // Read after the list is stored, so the first check measures the block states alone.
    auto generation = manager.getBlockTableGeneration();
    // Compares with the generation at the previous call and then moves the mark, so each check
    // covers what happened since the last one. Call it once for each step.
    const auto changed = [&]
    {
        const auto now = manager.getBlockTableGeneration();
        const bool different = now != generation;
        generation = now;
        return different;
    };

    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (70, 2) });
    EXPECT_TRUE (changed());

    // The same states polled again, in another order: nothing a reader would see changed.
    manager.storePolledBlockStates ({ stateOf (70, 2), stateOf (58, 1) });
    EXPECT_FALSE (changed());

    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (70, 3) });
    EXPECT_TRUE (changed());

    // An own record counts too, and so does a record that goes.
    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (70, 3), stateOf (201, 4) });
    EXPECT_TRUE (changed());
    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (70, 3) });
    EXPECT_TRUE (changed());

    // Two grid records are still held at this point, so forgetting the preset takes something away
    // and counts as a change.
    manager.clearPreset();
    EXPECT_TRUE (changed());
}

TEST (CorvaDeviceManagerBlockTable, forgettingThePresetEmptiesListAndTable)
{
    OstraDeviceManager manager ({});
    manager.storePolledBlockList (gridWith ({ { 0, 58 } }));
    manager.storePolledBlockStates ({ stateOf (58, 1), stateOf (199, 2) });

    manager.clearPreset();

    EXPECT_FALSE (manager.isPresetValid());
    EXPECT_EQ (manager.getPresetBlockList(), PresetBlockList());
    EXPECT_EQ (manager.getBlockTableRecord (0), BlockStateRecord());
    // This record lies outside the grid, yet it goes with the preset too.
    EXPECT_EQ (manager.getOwnStateRecord (199), BlockStateRecord());
}

//==============================================================================
TEST (CorvaDeviceManager, startsWithTheDefaultsOfAnUnknownUnit)
{
    OstraDeviceManager manager ({});

    EXPECT_EQ (manager.getModelByte(), 0);
    EXPECT_FALSE (manager.isVersionValid());
    EXPECT_FALSE (manager.isSysInfoValid());
    EXPECT_FALSE (manager.isPresetValid());
    EXPECT_FALSE (manager.isBlockAvailable (58));
    // This id does not fit the 16 bits of a cell's block id, and the call must still answer false
    // for it.
    EXPECT_FALSE (manager.isBlockAvailable (100000));
    EXPECT_EQ (manager.getRecentPresets().getMaximumCount(), 10);
    EXPECT_EQ (manager.getSwitchClipboard().perPresetOverride, -1);
    EXPECT_FALSE (manager.isEventPending());
    EXPECT_EQ (manager.getLastEvent (nullptr, nullptr), 0u);
}

TEST (CorvaDeviceManager, theBaseGatesExplainWhatIsMissing)
{
    OstraDeviceManager manager ({});
    juce::String message;

    // The base's own answers, which the Ostra replaces for the gates it has.
    EXPECT_FALSE (manager.CorvaDeviceManager::supportsSetlists (message));
    EXPECT_EQ (message, juce::String ("Setlists/Songs is not supported by this firmware."));
    EXPECT_FALSE (manager.CorvaDeviceManager::supportsSceneManager (message));
    EXPECT_EQ (message, juce::String ("Scene Manager is not supported."));
    // Called without the qualifier, so this is the answer the OstraDeviceManager itself gives.
    EXPECT_TRUE (manager.featureGate2());
    EXPECT_FALSE (manager.CorvaDeviceManager::featureGate1());
}

TEST (CorvaDeviceManager, theThreadFactoryNamesItsThreads)
{
    OstraDeviceManager manager ({});
    // Passing {} as the name gets the default one checked below, while a given name is used as it
    // is. Neither thread is started.
    auto job = manager.createDeviceManagerThread (manager.getDeviceInformation(), {});
    auto polling = manager.createDeviceManagerThread (manager.getDeviceInformation(), "PollingThread");

    ASSERT_NE (job, nullptr);
    EXPECT_EQ (job->getThreadName(), juce::String ("DeviceManagerThread"));
    EXPECT_EQ (polling->getThreadName(), juce::String ("PollingThread"));
}

//==============================================================================
namespace
{
    /** A worker that runs until it is asked to exit, and says when it has begun and when it has ended. */
    class LingeringThread : public DeviceManagerThread
    {
    public:
        LingeringThread (std::atomic<int>& startedCount, std::atomic<int>& endedCount)
            : DeviceManagerThread ("Lingering", {}), started (startedCount), ended (endedCount) {}

    private:
        // The wait is short, so a request to exit is noticed within about 5 ms even if nothing
        // wakes the thread.
        void run() override
        {
            ++started;

            while (! threadShouldExit())
                wait (5);

            // Reached only by leaving the loop in the normal way; a thread killed by force would
            // not be counted.
            ++ended;
        }

        // Both workers and the test's own thread use these counters, hence the atomics. They are
        // references, so the counters must outlive the threads.
        std::atomic<int>& started;
        std::atomic<int>& ended;
    };

    class ManagerWithRunningWorkers : public OstraDeviceManager
    {
    public:
        ManagerWithRunningWorkers (std::atomic<int>& startedCount, std::atomic<int>& endedCount)
            : OstraDeviceManager ({})
        {
            // The workers go into inherited members and this class has no destructor of its own,
            // so stopping them is left to the base classes.
            pollingThread = std::make_unique<LingeringThread> (startedCount, endedCount);
            jobThread = std::make_unique<LingeringThread> (startedCount, endedCount);
            pollingThread->startThread();
            jobThread->startThread();
        }
    };
} // namespace

TEST (CorvaDeviceManager, destructionStopsEveryWorkerThreadItStarted)
{
    std::atomic<int> startedCount{ 0 }, endedCount{ 0 };
    auto manager = std::make_unique<ManagerWithRunningWorkers> (startedCount, endedCount);
    // Both workers must have entered run() before the manager goes. One stopped earlier would
    // never raise its ended count, and the last check would fail.
    ASSERT_TRUE (runMessageLoopUntil ([&startedCount]
                                      { return startedCount.load() == 2; },
                                      30000));
    EXPECT_EQ (endedCount.load(), 0);

    manager.reset();
    // Read straight after reset(), so the destructor must have waited for both threads to finish,
    // not merely asked them to.
    EXPECT_EQ (endedCount.load(), 2);
}
