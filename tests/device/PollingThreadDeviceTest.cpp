#include "core/OstraGlobalConfiguration.h"
#include "comm/MidiPortLayer.h"
#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "device/DeviceManagerThread.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedUnitPorts.h"

#include "support/MessageLoop.h"
#include "support/TempUserFolders.h"
#include "device/SimulatedJobFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    /** Lets a test hold the results lock, as a polling pass would. */
    class InspectableThread : public DeviceManagerThread
    {
    public:
        using DeviceManagerThread::DeviceManagerThread;
        using DeviceManagerThread::resultsLock;
    };

    /** The polling thread talking to the simulated unit through the real engine. */
    class PollingWithSimulatedUnit : public SimulatedUnitFixture
    {
    protected:
        PollingWithSimulatedUnit() : SimulatedUnitFixture (31) {}

        void SetUp() override
        {
            SimulatedUnitFixture::SetUp();

            if (HasFatalFailure())
                return;

            configuration = std::make_unique<OstraGlobalConfiguration> (folder.getChildFile ("polling.settings"));

            DeviceManagerThread::Services services;
            services.engine = engine.get();
            services.configuration = configuration.get();

            DeviceInformation information;
            information.model = SysExCodec::modelOstra;
            polling = std::make_unique<InspectableThread> (DeviceManagerThread::pollingThreadName, information, services);
            ASSERT_TRUE (polling->setJob (DeviceManagerThread::jobPollDevice, 0));
        }

        void TearDown() override
        {
            if (polling != nullptr)
            {
                EXPECT_TRUE (polling->stopAndWait());
            }

            polling.reset();
            SimulatedUnitFixture::TearDown();
            configuration.reset();
        }

        void startPolling (uint32_t listPeriodMs, uint32_t statePeriodMs)
        {
            configuration->blockListPeriodMs = listPeriodMs;
            configuration->blockStatePeriodMs = statePeriodMs;
            ASSERT_TRUE (polling->startThread());
        }

        juce::Array<BlockStateRecord> waitForStates()
        {
            juce::Array<BlockStateRecord> states;
            EXPECT_TRUE (runMessageLoopUntil ([&] { return polling->tryGetPublishedStates (states) && ! states.isEmpty(); }, 60000));
            return states;
        }


        /** What the main window's timer does each tick: copy what the polling published into the model. */
        void copyIntoModel (CorvaDeviceManager& model)
        {
            const juce::ScopedLock presetScope (model.getPresetLock());

            PresetBlockList list;
            bool isValid = false;

            if (polling->tryGetPublishedBlockList (list, isValid) && isValid)
                model.storePolledBlockList (list);

            juce::Array<BlockStateRecord> states;

            if (polling->tryGetPublishedStates (states) && ! states.isEmpty())
                model.storePolledBlockStates (states);
        }

        TempFolder folder;
        std::unique_ptr<OstraGlobalConfiguration> configuration;
        std::unique_ptr<InspectableThread> polling;
    };
}

TEST_F (PollingWithSimulatedUnit, aPassPublishesTheListAndOneStatePerOccupiedCellThenBlocks2_199And201)
{
    startPolling (50, 100000);
    const auto states = waitForStates();

    PresetBlockList list;
    bool isValid = false;
    ASSERT_TRUE (polling->tryGetPublishedBlockList (list, isValid));
    EXPECT_TRUE (isValid);
    EXPECT_TRUE (list.isSameIgnoringCpuUsage (SimulatedPresetState::makeBlockList (unit->getState())));

    std::vector<uint32_t> expectedIds;

    for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
        if (! list.getCell (cell).isEmpty())
            expectedIds.push_back (list.getCell (cell).blockId);

    ASSERT_GE (expectedIds.size(), 3u);
    expectedIds.insert (expectedIds.end(), { 2, 199, 201 });

    ASSERT_EQ ((size_t) states.size(), expectedIds.size());

    for (size_t i = 0; i < expectedIds.size(); ++i)
        EXPECT_EQ (states[(int) i].getBlockId(), expectedIds[i]) << i;
}

