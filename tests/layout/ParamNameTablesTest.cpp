/*
 * Checks the compiled tables that turn a parameter's name into its id for an effect type,
 * comparing them with sources kept apart from them: counts written out here, the effect type
 * records, hand-picked lookups and the text file the tables are generated from. Several types can
 * share one table, so tests about the tables themselves visit each distinct one once, while tests
 * about lookups go through the types. A lookup answers with an id or with one of two codes, for a
 * name that is not listed and for a type without a table. The tests only read constant data and do
 * not depend on one another.
 */
#include <gtest/gtest.h>

#include "core/EffectTypeInfo.h"
#include "layout/ParamNameTables.h"

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace OstraEffectTables;

namespace
{
    // Both codes come back through the same return value as a real id, so a caller has to ask
    // isParamIdFound before using an answer as an id.
    constexpr uint32_t notFound = paramIdNotFound;
    constexpr uint32_t noTable = paramIdNoTable;

    /** Effect types with their own or a shared table, and the number of names each lists. */
    const std::map<int, int> statedNameCounts = {
        { 1, 210 }, { 2, 141 }, { 3, 25 }, { 5, 3 }, { 7, 37 }, { 8, 21 }, { 9, 33 }, { 10, 143 },
        { 11, 122 }, { 12, 71 }, { 13, 89 }, { 14, 121 }, { 15, 96 }, { 16, 32 }, { 17, 33 }, { 18, 21 },
        { 19, 35 }, { 20, 25 }, { 21, 12 }, { 22, 22 }, { 23, 114 }, { 24, 37 }, { 25, 44 }, { 26, 12 },
        { 28, 23 }, { 29, 2 }, { 30, 6 }, { 31, 42 }, { 32, 67 }, { 33, 35 }, { 34, 15 }, { 35, 19 },
        { 36, 13 }, { 37, 37 }, { 38, 49 }, { 39, 40 }, { 40, 15 }, { 41, 10 }, { 42, 10 }, { 43, 10 },
        { 46, 26 }, { 47, 26 }, { 50, 24 }, { 51, 25 }, { 52, 6 }, { 53, 13 }, { 54, 7 }, { 55, 13 },
        { 56, 29 }, { 57, 51 }, { 58, 0 },
    };

    /** Each distinct table once: the first type that uses it. */
    std::vector<ParamNameTable> distinctTables()
    {
        std::vector<ParamNameTable> tables;
        std::set<const IdNameEntry*> seen;

        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto table = getParamNameTable (type);

            // A table is identified by the address of its entries, and insert reports true only
            // the first time an address is seen. The null test comes first, since otherwise the
            // types without a table would together count as one more table. An empty table has an
            // address and does count.
            if (table.entries != nullptr && seen.insert (table.entries).second)
                tables.push_back (table);
        }

        return tables;
    }
}

TEST (ParamNameTables, everyTableHoldsTheNumberOfNamesItsListingStatesAndEndsWithTheEndEntry)
{
    // The loop starts one below the first type and ends one past the last, so the answers just
    // outside the range are checked too.
    for (int type = -1; type <= numEffectTypes; ++type)
    {
        const auto table = getParamNameTable (type);
        const auto stated = statedNameCounts.find (type);

        // A type that is not listed must give a null pointer together with a count of 0. Loops
        // that run up to the count then do nothing for it and need no null test of their own.
        if (stated == statedNameCounts.end())
        {
            EXPECT_EQ (table.entries, nullptr) << "type " << type;
            EXPECT_EQ (table.count, 0) << "type " << type;
            continue;
        }

        ASSERT_NE (table.entries, nullptr) << "type " << type;
        EXPECT_EQ (table.count, stated->second) << "type " << type;
        // The end entry stands at the index equal to the count and is not included in it. For the
        // empty table of type 58 it is therefore the very first entry.
        EXPECT_EQ (table.entries[table.count].id, -1) << "type " << type;
        EXPECT_STREQ (table.entries[table.count].text, "") << "type " << type;
    }

    int totalNames = 0;

    for (const auto& table : distinctTables())
        totalNames += table.count;

    // The map above lists 51 types. Types 42 and 43 reuse the table of 41 and type 47 reuses that
    // of 46, which leaves 48 tables. The stated counts add up to 2112; without the repeated 10, 10
    // and 26 names that makes 2066.
    EXPECT_EQ (getNumParamNameTables(), 48);
    EXPECT_EQ ((int) distinctTables().size(), 48);
    EXPECT_EQ (totalNames, 2066);
}

