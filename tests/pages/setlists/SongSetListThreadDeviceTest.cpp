/*
 * Runs the setlist worker thread against a simulated unit and checks what the unit holds
 * afterwards, what the worker read and which requests arrived. A test usually puts values straight
 * into the simulated state, has run() start a fresh worker with its inputs, and then compares
 * slots, names or the request log. The state outlasts a single run, so several operations in one
 * test build on each other, while the log is emptied before each run. Some tests add faults to the
 * link, to show that a lost or late answer is reported and does not put a wrong value in place.
 */
#include "device/SimulatedJobFixture.h"

#include "pages/setlists/SongSetListThread.h"
#include "sim/SimulatedSetlists.h"

#include <algorithm>

namespace
{
    namespace Map = SongSetListMap;
    using Sim = SimulatedSetlists;

    /** The worker of the setlist dialog against the simulated unit: fill the inputs, run, look at the unit. */
    class SongSetListThreadTest : public SimulatedJobFixture
    {
    protected:
        // The worker gets just the engine as a service. The request timeout of 400 is how long a
        // dropped answer holds up a faulty run.
        std::unique_ptr<SongSetListThread> makeWorker()
        {
            DeviceManagerThread::Services services;
            services.engine = engine.get();
            auto worker = std::make_unique<SongSetListThread> (manager->getDeviceInformation(), services);
            worker->setRequestTimeout (400);
            return worker;
        }

        /** Runs the operation that fill sets up on a fresh worker, to its end; the unit's log starts empty. */
        std::unique_ptr<SongSetListThread> run (int32_t op, const std::function<void (SongSetListThread&)>& fill = {},
                                                const std::vector<juce::String>& faults = {})
        {
            // Emptied before the worker starts, so the request checks after a run see that run
            // alone and not the one before it.
            unit->clearLog();

            // Applied in the given order, so a target line has to come before the fault it narrows
            // down.
            for (const auto& fault : faults)
                EXPECT_TRUE (unit->applyFaultCommand (fault).startsWith ("ok")) << fault;

            auto worker = makeWorker();

            if (fill)
                fill (*worker);

            // Set after fill, so the op argument decides even if fill touched opCode. All inputs
            // must be in place before startThread, since the thread reads them.
            worker->opCode = op;
            EXPECT_TRUE (worker->startThread());
            // Waiting for the thread to end is what lets the tests read the worker's fields
            // without a lock.
            EXPECT_TRUE (worker->waitForThreadToExit (jobTimeoutMs));
            // Faults are removed here so that they cannot reach the next run of the same test.
            unit->clearFaults();
            return worker;
        }

        // Reads the simulated state directly, without a request, so checks neither appear in the
        // log nor meet a fault.
        int32_t value (uint32_t paramId) { return (int32_t) state().getParameter ((int) Map::blockId, 0, (int) paramId); }
        void setValue (uint32_t paramId, int32_t v) { state().setParameter ((int) Map::blockId, 0, (int) paramId, (float) v); }
        juce::String name (uint32_t firstId) { return Sim::getName (state(), firstId); }

        // Writes all 32 slots and puts 0 after the given values, so nothing from an earlier case
        // of a loop is left behind.
        void fillSlots (int setlist, const std::vector<int32_t>& values)
        {
            for (int j = 0; j < Map::slotsPerSetlist; ++j)
                setValue (Map::slot (setlist, j), j < (int) values.size() ? values[(size_t) j] : 0);
        }

        std::vector<int32_t> slots (int setlist)
        {
            std::vector<int32_t> out;

            for (int j = 0; j < Map::slotsPerSetlist; ++j)
                out.push_back (value (Map::slot (setlist, j)));

            return out;
        }

        // Gives every section its own values, so a mix-up shows at once: section n gets preset 10n
        // + 1 and scene n + 2, which makes section 4 "Part 4", 41 and 6.
        static SongRecord makeSong (int index, const juce::String& songName)
        {
            SongRecord song;
            song.index = index;
            song.name = songName;

            for (int n = 0; n < Map::sectionsPerSong; ++n)
                song.sections[(size_t) n] = { "Part " + juce::String (n), 10 * n + 1, n + 2 };

            return song;
        }

