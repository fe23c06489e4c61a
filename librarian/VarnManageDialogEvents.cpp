/*
 * Turns the mouse, keyboard and drop events of the slot list into changes of currentState and of
 * the cells shown. Browser entries and desktop files both end in importEntryToSlot(), one call for
 * each slot. Drops inside the list and renames are instead written into currentState as a pending
 * operation, which runPendingOperation() then starts. That needs a fixed order: resetPending()
 * first, then the selection, target or query list, then the run. Slot entries are read and written
 * here under the lock of currentState->slots.
 */
#include "librarian/VarnManageDialog.h"

#include "core/DataFiles.h"
#include "device/CorvaDeviceManager.h"
#include "librarian/MoxBrowserList.h"
#include "librarian/VarnImportCheck.h"

namespace
{
    constexpr const char* dropTooLarge = "Unable to complete the drop operation.\nThe number of dragged items is greater than the available "
                                         "target items.";
    constexpr const char* cabRenameRefused = "Unable to rename User Cab.\nThe cabinet data is either EMPTY or has been marked for deletion.";

    /** The entry kind a file dropped from the desktop gets on each tab. */
    constexpr int32_t droppedFileTypes[] = { BrowserEntry::preset, BrowserEntry::userCabSysEx, BrowserEntry::deepResSysEx,
                                             BrowserEntry::profile };
} // namespace

//==============================================================================
bool VarnManageDialog::handleMemoryListEvent()
{
    if (memoryList == nullptr)
        return false;

    // Stays true when the list should take the keyboard focus back after the event.
    bool handled = true;

    switch (memoryList->getLastEvent())
    {
        case KelScrollableListCtrl::itemActivated: loadSelectedPreset(); break;
        case KelScrollableListCtrl::droppedCopy:
        case KelScrollableListCtrl::droppedInsert:
        case KelScrollableListCtrl::droppedMove: handleListDrop (memoryList->getLastEvent()); break;
        case KelScrollableListCtrl::filesDroppedOnCell: importDroppedFiles(); break;
        // beginRename() returns true when a rename may go ahead, so the result is inverted: the
        // focus then stays away from the list, which would otherwise take it from the open editor.
        // A refused rename gives the focus back.
        case KelScrollableListCtrl::renameRequested: handled = ! beginRename(); break;
        case KelScrollableListCtrl::itemRenamed: commitRename(); break;
        case KelScrollableListCtrl::contextMenuReleased:
            // The menu answers later; its answer updates the status and the focus.
            showListPopupMenu();
            return true;
        default: break;
    }

    updateSelectionText();

    if (handled && isShowing())
        memoryList->grabKeyboardFocus();

    return handled;
}

bool VarnManageDialog::handleEditKey (const juce::KeyPress& key)
{
    if (memoryList == nullptr)
        return false;

    // The count decides which keys apply. A key whose condition fails falls through to the final
    // return false, so the caller can still pass it on.
    const auto n = memoryList->countSelected();
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    // Letters are compared in upper case, so 'c' and 'C' both copy.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    // In JUCE this is Cmd on macOS and Ctrl on the other desktop systems.
    const bool command = mods.isCommandDown();

    if (code == juce::KeyPress::F2Key && n == 1)
    {
        beginRename();
        return true;
    }

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && n >= 1)
    {
        clearSelection();
        return true;
    }

    // F2 and the delete keys work without the command key and are dealt with above; the letters
    // below need it.
    if (! command)
        return false;

    if (letter == 'C' && n >= 1)
        copySelection (true);
    else if (letter == 'X' && n >= 1)
        copySelection (false);
    else if (letter == 'V' && ! currentState->clipboard.isEmpty())
        pasteClipboard();
    else if (letter == 'E' && n >= 1)
        exportSelectedItems();
    else if (letter == 'I' && n == 1)
        importFile();
    else if (letter == 'Z')
        revertChanges (mods.isShiftDown(), true);
    else
        return false;

    return true;
}

