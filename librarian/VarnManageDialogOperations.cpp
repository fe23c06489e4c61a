/*
 * Carries out the list operations of the dialog on the slots of the current tab: copy, cut, drop,
 * swap, sort, audition and export. applyPendingOperation picks the operation from the state's
 * pendingOp, and the handlers share that state's selection, dropTarget, clipboard and dragBuffer.
 * Changes go into the slot entries first, and the cells are then brought into line through
 * updateCell and marked as pending. Export runs in two halves: exportSelection takes copies of the
 * data and opens a chooser, and writeExport makes the files once a place is chosen.
 */
#include "librarian/VarnManageDialog.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/NameUtilities.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"

#include <algorithm>

namespace
{
    constexpr const char* dropTooLarge = "Unable to complete the drop operation.\nThe number of dragged items is greater than the available target items.";
    constexpr const char* exportTitle = "Export Preset";
    constexpr const char* exportWildcard = "*.syx";
    constexpr const char* programTitle = "Ostra-Edit";
    constexpr const char* exportComplete = "Export complete.";
    constexpr const char* emptyName = "<EMPTY>";

    // Builds an independent entry field by field, so clearing or overwriting the slot afterwards
    // cannot change the copy. The cut, move and sort code relies on this.
    std::unique_ptr<SlotArray::Entry> copyOf (const SlotArray::Entry& entry)
    {
        auto copy = std::make_unique<SlotArray::Entry>();
        copy->flags = entry.flags;
        copy->name = entry.name;
        copy->attrFlag = entry.attrFlag;
        copy->attrValue = entry.attrValue;
        copy->data = entry.data;
        return copy;
    }
} // namespace

//==============================================================================
// The cells.

void VarnManageDialog::updateCell (int index, const std::function<void (PickerItem&)>& change)
{
    // A missing list or cell is skipped quietly, so callers may pass any index without checking.
    // The change is made on a copy of the item, which is then set back and repainted.
    auto* cell = memoryList != nullptr ? memoryList->getCell (index) : nullptr;

    if (cell == nullptr)
        return;

    auto item = cell->getItem();
    change (item);
    cell->setItem (item);
    cell->repaint();
}

// Recolours the number for the mode and raises the item's flag for modePending alone. Callers that
// alter the name must do so first, because the name colour is chosen from the text the cell holds
// at this moment.
void VarnManageDialog::setCellDisplayMode (int cellIndex, int mode)
{
    const auto numbers = mode == modePending   ? juce::Colour (pendingNumberColour)
                       : mode == modeWritten   ? juce::Colour (writtenNumberColour)
                                               : juce::Colour (numberColour);
    const auto names = entryNameColour;

    updateCell (cellIndex, [&] (PickerItem& item)
    {
        item.hasNumberColour = true;
        item.numberColour = numbers;
        item.flag = mode == modePending;
        item.hasNameColour = true;
        // The name is trimmed before the comparison, so padding around the empty marker does not
        // give it the ordinary name colour.
        item.nameColour = item.nameText.trim() == emptyName ? juce::Colour (emptyNameColour) : juce::Colour (names);
    });
}

// Touches the cell only; the callers clear the slot entry themselves. The name is replaced before
// the display mode is set, so the cell gets the colour for empty names.
void VarnManageDialog::showCellEmptied (int index)
{
    updateCell (index, [] (PickerItem& item)
    {
        item.nameText = emptyName;
        item.hasColour = false;
        item.colour = {};
        item.extraFlag = false;
    });

    setCellDisplayMode (index, modePending);
}

// Rebuilds the cell from the slot entry, so the entry must already hold its new content. The cell
// always ends up marked as pending, and an index without an entry leaves it as it was.
void VarnManageDialog::showCellContent (int index)
{
    const auto* entry = currentState->slots.getEntry (index);

    if (entry == nullptr)
        return;

    const bool typeA0 = currentState->slots.isCabTypeA0 (index);

    updateCell (index, [entry, typeA0] (PickerItem& item)
    {
        item.nameText = entry->name;
        item.hasColour = entry->attrFlag != 0;
        item.colour = juce::Colour (entry->attrValue);
        item.extraFlag = typeA0;
    });

    setCellDisplayMode (index, modePending);
}

