#include "comm/SysExTransfers.h"
#include "comm/SysExMultiMsgTimer.h"
#include "files/CabIRProcessor.h"
#include "device/DeviceNameLists.h"
#include "librarian/VarnManageThread.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedUnit.h"
#include "sim/SimulatedUnitPorts.h"

#include "device/PresetChangeSteps.h"
#include "device/SimulatedJobFixture.h"
#include "support/EngineRoundTrip.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
    using Preset = SimulatedUnitState::Preset;
    constexpr int jobTimeoutMs = 240000;

    /** The preset a dump holds, as the unit would store it: loaded into a scratch unit's edit buffer. */
    struct DumpCheck
    {
        uint32_t bank = 0, slot = 0;
        bool valid = false;
    };

    DumpCheck headerOf (const juce::MemoryBlock& dump)
    {
        DumpCheck check;
        const auto* bytes = static_cast<const uint8_t*> (dump.getData());

        if (dump.getSize() < 8 || bytes[0] != 0xF0)
            return check;

        const auto end = std::find (bytes, bytes + dump.getSize(), (uint8_t) 0xF7);

        if (end == bytes + dump.getSize())
            return check;

        PresetDumpHeader header;
        check.valid = SysExCodec::parseFunction77 (juce::MidiMessage (bytes, (int) (end - bytes + 1)), header);
        check.bank = header.bank;
        check.slot = header.slot;
        return check;
    }
} // namespace

/**
    The librarian's worker thread against the simulated unit on the real engine: the jobs read and
    write presets and cabinets, and under the unit's faults every slot ends either as it was or as
    written, never anything else, and the job's items say which.
*/
class VarnManageThreadDevice : public SimulatedUnitFixture
{
protected:
    void SetUp() override
    {
        SimulatedUnitFixture::SetUp();

        if (HasFatalFailure())
            return;

        savedModel = SysExCodec::currentModel.load();
        SysExCodec::currentModel = OstraDeviceManager::ostraModelByte; // the connection step learns it
        CorvaDeviceManager::Services services;
        services.engine = engine.get();
        services.effectManager = &effects;
        manager = std::make_unique<OstraWithIdentity> (services);
    }

    void TearDown() override
    {
        if (thread != nullptr)
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        thread.reset();
        manager.reset();
        SimulatedUnitFixture::TearDown();
        SysExCodec::currentModel = savedModel;
    }

    VarnManageThread& makeThread (int code)
    {
        if (thread != nullptr)
        {
            EXPECT_TRUE (thread->stopAndWait());
        }

        VarnManageThread::Services services;
        services.midi = engine.get();
        services.deviceManager = manager.get();
        services.effectManager = &effects;
        thread = std::make_unique<VarnManageThread> (manager->getDeviceInformation(), services);
        thread->setJobCode (code);
        return *thread;
    }

    /** Runs the thread's job to its end, the message loop turning (the paced sender ticks on it). */
    void runToEnd()
    {
        ASSERT_TRUE (thread->startThread());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! thread->isThreadRunning(); }, jobTimeoutMs));
    }

    /** Reads the presets' dumps; the map holds those read. */
    std::map<int, juce::MemoryBlock> readPresets (const juce::Array<int>& numbers)
    {
        auto& job = makeThread (VarnManageThread::jobReadPresets);

        for (const auto n : numbers)
            job.addJobItem (n, n);

        runToEnd();
        std::map<int, juce::MemoryBlock> dumps;

        for (int i = 0; i < job.getNumJobItems(); ++i)
            if (const auto* item = job.getJobItem (i); item->done)
                dumps[item->number] = item->data;

        return dumps;
    }

    static juce::Array<int> range (int first, int count)
    {
        juce::Array<int> numbers;

        for (int i = 0; i < count; ++i)
            numbers.add (first + i);

        return numbers;
    }

    void makeFaultsShort()
    {
        engine->getMultiMessageSender().setDefaultTimeoutMs (400);
    }

    SimulatedUnitState& state() { return unit->getState(); }

    uint8_t savedModel = 0;
    OstraEffectManager effects;
    std::unique_ptr<OstraWithIdentity> manager;
    std::unique_ptr<VarnManageThread> thread;
};

