/*
 * Carries out the block editor's commands by reading the page's current state and handing the work
 * to the library, the device, a dialog or the desktop. The library commands take the entry chosen
 * in libraryDropDown, copy what they need while holding the library's lock, and act on the copy
 * after letting it go. Saving only notes the pending block and mode and queues a query on the
 * device. Deleting runs in two steps: the question is asked first, and its callback does the
 * deletion. Assigning a performance control finds a control on the page, checks its parameter
 * against the effect type's record, and passes on a filled record.
 */
#include "pages/editor/EffectEditorContent.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DesktopLauncher.h"
#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/BlockStateRecord.h"
#include "device/CorvaDeviceManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/KELEffectParam.h"
#include "pages/library/BlockLibraryManager.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "skin/StringTable.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/knobs/KinecabControl.h"
#include "widgets/dropdowns/MoxDropDownCtrl.h"
#include "widgets/meters/MoxGraphCtrl.h"

// The page navigation, block library and performance-control commands of the block editor.

namespace
{
    /** The built-in strings of the library delete question, with their texts for a missing table. */
    juce::String tableString (const StringTable* table, int id, const char* fallback)
    {
        // Stays empty when there is no table or the lookup yields nothing; both cases end in the
        // fallback text.
        juce::String text;

        if (table != nullptr)
            table->getString (id, text);

        return text.isNotEmpty() ? text : juce::String (fallback);
    }

    /** A label of a performance control: line feeds become blanks, carriage returns go, at most 15 characters. */
    juce::String performanceLabel (juce::String text)
    {
        // "Low\r\nCut" becomes "Low Cut": the line feed turns into the blank and the carriage
        // return is dropped, so a two-line caption keeps one space between its words.
        return text.replaceCharacter ('\n', ' ').removeCharacters ("\r").substring (0, 15);
    }
} // namespace

//==============================================================================
void EffectEditorContent::selectAdjacentPage (bool forward)
{
    int visible = 0;

    // Only visible tabs count, so the wrap below stays within the tabs the current block shows.
    for (const auto& tab : pageTabs)
        if (tab.button != nullptr && tab.button->isVisible())
            ++visible;

    // The page keys belong to the control-switch MIDI dialog while it is up.
    if (shared.switchMidiDialog != nullptr && shared.switchMidiDialog->isShowingAnySelectorControl())
        return;

    // With no visible tab, stepping back would wrap to -1. The effect type is an index into
    // tabIndexByType, so it must be below numEffectTypes.
    if (visible == 0 || effectType >= (uint32_t) numEffectTypes)
        return;

    // Wraps at both ends. With three visible tabs, going forward from 2 gives 3 and so 0, and
    // going back from 0 gives -1 and so 2.
    auto index = tabIndexByType[(size_t) effectType] + (forward ? 1 : -1);

    if (index < 0)
        index = visible - 1;
    else if (index >= visible)
        index = 0;

    // Keeps the index inside pageTabs before it is used below.
    if (index > numTabs - 1)
        return;

    // Goes through selectTabFromButton so that the library controls and the built page follow the
    // new tab.
    selectTabFromButton (pageTabs[(size_t) index].button.get());
}

// Once the tabs are hidden, selectAdjacentPage counts none and returns, so the page keys do
// nothing until tabs are shown again.
void EffectEditorContent::hidePageTabs()
{
    for (auto& tab : pageTabs)
    {
        if (tab.button != nullptr)
        {
            tab.button->setEnabled (false);
            tab.button->setVisible (false);
        }
    }
}

// Gives the first graph in pageControls order whose first curve is enabled, or null when there is
// none. A graph with curve 0 off is passed over even if other curves are on.
KELEffectParam* EffectEditorContent::findGraphControl() const
{
    for (auto* component : pageControls)
        if (auto* graph = dynamic_cast<MoxGraphCtrl*> (component); graph != nullptr && graph->curves[0].enabled)
            return graph;

    return nullptr;
}

//==============================================================================
bool EffectEditorContent::hasLibrarySelection() const
{
    if (libraryDropDown == nullptr)
        return false;

    // The selection is judged by its text, so an entry with an empty text counts as no selection.
    juce::String text;
    libraryDropDown->getSelectedText (text);
    return text.isNotEmpty();
}

