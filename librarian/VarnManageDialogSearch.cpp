/*
 * Handles the search field, the browser pane and the bank view around the memory list. Typed text
 * reaches search through SearchTyping or handleLayoutChange; search fills searchMatches, which the
 * previous and next buttons then step through. The divider decides the bounds of both panes in
 * layoutPanes, and a browser width of 0 stands for a hidden pane throughout. Whenever the cells
 * are rebuilt, the selection is saved and restored and search runs again, so the new cells get
 * their match colours.
 */
#include "librarian/VarnManageDialog.h"

#include "core/CorvaGlobalConfiguration.h"
#include "librarian/MoxBrowserList.h"
#include "device/DeviceNameLists.h"
#include "layout/ParamEvent.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/KELWindowSplitter.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

/** Follows what is typed into the search field, so that the matches show while the player types. */
class VarnManageDialog::SearchTyping : public juce::TextEditor::Listener
{
public:
    explicit SearchTyping (VarnManageDialog& ownerToUse) : owner (ownerToUse) {}

    ~SearchTyping() override
    {
        // The safe pointer turns null when the editor is deleted first, in which case there is
        // nothing left to unregister from.
        if (auto* editor = followed.getComponent())
            editor->removeListener (this);
    }

    // Moves the listener over to a new editor and searches at once for the text already in it. A
    // null editor, or the one being followed, changes nothing, so repeated select events do not
    // register the listener twice.
    void follow (juce::TextEditor* editor)
    {
        if (editor == nullptr || editor == followed.getComponent())
            return;

        if (auto* old = followed.getComponent())
            old->removeListener (this);

        editor->addListener (this);
        followed = editor;
        owner.search (editor->getText());
    }

    void textEditorTextChanged (juce::TextEditor& editor) override
    {
        // Text from an editor that is no longer followed is ignored.
        if (&editor == followed.getComponent())
            owner.search (editor.getText());
    }

private:
    VarnManageDialog& owner;
    juce::Component::SafePointer<juce::TextEditor> followed;
};

//==============================================================================
juce::String VarnManageDialog::getSearchStatusText() const
{
    // Gives an empty text when nothing is being searched for, and otherwise the count, such as "1
    // matching item" or "0 matching items". The count comes from searchMatches, so search calls
    // this after its loop.
    if (editSearch == nullptr || editSearch->getText().isEmpty())
        return {};

    return juce::String::formatted (searchMatches.size() == 1 ? "%d matching item" : "%d matching items", searchMatches.size());
}

// Tests each cell's name, and also its number if the configuration asks for it, ignoring case.
// Indices are added in ascending order, which findNextMatch depends on. An empty text matches
// nothing, so searching for it puts the normal name colours back.
void VarnManageDialog::search (const juce::String& text)
{
    const bool inNumbers = configuration != nullptr && configuration->searchNumberAndName;
    searchMatches.clearQuick();

    const int n = currentState->slots.size();
    int first = -1;

    for (int i = 0; i < n && memoryList != nullptr; ++i)
    {
        auto* cell = memoryList->getCell (i);

        if (cell == nullptr)
            continue;

        const auto& item = cell->getItem();
        const bool match = text.isNotEmpty()
                        && (item.nameText.containsIgnoreCase (text) || (inNumbers && item.numberText.containsIgnoreCase (text)));

        if (match)
        {
            searchMatches.add (i);

            if (first < 0)
                first = i;
        }

        const auto colour = match                                            ? juce::Colour (searchMatchColour)
                          : item.nameText.trim() == NameListTexts::empty ? juce::Colour (emptyNameColour)
                                                                             : juce::Colour (entryNameColour);

        // Cells that already show the right state are left alone, so a keystroke repaints just
        // those whose match or colour changed.
        if (cell->searchMatch != match || cell->getNameColour() != colour || ! item.hasNameColour || item.nameColour != colour)
        {
            auto changed = item;
            changed.hasNameColour = true;
            changed.nameColour = colour;
            cell->setItem (changed);
            cell->setNameColours (colour, colour);
            cell->searchMatch = match;
            cell->repaint();
        }
    }

    if (labelSearchStatus != nullptr)
        labelSearchStatus->setText (getSearchStatusText(), juce::dontSendNotification);

    const bool hasText = editSearch != nullptr && editSearch->getText().isNotEmpty();

    for (auto* arrow : { btnSearchPrevious.get(), btnSearchNext.get() })
        if (arrow != nullptr)
            arrow->setVisible (hasText);

    // The view moves to the lowest matching index; without a match it stays where it is.
    if (first >= 0)
        scrollCellIntoView (first);
}