TEST_F (PollingWithSimulatedUnit, changesMadeOnTheUnitsFrontPanelReachTheDeviceModel)
{
    OstraDeviceManager model ({});
    auto& state = unit->getState();
    startPolling (50, 200);

    // Another preset chosen on the unit.
    state.setCurrentPreset (12);
    const auto expected = SimulatedPresetState::makeBlockList (state);
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        copyIntoModel (model);
        return model.isPresetValid() && model.getPresetBlockList().isSameIgnoringCpuUsage (expected);
    }, 30000));

    // A block switched off and set to channel D: the list stays the same, the next state pass shows it.
    const auto cell = [&]
    {
        for (int index = 0; index < PresetBlockList::numCells; ++index)
            if (! expected.getCell (index).isEmpty())
                return index;

        return -1;
    }();

    ASSERT_GE (cell, 0);
    const auto blockId = expected.getCell (cell).blockId;
    state.setBlockState (blockId, { true, 3 });

    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        copyIntoModel (model);
        const auto record = model.getBlockTableRecord (cell);
        return record.getBlockId() == blockId && record.isBypassed() && record.getChannel() == 3;
    }, 30000));

    // A block placed in an empty cell.
    const int emptyCell = PresetBlockList::getCellIndex (13, 5);
    ASSERT_TRUE (expected.getCell (emptyCell).isEmpty());
    state.setGridCell (emptyCell, { 70, 0 });

    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        copyIntoModel (model);
        return model.getGridCell (13, 5).blockId == 70 && model.getBlockTableRecord (emptyCell).getBlockId() == 70;
    }, 30000));

    EXPECT_TRUE (model.getPresetBlockList().isEdited());
}

TEST_F (PollingWithSimulatedUnit, theFrontPanelsCommandsReachTheDeviceModelWithEachScenesOwnBlockStates)
{
    OstraDeviceManager model ({});
    SimulatedFrontPanel panel (unit->getState());
    startPolling (50, 200);

    ASSERT_TRUE (panel.execute ("preset 30").startsWith ("ok"));
    const auto expected = SimulatedPresetState::makeBlockList (unit->getState());
    int cell = 0;

    while (cell < PresetBlockList::numCells && expected.getCell (cell).isEmpty())
        ++cell;

    ASSERT_LT (cell, PresetBlockList::numCells);
    const auto blockId = juce::String (expected.getCell (cell).blockId);

    // Scene 2: the block bypassed on channel B; scene 1 keeps it engaged on A.
    ASSERT_TRUE (panel.execute ("scene 2").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("bypass " + blockId + " on").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("channel " + blockId + " B").startsWith ("ok"));

    const auto showsState = [&] (uint32_t scene, bool bypassed, uint32_t channel)
    {
        return runMessageLoopUntil ([&]
        {
            copyIntoModel (model);
            const auto record = model.getBlockTableRecord (cell);
            return model.isPresetValid() && model.getPresetBlockList().getPresetNumber() == 30 && model.getPresetBlockList().getScene() == scene
                && record.isBypassed() == bypassed && record.getChannel() == channel;
        }, 30000);
    };

    EXPECT_TRUE (showsState (1, true, 1));
    ASSERT_TRUE (panel.execute ("scene 1").startsWith ("ok"));
    EXPECT_TRUE (showsState (0, false, 0));
    ASSERT_TRUE (panel.execute ("scene 2").startsWith ("ok"));
    EXPECT_TRUE (showsState (1, true, 1));
    EXPECT_TRUE (model.getPresetBlockList().isEdited());

    // The preset's name, changed on the unit, reaches the list.
    ASSERT_TRUE (panel.execute ("name Panel Test").startsWith ("ok"));
    EXPECT_TRUE (runMessageLoopUntil ([&]
    {
        copyIntoModel (model);
        return model.getPresetBlockList().getPresetName().trimEnd() == "Panel Test";
    }, 30000));
}

