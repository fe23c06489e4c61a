/*
 * Moves block data between the unit, the block library and the page's library drop-down. A save
 * works on a pending block id, mode and record: saveToLibraryEntry takes over the fetched record
 * and either overwrites the linked entry or shows the shared dialog. The dialog's acceptance
 * continues in saveDialogAccepted and, when the name is taken, in libraryOverwriteAnswered. The
 * pending state lives across these steps and is cleared when the save finishes or is cancelled.
 * Links tie a block to an entry, with channel -1 standing for the block as a whole; the links and
 * stored entries are accessed directly only under the library's lock.
 */
#include "pages/editor/EffectEditorContent.h"

#include "core/DialogService.h"
#include "pages/PageHost.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "pages/library/BlockLibraryManager.h"
#include "device/BlockRecord.h"
#include "skin/StringTable.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"

// The page's library work: finishing "Save" and "Save As..." once the unit's block data has been
// read, saving every block of the preset, loading an entry chosen in the library drop-down, the
// save dialog's verdicts, and marking an entry changed after an edit.

namespace
{
    constexpr int loadLibraryEntryCommand = 2002;
    constexpr int uniqueNameStringId = 14;
    constexpr int overwriteStringId = 15;
    constexpr const char* uniqueNameText = "The name you provided is already in use for this block type.\nPlease enter a new name.";
    constexpr const char* overwriteText = "The name you provided is already in use for this block type.\n"
                                          "Do you want to overwrite the existing block entry?";
    constexpr const char* editorTitle = "Ostra-Edit";

    // Returns an empty string without a device manager or a valid preset. The preset lock is held
    // until the trimmed copy has been made, so the caller can use the name without it.
    juce::String getPresetName (CorvaDeviceManager* deviceManager)
    {
        if (deviceManager == nullptr)
            return {};

        const juce::ScopedLock sl (deviceManager->getPresetLock());
        return deviceManager->isPresetValid() ? deviceManager->getPresetBlockList().getPresetName().trim() : juce::String();
    }

    // Gives -1 when there is no manager or it cannot tell the channel, so callers that store the
    // result as unsigned must clamp it first.
    int32_t getCurrentChannelOf (const CorvaDeviceManager* deviceManager, uint16_t blockId)
    {
        uint32_t channel = 0;
        return deviceManager != nullptr && deviceManager->getBlockChannel (blockId, channel) ? (int32_t) channel : -1;
    }

    // The fallback is in place before the lookup, so a missing table still gives a usable text.
    juce::String stringOrDefault (const StringTable* table, int id, const char* fallback)
    {
        juce::String text (fallback);

        if (table != nullptr)
            table->getString (id, text);

        return text;
    }
} // namespace