void VarnManageDialog::clearSearch()
{
    if (editSearch != nullptr)
        editSearch->setText ({});

    // Called directly as well, so the matches and colours are reset whether or not setText reports
    // a change.
    search ({});
}

// Steps to the nearest match beyond the first selected cell, without wrapping round. With matches
// 3, 8, 12 and cell 8 selected, forward gives 12 and backward gives 3; from 12, forward leaves the
// selection alone. With nothing selected, forward starts at 3 and backward at 12.
void VarnManageDialog::findNextMatch (bool forward)
{
    if (memoryList == nullptr || searchMatches.isEmpty())
        return;

    const int selected = memoryList->getFirstSelected();
    int target = -1;

    if (selected < 0)
    {
        target = forward ? searchMatches.getFirst() : searchMatches.getLast();
    }
    else if (forward)
    {
        for (const auto index : searchMatches)
            if (index > selected)
            {
                target = index;
                break;
            }
    }
    else
    {
        // Runs from the highest match down, so the first one below the selection is also the
        // closest.
        for (int k = searchMatches.size(); --k >= 0;)
            if (searchMatches[k] < selected)
            {
                target = searchMatches[k];
                break;
            }
    }

    if (target < 0 || memoryList->getCell (target) == nullptr)
        return;

    memoryList->setSelected (target, true, true, false);
    scrollCellIntoView (target);
}

void VarnManageDialog::scrollCellIntoView (int index)
{
    auto* cell = memoryList != nullptr ? memoryList->getCell (index) : nullptr;

    if (cell == nullptr)
        return;

    auto& view = memoryList->getViewport();

    // One axis: move so the cell's leading edge shows, or by the overflow when that keeps the leading edge in view.
    const auto place = [] (int position, int cellStart, int cellLength, int viewLength)
    {
        const int leading = cellStart - position;

        // The cell starts before the visible part, so the view moves back to its start. At
        // position 100, a cell starting at 80 gives 80.
        if (leading < 0)
            return cellStart;

        // The part of the cell beyond the far edge. At position 100 with a view of 200, a cell of
        // 20 starting at 290 overflows by 190 + 20 - 200 = 10, and the view moves to 110. A cell
        // of 250 starting at 130 overflows by 80, more than its lead of 30, so the view moves to
        // 130.
        const int overflow = leading + cellLength - viewLength;

        if (overflow > 0)
            return leading >= overflow ? position + overflow : cellStart; // a cell larger than the view shows its start

        return position;
    };

    const auto now = view.getViewPosition();
    const juce::Point<int> next (place (now.x, cell->getX(), cell->getWidth(), view.getViewWidth()),
                                 place (now.y, cell->getY(), cell->getHeight(), view.getViewHeight()));

    if (next != now)
        view.setViewPosition (next);
}

//==============================================================================
void VarnManageDialog::toggleBrowserPanel()
{
    if (browserList == nullptr || windowSplitter == nullptr)
        return;

    const auto area = contentBounds;
    const bool vertical = windowSplitter->isVertical();

    // The divider's place is stored as a share of the free space before it goes to 0, so that
    // showing the pane again can bring it back. With 1010 pixels, a divider of 10 and an offset of
    // 250, the share is 250 / 1000 = 0.25.
    if (browserList->getWidth() > 0)
    {
        const int free = vertical ? area.getWidth() - windowSplitter->getWidth() : area.getHeight() - windowSplitter->getHeight();
        const int offset = vertical ? windowSplitter->getX() - area.getX() : windowSplitter->getY() - area.getY();
        browserSplitFraction = free > 0 ? juce::jlimit (0.0, 1.0, (double) offset / (double) free) : 0.0;
        windowSplitter->setPosition (0.0, false);
    }
    else
    {
        // The stored share is used if it lies above 0 and up to 1. Otherwise the splitter's
        // default applies, and if that is not above 0 either, one third.
        double target = browserSplitFraction;

        if (target <= 0.0 || target > 1.0)
            target = windowSplitter->getDefaultPosition();

        if (target <= 0.0)
            target = 1.0 / 3.0;

        windowSplitter->setPosition (target, false);
    }

    // The browser gets its new width in here, so the button state below has to be read afterwards.
    layoutPanes();

    if (btnBrowserPanel != nullptr)
        btnBrowserPanel->setToggleState (browserList->getWidth() > 0, juce::dontSendNotification);
}

