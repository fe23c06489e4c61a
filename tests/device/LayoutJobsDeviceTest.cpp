/*
 * Runs the device thread's layout jobs (copy, paste, move, swap, clear) against a simulated unit
 * and checks the unit's parameters, the requests it received and the records left in the thread. A
 * record is handed to the thread before a paste job and fetched from it after a copy job.
 * Parameter values are read straight from the simulated state, not through requests, so injected
 * faults do not touch them. The request log covers the latest job, so it is checked before another
 * one runs. Switch s of layout l, both counted from zero, has index 12 * l + s in the unit's
 * tables.
 */
#include "device/SimulatedJobFixture.h"

#include "sim/SimulatedScenesAndLayouts.h"

#include <algorithm>
#include <vector>

namespace
{
    using Sim = SimulatedScenesAndLayouts;

    // Block 199 holds the layouts; block 200 holds the per-preset switches and, from parameter 960
    // on, one override for each of the 108 layout switches.
    constexpr uint32_t layouts = 199;
    constexpr uint32_t perPreset = 200;

    // The layout goes in the upper 16 bits: layout 3, switch 2 gives 0x00030002.
    uint32_t switchArgument (uint32_t layout, uint32_t switchIndex) { return (layout << 16) | switchIndex; }

    // The values include a negative number and one above 255, so a path that drops the sign or the
    // high byte shows up. Only a tap gets a ring colour: the layouts keep one per switch, so a
    // colour set in a hold would not come back from a copy.
    PxSwitchFunction makeFunction (int32_t seed, bool tap)
    {
        PxSwitchFunction f;
        f.valid = 1;
        f.category = 3 + seed;
        f.function = 5 + seed;
        f.displayFunc = 1;
        f.displayCustom = "Ld" + juce::String (seed);
        f.values = { -5, seed, 2, 300, 0, 7 };
        f.ringColor = tap ? 4 : 0;
        f.linkLayout = { 1, 2, seed % 9 };
        f.linkView = { 0, 1, 2 };
        return f;
    }

    // The hold is built from the next seed, so exchanging tap and hold breaks the comparison. The
    // remainder keeps the override within 0 to 23, the range of the per-preset switches.
    PxLayoutSwitch makeSwitch (int32_t seed)
    {
        PxLayoutSwitch s;
        s.tap = makeFunction (seed, true);
        s.hold = makeFunction (seed + 1, false);
        s.perPresetOverride = seed % 24;
        return s;
    }

    class LayoutJobsTest : public SimulatedJobFixture
    {
    protected:
        // The fallback lies outside the signed 16-bit range, so a parameter without a value cannot
        // pass for an expected one.
        int32_t value (uint32_t block, uint32_t param) { return Sim::getLayoutValue (state(), block, param).value_or (-99999); }

        PxLayoutSwitch copySwitch (uint32_t layout, uint32_t switchIndex)
        {
            runJob (DeviceManagerThread::jobCopyLayoutSwitch, switchArgument (layout, switchIndex));
            PxLayoutSwitch out;
            thread->getSwitchRecord (&out);
            return out;
        }

        void pasteSwitch (uint32_t layout, uint32_t switchIndex, const PxLayoutSwitch& record)
        {
            thread->setSwitchRecord (&record);
            runJob (DeviceManagerThread::jobPasteLayoutSwitch, switchArgument (layout, switchIndex));
        }

