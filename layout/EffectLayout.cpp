/*
 * Keeps an effect's variants and picks one, by name or by the block's type value and firmware.
 * Adding enforces the name rules that the lookup by name depends on.
 */
#include "layout/EffectLayout.h"

EffectLayout::EffectLayout (int32_t typeIndex, const juce::String& layoutName)
    : effectTypeIndex (typeIndex), name (layoutName)
{
}

EffectVariant* EffectLayout::findVariantByName (const juce::String& variantName) const noexcept
{
    if (variants.empty())
        return nullptr;

    if (variantName.isEmpty())
        return variants.front().get();

    for (const auto& variant : variants)
        if (variant->name.equalsIgnoreCase (variantName))
            return variant.get();

    return nullptr;
}

const EffectVariant* EffectLayout::chooseVariant (int32_t typeValue, FirmwareVersion firmware) const
{
    // Fallbacks are only remembered, since a later variant may still hold the value. With value
    // lists {3}, none and {7}, all passing the firmware test, 7 picks the third and 5 the second;
    // without the second, 5 picks the first.
    const EffectVariant* firstKept = nullptr;
    const EffectVariant* firstCatchAll = nullptr;

    for (const auto& variant : variants)
    {
        if (! variant->appliesTo (firmware))
            continue;

        if (variant->hasValue (typeValue))
            return variant.get();

        if (firstKept == nullptr)
            firstKept = variant.get();

        if (firstCatchAll == nullptr && variant->values.empty())
            firstCatchAll = variant.get();
    }

    return firstCatchAll != nullptr ? firstCatchAll : firstKept;
}

bool EffectLayout::addVariant (std::unique_ptr<EffectVariant> variant)
{
    if (variant == nullptr)
        return false;

    // An empty name finds the first variant, so a nameless one added later could not be reached by
    // name.
    if (variant->name.isEmpty() && ! variants.empty())
        return false;

    for (const auto& existing : variants)
        if (existing->name.equalsIgnoreCase (variant->name))
            return false;

    variants.push_back (std::move (variant));
    return true;
}