//==============================================================================
void VarnManageDialog::loadSelectedPreset()
{
    // Loading is for tab 0 and a single selected cell; with none or several selected, nothing is
    // sent.
    if (currentTab != 0 || memoryList == nullptr || memoryList->countSelected() != 1)
        return;

    const auto slot = memoryList->getFirstSelected();
    const auto* cell = memoryList->getCell (slot);

    if (cell == nullptr || ! hasSlot (slot))
        return;

    {
        // The lock covers just the look at the flags and is released before the device manager is
        // called.
        const juce::ScopedLock sl (currentState->slots.getLock());
        const auto* entry = currentState->slots.getEntry (slot);

        // A slot whose content was replaced in the window is not what the unit would load.
        if (entry != nullptr && (entry->flags & SlotArray::replaced) != 0)
            return;
    }

    // The unit is asked by the cell's item id, not by the slot index.
    const auto id = cell->getItem().id;

    if (deviceManager != nullptr)
        deviceManager->requestChangePreset (id, true);

    memoryList->selectItemById (id, false);
    selectBrowserEntries (0);
}

void VarnManageDialog::handleListDrop (int eventCode)
{
    auto& state = *currentState;
    state.resetPending();

    if (memoryList == nullptr)
        return;

    // Negative when the drop did not land on a cell; both branches below then leave the slots
    // alone.
    const auto target = memoryList->dropTargetIndex;

    if (! memoryList->dragSourceIsThisList)
    {
        juce::Array<const BrowserEntry*> dragged;

        if (target < 0 || ! getDraggedBrowserEntries (memoryList->dragSource.getComponent(), dragged))
            return;

        // Refuses the whole drop before any slot is touched. With 10 slots and target 8, two
        // entries fill slots 8 and 9, while three give 11 > 10 and are refused.
        if (target + dragged.size() > state.slots.size())
        {
            warn (titleText, promptText (53, dropTooLarge));
            return;
        }

        // Resets the selection, so that the loop can build it anew from the slots that were really
        // filled.
        memoryList->setSelected (-1, false, false, true);

        // Entry i goes to slot target + i. A refused entry leaves its slot unselected and the loop
        // goes on, so later entries keep their places.
        for (int i = 0; i < dragged.size(); ++i)
            if (importEntryToSlot (dragged[i], target + i) && memoryList->getCell (target + i) != nullptr)
                memoryList->setSelected (target + i, true, false, false);

        return;
    }

    if (target < 0)
        return;

    state.selection = memoryList->draggedIndices;
    state.dropTarget = target;

    // Finds a drop that would change nothing: each slot from the target on is already in the
    // selection. Slots 4, 5, 6 dropped on 4 match and are ignored; dropped on 5 they need slot 7,
    // so the drop goes ahead. An empty selection counts as a match too.
    bool ontoItself = true;

    for (int i = 0; i < state.selection.size(); ++i)
        ontoItself = ontoItself && state.selection.contains (target + i);

    if (ontoItself)
    {
        // Takes back the selection and target just stored, so no half-built operation stays
        // behind.
        state.resetPending();
        return;
    }

    state.pending = 1;
    // A plain move swaps the slots, whereas an insert is the one that moves them. The operation
    // must be set before the run below reads the state.
    state.pendingOp = eventCode == KelScrollableListCtrl::droppedCopy     ? VarnManageListState::opDropCopy
                    : eventCode == KelScrollableListCtrl::droppedInsert ? VarnManageListState::opDropMove
                                                                        : VarnManageListState::opSwap;
    runPendingOperation();
}

// Collects the entries selected in the browser pane, not merely the cell under the mouse. The
// array holds plain pointers, so they are to be used at once and not kept. Returns false when the
// drag came from elsewhere; true may still come with an empty array.
bool VarnManageDialog::getDraggedBrowserEntries (juce::Component* dragSource, juce::Array<const BrowserEntry*>& entries)
{
    // A drag source that has been deleted arrives as null; the cast then gives null and the drop
    // is ignored.
    auto* cell = dynamic_cast<ScrollableListCell*> (dragSource);
    auto* paneList = browserList != nullptr ? browserList->getList() : nullptr;

    if (cell == nullptr || paneList == nullptr || cell->findParentComponentOfClass<KelScrollableListCtrl>() != paneList)
        return false;

    for (const auto index : paneList->getSelectedIndices())
        if (const auto* selected = paneList->getCell (index))
            if (const auto* entry = browserList->findEntry (selected->getItem().id))
                entries.add (entry);

    return true;
}

