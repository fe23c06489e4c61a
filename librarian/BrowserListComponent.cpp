/*
 * Keeps the browser pane's entries, one array for each kind, and turns what the user does in the
 * list into changes to the current kind's array. Cells carry an id rather than a pointer, so an
 * action goes from a selected index to its cell and through findEntry() to the entry. Removing,
 * reordering or adding scanned entries ends in sortByColumn (0), with the scroll position saved
 * before and restored after where the view should stay put. New entries come from the chooser:
 * dropped files open it, and addScanResults() takes what it found.
 */
#include "librarian/BrowserListComponent.h"

#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "layout/KELEffectParam.h"
#include "layout/ParamEvent.h"
#include "librarian/BrowserChooserDlg.h"
#include "skin/StringTable.h"
#include "widgets/lists/KelScrollableListCtrl.h"
#include "widgets/readouts/VarnexReadout.h"

namespace
{
    constexpr const char* refusalText = "Dragging from the memory locations to the Browser is not currently supported.";

    // One row of the context menu. Command 0 makes a separator; other rows are enabled by the
    // number of selected cells. With three selected, "Audition" is disabled because it needs
    // exactly one, while "Clear selected entries" needs at least one and is enabled.
    struct PopupRow
    {
        int command;
        const char* text;
        int minimumSelected; ///< 0: a separator
        bool exactlyOne;
    };

    // The command numbers must match the cases in performPopupCommand(), and shortcutFor is asked
    // for keys by the same numbers.
    constexpr PopupRow popupRows[] = {
        { 2207, "Mark selected as Favorite(s)", 1, false },
        { 2208, "Unmark selected as Favorite(s)", 1, false },
        { 2209, "Toggle Mark/Unmark Favorites", 1, false },
        { 0, nullptr, 0, false },
        { 2213, "Audition", 1, true },
        { 0, nullptr, 0, false },
        { 2215, "Clear selected entries", 1, false },
        { 0, nullptr, 0, false },
        { 2224, "Show in folder", 1, true },
    };
} // namespace

BrowserListComponent::BrowserListComponent (GlobalConfiguration* settingsToUse, StringTable* stringsToUse)
    : settings (settingsToUse),
      strings (stringsToUse)
{
    setWantsKeyboardFocus (true);
}

BrowserListComponent::~BrowserListComponent()
{
    if (list != nullptr)
        list->removeChangeListener (this);

    if (searchField != nullptr)
        searchField->removeChangeListener (this);
}

//==============================================================================
juce::OwnedArray<BrowserEntry>* BrowserListComponent::getCurrentEntries() noexcept
{
    // A kind outside 0 to numKinds - 1 has no array, so callers must test the result for null.
    return kind >= 0 && kind < numKinds ? &entries[(size_t) kind] : nullptr;
}

// Searches the current kind's entries from the front. The returned pointer is not owned by the
// caller and is valid only until the entry is removed. The unsigned id is compared as an int, the
// same conversion auditionSelected() uses when it passes an id to the list.
BrowserEntry* BrowserListComponent::findEntry (int id) const
{
    if (kind < 0 || kind >= numKinds)
        return nullptr;

    for (auto* entry : entries[(size_t) kind])
        if ((int) entry->id == id)
            return entry;

    return nullptr;
}

BrowserEntry* BrowserListComponent::getFirstSelectedEntry() const
{
    if (list == nullptr)
        return nullptr;

    const auto first = list->getFirstSelected();

    if (auto* cell = list->getCell (first))
        return findEntry (cell->getItem().id);

    return nullptr;
}

juce::String BrowserListComponent::stringText (int id) const
{
    juce::String text;

    if (strings != nullptr)
        strings->getString (id, text);

    return text;
}

bool BrowserListComponent::shiftHeld() const
{
    // isShiftHeld, when set, replaces the keyboard query. The realtime call asks for the present
    // state of the keys instead of the one stored with the last event.
    return isShiftHeld != nullptr ? isShiftHeld() : juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
}