TEST_F (VarnManageThreadDevice, readsEveryPresetReordersClearsRenamesWritesAndReadsBackEverySlotAsExpected)
{
    // One slot of the unit is empty: its dump is the image a cleared slot is written with.
    Preset blank;
    blank.blank = true;
    state().setPreset (511, blank);

    std::vector<Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    const auto dumps = readPresets (range (0, SimulatedUnitState::numPresets));
    ASSERT_EQ ((int) dumps.size(), SimulatedUnitState::numPresets);

    for (const auto& [number, dump] : dumps)
    {
        const auto header = headerOf (dump);
        ASSERT_TRUE (header.valid) << number;
        EXPECT_EQ ((int) (header.bank * 128 + header.slot), number);
    }

    // Slots 3 and 9 swap, 4 is cleared, 6 is renamed, 7 takes a copy of 200 (moved from 200, which is cleared).
    auto& job = makeThread (VarnManageThread::jobWritePresets);
    job.addJobItem (3, 3, dumps.at (9), 0, {});
    job.addJobItem (9, 9, dumps.at (3), 0, {});
    job.addJobItem (4, 4, dumps.at (511), 0, {});
    job.addJobItem (6, 6, dumps.at (6), 1, "Renamed Lead");
    job.addJobItem (7, 7, dumps.at (200), 0, {});
    job.addJobItem (200, 200, dumps.at (511), 0, {});
    runToEnd();

    for (int i = 0; i < job.getNumJobItems(); ++i)
        EXPECT_TRUE (job.getJobItem (i)->done) << job.getJobItem (i)->number;

    double fraction = 0;
    juce::String text;
    job.getProgress (fraction, text);
    EXPECT_DOUBLE_EQ (fraction, 1.0);
    EXPECT_EQ (text, "Writing preset 200");

    auto renamed = before[6];
    renamed.name = "Renamed Lead";
    std::map<int, Preset> expected { { 3, before[9] }, { 9, before[3] }, { 4, blank }, { 6, renamed }, { 7, before[200] }, { 200, blank } };

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
    {
        const auto wanted = expected.count (n) != 0 ? expected.at (n) : before[(size_t) n];
        const auto stored = state().getPreset (n);

        if (wanted.blank)
            EXPECT_TRUE (stored.blank) << n;
        else
            EXPECT_TRUE (stored == wanted) << n;
    }

    // Read back from the unit: the slots hold what was written.
    const auto after = readPresets ({ 3, 9, 7 });
    ASSERT_EQ (after.size(), 3u);
    EXPECT_EQ (headerOf (after.at (3)).slot, 3u);
}

