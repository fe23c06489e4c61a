/*
 * Sets up a painted drop-down from its own copy of a style and hands the item lists to the base
 * class.
 */
#include "widgets/MoxDropDownCtrl.h"

std::unique_ptr<MoxDropDownCtrl> MoxDropDownCtrl::create (const DropDownStyle& style)
{
    return std::make_unique<MoxDropDownCtrl> (style);
}

MoxDropDownCtrl::MoxDropDownCtrl (const DropDownStyle& dropDownStyle)
    : style (dropDownStyle)
{
    setBounds (style.bounds);
    setFieldShapes (style.field, style.fieldDisabled);
    setLabel (style.label);
    setValueLabel (style.valueLabel);
    setDescription (style.accessibilityLabel);
}

MoxDropDownCtrl::~MoxDropDownCtrl() = default;

void MoxDropDownCtrl::attachSource (PickerWindow* newPicker, const juce::StringArray& labels, const juce::StringArray& texts,
                                    const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t index)
{
    // The picker is not owned, so it must outlive its use through getPicker(). It is stored first,
    // so it is already current while setItems() runs.
    picker = newPicker;
    setItems (labels, texts, values, itemFlags, index);
}
