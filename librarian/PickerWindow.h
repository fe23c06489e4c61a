#pragma once

#include "device/PresetPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/**
    One entry of the numbered picker: the number it answers with, its number and name texts, and
    the flag, two integers and optional picture that a drop-down's item carries along.
*/
struct PickerItem
{
    PickerItem() = default;
    PickerItem (const PickerItem& other) { *this = other; }

    /** Copies every field, the icon as an owned copy. */
    PickerItem& operator= (const PickerItem& other)
    {
        if (this != &other)
        {
            id = other.id;
            numberText = other.numberText;
            nameText = other.nameText;
            flag = other.flag;
            extraFlag = other.extraFlag;
            extraValue = other.extraValue;
            showIcon = other.showIcon;
            icon = other.icon != nullptr ? other.icon->createCopy() : nullptr;
        }

        return *this;
    }

    int32_t id = 0;
    juce::String numberText;
    juce::String nameText;
    bool flag = false;
    bool extraFlag = false;
    int32_t extraValue = 0;
    bool showIcon = false;
    std::unique_ptr<juce::Drawable> icon;
};

/**
    The shared numbered picker window: a long list shown as numbered entries, from which the
    player chooses one. Its owner (a drop-down or a preset command) shows it with its entries and
    hears the answer through the change broadcaster; the answer (an action and the chosen numbers)
    is kept under the picker's lock.

    This is the picker's state and answer as its callers use them; the window that shows the
    entries, sorts them and offers Manage and Save comes with the librarian's own work and reports
    through choose and cancel. One per main window, owned there. Message thread, except getAnswer.
*/
class PickerWindow : public PresetPicker,
                     public juce::ChangeBroadcaster
{
public:
    /** The actions an answer carries. */
    enum Action
    {
        noAction = 0,
        cancelled = 1,
        numberChosen = 2,
        refreshNames = 3,
        manage = 4
    };

    PickerWindow();
    ~PickerWindow() override;

    //==============================================================================
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    void showPicker (juce::ChangeListener* owner, const juce::Array<Item>& items, const juce::String& title,
                     uint32_t currentItem, bool severalSelectable) override;
    void hidePicker() override;
    void getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const override;
    juce::String getNameCharacters() const override;

    //==============================================================================
    /** Fills the picker with entries on behalf of owner, selects the entry numbered currentItem and shows it. */
    void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, uint32_t currentItem,
                     const juce::String& title);

    /** The entry-marking state: with markGroups set each entry is marked with its colour group in list listId. */
    void selectItem (bool markGroups, int listId);
    using PresetPicker::selectItem;

    /** Shows or hides the Manage and Save buttons (they show again with the next showPicker). */
    void setExtraButtonsVisible (bool shouldBeVisible) noexcept { extraButtonsVisible = shouldBeVisible; }

    /** Pinned: the picker stays open after a choice. */
    void setPinned (bool shouldStayOpen);
    bool isPinned() const;

    bool isShowing() const noexcept { return showing; }
    juce::ChangeListener* getOwner() const noexcept { return owner; }
    const std::vector<PickerItem>& getEntries() const noexcept { return entries; }
    uint32_t getSelectedNumber() const noexcept { return selectedNumber; }
    bool areExtraButtonsVisible() const noexcept { return extraButtonsVisible; }
    bool isMarkingGroups() const noexcept { return markGroups; }
    int getMarkingListId() const noexcept { return markingListId; }

    //==============================================================================
    /** The player chose the entry numbered number: records the answer and tells the listeners. */
    void choose (uint32_t number);

    /** The player cancelled: records the answer and tells the listeners. */
    void cancel();

    /** The lock that guards the answer. */
    const juce::CriticalSection& getLock() const noexcept { return answerLock; }

    /** The action of the last answer and the first chosen number (0 for none), read under the lock. */
    int getAction() const;
    uint32_t getFirstChosenNumber() const;

private:
    void answer (int action, juce::Array<uint32_t> numbers);

    mutable juce::CriticalSection answerLock;
    int lastAction = noAction;
    juce::Array<uint32_t> chosenNumbers;
    bool pinned = false;

    juce::ChangeListener* owner = nullptr;
    std::vector<PickerItem> entries;
    juce::String title;
    uint32_t selectedNumber = 0;
    bool showing = false;
    bool extraButtonsVisible = true;
    bool markGroups = false;
    int markingListId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PickerWindow)
};
