#pragma once

#include "layout/DropDownStyle.h"
#include "widgets/dropdowns/DropDownCtrl.h"

#include <memory>
#include <vector>

class NumberedPicker;

/**
    The drop-down of the device pages (control types 34-62) and of several dialogs: a DropDownCtrl
    that shows long lists (picker threshold items or more, or any list with Shift held) in the shared
    numbered picker window instead of a pop-up menu, and tells a listener just before its list opens
    so that the listener can fill it.

    A choice in the picker reports valueChanged (4), a cancel select (1). The picker closes on a
    choice (unless pinned), on cancel, when the drop-down is shown or hidden, when a new source is
    attached and when the drop-down goes.

    Built by the control manager with create; owned by its page. The picker and the listener are
    not owned and must outlive the drop-down. Message thread only.
*/
class MoxDropDownCtrl : public DropDownCtrl,
                        public juce::ChangeListener
{
public:
    /** Told before the list opens. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The list of dropDown is about to open; the listener may refill it (attachSourceWithItems). */
        virtual void dropDownWillOpen (MoxDropDownCtrl& dropDown) = 0;
    };

    /** One item given to attachSourceWithItems. */
    struct ItemRecord
    {
        juce::String shortName;
        juce::String name;
        int32_t value = 0;
        bool flag = false;
        bool extraFlag = false;
        int32_t extraValue = 0;
        const juce::Drawable* image = nullptr; ///< not owned; must outlive the drop-down's items
    };

    /** A new drop-down (never nullptr) with its own copy of the style, without picker or listener. */
    static std::unique_ptr<MoxDropDownCtrl> create (const DropDownStyle& style);

    MoxDropDownCtrl();
    ~MoxDropDownCtrl() override;

    /** Closes the picker if it is open for this drop-down, stores the picker (nullptr for none) and replaces the items. */
    void attachSource (NumberedPicker* picker, const juce::StringArray& shortNames, const juce::StringArray& names,
                       const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t index);

    /**
        Closes the picker if open, stores the picker, replaces the items by the non-null records in
        order and selects, without notifying, index: -1 selects nothing, an index outside the list the
        first item.
    */
    void attachSourceWithItems (NumberedPicker* picker, const std::vector<const ItemRecord*>& records, int32_t index);

    /**
        Closes the picker if open, stores the picker and takes the read-only list, shared with
        whoever else holds it (setSharedItems), selecting index without notifying as attachSource does.
    */
    void attachSharedSource (NumberedPicker* picker, std::shared_ptr<const DropDownItemList> list, int32_t index);

    NumberedPicker* getPicker() const noexcept { return picker; }
    bool isPickerShowing() const noexcept { return pickerShowing; }

    /** Told before the list opens; not owned. */
    Listener* listener = nullptr;

    /** Handed to the picker when it opens (NumberedPicker::selectItem). */
    bool pickerMarking = false;
    int32_t pickerMarkingList = 0;

    /** The item count from which the picker is used instead of the pop-up menu. */
    int32_t pickerThreshold = 40;

    /** Opens the list: the pop-up menu for short lists or without a picker, else the picker. */
    void showPopup() override;

    /** @internal */
    void visibilityChanged() override;
    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void closePicker();

    NumberedPicker* picker = nullptr;
    bool pickerShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoxDropDownCtrl)
};
