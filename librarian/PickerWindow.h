#pragma once

#include "librarian/PickerListFilter.h"
#include "skin/KELResizableComponent.h"
#include "skin/SkinShapeDesc.h"
#include "widgets/lists/NumberedPicker.h"
#include "widgets/SkinRoundedRectDesc.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class CorvaGlobalConfiguration;
class DropDownCtrl;
class ImageDepot;
class KELDrawableButton;
class KELLabelComponent;
class KELPaintedButton;
class KelScrollableListCtrl;
class SkinManager;
class StringGroupTable;
class VarnexReadout;

/**
    The shared numbered picker window: a long numbered list (presets, cabinets, a block page's
    long lists, a bank file's presets) laid over the main content, from which the player chooses
    one entry, or several for a batch change. Its owner fills it with showPicker and hears the
    answer through its change message; the answer (an action and the chosen numbers) is kept under
    the picker's lock.

    The whole layout comes from a skin element ("PickerWindow", "PickerWindowVarnChange",
    "SetListSongsPicker"): a veil, the dialog panel, the scrolling grid of numbered cells, a bank
    drop-down, the quick-jump bar (the first, two quarters, three quarters and the last of the
    list, and the current entry), a search field (names, and numbers when the settings say so), a
    colour filter and colour tags kept in the settings' colour-assignment table, an A-Z sort, a
    pushpin that keeps the window open after a choice, and Save, Cancel, Manage, Refresh and Close
    buttons. Only the widgets the element names exist; the picker works with any subset of them.

    A press on a cell chooses it (not within 200 ms of showing, so the click that opened the
    picker does not choose as well); with Save shown (choosing a copy's target, or several presets)
    a double-click or Return chooses, and Save chooses every selected entry. Escape, Close, Cancel
    and a press outside the panel close it. Shift+Option+Command-clicking the title strip exports
    the whole list to a text file.

    One per main window, owned there. Message thread, except getAnswer, which takes the lock.
*/
class PickerWindow : public juce::Component,
                     public NumberedPicker,
                     public juce::ChangeListener,
                     public juce::ChangeBroadcaster,
                     public juce::Button::Listener,
                     public juce::TextEditor::Listener,
                     public KELResizableComponent
{
public:
    /** The bank drop-down value that shows every entry. */
    static constexpr int allBanks = 65535;

    /** A choice this soon after showing is ignored. */
    static constexpr uint32_t choiceGuardMs = 200;

    /** Whether a choice is taken now: the guard after the picker was last shown has passed. */
    bool isPastChoiceGuard() const noexcept { return juce::Time::getMillisecondCounter() - shownAtMs > choiceGuardMs; }

    /** Where the picker takes its settings, colour tags and skin from (none may be null-checked away: each is optional). */
    struct Services
    {
        const SkinManager* skin = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        const ImageDepot* imageDepot = nullptr;
        /** The colour-assignment table, when not the settings' own. */
        StringGroupTable* colourAssignments = nullptr;
    };

    /** A hidden picker of that design size, built from the named element of the skin's component XML. */
    explicit PickerWindow (const Services& services, int designWidth = 1280, int designHeight = 932,
                  const juce::String& elementName = "PickerWindow");
    /** A picker without skin, settings or colour tags: no widgets, the answers only. */
    PickerWindow();
    ~PickerWindow() override;

    //==============================================================================
    // The picker as the device layer and the pages use it.
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return *this; }
    void showPicker (juce::ChangeListener* owner, const juce::Array<Item>& items, const juce::String& title,
                     uint32_t currentItem, bool severalSelectable) override;
    void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, uint32_t currentItem,
                     const juce::String& title) override;
    void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& banks,
                     uint32_t currentItem, const juce::String& title) override;
    void hidePicker() override;
    void getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const override;
    juce::String getNameCharacters() const override;

    void setButtons (bool saveAndCancelShown, bool manageShown, int listMode) override;
    void hideOptionalControls() override;
    void setTitle (const juce::String& title) override { setTitle (title.isNotEmpty(), title); }
    void setControlsEnabled (bool enabled) override;
    void setSortChoice (bool sorted) override;
    bool getSortChoice() const override;
    void selectItem (uint32_t number) override;
    void selectItem (bool markGroups, int listId) override { setColourTagging (markGroups, listId); }
    bool isPickerShown() const override { return showing; }
    juce::ChangeListener* getOwner() const override { return showing ? owner : nullptr; }
    int getScrollPosition() const override;
    void setScrollPosition (int x) override;
    void setExtraButtonsVisible (bool shouldBeVisible) override;
    void setPinned (bool shouldStayOpen) override;
    bool isPinned() const override;
    bool updateItem (const juce::ChangeListener* owner, const Item& item) override;

    //==============================================================================
    /**
        Fills the window on behalf of owner (its only listener from now on) and shows it: the bank
        holding the current entry (or every bank, as the settings ask), the search text, and the
        current entry selected. zeroBasedNumbers: the entries are the unit's presets, numbered from 0
        unless the settings' preset-number offset counts them from 1; otherwise the quick-jump
        buttons count as the entries' own numbers do.
    */
    void showPicker (juce::ChangeListener* owner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& banks,
                     uint32_t currentItem, bool zeroBasedNumbers, const juce::String& searchText);

    /** Shows the title (which takes the jump bar's place) or the jump bar. */
    void setTitle (bool show, const juce::String& text);
    void showJumpBar() override;
    void setPushpinShown (bool shouldBeShown) override;
    void setRefreshShown (bool shouldBeShown) override;

    /** Colour tags on or off for the entries, stored under category in the colour-assignment table; drops the colour filter. */
    void setColourTagging (bool enabled, int category);

    /** 0: non-matching entries hidden; 1: every entry shown and matches drawn in highlightColour. */
    int filterMode = 0;
    uint32_t highlightColour = 0;

    //==============================================================================
    // What the player does, as the widgets report it (also used by the tests).
    void showBank (int value);
    void setSearchText (const juce::String& text);
    void clearSearch (bool dropColourFilter);
    void setColourFilter (uint32_t colour);
    void setSorted (bool sorted);
    void jumpTo (int buttonIndex);
    void assignColour (uint32_t colour);
    void exportList (const juce::File& file) const;
    void chooseSelection (int report);
    void saveSelection();
    void answer (int action);

    /** Chooses the entry numbered number on the owner's behalf (no guard), announced at once. */
    void choose (uint32_t number);

    /** Closes on the owner's behalf (result Closed), announced at once. */
    void cancel();

    //==============================================================================
    bool isShowing() const noexcept { return showing; }
    const std::vector<PickerItem>& getEntries() const noexcept { return items; }
    const std::vector<PickerBank>& getBanks() const noexcept { return banks; }
    int getShownBank() const;
    const juce::String& getTitleText() const noexcept { return titleText; }
    uint32_t getCurrentNumber() const noexcept { return currentNumber; }
    uint32_t getSelectedNumber() const noexcept { return currentNumber; }
    bool areExtraButtonsVisible() const noexcept { return extraButtonsShown; }
    bool isMarkingGroups() const noexcept { return colourTaggingEnabled; }
    int getMarkingListId() const noexcept { return colourCategory; }
    bool isColourTaggingEnabled() const noexcept { return colourTaggingEnabled; }
    uint32_t getColourFilter() const noexcept { return colourFilter; }
    const juce::String& getSearchText() const noexcept { return searchText; }
    const PickerListFilter::JumpButtons& getJumpButtons() const noexcept { return jumps; }
    juce::Rectangle<int> getDialogBounds() const noexcept { return dialogBounds; }
    KelScrollableListCtrl* getList() const noexcept { return itemList.get(); }
    KELPaintedButton* getSaveButton() const noexcept { return saveButton.get(); }
    KELPaintedButton* getCancelButton() const noexcept { return cancelButton.get(); }
    KELPaintedButton* getManageButton() const noexcept { return manageButton.get(); }
    KELPaintedButton* getSortButton() const noexcept { return sortButton.get(); }
    KELPaintedButton* getMultiSelectButton() const noexcept { return multiSelectButton.get(); }
    KELPaintedButton* getJumpButton (int index) const noexcept;
    KELLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    KELLabelComponent* getColourFilterLabel() const noexcept { return colourFilterLabel.get(); }
    KELDrawableButton* getPushpinButton() const noexcept { return pushpinButton.get(); }
    KELDrawableButton* getRefreshButton() const noexcept { return refreshButton.get(); }
    DropDownCtrl* getBankDropDown() const noexcept { return bankDropDown.get(); }
    VarnexReadout* getSearchEditor() const noexcept { return searchEditor.get(); }

    /** The lock that guards the answer, and the answer read under it. */
    const juce::CriticalSection& getLock() const noexcept { return resultLock; }
    int getAction() const;
    uint32_t getFirstChosenNumber() const;

    //==============================================================================
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override {}
    /** @internal Hidden from outside (the main window closing its panels), the picker is reset as by hidePicker. */
    void visibilityChanged() override;
    /** @internal */
    void mouseDown (const juce::MouseEvent&) override;
    /** @internal */
    void mouseDrag (const juce::MouseEvent&) override;
    /** @internal */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void applyScale (bool applyTransform) override;
    /** @internal */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** @internal */
    void buttonClicked (juce::Button*) override;
    /** @internal */
    void textEditorTextChanged (juce::TextEditor&) override;