TEST_F (PollingWithSimulatedUnit, aListThatChangesOnlyInItsCpuUsageStartsNoStatePass)
{
    startPolling (20, 1000000);
    waitForStates();
    const auto statesAfterFirstPass = (int) receivedRequests (DeviceManagerThread::blockStateRequestId).size();

    // The simulated meter moves every 250 ms: more than ten new lists over more than a second (so
    // over several moves of the meter), none of them a new preset.
    const auto listsBefore = (int) receivedRequests (DeviceManagerThread::blockListRequestId).size();
    const auto watchedFrom = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          return juce::Time::getMillisecondCounter() - watchedFrom >= 1100
                                              && (int) receivedRequests (DeviceManagerThread::blockListRequestId).size() > listsBefore + 10;
                                      },
                                      60000));
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockStateRequestId).size(), statesAfterFirstPass);

    // Any other change starts a pass at once, long before the state period (a thousand seconds).
    unit->getState().setCurrentScene (5);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) receivedRequests (DeviceManagerThread::blockStateRequestId).size() > statesAfterFirstPass; }, 60000));
}

TEST_F (PollingWithSimulatedUnit, withBothPeriodsZeroNothingIsAskedAndTheEmptyListIsPublished)
{
    startPolling (0, 0);
    runMessageLoopFor (300);

    EXPECT_EQ (unit->getNumReceivedMessages(), 0);

    // The try-lock may meet a pass (a slow one, under a sanitizer): the next tick tries again.
    PresetBlockList list;
    bool isValid = true;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return polling->tryGetPublishedBlockList (list, isValid); }, 60000));
    EXPECT_FALSE (isValid);
    EXPECT_EQ (list, PresetBlockList());
}

TEST_F (PollingWithSimulatedUnit, afterSuspendingTheListPartNoBlockListIsAskedFor)
{
    startPolling (20, 1000000);
    waitForStates();

    // A pass under way when the list part is suspended may still ask for a list: counted after
    // a whole pass that began once suspended, and once the unit has answered what it was asked.
    polling->setSuspendListPolling();
    const auto passesAtSuspension = polling->getNumPollingPasses();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return polling->getNumPollingPasses() >= passesAtSuspension + 2; },
                                      60000));
    ASSERT_TRUE (unit->waitUntilIdle (60000));
    const auto lists = (int) receivedRequests (DeviceManagerThread::blockListRequestId).size();
    const auto states = (int) receivedRequests (DeviceManagerThread::blockStateRequestId).size();

    unit->getState().setCurrentScene (6);
    runMessageLoopFor (400);
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockListRequestId).size(), lists);
    EXPECT_EQ ((int) receivedRequests (DeviceManagerThread::blockStateRequestId).size(), states);
}

TEST_F (PollingWithSimulatedUnit, theOwnerTakesTheResultsOnlyWithATryLockAndNeverWaits)
{
    startPolling (50, 100000);
    waitForStates();

    std::atomic<bool> held { false };
    std::atomic<bool> release { false };

    // The holder lets go when told, or after a minute should a try wait for the lock after all
    // (which then gets it and fails the test instead of hanging it).
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (polling->resultsLock);
        held = true;

        for (const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000; ! release && juce::Time::getMillisecondCounter() < giveUpAt;)
            juce::Thread::sleep (1);
    });

    while (! held)
        juce::Thread::sleep (1);

    PresetBlockList list;
    bool isValid = false;
    juce::Array<BlockStateRecord> states;

    // Refused while the lock is held, without waiting for it.
    EXPECT_FALSE (polling->tryGetPublishedBlockList (list, isValid));
    EXPECT_FALSE (polling->tryGetPublishedStates (states));
    EXPECT_TRUE (states.isEmpty());

    release = true;
    holder.join();

    // The polling thread itself holds the lock for a moment now and then; a later tick gets through.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return polling->tryGetPublishedBlockList (list, isValid); }, 30000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return polling->tryGetPublishedStates (states); }, 30000));
    EXPECT_TRUE (isValid);
    EXPECT_FALSE (states.isEmpty());
}

