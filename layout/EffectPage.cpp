/*
 * Decides whether a page applies to its controlling parameter's current value, and supplies its
 * tab title.
 */
#include "layout/EffectPage.h"

#include <algorithm>

bool EffectPage::hasControllingValues() const noexcept
{
    return controllingParameterId != EditorControl::noParameter && ! values.empty();
}

bool EffectPage::appliesToValue (int32_t currentValue) const noexcept
{
    if (! hasControllingValues())
        return true;

    // The cast keeps the low 16 bits, so 65535 becomes -1 and matches a listed -1.
    const auto value = static_cast<int16_t> (currentValue);
    return std::find (values.begin(), values.end(), value) != values.end();
}

juce::String EffectPage::getTabTitle (int tabNumber) const
{
    if (name.isNotEmpty())
        return name;

    return "Page " + juce::String (tabNumber);
}
