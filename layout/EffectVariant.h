#pragma once

#include "layout/EffectPage.h"
#include "layout/MoxEditorControl.h"
#include "layout/VersionControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** Answers the current value of a parameter of the block being shown. */
using ParameterValueReader = std::function<int32_t (uint16_t parameterId)>;

/** One tab of a block's editor: the page that fills it, its slot and its title. */
struct LayoutTab
{
    const EffectPage* page = nullptr;
    int slot = 0;
    juce::String title;
};

/**
    One alternative layout of an effect type, chosen by the value of the effect's type parameter and
    by firmware version: its own items and its pages.

    Owned by its EffectLayout; built on the message thread by the layout reader, read-only afterwards.
*/
class EffectVariant : public VersionControl
{
public:
    EffectVariant() = default;
    ~EffectVariant() override = default;

    /** The tab slots a variant's pages compete for: 0 to 9. */
    static constexpr int numTabSlots = 10;

    /** Items written directly inside the variant. */
    LayoutItemList items;

    /** The key of EffectLayout::findVariantByName. */
    juce::String name;

    /** The type-parameter values for which the variant applies, without duplicates; empty: any. */
    std::vector<int32_t> values;

    std::vector<std::unique_ptr<EffectPage>> pages;

    /** True when the values list holds the value. */
    bool hasValue (int32_t value) const noexcept;

    /**
        The page that fills one tab slot: the first page of that page number that passes its
        controlling-value test (the reader is asked only for pages that have controlling values; a
        missing reader answers 0) and the version test; nullptr when none does.
    */
    const EffectPage* choosePage (int slot, FirmwareVersion firmware, const ParameterValueReader& readValue) const;

    /**
        The tabs of the block's editor: slots 0 to 9 in turn, each that has a page; the tabs are
        numbered without gaps, and a page without a name is titled "Page n" by its tab number.
        Message thread.
    */
    std::vector<LayoutTab> chooseTabs (FirmwareVersion firmware, const ParameterValueReader& readValue) const;

private:
    JUCE_DECLARE_NON_COPYABLE (EffectVariant)
};
