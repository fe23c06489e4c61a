/*
 * Shows a list of numbered entries, optionally split into banks, and keeps what was chosen for its
 * owner to read. Each showPicker overload ends in the one that takes banks and a search text; it
 * copies the entries, picks the bank to show and calls rebuildList, which filters the copies
 * through PickerListFilter and fills the list widget. The bank, search, colour and sort choices
 * are members that rebuildList reads afresh, so they must be set before it runs. hidePicker drops
 * the entries and the owner and returns the controls to their resting state. Widgets may be
 * absent, so each use tests for null. The answer is read under resultLock.
 */
#include "librarian/PickerWindow.h"

#include "core/CorvaGlobalConfiguration.h"
#include "layout/ReadoutFieldStyle.h"
#include "widgets/dropdowns/DropDownCtrl.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

#include <algorithm>

namespace
{
    // The two codes the list can be told to report for the Return key; setButtons picks between
    // them.
    constexpr int reportChoose = KelScrollableListCtrl::cellChosen;
    constexpr int reportActivate = KelScrollableListCtrl::itemActivated;

    /** The text colour of an empty slot that is not the current one: the name colour at alpha 0x99. */
    constexpr uint32_t dimmedNameColour = 0x99000000;

    // Takes null so that callers can pass the pointer of a widget that does not exist without
    // testing it first.
    void setShown (juce::Component* component, bool shown)
    {
        if (component != nullptr)
            component->setVisible (shown);
    }

    void enableIf (juce::Component* component, bool enabled)
    {
        if (component != nullptr)
            component->setEnabled (enabled);
    }
} // namespace

//==============================================================================
PickerWindow::PickerWindow (const Services& servicesToUse, int width, int height, const juce::String& elementName)
    : services (servicesToUse),
      designWidth (width),
      designHeight (height)
{
    juce::Component::setName ("PickerWindow");
    setBounds (0, 0, juce::jmax (0, width), juce::jmax (0, height));
    designRectangle = getBounds();
    setWantsKeyboardFocus (false);

    // restState skips widgets that do not exist yet, so it has to follow the building.
    buildFromSkin (elementName);
    restState();
    setVisible (false);
}

PickerWindow::PickerWindow()
    : PickerWindow (Services())
{
}

PickerWindow::~PickerWindow()
{
    // The window is a listener of both widgets; it is unhooked while they still exist, so that
    // neither can call into a window being destroyed.
    if (itemList != nullptr)
        itemList->removeMouseListener (this);

    if (searchTyping != nullptr)
        searchTyping->removeListener (this);
}

// The state between two showings, set by the constructor and again by hidePicker, so that what one
// owner changed does not carry over to the next.
void PickerWindow::restState()
{
    pinned = false;

    if (pushpinButton != nullptr)
        pushpinButton->setToggleState (false, juce::dontSendNotification);

    if (itemList != nullptr)
    {
        itemList->keyboardActivation = false;
        itemList->keyboardActivationCode = reportChoose;
        itemList->returnEventCode = reportChoose;
        itemList->multiSelection = false;
    }

    extraButtonsShown = true;
    setShown (manageButton.get(), true);
    setShown (saveButton.get(), false);
    setShown (cancelButton.get(), false);
    setShown (refreshButton.get(), true);
    enableIf (pushpinButton.get(), true);
    setShown (pushpinButton.get(), true);
    showJumpBar();

    // With the toggle off, getSortChoice answers false and the entries keep their own order;
    // setSortChoice brings the button back for owners that offer sorting.
    if (sortButton != nullptr)
    {
        sortButton->setToggleState (false, juce::dontSendNotification);
        sortButton->setEnabled (false);
        sortButton->setVisible (false);
    }

    // Hiding the title also shows the jump label and buttons, since setTitle shows one or the
    // other.
    setTitle (false, {});
    setWantsKeyboardFocus (false);
}

