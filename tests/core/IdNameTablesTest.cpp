/*
 * Pins down the tables that give display texts for numeric ids, and the lookup that searches them.
 * A table is a plain array without a stored length, closed by an entry whose id is endOfTable, so
 * the helpers here walk to that marker. One group of tests checks the shape of the tables: entry
 * counts, unique ids, order and the differences between the two block tables. The other checks
 * lookups, including ids that must give the empty text, first on the real tables and finally on a
 * small table made for the purpose.
 */
#include <gtest/gtest.h>

#include "core/IdNameTables.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    /** Walks to the end marker, giving up well past any real table so a missing marker fails rather than runs off. */
    int countEntries (const IdNameEntry* table)
    {
        // Far above the largest table listed here, which has 207 entries, so the limit cannot cut
        // a correct count short.
        constexpr int giveUpAfter = 10000;
        auto count = 0;

        while (table[count].id != IdNameEntry::endOfTable && count < giveUpAfter)
            ++count;

        return count;
    }

    // Keeps table order and repeated ids, because the tests for sorting and for duplicates depend
    // on both. It has no limit like countEntries, so the table must end with the marker.
    std::vector<int32_t> idsOf (const IdNameEntry* table)
    {
        std::vector<int32_t> ids;

        for (auto* entry = table; entry->id != IdNameEntry::endOfTable; ++entry)
            ids.push_back (entry->id);

        return ids;
    }

    struct NamedTable
    {
        const char* name;
        const IdNameEntry* table;
        int expectedEntries;
    };

    // The counts leave out the end marker and have to be changed together with a table. For
    // BlockNameTable, the ids 0 to 201 plus 1024 make 202 + 1 = 203; the extended table has four
    // more.
    const NamedTable allTables[] =
    {
        { "DeviceModelNameTable", DeviceModelNameTable, 15 },
        { "BlockNameTable", BlockNameTable, 203 },
        { "BlockNameTableExtended", BlockNameTableExtended, 207 },
        { "EffectTypeNameTable", EffectTypeNameTable, 59 },
        { "ParamUnitTable", ParamUnitTable, 11 },
        { "BlockLibrarySaveModeNameTable", BlockLibrarySaveModeNameTable, 3 },
        { "IrProcessingModeNameTable", IrProcessingModeNameTable, 3 },
        { "IrOutputFormatNameTable", IrOutputFormatNameTable, 2 },
        { "WavImportFormatNameTable", WavImportFormatNameTable, 3 },
        { "KnobTrackingNameTable", KnobTrackingNameTable, 2 },
        { "RingBrightnessNameTable", RingBrightnessNameTable, 3 },
        { "MouseScrollingNameTable", MouseScrollingNameTable, 3 },
        { "RefreshRateNameTable", RefreshRateNameTable, 3 },
    };
}

TEST (IdNameTables, everyTableHasItsNumberOfEntriesBeforeTheEndMarker)
{
    for (const auto& t : allTables)
        EXPECT_EQ (countEntries (t.table), t.expectedEntries) << t.name;
}

TEST (IdNameTables, noTableListsAnIdTwiceSoNoEntryIsShadowed)
{
    for (const auto& t : allTables)
    {
        const auto ids = idsOf (t.table);
        // A set drops repeats, so the sizes differ as soon as an id occurs twice. The lookup
        // returns the first match, and a second entry with the same id could never be reached.
        const std::set<int32_t> unique (ids.begin(), ids.end());
        EXPECT_EQ (unique.size(), ids.size()) << t.name;
    }
}

TEST (IdNameTables, blockTablesAreInBlockIdOrderWithTheShuntLast)
{
    for (const auto* table : { BlockNameTable, BlockNameTableExtended })
    {
        const auto ids = idsOf (table);
        // is_sorted accepts equal neighbours, so a repeated id would pass here; the duplicate test
        // above is the one that catches it.
        EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
        EXPECT_EQ (ids.back(), 1024);
    }
}

TEST (IdNameTables, theDisplayTableNamesEveryBlockFromZeroTo201)
{
    // Both ends are included, which makes 202 ids. An id that is listed without a text fails just
    // like one that is missing.
    for (int32_t id = 0; id <= 201; ++id)
        EXPECT_TRUE (lookupTextById (BlockNameTable, id).isNotEmpty()) << id;
}