void EffectEditorContent::saveBlockToLibrary (int action)
{
    // Nothing is pending for no block or a shunt: there is nothing to save.
    if (blockId == 0 || isShuntBlockId (blockId))
        return;

    // Written before the device is checked, so the block and mode stay recorded even when no query
    // can be queued. Action 0 means Save; any other value means Save As.
    pendingLibraryBlockId = blockId;
    pendingLibraryMode = action == 0 ? librarySave : librarySaveAs;

    auto* device = services.deviceManager;

    if (device == nullptr)
        return;

    // A second Save while the query waits updates the pending action only.
    auto& query = device->getOperation (OperationId::libraryQueryBlock);

    if (query.active != 0)
        return;

    // The query receives its block id only when the device accepts it into the queue.
    if (device->queueOperation (&query))
        query.blockId = blockId;
}

void EffectEditorContent::renameLibraryBlock()
{
    auto* library = services.blockLibrary;

    if (library == nullptr || libraryDropDown == nullptr || shared.saveDialog == nullptr)
        return;

    const auto entryNumber = libraryDropDown->getValue16();
    // Copies outlive the lock. The entry pointer is used only inside the locked scope, because the
    // library may change once the lock is released, and the dialog opens without holding it.
    juce::Uuid uuid;
    juce::String name;

    {
        const juce::ScopedLock sl (library->getLock());
        const auto* entry = library->getBlockByEntryId (entryNumber);

        if (entry == nullptr)
            return;

        uuid = entry->uuid;
        name = entry->name;
    }

    shared.saveDialog->showForEntry (this, BlockLibrarySaveDlg::rename, uuid, name);
}

void EffectEditorContent::deleteLibraryBlock()
{
    auto* library = services.blockLibrary;

    if (library == nullptr || libraryDropDown == nullptr)
        return;

    // One question at a time: the flag is set before the box opens and cleared by its callback on
    // both OK and Cancel, so a repeated command cannot stack a second box.
    if (libraryDeleteQuestionOpen)
        return;

    const auto title = tableString (services.stringTable, 10, "Confirm Library Delete");
    const auto question = tableString (services.stringTable, 11, "Deleting the block entry from the library will also delete the library file from disk.\nDo you want to continue?");

    // The entry deleted is the one selected when the player was asked.
    libraryDeleteQuestionOpen = true;
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, question,
                                                  [safeThis = juce::Component::SafePointer<EffectEditorContent> (this),
                                                   entryNumber = libraryDropDown->getValue16()] (bool ok)
                                                  {
                                                      // The answer can arrive after the page has been
                                                      // destroyed; the SafePointer is then null and
                                                      // nothing is touched.
                                                      if (safeThis == nullptr)
                                                          return;

                                                      safeThis->libraryDeleteQuestionOpen = false;

                                                      if (ok)
                                                          safeThis->deleteLibraryEntry (entryNumber);
                                                  });
}

void EffectEditorContent::deleteLibraryEntry (uint16_t entryNumber)
{
    auto* library = services.blockLibrary;

    if (library == nullptr)
        return;

    // Filled under the lock and used after it, so the file deletion runs without the library being
    // locked by this method.
    juce::Uuid uuid;
    bool found = false;

    {
        const juce::ScopedLock sl (library->getLock());

        // Runs from the end because removing a link shifts the later ones down; counting upwards
        // would skip the link after each removed one. The links go before the entry is looked up,
        // whether or not it is found.
        for (int i = library->links.size(); --i >= 0;)
            if (library->links.getUnchecked (i)->entryId == entryNumber)
                library->links.remove (i);

        if (const auto* entry = library->getBlockByEntryId (entryNumber))
        {
            uuid = entry->uuid;
            found = true;
        }
    }

    if (found)
        library->deleteBlockFile (uuid, true);

    // Refreshed even when the entry was not found, so the list drops an entry that has gone in the
    // meantime.
    updateLibraryDropDown();
}