//==============================================================================
void VarnManageDialog::applyPendingOperation()
{
    auto& state = *currentState;

    if (state.pending == 0)
        return;

    const auto deselectAll = [this]
    {
        if (memoryList != nullptr)
            memoryList->setSelected (-1, false, false, true);
    };

    // The pending count is left standing during the switch, because copyToClipboard and applyDrop
    // return at once when it is 0. Clearing it beforehand would turn copy, cut and both drops into
    // no-ops.
    switch (state.pendingOp)
    {
        case VarnManageListState::opNone:
            return;

        case VarnManageListState::opCopy: copyToClipboard (true); break;
        case VarnManageListState::opCut: copyToClipboard (false); break;
        // After a drop or a swap the selection is dropped as well, whereas copy, cut, export,
        // audition and sort leave it in place.
        case VarnManageListState::opDropCopy: applyDrop (true); deselectAll(); break;
        case VarnManageListState::opDropMove: applyDrop (false); deselectAll(); break;
        case VarnManageListState::opSwap: swapSelection(); deselectAll(); break;
        case VarnManageListState::opExport: exportSelection(); break;
        case VarnManageListState::opAuditionCab: auditionSelectedCab(); break;
        case VarnManageListState::opSortByName: sortSelectionByName(); break;

        default:
            deselectAll();
            return;
    }

    state.pending = 0;
}

// Replaces the clipboard with copies of the selected entries, in selection order; indices without
// an entry are passed over. With keepSources false, each slot is cleared as soon as its copy has
// been taken, which makes this a cut.
void VarnManageDialog::copyToClipboard (bool keepSources)
{
    auto& state = *currentState;

    if (state.pending == 0)
        return;

    state.clipboard.clear();

    for (const auto index : state.selection)
    {
        const auto* entry = state.slots.getEntry (index);

        if (entry == nullptr)
            continue;

        // release() ends the unique_ptr's hold, and the clipboard keeps the copy from here. It has
        // to be added before the slot is cleared below, or there would be nothing left to keep.
        state.clipboard.add (copyOf (*entry).release());

        if (! keepSources)
        {
            state.slots.clearEntry (index);
            showCellEmptied (index);
        }
    }

    state.pending = 0;
}

// Works in three passes: copy the sources, clear them if this is a move, then write the copies
// from dropTarget onwards. The copies lie side by side, so selection 2 and 5 dropped on 10 fills
// slots 10 and 11.
void VarnManageDialog::applyDrop (bool keepSources)
{
    auto& state = *currentState;

    if (state.pending == 0)
        return;

    // Reset before the range check, so a refused drop does not stay pending.
    state.pending = 0;
    state.dragBuffer.clear();

    for (const auto index : state.selection)
        if (const auto* entry = state.slots.getEntry (index))
            state.dragBuffer.add (copyOf (*entry).release());

    // Checked before any source is touched: a drop that does not fit changes nothing.
    if (state.dropTarget < 0 || state.dropTarget + state.dragBuffer.size() > state.slots.size())
    {
        warn (titleText, promptText (53, dropTooLarge));
        return;
    }

    // The sources are cleared before the targets are written because the two ranges may overlap.
    // Moving slots 2 and 3 to target 3 clears 2 and 3, then fills 3 and 4; in the opposite order,
    // slot 3 would lose what it had just received.
    if (! keepSources)
        for (const auto index : state.selection)
            if (state.slots.getEntry (index) != nullptr)
            {
                state.slots.clearEntry (index);
                showCellEmptied (index);
            }

    for (int i = 0; i < state.dragBuffer.size(); ++i)
        if (state.slots.setEntry (state.dropTarget + i, *state.dragBuffer[i]))
            showCellContent (state.dropTarget + i);
}