TEST (ParamNameTables, inputsAndOutputsShareTheirTablesAndTheOtherTypesHaveNoneOrTheirOwn)
{
    EXPECT_EQ (getParamNameTable (42).entries, getParamNameTable (41).entries);
    EXPECT_EQ (getParamNameTable (43).entries, getParamNameTable (41).entries);
    EXPECT_EQ (getParamNameTable (47).entries, getParamNameTable (46).entries);
    EXPECT_NE (getParamNameTable (46).entries, getParamNameTable (41).entries);

    // Type 59 is the first one past the end. The negative values must be turned away before they
    // are used as an index.
    for (const int type : { 0, 4, 6, 27, 44, 45, 48, 49, 59, -1, std::numeric_limits<int32_t>::min() })
        EXPECT_EQ (getParamNameTable (type).entries, nullptr) << "type " << type;
}

TEST (ParamNameTables, noTableListsANameOrAnIdTwiceAndEveryIdFitsSixteenBitsWithoutBeing666)
{
    for (const auto& table : distinctTables())
    {
        // The sets start empty for each table because an id needs to be unique only within its own
        // table: 6 is GLOBAL_TUNERMUTE in one and INPUT_BYPASS in another.
        std::set<std::string> names;
        std::set<int32_t> ids;

        for (int i = 0; i < table.count; ++i)
        {
            const auto& entry = table.entries[i];
            // This has to stop the test, since building a std::string from a null pointer below
            // would be undefined behaviour.
            ASSERT_NE (entry.text, nullptr);

            EXPECT_TRUE (names.insert (entry.text).second) << "name listed twice: " << entry.text;
            EXPECT_TRUE (ids.insert (entry.id).second) << "id listed twice: " << entry.id << " " << entry.text;
            EXPECT_GE (entry.id, 0) << entry.text;
            // Layout items store parameter ids in 16 bits, so a larger one would be cut off there.
            EXPECT_LE (entry.id, 0xFFFF) << entry.text;

            // 666 is the answer for "no table"; were it a real id, callers could not tell them apart.
            EXPECT_NE ((uint32_t) entry.id, paramIdNoTable) << entry.text;
        }
    }
}