TEST_F (PollingWithSimulatedUnit, stoppingEndsPromptlyInTheMiddleOfAPassAndClearsThePublishedResults)
{
    // Slow answers make a state pass take seconds. Its requests go out in batches of eight queued
    // together, in the order of the published states.
    unit->setAnswerDelay (200);
    startPolling (20, 20);
    const auto pass = waitForStates();
    ASSERT_GT (pass.size(), 8) << "a pass of more than one batch";
    std::set<uint32_t> firstBatch;

    for (int i = 0; i < 8; ++i)
        firstBatch.insert (pass[i].getBlockId());

    // Stopped early in a later pass (its first state requests just asked), it asks for nothing
    // beyond the batch already queued: no later batch, and no list but the one read of the preset
    // it may have queued beside the batch before the stop.
    const auto statesSinceTheList = [this]
    {
        auto count = 0;

        for (const auto& request : receivedRequests())
        {
            if (request.requestId == DeviceManagerThread::blockListRequestId)
                count = 0;
            else if (request.requestId == DeviceManagerThread::blockStateRequestId)
                ++count;
        }

        return count;
    };

    ASSERT_TRUE (runMessageLoopUntil ([&] { const auto count = statesSinceTheList(); return count >= 1 && count <= 3; }, 60000));
    const auto askedBefore = receivedRequests().size();
    EXPECT_TRUE (polling->stopAndWait (60000));
    EXPECT_FALSE (polling->isThreadRunning());

    const auto asked = receivedRequests();
    int listReads = 0;

    for (auto i = askedBefore; i < asked.size(); ++i)
    {
        if (asked[i].requestId == DeviceManagerThread::blockListRequestId && ++listReads == 1)
            continue;

        EXPECT_TRUE (asked[i].requestId == DeviceManagerThread::blockStateRequestId && firstBatch.count (asked[i].a) != 0)
            << "asked for " << asked[i].requestId << " / " << asked[i].a << " after the stop";
    }

    PresetBlockList list;
    bool isValid = true;
    juce::Array<BlockStateRecord> states;
    ASSERT_TRUE (polling->tryGetPublishedBlockList (list, isValid));
    ASSERT_TRUE (polling->tryGetPublishedStates (states));
    EXPECT_FALSE (isValid);
    EXPECT_EQ (list, PresetBlockList());
    EXPECT_TRUE (states.isEmpty());
}

TEST_F (PollingWithSimulatedUnit, whenTheConnectionIsLostThePollingEndsByItself)
{
    startPolling (20, 100);
    waitForStates();

    engine->stop();
    EXPECT_TRUE (polling->waitForThreadToExit (60000));

    PresetBlockList list;
    bool isValid = true;
    ASSERT_TRUE (polling->tryGetPublishedBlockList (list, isValid));
    EXPECT_FALSE (isValid);
}

TEST_F (PollingWithSimulatedUnit, aBlockListReadThatFailsKeepsTheLastGoodListAndStates)
{
    startPolling (20, 100000);
    const auto goodStates = waitForStates();
    const auto goodList = SimulatedPresetState::makeBlockList (unit->getState());

    struct Case
    {
        const char* name;
        const char* fault;
    };

    // "garble" keeps the checksum valid but cuts the 640-byte list to fewer bytes than it announces.
    const Case cases[] = { { "garbled", "garble 1" }, { "corrupted", "corrupt 1" }, { "refused", "refuse 1" }, { "lost", "drop 1" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit->clearLog();
        ASSERT_TRUE (unit->applyFaultCommand ("target id=46").startsWith ("ok"));
        ASSERT_TRUE (unit->applyFaultCommand (c.fault).startsWith ("ok"));

        // Watch what is published until the faulty answer and two good ones have come and gone.
        bool alwaysGood = true;

        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              PresetBlockList list;
                                              bool isValid = false;
                                              juce::Array<BlockStateRecord> states;

                                              if (polling->tryGetPublishedBlockList (list, isValid))
                                                  alwaysGood = alwaysGood && isValid && list.isSameIgnoringCpuUsage (goodList);

                                              if (polling->tryGetPublishedStates (states))
                                                  alwaysGood = alwaysGood && states.size() == goodStates.size();

                                              return receivedRequests (ParamCodec::requestBlockList).size() >= 3;
                                          },
                                          10000));
        EXPECT_TRUE (alwaysGood);
        unit->clearFaults();
    }
}

