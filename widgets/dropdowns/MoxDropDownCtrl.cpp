/*
 * Fills a drop-down's item list and opens it either as the inherited pop-up menu or in a picker
 * window shared with other drop-downs. The attach methods let go of the old picker before they
 * store the new one and its items. showPopup registers with the picker and sets pickerShowing; the
 * answer comes back through changeListenerCallback, which turns the chosen number into chosenIndex
 * and an event. closePicker undoes the registration and serves a choice, a cancel, a new source, a
 * visibility change and destruction alike.
 */
#include "widgets/dropdowns/MoxDropDownCtrl.h"

#include "layout/ParamEvent.h"
#include "widgets/lists/NumberedPicker.h"

std::unique_ptr<MoxDropDownCtrl> MoxDropDownCtrl::create (const DropDownStyle& style)
{
    auto dropDown = std::make_unique<MoxDropDownCtrl>();
    dropDown->applyStyle (style);
    return dropDown;
}

MoxDropDownCtrl::MoxDropDownCtrl() = default;

MoxDropDownCtrl::~MoxDropDownCtrl()
{
    // The drop-down listens to the shared picker only while its list shows there, and closing
    // lets go of it: the picker may already be gone when the page that held both is deleted.
    closePicker();
}

void MoxDropDownCtrl::attachSource (NumberedPicker* newPicker, const juce::StringArray& shortNames, const juce::StringArray& names,
                                    const juce::Array<int32_t>& values, const juce::Array<bool>& itemFlags, int32_t index)
{
    // closePicker works on the stored picker, so it has to run before picker is overwritten;
    // otherwise this drop-down would stay registered with the old one.
    closePicker();
    picker = newPicker;
    setItems (shortNames, names, values, itemFlags, index);
}

void MoxDropDownCtrl::attachSourceWithItems (NumberedPicker* newPicker, const std::vector<const ItemRecord*>& records, int32_t index)
{
    closePicker();
    picker = newPicker;
    auto list = std::make_shared<DropDownItemList>();
    list->reserve (records.size());

    for (const auto* record : records)
    {
        // Skipped records leave no gap, so index counts the remaining items: with records A, null,
        // B, index 1 selects B.
        if (record == nullptr)
            continue;

        DropDownItem item;
        item.shortName = record->shortName;
        item.name = record->name;
        item.value = record->value;
        item.flag = record->flag;
        item.extraFlag = record->extraFlag;
        item.extraValue = record->extraValue;
        item.image = record->image;
        list->push_back (std::move (item));
    }

    setSharedItems (std::move (list), index);
}

void MoxDropDownCtrl::attachSharedSource (NumberedPicker* newPicker, std::shared_ptr<const DropDownItemList> list, int32_t index)
{
    closePicker();
    picker = newPicker;
    setSharedItems (std::move (list), index);
}

void MoxDropDownCtrl::showPopup()
{
    if (listener != nullptr)
    {
        // The listener may refill the list, or close the page: keep hold of this drop-down.
        juce::Component::SafePointer<MoxDropDownCtrl> self (this);
        listener->dropDownWillOpen (*this);

        if (self == nullptr)
            return;
    }

    // Picker and item count are read after the listener has run, so a refill decides which list
    // opens. At the default threshold of 40, 39 items open the menu and 40 the picker.
    if (picker == nullptr || (getNumItems() < pickerThreshold && ! juce::ModifierKeys::currentModifiers.isShiftDown()))
    {
        KELPaintedDropDown::showPopup();
        return;
    }

    std::vector<PickerItem> entries;

    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto* item = getItem (i);

        PickerItem entry;
        // The id is the item's position, which lets changeListenerCallback use the answered number
        // as an index.
        entry.id = i;
        entry.numberText = item->shortName;
        entry.nameText = item->name;
        entry.flag = item->flag;
        entry.extraFlag = item->extraFlag;
        entry.extraValue = item->extraValue;

        if (item->image != nullptr)
        {
            entry.icon = item->image->createCopy();
            entry.showIcon = true;
        }

        entries.push_back (std::move (entry));
    }

    picker->getChangeBroadcaster().addChangeListener (this);
    // Without a selection the index is negative and would turn into a huge uint32_t, so it is
    // raised to 0 first.
    picker->showPicker (this, entries, (uint32_t) juce::jmax (0, getSelectedIndex()), getName());
    picker->setExtraButtonsVisible (false);
    picker->selectItem (pickerMarking, pickerMarkingList);
    pickerShowing = true;
}

void MoxDropDownCtrl::closePicker()
{
    if (! pickerShowing)
        return;

    // Cleared before the picker is touched, so that a nested call ends at the check above.
    pickerShowing = false;

    if (picker != nullptr)
    {
        // The picker is shared: hide it only while it still shows this drop-down's list.
        if (picker->getOwner() == this)
            picker->hidePicker();

        picker->getChangeBroadcaster().removeChangeListener (this);
    }

    if (isShowing())
        grabKeyboardFocus();
}

void MoxDropDownCtrl::visibilityChanged()
{
    closePicker();
    juce::Component::visibilityChanged();
}

void MoxDropDownCtrl::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Other drop-downs use the same broadcaster, so an answer counts here only while this one has
    // the picker open and owns it.
    if (picker == nullptr || source != &picker->getChangeBroadcaster() || ! pickerShowing || picker->getOwner() != this)
        return;

    int action = 0;
    juce::Array<uint32_t> chosen;
    picker->getAnswer (action, chosen);
    const uint32_t number = chosen.isEmpty() ? 0 : chosen.getFirst();

    if (action == NumberedPicker::cancelled)
    {
        closePicker();
        sendParamEvent (ParamEvent::select, false, 0);
    }
    else if (action == NumberedPicker::numberChosen)
    {
        // Only a number that names an item counts: the page would otherwise send an unrelated value.
        if ((int) number < getNumItems())
        {
            chosenIndex = (int32_t) number;
            sendEvent (ParamEvent::valueChanged);
        }

        // A pinned picker stays open with the registration intact, so further choices keep
        // arriving here.
        if (! picker->isPinned())
            closePicker();
    }
}