//==============================================================================
void PickerWindow::showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& newBanks,
                               uint32_t current, bool zeroBased, const juce::String& search)
{
    // Holding Command (Ctrl outside macOS) while the picker opens pins it. The key state is taken
    // first, before the work below gives the user time to let go.
    const bool commandHeld = juce::ModifierKeys::currentModifiers.isCommandDown();
    juce::MouseCursor::showWaitCursor();

    // There is one owner at a time: dropping the earlier listeners keeps this showing's messages
    // from reaching the previous owner.
    removeAllChangeListeners();

    if (newOwner != nullptr)
        addChangeListener (newOwner);

    owner = newOwner;
    currentNumber = current;

    // A caller may pass the window's own banks, in which case there is nothing to copy.
    if (&newBanks != &banks)
        banks = newBanks;

    zeroBasedNumbers = zeroBased;
    items = entries;

    for (auto& item : items)
        item.extraFlag = true;

    // Without the key the pin is left as it is, so a picker shown again while pinned stays pinned.
    if (commandHeld)
    {
        pinned = true;

        if (pushpinButton != nullptr)
            pushpinButton->setToggleState (true, juce::dontSendNotification);

        if (itemList != nullptr)
        {
            itemList->keyboardActivation = true;
            itemList->keyboardActivationCode = reportChoose;
        }
    }

    showing = true;
    dragMessageShown = false;
    setWantsKeyboardFocus (true);
    setVisible (true);
    // Raised without taking the focus; that goes to the list further down, once it is filled.
    toFront (false);

    // Tagging starts off; owners that tag switch it on right after showing.
    colourTaggingEnabled = true;
    colourCategory = -1;
    setColourTagging (false, 0);

    // This needs items, banks and currentNumber set above, and settles shownBank, which
    // rebuildList reads.
    fillBankDropDown (chooseBankToShow());
    searchText = search;

    if (searchEditor != nullptr)
        searchEditor->setText (search);

    rebuildList();

    if (itemList != nullptr)
    {
        itemList->multiSelection = false;

        // JUCE expects a component to be on screen when it grabs the focus, and the window may sit
        // in a parent that is not showing.
        if (juce::Component::isShowing())
            itemList->grabKeyboardFocus();
    }
    else if (juce::Component::isShowing())
    {
        grabKeyboardFocus();
    }

    enableIf (saveButton.get(), false);
    shownAtMs = juce::Time::getMillisecondCounter();
    juce::MouseCursor::hideWaitCursor();
}

// Gives the bank holding the current entry, or allBanks when the settings ask for it. Bank 0 is
// the fallback when the entry is not in the list or lies behind the last bank.
int PickerWindow::chooseBankToShow() const
{
    if (services.settings != nullptr && services.settings->defaultAllBanks && ! banks.empty())
        return allBanks;

    int index = -1;

    for (size_t i = 0; i < items.size(); ++i)
    {
        if ((uint32_t) items[i].id == currentNumber)
        {
            index = (int) i;
            break;
        }
    }

    if (index < 0)
        return 0;

    int end = 0;

    // The entries lie bank after bank, so the running total is the end of each bank. With two
    // banks of 128 and index 130, the total 128 is not above 130 but 256 is, which gives bank 1.
    for (size_t bank = 0; bank < banks.size(); ++bank)
    {
        end += juce::jmax (0, banks[bank].count);

        if (index < end)
            return (int) bank;
    }

    return 0;
}

void PickerWindow::fillBankDropDown (int bankToShow)
{
    // Settled before the test for the drop-down, because rebuildList needs it even without one. An
    // index outside the banks turns into allBanks, and so does the 0 that chooseBankToShow gives
    // when there are no banks.
    shownBank = banks.empty() || bankToShow < 0 || bankToShow >= (int) banks.size() ? allBanks : bankToShow;

    if (bankDropDown == nullptr)
        return;

    bankDropDown->clearItems();

    if (banks.empty())
    {
        bankDropDown->setVisible (false);
        return;
    }

    for (size_t i = 0; i < banks.size(); ++i)
        bankDropDown->addItem (banks[i].name, banks[i].name, (int32_t) i);

    bankDropDown->addItem ("<All Banks>", "<All Banks>", allBanks);
    // The row for all banks was added last, so its row index equals the number of banks: with four
    // banks it is row 4.
    bankDropDown->selectItem (shownBank == allBanks ? (int) banks.size() : shownBank, false);
    bankDropDown->setVisible (true);
}

int PickerWindow::getShownBank() const
{
    return banks.empty() ? allBanks : shownBank;
}

// Ends a showing. result and selection are not reset here or in restState.
void PickerWindow::hidePicker()
{
    // Shown without a list (as a panel of the main content), it still goes out of sight.
    setWantsKeyboardFocus (false);

    if (! showing)
    {
        setVisible (false);
        return;
    }

    // Cleared before setVisible below, which leads to visibilityChanged; with showing still true
    // that would call hidePicker a second time.
    showing = false;
    items.clear();
    clearSearch (true);
    removeAllChangeListeners();
    owner = nullptr;
    restState();
    setVisible (false);
}