TEST (ParamNameTables, everyCommonParameterOfAnEffectTypeResolvesToTheParameterItNames)
{
    struct CommonNames
    {
        int type;
        // The position in this array decides which field of the record a name is compared with, so
        // its order must match the ids array in the loop below.
        const char* names[5]; // type, bypass mode, bypass, mix, global mix; nullptr where the record has -1
    };

    // Types 4, 6 and 27 have no parameters; 44, 45, 48 and 49 have no table (see the lookup cases).
    const std::vector<CommonNames> cases = {
        { 0, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 1, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 2, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 3, { "MOD_CTRLID", nullptr, nullptr, nullptr, nullptr } },
        { 5, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 7, { "COMP_TYPE", "COMP_BYPASSMODE", "COMP_BYPASS", "COMP_MIX", nullptr } },
        { 8, { "GEQ_TYPE", "GEQ_BYPASSMODE", "GEQ_BYPASS", "GEQ_MIX", "GEQ_GLOBALMIX" } },
        { 9, { nullptr, "PEQ_BYPASSMODE", "PEQ_BYPASS", nullptr, "PEQ_GLOBALMIX" } },
        { 10, { "DISTORT_TYPE", "DISTORT_BYPASSMODE", "DISTORT_BYPASS", nullptr, nullptr } },
        { 11, { "CABINET_MODE", "CABINET_BYPASSMODE", "CABINET_BYPASS", nullptr, nullptr } },
        { 12, { "REVERB_TYPE", "REVERB_BYPASSMODE", "REVERB_BYPASS", "REVERB_MIX", "REVERB_GLOBALMIX" } },
        { 13, { "DELAY_MODEL", "DELAY_BYPASSMODE", "DELAY_BYPASS", "DELAY_MIX", "DELAY_GLOBALMIX" } },
        { 14, { "MULTITAP_BASETYPE", "MULTITAP_BYPASSMODE", "MULTITAP_BYPASS", "MULTITAP_MIX", "MULTITAP_GLOBALMIX" } },
        { 15, { "PLEX_BASETYPE", "PLEX_BYPASSMODE", "PLEX_BYPASS", "PLEX_MIX", "PLEX_GLOBALMIX" } },
        { 16, { "CHORUS_TYPE", "CHORUS_BYPASSMODE", "CHORUS_BYPASS", "CHORUS_MIX", "CHORUS_GLOBALMIX" } },
        { 17, { "FLANGER_TYPE", "FLANGER_BYPASSMODE", "FLANGER_BYPASS", "FLANGER_MIX", "FLANGER_GLOBALMIX" } },
        { 18, { nullptr, "ROTARY_BYPASSMODE", "ROTARY_BYPASS", "ROTARY_MIX", nullptr } },
        { 19, { "PHASER_TYPE", "PHASER_BYPASSMODE", "PHASER_BYPASS", "PHASER_MIX", "PHASER_GLOBALMIX" } },
        { 20, { "WAH_TYPE", "WAH_BYPASSMODE", "WAH_BYPASS", "WAH_MIX", nullptr } },
        { 21, { nullptr, "FORMANT_BYPASSMODE", "FORMANT_BYPASS", "FORMANT_MIX", "FORMANT_GLOBALMIX" } },
        { 22, { "TREMOLO_TYPE", "TREMOLO_BYPASSMODE", "TREMOLO_BYPASS", "TREMOLO_MIX", "TREMOLO_GLOBALMIX" } },
        { 23, { "PITCH_TYPE", "PITCH_BYPASSMODE", "PITCH_BYPASS", "PITCH_MIX", "PITCH_GLOBALMIX" } },
        { 24, { "FILTER_TYPE", "FILTER_BYPASSMODE", "FILTER_BYPASS", nullptr, nullptr } },
        { 25, { "FUZZ_TYPE", "FUZZ_BYPASSMODE", "FUZZ_BYPASS", "FUZZ_MIX", nullptr } },
        { 26, { "ENHANCER_TYPE", nullptr, "ENHANCER_BYPASS", nullptr, nullptr } },
        { 28, { nullptr, "MIXER_BYPASSMODE", "MIXER_BYPASS", nullptr, nullptr } },
        { 29, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 30, { nullptr, "FDBKRET_BYPASSMODE", "FDBKRET_BYPASS", nullptr, "FDBKRET_GLOBALMIX" } },
        { 31, { nullptr, "SYNTH_BYPASSMODE", "SYNTH_BYPASS", "SYNTH_MIX", "SYNTH_GLOBALMIX" } },
        { 32, { nullptr, "VOCODER_BYPASSMODE", "VOCODER_BYPASS", "VOCODER_MIX", "VOCODER_GLOBALMIX" } },
        { 33, { "MEGATAP_TYPE", "MEGATAP_BYPASSMODE", "MEGATAP_BYPASS", "MEGATAP_MIX", "MEGATAP_GLOBALMIX" } },
        { 34, { nullptr, "CROSSOVER_BYPASSMODE", "CROSSOVER_BYPASS", "CROSSOVER_MIX", nullptr } },
        { 35, { "GATE_TYPE", "GATE_BYPASSMODE", "GATE_BYPASS", "GATE_MIX", nullptr } },
        { 36, { "RINGMOD_TYPE", "RINGMOD_BYPASSMODE", "RINGMOD_BYPASS", "RINGMOD_MIX", "RINGMOD_GLOBALMIX" } },
        { 37, { nullptr, "MULTICOMP_BYPASSMODE", "MULTICOMP_BYPASS", "MULTICOMP_MIX", nullptr } },
        { 38, { "TENTAP_TYPE", "TENTAP_BYPASSMODE", "TENTAP_BYPASS", "TENTAP_MIX", "TENTAP_GLOBALMIX" } },
        { 39, { "RESONATOR_MODE", "RESONATOR_BYPASSMODE", "RESONATOR_BYPASS", "RESONATOR_MIX", "RESONATOR_GLOBALMIX" } },
        { 40, { "VOLUME_TYPE", "VOLUME_BYPASSMODE", "VOLUME_BYPASS", nullptr, nullptr } },
        { 41, { nullptr, nullptr, "INPUT_BYPASS", nullptr, nullptr } },
        { 42, { nullptr, nullptr, "INPUT_BYPASS", nullptr, nullptr } },
        { 43, { nullptr, nullptr, "INPUT_BYPASS", nullptr, nullptr } },
        { 46, { nullptr, "OUTPUT_BYPASSMODE", "OUTPUT_BYPASS", nullptr, nullptr } },
        { 47, { nullptr, "OUTPUT_BYPASSMODE", "OUTPUT_BYPASS", nullptr, nullptr } },
        { 50, { nullptr, "LOOPER_BYPASSMODE", "LOOPER_BYPASS", nullptr, nullptr } },
        { 51, { nullptr, "TIMBREFIT_BYPASSMODE", "TIMBREFIT_BYPASS", nullptr, nullptr } },
        { 52, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 53, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 54, { nullptr, "MULTIPLEXER_BYPASSMODE", "MULTIPLEXER_BYPASS", nullptr, nullptr } },
        { 55, { nullptr, "IRPLAYER_BYPASSMODE", "IRPLAYER_BYPASS", nullptr, nullptr } },
        { 56, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 57, { nullptr, nullptr, nullptr, nullptr, nullptr } },
        { 58, { nullptr, nullptr, nullptr, nullptr, nullptr } },
    };

    // There are 59 effect types, and the seven named above the list are left out, which leaves 52
    // rows. A new effect type makes this fail until it gets a row or is left out on purpose.
    ASSERT_EQ (cases.size(), (size_t) numEffectTypes - 7);

    for (const auto& c : cases)
    {
        const auto* record = getEffectTypeRecord (c.type);
        ASSERT_NE (record, nullptr);

        // The order is that of the names in CommonNames: type, bypass mode, bypass, mix, global
        // mix.
        const int32_t ids[] = { record->typeParamId, record->bypassModeParamId, record->bypassParamId,
                                record->mixParamId, record->globalMixParamId };

        for (int field = 0; field < 5; ++field)
        {
            // A missing name is a claim of its own: the record must hold -1 there. A parameter
            // added to a record is therefore noticed even when its row was not updated.
            if (c.names[field] == nullptr)
                EXPECT_EQ (ids[field], -1) << "type " << c.type << " field " << field;
            else
                EXPECT_EQ (findParamId (c.type, c.names[field]), (uint32_t) ids[field])
                    << "type " << c.type << " " << c.names[field];
        }
    }
}

