// The Browser menu's commands on the pane: counting, clearing, selecting, favourites, opening a bank
// file and saving the entries as one bank file.

#include "librarian/BrowserListComponent.h"

#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/BrowserWorkerThread.h"
#include "widgets/lists/KelScrollableListCtrl.h"

namespace
{
    // Numbers of texts in the string table, looked up through stringText for the titles and the
    // warning below.
    constexpr int importTitleId = 22;    // PROMPT_FILE_IMPORT_TITLE
    constexpr int saveBankTitleId = 106; // BROWSER_TITLE_SAVE_BANK
    constexpr int bankSizeWarningId = 107; // BROWSER_WARN_BANK_SIZE
} // namespace

// Counts cells of the list, not entries: one hidden by the search text or the favourites filter is
// left out. Before the list is built the answer is 0.
int BrowserListComponent::countEntries (bool selectedOnly) const
{
    if (list == nullptr)
        return 0;

    return selectedOnly ? list->countSelected() : list->getNumCells();
}

void BrowserListComponent::clearEntries (bool all)
{
    if (all)
    {
        // Deletes hidden entries as well as shown ones. It leaves the list alone, so the refresh
        // must follow at once, or the cells would go on showing ids that findEntry can no longer
        // resolve. Order 0 refreshes without sorting.
        clearAllEntries();
        sortByColumn (0);
        return;
    }

    removeSelectedEntries();
}

void BrowserListComponent::selectEntries (int mode)
{
    // Any mode other than 1, 0 and -1 changes nothing.
    if (list == nullptr || (mode != 1 && mode != 0 && mode != -1))
        return;

    for (int i = 0; i < list->getNumCells(); ++i)
    {
        auto* cell = list->getCell (i);

        if (cell == nullptr)
            continue;

        const auto was = cell->isSelected();
        // Inverting selects a cell only if it has content and was not selected, so an empty cell
        // always ends up unselected.
        const auto now = mode == 1 ? true : mode == 0 ? false : (cell->hasContent() && ! was);

        // Only cells whose state really changes are set and repainted.
        if (now != was)
        {
            cell->setSelected (now);
            cell->repaint();
        }
    }
}

// Works through the cells shown, so an entry filtered out by the search text keeps its flag. Flag
// and icon are changed together in place, which spares a rebuild of the list unless the favourites
// filter was on.
void BrowserListComponent::clearFavorites()
{
    if (list == nullptr)
        return;

    for (int i = 0; i < list->getNumCells(); ++i)
    {
        auto* cell = list->getCell (i);
        // A cell may have no entry of the current kind behind it; it is skipped.
        auto* entry = cell != nullptr ? findEntry (cell->getItem().id) : nullptr;

        if (entry == nullptr)
            continue;

        entry->favorite = false;

        if (cell->getItem().showIcon)
        {
            auto item = cell->getItem();
            item.showIcon = false;
            cell->setItem (item);
            cell->repaint();
        }
    }

    // With the marks gone, the favourites filter would hide the entries just cleared. It is
    // switched off before the refresh because sortByColumn reads the flag to decide what is shown.
    if (showOnlyFavorites)
    {
        showOnlyFavorites = false;
        sortByColumn (0);
    }
}

// Returns while the file dialog may still be open; the scan starts from the callback, and its
// entries reach the pane later through addScanResults.
void BrowserListComponent::openFiles()
{
    juce::String folder = settings != nullptr ? settings->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    // The pane may be deleted while the dialog is open; the safe pointer then becomes null, and
    // the callback tests it before touching any member.
    juce::Component::SafePointer<BrowserListComponent> self (this);
    DialogService::getInstance().chooseFileToOpen (stringText (importTitleId), juce::File (folder), "*.syx",
                                                   [self] (std::optional<juce::File> chosen)
                                                   {
                                                       if (self == nullptr || ! chosen.has_value() || ! chosen->existsAsFile() || self->chooser == nullptr)
                                                           return;

                                                       // The kind is read when the file is chosen, not when
                                                       // the dialog was opened. Without settings,
                                                       // subfolders are included.
                                                       self->chooser->open (self->deviceInfo, self->kind, { chosen->getFullPathName() },
                                                                            self->settings != nullptr ? self->settings->browserRecurseDirectories : true, false);
                                                   });
}

void BrowserListComponent::saveAsBank()
{
    auto* current = getCurrentEntries();

    if (current == nullptr)
        return;

    // Takes in the kind's entries in their present order, including those hidden by the filters,
    // so the count can be higher than the number of cells shown.
    const auto count = current->size();

    // 128 entries pass, 129 bring up the warning and end the command, unless Shift is held.
    if (count > maxBankEntries && ! shiftHeld())
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", stringText (bankSizeWarningId));
        return;
    }

    juce::String folder = settings != nullptr ? settings->mruDirectory : juce::String();
    existingFolderOrDocuments (folder);

    // The bank holds the entries listed when the player asked for it, each file listed from its
    // ends read whole now: one that no longer holds its preset keeps the bank from being written.
    juce::MemoryBlock bank;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = current->getUnchecked (i);

        // Entries not marked readOnUse already carry their bytes in memory and need no file
        // access.
        if (! entry->readOnUse)
        {
            bank.append (entry->data.getData(), entry->data.getSize());
            continue;
        }

        juce::MemoryBlock bytes;

        // One failed read ends the whole command before the save dialog has appeared, so no
        // partial bank is written.
        if (! BrowserWorkerThread::readEntryBytes (*entry, bytes))
        {
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                         "The bank was not saved: \"" + entry->path + "\" no longer holds one whole preset.");
            return;
        }

        bank.append (bytes.getData(), bytes.getSize());
    }

    juce::Component::SafePointer<BrowserListComponent> self (this);
    // The callback holds its own copy of the bank, so later changes to the entries do not affect
    // what is written, and the file can be saved even if the pane has gone.
    DialogService::getInstance().chooseFileToSave (stringText (saveBankTitleId), juce::File (folder), "*.syx",
                                                   [self, bank] (std::optional<juce::File> chosen)
                                                   {
                                                       if (! chosen.has_value())
                                                           return;

                                                       auto path = chosen->getFullPathName();

                                                       // "bank" becomes "bank.syx", while "bank.SYX" stays
                                                       // as it is because case is ignored.
                                                       if (! path.endsWithIgnoreCase (".syx"))
                                                           path += ".syx";

                                                       if (const auto written = writeDataFile (path, bank); written.failed())
                                                       {
                                                           DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                                                                        written.getErrorMessage());
                                                           return;
                                                       }

                                                       // The folder is remembered only after a successful
                                                       // write; this is the one step that needs the pane
                                                       // still to exist.
                                                       if (self != nullptr && self->settings != nullptr)
                                                           self->settings->mruDirectory = juce::File (path).getParentDirectory().getFullPathName();
                                                   });
}
