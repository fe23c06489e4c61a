/*
 * Pins down how block ids map to effect types, names, availability, channels and commands, and how
 * labels, scene numbers and units are formed or read from text. Most tests walk a table of inputs
 * with literal expected results, chosen around the edges of id ranges. The type mapping is checked
 * against two separate listings, one by single ids and one by runs of ids, while the block type
 * tables are also checked for their own order and end marker. Text results are often read into a
 * variable that already holds something, which shows whether a function clears its output or
 * leaves it alone.
 */
#include <gtest/gtest.h>

#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"
#include "core/IdNameTables.h"

#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

namespace
{
    // One block id with its expected type in each numbering. In the cases below the two types
    // differ only for ids from 202 to 209, which have type 59 or 60 in the first table and 0 in
    // the second.
    struct TypeCase
    {
        uint32_t blockId;
        uint32_t effectType; // first table (state records' numbering)
        uint32_t layoutType; // the Ostra's own table
    };

    // Independent of the tables' source: written from the listing by effect type.
    const std::vector<TypeCase> typeCases = {
        { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 }, { 34, 3, 3 }, { 35, 4, 4 }, { 36, 5, 5 },
        { 37, 41, 41 }, { 40, 44, 44 }, { 41, 45, 45 }, { 42, 46, 46 }, { 45, 49, 49 },
        { 46, 7, 7 }, { 49, 7, 7 }, { 62, 11, 11 }, { 102, 40, 40 }, { 105, 40, 40 }, { 126, 28, 28 },
        { 166, 50, 50 }, { 177, 52, 52 }, { 178, 15, 15 }, { 181, 15, 15 }, { 182, 29, 29 },
        { 190, 53, 53 }, { 191, 54, 54 }, { 198, 55, 55 },
        { 199, 56, 56 }, { 200, 57, 57 }, { 201, 58, 58 },
        { 202, 59, 0 }, { 203, 59, 0 }, { 204, 59, 0 }, { 205, 59, 0 },
        { 206, 60, 0 }, { 209, 60, 0 }, { 210, 0, 0 }, { 1023, 0, 0 },
        { 1024, 6, 6 }, { 1050, 6, 6 }, { 1087, 6, 6 }, { 1088, 6, 6 }, { 5000, 6, 6 },
        { 0x10000, 6, 6 }, { 0xFFFFFFFFu, 6, 6 },
    };

    /** The Ostra's types by block id as listed by effect type: {type, first id, last id}. */
    struct TypeRun
    {
        // Both ends are inclusive, so { 7, 46, 49 } gives type 7 to the four blocks 46, 47, 48 and
        // 49.
        int type, first, last;
    };

    // The runs follow each other without a gap or overlap from 0 to 201; a gap would leave its ids
    // unchecked. The types do not rise with the ids (block 36 is type 5, block 37 is type 41), so
    // a type cannot be worked out from an id by arithmetic.
    const std::vector<TypeRun> ostraTypesByType = {
        { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 34 }, { 4, 35, 35 }, { 5, 36, 36 }, { 41, 37, 37 },
        { 42, 38, 38 }, { 43, 39, 39 }, { 44, 40, 40 }, { 45, 41, 41 }, { 46, 42, 42 }, { 47, 43, 43 },
        { 48, 44, 44 }, { 49, 45, 45 }, { 7, 46, 49 }, { 8, 50, 53 }, { 9, 54, 57 }, { 10, 58, 61 },
        { 11, 62, 65 }, { 12, 66, 69 }, { 13, 70, 73 }, { 14, 74, 77 }, { 16, 78, 81 }, { 17, 82, 85 },
        { 18, 86, 89 }, { 19, 90, 93 }, { 20, 94, 97 }, { 21, 98, 101 }, { 40, 102, 105 }, { 22, 106, 109 },
        { 23, 110, 113 }, { 24, 114, 117 }, { 25, 118, 121 }, { 26, 122, 125 }, { 28, 126, 129 },
        { 31, 130, 133 }, { 32, 134, 137 }, { 33, 138, 141 }, { 34, 142, 145 }, { 35, 146, 149 },
        { 36, 150, 153 }, { 37, 154, 157 }, { 38, 158, 161 }, { 39, 162, 165 }, { 50, 166, 169 },
        { 51, 170, 173 }, { 52, 174, 177 }, { 15, 178, 181 }, { 29, 182, 185 }, { 30, 186, 189 },
        { 53, 190, 190 }, { 54, 191, 194 }, { 55, 195, 198 }, { 56, 199, 199 }, { 57, 200, 200 },
        { 58, 201, 201 },
    };
}

