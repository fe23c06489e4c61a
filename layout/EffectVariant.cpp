/*
 * Picks the pages that become a block's tabs: chooseTabs asks choosePage about each slot, and a
 * slot without a fitting page yields no tab.
 */
#include "layout/EffectVariant.h"

#include <algorithm>

bool EffectVariant::hasValue (int32_t value) const noexcept
{
    return std::find (values.begin(), values.end(), value) != values.end();
}

const EffectPage* EffectVariant::choosePage (int slot, FirmwareVersion firmware, const ParameterValueReader& readValue) const
{
    for (const auto& page : pages)
    {
        if (page->pageNumber != slot)
            continue;

        if (page->hasControllingValues())
        {
            // Without a reader the value counts as 0, so such a page passes only if it lists 0.
            const int32_t current = readValue != nullptr ? readValue (page->controllingParameterId) : 0;

            if (! page->appliesToValue (current))
                continue;
        }

        if (page->appliesTo (firmware))
            return page.get();
    }

    return nullptr;
}

std::vector<LayoutTab> EffectVariant::chooseTabs (FirmwareVersion firmware, const ParameterValueReader& readValue) const
{
    std::vector<LayoutTab> tabs;

    for (int slot = 0; slot < numTabSlots; ++slot)
    {
        if (const auto* page = choosePage (slot, firmware, readValue))
        {
            // Counts the tabs made so far, not slots: pages in slots 0 and 3 alone get numbers 1
            // and 2.
            const int tabNumber = static_cast<int> (tabs.size()) + 1;
            tabs.push_back ({ page, slot, page->getTabTitle (tabNumber) });
        }
    }

    return tabs;
}