void VarnManageDialog::refreshBrowserButton()
{
    if (btnBrowserPanel == nullptr)
        return;

    // Derived from the actual width, so the button also follows a pane that was closed or opened
    // by dragging the divider.
    const bool shown = browserList != nullptr && browserList->getWidth() > 0;
    btnBrowserPanel->setToggleState (shown, juce::dontSendNotification);

    // Asked on every tick: the tip is made only when it changes.
    if (const auto* tip = shown ? "Hide Browser" : "Show Browser"; btnBrowserPanel->getTooltip() != tip)
        btnBrowserPanel->setTooltip (tip);
}

// Gives the memory list everything to the right of the divider and the browser what lies to its
// left, less its margins. With the divider at the left edge the browser's width is clamped to 0,
// which the other methods read as hidden.
void VarnManageDialog::layoutPanes()
{
    if (windowSplitter == nullptr)
        return;

    const auto area = contentBounds;
    const int right = windowSplitter->getX() + windowSplitter->getWidth();

    if (memoryList != nullptr)
    {
        // Read before the bounds change, to be compared with the number of rows that fit
        // afterwards.
        const int rowsBefore = memoryList->getRows();
        memoryList->setBounds (right, area.getY(), area.getRight() - right, area.getHeight());

        // A view that now holds another number of cells per column lays its cells out again.
        const int fit = juce::jmax (1, juce::jmax (0, memoryList->getViewport().getHeight() - memoryList->getViewport().getScrollBarThickness())
                                           / juce::jmax (1, memoryList->getCellHeight()));

        if (memoryList->layoutMode == KelScrollableListCtrl::rowsFitView && memoryList->getNumCells() > 0 && fit != rowsBefore)
            relayoutListCells();
    }

    if (browserList != nullptr)
        browserList->setBounds (area.getX() + browserXOffset, area.getY() + browserYOffset,
                                juce::jmax (0, windowSplitter->getX() - area.getX() - 2 * browserXOffset),
                                area.getHeight() - 2 * browserYOffset);
}

void VarnManageDialog::relayoutListCells()
{
    if (memoryList == nullptr)
        return;

    // Selection and search text are taken before setItems rebuilds the cells, then applied to the
    // new ones by index.
    const auto selected = memoryList->getSelectedIndices();
    const auto text = editSearch != nullptr ? editSearch->getText() : juce::String();

    std::vector<const PickerItem*> items;

    for (int i = 0; i < memoryList->getNumCells(); ++i)
        if (auto* cell = memoryList->getCell (i))
            items.push_back (&cell->getItem());

    // The cells are rebuilt from copies: the items they hold now (pending colours included).
    std::vector<PickerItem> copies;
    copies.reserve (items.size());

    // The items are copied while the old cells still exist, because the pointers gathered above
    // lead into those cells and must not be used after setItems.
    for (auto* item : items)
        copies.push_back (*item);

    memoryList->setItems (copies);

    for (const auto index : selected)
        memoryList->setSelected (index, true, false, false);

    search (text);
}

void VarnManageDialog::showPxBanks()
{
    if (memoryList == nullptr)
        return;

    // Without a configuration the size is 0, which the check below turns into a plain view. That
    // check also keeps the remainder by bankSize further down from dividing by zero.
    const int bankSize = configuration != nullptr ? (int) (uint16_t) configuration->globalParameter78 : 0;
    bool on = btnPxBank != nullptr && btnPxBank->getToggleState();

    // Until the unit has told its bank size there are no banks to show: the view stays plain.
    if (on && bankSize < 1)
    {
        on = false;
        btnPxBank->setToggleState (false, juce::dontSendNotification);
    }

    int counter = 0;
    bool striped = true;

    for (auto* row : currentState->rows)
    {
        row->hasItemBackground = on && striped;
        row->itemBackground = juce::Colour (stripeColour);

        // Changes the stripe after each full bank. With a bank size of 4, rows 0 to 3 are striped,
        // 4 to 7 plain and 8 to 11 striped again.
        if (on && ++counter >= bankSize)
        {
            striped = ! striped;
            counter = 0;
        }
    }

    if (on)
    {
        auto& view = memoryList->getViewport();
        const int lineHeight = memoryList->getCellHeight() > 0 ? memoryList->getCellHeight() : cellHeight;
        int n = lineHeight > 0 ? juce::jmax (0, view.getHeight() - view.getScrollBarThickness()) / lineHeight : 0;
        // Rounds the rows down to whole banks, so a column ends where a bank ends. With 20 rows
        // fitting, a bank size of 8 gives 16; a bank size of 32 leaves 0, which is raised to 1
        // below.
        n -= n % bankSize;
        memoryList->layoutMode = KelScrollableListCtrl::fixedRows;
        memoryList->fixedCount = juce::jmax (1, n);
    }
    else
    {
        memoryList->layoutMode = KelScrollableListCtrl::rowsFitView;
        memoryList->fixedCount = 1;
    }

    // The cells keep what they show now (pending names and colours); only their stripes follow the rows.
    std::vector<PickerItem> items;

    for (int i = 0; i < memoryList->getNumCells(); ++i)
    {
        if (auto* cell = memoryList->getCell (i))
        {
            auto item = cell->getItem();

            if (auto* row = currentState->rows[i])
            {
                item.hasItemBackground = row->hasItemBackground;
                item.itemBackground = row->itemBackground;
            }

            items.push_back (item);
        }
    }

    const auto selected = memoryList->getSelectedIndices();
    // The layout mode and count are set before this call, so the cells are rebuilt under the new
    // arrangement.
    memoryList->setItems (items);

    for (const auto index : selected)
        memoryList->setSelected (index, true, false, false);

    search (editSearch != nullptr ? editSearch->getText() : juce::String());
}

