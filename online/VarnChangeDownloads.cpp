/*
 * Fetches the file of the selected result and hands it to the unit or to the disk. Audition and
 * both kinds of save go through one chain of callbacks: fetch the file, count the download, search
 * the same page again, reselect the row, then pass the data to the caller. Each step starts in the
 * callback of the one before, so the selection, the tab and the result list may have changed by
 * the time a later step runs; what must stay the same is copied into the lambdas. The chain shares
 * suppressNextAudition with the table's event handler, which clears it.
 */
#include "online/VarnChange.h"

#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "online/VarnChangeDetailsComponent.h"
#include "online/VarnChangeTableListBox.h"
#include "widgets/buttons/KELCheckBox.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/lists/KELPaginationComponent.h"

// Downloading the selected result: counted, saved to disk, auditioned on the unit or stored on it.

const VarnChangeResult* VarnChange::getSelectedResult (int tab) const
{
    if (currentTable == nullptr)
        return nullptr;

    const auto row = currentTable->getSelectedRow (0);
    const auto& records = getResults (tab);
    // The row belongs to the table on show, so tab has to be the shown tab for the record to
    // match. No selection (-1) and a row beyond the records both give null. The pointer leads into
    // the result list itself, so copy what is needed from it before another search refills the
    // list.
    return row >= 0 && row < (int) records.size() ? &records[(size_t) row] : nullptr;
}

// The callback then runs only after a complete, non-empty fetch and after the page has been
// searched again. A wrong tab, no selection or a refused file name ends the call without running
// it.
void VarnChange::download (int tab, Downloaded then)
{
    // Only the preset (0) and cabinet (1) tabs list files.
    if (tab != 0 && tab != 1)
        return;

    // Read at the start, so switching the checkbox during the transfer does not alter how this
    // download ends.
    const auto autoAudition = isAutoAuditionOn();
    const auto* result = getSelectedResult (tab);

    // Only a plain file name is fetched: a name from the server never reaches another path or query.
    if (result == nullptr || ! VarnChangeProtocol::isSafeFileName (result->filename))
        return;

    // Copied because the search further down the chain may replace the records that result points
    // into.
    const auto fileName = result->filename;
    const auto kind = tab == 0 ? VarnChangeProtocol::presets : VarnChangeProtocol::cabs;

    request (VarnChangeProtocol::fileAddress (getServiceAddress(), kind, fileName), VarnChangeProtocol::maxFileBytes, false,
             "Downloading from the exchange...",
             [this, tab, fileName, autoAudition, then] (const OnlineFetch::Result& fetched)
             {
                 // A failed or empty fetch ends the chain here: nothing is counted and the caller
                 // gets no data.
                 if (! fetched.isComplete() || fetched.data.isEmpty())
                     return;

                 // The fetched block is only a reference inside this callback, while the data is
                 // needed two requests later, so the lambdas carry their own copy.
                 const auto data = fetched.data;

                 // Tabs count from 0 but kinds from 1: tab 0 is counted as kind 1 (preset), tab 1
                 // as kind 2 (cabinet).
                 countDownload (tab + 1, [this, tab, fileName, autoAudition, then, data]
                                {
                                    // Reselecting the row below raises a selection event. With
                                    // automatic audition on, that event would start another
                                    // download, which would reselect the row again, and so on
                                    // without end.
                                    if (autoAudition)
                                        suppressNextAudition = true;

                                    // The page again, for its new download count; the table then announces its row without auditioning it.
                                    const auto row = getSelectedRow();

                                    search (stateOf (tab).pageNumber, 0, false, [this, row, fileName, then, data]
                                            {
                                                // The row is scrolled into view and becomes the sole
                                                // selection. Without a table or an earlier selection
                                                // this is skipped, but the data is still passed on.
                                                if (currentTable != nullptr && row >= 0)
                                                    currentTable->selectRow (row, false, true);

                                                then (data, fileName);
                                            });
                                });
             });
}