// Catches the window being hidden by a plain setVisible (false), so that the entries and the owner
// are let go in that case too.
void PickerWindow::visibilityChanged()
{
    if (! isVisible() && showing)
        hidePicker();
}

//==============================================================================
void PickerWindow::rebuildList()
{
    if (itemList == nullptr)
        return;

    const auto options = getFilterOptions();
    int first = 0, count = (int) items.size();
    const auto bank = getShownBank();

    // A bank's first entry comes after the entries of the banks before it: for bank 2 of three
    // banks of 128, first is 256 and count 128. Negative counts are taken as 0, as in
    // chooseBankToShow.
    if (! banks.empty() && bank != allBanks)
    {
        first = 0;

        for (int i = 0; i < juce::jmin (bank, (int) banks.size()); ++i)
            first += juce::jmax (0, banks[(size_t) i].count);

        count = bank < (int) banks.size() ? juce::jmax (0, banks[(size_t) bank].count) : 0;
    }

    const auto shown = PickerListFilter::select (items, first, count, options);
    itemList->setItems (shown);
    // Filling the list comes first, as the entry is looked up among the cells. It may be missing
    // there, filtered out or in another bank.
    itemList->selectItemById ((int) currentNumber, true);

    // Counted over the entries shown, not over all items, so a narrow filter also brings the jump
    // buttons down to the quarters of 512.
    int withContent = 0;

    for (const auto& item : shown)
        if (item.hasContent())
            ++withContent;

    relabelJumpButtons (withContent);
}

PickerListFilter::Options PickerWindow::getFilterOptions() const
{
    PickerListFilter::Options options;
    options.searchText = searchText;
    // Without settings the numbers are searched as well.
    options.searchNumbers = services.settings == nullptr || services.settings->searchNumberAndName;
    // colourFilter keeps its value while tagging is off, so the filter has to be masked here.
    options.colourFilter = colourTaggingEnabled ? colourFilter : 0;
    options.filterMode = filterMode;
    options.highlightColour = highlightColour;
    options.sorted = getSortChoice();
    return options;
}

void PickerWindow::relabelJumpButtons (int cellsWithContent)
{
    const auto offset = services.settings != nullptr ? services.settings->presetNumberOffset : 0;
    // The unit's presets count as the unit numbers them; any other list as its own rows are numbered
    // (a list of presets a page shows counts from 000 when the unit does).
    const auto zeroBased = zeroBasedNumbers ? offset == 0 : PickerListFilter::countsFromZero (items);
    // Kept as a member, so that the targets stay together with the labels put on the buttons. For
    // the unit's presets an offset of 0 gives "000" first, any other offset "001".
    jumps = PickerListFilter::makeJumpButtons (cellsWithContent, zeroBased);

    for (int i = 0; i < 5; ++i)
        if (auto* button = jumpButtons[(size_t) i].get())
            button->setName (jumps.labels[(size_t) i]);
}

//==============================================================================
// The picker as the pages and the device layer use it.
PickerItem PickerWindow::makeEntry (const Item& source, uint32_t currentItem)
{
    PickerItem entry;
    entry.id = (int32_t) source.number;
    entry.numberText = source.numberText;
    entry.nameText = source.name;
    entry.numberJustification = juce::Justification::centred;
    // A colour of 0 means the entry has none of its own: the flag stays false, although nameColour
    // is filled in regardless. The row colour works the same way.
    entry.hasNameColour = source.colour != 0;
    entry.nameColour = juce::Colour (source.colour);
    entry.hasItemBackground = source.rowColour != 0;
    entry.itemBackground = juce::Colour (source.rowColour);
    entry.bold = source.emphasised;
    entry.showIcon = source.number == currentItem;
    return entry;
}