TEST_F (VarnManageThreadDevice, underDroppedLateAndGarbledRepliesEverySlotIsOldOrNewAndDoneMeansWritten)
{
    const auto numbers = range (20, 12);
    const auto dumps = readPresets (numbers);
    ASSERT_EQ (dumps.size(), (size_t) numbers.size());

    std::vector<Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    // Each write moves the preset two slots on: 20 <- 22, 21 <- 23, ... A slot not written is
    // saved again, as the next SAVE does, a few rounds at most.
    makeFaultsShort();
    unit->setFaultSeed (55);
    unit->setFaultFractions (0.04, 0.03, 0.03, 900);

    juce::Array<int> pending;

    for (int i = 0; i + 2 < numbers.size(); ++i)
        pending.add (numbers[i]);

    int done = 0;

    for (int round = 0; round < 4 && ! pending.isEmpty(); ++round)
    {
        auto& job = makeThread (VarnManageThread::jobWritePresets);
        job.setRequestTimeout (300);
        job.setTransferTimeout (600);

        for (const auto n : pending)
            job.addJobItem (n, n, dumps.at (n + 2), 0, {});

        runToEnd();
        pending.clearQuick();

        for (int i = 0; i < job.getNumJobItems(); ++i)
        {
            const auto* item = job.getJobItem (i);
            const auto stored = state().getPreset (item->number);
            const bool isNew = stored == before[(size_t) item->number + 2];
            const bool isOld = stored == before[(size_t) item->number];
            EXPECT_TRUE (isNew || isOld) << item->number;

            if (item->done)
            {
                EXPECT_TRUE (isNew) << item->number;
                ++done;
            }
            else
            {
                pending.add (item->number);
            }
        }
    }

    unit->clearFaults();
    ASSERT_TRUE (unit->waitUntilIdle (30000));
    EXPECT_GT (done, 0);

    // Nothing else changed.
    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        if (n < 20 || n >= 30)
        {
            EXPECT_TRUE (state().getPreset (n) == before[(size_t) n]) << n;
        }

    // Reads under the same faults: a dump read lands only on its own slot, a failed one invents nothing.
    unit->setFaultFractions (0.04, 0.03, 0.03, 900);
    auto& read = makeThread (VarnManageThread::jobReadPresets);
    read.setTransferTimeout (500);
    const juce::MemoryBlock untouched ("untouched", 9);

    for (const auto n : range (40, 30))
        read.addJobItem (n, n, untouched, 0, {});

    runToEnd();
    unit->clearFaults();

    for (int i = 0; i < read.getNumJobItems(); ++i)
    {
        const auto* item = read.getJobItem (i);

        if (item->done)
        {
            const auto header = headerOf (item->data);
            EXPECT_TRUE (header.valid);
            EXPECT_EQ ((int) (header.bank * 128 + header.slot), item->number);
        }
        else
        {
            EXPECT_EQ (item->data, untouched) << item->number;
        }
    }
}

TEST_F (VarnManageThreadDevice, aJobAskedToStopEndsPromptlyAndKeepsWhatItHadDone)
{
    auto& job = makeThread (VarnManageThread::jobReadPresets);

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        job.addJobItem (n, n);

    ASSERT_TRUE (job.startThread());
    ASSERT_TRUE (runMessageLoopUntil ([&job]
    {
        double fraction = 0;
        juce::String text;
        job.getProgress (fraction, text);
        return fraction > 0.05;
    }, jobTimeoutMs));

    ASSERT_TRUE (job.stopAndWait (5000));
    int done = 0;

    for (int i = 0; i < job.getNumJobItems(); ++i)
    {
        const auto* item = job.getJobItem (i);

        if (item->done)
        {
            ++done;
            EXPECT_EQ ((int) (headerOf (item->data).bank * 128 + headerOf (item->data).slot), item->number);
        }
        else
        {
            EXPECT_TRUE (item->data.isEmpty());
        }
    }

    EXPECT_GT (done, 0);
    EXPECT_LT (done, SimulatedUnitState::numPresets);
}

TEST_F (VarnManageThreadDevice, aPausedJobHoldsBeforeItsFirstItemUntilResumed)
{
    auto& job = makeThread (VarnManageThread::jobReadPresets);
    job.addJobItem (0, 0);
    job.setPaused (true);
    unit->clearLog();
    ASSERT_TRUE (job.startThread());
    ASSERT_TRUE (runMessageLoopUntil ([&job]
                                      { return job.isHolding(); },
                                      jobTimeoutMs));
    // Anything the job had sent before it held would reach the unit before a read sent now: the
    // unit has heard that read alone.
    ASSERT_TRUE (roundTripThroughEngine (*engine));
    EXPECT_EQ (unit->getNumReceivedMessages(), 1);
    EXPECT_TRUE (job.isThreadRunning());

    job.setPaused (false);
    ASSERT_TRUE (runMessageLoopUntil ([&job] { return ! job.isThreadRunning(); }, jobTimeoutMs));
    EXPECT_TRUE (job.getJobItem (0)->done);
}