// Runs once the block's data has been read. An unlinked block, or "Save As...", goes on to the
// dialog with the pending state kept; a linked "Save" overwrites its entry without asking and ends
// here.
void EffectEditorContent::saveToLibraryEntry()
{
    if (pendingLibraryMode != BlockLibrarySaveDlg::save && pendingLibraryMode != BlockLibrarySaveDlg::saveAs)
        return;

    auto* deviceManager = services.deviceManager;
    auto* library = services.blockLibrary;

    if (deviceManager != nullptr)
    {
        // The first record passes from the array to pendingLibraryRecord; any others are deleted
        // with the array. When nothing was fetched, a record already pending stays in place.
        juce::OwnedArray<BlockRecord> fetched;
        deviceManager->getBlockLibraryEntries (fetched);

        if (! fetched.isEmpty() && fetched[0] != nullptr)
            pendingLibraryRecord.reset (fetched.removeAndReturn (0));
    }

    // Block id 0 means that no block is waiting to be saved.
    if (pendingLibraryBlockId == 0 || library == nullptr)
        return;

    const auto defaultName = getPresetName (deviceManager);
    const auto channel = getCurrentChannelOf (deviceManager, pendingLibraryBlockId);

    juce::Uuid entryUuid = juce::Uuid::null();
    juce::String entryName;
    uint16_t entryId = 0;
    bool linked = false;

    {
        const juce::ScopedLock sl (library->getLock());
        const BlockLink* link = nullptr;

        // A link for the whole block wins over one for the current channel. With links for
        // channels -1 and 2 while channel 2 is active, this loop finds the first and the next loop
        // can no longer replace it, because link is already set.
        for (const auto* candidate : library->links)
            if (candidate->blockId == pendingLibraryBlockId && candidate->channel == -1 && link == nullptr)
                link = candidate;

        for (const auto* candidate : library->links)
            if (candidate->blockId == pendingLibraryBlockId && candidate->channel == channel && link == nullptr)
                link = candidate;

        if (link != nullptr)
        {
            linked = true;
            entryId = link->entryId;

            if (const auto* entry = library->getBlockByEntryId (entryId))
            {
                // The uuid and name are copied so that the dialog can be filled after the lock is
                // released, when the entry pointer may no longer be used.
                entryUuid = entry->uuid;
                entryName = entry->name;
            }
            else
            {
                // The entry left the library: nothing to save into, and the save stays pending.
                return;
            }
        }
    }

    // A linked block offers its entry's name for editing, an unlinked one the preset's name with a
    // null uuid.
    if (! linked || pendingLibraryMode == BlockLibrarySaveDlg::saveAs)
    {
        if (shared.saveDialog != nullptr)
            shared.saveDialog->showForEntry (this, pendingLibraryMode, linked ? entryUuid : juce::Uuid::null(),
                                             linked ? entryName : defaultName);
        return;
    }

    // "Save" of a linked block overwrites its entry with the data just read.
    if (pendingLibraryRecord != nullptr)
    {
        const juce::ScopedLock sl (library->getLock());

        // The entry is looked up again by id because the lock was released in between and the
        // entry may have gone.
        if (auto* entry = library->getBlockByEntryId (entryId))
        {
            // An entry that holds a single channel refreshes the links of the current channel; any
            // other entry refreshes the whole-block links.
            const auto linkChannel = entry->channelOnly != 0 ? channel : -1;
            entry->copyDataFrom (pendingLibraryRecord.get());
            entry->deviceId = modelByte;
            // Only the low byte of each version part is stored.
            entry->firmwareMajor = (uint8_t) (getDeviceFirmwareMajor() & 0xFF);
            entry->firmwareMinor = (uint8_t) (getDeviceFirmwareMinor() & 0xFF);
            entry->modified = 1;

            // An unknown channel is -1, which would turn into 4294967295 as an unsigned value; it
            // is stored as 0 instead.
            if (entry->channelOnly != 0)
                entry->savedChannel = (uint32_t) juce::jmax (0, channel);

            for (auto* link : library->links)
                if (link->blockId == pendingLibraryBlockId && link->channel == linkChannel)
                    link->matches = 1;
        }
    }

    // Without fetched data the entry is left as it was (nothing to copy) and the save ends.
    library->writeBlockFiles();
    pendingLibraryRecord.reset();
    pendingLibraryBlockId = 0;
    pendingLibraryMode = 0;
    updateLibraryDropDown();
}

// Adds one library entry per fetched record and links it to its block, without the dialog or the
// pending state. For a preset "Lead" and a block with the short name "Amp 1", the entry is named
// "Lead-Amp 1" and put in the folder "Lead".
void EffectEditorContent::saveAllBlocks()
{
    auto* deviceManager = services.deviceManager;
    auto* library = services.blockLibrary;

    if (deviceManager == nullptr || library == nullptr)
        return;

    const auto presetName = getPresetName (deviceManager);
    juce::OwnedArray<BlockRecord> fetched;
    deviceManager->getBlockLibraryEntries (fetched);

    while (! fetched.isEmpty())
    {
        // The record is owned here from the moment it leaves the array until it is moved into the
        // library, so a record that is not passed on is freed.
        std::unique_ptr<BlockRecord> record (fetched.removeAndReturn (0));

        if (record == nullptr)
            continue;

        // The block id and channel are read now because the link needs them after the record has
        // been moved away.
        const auto blockOfRecord = record->blockId;
        const auto linkChannel = record->channelOnly != 0 ? getCurrentChannelOf (deviceManager, blockOfRecord) : -1;
        juce::String shortName;
        getBlockIdShortName (blockOfRecord, shortName);

        record->name = presetName + "-" + shortName;
        record->folder = presetName;
        record->timestampName = 0;

        // The library stamps the unit's identity, marks it modified and gives it the next entry id.
        const auto entryId = library->addBlock (std::move (record));
        library->setBlockLink (blockOfRecord, linkChannel, entryId);
    }

    updateLibraryDropDown();
    library->writeBlockFiles();

    if (auto* content = findParentComponentOfClass<PageHost>())
        content->showBubbleMessage ("Save all Blocks completed.", -1);
}

