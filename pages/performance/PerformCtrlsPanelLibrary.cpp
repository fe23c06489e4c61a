/*
 * Saves the per-preset performance block to the block library, offers stored entries for loading
 * and drives the value bubble of hovered knobs. A save runs in steps: the menu choice asks the
 * unit for the block, the reply fills pendingLibraryRecord and opens the save dialog, and
 * accepting stores the record under a free name or asks before overwriting. The pending record is
 * the state these steps share; without it neither accepting nor the overwrite answer stores
 * anything. Loading, refreshing and showing the folder are passed to the application's command
 * target.
 */
#include "pages/performance/PerformCtrlsPanel.h"

#include "core/DialogService.h"
#include "device/BlockRecord.h"
#include "pages/library/BlockLibraryManager.h"
#include "skin/StringTable.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KELRotaryKnob.h"
#include "widgets/knobs/ParamValueBubble.h"
#include "widgets/readouts/VarnexReadout.h"

// The panel's block library menu (saving the per-preset set as a "Performance" entry and loading
// one back) and the value bubble over a hovered knob.

namespace
{
    constexpr int overwriteStringId = 15;
    constexpr const char* overwriteText = "The name you provided is already in use for this block type.\n"
                                          "Do you want to overwrite the existing block entry?";
    constexpr uint32_t bubbleDelayMs = 250;
    // Compared with the time since the last mouse-up on a knob: an enter 10 ms later is ignored,
    // one 11 ms later counts.
    constexpr uint32_t reEnterAfterMouseUpMs = 11;

    /** The tile a component lies in (itself or an ancestor), or nullptr. */
    PerformCtrl* tileOf (juce::Component* component)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (auto* tile = dynamic_cast<PerformCtrl*> (c))
                return tile;

        return nullptr;
    }
} // namespace

//==============================================================================
juce::PopupMenu PerformCtrlsPanel::buildLibraryMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (saveToLibraryCommand, "Save to library...");

    juce::PopupMenu load;

    if (auto* library = services.blockLibrary)
    {
        juce::Array<juce::Uuid> uuids;
        library->getBlocksOfType (performanceEffectType, uuids);
        // Held while entries are looked up and their names read. The uuids were collected before
        // the lock was taken, so an entry may be gone by now; the null test skips it.
        const juce::ScopedLock sl (library->getLock());

        // An item's id carries two numbers, the entry id in the upper 16 bits and the load command
        // in the lower 16: entry 3 gives 3 * 65536 + 2002 = 198610. The low half is never zero, so
        // an entry can't be mistaken for the 0 of a dismissed menu.
        for (const auto& uuid : uuids)
            if (const auto* entry = library->getBlockByUuid (uuid))
                load.addItem ((int) (((uint32_t) entry->entryId << 16) | (uint32_t) loadEntryCommand), entry->name);
    }

    menu.addSubMenu ("Load from library", load);
    menu.addSeparator();
    menu.addItem (refreshLibraryCommand, "Refresh library");
    menu.addSeparator();
    menu.addItem (showFolderCommand, "Show Folder");
    return menu;
}

void PerformCtrlsPanel::showLibraryMenu()
{
    auto options = juce::PopupMenu::Options();

    if (libraryArrow != nullptr)
        options = options.withTargetComponent (libraryArrow.get());

    // The choice arrives in a callback that may run after the panel is gone, hence the SafePointer
    // instead of a plain this.
    DialogService::getInstance().showPopupMenu (buildLibraryMenu(), options,
                                                [safeThis = juce::Component::SafePointer<PerformCtrlsPanel> (this)] (int id)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->libraryMenuChosen (id);
                                                });
}

void PerformCtrlsPanel::libraryMenuChosen (int id)
{
    if (id == 0)
        return;

    if (id == saveToLibraryCommand)
    {
        // The block's data comes back in onListReply, and the save dialog opens then.
        requestFunction1F (PerformCtrl::performanceBlock);
        return;
    }

    // The id is passed on whole, so for a load the command target receives the entry id in the
    // upper half as well.
    if (services.commandTarget == nullptr)
        return;

    // Show Folder, Refresh Library and loading an entry run as the application's commands, as from a menu.
    juce::ApplicationCommandTarget::InvocationInfo info (id);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    services.commandTarget->perform (info);
}

