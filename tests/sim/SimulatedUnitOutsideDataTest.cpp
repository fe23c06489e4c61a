/*
 * Drives the simulated unit inside the test process and checks what it accepts from command lines
 * and state files. One test runs a table of lines through the front panel, one saves a parameter
 * and loads it into a new state to compare the two, and one points load and save at links, a pipe
 * and damaged files. The panel and the unit both work on the SimulatedUnitState they are given, so
 * the tests read results straight from that state.
 */
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedUnit.h"

#include "core/BlockIdFunctions.h"
#include "sim/SimulatedRequests.h"
#include "support/CostProbe.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// What the simulated unit takes from outside (its control socket's commands, its state file) is
// checked before it is used, and its state file is written only where it was asked to be.

namespace
{
    constexpr int64_t seed = 9;

    /** A continuous parameter of the first effect block in the current grid. */
    std::pair<int, int> findKnob (const SimulatedUnitState& state)
    {
        for (const auto& cell : state.getCurrentGrid())
        {
            if (cell.blockId == 0 || isShuntBlockId (cell.blockId))
                continue;

            for (int p = 0; p < 60; ++p)
                if (const auto definition = SimulatedDefinitions::findDefinition (cell.blockId, (uint32_t) p))
                    if (definition->displayFormat == SimulatedDefinitions::formatNumber)
                        return { (int) cell.blockId, p };
        }

        return {};
    }
} // namespace