TEST (BlockIdFunctions, blockIdsMapToTheirEffectTypeInBothNumberings)
{
    // The cases include the ids on both sides of a change: 1023 still gives type 0, 1024 gives 6,
    // and so does the largest 32-bit value.
    for (const auto& c : typeCases)
    {
        EXPECT_EQ (effectTypeOfBlockId (c.blockId), c.effectType) << "block " << c.blockId;
        EXPECT_EQ (layoutTypeOfBlockId (c.blockId), c.layoutType) << "block " << c.blockId;
    }
}

TEST (BlockIdFunctions, everyShuntIdIsTypeSixAndEveryIdAboveTheShuntsToo)
{
    // The range holds 64 ids, both ends included.
    for (uint32_t id = 1024; id <= 1087; ++id)
    {
        EXPECT_TRUE (isShuntBlockId (id));
        EXPECT_EQ (effectTypeOfBlockId (id), 6u);
        EXPECT_EQ (layoutTypeOfBlockId (id), 6u);
    }

    EXPECT_FALSE (isShuntBlockId (1023));
    // Type 6 alone does not make a shunt: block 1088 has that type as well, yet it lies outside
    // the shunt range.
    EXPECT_FALSE (isShuntBlockId (1088));
}

TEST (BlockIdFunctions, theOstraTableGivesEveryBlockZeroTo201TheTypeOfTheListingByType)
{
    for (const auto& run : ostraTypesByType)
        for (int id = run.first; id <= run.last; ++id)
        {
            // Both lookups are held against the same run, because the two numberings agree for all
            // ids up to 201.
            EXPECT_EQ (layoutTypeOfBlockId ((uint32_t) id), (uint32_t) run.type) << "block " << id;
            EXPECT_EQ (effectTypeOfBlockId ((uint32_t) id), (uint32_t) run.type) << "block " << id;
        }
}

TEST (BlockTypeTable, bothTablesListTheirIdsInOrderOnceEachAndEndWithTheEndPair)
{
    // The pairs argument counts the entries before the end marker. With 203 pairs, index 201 is
    // the last ordinary block, 202 is the shunt entry and 203 is the end pair of -1 and -1.
    auto check = [] (const auto& table, size_t pairs, int lastTypeBeforeShunt)
    {
        // The size must hold before the lines below index the table from its end; on failure the
        // assertion leaves the lambda, and the test goes on with the next table.
        ASSERT_EQ (table.size(), pairs + 1);
        EXPECT_EQ (table[pairs].effectType, -1);
        EXPECT_EQ (table[pairs].blockId, -1);
        EXPECT_EQ (table[pairs - 1].blockId, 1024);
        EXPECT_EQ (table[pairs - 1].effectType, 6);
        EXPECT_EQ (table[pairs - 2].effectType, lastTypeBeforeShunt);

        // The loop stops before the shunt entry, whose id jumps to 1024. Up to there index and id
        // are equal, so a table can be indexed directly by an ordinary block id.
        for (size_t i = 0; i + 1 < pairs; ++i)
            EXPECT_EQ (table[i].blockId, (int) i);
    };

    check (BlockTypeTable, 203, 58);
    check (VarnexTrioBlockTypeTable, 211, 60);

    // Index 201 is included, which covers each ordinary block of the shorter table.
    for (size_t i = 0; i <= 201; ++i)
        EXPECT_EQ (BlockTypeTable[i].effectType, VarnexTrioBlockTypeTable[i].effectType);
}

//==============================================================================
TEST (BlockIdFunctions, longNamesComeFromTheExtendedBlockNameTable)
{
    // Block 206 has an effect type in the first numbering but no name, so having a type does not
    // imply having a name.
    const std::vector<std::pair<uint32_t, const char*>> cases = {
        { 0, "NULL" }, { 2, "Control" }, { 40, "Input 4" }, { 46, "Compressor 1" }, { 110, "Pitch 1" },
        { 166, "Looper 1" }, { 201, "Performance" }, { 202, "Dynamic Distortion 1" },
        { 205, "Dynamic Distortion 4" }, { 1024, "Shunt" }, { 1087, "Shunt" }, { 206, "" },
        { 1088, "" }, { 0xFFFFFFFFu, "" },
    };

    for (const auto& [id, name] : cases)
    {
        // The earlier text shows that an id without a name clears the output instead of leaving it
        // as it was.
        juce::String out ("previous");
        getBlockIdName (id, out);
        EXPECT_EQ (out, juce::String (name)) << "block " << id;
    }
}