// Pairs the i-th selected slot with slot dropTarget + i, so selection 2 and 5 with target 10 swaps
// 2 with 10 and 5 with 11. A pair is skipped when either entry is missing or both indices are the
// same, and the other pairs still go ahead.
void VarnManageDialog::swapSelection()
{
    auto& state = *currentState;

    for (int i = 0; i < state.selection.size(); ++i)
    {
        const auto a = state.selection[i];
        const auto b = state.dropTarget + i;
        auto* first = state.slots.getEntry (a);
        auto* second = state.slots.getEntry (b);

        if (first == nullptr || second == nullptr || a == b)
            continue;

        {
            const juce::ScopedLock sl (state.slots.getLock());
            std::swap (first->flags, second->flags);
            std::swap (first->name, second->name);
            std::swap (first->attrFlag, second->attrFlag);
            std::swap (first->attrValue, second->attrValue);
            first->data.swapWith (second->data);

            // The flags have travelled with the content by now. An entry that arrives as cleared
            // keeps just that state, and the others are marked as replaced.
            for (auto* entry : { first, second })
                if ((entry->flags & SlotArray::cleared) == 0)
                    entry->flags |= SlotArray::replaced;
        }

        // The cells exchange their names and colour tags and keep their numbers.
        auto* cellA = memoryList != nullptr ? memoryList->getCell (a) : nullptr;
        auto* cellB = memoryList != nullptr ? memoryList->getCell (b) : nullptr;

        if (cellA != nullptr && cellB != nullptr)
        {
            // Both items are copied before either cell changes. Otherwise the second update would
            // read back the name that the first one had just written.
            const auto itemA = cellA->getItem();
            const auto itemB = cellB->getItem();
            const auto take = [] (const PickerItem& from) { return [from] (PickerItem& item)
            {
                item.nameText = from.nameText;
                item.hasColour = from.hasColour;
                item.colour = from.colour;
            }; };

            updateCell (a, take (itemB));
            updateCell (b, take (itemA));
        }

        for (const auto index : { a, b })
        {
            // The extra flag is worked out again per slot after the entries have been swapped,
            // rather than carried over with the cell's name.
            const bool typeA0 = state.slots.isCabTypeA0 (index);
            updateCell (index, [typeA0] (PickerItem& item) { item.extraFlag = typeA0; });
            setCellDisplayMode (index, modePending);
        }
    }
}

void VarnManageDialog::sortSelectionByName()
{
    auto& state = *currentState;

    if (state.selection.isEmpty())
        return;

    // The sorted range starts at the first selected index and spans as many slots as are selected,
    // capped at the slot count. Selection 3, 4, 5 gives first 3 and end 6.
    const auto first = state.selection.getFirst();
    const auto end = juce::jmin (state.slots.size(), first + state.selection.size());

    if (first < 0 || first >= end)
        return;

    // Keeps the index an entry came from, so that entries the sort has moved can be told from
    // those that stayed.
    struct Held
    {
        std::unique_ptr<SlotArray::Entry> entry;
        int from;
    };

    std::vector<Held> range;

    for (int i = first; i < end; ++i)
        range.push_back ({ copyOf (*state.slots.getEntry (i)), i });

    // A stable order: equal names keep their order.
    std::stable_sort (range.begin(), range.end(),
                      [] (const Held& a, const Held& b) { return SlotArray::compareNames (*a.entry, *b.entry) < 0; });

    for (int i = first; i < end; ++i)
    {
        auto& held = range[(size_t) (i - first)];
        auto* target = state.slots.getEntry (i);
        const juce::ScopedLock sl (state.slots.getLock());
        target->flags = held.entry->flags;
        target->name = held.entry->name;
        target->attrFlag = held.entry->attrFlag;
        target->attrValue = held.entry->attrValue;
        target->data = held.entry->data;

        // Only entries that changed place are marked. With A, C, B in slots 4 to 6, slot 4 keeps
        // its flags, while 5 and 6 receive B and C and both marks.
        if (held.from != i)
            target->flags |= SlotArray::replaced | SlotArray::renamed;
    }

    for (const auto index : state.selection)
    {
        uint32_t slotFlags = 0;

        {
            // The flags are copied out under the lock, which is released again before the cell is
            // updated.
            const juce::ScopedLock sl (state.slots.getLock());

            if (const auto* entry = state.slots.getEntry (index))
                slotFlags = entry->flags;
        }

        if ((slotFlags & (SlotArray::replaced | SlotArray::renamed)) != 0)
            showCellContent (index);
    }
}

// Sends the one selected entry to the scratchpad cabinet of the device. It does nothing outside
// tabs 1 and 2, with several slots selected, without a device manager or when the entry holds no
// data.
void VarnManageDialog::auditionSelectedCab()
{
    auto& state = *currentState;

    if (currentTab != 1 && currentTab != 2)
        return;

    state.pending = 0;

    if (state.selection.size() != 1 || deviceManager == nullptr)
        return;

    const auto* entry = state.slots.getEntry (state.selection.getFirst());

    if (entry == nullptr || entry->data.isEmpty())
        return;

    const juce::MemoryBlock data (entry->data);
    deviceManager->importUserCab (CabinetBanks::scratchpad, auditionScratchpad, data);
}

//==============================================================================
/** One slot an export writes: what was read for it when the export was asked for. */
struct VarnManageDialog::ExportItem
{
    juce::String name;
    juce::MemoryBlock data;
    int cabNumber = -1; ///< the unit's number of a user cab, written as the messages that store it there; -1 for a preset
};