TEST (IdNameTables, aTextIsFoundByItsId)
{
    struct Case
    {
        const IdNameEntry* table;
        int32_t id;
        const char* expected;
    };

    // Ids 40 and 41 share one text in the plain block table, but the extended table tells them
    // apart as "Input 4" and "Input USB". Comparisons are exact, so the space at the end of the
    // mouse scrolling text belongs to the value.
    const Case cases[] =
    {
        { DeviceModelNameTable, 0, "Varnex Alto" },
        { DeviceModelNameTable, 10, "Kesta Secunda" }, // listed out of order, after 5
        { DeviceModelNameTable, 6, "Varnex Duo Magna" },
        { DeviceModelNameTable, 7, "Varnex Duo Magna+" },
        { DeviceModelNameTable, 18, "Ostra" },
        { DeviceModelNameTable, 21, "Quillo" },
        { BlockNameTable, 0, "NULL" },
        { BlockNameTable, 3, "Modifier 1" },
        { BlockNameTable, 34, "Modifier 32" },
        { BlockNameTable, 40, "Input USB" },
        { BlockNameTable, 41, "Input USB" },
        { BlockNameTable, 102, "Volume/Pan 1" },
        { BlockNameTable, 110, "Pitch" },
        { BlockNameTable, 154, "Multiband Comp. 1" },
        { BlockNameTable, 178, "Plex Delay" },
        { BlockNameTable, 201, "Performance" },
        { BlockNameTable, 1024, "Shunt" },
        { BlockNameTableExtended, 40, "Input 4" },
        { BlockNameTableExtended, 41, "Input USB" },
        { BlockNameTableExtended, 110, "Pitch 1" },
        { BlockNameTableExtended, 111, "Pitch 2" },
        { BlockNameTableExtended, 130, "Synth 1" },
        { BlockNameTableExtended, 150, "Ring Modulator 1" },
        { BlockNameTableExtended, 166, "Looper 1" },
        { BlockNameTableExtended, 178, "Plex Delay 1" },
        { BlockNameTableExtended, 201, "Performance" },
        { BlockNameTableExtended, 202, "Dynamic Distortion 1" },
        { BlockNameTableExtended, 205, "Dynamic Distortion 4" },
        { BlockNameTableExtended, 1024, "Shunt" },
        { EffectTypeNameTable, 2, "Controllers" },
        { EffectTypeNameTable, 22, "Tremolo-Panner" },
        { EffectTypeNameTable, 51, "Timbre Fit" },
        { EffectTypeNameTable, 58, "Performance" },
        { ParamUnitTable, 1, "dB" },
        { ParamUnitTable, 5, "%" },
        { ParamUnitTable, 10, "cm" },
        { ParamUnitTable, 14, "SAMPLES" },
        { BlockLibrarySaveModeNameTable, 2, "Save As" },
        { WavImportFormatNameTable, 3, "Both Left and Right (default)" },
        { MouseScrollingNameTable, 1, "Default mouse wheel/scroll action " },
        { RefreshRateNameTable, 1, "Fast (Default)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookupTextById (c.table, c.id), juce::String (c.expected)) << c.id;
}

TEST (IdNameTables, anAbsentIdOrAnEntryWithoutTextGivesTheEmptyText)
{
    struct Case
    {
        const IdNameEntry* table;
        int32_t id;
    };

    // Different causes lead to the same empty text: no table at all, the marker's own id, a gap
    // between ids, an id beyond the last one, and an entry listed without text. A caller therefore
    // cannot tell an unknown id from one that has no name.
    const Case cases[] =
    {
        { nullptr, 18 },
        { DeviceModelNameTable, IdNameEntry::endOfTable },
        { DeviceModelNameTable, 9 },
        { BlockNameTable, 202 },        // only the extended table knows it
        { BlockNameTable, 1025 },
        { EffectTypeNameTable, 27 },    // listed without text
        { EffectTypeNameTable, 0 },
        { EffectTypeNameTable, 59 },
        { ParamUnitTable, 0 },          // listed with the empty text
        { ParamUnitTable, 9 },
        { IrOutputFormatNameTable, 3 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (lookupTextById (c.table, c.id).isEmpty()) << c.id;
}

TEST (IdNameTables, theExtendedBlockTableDiffersOnlyWhereItShould)
{
    // Being different is all that is asked of these six here; their exact extended texts are
    // checked in aTextIsFoundByItsId. An id renamed in one table only must be added to this set,
    // or the equality check below fails.
    const std::set<int32_t> renamed { 40, 110, 130, 150, 166, 178 };

    // Walks the ids of the plain table, so entries found only in the extended one, such as 202,
    // are not compared. An id missing from the extended table would give the empty text and fail
    // against its name.
    for (const auto id : idsOf (BlockNameTable))
    {
        const auto base = lookupTextById (BlockNameTable, id);
        const auto extended = lookupTextById (BlockNameTableExtended, id);

        if (renamed.count (id) != 0)
            EXPECT_NE (extended, base) << id;
        else
            EXPECT_EQ (extended, base) << id;
    }
}

TEST (IdNameTables, theFirstEntryWithAnIdWinsAndTextsAreReadAsUtf8)
{
    // Id 7 gives "first" because the search stops at the first match. The bytes c3 a9 are one
    // accented letter in UTF-8 and would turn into two characters if read one by one. The marker
    // carries a text and an entry follows it, yet both must give the empty text, so the search has
    // to check for the end before it compares ids.
    const IdNameEntry table[] =
    {
        { 7, "first" },
        { 7, "second" },
        { 8, "caf\xc3\xa9" },
        { IdNameEntry::endOfTable, "never read" },
        { 9, "after the end" },
    };

    EXPECT_EQ (lookupTextById (table, 7), "first");
    EXPECT_EQ (lookupTextById (table, 8), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_TRUE (lookupTextById (table, 9).isEmpty());
    EXPECT_TRUE (lookupTextById (table, IdNameEntry::endOfTable).isEmpty());
}