juce::Point<int> BrowserListComponent::getScrollPosition() const
{
    return list != nullptr ? list->getViewport().getViewPosition() : juce::Point<int>();
}

void BrowserListComponent::restoreScrollPosition (juce::Point<int> position)
{
    if (list != nullptr)
        list->getViewport().setViewPosition (position); // the viewport keeps it inside the new content
}

void BrowserListComponent::focusList()
{
    if (list != nullptr && list->isShowing())
        list->grabKeyboardFocus();
}

//==============================================================================
void BrowserListComponent::setFavorite (int mode)
{
    if (list == nullptr)
        return;

    // Read before anything changes, because the refresh at the end can move the view.
    const auto scroll = getScrollPosition();

    for (auto index : list->getSelectedIndices())
    {
        auto* cell = list->getCell (index);
        auto* entry = cell != nullptr ? findEntry (cell->getItem().id) : nullptr;

        if (entry == nullptr)
            continue;

        // Mode 1 marks, 0 unmarks and 2 flips each entry by itself: with one marked and one
        // unmarked entry selected, the two swap states.
        if (mode == 1 || mode == 0)
            entry->favorite = mode == 1;
        else if (mode == 2)
            entry->favorite = ! entry->favorite;

        if (cell->getItem().showIcon != entry->favorite)
        {
            auto item = cell->getItem();
            item.showIcon = entry->favorite;
            cell->setItem (item);
            cell->repaint();
        }
    }

    // With just favourites listed, an entry that lost its mark has to leave the list, which needs
    // a full refresh. Otherwise updating the cells above is enough.
    if (showOnlyFavorites)
    {
        sortByColumn (0);
        restoreScrollPosition (scroll);
    }
}

void BrowserListComponent::revealSelectedFiles()
{
    if (list == nullptr)
        return;

    for (auto index : list->getSelectedIndices())
        if (auto* cell = list->getCell (index))
            if (auto* entry = findEntry (cell->getItem().id))
                juce::File (entry->path).revealToUser();
}

void BrowserListComponent::removeSelectedEntries()
{
    auto* current = getCurrentEntries();

    if (list == nullptr || current == nullptr)
        return;

    const auto scroll = getScrollPosition();
    const auto selected = list->getSelectedIndices();

    // Removing an entry deletes it but does not touch the list's cells, so the remaining indices
    // stay valid until sortByColumn (0) runs.
    for (int i = selected.size(); --i >= 0;)
        if (auto* cell = list->getCell (selected[i]))
            if (auto* entry = findEntry (cell->getItem().id))
                current->removeObject (entry);

    sortByColumn (0);
    restoreScrollPosition (scroll);
}

// Deletes the entries of the current kind and leaves other kinds alone. The list is not refreshed
// here; addScanResults() does that once the new entries are in.
void BrowserListComponent::clearAllEntries()
{
    if (auto* current = getCurrentEntries())
        current->clear();
}

// Moves the chooser's results into the current kind's array. With 5 entries held and 20 found,
// appending gives 25 and replacing gives 20. Call it once for each accepted scan: taking the
// results empties the chooser, so a second call in replace mode would clear the entries and add
// none.
void BrowserListComponent::addScanResults()
{
    auto* current = getCurrentEntries();

    if (chooser == nullptr || current == nullptr)
        return;

    if (settings != nullptr)
        settings->browserRecurseDirectories = chooser->isRecursive();

    if (! chooser->isAppending())
        clearAllEntries();

    chooser->takeFoundEntries (*current);

    // The search text is cleared before the refresh, so an old search does not hide the new
    // entries.
    if (searchField != nullptr)
        searchField->setText ({});

    sortByColumn (0);
}

void BrowserListComponent::showSearchEditor (bool open)
{
    if (open)
    {
        if (searchField != nullptr)
            searchField->beginEditing();

        // The button comes back in handleSearchEvent() when the search ends.
        if (clearButton != nullptr)
            clearButton->setVisible (false);

        return;
    }

    if (searchField == nullptr)
        return;

    searchField->endEditing();
    searchField->repaint();
}