// Takes the data out of the slots at once, then asks where to put it; the files are written later,
// in chosenThen. exportAsked blocks a second export until the chooser has answered.
void VarnManageDialog::exportSelection()
{
    auto& state = *currentState;
    state.pending = 0;

    if (state.selection.isEmpty() || exportAsked)
        return;

    juce::String folder = configuration != nullptr ? configuration->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);
    folder = juce::File::addTrailingSeparator (folder);

    // Joins the cell's number and name, so "12" and "Lead" give "12_Lead". Without a cell, the
    // bare index serves as the name.
    const auto cellName = [this] (int index)
    {
        auto* cell = memoryList != nullptr ? memoryList->getCell (index) : nullptr;
        return cell != nullptr ? cell->getItem().numberText.trim() + "_" + cell->getItem().nameText.trim() : juce::String (index);
    };

    // The files hold what was read for the export, whatever the window does while the player chooses
    // where they go; the slots let go of it, so that the next export reads the unit again.
    std::vector<ExportItem> items;

    for (const auto index : state.selection)
    {
        auto* entry = state.slots.getEntry (index);

        if (entry == nullptr)
            break; // a slot beyond the tab ends the export there, without the completion message

        ExportItem item{ cellName (index), entry->data, -1 };

        if (currentTab == 1 && deviceManager != nullptr)
        {
            // The id of the row is preferred; without a row the number is derived from the
            // position in the user bank.
            const auto* row = state.rows[index];
            item.cabNumber = row != nullptr ? row->id : (int) CabinetBanks::getCabinetId (CabinetBanks::user, index);
        }

        items.push_back (std::move (item));
        entry->data.reset();
    }

    // Must be worked out before items is moved into the callback below, which leaves the vector
    // without its contents.
    const bool whole = items.size() == (size_t) state.selection.size();
    const bool single = state.selection.size() == 1;
    // The window may be gone by the time the chooser answers; the callback then finds a null
    // pointer and stops.
    juce::Component::SafePointer<VarnManageDialog> self (this);
    exportAsked = true;

    const auto chosenThen = [self, single, whole, items = std::move (items)] (std::optional<juce::File> chosen)
    {
        if (self == nullptr)
            return;

        // Cleared before the cancel check, so a cancelled chooser does not block later exports.
        self->exportAsked = false;

        if (! chosen.has_value())
            return;

        auto target = *chosen;

        if (single && ! target.hasFileExtension ("syx"))
            target = juce::File (target.getFullPathName() + ".syx");

        // The folder is remembered before anything is written, so it is kept even when the export
        // fails. For a single file it is the file's parent.
        if (self->configuration != nullptr)
            self->configuration->mruDirectory = single ? target.getParentDirectory().getFullPathName() : target.getFullPathName();

        // The completion bubble needs both a successful write and an entry for every selected
        // index.
        if (self->writeExport (target, single, items) && whole && self->hostActions.showBubble)
            self->hostActions.showBubble (exportComplete);
    };

    if (single)
        DialogService::getInstance().chooseFileToSave (exportTitle, juce::File (folder + cellName (state.selection.getFirst())), exportWildcard, chosenThen);
    else
        DialogService::getInstance().chooseFolder (exportTitle, juce::File (folder), chosenThen);
}

// Writes the items in order and stops at the first failure with a warning; files written before
// that stay on disk. A single item goes to the target path itself, while several get unique names
// inside the target folder.
bool VarnManageDialog::writeExport (const juce::File& target, bool single, const std::vector<ExportItem>& items)
{
    for (const auto& item : items)
    {
        juce::MemoryBlock work (item.data);

        // A cabinet is written as the messages that store it in that slot of the unit.
        if (item.cabNumber >= 0 && deviceManager != nullptr)
        {
            juce::MemoryBlock messages;

            // The number is split by 1024, so 2053 is passed on as 2 and 5. The messages then take
            // the place of the raw data in work.
            if (! deviceManager->importCabImpulseResponse (item.cabNumber / 1024, item.cabNumber % 1024, work, false, messages))
            {
                warn (programTitle, item.name + ": this cabinet cannot be exported.");
                return false;
            }

            work = messages;
        }

        juce::String path = target.getFullPathName();

        if (! single && ! makeUniqueFileName (target.getFullPathName(), item.name, ".syx", false, path))
        {
            warn (programTitle, target.getFullPathName() + ": cannot name a file in this folder");
            return false;
        }

        if (const auto result = writeDataFile (path, work); result.failed())
        {
            warn (programTitle, path + ": " + result.getErrorMessage());
            return false;
        }
    }

    return true;
}