void PerformCtrlsPanel::onListReply (uint32_t first, const ListReply&, const juce::MemoryBlock& replyBytes)
{
    blockDataReceived (first, replyBytes);
}

// Starts a new pending record from the reply, replacing one left by an earlier request. Replies
// for other blocks and empty replies leave the present record alone. With no dialog to show, the
// record just stays pending.
void PerformCtrlsPanel::blockDataReceived (uint32_t blockId, const juce::MemoryBlock& data)
{
    if (blockId != PerformCtrl::performanceBlock || data.isEmpty())
        return;

    pendingLibraryRecord = std::make_unique<BlockRecord>();
    pendingLibraryRecord->effectType = performanceEffectType;
    pendingLibraryRecord->blockId = (uint16_t) PerformCtrl::performanceBlock;
    pendingLibraryRecord->setData (data);

    if (auto* dialog = findSaveDialog ? findSaveDialog() : nullptr)
        dialog->showForEntry (this, BlockLibrarySaveDlg::save, juce::Uuid::null(), "Performance");
}

void PerformCtrlsPanel::saveDialogAccepted()
{
    auto* dialog = findSaveDialog ? findSaveDialog() : nullptr;
    auto* library = services.blockLibrary;

    // While the player is asked whether to overwrite, a second Save waits for that answer.
    if (dialog == nullptr || library == nullptr || pendingLibraryRecord == nullptr || overwriteQuestionOpen)
        return;

    // Trimmed first, so a name of spaces counts as empty, and the free-name test, the stored name
    // and the question all use the same text.
    const auto name = dialog->getName().trim();

    if (name.isEmpty())
    {
        dialog->refocusName();
        return;
    }

    if (library->isNameFree (performanceEffectType, name))
    {
        pendingLibraryRecord->name = name;
        pendingLibraryRecord->modified = 1;
        // The record is moved away here and pendingLibraryRecord is null afterwards, so name and
        // modified have to be set before this line.
        const auto entryId = library->addBlock (std::move (pendingLibraryRecord));
        library->setBlockLink ((uint16_t) PerformCtrl::performanceBlock, -1, entryId);
        finishSave (*dialog, *library);
        return;
    }

    juce::String question (overwriteText);

    if (services.stringStore != nullptr)
        services.stringStore->getString (overwriteStringId, question);

    overwriteQuestionOpen = true;
    // The name is captured by value: the answer applies to the name that was asked about, even if
    // the dialog's text changes meanwhile.
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", question,
                                                  [safeThis = juce::Component::SafePointer<PerformCtrlsPanel> (this), name] (bool ok)
                                                  {
                                                      if (safeThis != nullptr)
                                                          safeThis->overwriteAnswered (name, ok);
                                                  });
}

void PerformCtrlsPanel::overwriteAnswered (const juce::String& name, bool ok)
{
    // Cleared before any early return; otherwise saveDialogAccepted would turn down every later
    // Save.
    overwriteQuestionOpen = false;

    auto* dialog = findSaveDialog ? findSaveDialog() : nullptr;
    auto* library = services.blockLibrary;

    // The save may have been cancelled, or the dialog handed to another page, while the question showed.
    if (dialog == nullptr || library == nullptr || pendingLibraryRecord == nullptr
        || dialog->listener != static_cast<BlockLibrarySaveDlg::Listener*> (this))
        return;

    if (! ok)
    {
        dialog->refocusName();
        return;
    }

    // Stays 0 unless the entry is found below, so 0 stands for "no entry of that name any more"
    // and sends the player back to the name field.
    uint16_t entryId = 0;

    {
        // One lock covers the lookup, the copy and the reading of the id. Its scope ends before
        // the link is set and the files are written.
        const juce::ScopedLock sl (library->getLock());

        if (auto* entry = library->getBlockByName (performanceEffectType, name))
        {
            entry->copyDataFrom (pendingLibraryRecord.get());
            entry->modified = 1;
            entryId = entry->entryId;
        }
    }

    if (entryId == 0)
    {
        dialog->refocusName();
        return;
    }

    library->setBlockLink ((uint16_t) PerformCtrl::performanceBlock, -1, entryId);
    finishSave (*dialog, *library);
}