void EffectEditorContent::onLibrarySelection()
{
    if (libraryDropDown == nullptr)
        return;

    const auto value = libraryDropDown->getSelectedValue();
    libraryDropDown->selectByValue (value, false);
    // The entry id travels in the upper 16 bits and the command in the lower 16: entry 3 gives 3 *
    // 65536 + 2002 = 198610. The shift is done unsigned so that ids from 32768 up do not overflow
    // a signed int.
    runCommand ((int) (((uint32_t) value << 16) | (uint32_t) loadLibraryEntryCommand));
}

// Clears the match flag on the first link to the entry selected in the drop-down. The stored entry
// itself is not touched, and without a selection nothing happens.
void EffectEditorContent::markLibraryEntryChanged()
{
    auto* library = services.blockLibrary;

    if (libraryDropDown == nullptr || library == nullptr || libraryDropDown->getSelectedIndex() < 0)
        return;

    const auto entryId = (uint16_t) libraryDropDown->getSelectedValue();
    const juce::ScopedLock sl (library->getLock());

    for (auto* link : library->links)
    {
        if (link->entryId == entryId)
        {
            link->matches = 0;
            break;
        }
    }
}

//==============================================================================
void EffectEditorContent::saveDialogAccepted()
{
    // Save and Save As add a new entry under a free name or ask before overwriting; a rename
    // changes only the stored entry's name. Each refusal returns before finishLibrarySave, so the
    // dialog stays open for another try.
    auto* dialog = shared.saveDialog;
    auto* library = services.blockLibrary;

    if (dialog == nullptr || library == nullptr)
        return;

    // While the player is asked whether to overwrite, a second Save waits for that answer.
    if (libraryOverwriteQuestionOpen)
        return;

    const auto mode = dialog->mode;
    const auto name = dialog->getName();
    const auto channelOnly = dialog->isCurrentChannelOnly();
    const auto type = getBlockEffectType (pendingLibraryBlockId);
    // The link gets -1 for a whole block, or the channel's index for one channel, such as 2 for
    // channel C.
    const auto linkChannel = channelOnly ? currentChannel : -1;

    if (mode == BlockLibrarySaveDlg::save || mode == BlockLibrarySaveDlg::saveAs)
    {
        if (pendingLibraryRecord == nullptr)
        {
            dialog->refocusName();
            return;
        }

        if (library->isNameFree (type, name))
        {
            pendingLibraryRecord->name = name;
            pendingLibraryRecord->modified = 1;
            pendingLibraryRecord->channelOnly = channelOnly ? 1 : 0;
            pendingLibraryRecord->savedChannel = (uint32_t) juce::jmax (0, currentChannel);

            // This has to come before addBlock, which takes the record away.
            if (channelOnly)
                pendingLibraryRecord->channelData.clear();

            // The move leaves pendingLibraryRecord null, but the pending block id is still set and
            // is used for the link.
            const auto entryId = library->addBlock (std::move (pendingLibraryRecord));
            library->setBlockLink (pendingLibraryBlockId, linkChannel, entryId);
        }
        else
        {
            // What is saved is what the player named and chose when asked, for the block pending then.
            libraryOverwriteQuestionOpen = true;
            DialogService::getInstance().showOkCancelBox (
                juce::MessageBoxIconType::InfoIcon, editorTitle, stringOrDefault (services.stringTable, overwriteStringId, overwriteText),
                [safeThis = juce::Component::SafePointer<EffectEditorContent> (this),
                 overwrite = LibraryOverwrite { pendingLibraryBlockId, type, name, channelOnly, currentChannel }] (bool ok)
                {
                    if (safeThis != nullptr)
                        safeThis->libraryOverwriteAnswered (overwrite, ok);
                });
            // The pending record stays for libraryOverwriteAnswered, which finishes the save once
            // the player has agreed.
            return;
        }
    }
    else if (mode == BlockLibrarySaveDlg::rename)
    {
        // The name must be free among the entries of the renamed entry's own type (no block is
        // pending for a rename); keeping its own name is no clash.
        bool taken = false;

        {
            // The lock lives in its own block so that it is not held while the message box below
            // is put up.
            const juce::ScopedLock sl (library->getLock());

            if (const auto* renamed = library->getBlockByUuid (dialog->uuid))
            {
                const auto* holder = library->getBlockByName (renamed->effectType, name);
                taken = holder != nullptr && holder != renamed;
            }
        }

        if (taken)
        {
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, editorTitle,
                                                              stringOrDefault (services.stringTable, uniqueNameStringId, uniqueNameText));
            dialog->refocusName();
            return;
        }

        const juce::ScopedLock sl (library->getLock());

        // The entry is looked up afresh because the lock was released after the name check.
        if (auto* entry = library->getBlockByUuid (dialog->uuid))
        {
            entry->name = name;
            entry->modified = 1;
        }
    }
    else
    {
        dialog->refocusName();
        return;
    }

    finishLibrarySave (*dialog, *library);
}