/** The replies one preset's write takes: the slot read before (ten), ten acknowledgements, the slot read back (ten), the name read. */
constexpr int repliesPerPresetWrite = 31;

TEST_F (VarnManageThreadDevice, anUnplugMidSaveEndsTheJobAndTheItemsSayWhatWasWritten)
{
    const auto dumps = readPresets (range (60, 8));
    ASSERT_EQ (dumps.size(), 8u);

    std::vector<Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    auto& job = makeThread (VarnManageThread::jobWritePresets);
    job.setRequestTimeout (500);
    job.setTransferTimeout (800);

    for (int i = 0; i < 4; ++i)
        job.addJobItem (60 + i, 60 + i, dumps.at (64 + i), 0, {});

    // Two presets' worth of replies (the slot read before, ten acknowledgements, the slot read
    // back, the name read), then gone.
    unit->vanishAfterReplies (2 * repliesPerPresetWrite + 5);
    runToEnd();

    EXPECT_TRUE (job.unitLost());
    EXPECT_TRUE (job.getJobItem (0)->done);
    EXPECT_TRUE (job.getJobItem (1)->done);
    EXPECT_FALSE (job.getJobItem (3)->done);

    for (int i = 0; i < job.getNumJobItems(); ++i)
    {
        const auto* item = job.getJobItem (i);
        const auto stored = state().getPreset (item->number);

        if (item->done)
            EXPECT_TRUE (stored == before[(size_t) item->number + 4]) << item->number;
        else
            EXPECT_TRUE (stored == before[(size_t) item->number]) << item->number;
    }
}

TEST_F (VarnManageThreadDevice, aCabinetIsReadWrittenToAnotherUserSlotWithItsNewNameAndReadBack)
{
    // Find a user slot with a cabinet and an empty one.
    int source = -1;

    for (int slot = 0; slot < 64 && source < 0; ++slot)
        if (const auto cab = SimulatedCabinets::getCabinet (state(), SimulatedCabinets::userBank, slot); cab.has_value() && ! cab->isEmpty())
            source = slot;

    ASSERT_GE (source, 0);
    const int target = source == 0 ? 1 : 0;

    auto& read = makeThread (VarnManageThread::jobReadCabs);
    read.addJobItem (0, 2 * 1024 + source);
    read.addJobItem (1, 1 * 1024 + 5); // a factory slot: not asked for at all
    runToEnd();
    ASSERT_TRUE (read.getJobItem (0)->done);
    EXPECT_FALSE (read.getJobItem (1)->done);
    EXPECT_EQ (unit->countReceived (0x19), 1);

    juce::MemoryBlock image;
    ASSERT_TRUE (CabIRProcessor::parseIrFile (read.getJobItem (0)->data.getData(), read.getJobItem (0)->data.getSize(), image));
    CabIRProcessor processor;
    processor.describeIr (&image, "Copied Cab");

    auto& write = makeThread (VarnManageThread::jobWriteCabs);
    write.addJobItem (0, 2 * 1024 + target, image, 0, {});
    runToEnd();
    ASSERT_TRUE (write.getJobItem (0)->done);

    const auto stored = SimulatedCabinets::getCabinet (state(), SimulatedCabinets::userBank, target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->name, "Copied Cab");

    // The slot's name was read back from the unit.
    EXPECT_GE (unit->countReceived (0x01), 1);
}

