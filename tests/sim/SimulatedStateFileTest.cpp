/*
 * Saves a simulated unit's state to a file and loads it into a state built from another seed, so
 * that equal contents can only have come from the file. The first test fills the state by direct
 * calls, panel commands and a firmware stream, then reads the loaded copy both directly and
 * through requests. It also cuts the file short to show that a failed load leaves its target
 * alone. The second test edits a saved file's bytes into the older layout and loads that.
 */
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedStateFile.h"
#include "sim/SimulatedSystemTransfers.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

TEST (SimulatedStateFile, cabinetsSetlistsSettingsAndFirmwareAreKeptAcrossARestart)
{
    TempFolder folders;
    const auto file = folders.getChildFile ("unit.state");

    SimulatedUnitState state (12);
    SimulatedUnit unit (state);
    SimulatedFrontPanel panel (state);

    auto zen = SimulatedCabinets::makeSeededImage (5, 2, 1, "Kept Zen");
    // Starts from the same words and grows to the longer size. Only the top byte of word 7 is
    // replaced, by the type; its lower 24 bits are kept.
    auto deep = zen;
    deep.resize (SimulatedCabinets::deepResWords, 0x3E000000u);
    deep[7] = (deep[7] & 0x00FFFFFFu) | (uint32_t) SimulatedCabinets::typeDeepRes << 24;
    SimulatedCabinets::writeImageName (deep, "Kept Deep");

    ASSERT_EQ (SimulatedCabinets::writeCabinet (state, 2, 10, zen), SimulatedCabinets::accepted);
    ASSERT_EQ (SimulatedCabinets::writeCabinet (state, 4, 2, deep), SimulatedCabinets::accepted);
    // An emptied slot must come back empty too, and not with whatever the restarted state's own
    // seed put there.
    ASSERT_TRUE (SimulatedCabinets::clearCabinet (state, 2, 11));
    ASSERT_TRUE (panel.execute ("setlist 4 name Tour").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("setlist 4 slot 32 128").startsWith ("ok"));
    ASSERT_TRUE (panel.execute ("name Buffer Only").startsWith ("ok"));
    sendStream (unit, SimulatedSystemTransfers::makeMessages (SimulatedSystemTransfers::functionFirmwareHeader, { 1, 2, 3 }, 14, 1));
    ASSERT_EQ (state.getFirmwareMajor(), 14);

    ASSERT_TRUE (SimulatedStateFile::save (state, file).wasOk());

    SimulatedUnitState restarted (99);
    ASSERT_TRUE (SimulatedStateFile::load (restarted, file).wasOk());
    EXPECT_TRUE (restarted.hasSameContentsAs (state));

    SimulatedUnit restartedUnit (restarted);
    EXPECT_EQ (SimulatedCabinets::getCabinet (restarted, 2, 10)->words, zen);
    EXPECT_EQ (SimulatedCabinets::getCabinet (restarted, 4, 2)->words, deep);
    EXPECT_TRUE (SimulatedCabinets::getCabinet (restarted, 2, 11)->isEmpty());
    // The cabinet is addressed as bank * 1024 + number, here 4098 for bank 4, number 2.
    EXPECT_EQ (textOf (ask (restartedUnit, 75, 0, 0, 4 * 1024 + 2)), "Kept Deep");
    // Setlist 4 is the fourth, so its name starts 3 * 5 ids in. Its slot 32 is 3 * 32 + 31 = 127
    // ids in.
    EXPECT_EQ (textOf (ask (restartedUnit, 26, 1, SimulatedSetlists::firstSetlistName + 15)), "Tour");
    EXPECT_EQ (ask (restartedUnit, 27, 1, SimulatedSetlists::firstSlot + 127).value, 128u);
    // The edit buffer is kept as well: a name that was never saved to a preset comes back, still
    // marked as edited.
    EXPECT_EQ (restarted.getCurrentName(), "Buffer Only");
    EXPECT_TRUE (restarted.isEdited());
    EXPECT_EQ (restarted.getFirmwareMinor(), 1);

    // A file cut inside its cabinets changes nothing.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto cut = folders.getChildFile ("cut.state");
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() - 1000));
    SimulatedUnitState untouched (3);
    EXPECT_TRUE (SimulatedStateFile::load (untouched, cut).failed());
    EXPECT_TRUE (untouched.hasSameContentsAs (SimulatedUnitState (3)));
}

TEST (SimulatedStateFile, aFileOfTheFirstFormatWithoutCabinetsStillLoads)
{
    TempFolder folders;
    const auto file = folders.getChildFile ("old.state");
    SimulatedUnitState state (21);
    state.setParameter (1, 0, 83, 1.0f);
    ASSERT_TRUE (SimulatedStateFile::save (state, file).wasOk());

    // The first format: version 1, and no cabinet count after the values.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    static_cast<uint8_t*> (bytes.getData())[8] = 1;
    // No cabinet was written to this state, so the four bytes of the count are the last in the
    // file and shortening it removes just them.
    bytes.setSize (bytes.getSize() - 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    SimulatedUnitState loaded (5);
    ASSERT_TRUE (SimulatedStateFile::load (loaded, file).wasOk());
    EXPECT_TRUE (loaded.hasSameContentsAs (state));
}