void EffectEditorContent::showLibraryFolder()
{
    juce::String path;

    // The configured blocks folder is the default; the file path of a selected entry replaces it
    // below.
    if (services.configuration != nullptr)
        path = services.configuration->blocksDefsDir;

    if (auto* library = services.blockLibrary; library != nullptr && libraryDropDown != nullptr)
    {
        const juce::ScopedLock sl (library->getLock());

        if (const auto* entry = library->getBlockByEntryId (libraryDropDown->getValue16()))
            path = entry->filePath;
    }

    // juce::File expects an absolute path, so an empty or relative one ends the command here.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File target (path);

    // A file is shown by opening the folder that holds it; the path goes to the launcher as one argument.
    if (target.isDirectory())
        DesktopLauncher::getInstance().openFolder (target);
    else if (target.existsAsFile())
        DesktopLauncher::getInstance().openFolder (target.getParentDirectory());
}

//==============================================================================
void EffectEditorContent::assignPerformanceControl (int slot, bool global, int forBlockId, int paramId)
{
    // Stays null unless one of the branches finds a control, and null ends the command. A negative
    // block or parameter id selects the last touched control; otherwise the first page control
    // bound to both ids is taken, passing over any KinecabControl.
    KELEffectParam* control = nullptr;

    if (shared.performPanel != nullptr && shared.performPanel->isShowing())
    {
        // While the panel shows, only a control dragged onto it is assigned, and the panel does that itself.
        control = nullptr;
    }
    else if (! isVisible())
    {
        control = nullptr;
    }
    else if (forBlockId < 0 || paramId < 0)
    {
        control = lastTouchedControl;
    }
    else
    {
        for (auto* component : pageControls)
        {
            auto* binding = dynamic_cast<KELEffectParam*> (component);

            if (binding != nullptr && binding->blockId == forBlockId && binding->paramId == paramId
                && dynamic_cast<KinecabControl*> (component) == nullptr)
            {
                control = binding;
                break;
            }
        }
    }

    if (control == nullptr)
        return;

    const auto kind = controlKind (dynamic_cast<juce::Component*> (control));

    // Kind 0 marks a control that cannot be assigned.
    if (kind == 0)
        return;

    const auto controlBlock = control->blockId;
    const auto controlParam = control->paramId;
    // Shunts all share type 6; other blocks get their type from their id. The type picks the
    // record that bounds the parameter ids.
    const auto type = isShuntBlockId (controlBlock) ? 6 : (int) layoutTypeOfBlockId (controlBlock);
    const auto* record = getEffectTypeRecord (type);

    // Valid parameters run from 0 to paramCount - 1, so a count of 20 refuses parameter 20.
    // Parameter 46 of type 38 is refused even when it is in range.
    if (record == nullptr || (int) controlParam >= record->paramCount || (type == 38 && controlParam == 46))
        return;

    juce::String blockLabel;

    // Blocks 37 to 45 are named from their id alone, without asking the device.
    if (controlBlock >= 37 && controlBlock <= 45)
    {
        getBlockIdName (controlBlock, blockLabel);
    }
    else
    {
        BlockStateRecord state;

        if (services.deviceManager != nullptr && services.deviceManager->getBlockState (controlBlock, state))
        {
            // The instance index starts at 0, so index 1 gives the number 2: "Amp" becomes "Amp2",
            // while "Amp 2" stays as it is. A type with a single instance gets no number.
            blockLabel = state.getShortName();

            // The unit's short names of numbered blocks already end in their number ("Amp 2").
            if (const auto number = juce::String ((int) state.getInstanceIndex() + 1);
                record->instanceCount > 1 && ! blockLabel.trimEnd().endsWith (number))
                blockLabel << number;
        }
        else
        {
            getBlockIdName (controlBlock, blockLabel);
        }
    }

    PerformanceControlRecord performanceControl;
    performanceControl.index = slot;
    performanceControl.global = global;
    performanceControl.values[0] = kind;
    performanceControl.values[1] = controlBlock;
    performanceControl.values[2] = controlParam;
    // Cut after the number has been added, so the whole label keeps to 15 characters.
    performanceControl.names[0] = blockLabel.substring (0, 15);
    performanceControl.names[1] = performanceLabel (control->getName());
    setPerformanceControl (performanceControl);
}