bool PickerWindow::updateItem (const juce::ChangeListener* forOwner, const Item& source)
{
    // False tells the caller that the picker is not open for it. An entry that is not in the list
    // still gives true below, as the picker does belong to the caller.
    if (! showing || forOwner == nullptr || forOwner != owner)
        return false;

    const auto found = std::find_if (items.begin(), items.end(), [&] (const PickerItem& entry) { return (uint32_t) entry.id == source.number; });

    if (found == items.end())
        return true;

    // What showing gave the entry stays; only what the owner tells changes.
    auto updated = makeEntry (source, currentNumber);
    updated.extraFlag = found->extraFlag;
    const auto* table = getColourAssignments();
    // Tags are looked up by the trimmed name, so a renamed entry can change its colour group; 0
    // stands for no group.
    markTag (updated, colourTaggingEnabled && table != nullptr ? table->findGroup (colourCategory, updated.nameText.trim()) : 0u);
    *found = updated;

    // The cell is changed where it stands: the list is not filtered or sorted again under the
    // player's eyes, so nothing moves away from where they look or point.
    if (itemList != nullptr)
    {
        // Running the single entry through select gives it the highlight it would have in the full
        // list. If the filter would now leave it out, the result is empty and the plain entry
        // takes the cell instead.
        const auto shown = PickerListFilter::select ({ updated }, 0, 1, getFilterOptions());
        itemList->replaceItem (shown.empty() ? updated : shown.front());
    }

    return true;
}

void PickerWindow::showPicker (juce::ChangeListener* newOwner, const juce::Array<Item>& list, const juce::String& title,
                               uint32_t currentItem, bool severalSelectable)
{
    std::vector<PickerItem> entries;
    entries.reserve ((size_t) list.size());

    for (const auto& source : list)
        entries.push_back (makeEntry (source, currentItem));

    // The lists handed over this way are the unit's presets, numbered from 0 inside the editor.
    showPicker (newOwner, entries, {}, currentItem, true, {});
    // Only the text is stored; the title label is not touched here.
    titleText = title;

    // Has to follow showPicker, which switches multiSelection off for every showing.
    if (severalSelectable)
    {
        setButtons (true, false, listModeTarget);

        if (itemList != nullptr)
            itemList->multiSelection = true;
    }
}

void PickerWindow::showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& entries, uint32_t currentItem,
                               const juce::String& title)
{
    // Without banks the drop-down is hidden and the whole list is shown.
    showPicker (newOwner, entries, std::vector<PickerBank>(), currentItem, title);
}

void PickerWindow::showPicker (juce::ChangeListener* newOwner, const std::vector<PickerItem>& entries, const std::vector<PickerBank>& newBanks,
                               uint32_t currentItem, const juce::String& title)
{
    std::vector<PickerItem> copies (entries);

    for (auto& entry : copies)
    {
        // A colour the entry already has wins over the dimming. The change is made in copies, so
        // the caller's entries stay as they are.
        if (entry.dimmed && ! entry.hasNameColour)
        {
            entry.hasNameColour = true;
            entry.nameColour = juce::Colour (dimmedNameColour);
        }
    }

    // Not zero based here, so the jump labels follow the number texts of the entries, through
    // countsFromZero.
    showPicker (newOwner, copies, newBanks, currentItem, false, {});
    titleText = title;
}

void PickerWindow::setButtons (bool saveAndCancelShown, bool manageShown, int listMode)
{
    setShown (saveButton.get(), saveAndCancelShown);
    setShown (cancelButton.get(), saveAndCancelShown);
    setShown (manageButton.get(), manageShown);
    extraButtonsShown = manageShown;

    // In target mode Return reports an activation, in the other modes a plain choice.
    if (itemList != nullptr)
        itemList->returnEventCode = listMode == listModeTarget ? reportActivate : reportChoose;

    repaint();
}

// restState shows the manage, refresh and pushpin buttons again, so for those the hiding lasts
// until the showing ends.
void PickerWindow::hideOptionalControls()
{
    for (auto* component : std::initializer_list<juce::Component*> { manageButton.get(), saveButton.get(), cancelButton.get(),
                                                                      refreshButton.get(), pushpinButton.get(), sortButton.get(),
                                                                      multiSelectButton.get(), colourFilterLabel.get() })
        setShown (component, false);

    extraButtonsShown = false;

    repaint();
}

// Shows either the title or the jump bar. The label's width is fitted after its text is set, since
// it depends on it.
void PickerWindow::setTitle (bool show, const juce::String& text)
{
    titleText = text;

    if (titleLabel != nullptr)
    {
        titleLabel->setText (text, juce::dontSendNotification);
        titleLabel->fitWidthToText();
        titleLabel->setVisible (show);
    }

    // Without a title label the jump bar stays, whatever show says.
    const bool jumpBarShown = ! show || titleLabel == nullptr;
    setShown (jumpLabel.get(), jumpBarShown);

    for (auto& button : jumpButtons)
        setShown (button.get(), jumpBarShown);

    repaint();
}