//==============================================================================
bool VarnManageDialog::handleLayoutChange (juce::ChangeBroadcaster* source)
{
    if (source == nullptr)
        return false;

    if (editSearch != nullptr && source == editSearch.get())
    {
        // A select event leads to the label's current text editor, which is then followed for live
        // typing. Other events from the field search for its own text.
        if (editSearch->getEventCode() == ParamEvent::select)
        {
            if (searchTyping == nullptr)
                searchTyping = std::make_unique<SearchTyping> (*this);

            // The cast holds because searchTyping was filled with a SearchTyping just above.
            static_cast<SearchTyping&> (*searchTyping).follow (editSearch->getInlineLabel().getCurrentTextEditor());
        }
        else
        {
            search (editSearch->getText());
        }

        return true;
    }

    if (windowSplitter != nullptr && source == windowSplitter.get())
    {
        layoutPanes();
        return true;
    }

    if (btnPxBank != nullptr && source == static_cast<juce::ChangeBroadcaster*> (btnPxBank.get()))
        return true; // its clicks come as button clicks

    if (dropdownJumpTo != nullptr && source == static_cast<juce::ChangeBroadcaster*> (dropdownJumpTo.get()))
    {
        if (dropdownJumpTo->getEventCode() == ParamEvent::valueChanged && memoryList != nullptr)
        {
            // The dropdown's value is used directly as a cell index, and a value without a cell is
            // ignored.
            const int index = dropdownJumpTo->getSelectedValue();

            if (memoryList->getCell (index) != nullptr)
            {
                memoryList->setSelected (index, true, true, false);
                scrollCellIntoView (index);
            }
        }

        return true;
    }

    return false;
}

// Runs the action behind the button and returns true, or returns false for a button that is not
// one of these.
bool VarnManageDialog::handleLayoutButton (juce::Button* button)
{
    if (button == btnSearchNext.get() || button == btnSearchPrevious.get())
        findNextMatch (button == btnSearchNext.get());
    else if (btnSearchClear != nullptr && button == btnSearchClear.get())
        clearSearch();
    else if (btnBrowserPanel != nullptr && button == btnBrowserPanel.get())
        toggleBrowserPanel();
    else if (btnPxBank != nullptr && button == btnPxBank.get())
        showPxBanks();
    else
        return false;

    return true;
}

void VarnManageDialog::storeLayoutOnClose()
{
    // Done ahead of the checks below, so polling is released even when there is no layout to
    // store.
    holdPolling (false);

    if (windowSplitter == nullptr || browserList == nullptr || configuration == nullptr)
        return;

    // Where the divider stands, or where it stood before the pane was hidden.
    const int free = contentBounds.getWidth() - windowSplitter->getWidth();
    double fraction = browserSplitFraction;

    // A hidden pane has width 0 and keeps the stored share. A visible one is measured afresh,
    // since the divider may have been dragged since the last toggle.
    if (browserList->getWidth() > 0 && free > 0)
        fraction = juce::jlimit (0.0, 1.0, (double) (windowSplitter->getX() - contentBounds.getX()) / (double) free);

    // Tabs 1 and 2 share one stored position and the remaining tabs another; only the one for the
    // tab open at closing is written.
    if (currentTab == 1 || currentTab == 2)
        configuration->browserSplitterCab = fraction;
    else
        configuration->browserSplitterPreset = fraction;
}
