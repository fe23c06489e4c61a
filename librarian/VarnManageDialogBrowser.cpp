// The librarian window's side of its browser pane: the pane's place and state per tab, the Browser
// menu's commands, the audition controls and the auditions themselves.

#include "librarian/VarnManageDialog.h"

#include "core/DialogService.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "files/CabIRProcessor.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/BrowserWorkerThread.h"
#include "librarian/MoxBrowserList.h"
#include "skin/OstraSkinManager.h"
#include "skin/StringTable.h"
#include "widgets/lists/KelScrollableListCtrl.h"

namespace
{
    constexpr int paneWidth = 200;

    /** The Browser commands of the scratchpad chooser's items 1 to 16. */
    constexpr int scratchpadCommands[16] = { 2217, 2218, 2219, 2220, 2497, 2498, 2499, 2500,
                                             2501, 2502, 2503, 2504, 2505, 2506, 2507, 2508 };

    constexpr int helpTitlePresetsId = 108, helpTitleCabsId = 109, helpPresetsId = 110, helpCabsId = 111;

    /** The preset edit buffer's place, where an audition goes: nothing is stored. */
    constexpr int editBufferBank = 127, editBufferSlot = 127;
} // namespace

void VarnManageDialog::buildBrowserPane()
{
    // Without the skin's layout, the pane stands at the inner area's left beside the memory list.
    browserList = createBrowserPane();

    // Without a pane the dialog stops here, and the other methods treat a null browserList as a
    // normal state, so each of them tests for it.
    if (browserList == nullptr)
        return;

    browserList->setBounds (innerRectangle.getX(), innerRectangle.getY(), paneWidth, innerRectangle.getHeight());

    // withLeft moves only the left edge and keeps the right one, so the memory list gets narrower
    // instead of sliding out of the window. With an inner area starting at x = 10 the pane ends at
    // 210 and the list then starts at 218. A list already clear of the pane is left alone.
    if (memoryList != nullptr && memoryList->getX() < browserList->getRight())
        memoryList->setBounds (memoryList->getBounds().withLeft (browserList->getRight() + 8));

    addAndMakeVisible (*browserList);
    updateBrowserPaneForTab();
}

juce::Component* VarnManageDialog::getBrowserPane() const noexcept
{
    return browserList.get();
}

// Keeps a plain pointer and does not take ownership. It can be called before or after the pane is
// built, because updateBrowserPaneForTab hands the stored pointer to the pane again.
void VarnManageDialog::setFolderChooser (BrowserChooserDlg* chooserToUse)
{
    folderChooser = chooserToUse;

    if (browserList != nullptr)
        browserList->chooser = chooserToUse;
}

void VarnManageDialog::updateBrowserPaneForTab()
{
    // The menu follows the tab even when there is no pane, so this part comes before the null
    // test.
    menuBarModel.listKind = currentTab;
    menuBarModel.rebuildMenu (0);

    if (menuBar != nullptr)
        menuBar->repaint();

    if (browserList == nullptr)
        return;

    // The pane's kind, device, chooser and filter are set before sortByColumn, so that the call
    // works with the new tab's values.
    browserList->kind = currentTab;
    browserList->deviceInfo = deviceInfo;
    browserList->chooser = folderChooser;
    browserList->showOnlyFavorites = false;
    browserList->setEmptyListText (getBrowserHelpText (currentTab));
    browserList->sortByColumn (0);
    // A pick made on the previous tab is dropped, because pumpBrowserAudition decides from
    // currentTab whether to send a preset or a cab.
    auditionPending = false;
}

// Returns true whenever the change came from the folder chooser, even if it was not closed with
// OK, and false for other sources so that the caller can go on to test them. Scan results are
// added only after an OK.
bool VarnManageDialog::handleBrowserChange (juce::ChangeBroadcaster* source)
{
    if (folderChooser == nullptr || source != static_cast<juce::ChangeBroadcaster*> (folderChooser))
        return false;

    if (folderChooser->getState() == BrowserChooserDlg::closedWithOk && browserList != nullptr)
        browserList->addScanResults();

    return true;
}