void PickerWindow::showJumpBar()
{
    setShown (jumpLabel.get(), true);

    for (auto& button : jumpButtons)
        setShown (button.get(), true);

    repaint();
}

void PickerWindow::setPushpinShown (bool shouldBeShown)
{
    // Unpinned first, or the window would stay pinned with no button left to release it.
    if (! shouldBeShown)
        setPinned (false);

    enableIf (pushpinButton.get(), shouldBeShown);
    setShown (pushpinButton.get(), shouldBeShown);
    repaint();
}

void PickerWindow::setRefreshShown (bool shouldBeShown)
{
    setShown (refreshButton.get(), shouldBeShown);
    repaint();
}

// The sort button is not among these; restState and setSortChoice look after its enabled state.
void PickerWindow::setControlsEnabled (bool enabled)
{
    for (auto* component : std::initializer_list<juce::Component*> { itemList.get(), manageButton.get(), saveButton.get(),
                                                                      cancelButton.get(), bankDropDown.get(), searchEditor.get(),
                                                                      searchClearButton.get(), refreshButton.get(), pushpinButton.get(),
                                                                      closeButton.get(), multiSelectButton.get(), colourFilterLabel.get() })
        enableIf (component, enabled);

    for (auto& button : jumpButtons)
        enableIf (button.get(), enabled);
}

void PickerWindow::setSortChoice (bool sorted)
{
    if (sortButton == nullptr)
        return;

    sortButton->setToggleState (sorted, juce::dontSendNotification);
    sortButton->setEnabled (true);
    sortButton->setVisible (true);

    // Before a showing the toggle alone is enough, as showPicker builds the list from it.
    if (showing)
        rebuildList();
}

bool PickerWindow::getSortChoice() const
{
    return sortButton != nullptr && sortButton->getToggleState();
}

void PickerWindow::selectItem (uint32_t number)
{
    currentNumber = number;

    // The lookup covers the cells now in the list, so it fails for an entry outside the shown bank
    // or one left out by the filter.
    if (itemList != nullptr && ! itemList->selectItemById ((int) number, true))
    {
        // The entry lies in another bank: show that bank, or every bank.
        fillBankDropDown (chooseBankToShow());
        // Selects the entry again through currentNumber; a search or colour filter can still keep
        // it out.
        rebuildList();
    }
}

int PickerWindow::getScrollPosition() const
{
    // The list scrolls sideways, so the position is the x of the viewport.
    return itemList != nullptr ? itemList->getViewport().getViewPositionX() : 0;
}

void PickerWindow::setScrollPosition (int x)
{
    if (itemList != nullptr)
        itemList->getViewport().setViewPosition (juce::jmax (0, x), 0);
}

void PickerWindow::setExtraButtonsVisible (bool shouldBeVisible)
{
    extraButtonsShown = shouldBeVisible;
    setShown (manageButton.get(), shouldBeVisible);
    setShown (refreshButton.get(), shouldBeVisible);
    repaint();
}

void PickerWindow::setPinned (bool shouldStayOpen)
{
    if (pushpinButton != nullptr)
        pushpinButton->setToggleState (shouldStayOpen, juce::dontSendNotification);

    // Called whether or not there is a pushpin button; the button itself was set without a
    // notification.
    setPinnedFromButton (shouldStayOpen);
}

bool PickerWindow::isPinned() const
{
    const juce::ScopedLock sl (resultLock);
    return pinned;
}

void PickerWindow::getAnswer (int& resultCode, juce::Array<uint32_t>& chosenNumbers) const
{
    // Code and numbers are copied under one lock, so they belong to the same answer.
    const juce::ScopedLock sl (resultLock);
    resultCode = result;
    chosenNumbers = selection;
}

juce::String PickerWindow::getNameCharacters() const
{
    return ReadoutFieldStyle::printableAscii();
}

int PickerWindow::getAction() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

uint32_t PickerWindow::getFirstChosenNumber() const
{
    const juce::ScopedLock sl (resultLock);
    // 0 is also a number an entry can have, since presets count from 0 here; getAnswer tells the
    // two cases apart by its empty list.
    return selection.isEmpty() ? 0 : selection.getFirst();
}
