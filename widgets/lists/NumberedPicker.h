#pragma once

#include "device/PresetPicker.h"
#include "widgets/lists/PickerItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** One group of the picker's entries: a name and how many of the entries, in order, it holds. */
struct PickerBank
{
    juce::String name;
    int32_t count = 0;
};

/**
    The shared numbered picker as the drop-downs and pages use it: fill it with numbered entries
    (optionally in groups) on behalf of an owner, show it, and hear the answer through its change
    broadcaster. The librarian's picker window implements it; the main content hands it to the
    pages that open it.

    Message thread, except getAnswer (PresetPicker), which any thread may call.
*/
class NumberedPicker : public PresetPicker
{
public:
    /** The actions an answer carries (the result codes of getAnswer). */
    enum Action
    {
        noAction = 0,
        cancelled = resultCancelled,
        numberChosen = resultConfirmed,
        refreshNames = resultRefreshRequested,
        manage = resultManageRequested
    };

    using PresetPicker::selectItem;
    using PresetPicker::showPicker;

    /** Fills the picker with entries on behalf of owner, selects the entry numbered currentItem and shows it. */
    virtual void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, uint32_t currentItem,
                             const juce::String& title) = 0;

    /**
        The same in groups: banks partition the entries in order. The group holding the current
        entry is shown (the first when none holds it).
    */
    virtual void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& banks,
                             uint32_t currentItem, const juce::String& title) = 0;

    /**
        The entry-marking state: with markGroups set each entry is marked with the colour the
        colour-assignment table gives its name in list listId; without, no entry is marked.
    */
    virtual void selectItem (bool markGroups, int listId) = 0;

    /** Whether the picker shows a list now. */
    virtual bool isPickerShown() const = 0;

    /** The owner the picker shows its list for (nullptr when none). */
    virtual juce::ChangeListener* getOwner() const = 0;

    /** The top of the entries' scroll position; restored by the owners that reopen the picker. */
    virtual int getScrollPosition() const = 0;
    virtual void setScrollPosition (int y) = 0;

    /** Shows or hides the Manage and Save buttons (they show again with the next showPicker). */
    virtual void setExtraButtonsVisible (bool shouldBeVisible) = 0;

    /** Pinned: the picker stays open after a choice. */
    virtual void setPinned (bool shouldStayOpen) = 0;
    virtual bool isPinned() const = 0;

    /** Shows the quick-jump bar in the title's place. A picker without one ignores it. */
    virtual void showJumpBar() {}

    /** Shows the pushpin and the refresh button, or hides them (a hidden pushpin is off and disabled). */
    virtual void setPushpinShown (bool shouldBeShown) { juce::ignoreUnused (shouldBeShown); }
    virtual void setRefreshShown (bool shouldBeShown) { juce::ignoreUnused (shouldBeShown); }
};
