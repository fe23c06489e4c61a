#pragma once

#include "layout/DropDownStyle.h"
#include "widgets/KELPaintedDropDown.h"

#include <memory>

class PickerWindow;

/**
    The device-page drop-down: a painted drop-down built from a DropDownStyle, which may hand its
    choices to the page's numbered picker instead of a pop-up menu.

    This is the least drop-down the control factory needs: the painted drop-down with its style and
    its source; the picker and the modifier indicator come with the drop-down's own work. Owned by
    its page; message thread only.
*/
class MoxDropDownCtrl : public KELPaintedDropDown
{
public:
    /** A new drop-down (never nullptr) with its own copy of the style. */
    static std::unique_ptr<MoxDropDownCtrl> create (const DropDownStyle& style);

    explicit MoxDropDownCtrl (const DropDownStyle& style);
    ~MoxDropDownCtrl() override;

    /** Stores the picker (nullptr for none) and replaces the items with the lists, selecting index. */
    void attachSource (PickerWindow* picker, const juce::StringArray& labels, const juce::StringArray& texts,
                       const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t index);

    PickerWindow* getPicker() const noexcept { return picker; }
    const DropDownStyle& getStyle() const noexcept { return style; }

private:
    const DropDownStyle style;
    PickerWindow* picker = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxDropDownCtrl)
};