TEST_F (PollingWithSimulatedUnit, eachPartAsksAtMostOncePerItsPeriodAndAPeriodGivenBackIsTakenUpAtOnce)
{
    constexpr uint32_t listPeriodMs = 200, statePeriodMs = 300;
    const auto countLists = [this] { return (int) receivedRequests (DeviceManagerThread::blockListRequestId).size(); };
    startPolling (listPeriodMs, statePeriodMs);

    // The thread sleeps between passes, each part by its own period: the states, on the longer
    // period, are asked in no more passes than the list (counted, whatever the machine's speed).
    ASSERT_TRUE (runMessageLoopUntil ([&] { return countLists() >= 4; }, 60000));
    const auto stateRequests = (int) receivedRequests (DeviceManagerThread::blockStateRequestId).size();
    const auto lists = countLists();
    const auto perPass = (int) waitForStates().size();

    ASSERT_GT (perPass, 0);
    EXPECT_LE (stateRequests / perPass, lists + 1) << "the first list starts a pass of its own";

    // Resting (a busy unit), then the periods given back: the sleeping thread is woken and asks at once.
    configuration->blockListPeriodMs = 0;
    configuration->blockStatePeriodMs = 0;
    polling->notify();
    const auto listsBefore = countLists();
    configuration->blockListPeriodMs = listPeriodMs;
    polling->notify();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return countLists() > listsBefore; }, 60000));
}

TEST_F (PollingWithSimulatedUnit, aHolderReleasingItsHoldLeavesAnotherHoldersHoldInForce)
{
    startPolling (20, 1000000);
    waitForStates();

    // The tuner holds both polls, the layout editor the block states; the tuner lets go.
    polling->holdPolling (DeviceManagerThread::heldByTuner, true, true);
    polling->holdPolling (DeviceManagerThread::heldByLayoutEditor, false, true);
    EXPECT_TRUE (polling->isListPollingHeld());
    EXPECT_TRUE (polling->isStatePollingHeld());

    polling->releasePolling (DeviceManagerThread::heldByTuner);
    EXPECT_FALSE (polling->isListPollingHeld());
    EXPECT_TRUE (polling->isStatePollingHeld()) << "the layout editor's hold stays";

    // The list is asked for again.
    const auto lists = receivedRequests (DeviceManagerThread::blockListRequestId).size();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return receivedRequests (DeviceManagerThread::blockListRequestId).size() > lists; }, 60000));

    polling->releasePolling (DeviceManagerThread::heldByLayoutEditor);
    EXPECT_FALSE (polling->isStatePollingHeld());
}

TEST_F (PollingWithSimulatedUnit, aRefusedStateReadIsTriedOnceMoreAfterItsBatchAndOneRefusedTwiceKeepsItsPlaceAsAZeroRecord)
{
    startPolling (20, 150);
    const auto good = waitForStates();
    ASSERT_GE (good.size(), 4);

    // A block of the first batch, and the last block of that batch.
    const auto target = good[1].getBlockId();
    const auto lastOfBatch = good[juce::jmin (good.size(), 8) - 1].getBlockId();

    const auto positionsOf = [this] (uint32_t blockId)
    {
        std::vector<size_t> positions;
        const auto requests = receivedRequests (DeviceManagerThread::blockStateRequestId);

        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].a == blockId)
                positions.push_back (i);

        return positions;
    };

    struct Case
    {
        const char* name;
        int refusals;
    };

    for (const auto& c : { Case { "refused once", 1 }, Case { "refused twice", 2 } })
    {
        SCOPED_TRACE (c.name);

        // The polling rests while the faults are set, so that the next pass meets them from its start.
        configuration->blockListPeriodMs = 0;
        configuration->blockStatePeriodMs = 0;
        polling->notify();
        const auto passesAtRest = polling->getNumPollingPasses();
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return polling->getNumPollingPasses() >= passesAtRest + 2; },
                                          60000));
        ASSERT_TRUE (unit->waitUntilIdle (60000));
        unit->clearLog();
        ASSERT_TRUE (unit->applyFaultCommand ("target id=1 a=" + juce::String (target)).startsWith ("ok"));
        ASSERT_TRUE (unit->applyFaultCommand ("refuse " + juce::String (c.refusals)).startsWith ("ok"));
        configuration->blockListPeriodMs = 20;
        configuration->blockStatePeriodMs = 150;
        polling->notify();

        // Both tries of the block were made, the second after every first try of its batch.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return positionsOf (target).size() >= 2 && ! positionsOf (lastOfBatch).empty(); }, 60000));
        const auto tries = positionsOf (target);
        EXPECT_LT (positionsOf (lastOfBatch).front(), tries[1]);

        // A block read on its second try is published in its place; one refused twice leaves an
        // all-zero record there, and every other block keeps its own.
        juce::Array<BlockStateRecord> states;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              return polling->tryGetPublishedStates (states) && states.size() == good.size()
                                                     && (states[1].getBlockId() == 0) == (c.refusals == 2);
                                          },
                                          10000));

        for (int i = 0; i < good.size(); ++i)
            if (i != 1)
            {
                EXPECT_EQ (states[i].getBlockId(), good[i].getBlockId()) << i;
            }

        unit->clearFaults();
    }
}