//==============================================================================
void VarnManageDialog::showAuditionHelp()
{
    // Tabs 1 and 2 share the cab help, and other tabs get the preset help. Without a string store
    // the box opens with an empty title and text.
    const auto cabs = currentTab == 1 || currentTab == 2;
    juce::String title, text;

    if (stringStore != nullptr)
    {
        stringStore->getString (cabs ? helpTitleCabsId : helpTitlePresetsId, title);
        stringStore->getString (cabs ? helpCabsId : helpPresetsId, text);
    }

    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}

// Takes a zero-based number, clamps it to 0 to 15 and keeps the dialog, the pane and the
// configuration in step. An argument of 20 becomes 15 and the button reads 16. The pane's copy is
// the one that pumpBrowserAudition sends to.
void VarnManageDialog::auditionToScratchpad (int scratchpad)
{
    auditionScratchpad = juce::jlimit (0, 15, scratchpad);

    if (browserList != nullptr)
        browserList->scratchpad = auditionScratchpad;

    if (configuration != nullptr)
        configuration->browserScratchpad = auditionScratchpad;

    if (auto* button = dynamic_cast<juce::Button*> (findChildWithID ("cab_scratchpad")))
        button->setButtonText (juce::String (auditionScratchpad + 1));
}

void VarnManageDialog::setAutoAudition (bool on)
{
    if (browserList != nullptr)
        browserList->autoAudition = on;

    // The toggle is set without a notification, so that updating the button does not set off its
    // own click handling.
    if (auto* button = dynamic_cast<juce::Button*> (findChildWithID ("btnAutoAudition")))
        button->setToggleState (on, juce::dontSendNotification);
}

void VarnManageDialog::chooseScratchpad()
{
    auto* anchor = findChildWithID ("cab_scratchpad");

    if (anchor == nullptr)
        return;

    // One disabled component anywhere from the button up to the top of the window keeps the menu
    // from opening.
    for (auto* c = anchor; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return;

    juce::PopupMenu menu;

    for (int k = 1; k <= 16; ++k)
        menu.addItem (k, juce::String::formatted (" Scratchpad %d", k));

    // The menu answers later, when the dialog may already have been deleted. The safe pointer then
    // reads as null and the callback does nothing.
    juce::Component::SafePointer<VarnManageDialog> self (this);
    DialogService::getInstance().showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (anchor).withMinimumWidth (anchor->getWidth()),
                                                [self] (int chosen)
                                                {
                                                    if (self == nullptr || chosen < 1 || chosen > 16 || self->commandTarget == nullptr)
                                                        return;

                                                    // Item numbers start at 1 and the table at 0: item 5
                                                    // reads index 4 and performs command 2497. A
                                                    // dismissed menu gives 0 and was turned away above.
                                                    juce::ApplicationCommandTarget::InvocationInfo info (scratchpadCommands[chosen - 1]);
                                                    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
                                                    self->commandTarget->perform (info);
                                                });
}

//==============================================================================
void VarnManageDialog::openBrowserFiles()
{
    if (browserList != nullptr)
        browserList->openFiles();
}

void VarnManageDialog::saveBrowserBank()
{
    if (browserList != nullptr)
        browserList->saveAsBank();
}

void VarnManageDialog::revealBrowserSelection()
{
    if (browserList != nullptr)
        browserList->revealSelectedFiles();
}

void VarnManageDialog::selectBrowserEntries (int mode)
{
    if (browserList != nullptr)
        browserList->selectEntries (mode);
}

void VarnManageDialog::markBrowserFavourites (int mode)
{
    if (browserList != nullptr)
        browserList->setFavorite (mode);
}

void VarnManageDialog::clearBrowserFavourites()
{
    if (browserList != nullptr)
        browserList->clearFavorites();
}

void VarnManageDialog::clearBrowserEntries (bool all)
{
    if (browserList != nullptr)
        browserList->clearEntries (all);
}

void VarnManageDialog::sortBrowser (int order)
{
    if (browserList != nullptr)
        browserList->sortByColumn (order);
}

void VarnManageDialog::openBrowserDirectory()
{
    if (browserList == nullptr || folderChooser == nullptr)
        return;

    // Only opens the chooser; what it finds arrives later through handleBrowserChange. Without a
    // configuration, subfolders are searched.
    folderChooser->open (browserList->deviceInfo, browserList->kind, {},
                         configuration != nullptr ? configuration->browserRecurseDirectories : true, false);
}