        /** The received requests with the id, in order, as (param id) and value. */
        std::vector<uint32_t> paramsOf (uint32_t requestId)
        {
            // The b field of a request carries the parameter id.
            std::vector<uint32_t> ids;

            for (const auto& request : receivedRequests (requestId))
                ids.push_back (request.b);

            return ids;
        }
    };
} // namespace

// The record says index 77 but the song is written to number 9, so the worker's song field decides
// the target. Reading back gives index 9 and the name cut to ten characters, while all sections
// return unchanged.
TEST_F (SongSetListThreadTest, aSongWrittenReadsBackTheSameAndANameKeepsItsFirstTenCharacters)
{
    auto song = makeSong (77, "Intro & Outro");
    run (SongSetListThread::opWriteSong, [&] (SongSetListThread& w) { w.song = 9; w.songRecord = song; });

    EXPECT_EQ (name (Map::songName (9)), "Intro & Ou");
    EXPECT_EQ (value (Map::sectionPreset (9, 3)), 31);

    const auto worker = run (SongSetListThread::opReadSong, [] (SongSetListThread& w) { w.song = 9; });
    EXPECT_FALSE (worker->hasFailed());
    song.index = 9;
    song.name = "Intro & Ou";
    EXPECT_EQ (worker->songRecord, song);
}

// "a" is 0x61 and "b" is 0x62, so the first value is 0x6261 and the lone "c" gives 0x0063. The
// five name values must be the first integers sent, with zeros filling the rest so that no older,
// longer name shows through.
TEST_F (SongSetListThreadTest, aNameIsWrittenAsPairsOfCharactersLowByteFirst)
{
    run (SongSetListThread::opWriteSong, [] (SongSetListThread& w) { w.song = 0; w.songRecord = makeSong (0, "abc"); });

    const auto sets = receivedRequests (Map::requestSetInteger);
    ASSERT_GE (sets.size(), 5u);
    const uint32_t expected[] = { 0x6261, 0x0063, 0, 0, 0 };

    for (uint32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ (sets[k].b, Map::songName (0) + k);
        // The request carries the value as the bit pattern of a float, so it is turned back into a
        // float before comparing.
        EXPECT_EQ (ParamCodec::floatOfBits (sets[k].value), (float) expected[k]);
    }
}

// A name takes five clears, one for each packed value, so a song needs 6 * 5 + 5 = 35 clears, plus
// a preset and a scene set for each of its six sections. Clears and sets are compared as two
// separate lists, so how the two kinds interleave is not checked.
TEST_F (SongSetListThreadTest, clearingSong127ClearsSectionsFiveToZeroThenItsNameAndNothingElse)
{
    run (SongSetListThread::opClearSong, [] (SongSetListThread& w) { w.song = 127; });

    std::vector<uint32_t> expectedClears, expectedSets;

    for (int n = 5; n >= 0; --n)
    {
        for (uint32_t k = 0; k < 5; ++k)
            expectedClears.push_back (Map::sectionName (127, n) + k);

        expectedSets.push_back (Map::sectionPreset (127, n));
        expectedSets.push_back (Map::sectionScene (127, n));
    }

    for (uint32_t k = 0; k < 5; ++k)
        expectedClears.push_back (9356 + k);

    EXPECT_EQ (paramsOf (Map::requestClearName), expectedClears);
    EXPECT_EQ (paramsOf (Map::requestSetInteger), expectedSets);
    EXPECT_EQ (expectedSets.front(), 13968u);
    EXPECT_EQ (expectedSets.back(), 14732u);
    EXPECT_EQ (name (Map::songName (127)), "");
}

TEST_F (SongSetListThreadTest, deletingASlotMovesTheLaterSongsUp)
{
    struct Case { int slot; std::vector<int32_t> before, after; };
    // Deleting slot 5 removes the 6 and moves 7 and 8 up by one. Slot 31 has nothing after it and
    // is just emptied, and the only song of a list leaves all slots 0.
    const Case cases[] = {
        { 5, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 2, 3, 4, 5, 7, 8 } },
        { 31, { 1, 2, 3 }, { 1, 2, 3 } },
        { 0, { 9 }, {} },
    };

    for (const auto& c : cases)
    {
        auto before = c.before;
        before.resize (32, 0);

        // Puts a song in the last slot, so that there is something to delete.
        if (c.slot == 31)
            before[31] = 44;

        fillSlots (2, before);
        const auto worker = run (SongSetListThread::opDeleteSlot, [&] (SongSetListThread& w) { w.setlist = 2; w.slot = c.slot; });

        auto after = c.after;
        after.resize (32, 0);
        EXPECT_EQ (slots (2), after) << c.slot;
        EXPECT_FALSE (worker->hasFailed());
    }
}

