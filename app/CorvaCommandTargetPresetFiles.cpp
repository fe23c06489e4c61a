/*
 * Runs the preset file commands, mostly by queueing device operations or asking the player first.
 * Import and template commands choose a file and hand it to openFile, whose preset data comes back
 * to importPresetData for the final paste into the edit buffer. Questions are answered later, so
 * the handlers keep copies of what they need and look up the device manager again. The manager
 * window and the online exchange are opened here too, the latter after the preset names are
 * complete.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "online/VarnChange.h"

// The preset file commands (exports, import, new from template, the last step of every preset
// import), the manager window's tabs and the online exchange.

namespace
{
    /** The edit buffer: the location of the current preset in every export and in "Paste Preset". */
    constexpr uint16_t editBufferBank = 0x7F, editBufferSlot = 0x7F;

    OperationId exportOperationFor (int kind)
    {
        switch (kind)
        {
            case 3: return OperationId::fileSnapshot;
            case 4: return OperationId::fileExportToTemplates;
            case 5: return OperationId::exportPresetBundle;
            // Any kind other than 3, 4 or 5 is exported as SysEx.
            default: return OperationId::fileExportToSysex;
        }
    }
}

void CorvaCommandTarget::exportCurrentPreset (int kind)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    // Support is checked before anything is queued, so an unsupported bundle export ends with the
    // reason and leaves the operation alone.
    if (kind == 5)
    {
        juce::String message;

        if (! dm->supportsBundles (message))
        {
            DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit", message);
            return;
        }
    }

    auto& operation = dm->getOperation (exportOperationFor (kind));

    // The bank and slot are written just when the queue accepts the operation; a refused request
    // leaves the values of the earlier one as they were.
    if (dm->queueOperation (&operation))
    {
        operation.dumpBank = editBufferBank;
        operation.dumpSlot = editBufferSlot;
    }
}

void CorvaCommandTarget::importPresetFile()
{
    juce::String folder = services.configuration != nullptr ? services.configuration->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    // The folder is stored back after existingFolderOrDocuments has had its chance to replace it,
    // so the setting matches the folder the dialog opens in.
    if (services.configuration != nullptr)
        services.configuration->mruDirImport = folder;

    if (! startAsking (Question::importFile))
        return;

    DialogService::getInstance().chooseFileToOpen (getText (22), juce::File (folder), "*.syx;*.kelBundle",
                                                   whenAnswered (Question::importFile, [] (CorvaCommandTarget& target, std::optional<juce::File> file)
                                                                 {
                                                                     // No file means the player cancelled. Passing true
                                                                     // makes openFile remember the chosen file's folder
                                                                     // for the next import.
                                                                     if (file.has_value())
                                                                         target.openFile (*file, true); }));
}

void CorvaCommandTarget::newFromTemplate()
{
    juce::String folder = services.configuration != nullptr ? services.configuration->templatesDir : juce::String();
    existingFolderOrDocuments (folder);

    if (services.configuration != nullptr)
        services.configuration->templatesDir = folder;

    if (! startAsking (Question::templateFile))
        return;

    DialogService::getInstance().chooseFileToOpen (getText (23), juce::File (folder), "*.syx",
                                                   whenAnswered (Question::templateFile, [] (CorvaCommandTarget& target, std::optional<juce::File> file)
                                                                 {
                                                                     // Passing false keeps a template's folder from
                                                                     // replacing the remembered import folder.
                                                                     if (file.has_value())
                                                                         target.openFile (*file, false); }));
}