void VarnManageDialog::toggleBrowserFavouritesOnly()
{
    if (browserList == nullptr)
        return;

    // The filter is flipped before sortByColumn, so that the call sees the new value.
    browserList->showOnlyFavorites = ! browserList->showOnlyFavorites;
    browserList->sortByColumn (0);
}

void VarnManageDialog::toggleBrowserAutoAudition()
{
    setAutoAudition (browserList == nullptr || ! browserList->autoAudition);
}

//==============================================================================
bool VarnManageDialog::browserSelectionChanged()
{
    // Only notes which entry to audition, and pumpBrowserAudition does the sending. A new
    // selection overwrites the noted id, so after several quick picks just the last one still
    // waiting is sent. The id is kept instead of a pointer because the entry may be gone by then.
    auto* entry = browserList != nullptr ? browserList->getFirstSelectedEntry() : nullptr;

    if (entry != nullptr)
    {
        auditionPending = true;
        auditionEntryId = entry->id;
    }

    return entry != nullptr;
}

// Fills out with the cab image for an audition and returns false if there is none. The two SysEx
// types are decoded from the bytes held in the entry, and the other types go through the file on
// disk.
bool VarnManageDialog::readAuditionCab (const BrowserEntry& entry, juce::MemoryBlock& out)
{
    out.reset();

    if (entry.type == BrowserEntry::userCabSysEx || entry.type == BrowserEntry::deepResSysEx)
        return CabIRProcessor::parseIrFile (entry.data.getData(), entry.data.getSize(), out);

    // .ir and WAV files are read again and converted as the settings ask.
    IrEntry source;
    CabIRProcessor::resetEntry (source);

    if (entry.type == BrowserEntry::rightWav)
        source.channel = 2;

    irProcessor.readFile (juce::File (entry.path), &source);
    const auto mode = configuration != nullptr ? configuration->irProcessingMode : (int) CabIRProcessor::modeMinPhase;
    // A deepResIrFile entry keeps its own format whatever the settings say. Other files take the
    // configured format, or formatZenRes when there is no configuration.
    const auto format = entry.type == BrowserEntry::deepResIrFile ? (int) CabIRProcessor::formatDeepRes
                        : configuration != nullptr                ? configuration->irOutputFormat
                                                                  : (int) CabIRProcessor::formatZenRes;
    return irProcessor.convertIr (&source, mode, format, out);
}

// Makes one attempt per call. auditionPending stays set while something is busy, so a later call
// tries again, and it is cleared once the item is accepted or turns out to be unusable.
void VarnManageDialog::pumpBrowserAudition()
{
    // While a job of the window talks to the unit the audition waits for it.
    if (! auditionPending || browserList == nullptr || deviceManager == nullptr || ! isVisible() || thread != nullptr)
        return;

    const auto* entry = browserList->findEntry ((int) auditionEntryId);

    if (entry == nullptr)
    {
        auditionPending = false;
        return;
    }

    if (currentTab == 0)
    {
        // The preset is read as it is now (an entry listed from its file's ends is read whole here);
        // a preset of another model of the family is translated first; one that cannot be is not sent.
        juce::MemoryBlock data;

        // The tests run in order, so translation only sees bytes that were read successfully. It
        // works on a local copy, so a retry starts from the entry's own bytes again and never
        // translates twice.
        if (entry->type != BrowserEntry::preset || ! BrowserWorkerThread::readEntryBytes (*entry, data)
            || ! deviceManager->translatePresetForDevice (data))
        {
            auditionPending = false;
            return;
        }

        // While an earlier paste still runs the audition waits for the next tick.
        if (deviceManager->requestPastePreset (editBufferBank, editBufferSlot, &data))
            auditionPending = false;

        return;
    }

    if (currentTab != 1 && currentTab != 2)
    {
        auditionPending = false;
        return;
    }

    juce::MemoryBlock image;

    if (! readAuditionCab (*entry, image) || image.isEmpty())
    {
        // Nothing that can be sent: the audition ends here rather than wait for ever.
        auditionPending = false;
        return;
    }

    // A false result leaves the audition pending, and the next call builds the image afresh and
    // tries again.
    if (deviceManager->importUserCab (CabinetBanks::scratchpad, browserList->scratchpad, image))
        auditionPending = false;
}