// No slot follows 31, so a single write of that slot is enough; any further write would touch
// songs that do not move.
TEST_F (SongSetListThreadTest, deletingSlot31WritesOnlySlot31)
{
    fillSlots (1, { 1, 2, 3 });
    run (SongSetListThread::opDeleteSlot, [] (SongSetListThread& w) { w.setlist = 1; w.slot = 31; });
    EXPECT_EQ (paramsOf (Map::requestSetInteger), std::vector<uint32_t> ({ Map::slot (1, 31) }));
}

// A setlist of -1 means all four on both export and import, and 0 to 3 means that one. Exported
// records carry the number of their setlist, but import ignores it and places records by position
// or by the chosen target.
TEST_F (SongSetListThreadTest, setlistsExportedAndImportedArePlacedByPosition)
{
    for (int t = 0; t < 4; ++t)
    {
        fillSlots (t, { t + 1, t + 2, 128 });
        Sim::setName (state(), Map::setlistName (t), "Set " + juce::String (t));
    }

    const auto all = run (SongSetListThread::opExportSetlists, [] (SongSetListThread& w) { w.setlist = -1; });
    ASSERT_EQ (all->setlists.size(), 4u);
    EXPECT_EQ (all->getEndStatusText(), "Export complete.");

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (all->setlists[(size_t) t].index, t);
        EXPECT_EQ (all->setlists[(size_t) t].name, "Set " + juce::String (t));
        EXPECT_EQ (all->setlists[(size_t) t].songIds[2], 128);
    }

    const auto one = run (SongSetListThread::opExportSetlists, [] (SongSetListThread& w) { w.setlist = 2; });
    ASSERT_EQ (one->setlists.size(), 1u);
    EXPECT_EQ (one->setlists[0].index, 2);

    // Three records to all setlists: 0, 1 and 2 in file order, 3 left alone; their own index unused.
    auto records = all->setlists;
    // Reversed and cut to three, the records are "Set 3", "Set 2" and "Set 1". Setlist 1 therefore
    // gets the songs of old setlist 2, whose first slot is 3.
    std::reverse (records.begin(), records.end());
    records.resize (3);
    run (SongSetListThread::opImportSetlists, [&] (SongSetListThread& w) { w.setlist = -1; w.setlists = records; });

    EXPECT_EQ (name (Map::setlistName (0)), "Set 3");
    EXPECT_EQ (name (Map::setlistName (2)), "Set 1");
    // Setlist 3 still has its own old name, since no fourth record was there to replace it.
    EXPECT_EQ (name (Map::setlistName (3)), "Set 3");
    EXPECT_EQ (value (Map::slot (1, 0)), 3);

    // One record to setlist 1, whatever its index.
    run (SongSetListThread::opImportSetlists, [&] (SongSetListThread& w) { w.setlist = 1; w.setlists = { all->setlists[0] }; });
    EXPECT_EQ (name (Map::setlistName (1)), "Set 0");
}

// Unlike setlists, songs go to the index in their record. The two records for song 5 are written
// in list order, so "Second" stays. Index 200 lies beyond the last song, 127, and is passed over
// without making the import fail.
TEST_F (SongSetListThreadTest, importedSongsGoToTheirOwnNumberAndTheLaterOfTwoWins)
{
    const auto before = name (Map::songName (6));
    const auto worker = run (SongSetListThread::opImportSongs, [] (SongSetListThread& w)
                             { w.songs = { makeSong (5, "First"), makeSong (200, "Far"), makeSong (5, "Second") }; });

    EXPECT_EQ (name (Map::songName (5)), "Second");
    EXPECT_EQ (name (Map::songName (6)), before);
    EXPECT_EQ (worker->getEndStatusText(), "Import complete.");

    // Looks at every request of the run: none may go below the name of song 5 or reach up into the
    // setlist ids, such as slot (3, 31) at 14866.
    for (const auto& request : receivedRequests())
        EXPECT_TRUE (request.b >= Map::songName (5) && request.b < 14739) << request.b;
}