TEST (BlockIdFunctions, shortNamesFollowTheFootSwitchListsAndCoverEveryNamedBlock)
{
    // Short names are not simply shortened long names: block 2 is "Control" in the long table and
    // "Controllers" here, and block 166 loses its number.
    const std::vector<std::pair<uint32_t, const char*>> cases = {
        { 2, "Controllers" }, { 37, "In 1" }, { 40, "In 4" }, { 44, "Out 3" }, { 46, "Comp 1" },
        { 58, "Amp 1" }, { 75, "MultDly 2" }, { 102, "Vol/Pan 1" }, { 106, "TremPan 1" },
        { 120, "Drive 3" }, { 142, "X-Over 1" }, { 166, "Looper" }, { 178, "Plex 1" },
        { 187, "FB Rtn 2" }, { 192, "MultPlx 2" }, { 202, "DynDist 1" }, { 1040, "Shunt" },
        { 206, "" }, { 0xFFFFFFFFu, "" },
    };

    for (const auto& [id, name] : cases)
    {
        juce::String out ("previous");
        getBlockIdShortName (id, out);
        EXPECT_EQ (out, juce::String (name)) << "block " << id;
    }

    // Ids 0 to 205 are filled in by counting up from zero, and 1024 is added to stand for the
    // shunts.
    std::vector<uint32_t> namedIds (206);
    std::iota (namedIds.begin(), namedIds.end(), 0u);
    namedIds.push_back (1024);

    for (auto id : namedIds)
    {
        juce::String longName, shortName;
        getBlockIdName (id, longName);
        getBlockIdShortName (id, shortName);
        EXPECT_TRUE (longName.isNotEmpty()) << "block " << id;
        EXPECT_TRUE (shortName.isNotEmpty()) << "block " << id;
        // The limit of 11 characters is just reached by "Controllers".
        EXPECT_LE (shortName.length(), 11) << "block " << id;
    }
}

TEST (BlockIdFunctions, effectTypeNamesLeaveTheOutputAloneForTypesWithoutAName)
{
    juce::String out;
    getEffectTypeName (2, out);
    EXPECT_EQ (out, "Controllers");
    getEffectTypeName (58, out);
    EXPECT_EQ (out, "Performance");

    // Types 59 and 60 do occur as block types but have no name here, while 1000 and -1 check that
    // values far outside the list are handled the same way.
    for (int type : { 27, 59, 60, 1000, -1 })
    {
        // The text is set again for each type, so that one wrong write cannot affect the next
        // check. Unlike the block name functions, this one must not clear its output.
        out = "kept";
        getEffectTypeName (type, out);
        EXPECT_EQ (out, "kept") << "type " << type;
    }
}

//==============================================================================
TEST (BlockIdFunctions, availableBlocksAreTheOstrasOnly)
{
    // The Ostra's instance counts decide: two compressors and amps, three outputs, one looper, no IR player.
    const std::vector<std::pair<uint32_t, bool>> cases = {
        { 0, false }, { 1, false }, { 2, true }, { 3, false }, { 36, false }, { 37, true }, { 40, true },
        { 41, false }, { 42, true }, { 44, true }, { 45, false }, { 46, true }, { 47, true }, { 48, false },
        { 49, false }, { 58, true }, { 59, true }, { 60, false }, { 61, false }, { 118, true }, { 120, true },
        { 121, false }, { 126, true }, { 129, true }, { 130, true }, { 131, false }, { 134, false }, { 137, false },
        { 166, true }, { 167, false }, { 170, false }, { 177, false }, { 178, true }, { 179, false }, { 182, true },
        { 183, true }, { 184, false }, { 186, true }, { 187, true }, { 188, false }, { 190, true }, { 191, true },
        { 192, true }, { 193, false }, { 195, false }, { 198, false }, { 199, false }, { 201, false },
        { 202, false }, { 205, false }, { 206, false }, { 1024, false },
    };

    for (const auto& [id, expected] : cases)
    {
        // Availability is decided per block and not per type: blocks 46 to 49 are all type 7, but
        // only 46 and 47 are available. With 16 as the second argument none of the listed blocks
        // is.
        EXPECT_EQ (isBlockIdAvailable (id, 18), expected) << "block " << id;
        EXPECT_FALSE (isBlockIdAvailable (id, 16)) << "block " << id;
    }
}

TEST (BlockIdFunctions, everyAvailableBlockIsAnInstanceTheEffectTypeTableCounts)
{
    std::map<uint32_t, int> perType;

    // The upper bound goes past the last shunt, 1087, so a block wrongly reported as available
    // there would be counted too.
    for (uint32_t id = 0; id < 1100; ++id)
        if (isBlockIdAvailable (id, 18))
            ++perType[layoutTypeOfBlockId (id)];

    // The type serves as the index into EffectTypeInfo. Types without an available block get no
    // entry in the map and so do not come up in this loop.
    for (const auto& [type, count] : perType)
        EXPECT_EQ (count, EffectTypeInfo[type].instanceCount) << "type " << type;

    // Asking with count leaves the map unchanged, whereas the index operator would insert a zero
    // entry for the type.
    EXPECT_EQ (perType.count (55), 0u) << "the IR player is not an Ostra block";
    EXPECT_EQ (perType[50], 1) << "one looper";
}