TEST_F (VarnManageThreadDevice, faultsOfTheUnitsAcceptanceRepliesNeverLeaveAnUnwrittenPresetDoneAndEveryPresetReadsBackWhole)
{
    const auto dumps = readPresets (range (80, 6));
    ASSERT_EQ (dumps.size(), 6u);

    std::vector<Preset> original;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        original.push_back (state().getPreset (n));

    // Each preset is ten stored messages (a header, eight of data, the end), each accepted on its
    // own; the faults hit the second preset's upload, the last one unplugs the unit in the middle of it.
    using Target = SimulatedUnitPorts::FaultTarget;
    const auto dataOfTheSecondPreset = [] { Target t; t.function = 0x78; t.skip = 8 + 3; return t; };

    struct Case
    {
        const char* name;
        std::function<void (SimulatedUnitPorts&)> fault;
        bool secondWritten = false; // the fault hits only answers: the write is confirmed by its read-back, or sent again
        bool unplugs = false;
    };

    // Time-outs short enough to keep the cases quick, yet long enough that no acceptance the unit
    // gives is missed on a busy machine: only the faults themselves may fail an item.
    constexpr int acceptanceTimeoutMs = 2000;
    constexpr int lateMs = 3 * acceptanceTimeoutMs;

    const Case cases[] = {
        { "an acceptance answered after its time-out", [&] (SimulatedUnitPorts& u)
          { u.setFaultTarget (dataOfTheSecondPreset()); u.answerNextLate (1, lateMs); },
          true },
        { "an acceptance lost", [&] (SimulatedUnitPorts& u)
          { u.setFaultTarget (dataOfTheSecondPreset()); u.dropNextReplies (1); },
          true },
        { "a message refused", [] (SimulatedUnitPorts& u)
          { u.getUnit().refuseUploadMessage (10 + 4, 5); } },
        { "an acceptance cut short", [&] (SimulatedUnitPorts& u)
          { u.setFaultTarget (dataOfTheSecondPreset()); u.garbleNextReplies (1); },
          true },
        { "an acceptance with a broken checksum", [&] (SimulatedUnitPorts& u)
          { u.setFaultTarget (dataOfTheSecondPreset()); u.corruptNextReplies (1); },
          true },
        // The first preset's replies, then the second slot's read and four acceptances.
        { "the unit unplugged mid-upload", [] (SimulatedUnitPorts& u)
          { u.vanishAfterReplies (repliesPerPresetWrite + 10 + 4); },
          false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case writes into slots that hold their own presets again: a slot that held what is
        // written already would read back the same whatever became of the write.
        for (int n = 80; n < 83; ++n)
            state().setPreset (n, original[(size_t) n]);

        std::vector<Preset> before;

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            before.push_back (state().getPreset (n));

        // Slots 80 to 82 take the presets first read from 83 to 85.
        auto& job = makeThread (VarnManageThread::jobWritePresets);
        job.setRequestTimeout (acceptanceTimeoutMs);
        job.setTransferTimeout (acceptanceTimeoutMs);
        engine->getMultiMessageSender().setDefaultTimeoutMs (acceptanceTimeoutMs);

        for (int n = 80; n < 83; ++n)
            job.addJobItem (n, n, dumps.at (n + 3), 0, {});

        c.fault (*unit);
        runToEnd();
        unit->clearFaults();
        ASSERT_TRUE (unit->waitUntilIdle (30000));

        int done = 0;

        for (int i = 0; i < job.getNumJobItems(); ++i)
        {
            const auto* item = job.getJobItem (i);
            const auto stored = state().getPreset (item->number);
            const bool isNew = stored == original[(size_t) item->number + 3];
            const bool isOld = stored == before[(size_t) item->number];

            if (item->done)
            {
                ++done;
                EXPECT_TRUE (isNew) << item->number;
            }
            else if (c.unplugs)
            {
                EXPECT_TRUE (isNew || isOld) << item->number; // the store may have gone through with its answer lost
            }
            else
            {
                EXPECT_TRUE (isOld) << item->number; // an upload that was not accepted whole is never stored
            }
        }

        EXPECT_TRUE (job.getJobItem (0)->done);
        EXPECT_EQ (job.getJobItem (1)->done, c.secondWritten);
        EXPECT_EQ (done < 3, ! c.secondWritten);

        {
            // What each slot's outcome says is what it holds.
            const juce::ScopedLock sl (job.getJobLock());

            for (int i = 0; i < job.getNumJobItems(); ++i)
                if (const auto* item = job.getJobItem (i); ! c.unplugs || item->outcome.kind != SlotOutcome::unknown)
                {
                    EXPECT_EQ (item->outcome.isWritten(), state().getPreset (item->number) == original[(size_t) item->number + 3]) << item->number;
                }
        }

        // Nothing else changed.
        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (n < 80 || n >= 83)
            {
                EXPECT_TRUE (state().getPreset (n) == original[(size_t) n]) << n;
            }

        if (c.unplugs)
            continue;

        // The slots read back whole, each its own.
        const auto after = readPresets (range (80, 3));
        ASSERT_EQ (after.size(), 3u);

        for (const auto& [number, dump] : after)
        {
            const auto header = headerOf (dump);
            EXPECT_TRUE (header.valid) << number;
            EXPECT_EQ ((int) (header.bank * 128 + header.slot), number);
        }
    }
}

TEST_F (VarnManageThreadDevice, aPresetChangeAtAnyRequestOfTheWriteJobLeavesEverySlotWrittenOrAsItWasAndDoneMeansWritten)
{
    constexpr int panelPreset = 9; // the preset the player turns to on the unit
    const auto sources = readPresets ({ 0, 1, 2, 3 });
    ASSERT_EQ (sources.size(), 4u);

    std::vector<Preset> before;

    for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
        before.push_back (state().getPreset (n));

    // Slots 490 to 493 take presets 0 to 3; 490 and 492 under new names.
    const auto write = [&] (const RequestStep* step) -> VarnManageThread&
    {
        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            state().setPreset (n, before[(size_t) n]);

        state().setCurrentPreset (40);
        unit->clearLog();

        if (step != nullptr)
            unit->changePresetOnRequest (step->target, panelPreset);

        auto& job = makeThread (VarnManageThread::jobWritePresets);

        for (int i = 0; i < 4; ++i)
            job.addJobItem (i, 490 + i, sources.at (i), i % 2 == 0 ? 1 : 0, i % 2 == 0 ? "Renamed " + juce::String (490 + i) : juce::String());

        runToEnd();
        return job;
    };

    auto& untouched = write (nullptr);
    std::map<int, Preset> written;

    for (int i = 0; i < untouched.getNumJobItems(); ++i)
    {
        const auto number = untouched.getJobItem (i)->number;
        ASSERT_TRUE (untouched.getJobItem (i)->done) << number;
        written[number] = state().getPreset (number);
        ASSERT_TRUE (written[number] != before[(size_t) number]) << number;
    }

    EXPECT_EQ (written[490].name, "Renamed 490");
    EXPECT_TRUE (written[491] == before[1]);

    const auto steps = stepsOfRequests (unit->getReceivedMessages());
    ASSERT_GE (steps.size(), 4u * 10u);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);
        auto& job = write (&step);
        EXPECT_EQ (unit->getNumArmedPresetChanges(), 0) << "the request never came";

        for (int i = 0; i < job.getNumJobItems(); ++i)
        {
            const auto* item = job.getJobItem (i);
            const auto slot = state().getPreset (item->number);
            EXPECT_TRUE (slot == written[item->number] || slot == before[(size_t) item->number]) << "slot " << item->number << " holds neither";

            if (item->done)
            {
                EXPECT_TRUE (slot == written[item->number]) << "slot " << item->number << " marked done";
            }
        }

        for (int n = 0; n < SimulatedUnitState::numPresets; ++n)
            if (written.count (n) == 0)
            {
                EXPECT_TRUE (state().getPreset (n) == before[(size_t) n]) << "preset " << n;
            }
    }
}