// An out-of-range value is replaced by 0 and counted, and its neighbours are still written. The
// song has two such values, preset 9999 and scene -3, and the setlist has one, 129. This is no
// failure: hasFailed stays false after the song import.
TEST_F (SongSetListThreadTest, valuesTheUnitCannotHoldAreWrittenAsZeroAndCounted)
{
    auto song = makeSong (4, "Odd");
    song.sections[0].preset = 9999;
    song.sections[1].scene = -3;
    SetlistRecord setlist;
    setlist.songIds[0] = 129;
    setlist.songIds[1] = 7;

    const auto songWorker = run (SongSetListThread::opImportSongs, [&] (SongSetListThread& w) { w.songs = { song }; });
    const auto setWorker = run (SongSetListThread::opImportSetlists, [&] (SongSetListThread& w) { w.setlist = 0; w.setlists = { setlist }; });

    EXPECT_EQ (value (Map::sectionPreset (4, 0)), 0);
    EXPECT_EQ (value (Map::sectionScene (4, 1)), 0);
    EXPECT_EQ (value (Map::sectionPreset (4, 1)), 11);
    EXPECT_EQ (value (Map::slot (0, 0)), 0);
    EXPECT_EQ (value (Map::slot (0, 1)), 7);
    EXPECT_EQ (songWorker->getRefusedValueCount(), 2);
    EXPECT_EQ (setWorker->getRefusedValueCount(), 1);
    EXPECT_FALSE (songWorker->hasFailed());
}

// The steps share song 20 and depend on their order. Copying 1 to 4 leaves "Part 1" in both, the
// swap then exchanges 0 and 5, and setting all presets must leave the names alone. Clearing
// section 2 comes last, because its name is checked just before.
TEST_F (SongSetListThreadTest, sectionsAreCopiedSwappedAndGivenOnePreset)
{
    run (SongSetListThread::opWriteSong, [] (SongSetListThread& w) { w.song = 20; w.songRecord = makeSong (0, "Song"); });

    run (SongSetListThread::opCopySection, [] (SongSetListThread& w) { w.song = 20; w.section = 1; w.otherSection = 4; });
    EXPECT_EQ (name (Map::sectionName (20, 4)), "Part 1");
    EXPECT_EQ (value (Map::sectionPreset (20, 4)), 11);
    EXPECT_EQ (value (Map::sectionScene (20, 4)), 3);

    run (SongSetListThread::opSwapSections, [] (SongSetListThread& w) { w.song = 20; w.section = 0; w.otherSection = 5; });
    EXPECT_EQ (name (Map::sectionName (20, 0)), "Part 5");
    EXPECT_EQ (name (Map::sectionName (20, 5)), "Part 0");
    EXPECT_EQ (value (Map::sectionPreset (20, 0)), 51);
    EXPECT_EQ (value (Map::sectionScene (20, 5)), 2);

    run (SongSetListThread::opSetAllPresets, [] (SongSetListThread& w) { w.song = 20; w.preset = 0; });

    for (int n = 0; n < 6; ++n)
        EXPECT_EQ (value (Map::sectionPreset (20, n)), 0) << n;

    EXPECT_EQ (name (Map::sectionName (20, 2)), "Part 2");

    run (SongSetListThread::opClearSection, [] (SongSetListThread& w) { w.song = 20; w.section = 2; });
    EXPECT_EQ (name (Map::sectionName (20, 2)), "");
    EXPECT_EQ (value (Map::sectionScene (20, 2)), 0);
}

// The delete moves songs one slot at a time and stops at the first read that fails. Slots 2, 3 and
// 4 have already received 4, 5 and 6 when reading slot 6 fails, so slot 5 keeps its old 6. That
// song now stands twice, but no song other than the deleted 3 is gone.
TEST_F (SongSetListThreadTest, aSlotThatCannotBeReadStopsTheDeleteWithoutLosingASong)
{
    for (const char* fault : { "drop 1", "refuse 1", "garble 1" })
    {
        fillSlots (3, { 1, 2, 3, 4, 5, 6, 7, 8 });
        const auto target = "target id=27 a=1 b=" + juce::String (Map::slot (3, 6));
        const auto worker = run (SongSetListThread::opDeleteSlot, [] (SongSetListThread& w) { w.setlist = 3; w.slot = 2; }, { target, fault });

        std::vector<int32_t> expected { 1, 2, 4, 5, 6, 6, 7, 8 };
        expected.resize (32, 0);
        EXPECT_EQ (slots (3), expected) << fault;
        EXPECT_TRUE (worker->hasFailed()) << fault;
    }
}