// Does nothing if no entry is selected or its file no longer exists. A non-null entry also proves
// that list is not null, which the selection call below relies on. The listener is told last, when
// the selection is in place.
void BrowserListComponent::auditionSelected()
{
    auto* entry = getFirstSelectedEntry();

    if (entry == nullptr)
        return;

    const juce::File file (entry->path);

    if (! file.existsAsFile())
        return;

    list->selectItemById ((int) entry->id, true);

    if (listener != nullptr)
        listener->browserSelectionChanged();
}

void BrowserListComponent::showPopupMenu()
{
    const auto selected = list != nullptr ? list->countSelected() : 0;
    juce::PopupMenu menu;

    // Kind 3 gets none of these rows.
    if (kind != 3)
    {
        for (const auto& row : popupRows)
        {
            if (row.command == 0)
            {
                menu.addSeparator();
                continue;
            }

            const auto enabled = row.exactlyOne ? selected == 1 : selected >= row.minimumSelected;
            juce::PopupMenu::Item item (row.text);
            item.itemID = row.command;
            item.isEnabled = enabled;

            // This only displays the key beside the row; it does not make the key work.
            if (shortcutFor != nullptr)
                if (const auto key = shortcutFor (row.command); key.isValid())
                    item.shortcutKeyDescription = key.getTextDescriptionWithIcons();

            menu.addItem (item);
        }
    }

    // The choice arrives through a callback, by which time this component may have been deleted;
    // the SafePointer is then null.
    juce::Component::SafePointer<BrowserListComponent> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                                                [self] (int chosen)
                                                {
                                                    if (self != nullptr)
                                                        self->performPopupCommand (chosen);
                                                });
}

void BrowserListComponent::performPopupCommand (int commandId)
{
    switch (commandId)
    {
        case 2207: setFavorite (1); break;
        case 2208: setFavorite (0); break;
        case 2209: setFavorite (2); break;
        case 2213: auditionSelected(); break;
        case 2215: removeSelectedEntries(); break;
        case 2224: revealSelectedFiles(); break;
        // An id without a case does nothing, and that includes the 0 JUCE uses for a dismissed
        // menu.
        default: break;
    }
}

//==============================================================================
void BrowserListComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (list != nullptr && source == list.get())
    {
        // The code is read once, before handling, because the handler works on the list and the
        // test below must refer to the same event. File drops are left out of the refocusing: they
        // open the chooser, which has just given the focus to one of its own buttons.
        const auto code = list->getLastEvent();
        handleListEvent (code);

        if (code != KelScrollableListCtrl::filesDroppedOnCell && code != KelScrollableListCtrl::filesDroppedOnList)
            focusList();

        return;
    }

    if (searchField != nullptr && source == static_cast<juce::ChangeBroadcaster*> (searchField.get()))
    {
        handleSearchEvent (searchField->getEventCode());
        return;
    }

    focusList();
}

// Expects list to be non-null, as changeListenerCallback() has checked.
void BrowserListComponent::handleListEvent (int code)
{
    switch (code)
    {
        case KelScrollableListCtrl::cellChosen:
        case KelScrollableListCtrl::selectionChanged:
            if (autoAudition)
                auditionSelected();
            break;

        case KelScrollableListCtrl::itemActivated: auditionSelected(); break;

        case KelScrollableListCtrl::droppedCopy:
        case KelScrollableListCtrl::droppedInsert:
        case KelScrollableListCtrl::droppedMove:
            // A drop from another source is refused with a message. Within this list only an
            // insert has an effect; a copy or a move is ignored.
            if (! list->dragSourceIsThisList)
                showDragRefusal (true);
            else if (code == KelScrollableListCtrl::droppedInsert)
                reorderByDrag();
            break;

        case KelScrollableListCtrl::filesDroppedOnCell:
        case KelScrollableListCtrl::filesDroppedOnList: scanDroppedFiles (code); break;

        case KelScrollableListCtrl::contextMenuReleased: showPopupMenu(); break;
        case KelScrollableListCtrl::iconActivated: setFavorite (2); break;
        default: break;
    }
}