        /**
            Gives every parameter of the nine layouts a value that depends on the seed: numbers (the
            functions with their values, ring colours, link layouts and views) that differ from
            parameter to parameter, texts (layout names, display texts) of differing lengths closed by
            zeros as the unit keeps them, and overrides. A layout name is at most 31 characters, as
            many as a text reply carries.
        */
        void fillLayouts (int variant)
        {
            struct Run { int first, count; };

            // The numbers stay within -2000 to 2000; parameter 0 gets -1993 with variant 1 and
            // -1986 with variant 2. As 31 and 4001 share no factor, two parameters get the same
            // number only when they lie a multiple of 4001 apart.
            for (const auto& run : { Run { 0, 1944 }, Run { 4618, 108 }, Run { 4730, 324 }, Run { 5162, 324 }, Run { 5645, 324 }, Run { 6077, 324 } })
                for (int p = run.first; p < run.first + run.count; ++p)
                    state().setParameter ((int) layouts, 0, p, (float) ((p * 31 + variant * 7) % 4001 - 2000));

            struct TextField { int first, count, length, longest; };

            // Lengths grow by 5 per text and wrap after the longest. With variant 1, layout name 0
            // gets 1 character, name 6 gets all 31, and display text 7 of each table is empty.
            for (const auto& text : { TextField { 1944, 9, 32, 31 }, TextField { 2241, 108, 11, 11 }, TextField { 3429, 108, 11, 11 } })
                for (int f = 0; f < text.count; ++f)
                    for (int c = 0; c < text.length; ++c)
                        state().setParameter ((int) layouts, 0, text.first + f * text.length + c,
                                              c < (f * 5 + variant) % (text.longest + 1) ? (float) ('A' + (f + c + variant) % 26) : 0.0f);

            // Overrides run from -1, meaning none, to 23: with variant 1, switch 0 gets 0 and
            // switch 24 gets -1.
            for (int i = 0; i < 108; ++i)
                state().setParameter ((int) perPreset, 0, 960 + i, (float) ((i + variant) % 25 - 1));
        }

        /** The values of every parameter of the layouts and of their overrides. */
        std::vector<int32_t> layoutParameters()
        {
            std::vector<int32_t> values;

            for (uint32_t p = 0; p <= Sim::lastLayoutParameter; ++p)
                values.push_back (value (layouts, p));

            // The overrides must follow the layout parameters: the round-trip test turns an index
            // of this list back into a block and parameter number.
            for (uint32_t i = 0; i < 108; ++i)
                values.push_back (value (perPreset, 960 + i));

            return values;
        }

        /** Whether any write (9 or 15) went to a parameter of the set. */
        bool wroteAnyOf (const std::vector<uint32_t>& params)
        {
            // Looks at block 199 alone, so a written override, which belongs to block 200, does
            // not count here.
            for (const auto& r : receivedRequests())
                if ((r.requestId == 9 || r.requestId == 15) && r.a == layouts && std::find (params.begin(), params.end(), r.b) != params.end())
                    return true;

            return false;
        }
    };
}

TEST_F (LayoutJobsTest, aPastedSwitchLandsInTheUnitsParametersAndCopiesBackEqual)
{
    const auto record = makeSwitch (4);
    pasteSwitch (3, 2, record);

    // This is index 38. Categories take one parameter per switch, while values lie six in a row
    // per switch, so values[0] is at 324 + 6 * 38 = 552. Links are grouped by link number, 108
    // apart, so the third tap link layout is at 4730 + 216 + 38 = 4984.
    const uint32_t i = 12 * 3 + 2;
    EXPECT_EQ (value (layouts, i), 7);                         // tap category
    EXPECT_EQ (value (layouts, 972 + i), 8);                   // hold category
    EXPECT_EQ (value (layouts, 324 + 72 * 3 + 6 * 2), -5);     // tap values[0], signed
    EXPECT_EQ (value (layouts, 4618 + i), 4);                  // ring colour
    EXPECT_EQ (value (layouts, 4730 + 108 * 2 + i), 4);        // tap link layout 3
    EXPECT_EQ (value (layouts, 6077 + 108 + i), 1);            // hold link view 2
    EXPECT_EQ (value (perPreset, 960 + i), 4);                 // override

    // "Ld4": three codes, then zeros up to 11 characters.
    const uint32_t text = 2241 + 132 * 3 + 11 * 2;
    EXPECT_EQ (value (layouts, text), 'L');
    EXPECT_EQ (value (layouts, text + 2), '4');

    for (uint32_t c = 3; c < 11; ++c)
        EXPECT_EQ (value (layouts, text + c), 0);

    // The tap takes 3 numbers, 6 values, 11 characters, a ring colour and 6 links, which makes 27;
    // the hold takes 26 without the ring colour, and the override 1.
    EXPECT_EQ (receivedRequests (9).size(), 54u);   // tap with ring colour and links, hold with links, override

    EXPECT_EQ (copySwitch (3, 2), record);
}