// An export goes on after a failed read, unlike a delete. The slot that held 6 comes out as 0, its
// neighbours 5 and 7 are still read, and exactly one failed request is counted and shown in the
// end status.
TEST_F (SongSetListThreadTest, anExportWithAnUnansweredReadSaysSoAndKeepsTheValueEmpty)
{
    fillSlots (0, { 5, 6, 7 });
    const auto target = "target id=27 a=1 b=" + juce::String (Map::slot (0, 1));
    const auto worker = run (SongSetListThread::opExportSetlists, [] (SongSetListThread& w) { w.setlist = 0; }, { target, "drop 1" });

    ASSERT_EQ (worker->setlists.size(), 1u);
    EXPECT_EQ (worker->setlists[0].songIds[0], 5);
    EXPECT_EQ (worker->setlists[0].songIds[1], 0);
    EXPECT_EQ (worker->setlists[0].songIds[2], 7);
    EXPECT_TRUE (worker->hasFailed());
    EXPECT_EQ (worker->getFailedRequestCount(), 1);
    EXPECT_TRUE (worker->getEndStatusText().startsWith ("Export incomplete")) << worker->getEndStatusText();
}

// Name, preset and scene are exchanged independently. The preset of section 4 is not answered, so
// neither preset is written and 11 and 41 stay where they were, while the name and scene of
// section 1 already come from section 4.
TEST_F (SongSetListThreadTest, aSwapNeverWritesAValueItDidNotRead)
{
    run (SongSetListThread::opWriteSong, [] (SongSetListThread& w) { w.song = 30; w.songRecord = makeSong (0, "S"); });
    const auto target = "target id=27 a=1 b=" + juce::String (Map::sectionPreset (30, 4));
    const auto worker = run (SongSetListThread::opSwapSections, [] (SongSetListThread& w) { w.song = 30; w.section = 1; w.otherSection = 4; },
                             { target, "drop 1" });

    EXPECT_TRUE (worker->hasFailed());
    EXPECT_EQ (value (Map::sectionPreset (30, 1)), 11);
    EXPECT_EQ (value (Map::sectionPreset (30, 4)), 41);
    EXPECT_EQ (name (Map::sectionName (30, 1)), "Part 4");
    EXPECT_EQ (value (Map::sectionScene (30, 1)), 6);
}

TEST_F (SongSetListThreadTest, lateTwiceAndStaleAnswersLandOnTheirOwnSongs)
{
    for (int s = 0; s < 4; ++s)
        Sim::setName (state(), Map::songName (s), "Song " + juce::String (s));

    // Aims the fault at the first name read of song 1, so an answer matched to the wrong request
    // would show up as a wrong name in one of the first four songs.
    const auto target = "target id=26 a=1 b=" + juce::String (Map::songName (1));

    for (const char* fault : { "duplicate 1", "stale 1", "reorder 1", "late 1 150" })
    {
        const auto worker = run (SongSetListThread::opExportSongs, {}, { target, fault });
        ASSERT_EQ (worker->songs.size(), 128u);

        // A name is its own song's or, when its answer came too late, empty and counted: never another song's.
        for (int s = 0; s < 4; ++s)
            if (s != 1 || worker->getFailedRequestCount() == 0)
                EXPECT_EQ (worker->songs[(size_t) s].name, "Song " + juce::String (s)) << fault;
            else
                EXPECT_EQ (worker->songs[1].name, "") << fault;
    }
}

// Uses makeWorker directly, because run() would wait for the operation to finish on its own. A
// stop counts as a failure, so a half-cleared unit is not reported as done.
TEST_F (SongSetListThreadTest, aStoppedClearEndsAtOnceAndSaysItWasStopped)
{
    auto worker = makeWorker();
    worker->opCode = SongSetListThread::opClearAllSongs;
    ASSERT_TRUE (worker->startThread());
    ASSERT_TRUE (worker->stopAndWait());
    EXPECT_TRUE (worker->hasFailed());
    // A complete run would send 35 name clears for each of 128 songs, 4480 in total, so a lower
    // number shows that the stop cut it short.
    EXPECT_LT (receivedRequests (Map::requestClearName).size(), (size_t) 128 * 35);
}
