/*
 * Checks how OstraImageDepot gives block ids to image sets by their names and finds a set again by
 * id. The tests add named sets first, then call assignBlockIds, and only then read ids or call
 * findImageSet, since the ids come from that call.
 */
#include <gtest/gtest.h>

#include "skin/OstraImageDepot.h"

#include <vector>

namespace
{
    // Returns the stored set so that tests can compare it by address with what a lookup finds.
    BLOCK_IMAGES* addSet (ImageDepot& depot, const juce::String& name)
    {
        auto* set = depot.blockImageSets.add (new BLOCK_IMAGES());
        set->name = name;
        return set;
    }

    // Copies the ids into a std::vector, which compares directly with the expected lists.
    std::vector<int> idsOf (const BLOCK_IMAGES& set)
    {
        return { set.blockIds.begin(), set.blockIds.end() };
    }
}

TEST (OstraImageDepot, eachNamedSetGetsTheBlockIdsOfItsName)
{
    struct Case
    {
        const char* name;
        std::vector<int> ids;
    };

    // Names match by exact case: "Amp" gets 58 and 59, "amp" nothing. Several other names are also
    // expected to stay without ids.
    const Case cases[] = {
        { "Amp", { 58, 59 } },
        { "Drive", { 118, 119, 120 } },
        { "Filter", { 114, 115, 116, 117 } },
        { "Global", { 1 } },
        { "Controllers", { 2 } },
        { "Perform", { 201 } },
        { "Input1", { 37 } },
        { "InputUSB", { 41 } },
        { "Output4", { 45 } },
        { "Multiplexer", { 191, 192 } },
        { "Timbrefit", {} },
        { "IRPlayer", {} },
        { "RTA", {} },
        { "Vocoder", {} },
        { "amp", {} },
        { "Unknown", {} },
    };

    OstraImageDepot depot;

    for (const auto& c : cases)
        addSet (depot, c.name);

    depot.assignBlockIds();

    // Sets are read back by position, relying on the depot keeping them in the order they were
    // added.
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (idsOf (*depot.blockImageSets[i]), cases[i].ids);
    }
}

TEST (OstraImageDepot, theShuntSetCoversAllSixtyFourShunts)
{
    OstraImageDepot depot;
    auto* shunt = addSet (depot, "shunt");
    depot.assignBlockIds();

    ASSERT_EQ (shunt->blockIds.size(), 64);
    EXPECT_EQ (shunt->blockIds.getFirst(), 1024);
    // The range is inclusive: 1024 + 64 - 1 = 1087.
    EXPECT_EQ (shunt->blockIds.getLast(), 1087);
    EXPECT_EQ (depot.findImageSet (1050), shunt);
}

TEST (OstraImageDepot, lookupsFindTheFirstSetHoldingTheIdOrNone)
{
    OstraImageDepot depot;
    auto* firstAmp = addSet (depot, "Amp");
    auto* secondAmp = addSet (depot, "Amp");
    auto* cab = addSet (depot, "Cab");

    depot.assignBlockIds();
    EXPECT_EQ (idsOf (*secondAmp), (std::vector<int> { 58, 59 }));
    // Both "Amp" sets hold 59, so the order of adding decides which one is found.
    EXPECT_EQ (depot.findImageSet (59), firstAmp);
    EXPECT_EQ (depot.findImageSet (63), cab);
    // 60 lies between the ids of the two names used here and belongs to neither.
    EXPECT_EQ (depot.findImageSet (60), nullptr);
    EXPECT_EQ (depot.findImageSet (1088), nullptr);

    // A second call appends again; look-ups do not change.
    depot.assignBlockIds();
    EXPECT_EQ (idsOf (*cab), (std::vector<int> { 62, 63, 62, 63 }));
    EXPECT_EQ (depot.findImageSet (62), cab);
}