TEST_F (LayoutJobsTest, aPasteWithAnInvalidTapWritesOnlyTheHoldAndTheOverride)
{
    auto record = makeSwitch (2);
    record.tap.valid = 0;
    pasteSwitch (0, 5, record);

    EXPECT_FALSE (wroteAnyOf ({ 5, 108 + 5, 216 + 5, 4618 + 5 }));
    EXPECT_EQ (value (layouts, 972 + 5), 6);
    EXPECT_EQ (value (perPreset, 960 + 5), 2);
}

TEST_F (LayoutJobsTest, aWriteTheUnitRefusesStopsThatFunctionButNotTheOthers)
{
    auto record = makeSwitch (1);
    record.tap.values[1] = 40000;   // more than a signed 16-bit value: the unit refuses it
    pasteSwitch (1, 0, record);

    const uint32_t i = 12;
    // Category goes out before the values, and the values before ring colour and links, so a
    // refused value leaves the tap partly written.
    EXPECT_EQ (value (layouts, i), 4);                    // written before the refusal
    EXPECT_FALSE (wroteAnyOf ({ 4618 + i, 4730 + i }));   // ring colour and links never sent
    EXPECT_EQ (value (layouts, 972 + i), 5);              // the hold still written
    EXPECT_EQ (value (perPreset, 960 + i), 1);
}

TEST_F (LayoutJobsTest, moveFromSwitch2To5OfLayout3ClearsTheSource)
{
    const auto record = makeSwitch (6);
    pasteSwitch (3, 2, record);
    // The argument packs layout, source switch, target switch and mode into one byte each, from
    // the top: 0x03020501. Mode 1 moves and mode 3 swaps.
    runJob (DeviceManagerThread::jobSwapLayoutSwitches, (3u << 24) | (2u << 16) | (5u << 8) | 1u);

    EXPECT_EQ (copySwitch (3, 5), record);

    const auto source = copySwitch (3, 2);
    EXPECT_EQ (source.perPresetOverride, -1);
    EXPECT_EQ (source.tap.category, 0);
    EXPECT_EQ (source.tap.displayCustom, "");
    EXPECT_EQ (source.hold.linkLayout[0], 0);
}

TEST_F (LayoutJobsTest, swapExchangesTwoSwitchesAndAnUnknownModeOnlyReads)
{
    const auto first = makeSwitch (1);
    const auto second = makeSwitch (8);
    pasteSwitch (0, 0, first);
    pasteSwitch (0, 11, second);

    // Mode 4 runs first, while both switches still hold their own records; neither kind of write
    // request may appear.
    runJob (DeviceManagerThread::jobSwapLayoutSwitches, (0u << 24) | (0u << 16) | (11u << 8) | 4u);
    EXPECT_TRUE (receivedRequests (9).empty());
    EXPECT_TRUE (receivedRequests (15).empty());

    runJob (DeviceManagerThread::jobSwapLayoutSwitches, (0u << 24) | (0u << 16) | (11u << 8) | 3u);
    EXPECT_EQ (copySwitch (0, 0), second);
    EXPECT_EQ (copySwitch (0, 11), first);
}

TEST_F (LayoutJobsTest, aSwitchBeyondTheLayoutsIsReadWithoutARequest)
{
    // Layouts are numbered 0 to 8, so 9 is the first one out of range; the job leaves an empty
    // record rather than an earlier one.
    const auto record = copySwitch (9, 0);
    EXPECT_TRUE (unit->getReceivedMessages().empty());
    EXPECT_EQ (record.perPresetOverride, -1);
    EXPECT_EQ (record.tap.valid, 0);
    EXPECT_EQ (record.hold.valid, 0);
}