TEST (SimulatedUnitOutsideData, theFrontPanelRefusesAbsurdNumbersAndControlCharacters)
{
    SimulatedUnitState state (seed);
    SimulatedFrontPanel panel (state);

    struct Case
    {
        juce::String line;
        bool accepted;
    };

    // The lines run in order on one panel, and the accepted "Caf" name comes last because the
    // check after the loop reads the name it leaves. 0x9b is a control character above the ASCII
    // range while 0xe9 is a letter, so a rule that refused everything past 0x7f would fail.
    const Case cases[] = {
        { "cpu 50", true },
        { "cpu 100", true },
        { "cpu 999999999999999999999999", false },
        { "cpu 1000", false },
        { "cpu -1000", false },
        { "cpu -", false },
        { "param 2 32 99999999999999999999", false },
        { "tempo 1000000000000000000000", false },
        { "name Clean Lead", true },
        { juce::String ("name a") + juce::String::charToString (1) + "b", false },
        { juce::String ("name a") + juce::String::charToString (0x7f) + "b", false },
        { juce::String ("name a") + juce::String::charToString (0x9b) + "b", false },
        { "name Caf" + juce::String::charToString (0xe9), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel.execute (c.line).startsWith ("ok"), c.accepted) << c.line;

    EXPECT_EQ (state.getCurrentName().substring (0, 3), "Caf");
}

TEST (SimulatedUnitOutsideData, aContinuousValueReadsTheSameAfterARestart)
{
    TempFolder folder;
    const auto file = folder.getChildFile ("unit.ostrasim");
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    SimulatedFrontPanel panel (state);
    const auto knob = findKnob (state);
    const auto blockId = knob.first, paramId = knob.second;
    ASSERT_NE (blockId, 0);

    const auto definition = SimulatedDefinitions::findDefinition ((uint32_t) blockId, (uint32_t) paramId);
    ASSERT_TRUE (definition.has_value());
    const auto range = definition->maxValue - definition->minValue;

    const auto channel = state.getBlockState (blockId).channel;
    // Saves the state and loads it into a new one made from the same seed. Both start out alike,
    // so a value that was set can reach the new state only through the file.
    const auto afterRestart = [&]
    {
        EXPECT_TRUE (SimulatedStateFile::save (state, file).wasOk());
        SimulatedUnitState restarted (seed);
        EXPECT_TRUE (SimulatedStateFile::load (restarted, file).wasOk());
        return restarted.getParameter (blockId, channel, paramId);
    };

    // A value set on the front panel, then one through the editor's request; neither falls on a step.
    const auto panelValue = definition->minValue + range * 0.123456789f;
    ASSERT_TRUE (panel.execute ("param " + juce::String (blockId) + " " + juce::String (paramId) + " " + juce::String (panelValue, 7)).startsWith ("ok"));
    const auto viaPanel = state.getParameter (blockId, channel, paramId);
    EXPECT_EQ (afterRestart(), viaPanel);

    ask (unit, 82, (uint32_t) blockId, (uint32_t) paramId, ParamCodec::bitsOfFloat (0.987654321f));
    const auto viaRequest = state.getParameter (blockId, channel, paramId);
    // Proves that the request changed the value; otherwise the second round trip would only repeat
    // the first.
    EXPECT_NE (viaRequest, viaPanel);
    EXPECT_EQ (afterRestart(), viaRequest);
}

TEST (SimulatedUnitOutsideData, theStateFileIsReadOnlyWhenRegularAndWrittenOnlyIntoItsOwnFolder)
{
    TempFolder folder;
    SimulatedUnitState state (seed);
    state.setUnitName ("Stage");

    // Another user's file, and links to it and to endless or blocking files in place of the state.
    const auto victim = folder.getChildFile ("root-only");
    ASSERT_TRUE (victim.replaceWithText ("secret"));
    ASSERT_EQ (::chmod (victim.getFullPathName().toRawUTF8(), 0600), 0);
    const auto toVictim = folder.getChildFile ("to-victim.ostrasim");
    ASSERT_TRUE (victim.createSymbolicLink (toVictim, false));
    const auto toZero = folder.getChildFile ("to-zero.ostrasim");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (toZero, false));
    // Opening a pipe for reading normally blocks until something opens it for writing, so a load
    // that simply opened this file would hang the test.
    const auto fifo = folder.getChildFile ("fifo.ostrasim");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& file : { toVictim, toZero, fifo })
    {
        SimulatedUnitState loaded (seed);
        // The link to /dev/zero never reaches an end of file, so reading it whole would grow
        // without limit. The peak bound catches a load that fails only after taking in a great
        // deal.
        const auto peak = CostProbe::peakGrowthBytes ([&] { EXPECT_TRUE (SimulatedStateFile::load (loaded, file).failed()) << file.getFileName(); });
        EXPECT_LT (peak, CostProbe::mebibytes (48)) << file.getFileName();
        // A failed load must leave the state as it was, here equal to a fresh one from the same
        // seed.
        EXPECT_TRUE (loaded.hasSameContentsAs (SimulatedUnitState (seed))) << file.getFileName();
        EXPECT_TRUE (SimulatedStateFile::save (state, file).failed()) << file.getFileName();
    }

    EXPECT_EQ (victim.loadFileAsString(), "secret");
    // A save that replaced the link with a regular file would leave the target's text intact, so
    // the link itself is checked as well.
    EXPECT_TRUE (toVictim.isSymbolicLink());

    // A missing folder is not made.
    EXPECT_TRUE (SimulatedStateFile::save (state, folder.getChildFile ("made/by/someone/unit.ostrasim")).failed());
    EXPECT_FALSE (folder.getChildFile ("made").exists());

    // A unit name that is not UTF-8 text makes the file one that is not ours.
    const auto good = folder.getChildFile ("good.ostrasim");
    ASSERT_TRUE (SimulatedStateFile::save (state, good).wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));
    auto* name = static_cast<uint8_t*> (bytes.getData()) + 8 + 4 + 8 + 4 + 4 + 4; // magic, version, seed, firmware, name length
    ASSERT_EQ (std::memcmp (name, "Stage", 5), 0);
    // 0xc3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xbf after it; '(' is
    // 0x28, so the sequence is broken. The name keeps its 5 bytes, and the stored length still
    // fits.
    name[1] = 0xc3;
    name[2] = '(';
    const auto bad = folder.getChildFile ("bad.ostrasim");
    ASSERT_TRUE (bad.replaceWithData (bytes.getData(), bytes.getSize()));

    SimulatedUnitState loaded (seed);
    EXPECT_TRUE (SimulatedStateFile::load (loaded, bad).failed());
    // The good file goes into the same state that has just refused the bad one, so a failed load
    // must not prevent a later one.
    EXPECT_TRUE (SimulatedStateFile::load (loaded, good).wasOk());
    EXPECT_EQ (loaded.getUnitName(), "Stage");
}