TEST (ParamNameTables, everyIdOfATableLiesBelowItsTypesParameterCountOrIsAnEditorOnlyControl)
{
    for (int type = 1; type < numEffectTypes; ++type)
    {
        const auto table = getParamNameTable (type);

        // A type without a table has a count of 0, so its null pointer is not touched.
        for (int i = 0; i < table.count; ++i)
        {
            const auto id = table.entries[i].id;

            // Editor-only controls live at 65520 and up and in the cabinet's 65280-65299, or just above the
            // unit's own parameters (the IR pickers, the MIDI block's test rows).
            if (id >= getEffectTypeRecord (type)->paramCount)
            {
                // The two number ranges are accepted for any type, so DISTORT_ZEROEQ with 65520
                // passes. Types 5, 53 and 55 are exempt as a whole: MIDIBLOCK_TEST_ROW8 with id
                // 265 passes because of its type and not because of its value.
                EXPECT_TRUE (id >= 65520 || (id >= 65280 && id <= 65299) || type == 5 || type == 53 || type == 55)
                    << "type " << type << " " << table.entries[i].text << " " << id;
            }
        }
    }
}

TEST (ParamNameTables, findParamIdAnswersWithTheIdOrTheNotFoundAndNoTableCodes)
{
    struct Case
    {
        int32_t type;
        const char* name;
        uint32_t expected;
    };

    // The type is judged before the name: a null name gives the no-table code for type 0 but the
    // not-found code for type 12. Types 4, 6 and 27 have no entries either, yet they answer not
    // found, so a null table pointer does not by itself mean the no-table code. REVERB_MIX has id
    // 0, so an answer of zero is a successful lookup.
    const std::vector<Case> cases = {
        { 12, "REVERB_MIX", 0 },
        { 12, "reverb_mix", notFound },            // case-sensitive
        { 12, "REVERB_TYPE", 10 },
        { 12, "REVERB_MIX ", notFound },
        { 12, "", notFound },
        { 12, nullptr, notFound },
        { 13, "REVERB_MIX", notFound },            // another type's name
        { 13, "DELAY_DRYDIFFUSE", 90 },
        { 1, "GLOBAL_TUNER_SOURCE", 114 },         // ids follow the written numbers, not the position
        { 1, "GLOBAL_TUNERMUTE", 6 },
        { 1, "GLOBAL_DEVICE_NAME_BEGIN", 1348 },
        { 1, "GLOBAL_METRONOME_CC", 14908 },
        { 2, "CONTROLLERS_SEQ_GRID_HILITE", 65530 },
        { 10, "DISTORT_ZEROEQ", 65520 },
        { 53, "MIDIBLOCK_TEST_ROW8", 265 },
        { 56, "PX_PARAM_EZ_WINDOW_ID", 5644 },
        { 43, "INPUT_BYPASS", 6 },                 // shares type 41's table
        { 47, "OUTPUT_BYPASS", 15 },               // shares type 46's table
        { 44, "INPUT_BYPASS", noTable },
        { 45, "INPUT_BYPASS", noTable },
        { 48, "OUTPUT_BYPASS", noTable },
        { 49, "OUTPUT_BYPASS", noTable },
        { 0, "REVERB_MIX", noTable },
        { 59, "REVERB_MIX", noTable },
        { -1, "REVERB_MIX", noTable },
        { std::numeric_limits<int32_t>::min(), "REVERB_MIX", noTable },
        { std::numeric_limits<int32_t>::max(), "REVERB_MIX", noTable },
        { 0, nullptr, noTable },
        { 4, "GLOBAL_TUNERMUTE", notFound },
        { 6, "REVERB_MIX", notFound },
        { 27, "REVERB_MIX", notFound },
        { 58, "REVERB_MIX", notFound },            // empty table
        { 58, "", notFound },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (findParamId (c.type, c.name), c.expected) << "type " << c.type << " " << (c.name ? c.name : "(null)");

        // The second overload takes a juce::String, which cannot stand for a null name, so only
        // real names go through it. Both overloads must give the same answer.
        if (c.name != nullptr)
        {
            EXPECT_EQ (findParamId (c.type, juce::String::fromUTF8 (c.name)), c.expected) << c.name;
        }

        // The helper must say no to both codes and yes to every other expected answer, including
        // 0.
        EXPECT_EQ (isParamIdFound (findParamId (c.type, c.name)), c.expected != notFound && c.expected != noTable);
    }
}