void BrowserListComponent::handleSearchEvent (int code)
{
    // The clear button is hidden while the search is being edited. Any other code shows it again,
    // and an entered value also refreshes the list first.
    if (code == ParamEvent::select)
    {
        if (clearButton != nullptr)
            clearButton->setVisible (false);

        return;
    }

    if (code == ParamEvent::valueEntered)
        sortByColumn (0);

    if (clearButton != nullptr)
        clearButton->setVisible (true);

    // The search ends when its editor closes, often because the player clicked into another field
    // (the manager's own search, say): the focus that click gave stays there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == this || isParentOf (focused))
        focusList();
}

void BrowserListComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button != clearButton.get())
        return;

    if (searchField != nullptr)
        searchField->setText ({});

    sortByColumn (0);
    focusList();
}

// Moves the dragged entries next to the drop target: position 1 puts them before it, 2 after it.
// Dragging A in A B C D to position 2 of C first leaves B C D, where C is at index 1, so A goes in
// at 2 and the result is B C A D.
void BrowserListComponent::reorderByDrag()
{
    auto* current = getCurrentEntries();
    const auto position = list->dropArgument;

    if (current == nullptr || ! list->dragEnabled || (position != 1 && position != 2))
        return;

    auto* targetCell = list->getCell (list->dropTargetIndex);
    auto* target = targetCell != nullptr ? findEntry (targetCell->getItem().id) : nullptr;

    if (target == nullptr)
        return;

    juce::Array<BrowserEntry*> dragged;

    // Entries are looked up before any is removed, since findEntry() searches the array that is
    // about to change.
    for (auto index : list->draggedIndices)
        if (auto* cell = list->getCell (index))
            if (auto* entry = findEntry (cell->getItem().id))
                dragged.addIfNotAlreadyThere (entry);

    // A target that is itself being dragged would be gone from the array when its index is looked
    // up below.
    if (dragged.isEmpty() || dragged.contains (target))
        return;

    // Passing false takes the entries out without deleting them, as they are put back below. The
    // target's index is read only afterwards, because removals in front of it shift it.
    for (auto* entry : dragged)
        current->removeObject (entry, false);

    auto insertAt = current->indexOf (target) + (position == 2 ? 1 : 0);

    for (auto* entry : dragged)
        current->insert (insertAt++, entry);

    sortByColumn (0);
}

void BrowserListComponent::scanDroppedFiles (int)
{
    // A copy is sorted, so the list's own array keeps its order. Natural sorting puts "IR 2"
    // before "IR 10".
    auto paths = list->droppedFiles;
    paths.sortNatural();

    // Holding Shift appends the results to the present entries; without it they replace them.
    // Sub-folders are scanned by default when there are no settings.
    if (chooser != nullptr)
        chooser->open (deviceInfo, kind, paths, settings != nullptr ? settings->browserRecurseDirectories : true, shiftHeld());
}

void BrowserListComponent::showDragRefusal (bool associated)
{
    juce::ignoreUnused (associated);
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", refusalText);
}

bool BrowserListComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepting these sources lets the drop reach itemDropped(), which answers with the refusal
    // message and changes nothing.
    return details.sourceComponent != nullptr && acceptedDragDescriptions.contains (details.description.toString());
}

void BrowserListComponent::itemDropped (const SourceDetails&)
{
    showDragRefusal (false);
}

bool BrowserListComponent::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        // With nothing selected the key is reported as unused, so a parent component can still
        // handle it.
        if (list == nullptr || list->countSelected() == 0)
            return false;

        removeSelectedEntries();
        return true;
    }

    if (code == juce::KeyPress::F3Key && key.getModifiers().isShiftDown())
    {
        showSearchEditor (true);
        return true;
    }

    return false;
}