TEST (BlockIdFunctions, onlyBlocksWithSeveralChannelsShowTheChannelSelector)
{
    // Blocks 58 and 60 share type 10, but 60 is not available and is expected to have no selector.
    // Blocks 166, 182 and 190 are available and still have none.
    const std::vector<std::pair<uint32_t, bool>> cases = {
        { 2, true }, { 58, true }, { 138, true }, { 191, true }, { 166, false }, { 182, false }, { 190, false },
        { 60, false }, { 195, false }, { 1, false }, { 201, false },
    };

    for (const auto& [id, expected] : cases)
    {
        EXPECT_EQ (hasBlockChannels (id, 18), expected) << "block " << id;
        EXPECT_FALSE (hasBlockChannels (id, 16)) << "block " << id;
    }
}

TEST (BlockIdFunctions, blockCommandsApplyToOrdinaryBlocksOnly)
{
    // The cases sit on both sides of each excluded run: 125 and 130 enclose 126 to 129, and 173
    // and 178 enclose 174 to 177. Availability plays no part, as block 3 accepts commands although
    // it is not available.
    const std::vector<std::pair<uint32_t, bool>> cases = {
        { 0, false }, { 1, true }, { 2, false }, { 3, true }, { 46, true }, { 125, true },
        { 126, false }, { 129, false }, { 130, true }, { 173, true }, { 174, false }, { 177, false },
        { 178, true }, { 181, true }, { 182, false }, { 185, false }, { 186, true }, { 189, true },
        { 190, false }, { 191, true }, { 201, true }, { 1024, false }, { 1087, false },
    };

    for (const auto& [id, expected] : cases)
    {
        EXPECT_EQ (isBlockCommandEnabled (id, 18), expected) << "block " << id;
        EXPECT_FALSE (isBlockCommandEnabled (id, 17)) << "block " << id;
    }
}

TEST (BlockIdFunctions, cabSlotLabelsCarryTheBankPrefixAndFourDigits)
{
    // The slot counts from zero and the label from one, so slot 41 becomes 0042. Four digits are a
    // minimum, and 9999 widens to 10000. The kinds 7 and -1 give no prefix. The largest int must
    // give 2147483648, so the one has to be added in a type wider than int.
    const std::vector<std::tuple<int, int, const char*>> cases = {
        { 0, 0, "F1:0001" }, { 1, 41, "F2:0042" }, { 2, 0, "U:0001" }, { 3, 9, "L:0010" },
        { 4, 15, "S:0016" }, { 7, 0, "0001" }, { -1, 0, "0001" }, { 2, 9999, "U:10000" },
        { 2, std::numeric_limits<int>::max(), "U:2147483648" },
    };

    for (const auto& [kind, slot, expected] : cases)
    {
        juce::String out;
        getCabSlotLabel (kind, slot, out);
        EXPECT_EQ (out, juce::String (expected));
    }
}

TEST (BlockIdFunctions, sceneIndexComesFromTheDigitsOfTheText)
{
    // Scenes 1 to 8 become indexes 0 to 7, and letters around the digit do not matter. Zero, nine
    // and a number too long for an int are rejected, and "Scene 1 of 2" is rejected rather than
    // read as scene 1.
    const std::vector<std::tuple<const char*, bool, int>> cases = {
        { "Scene 3", true, 2 }, { "1", true, 0 }, { "Scene 08", true, 7 }, { "S8c", true, 7 },
        { "Scene 9", false, -5 }, { "Scene 0", false, -5 }, { "no digits", false, -5 }, { "", false, -5 },
        { "Scene 99999999999999999999999", false, -5 }, { "Scene 1 of 2", false, -5 },
    };

    for (const auto& [text, found, expectedIndex] : cases)
    {
        // No scene has the index -5, so finding it afterwards proves that a failed parse leaves
        // the caller's value alone.
        int index = -5;
        EXPECT_EQ (parseSceneIndex (juce::String (text), index), found) << text;
        EXPECT_EQ (index, expectedIndex) << text;
    }
}

TEST (BlockIdFunctions, theFirstUnitInTableOrderFoundInTheTextWins)
{
    // Order matters for "250 msec", which also contains "ms": it must give 3 and not the 4 of "20
    // ms". Case matters as well, since "dB" is found and "db" is not. Text without a known unit
    // gives 0.
    const std::vector<std::pair<const char*, int>> cases = {
        { "250 msec", 3 }, { "-3.0 dB", 1 }, { "440 Hz", 2 }, { "20 ms", 4 }, { "50 %", 5 },
        { "90 deg", 6 }, { "+5 ct", 7 }, { "470 pF", 8 }, { "12 cm", 10 }, { "64 SAMPLES", 14 },
        { "1.5", 0 }, { "", 0 }, { "db", 0 },
    };

    for (const auto& [text, id] : cases)
        EXPECT_EQ (findUnitIdInText (juce::String (text)), id) << text;
}