TEST (ParamNameTables, aNameThatIsNotPlainAsciiIsNeverFound)
{
    // Without its last character this would be a valid name, so the lookup must not drop what it
    // cannot represent. In the next line the foreign character replaces a letter in the middle of
    // the name.
    EXPECT_EQ (findParamId (12, juce::String::fromUTF8 ("REVERB_MIX\xc3\xa9")), notFound);
    EXPECT_EQ (findParamId (12, juce::String (juce::CharPointer_UTF8 ("R\xc3\x89VERB_MIX"))), notFound);
}

TEST (ParamNameTables, everyNameOfEveryTableIsFoundWithItsOwnIdUnderEachTypeThatUsesTheTable)
{
    // This goes through the types and not the distinct tables, so a shared table is looked up
    // under each of its types. It would reveal a lookup that uses another table than
    // getParamNameTable returns, or one that stops before the last entry.
    for (int type = 0; type < numEffectTypes; ++type)
    {
        const auto table = getParamNameTable (type);

        for (int i = 0; i < table.count; ++i)
            EXPECT_EQ (findParamId (type, table.entries[i].text), (uint32_t) table.entries[i].id)
                << "type " << type << " " << table.entries[i].text;
    }
}

TEST (ParamNameTables, typeTablesKeepTheirListedOrder)
{
    const auto global = getParamNameTable (1);
    // The count is asserted first because the lines below read fixed positions.
    ASSERT_GE (global.count, 2);
    EXPECT_STREQ (global.entries[0].text, "GLOBAL_TUNER_SOURCE");
    EXPECT_EQ (global.entries[0].id, 114);
    EXPECT_STREQ (global.entries[1].text, "GLOBAL_TUNERMUTE");
    EXPECT_EQ (global.entries[1].id, 6);

    const auto delay = getParamNameTable (13);
    ASSERT_GE (delay.count, 4);
    // These are the last four entries, at indices 85 to 88 of the 89. The ids do not rise along
    // the table, as the global table's opening pair of 114 and 6 shows, so an id cannot be used as
    // a position.
    const IdNameEntry expectedEnd[] = { { 6, "DELAY_SCENEIGNORE" }, { 7, "DELAY_KILLDRY" },
                                        { 89, "DELAY_SVFTYPE" }, { 90, "DELAY_DRYDIFFUSE" } };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (delay.entries[delay.count - 4 + i].id, expectedEnd[i].id);
        EXPECT_STREQ (delay.entries[delay.count - 4 + i].text, expectedEnd[i].text);
    }
}