void EffectEditorContent::libraryOverwriteAnswered (const LibraryOverwrite& overwrite, bool ok)
{
    // Cleared before the early returns below; otherwise a question that comes to nothing would
    // leave saveDialogAccepted refusing every later save.
    libraryOverwriteQuestionOpen = false;

    auto* dialog = shared.saveDialog;
    auto* library = services.blockLibrary;

    // The save may have been cancelled, or the dialog handed to another page, while the question showed.
    if (dialog == nullptr || library == nullptr || pendingLibraryRecord == nullptr || pendingLibraryBlockId != overwrite.blockId
        || dialog->listener != static_cast<BlockLibrarySaveDlg::Listener*> (this))
        return;

    // Declining keeps the record and the dialog, so the player can enter another name and save
    // again.
    if (! ok)
    {
        dialog->refocusName();
        return;
    }

    {
        const juce::ScopedLock sl (library->getLock());
        auto* entry = library->getBlockByName (overwrite.effectType, overwrite.name);

        // The entry may have been renamed or removed while the question showed. Nothing is
        // overwritten then, and the dialog waits for a new decision.
        if (entry == nullptr)
        {
            dialog->refocusName();
            return;
        }

        entry->copyDataFrom (pendingLibraryRecord.get());
        // Set after the copy so that the player's choices, and not values from the fetched record,
        // have the last word.
        entry->channelOnly = overwrite.channelOnly ? 1 : 0;
        entry->savedChannel = (uint32_t) juce::jmax (0, overwrite.channel);
        entry->modified = 1;

        // The data now comes from the connected unit: stamped with it, so a later load does not
        // take it for data of the firmware it was first saved with.
        entry->deviceId = modelByte;
        entry->firmwareMajor = (uint8_t) (getDeviceFirmwareMajor() & 0xFF);
        entry->firmwareMinor = (uint8_t) (getDeviceFirmwareMinor() & 0xFF);

        if (overwrite.channelOnly)
            entry->channelData.clear();

        library->setBlockLink (overwrite.blockId, overwrite.channelOnly ? overwrite.channel : -1, entry->entryId);
    }

    finishLibrarySave (*dialog, *library);
}

// The common end of adding, overwriting and renaming. The listener is released so that another
// page can use the shared dialog, and the pending state goes last, which leaves the page ready for
// the next save.
void EffectEditorContent::finishLibrarySave (BlockLibrarySaveDlg& dialog, BlockLibraryManager& library)
{
    dialog.setVisible (false);
    dialog.listener = nullptr;
    library.writeBlockFiles();
    updateLibraryDropDown();
    pendingLibraryRecord.reset();
    pendingLibraryBlockId = 0;
    pendingLibraryMode = 0;
}

// Drops the fetched record without changing the library. If an overwrite question is still open,
// its answer resets the flag and then stops, because no record is pending any more.
void EffectEditorContent::saveDialogCancelled()
{
    if (auto* dialog = shared.saveDialog)
    {
        dialog->setVisible (false);
        dialog->listener = nullptr;
    }

    pendingLibraryRecord.reset();
    pendingLibraryBlockId = 0;
    pendingLibraryMode = 0;
}