TEST_F (LayoutJobsTest, copiedLayoutsPasteBackInPlaceAndAnInvalidRecordKeepsItsSlot)
{
    pasteSwitch (7, 4, makeSwitch (3));
    pasteSwitch (8, 4, makeSwitch (3));
    runJob (DeviceManagerThread::jobCopyLayouts, 7);
    ASSERT_EQ (thread->getLayouts().size(), 1);
    EXPECT_EQ (thread->getLayouts()[0].switches[4], makeSwitch (3));

    PxLayoutData named;
    named.valid = 1;
    named.name = "Stage";
    named.switches[0] = makeSwitch (5);

    PxLayoutDataArray toPaste;
    toPaste.add (PxLayoutData());   // holds nothing: layout 7 is left alone
    toPaste.add (named);            // layout 8
    toPaste.add (named);            // beyond the last layout: not written
    // Records go to consecutive layouts by their position in the array, starting at the job's
    // argument, so an invalid one still takes up its place.
    thread->getLayouts().assign (toPaste);
    runJob (DeviceManagerThread::jobPasteLayouts, 7);

    EXPECT_EQ (Sim::getLayoutText (state(), layouts, 1944 + 32 * 8, 32), "Stage");
    // Switch 4 of the pasted record was left at its defaults, so its -1 replaces the override 3
    // that was pasted into parameter 960 + 100 = 1060 at the start.
    EXPECT_EQ (value (perPreset, 960 + 12 * 8 + 4), -1);   // the record's own override replaced the old one
    EXPECT_EQ (copySwitch (7, 4), makeSwitch (3));

    runJob (DeviceManagerThread::jobCopyLayouts, 8);
    ASSERT_EQ (thread->getLayouts().size(), 1);
    EXPECT_EQ (thread->getLayouts()[0].name, "Stage");
    EXPECT_EQ (thread->getLayouts()[0].switches[0], makeSwitch (5));
}

TEST_F (LayoutJobsTest, allNineLayoutsCopiedAndPastedBackRestoreEveryLayoutParameter)
{
    constexpr uint32_t allLayouts = 0xFFFFFFFFu;   // -1
    fillLayouts (1);
    const auto before = layoutParameters();

    runJob (DeviceManagerThread::jobCopyLayouts, allLayouts);
    ASSERT_EQ (thread->getLayouts().size(), 9);
    PxLayoutDataArray clipboard;
    clipboard.assign (thread->getLayouts());

    // Layout name 0 is "B" in variant 1 and "CD" in variant 2, so the paste must also write the
    // closing zeros, or the "D" would survive.
    fillLayouts (2);   // other layouts on the unit, some texts longer than the ones to come back
    ASSERT_NE (layoutParameters(), before);

    thread->getLayouts().assign (clipboard);
    runJob (DeviceManagerThread::jobPasteLayouts, allLayouts);

    const auto after = layoutParameters();
    int differing = 0;

    // Every difference is counted, but only the first five are reported in detail.
    for (size_t i = 0; i < before.size(); ++i)
        if (after[i] != before[i] && ++differing <= 5)
            ADD_FAILURE() << (i <= Sim::lastLayoutParameter ? "block 199 parameter " : "block 200 parameter ")
                          << (i <= Sim::lastLayoutParameter ? i : 960 + i - Sim::lastLayoutParameter - 1)
                          << " is " << after[i] << ", was " << before[i];

    EXPECT_EQ (differing, 0);
}

