/*
 * Gives the foot-controller layout records their bounds-checked access, reset and comparison.
 * Equality nests: a layout compares its switches, and each switch its tap and hold functions, so
 * one differing field makes whole layouts unequal. Resets assign a freshly built record, which
 * takes its defaults from the member initialisers.
 */
#include "device/PxLayoutData.h"

//==============================================================================
int32_t PxSwitchFunction::getValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numValues) ? values[(size_t) index] : 0;
}

void PxSwitchFunction::setValue (int index, int32_t newValue) noexcept
{
    if (juce::isPositiveAndBelow (index, numValues))
        values[(size_t) index] = newValue;
}

void PxSwitchFunction::reset()
{
    *this = PxSwitchFunction();
}

bool PxSwitchFunction::operator== (const PxSwitchFunction& other) const
{
    // The valid flag counts too: an unread function differs from a read one whose numbers are all
    // 0.
    return valid == other.valid
        && category == other.category
        && function == other.function
        && displayFunc == other.displayFunc
        && displayCustom == other.displayCustom
        && values == other.values
        && ringColor == other.ringColor
        && linkLayout == other.linkLayout
        && linkView == other.linkView;
}

//==============================================================================
void PxLayoutSwitch::reset()
{
    *this = PxLayoutSwitch();
}

bool PxLayoutSwitch::operator== (const PxLayoutSwitch& other) const
{
    return tap == other.tap && hold == other.hold && perPresetOverride == other.perPresetOverride;
}

//==============================================================================
PxLayoutSwitch* PxLayoutData::getSwitch (int index) noexcept
{
    // The pointer leads into this layout's own array, so it must not outlive the layout.
    return juce::isPositiveAndBelow (index, numSwitches) ? &switches[(size_t) index] : nullptr;
}

const PxLayoutSwitch* PxLayoutData::getSwitch (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numSwitches) ? &switches[(size_t) index] : nullptr;
}

void PxLayoutData::reset()
{
    *this = PxLayoutData();
}

bool PxLayoutData::operator== (const PxLayoutData& other) const
{
    return valid == other.valid && name == other.name && switches == other.switches;
}

//==============================================================================
void PxLayoutDataArray::assign (const PxLayoutDataArray& other)
{
    // Without this, clearQuick would empty the source before the loop copies it.
    if (&other == this)
        return;

    // clearQuick keeps the allocated storage, and reserving the full size first spares the adds
    // repeated growth.
    clearQuick();
    ensureStorageAllocated (other.size());

    for (const auto& layout : other)
        add (layout);
}