void VarnChange::downloadPreset (Downloaded then)
{
    download (0, std::move (then));
}

void VarnChange::downloadCab (Downloaded then)
{
    download (1, std::move (then));
}

void VarnChange::countDownload (int kind, std::function<void()> then)
{
    // Each early return runs this as well as the reply, so the caller's chain goes on when there
    // is nothing to count. An empty function is allowed.
    const auto goOn = [then]
    {
        if (then)
            then();
    };

    if (currentTable == nullptr || (kind != 1 && kind != 2))
    {
        goOn();
        return;
    }

    // Turns the kind back into a tab index, so kind 2 reads the records of tab 1. An id of -1
    // stands for no result.
    const auto* result = getSelectedResult (kind - 1);
    const auto id = result != nullptr ? result->id : -1;

    if (id < 0)
    {
        goOn();
        return;
    }

    const auto protocolKind = kind == 1 ? VarnChangeProtocol::presets : VarnChangeProtocol::cabs;
    const auto address = VarnChangeProtocol::serviceAddress (getServiceAddress(), VarnChangeProtocol::countPath)
                             .withPOSTData (VarnChangeProtocol::buildCountBody (id, protocolKind));

    // The count is the exchange's bookkeeping: the file has arrived, and whatever the count meets
    // (an error included) changes nothing and is not said.
    request (
        address, VarnChangeProtocol::maxReplyBytes, true, "Downloading from the exchange...", [goOn] (const OnlineFetch::Result& fetched)
        {
            bool success = false;
            juce::String message;

            if (fetched.isComplete())
                VarnChangeProtocol::readCountReply (fetched.data, success, message);

            goOn();
        },
        false);
}

//==============================================================================
void VarnChange::auditionSelection()
{
    // The tab is fixed at the click: a preset is still sent as a preset if the user changes to the
    // cabinet tab while it downloads.
    const auto tab = currentTab;

    download (tab, [this, tab] (const juce::MemoryBlock& downloaded, const juce::String&)
              {
                  // The block arrives as a const reference, so a local, modifiable copy is what
                  // goes to the unit.
                  auto data = downloaded;

                  // The controls wait for the unit only when it was given work whose end it will announce.
                  const auto handedOver = tab == 0
                                              ? sendPresetToDevice (data, true)
                                              : sendCabToDevice (data, true, detailsComponent != nullptr ? detailsComponent->auditionSlot : 0);

                  if (handedOver)
                      setControlsEnabled (false);
              });
}

void VarnChange::saveSelectionToDevice()
{
    const auto tab = currentTab;

    // Only tabs 0 and 1 get past download(), so the else branch below can only mean a cabinet.
    download (tab, [this, tab] (const juce::MemoryBlock& downloaded, const juce::String&)
              {
                  auto data = downloaded;

                  if (tab == 0)
                      sendPresetToDevice (data, false);
                  else
                      sendCabToDevice (data, false, 0);
              });
}