void VarnManageDialog::importDroppedFiles()
{
    if (memoryList == nullptr)
        return;

    const auto target = memoryList->dropTargetIndex;

    if (target < 0 || memoryList->getCell (target) == nullptr)
        return;

    // Sorts a copy by path so the slot order does not depend on the order in which the desktop
    // listed the files: b.syx and a.syx dropped on slot 3 put a.syx in 3 and b.syx in 4. The sort
    // respects case, so B.syx comes before a.syx.
    auto paths = memoryList->droppedFiles;
    paths.sort (false);

    if (target + paths.size() > currentState->slots.size())
    {
        warn (titleText, promptText (53, dropTooLarge));
        return;
    }

    // Every file is read and checked before any slot changes: a drop is imported whole or not at all.
    juce::OwnedArray<BrowserEntry> entries;

    for (const auto& path : paths)
    {
        // The array owns the entry from here on, so the early returns below free everything read
        // so far.
        auto* entry = entries.add (new BrowserEntry());
        entry->path = path;
        // The clamp keeps the index inside the four-element table.
        entry->type = droppedFileTypes[juce::jlimit (0, 3, currentTab)];

        // juce::File expects an absolute path; any other path becomes an empty File, for which no
        // read is tried.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        const auto read = file == juce::File() ? DataFileRead() : readDataFile (file, VarnImportCheck::maxImportBytes + 1, entry->data);

        if (! read.wasRead())
        {
            // The message is picked by the word "larger" in the reason text, so a change to that
            // wording in the reader also changes what the user is told.
            const auto message = VarnImportCheck::getMessage (read.reason.contains ("larger") ? VarnImportCheck::refusedTooLarge
                                                                                              : VarnImportCheck::refusedUnsupported,
                                                              currentTab);
            warn (titleText, promptText (message.stringId, message.text));
            return;
        }

        // checkImportFile() has already shown its warning when it returns false.
        if (! checkImportFile (path, entry->data, paths.size() > 1))
            return;
    }

    importEntries (entries, target);
}

// The caller must have checked memoryList and that firstSlot plus the number of entries fits the
// slots.
void VarnManageDialog::importEntries (const juce::OwnedArray<BrowserEntry>& entries, int firstSlot)
{
    memoryList->setSelected (-1, false, false, true);

    for (int i = 0; i < entries.size(); ++i)
        if (importEntryToSlot (entries[i], firstSlot + i))
            memoryList->setSelected (firstSlot + i, true, false, false);
}

// Returns false when there is not exactly one selected cell or the cab slot is empty. True does
// not promise an open editor: a cell that is not renamable, or whose editor is already open, is
// left as it is.
bool VarnManageDialog::beginRename()
{
    if (memoryList == nullptr || memoryList->countSelected() != 1)
        return false;

    const auto slot = memoryList->getFirstSelected();

    if ((currentTab == 1 || currentTab == 2) && isEmptyCabSlot (slot))
    {
        warn (titleText, promptText (61, cabRenameRefused));
        return false;
    }

    auto* cell = memoryList->getCell (slot);

    if (cell != nullptr && cell->renamable && ! cell->isRenameEditorOpen())
    {
        cell->showRenameEditor();
        cell->repaint();
    }

    return true;
}

void VarnManageDialog::commitRename()
{
    auto& state = *currentState;

    if (memoryList == nullptr || memoryList->countSelected() != 1)
        return;

    const auto slot = memoryList->getFirstSelected();
    // The cell already shows the new name at this point; it is the source from which the slot
    // entry is updated.
    const auto* cell = memoryList->getCell (slot);

    if (cell == nullptr)
        return;

    // Declared outside the locked block because the decision to query the slot is made after the
    // lock is released.
    bool holdsData = false;

    {
        const juce::ScopedLock sl (state.slots.getLock());

        if (auto* entry = state.slots.getEntry (slot))
        {
            // Added to the flags, not assigned, so a slot already marked as replaced or cleared
            // keeps that mark.
            entry->flags |= SlotArray::renamed;
            entry->name = cell->getItem().nameText;
            // A cleared slot counts as holding data: its emptiness is intended, and reading the
            // unit would bring the old content back.
            holdsData = ! entry->data.isEmpty() || (entry->flags & SlotArray::cleared) != 0;
        }
    }

    setCellDisplayMode (slot, modePending);

    // The new name goes out with the slot's data on SAVE: the data is read now when the window lacks it.
    state.resetPending();
    state.pending = 1;

    // Slots that already hold data, empty cabs and indices past the slot array are not queried;
    // the operation then runs with an empty query list.
    if (! holdsData && ! isEmptyCabSlot (slot) && slot < state.slots.size())
        state.queryList.add (slot);

    runPendingOperation();
}