TEST (ParamNameTables, theCompiledTablesAreTheOnesTheDataFileDescribes)
{
    // The .inc is generated and committed; this catches a data file edited without regenerating it.
    const auto dataFile = juce::File (OSTRA_SOURCE_DIR).getChildFile ("layout/ParamNameTables.txt");
    ASSERT_TRUE (dataFile.existsAsFile()) << dataFile.getFullPathName();

    juce::StringArray lines;
    dataFile.readLines (lines);

    // The types that share the table currently being read, and the number of its entries read so
    // far. Both are replaced at each table line.
    std::vector<int> types;
    int position = 0;
    int tablesSeen = 0;

    // Compares the number of lines read with the compiled count, which reveals a compiled table
    // that is longer than its description. Before the first table the list of types is empty, so
    // the call does nothing.
    auto finishTable = [&]
    {
        for (const auto type : types)
            EXPECT_EQ (getParamNameTable (type).count, position) << "type " << type;
    };

    for (const auto& raw : lines)
    {
        const auto line = raw.trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (line.startsWith ("table "))
        {
            // The previous table must be closed before its types and position are reset.
            finishTable();
            types.clear();

            // The types stand between the word table and a vertical bar, separated by commas. A
            // shared table lists several, and each of them is compared with the lines that follow.
            for (const auto& t : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("table ", false, false)
                                                                    .upToFirstOccurrenceOf ("|", false, false), ",", ""))
                types.push_back (t.trim().getIntValue());

            position = 0;
            ++tablesSeen;
            continue;
        }

        // An entry line holds the id, a space and then the name.
        const auto id = line.upToFirstOccurrenceOf (" ", false, false).getIntValue();
        const auto name = line.fromFirstOccurrenceOf (" ", false, false).trim();

        for (const auto type : types)
        {
            const auto table = getParamNameTable (type);
            // This stops the test when the data file has more entries than the compiled table,
            // before the index runs past the real names.
            ASSERT_LT (position, table.count) << "type " << type;
            EXPECT_EQ (table.entries[position].id, id) << "type " << type << " " << name;
            EXPECT_EQ (juce::String (table.entries[position].text), name) << "type " << type;
        }

        // The position moves on once for each line and not for each type, since all types of the
        // table are compared with the same entry.
        ++position;
    }

    // No further table line follows the last table, so it has to be closed here.
    finishTable();
    // Without this, a table removed from the data file would go unnoticed, because only the tables
    // found in it are compared.
    EXPECT_EQ (tablesSeen, 48);
}

TEST (ParamNameTables, getEffectTypeIndexFollowsTheBlockTable)
{
    // The pairs sit on the edges of the ranges. Blocks 37, 41, 42 and 45 map to types 41, 45, 46
    // and 49, while block 36 still belongs to type 5. Block 201 is the last with a type of its
    // own, 202 and 1023 give 0, and from 1024 up to the largest value the answer is 6.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        { 0, 0 }, { 1, 1 }, { 36, 5 }, { 37, 41 }, { 41, 45 }, { 42, 46 }, { 45, 49 }, { 178, 15 },
        { 201, 58 }, { 202, 0 }, { 1023, 0 }, { 1024, 6 }, { 1087, 6 }, { 5000, 6 }, { 0xFFFFFFFFu, 6 },
    };

    for (const auto& [blockId, type] : cases)
        EXPECT_EQ (getEffectTypeIndex (blockId), type) << "block " << blockId;
}
