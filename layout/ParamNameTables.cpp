/*
 * Translates symbolic parameter names into ids by scanning constant tables that are compiled into
 * the anonymous namespace from the .inc, one slot per effect type. The type is the array index, so
 * both the name search and the table accessor check its range before touching the array. Types
 * that share a table hold the same entries pointer, which the count of tables relies on.
 */
#include "layout/ParamNameTables.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"

#include <cstring>
#include <iterator>

namespace
{
    #include "layout/ParamNameTables.inc"

    static_assert (std::size (paramNameTablesByType) == (size_t) numEffectTypes, "one slot per effect type");

    /** Types that carry no parameters the layouts could name: the tuner, the shunt and the unused type 27. */
    constexpr bool hasNoParamNames (int32_t effectType) noexcept
    {
        return effectType == 4 || effectType == 6 || effectType == 27;
    }
}

namespace OstraEffectTables
{
    uint32_t getEffectTypeIndex (uint32_t blockId) noexcept
    {
        // One rule for every caller: the device layer's lookup over the Ostra's own block-type table.
        return layoutTypeOfBlockId (blockId);
    }

    uint32_t findParamId (int32_t effectType, const char* utf8Name) noexcept
    {
        if (effectType < 1 || effectType >= numEffectTypes)
            return paramIdNoTable;

        // Must come before the null-table test: these types have no entries either and would
        // otherwise be answered with paramIdNoTable.
        if (hasNoParamNames (effectType))
            return paramIdNotFound;

        const auto& table = paramNameTablesByType[effectType];

        if (table.entries == nullptr)
            return paramIdNoTable;

        if (utf8Name == nullptr)
            return paramIdNotFound;

        // The end entry's id stops the scan; count is not consulted, so a table without that entry
        // would be read past its end.
        for (auto* entry = table.entries; entry->id != IdNameEntry::endOfTable; ++entry)
            if (entry->text != nullptr && std::strcmp (entry->text, utf8Name) == 0)
                return (uint32_t) entry->id;

        return paramIdNotFound;
    }

    uint32_t findParamId (int32_t effectType, const juce::String& name) noexcept
    {
        return findParamId (effectType, name.toRawUTF8());
    }

    ParamNameTable getParamNameTable (int32_t effectType) noexcept
    {
        if (effectType < 0 || effectType >= numEffectTypes)
            return { nullptr, 0 };

        return paramNameTablesByType[effectType];
    }

    int getNumParamNameTables() noexcept
    {
        int count = 0;

        for (int type = 0; type < numEffectTypes; ++type)
        {
            const auto* entries = paramNameTablesByType[type].entries;

            if (entries == nullptr)
                continue;

            // Shared tables are recognised by pointer: 41 is counted, then 42 and 43 find its
            // entries at an earlier index and are skipped.
            bool sharedWithEarlierType = false;

            for (int earlier = 0; earlier < type; ++earlier)
                sharedWithEarlierType = sharedWithEarlierType || paramNameTablesByType[earlier].entries == entries;

            if (! sharedWithEarlierType)
                ++count;
        }

        return count;
    }
}
