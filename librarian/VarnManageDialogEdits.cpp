/*
 * Carries out the edits made in the memory list, from the popup menu through to the jobs that talk
 * to the unit. Paste, clear and revert change the slots and their cells directly. Copy, cut,
 * export and sort are first recorded in currentState: startPending resets the record, the caller
 * then fills in the selection, and runPendingOperation checks any drop target and asks about large
 * selections. After that, queryOrApplyPending applies the operation at once or starts a job for
 * slots whose data is not held yet. Questions are answered later, so their callbacks check that
 * the tab is still the same.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/SysExCodec.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "core/KeyShortcutTables.h"
#include "core/MenuCommandRecord.h"
#include "device/BlockRecord.h"
#include "device/CorvaDeviceManager.h"

namespace
{
    constexpr auto on = MenuCommandRecord::enabledFlag;
    constexpr auto separator = MenuCommandRecord::separatorId;
    constexpr auto endOfTable = MenuCommandRecord::endOfTableId;

    // Rows appear in the menu in this order. The last row must carry endOfTable, because
    // buildListPopupMenu has no other stop and would read past the array. A new command also needs
    // a case in that method's isEnabled and in performListCommand.
    constexpr MenuCommandRecord presetsPopup[] = {
        { 2105, "Cut", "", "Varn-Manage", on }, { 2103, "Copy", "", "Varn-Manage", on }, { 2104, "Paste", "", "Varn-Manage", on }, { separator },
        { 2102, "Clear", "", "Varn-Manage", on }, { 2101, "Rename", "", "Varn-Manage", on }, { 2541, "Alphabetize selected", "", "Varn-Manage", on },
        { separator }, { 2107, "Import...", "", "Varn-Manage", on }, { 2108, "Export...", "", "Varn-Manage", on }, { separator },
        { 2106, "Load", "", "Varn-Manage", on }, { separator }, { 2540, "Save All Blocks to Library", "", "Varn-Manage", on }, { separator },
        { 2100, "Select All", "", "Varn-Manage", on }, { separator }, { 2109, "Revert Selected to Saved", "", "Varn-Manage", on }, { separator },
        { 2539, "Reset Amp Blocks", "", "Varn-Manage", on }, { endOfTable }
    };

    // Used for both cab tabs. It offers the scratchpad audition and leaves out the load, block and
    // amp commands, which work on presets.
    constexpr MenuCommandRecord cabsPopup[] = {
        { 2105, "Cut", "", "Varn-Manage", on }, { 2103, "Copy", "", "Varn-Manage", on }, { 2104, "Paste", "", "Varn-Manage", on }, { separator },
        { 2102, "Clear", "", "Varn-Manage", on }, { 2101, "Rename", "", "Varn-Manage", on }, { 2541, "Alphabetize selected", "", "Varn-Manage", on },
        { separator }, { 2107, "Import...", "", "Varn-Manage", on }, { 2108, "Export...", "", "Varn-Manage", on },
        { 2538, "Audition to Scratchpad", "", "Varn-Manage", on }, { separator }, { 2100, "Select All", "", "Varn-Manage", on }, { separator },
        { 2109, "Revert Selected to Saved", "", "Varn-Manage", on }, { endOfTable }
    };

    constexpr const char* programTitle = "Ostra-Edit";
    constexpr const char* ampResetRefused = "The \"Resets Amp Blocks\" operation can not be run.\n\nThere are presets marked for modifications. "
                                            "Please update the modified presets or revert their changes and try again.";
    constexpr const char* blockExportRefused = "The operation can not be run.\n\nThere are presets marked for modifications. Please update "
                                               "the modified presets or revert their changes and try again.";
    constexpr const char* emptyName = "<EMPTY>";
    // The smallest number of items that brings up the waiting time question: 10 items run at once,
    // 11 ask first.
    constexpr int largeOperation = 11;
} // namespace

//==============================================================================
// Selection facts.

bool VarnManageDialog::hasSlot (int index) const
{
    // An index counts only when both the slot array and the visible list have it, so -1 is a valid
    // way to say "no slot".
    return index >= 0 && index < currentState->slots.size() && memoryList != nullptr && memoryList->getCell (index) != nullptr;
}

bool VarnManageDialog::isCellEnabled (int index) const
{
    const auto* cell = memoryList != nullptr ? memoryList->getCell (index) : nullptr;
    return cell != nullptr && cell->hasItem();
}

// Leaves out selected cells that have no slot behind them, so callers can use the result as slot
// indices without testing again.
juce::Array<int> VarnManageDialog::getSelectedSlots() const
{
    juce::Array<int> slots;

    if (memoryList != nullptr)
        for (const auto index : memoryList->getSelectedIndices())
            if (hasSlot (index))
                slots.add (index);

    return slots;
}

// Must come before the caller fills in the selection, since resetPending clears the record of the
// previous operation.
void VarnManageDialog::startPending (int code)
{
    auto& state = *currentState;
    state.resetPending();
    state.pending = 1;
    state.pendingOp = code;
}

//==============================================================================
juce::PopupMenu VarnManageDialog::buildListPopupMenu()
{
    juce::PopupMenu menu;

    // An empty menu is the signal for showListPopupMenu that there is nothing to show on this tab.
    if (memoryList == nullptr || (currentTab != 0 && currentTab != 1 && currentTab != 2))
        return menu;

    const auto selected = memoryList->getSelectedIndices();
    const int sel = selected.size();
    bool contiguous = true;
    bool allEnabled = true;

    for (int i = 0; i < sel; ++i)
    {
        // Each index is compared with the one before it: 3, 4, 5 is contiguous and 3, 5 is not.
        // With nothing selected both flags stay true, so the rules below also test the number
        // selected.
        contiguous = contiguous && (i == 0 || selected[i] == selected[i - 1] + 1);
        allEnabled = allEnabled && isCellEnabled (selected[i]);
    }

    const auto first = sel > 0 ? selected[0] : -1;
    const auto* firstCell = memoryList->getCell (first);
    const bool firstRenamable = firstCell != nullptr && firstCell->renamable;
    const bool cabs = currentTab != 0;
    const int empty = cabs ? countEmptySelectedCabs() : 0;
    const bool clipboardHolds = ! currentState->clipboard.isEmpty();

    // Starts as true so that Load stays disabled when the first selected cell has no slot. A real
    // slot then replaces it with the state of its replaced flag, because Load is offered only for
    // an unreplaced preset.
    bool firstModified = true;

    if (hasSlot (first))
    {
        const juce::ScopedLock sl (currentState->slots.getLock());
        const auto* entry = currentState->slots.getEntry (first);
        firstModified = entry != nullptr && (entry->flags & SlotArray::replaced) != 0;
    }

    // Decides per command from the facts gathered above. An id without a case here is shown but
    // disabled.
    const auto isEnabled = [&] (int id)
    {
        switch (id)
        {
            case cmdSelectAll: return true;
            case cmdRename: return sel == 1 && firstRenamable && (! cabs || empty == 0);
            // Clearing cabs needs at least one slot that is not empty already: with 3 selected, 2
            // empty ones leave Clear enabled and 3 empty ones disable it.
            case cmdClear: return cabs ? sel > empty : sel >= 1;
            case cmdCopy:
            case cmdCut:
            case cmdExport: return sel >= 1 && allEnabled;
            case cmdPaste: return clipboardHolds;
            case cmdLoad: return sel == 1 && ! firstModified;
            case cmdImport: return sel == 1;
            case cmdRevert: return sel >= 1;
            case cmdAuditionToScratchpad: return sel == 1 && empty == 0 && allEnabled;
            case cmdResetAmpBlocks: return sel >= 1;
            case cmdSaveAllBlocks: return sel >= 1 && allEnabled;
            case cmdAlphabetize: return sel >= 2 && contiguous;
            default: return false;
        }
    };

    const MenuCommandRecord* table = cabs ? &cabsPopup[0] : &presetsPopup[0];

    for (const auto* row = table; row->commandId != endOfTable; ++row)
    {
        if (row->commandId == separator)
        {
            menu.addSeparator();
            continue;
        }

        juce::PopupMenu::Item item (row->name);
        item.setID (row->commandId);
        item.setEnabled (isEnabled (row->commandId));
        item.shortcutKeyDescription = KeyShortcutTables::getShortcutText (KeyShortcutTables::librarianListKeys, row->commandId);
        menu.addItem (item);
    }

    return menu;
}

void VarnManageDialog::showListPopupMenu()
{
    // The click that opened the menu may have changed the selection: the status and the focus follow
    // it, and follow the command chosen once the menu has closed.
    const auto afterMenu = [] (VarnManageDialog& dialog, bool handled)
    {
        dialog.updateSelectionText();

        if (handled && dialog.isShowing() && dialog.memoryList != nullptr)
            dialog.memoryList->grabKeyboardFocus();
    };

    const auto menu = buildListPopupMenu();

    // On a tab without a menu the closing steps still run, so that the status text and the focus
    // follow the click.
    if (menu.getNumItems() == 0)
    {
        afterMenu (*this, true);
        return;
    }

    juce::Component::SafePointer<VarnManageDialog> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                                                [self, afterMenu] (int chosen)
                                                {
                                                    // A result of 0 means the menu was dismissed, which
                                                    // counts as handled, so the list gets the keyboard
                                                    // back. The safe pointer covers a dialog deleted
                                                    // while the menu was open.
                                                    if (self != nullptr)
                                                        afterMenu (*self, chosen == 0 || self->performListCommand (chosen));
                                                });
}

// Returns true when the list may take the keyboard focus back afterwards, which is how
// showListPopupMenu uses it. Unknown ids do nothing and also return true.
bool VarnManageDialog::performListCommand (int commandId)
{
    switch (commandId)
    {
        case cmdSelectAll: if (memoryList != nullptr) memoryList->selectAll(); break;
        // The result is inverted: when beginRename reports true the list must not grab the focus,
        // as that would take it away from the rename.
        case cmdRename: return ! beginRename();
        case cmdClear: clearSelection(); break;
        case cmdCopy: copySelection (true); break;
        case cmdPaste: pasteClipboard(); break;
        case cmdCut: copySelection (false); break;
        case cmdLoad: loadSelectedPreset(); break;
        case cmdImport: importFile(); break;
        case cmdExport: exportSelectedItems(); break;
        case cmdRevert: revertChanges (false, true); break;
        case cmdAuditionToScratchpad: auditionSelectionToScratchpad(); break;
        // Both commands share the same checks and job setup, and startPresetJob tells them apart
        // by the id.
        case cmdResetAmpBlocks:
        case cmdSaveAllBlocks: startPresetJob (commandId); break;
        case cmdAlphabetize: alphabetizeSelection(); break;
        default: break;
    }

    return true;
}

void VarnManageDialog::updateSelectionText()
{
    if (memoryList == nullptr || labelStatusBar == nullptr)
        return;

    // An empty selection blanks the status text instead of reporting zero items.
    const auto n = memoryList->countSelected();
    labelStatusBar->setText (n == 0 ? juce::String() : juce::String::formatted (n == 1 ? "%d item selected" : "%d items selected", n),
                             juce::dontSendNotification);
}

//==============================================================================
// The commands.

void VarnManageDialog::copySelection (bool copy)
{
    // The order matters: startPending resets the record first, and the selection is stored into
    // the fresh one. A false argument makes it a cut.
    startPending (copy ? VarnManageListState::opCopy : VarnManageListState::opCut);
    currentState->selection = getSelectedSlots();
    runPendingOperation();
}

void VarnManageDialog::pasteEntry (const SlotArray::Entry& entry, int slot)
{
    // The cell is redrawn only if the slot array accepted the entry, so the list does not show a
    // paste that was refused.
    if (currentState->slots.setEntry (slot, entry))
        showCellContent (slot);
}

// Handles two layouts: one clipboard item onto several selected slots, after a question, or a run
// of items starting at a single selected slot. Other combinations, including an empty clipboard or
// no selection, end in the warning at the bottom.
void VarnManageDialog::pasteClipboard()
{
    auto& state = *currentState;
    const auto count = state.clipboard.size();
    const auto sel = memoryList != nullptr ? memoryList->countSelected() : 0;

    if (count == 1 && sel >= 2)
    {
        // The clipboard and the selection as they are when the player answers.
        confirm (promptText (60, "Are you sure you want to paste the single clipboard item to each of the selected items?"),
                 [this, tab = currentTab]
                 {
                     // A tab change while the question was open would aim the paste at another
                     // list, so the answer is then ignored.
                     if (currentTab != tab)
                         return;

                     for (const auto slot : getSelectedSlots())
                         if (! currentState->clipboard.isEmpty())
                             pasteEntry (*currentState->clipboard.getFirst(), slot);
                 });

        return;
    }

    if (count >= 1 && sel == 1)
    {
        const auto start = memoryList->getFirstSelected();

        if (! hasSlot (start))
            return;

        // Checked before anything is written, so a paste that does not fit changes nothing. With
        // 128 slots, 4 items fit from index 124 (124 + 4 = 128) but are refused from 125.
        if (start + count > state.slots.size())
        {
            warn (titleText, promptText (58, "Unable to complete the paste operation.\nThe number of items in the clipboard is greater than "
                                             "the available target items."));
            return;
        }

        // Item k belongs to slot start + k. If a slot is skipped its item is skipped too, and the
        // later items keep their places.
        for (int k = 0; k < count; ++k)
            if (hasSlot (start + k))
                pasteEntry (*state.clipboard[k], start + k);

        return;
    }

    warn (titleText, promptText (59, "Please select only one item as the start of the Paste operation and try again."));
}

void VarnManageDialog::clearSelection()
{
    const bool cabs = currentTab == 1 || currentTab == 2;

    for (const auto slot : getSelectedSlots())
    {
        // Cab slots that are already empty are passed over, so they are not cleared a second time.
        if (cabs && isEmptyCabSlot (slot))
            continue;

        currentState->slots.clearEntry (slot);
        showCellEmptied (slot);
    }
}

void VarnManageDialog::exportSelectedItems()
{
    auto& state = *currentState;

    // Refused while edits are pending, because the loop below throws away the data held for the
    // selected slots.
    if (state.slots.hasMarkedSlots())
    {
        warn (titleText, promptText (69, "There are unsaved modifications pending.\nAll modifications must be saved before exporting presets or cabs."));
        return;
    }

    startPending (VarnManageListState::opExport);

    for (const auto slot : getSelectedSlots())
    {
        state.selection.add (slot);

        // An export always writes what the unit holds now: the slot is read again.
        const juce::ScopedLock sl (state.slots.getLock());

        // Emptying the data is what makes queryOrApplyPending put the slot on its query list; a
        // slot that still held data would be exported without a new read.
        if (auto* entry = state.slots.getEntry (slot))
            entry->data.reset();
    }

    runPendingOperation();
}

void VarnManageDialog::revertChanges (bool all, bool confirmFirst)
{
    // Reverting just the selection never asks, so confirmFirst matters only when all is true.
    if (! all)
    {
        revertCells (memoryList != nullptr ? memoryList->getSelectedIndices() : juce::Array<int>());
        return;
    }

    if (! currentState->slots.hasMarkedSlots())
        return;

    const auto revertAll = [this]
    {
        // The cells are collected when the revert really runs, so the list is taken as it stands
        // after the answer.
        juce::Array<int> cells;

        for (int i = 0; memoryList != nullptr && i < memoryList->getNumCells(); ++i)
            cells.add (i);

        revertCells (cells);
    };

    if (confirmFirst)
        confirm (promptText (64, "Are you sure you want to undo all unsaved changes?"), [this, revertAll, tab = currentTab]
                 {
                     if (currentTab == tab)
                         revertAll(); });
    else
        revertAll();
}

// Resets each slot's entry and then takes the name and colour back from state.rows. Indices
// without a row or an entry are skipped.
void VarnManageDialog::revertCells (const juce::Array<int>& cells)
{
    auto& state = *currentState;

    for (const auto s : cells)
    {
        const auto* row = state.rows[s];
        auto* entry = state.slots.getEntry (s);

        if (row == nullptr || entry == nullptr)
            continue;

        {
            const juce::ScopedLock sl (state.slots.getLock());
            entry->reset();
            entry->name = row->nameText;
            entry->attrFlag = row->hasColour ? 1 : 0;
            // A row without a colour stores 0 here, and attrFlag is what tells it apart from a
            // real colour value.
            entry->attrValue = row->hasColour ? row->colour.getARGB() : 0;
        }

        const bool typeA0 = state.slots.isCabTypeA0 (s);

        updateCell (s, [entry, typeA0] (PickerItem& item)
        {
            item.nameText = entry->name;
            item.hasColour = entry->attrFlag != 0;
            item.colour = juce::Colour (entry->attrValue);
            item.extraFlag = typeA0;
        });

        setCellDisplayMode (s, modeUntouched);
    }
}

void VarnManageDialog::auditionSelectionToScratchpad()
{
    const auto selected = memoryList != nullptr ? memoryList->getSelectedIndices() : juce::Array<int>();

    if (selected.size() != 1 || ! hasSlot (selected[0]))
        return;

    const auto slot = selected[0];
    startPending (VarnManageListState::opAuditionCab);
    currentState->selection.add (slot);

    // Cab data that is already held can be auditioned straight away. Otherwise the recorded
    // operation goes the usual way, which reads the slot from the unit first.
    const auto* entry = currentState->slots.getEntry (slot);

    if (entry != nullptr && ! entry->data.isEmpty())
        auditionSelectedCab();
    else
        runPendingOperation();
}

void VarnManageDialog::alphabetizeSelection()
{
    startPending (VarnManageListState::opSortByName);
    currentState->selection = getSelectedSlots();
    runPendingOperation();
}

// Starts one job over the selected presets for either the amp reset or the block export. The job
// is created before any slot is marked, so an early return leaves no marks behind.
void VarnManageDialog::startPresetJob (int commandId)
{
    auto& state = *currentState;

    if (currentTab != 0 || memoryList == nullptr)
        return;

    // This test has to come before the loop below, which sets ampReset marks of its own.
    if (state.slots.hasMarkedSlots())
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, programTitle,
                                                     commandId == cmdResetAmpBlocks ? ampResetRefused : blockExportRefused);
        return;
    }

    const auto selected = memoryList->getSelectedIndices();

    if (selected.isEmpty() || thread != nullptr)
        return;

    // Refreshed first because the job is created from this device information.
    if (deviceManager != nullptr)
        deviceInfo = deviceManager->getDeviceInformation();

    auto job = createThread (deviceInfo);

    if (job == nullptr)
        return;

    job->clearJobItems();

    for (const auto index : selected)
    {
        if (commandId == cmdResetAmpBlocks)
        {
            const juce::ScopedLock sl (state.slots.getLock());

            // The mark is added to the flags and is taken off again by clearAmpResetMarks.
            if (auto* entry = state.slots.getEntry (index))
                entry->flags |= SlotArray::ampReset;
        }

        const auto* cell = memoryList->getCell (index);
        // Each job item pairs a slot index with an item id. A cell without a slot passes -1 as its
        // index, and an index without a cell uses the index itself as the id.
        job->addJobItem (hasSlot (index) ? index : -1, cell != nullptr ? cell->getItem().id : index);
    }

    // Saving blocks takes the first branch. An amp reset uses jobModel if the device manager
    // reports soft reset support, and jobUpdateAmpChannels if it does not or if there is no device
    // manager.
    const auto code = commandId == cmdSaveAllBlocks ? VarnManageThread::jobExportBlocks
                    : deviceManager != nullptr && deviceManager->supportsAmpSoftReset() ? VarnManageThread::jobModel
                                                                                        : VarnManageThread::jobUpdateAmpChannels;
    startJob (std::move (job), code);
}

//==============================================================================
// The pending operation.

void VarnManageDialog::confirmLargeOperation (int count, std::function<void()> onGoAhead)
{
    // Runs the action immediately for small counts, without a configuration or with the prompt
    // switched off. Otherwise onGoAhead is handed to the question, so code after this call must
    // not assume that the action has run.
    if (count < largeOperation || configuration == nullptr || ! configuration->promptManagerWaitTime)
    {
        onGoAhead();
        return;
    }

    confirm (promptText (63, "Large Manage operations increase waiting times.\n\nDo you wish to continue?"), std::move (onGoAhead));
}

void VarnManageDialog::runPendingOperation()
{
    auto& state = *currentState;

    // Nothing has been set up by startPending or a drop, so there is nothing to run.
    if (state.pending == 0)
        return;

    const auto n = state.selection.size();
    const auto target = state.dropTarget;

    // A target of -1 means the operation is not a drop, and the three target checks are skipped.
    if (target != -1 && n >= 1)
    {
        // The whole block must fit in the list: with 128 slots, 4 items dropped at 126 would need
        // 130 and are refused.
        if (target < 0 || target + n > state.slots.size())
        {
            warn (titleText, promptText (53, "Unable to complete the drop operation.\nThe number of dragged items is greater than the "
                                             "available target items."));
            return;
        }

        for (int i = target; i < target + n; ++i)
        {
            // Only a swap is refused for overlapping. Dragging 5 and 6 onto 6 makes the targets 6
            // and 7, and 6 would be both source and target.
            if (state.pendingOp == VarnManageListState::opSwap && state.selection.contains (i))
            {
                warn (titleText, promptText (54, "Unable to complete the drop operation.\nThe target overlaps with one or more dragged items."));
                return;
            }
        }

        for (int i = target; i < target + n; ++i)
        {
            if (! isCellEnabled (i))
            {
                warn (titleText, promptText (55, "Unable to complete the drop operation.\nThe target contains one or more items that can "
                                                 "not be queried."));
                return;
            }
        }
    }

    // Cancel leaves the operation set up but not applied, as the refusals above do.
    confirmLargeOperation (n, [this, tab = currentTab, pendingOp = state.pendingOp]
                           {
                               // The answer may come after the tab or the pending operation has
                               // changed, so both are compared with what they were when the
                               // question was asked.
                               if (currentTab == tab && currentState->pending != 0 && currentState->pendingOp == pendingOp)
                                   queryOrApplyPending(); });
}

// Collects the slots whose contents are needed but not held yet, then either applies the operation
// or starts a job to read them.
void VarnManageDialog::queryOrApplyPending()
{
    auto& state = *currentState;
    const auto n = state.selection.size();
    const auto target = state.dropTarget;

    if (n > 0)
    {
        const auto addQuery = [this, &state] (int slot)
        {
            // Skips slots out of range, slots already listed, which happens when selection and
            // target overlap, and empty cab slots, which have nothing to read.
            if (slot < 0 || slot >= state.slots.size() || state.queryList.contains (slot) || isEmptyCabSlot (slot))
                return;

            const juce::ScopedLock sl (state.slots.getLock());
            const auto* entry = state.slots.getEntry (slot);

            // Missing data alone is not enough: a slot marked cleared is known to be empty and is
            // not read from the unit, as that would bring back its old contents.
            if (entry == nullptr || ((entry->flags & SlotArray::cleared) == 0 && entry->data.isEmpty()))
                state.queryList.add (slot);
        };

        for (const auto slot : state.selection)
            addQuery (slot);

        // A drop also needs the contents of the slots it lands on, so the n slots from the target
        // onwards are checked in the same way.
        if (target != -1)
            for (int slot = target; slot < target + n; ++slot)
                addQuery (slot);
    }

    if (state.queryList.isEmpty())
        applyPendingOperation();
    else
        startQueryJob();
}

// Tries the cheapest evidence first: the name shown in the cell, then the cleared flag, then the
// image itself. It returns false on other tabs and for indices out of range, so callers may pass
// -1.
bool VarnManageDialog::isEmptyCabSlot (int slot) const
{
    const auto& state = *currentState;

    if ((currentTab != 1 && currentTab != 2) || slot < 0 || slot >= state.slots.size())
        return false;

    // The name in the list settles it even when the slot's data has not been read.
    if (const auto* cell = memoryList != nullptr ? memoryList->getCell (slot) : nullptr)
        if (cell->getItem().nameText.trim() == emptyName)
            return true;

    juce::MemoryBlock image;

    {
        const juce::ScopedLock sl (state.slots.getLock());
        const auto* entry = state.slots.getEntry (slot);

        if (entry == nullptr)
            return false;

        if ((entry->flags & SlotArray::cleared) != 0)
            return true;

        // A slot holds the decoded image; data that is still the unit's messages is decoded first.
        if (! CabIRProcessor::parseIrFile (entry->data.getData(), entry->data.getSize(), image))
            image = entry->data;
    }

    // Works on the local copy after the lock is released. An image whose first two bytes are both
    // 0xFF counts as empty, without looking for a name.
    if (image.getSize() >= 2 && static_cast<const uint8_t*> (image.getData())[0] == 0xFF && static_cast<const uint8_t*> (image.getData())[1] == 0xFF)
        return true;

    juce::String name;

    // With fewer than 32 bytes or no usable name the slot is not called empty. This is also the
    // answer for a slot that has not been read, so queryOrApplyPending still asks the unit for it.
    if (image.getSize() < 32 || ! CabIRProcessor::trimName (static_cast<const uint8_t*> (image.getData()), name))
        return false;

    return name == emptyName;
}

int VarnManageDialog::countEmptySelectedCabs() const
{
    int count = 0;

    if (memoryList != nullptr)
        for (const auto index : memoryList->getSelectedIndices())
            if (isEmptyCabSlot (hasSlot (index) ? index : -1))
                ++count;

    return count;
}

//==============================================================================
// The ends of the block jobs.

void VarnManageDialog::takeExportedBlocks (VarnManageThread& job)
{
    // This is a reference to the job's own list, so the records must be handed over before the
    // clear below. The list is emptied even if the host has set no library action.
    auto& records = job.getExportedBlocks();

    // The records join the library here, on the message thread, where the library's pages use it.
    if (hostActions.storeInBlockLibrary)
        hostActions.storeInBlockLibrary (records);

    records.clear();
}

void VarnManageDialog::clearAmpResetMarks()
{
    // The mark only shows which presets a reset job works on: a preset it did not finish keeps no
    // mark that SAVE or the export refusal would take for a pending edit (the job said which failed).
    auto& state = *currentState;

    for (int i = 0; i < state.slots.size(); ++i)
    {
        uint32_t slotFlags = 0;

        {
            const juce::ScopedLock sl (state.slots.getLock());
            auto* entry = state.slots.getEntry (i);

            // Slots without the mark are left alone, so cells that no reset job touched keep their
            // display.
            if (entry == nullptr || (entry->flags & SlotArray::ampReset) == 0)
                continue;

            entry->flags &= ~(uint32_t) SlotArray::ampReset;
            // The remaining flags are copied out so that the cell can be updated after the lock is
            // released.
            slotFlags = entry->flags;
        }

        // A cell goes back to untouched only if no other flag is left: a slot that is also marked
        // replaced loses just the reset mark and still shows as changed.
        if (slotFlags == 0)
            setCellDisplayMode (i, modeUntouched);
    }
}
