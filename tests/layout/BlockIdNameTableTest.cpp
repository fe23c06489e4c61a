/*
 * Holds the block name table to the block type table, then checks the look-ups from id to name and
 * from name to id against it. The same index must mean the same block in both tables, and the -1
 * entry must close the names, because the uniqueness test walks until it meets that id.
 */
#include <gtest/gtest.h>

#include "core/BlockTypeTable.h"
#include "layout/BlockIdNameTable.h"

#include <set>
#include <string>
#include <vector>

TEST (BlockIdNameTable, holds203NamesInTheBlockTablesOrderEndedByTheEndEntry)
{
    for (int i = 0; i < numBlockIdNames; ++i)
        EXPECT_EQ (BlockIdNameTable[i].id, BlockTypeTable[(size_t) i].blockId) << "entry " << i;

    EXPECT_EQ (BlockIdNameTable[numBlockIdNames].id, -1);
    EXPECT_STREQ (BlockIdNameTable[numBlockIdNames].text, "");
}

TEST (BlockIdNameTable, namesRunWithTheInstanceNumberInBlockIdOrder)
{
    // Within a numbered run the id is the first id plus the instance number less one: ID_MODIFIER1
    // is 3, so ID_MODIFIER32 is 3 + 31 = 34.
    const std::vector<std::pair<int32_t, const char*>> cases = {
        { 0, "ID_NULL" }, { 2, "ID_CONTROL" }, { 3, "ID_MODIFIER1" }, { 34, "ID_MODIFIER32" },
        { 37, "ID_INPUT1" }, { 41, "ID_INPUT5" }, { 42, "ID_OUTPUT1" }, { 45, "ID_OUTPUT4" },
        { 46, "ID_COMP1" }, { 62, "ID_CAB1" }, { 63, "ID_CAB2" }, { 177, "ID_RTA4" }, { 178, "ID_PLEX1" },
        { 189, "ID_FBRETURN4" }, { 190, "ID_MIDIBLOCK" }, { 198, "ID_IRPLAYER4" }, { 199, "ID_FOOTCONTROLLER" },
        { 200, "ID_PRESET_PX" }, { 201, "ID_PERFORM" }, { 1024, "ID_SHUNT" },
    };

    for (const auto& [id, name] : cases)
    {
        EXPECT_EQ (lookupTextById (BlockIdNameTable, id), juce::String (name));
        EXPECT_EQ (findBlockIdByName (name), id) << name;
    }

    // 202 falls in the gap between ID_PERFORM and ID_SHUNT; an id without an entry gives an empty
    // text, not a neighbour's name.
    EXPECT_TRUE (lookupTextById (BlockIdNameTable, 202).isEmpty());
}

TEST (BlockIdNameTable, everyNameIsUniqueAndFindsItsOwnId)
{
    std::set<std::string> names;

    for (auto* entry = BlockIdNameTable; entry->id != -1; ++entry)
    {
        // The insertion reports false for a name already seen.
        EXPECT_TRUE (names.insert (entry->text).second) << entry->text;
        EXPECT_EQ (findBlockIdByName (entry->text), entry->id) << entry->text;
    }
}

TEST (BlockIdNameTable, aNameNotInTheTableGivesMinusOne)
{
    // Near misses must fail too, since names match whole and by case.
    for (const auto* name : { "", "id_cab1", "ID_CAB", "ID_CAB5", "ID_CAB1 ", "ID_SHUNT2" })
        EXPECT_EQ (findBlockIdByName (name), -1) << name;
}
