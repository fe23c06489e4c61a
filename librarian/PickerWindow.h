#pragma once

#include "skin/KELResizableComponent.h"
#include "widgets/NumberedPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class StringGroupTable;

/**
    The shared numbered picker window: a long list shown as numbered entries, from which the
    player chooses one. Its owner (a drop-down or a preset command) shows it with its entries and
    hears the answer through the change broadcaster; the answer (an action and the chosen numbers)
    is kept under the picker's lock.

    The window lies over the whole main content: a dark veil, a framed panel with the title, a
    group choice (one button per group and "<All Banks>"), the entries in numbered cells and the
    Manage, Refresh and Close buttons. A click or Return on a cell chooses it (not within 200 ms of
    showing, so the click that opened the picker does not choose too); Escape, Close and a press
    outside the panel cancel. Searching, sorting, colour filters and tagging come with the
    librarian's own work. One per main window, owned there. Message thread, except getAnswer.
*/
class PickerWindow : public juce::Component,
                     public NumberedPicker,
                     public juce::ChangeBroadcaster,
                     public KELResizableComponent
{
public:
    /** The group index that shows every entry. */
    static constexpr int allBanks = 65535;

    /** A choice this soon after showing is ignored. */
    static constexpr uint32_t choiceGuardMs = 200;

    /** The panel within the 1280 x 932 design area. */
    static constexpr int dialogX = 90, dialogY = 96, dialogWidth = 1100, dialogHeight = 740;

    /** The cell size of the entry grid. */
    static constexpr int cellWidth = 214, cellHeight = 20;

    /** A hidden picker of design size; colourAssignments (may be null, not owned) gives names their colour group. */
    explicit PickerWindow (const StringGroupTable* colourAssignments = nullptr);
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
                     const juce::String& title) override;

    /**
        The same in groups: banks partition the entries in order. The group holding the current
        entry is shown (the first when none holds it).
    */
    void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& banks,
                     uint32_t currentItem, const juce::String& title) override;

    /**
        The entry-marking state: with markGroups set each entry is marked with the colour the
        colour-assignment table gives its name in list listId; without, no entry is marked.
    */
    void selectItem (bool markGroups, int listId) override;

    /** Selects the entry numbered number (and shows its group); it becomes the current one. */
    void selectItem (uint32_t number) override;

    /** Shows the group at index (allBanks: every entry). */
    void showBank (int index);
    int getShownBank() const noexcept { return shownBank; }
    const std::vector<PickerBank>& getBanks() const noexcept { return banks; }

    /** The entries the grid shows now (indexes into getEntries), in order. */
    const juce::Array<int>& getShownEntries() const noexcept { return shownEntries; }

    /** The top of the grid's scroll position; restored by the owners that reopen the picker. */
    int getScrollPosition() const override;
    void setScrollPosition (int y) override;

    /** Shows or hides the Manage and Save buttons (they show again with the next showPicker). */
    void setExtraButtonsVisible (bool shouldBeVisible) override;

    /** Pinned: the picker stays open after a choice. */
    void setPinned (bool shouldStayOpen) override;
    bool isPinned() const override;

    bool isShowing() const noexcept { return showing; }
    bool isPickerShown() const override { return showing; }
    const juce::String& getTitle() const noexcept { return title; }
    juce::ChangeListener* getOwner() const override { return owner; }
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

    /** The player asked for the names to be read again, or for the manager: records the answer and tells the listeners. */
    void requestRefresh();
    void requestManage();

    /**
        A choice by the player's click or key on the entry numbered number: ignored within
        choiceGuardMs of showing, else as choose.
    */
    void chooseByPlayer (uint32_t number);

    //==============================================================================
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;
    /** @internal Hidden from outside (the main window closing its panels), the picker is reset as by hidePicker. */
    void visibilityChanged() override;
    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void applyScale (bool applyTransform) override { applyScaleToComponent (*this, applyTransform); }

    /** The lock that guards the answer. */
    const juce::CriticalSection& getLock() const noexcept { return answerLock; }

    /** The action of the last answer and the first chosen number (0 for none), read under the lock. */
    int getAction() const;
    uint32_t getFirstChosenNumber() const;

private:
    class EntryGrid;

    void answer (int action, juce::Array<uint32_t> numbers);
    void rebuildShownEntries();
    void rebuildBankButtons();
    void markGroupColours();
    int findEntry (uint32_t number) const;
    int findBankOf (int entryIndex) const;

    const StringGroupTable* colourAssignments = nullptr;
    std::vector<PickerBank> banks;
    int shownBank = 0;
    juce::Array<int> shownEntries;
    uint32_t shownAtMs = 0;

    std::unique_ptr<EntryGrid> grid;
    std::unique_ptr<juce::Viewport> viewport;
    juce::OwnedArray<juce::TextButton> bankButtons;
    std::unique_ptr<juce::TextButton> manageButton, refreshButton, closeButton;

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