// Last step for a single preset: it is pasted at once, or after a question when unsaved edits
// would be lost and the setting asks for a prompt.
void CorvaCommandTarget::importPresetData (const juce::MemoryBlock& data)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    const auto paste = [] (CorvaDeviceManager& manager, const juce::MemoryBlock& image)
    {
        // Tested at the moment of pasting, so it also holds after a late answer. Empty data, or a
        // paste that is still active, makes this one drop out without a message.
        if (! image.isEmpty() && manager.getOperation (OperationId::pastePreset).active == 0)
            manager.requestPastePreset (editBufferBank, editBufferSlot, &image);
    };

    // Validity is tested first; without a valid preset there are no edits to protect, and the
    // paste goes ahead unprompted.
    const bool edited = dm->isPresetValid() && dm->getPresetBlockList().isEdited();

    if (! edited || services.configuration == nullptr || ! services.configuration->promptEdited)
    {
        paste (*dm, data);
        return;
    }

    if (! startAsking (Question::importOverEdits))
        return;

    // The handler holds its own copy of the data, because the caller's block may be gone by the
    // time the player answers.
    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                  "The current preset is edited.\nDo you want to import the preset?",
                                                  whenAnswered (Question::importOverEdits, [paste, data] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    if (auto* manager = target.services.deviceManager; ok && manager != nullptr)
                                                                        paste (*manager, data); }));
}

void CorvaCommandTarget::clearFileItemList()
{
    bankFileEntries.clear();
}

void CorvaCommandTarget::showManagePresets()
{
    auto* dm = services.deviceManager;

    if (dm != nullptr && dm->isPresetValid())
    {
        // The preset number is taken from this list when the question is asked, so the revert
        // concerns that preset even if another has become current before the answer.
        const auto list = dm->getPresetBlockList();

        if (list.isEdited())
        {
            if (! startAsking (Question::managePresets))
                return;

            DialogService::getInstance().showOkCancelBox (
                juce::MessageBoxIconType::WarningIcon, getText (92), getText (51),
                whenAnswered (Question::managePresets, [presetNumber = list.getPresetNumber()] (CorvaCommandTarget& target, bool ok)
                              {
                                  auto* manager = target.services.deviceManager;

                                  if (! ok || manager == nullptr)
                                      return;

                                  // The player has just agreed to lose the edits of the preset asked about: the revert asks no second question.
                                  auto& revert = manager->getOperation (OperationId::revertPreset);

                                  // The number is set if the revert is accepted. The manager
                                  // window opens after OK in either case, without waiting for the
                                  // revert to finish.
                                  if (manager->queueOperation (&revert))
                                      revert.number = presetNumber;

                                  target.showManageCabsTab (0); }));
            return;
        }
    }

    showManageCabsTab (0);
}

void CorvaCommandTarget::showManagePresetsTab()
{
    showManageCabsTab (0);
}

void CorvaCommandTarget::showManageCabsTab (int tab)
{
    // If the popups cannot all be hidden, the window stays closed.
    if (actions != nullptr && ! actions->hidePopups())
        return;

    if (services.managerWindow != nullptr)
        services.managerWindow->showTab (tab, this);
}

void CorvaCommandTarget::showManageProfilesTab()
{
    showManageCabsTab (3);
}

// May need two rounds. With a full list of names the exchange opens now; otherwise a refresh of
// the names is queued and the wish to open is noted in exchangePending.
void CorvaCommandTarget::openVarnChange()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! deviceInfo.valid || ! deviceInfo.featureFlag)
        return;

    juce::StringArray names;
    dm->getPresetNameList (names, true);

    // The list counts as complete when it has one name for each preset the model holds: 300 names
    // on a model with 512 presets lead to the refresh below.
    if ((uint32_t) names.size() == getModelPresetCount (deviceInfo))
    {
        if (auto* exchange = services.exchange)
        {
            // These are the three models that isModelCompatible treats as interchangeable.
            exchange->setModels ({ 16, 17, 18 });
            exchange->startSearch (dm->getDeviceInformation(), getPresetNumberOffset());
            exchange->show();
        }
        else
        {
            showComingSoon (1310); // the exchange's window comes later: said so, not handed on to nothing
        }

        return;
    }

    auto& refresh = dm->getOperation (OperationId::refreshPresetNames);

    if (dm->isVersionValid())
        dm->queueOperation (&refresh);

    // The flag is set if the refresh is active, whether it was queued just now or was already
    // running. If it could not start, nothing is left pending.
    if (refresh.active != 0)
        exchangePending = true;
}