private:
    //==============================================================================
    // Building from the skin (PickerWindowLayout.cpp).
    void buildFromSkin (const juce::String& elementName);
    void buildList (const juce::XmlElement& element);
    void buildWidget (const juce::XmlElement& element);
    void buildJumpButtons (const juce::XmlElement& element);
    void buildColourFilterLabel (const juce::XmlElement& element);
    std::unique_ptr<KELPaintedButton> makePaintedButton (const juce::XmlElement& element);
    std::unique_ptr<KELDrawableButton> makeDrawableButton (const juce::XmlElement& element);
    void readSlot (const juce::XmlElement& element, SkinRoundedRectDesc& slot) const;

    //==============================================================================
    void restState();
    void rebuildList();
    PickerListFilter::Options getFilterOptions() const;
    static PickerItem makeEntry (const Item& source, uint32_t currentItem);
    void relabelJumpButtons (int cellsWithContent);
    void fillBankDropDown (int bankToShow);
    int chooseBankToShow() const;
    void handleListReport (int report);
    void handleWidgetReport (juce::ChangeBroadcaster* source);
    void showColourMenu (bool assigning);
    void toggleMultiSelection();
    void setPinnedFromButton (bool on);
    void askForExportFile() const;
    /** The list as the export writes it: "number,name" lines. */
    juce::MemoryBlock listText() const;
    static void writeList (const juce::File& file, const juce::MemoryBlock& listed);
    void focusList();
    void followSearchTyping();
    static void markTag (PickerItem& item, uint32_t colour);
    StringGroupTable* getColourAssignments() const noexcept;

    const Services services;
    const int designWidth, designHeight;

    mutable juce::CriticalSection resultLock;
    int result = noAction;
    juce::Array<uint32_t> selection;

    juce::Rectangle<int> dialogBounds, viewportBounds;
    juce::Colour overlayColour, titleBarColour, viewportColour;

    std::vector<PickerItem> items;
    std::vector<PickerBank> banks;
    uint32_t currentNumber = 0;
    bool zeroBasedNumbers = false;
    uint32_t shownAtMs = 0;
    bool showing = false;
    juce::ChangeListener* owner = nullptr;
    juce::String searchText, titleText;

    bool colourTaggingEnabled = false;
    uint32_t colourFilter = 0;
    int colourCategory = 0;
    bool pinned = false;
    bool dragMessageShown = false;
    bool extraButtonsShown = true;
    int shownBank = 0;
    PickerListFilter::JumpButtons jumps;

    std::unique_ptr<KelScrollableListCtrl> itemList;
    std::unique_ptr<KELPaintedButton> manageButton, saveButton, cancelButton, multiSelectButton, sortButton;
    std::array<std::unique_ptr<KELPaintedButton>, 6> jumpButtons;
    std::unique_ptr<KELLabelComponent> titleLabel, jumpLabel, colourFilterLabel;
    std::unique_ptr<DropDownCtrl> bankDropDown;
    std::unique_ptr<VarnexReadout> searchEditor;
    std::unique_ptr<KELDrawableButton> searchClearButton, refreshButton, pushpinButton, closeButton;
    SkinShapeDesc searchFieldShape;
    SkinRoundedRectDesc manageSlot, saveSlot, cancelSlot, jumpSlot, multiSlot, closeSlot;
    juce::Image cellIcon;
    juce::Component::SafePointer<juce::TextEditor> searchTyping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PickerWindow)
};