// The last step of both save paths. After a new entry the record has already been moved away and
// the reset does nothing; after an overwrite it frees the record whose data was copied.
void PerformCtrlsPanel::finishSave (BlockLibrarySaveDlg& dialog, BlockLibraryManager& library)
{
    endSave (dialog);
    library.writeBlockFiles();
    pendingLibraryRecord.reset();
}

void PerformCtrlsPanel::saveDialogCancelled()
{
    // This also settles an overwrite question that still shows: its answer finds no pending record
    // and returns.
    pendingLibraryRecord.reset();

    if (auto* dialog = findSaveDialog ? findSaveDialog() : nullptr)
        endSave (*dialog);
}

void PerformCtrlsPanel::endSave (BlockLibrarySaveDlg& dialog)
{
    dialog.setVisible (false);
    dialog.setWantsKeyboardFocus (false);
    // overwriteAnswered compares this listener with the panel to see whether the dialog still
    // belongs to it.
    dialog.listener = nullptr;
}

//==============================================================================
void PerformCtrlsPanel::showValueBubble (bool show, KELEffectParam* knobBinding)
{
    if (valueBubble == nullptr)
        return;

    auto* knob = dynamic_cast<KELRotaryKnob*> (knobBinding);
    auto* valueField = knob != nullptr ? knob->getValueReadout() : nullptr;
    // The bubble stands in for a hidden value field only: a knob whose field is visible, that has
    // no field, or whose value editor is open gets none.
    const bool visible = show && knob != nullptr && valueField != nullptr && ! valueField->isVisible() && ! knob->isValueEditorOpen();

    if (visible)
    {
        juce::Point<int> at;

        // Centred above the tile: a tile at x 100 and 120 wide with a bubble 60 wide gives 100 +
        // 60 - 30 = 130, and the bubble's lower edge meets the tile's top. A knob outside any tile
        // leaves the point at (0, 0).
        if (auto* tile = tileOf (knob))
            at = { tile->getX() + tile->getWidth() / 2 - valueBubble->getWidth() / 2, tile->getY() - valueBubble->getHeight() };

        valueBubble->setTopLeftPosition (at);
        valueBubble->setAlwaysOnTop (true);
        valueBubble->toFront (false);
        valueBubble->setParamText ({});
        valueBubble->setValueText (valueField->getText());
        valueBubble->effectId = knob->blockId;
        valueBubble->paramId = knob->paramId;
    }

    valueBubble->requestVisibility (visible, (int) bubbleDelayMs);
}

void PerformCtrlsPanel::mouseUp (const juce::MouseEvent& event)
{
    // 0 stands for "no recent mouse-up on a knob", so a release on anything else ends the
    // suppression in mouseEnter.
    knobMouseUpMs = dynamic_cast<KELRotaryKnob*> (event.eventComponent) != nullptr ? juce::Time::getMillisecondCounter() : 0;
}

void PerformCtrlsPanel::mouseEnter (const juce::MouseEvent& event)
{
    auto* knob = dynamic_cast<KELRotaryKnob*> (event.eventComponent);

    // Right after a drag on the knob ends, the pointer "enters" it again: that shows nothing.
    if (knob == nullptr || (knobMouseUpMs != 0 && juce::Time::getMillisecondCounter() - knobMouseUpMs < reEnterAfterMouseUpMs))
        return;

    showValueBubble (true, knob);
}

void PerformCtrlsPanel::mouseExit (const juce::MouseEvent& event)
{
    if (auto* knob = dynamic_cast<KELRotaryKnob*> (event.eventComponent))
        showValueBubble (false, knob);
}