void VarnChange::saveSelectionToDisk()
{
    const auto tab = currentTab;

    download (tab, [this, tab] (const juce::MemoryBlock& data, const juce::String& fileName)
              {
                  // One save dialog at a time: a download that finishes while another dialog is
                  // open is dropped. The flag is cleared in the dialog's callback, on cancel as
                  // well as on a choice.
                  if (askingWhereToSave)
                      return;

                  juce::File start;

                  if (auto* configuration = services.configuration)
                  {
                      // A copy, so adjusting the folder for this dialog leaves the remembered
                      // directory as it was. Without a configuration, start stays an empty file.
                      auto folder = configuration->mruDirectory;
                      existingFolderOrDocuments (folder);
                      start = juce::File (folder).getChildFile (fileName);
                  }

                  askingWhereToSave = true;
                  juce::Component::SafePointer<VarnChange> self (this);
                  DialogService::getInstance().chooseFileToSave (tab == 0 ? "Save Preset to Disk" : "Save Cab to Disk", start, "*.syx",
                                                                 [self, data] (std::optional<juce::File> chosen)
                                                                 {
                                                                     if (self != nullptr)
                                                                         self->askingWhereToSave = false;

                                                                     // The file is what was downloaded, whether or not the browser is still open.
                                                                     if (! chosen.has_value() || *chosen == juce::File())
                                                                         return;

                                                                     auto path = chosen->getFullPathName();

                                                                     // The extension is appended, never swapped: "Lead"
                                                                     // becomes "Lead.syx" and "Lead.txt" becomes
                                                                     // "Lead.txt.syx", while "Lead.SYX" stays, as the
                                                                     // test ignores case.
                                                                     if (! chosen->hasFileExtension (".syx"))
                                                                         path << ".syx";

                                                                     if (const auto written = writeDataFile (path, data); written.failed())
                                                                     {
                                                                         showWarning (written.getErrorMessage());
                                                                         return;
                                                                     }

                                                                     // The folder is remembered only after a successful
                                                                     // write, with a trailing separator: saving
                                                                     // /tones/Lead.syx stores /tones/.
                                                                     if (self != nullptr)
                                                                         if (auto* configuration = self->services.configuration)
                                                                             configuration->mruDirectory = juce::File (path).getParentDirectory().getFullPathName()
                                                                                                         + juce::File::getSeparatorString();
                                                                 }); });
}

//==============================================================================
void VarnChange::setControlsEnabled (bool enabled)
{
    // Widgets are looked up by name and absent ones are skipped, so a skin may leave out any of
    // them. A new control that must be locked while the unit works has to be added here.
    static const char* const names[] = {
        "helpSearch", "searchFieldsBackground", "searchSetupsBackground", "searchProductsBackground", "editSearchTerms", "btnSearch",
        "labelSearchText", "labelClearSearchText", "labelSearchFields", "labelSearchSetups", "labelSearchProducts", "tabPreset",
        "tabPresetBack", "tabCab", "tabCabBack", "iconPresets", "iconCabs", "labelTabPresets", "labelTabCabs", "labelTabNumPresets",
        "labelTabNumCabs", "labelTabOverlayPreset", "labelTabOverlayCab", "labelFilterResults", "editFilterTerms", "labelFilterText",
        "labelClearFilterText", "labelResultsPerPage", "filterBackground", "btnResultsPerPage", "labelColumnHeaderId",
        "labelColumnHeaderName", "labelColumnHeaderGenre", "labelColumnHeaderArtist", "labelColumnHeaderFW", "labelColumnHeaderDate",
        "labelColumnHeaderAuthor", "labelColumnHeaderTimbrefit", "labelColumnHeaderDownloads"
    };

    for (auto* name : names)
        if (auto* c = findWidget (name))
            c->setEnabled (enabled);

    if (pageSelector != nullptr)
        pageSelector->setEnabled (enabled);

    // Both tables are switched, not just the one on show, so the two tabs stay in the same state.
    for (auto* table : { tableListBoxPresets.get(), tableListBoxCabs.get() })
    {
        if (table != nullptr)
        {
            table->setEnabled (enabled);
            table->getHeader().setEnabled (enabled);
        }
    }

    if (auto* d = detailsComponent.get())
    {
        // The list names its element type because buttons and a checkbox have different pointer
        // types, from which none could be deduced.
        for (auto* c : std::initializer_list<juce::Component*> { d->btnPreviousPreset.get(), d->btnNextPreset.get(), d->btnAuditionTo.get(),
                                                                d->btnAudition.get(), d->btnSaveToDisk.get(), d->btnSaveToDevice.get(),
                                                                d->autoAuditionCheckbox.get() })
            if (c != nullptr)
                c->setEnabled (enabled);
    }

    // Runs opposite to the rest: the overlay appears while the controls are disabled.
    if (auto* overlay = findWidget ("labelTableListBoxHeaderOverlay"))
        overlay->setVisible (! enabled);
}