TEST_F (LayoutJobsTest, aCopyEndsFailedAtItsFirstLostAnswerWithoutAskingForTheRest)
{
    // A layout is a few hundred reads, and each lost answer costs a full time-out: a copy that can
    // no longer be whole stops asking at once.
    struct Case
    {
        const char* name;
        uint32_t argument;
        uint32_t block, param;
    };

    const Case cases[] = {
        { "the name of layout 5", 4, layouts, 1944 + 32 * 4 },
        { "the override of layout 5's third switch", 4, perPreset, 960 + 12 * 4 + 2 },
        { "the override of layout 4's first switch, all layouts copied", 0xFFFFFFFFu, perPreset, 960 + 12 * 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unit->clearFaults();
        // The target selects the block and parameter whose answer the following drop command
        // loses.
        ASSERT_TRUE (unit->applyFaultCommand ("target a=" + juce::String (c.block) + " b=" + juce::String (c.param)).startsWith ("ok"));
        ASSERT_TRUE (unit->applyFaultCommand ("drop 1").startsWith ("ok"));

        runJob (DeviceManagerThread::jobCopyLayouts, c.argument);
        unit->clearFaults();

        EXPECT_TRUE (thread->hasJobFailed());
        const auto asked = receivedRequests();
        ASSERT_FALSE (asked.empty());
        // The last request the unit saw has to be the one whose answer was lost; anything after it
        // means that the copy went on.
        EXPECT_EQ (asked.back().a, c.block) << "asked for more after the lost answer";
        EXPECT_EQ (asked.back().b, c.param) << "asked for more after the lost answer";
    }
}

TEST_F (LayoutJobsTest, clearingALayoutClearsItsNameSwitchesAndOverrides)
{
    // Seed 2 makes category, first link and override something other than their cleared values, so
    // the checks below prove that the job cleared them.
    pasteSwitch (2, 11, makeSwitch (2));
    state().setParameter ((int) layouts, 0, 1944 + 64, (float) 'A');
    runJob (DeviceManagerThread::jobClearLayouts, 2);

    EXPECT_EQ (value (layouts, 1944 + 64), 0);
    EXPECT_EQ (value (layouts, 24 + 11), 0);
    EXPECT_EQ (value (perPreset, 960 + 24 + 11), -1);
    EXPECT_EQ (value (layouts, 4730 + 24 + 11), 0);
}

TEST_F (LayoutJobsTest, perPresetSwitchesPasteCopyAndClear)
{
    auto record = makeSwitch (7);
    record.perPresetOverride = -1;

    // Per-preset switches are compared without links and override, so these are set to their empty
    // values for the copy to come back equal.
    for (auto* f : { &record.tap, &record.hold })
    {
        f->linkLayout = {};
        f->linkView = {};
    }

    thread->setSwitchRecord (&record);
    runJob (DeviceManagerThread::jobPastePresetSwitch, 23);
    EXPECT_EQ (value (perPreset, 23), 10);
    // The tables here have 24 entries, one per switch. The tap's nine numbers (category, function,
    // display choice and six values) fill 9 * 24 = 216 parameters, after which the hold begins.
    EXPECT_EQ (value (perPreset, 216 + 23), 11);
    EXPECT_EQ (value (perPreset, 1069 + 23), 4);

    // Emptying the thread's record first makes sure that the copy below comes from the unit and is
    // not the pasted record still lying there.
    const PxLayoutSwitch empty;
    thread->setSwitchRecord (&empty);
    runJob (DeviceManagerThread::jobCopyPresetSwitch, 23);
    PxLayoutSwitch copied;
    thread->getSwitchRecord (&copied);
    EXPECT_EQ (copied, record);

    runJob (DeviceManagerThread::jobClearPresetSwitch, 23);
    EXPECT_EQ (value (perPreset, 23), 0);
    // First character of the last display text: 696 + 253 = 949, whose 11 characters end at 959,
    // just before the layout overrides.
    EXPECT_EQ (value (perPreset, 696 + 11 * 23), 0);

    // Valid switches are 0 to 23, so 24 must end the job without a message to the unit.
    runJob (DeviceManagerThread::jobClearPresetSwitch, 24);
    EXPECT_TRUE (unit->getReceivedMessages().empty());
}

TEST_F (LayoutJobsTest, aMoveOrSwapWhoseReadsFailWritesAndClearsNothing)
{
    pasteSwitch (3, 2, makeSwitch (6));
    pasteSwitch (3, 5, makeSwitch (9));
    // Taken once for all six runs: as no run may change anything, each starts from the same two
    // filled switches.
    const auto before = layoutParameters();

    // Switch 2 of layout 3 is switch 38 of the table; its tap's first link lives at 4730 + 38.
    struct Case
    {
        const char* name;
        juce::StringArray faults;
    };

    const Case cases[] = {
        { "the function refused", { "target id=27 a=199", "refuse 1" } },
        { "a link refused", { "target id=27 a=199 b=4768", "refuse 1" } },
        { "a link lost", { "target id=27 a=199 b=4768", "drop 1" } },
    };

    // A move would clear its source and a swap would write both switches, so both modes have to
    // finish their reads successfully before the first write.
    for (const uint32_t mode : { 1u, 3u })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", mode " + juce::String (mode));
            unit->clearFaults();

            for (const auto& fault : c.faults)
                ASSERT_TRUE (unit->applyFaultCommand (fault).startsWith ("ok"));

            runJob (DeviceManagerThread::jobSwapLayoutSwitches, (3u << 24) | (2u << 16) | (5u << 8) | mode);
            unit->clearFaults();

            EXPECT_TRUE (thread->hasJobFailed());
            EXPECT_EQ (layoutParameters(), before);
        }
    }
}