TEST_F (PollingWithSimulatedUnit, namesHandedOverAreAskedAgainBetweenThePollsAFewTimesAtMost)
{
    constexpr int lostForGood = 20, lostOnce = 21, answered = 22;
    const auto lose = [this] (int preset, int count)
    {
        SimulatedUnitPorts::FaultTarget target;
        target.requestId = SimulatedNames::requestPresetName;
        target.value = preset;
        unit->dropRepliesTo (target, count);
    };

    lose (lostForGood, 1000000);
    lose (lostOnce, 1);
    startPolling (20, 100000);

    // Each round hands over what is still unread, as the device model does, and ends when nothing waits.
    std::map<int, juce::String> read;
    const auto runRound = [&] (const juce::Array<int>& handed)
    {
        juce::Array<int> numbers;

        for (const auto number : handed)
            if (read.count (number) == 0)
                numbers.add (number);

        polling->readPresetNamesAgain (numbers);
        juce::Array<DeviceManagerThread::NameReadAgain> names;
        bool waiting = true;

        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          {
                                              juce::Array<DeviceManagerThread::NameReadAgain> taken;

                                              if (! polling->tryTakeNamesReadAgain (taken, waiting))
                                                  return false;

                                              names.addArray (taken);
                                              return ! waiting;
                                          },
                                          60000));

        for (const auto& name : names)
            read[name.number] = name.name;
    };

    const juce::Array<int> unread { lostForGood, lostOnce, answered };
    runRound (unread);
    EXPECT_EQ (read.count (lostOnce), 0u);
    ASSERT_EQ (read.count (answered), 1u);
    EXPECT_EQ (read[answered].trim(), unit->getState().getPresetName (answered).trim());

    for (int round = 1; round <= DeviceManagerThread::maxNameRereads + 1; ++round)
        runRound (unread);

    ASSERT_EQ (read.count (lostOnce), 1u);
    EXPECT_EQ (read[lostOnce].trim(), unit->getState().getPresetName (lostOnce).trim());
    EXPECT_EQ (read.count (lostForGood), 0u);

    // The name never answered was asked the most times and no more; each ask came after a block list.
    int asked = 0;
    bool listBefore = false, eachAfterAList = true;

    for (const auto& request : receivedRequests())
    {
        if (request.requestId == DeviceManagerThread::blockListRequestId)
            listBefore = true;
        else if (request.requestId == SimulatedNames::requestPresetName)
            eachAfterAList = std::exchange (listBefore, false) && eachAfterAList;

        if (request.requestId == SimulatedNames::requestPresetName && (int) request.value == lostForGood)
            ++asked;
    }

    EXPECT_EQ (asked, DeviceManagerThread::maxNameRereads);
    EXPECT_TRUE (eachAfterAList);
}
