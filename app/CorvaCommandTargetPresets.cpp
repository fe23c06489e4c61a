/*
 * Carries out the commands that act on the unit's current preset, and fills and updates the preset
 * list in the picker. Handlers that need the unit return early without a device manager and
 * otherwise pass the work on as a request or a queued operation. The picker's path runs from
 * showPresetPicker through showPickerWithNames to followNamesInPicker, which patches rows when
 * definitions change. They share pickerMode, which showPresetPicker expects to be set already, and
 * namesInPicker, a snapshot of the list last shown. Preset numbers count from 0;
 * getPresetNumberOffset is added only to text the player reads.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "device/PresetPicker.h"
#include "layout/EffectManager.h"

#include <cmath>

// The preset commands (clear, save, step, the control bar's fields, save all blocks) and the
// numbered preset picker shown to change preset or to choose the target of a copy.

namespace
{
    constexpr uint32_t editedColour = 0xFFFF0000;
    constexpr uint32_t emptySlotColour = 0x99000000;

    /** Zero-padded to the digits of the count: floor (log10 (count)) + 1. */
    juce::String padNumber (int number, int count)
    {
        // For 512 presets log10 is about 2.7, so the width is 3 and 7 becomes 007. Zero has no
        // logarithm, so an empty count falls back to one digit.
        const auto digits = count > 0 ? (int) std::floor (std::log10 ((double) count)) + 1 : 1;
        return juce::String (number).paddedLeft ('0', digits);
    }

    // The current preset's state, copied at one moment. While valid is false number is 0, which is
    // also a real preset, so check valid before using it.
    struct CurrentPreset
    {
        bool valid = false;
        uint32_t number = 0;
        bool edited = false;
        juce::String name;
    };

    CurrentPreset readCurrentPreset (const CorvaDeviceManager& dm)
    {
        CurrentPreset current;

        if (dm.isPresetValid())
        {
            const auto list = dm.getPresetBlockList();
            current.valid = true;
            current.number = list.getPresetNumber();
            current.edited = list.isEdited();
            current.name = list.getPresetName();
        }

        return current;
    }
}

uint32_t CorvaCommandTarget::getModelPresetCount (const DeviceInfoCopy& info)
{
    // The test-release bit is masked out so that a test build compares by its plain major number
    // below.
    const auto major = info.firmwareMajor & ~CorvaDeviceManager::firmwareTestReleaseBit;

    switch (info.model)
    {
        case 3: return 384;
        case 5: case 10: return 128;
        // Firmware 15.3 gives 512, while 15.4 and 16.0 give 768.
        case 6: case 7: return (major >= 16 || (major == 15 && info.firmwareMinor >= 4)) ? 768u : 512u;
        case 8: case 17: case 18: return 512;
        case 16: return info.presetCount != 0 ? info.presetCount : 512u;
        // The count the unit reported, which can be 0; stepPreset checks for that.
        default: return info.presetCount;
    }
}

void CorvaCommandTarget::clearPreset()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || ! startAsking (Question::clearPreset))
        return;

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                  "Are you sure you want to clear the current preset?",
                                                  whenAnswered (Question::clearPreset, [] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    // The manager is fetched again from the target when
                                                                    // the answer arrives, because the pointer checked
                                                                    // before the question may no longer be current.
                                                                    if (auto* manager = target.services.deviceManager; ok && manager != nullptr)
                                                                        manager->queueOperation (&manager->getOperation (OperationId::clearPreset)); }));
}

void CorvaCommandTarget::savePreset()
{
    auto* dm = services.deviceManager;

    // Nothing is saved while the name is still being typed, as the edit is not finished.
    if (dm == nullptr || (actions != nullptr && actions->isPresetNameBeingEdited()))
        return;

    const auto current = readCurrentPreset (*dm);

    // Saves over the preset's own number; confirmSaveCopy handles saving to another slot.
    if (current.valid)
        dm->requestSavePreset ((int) current.number);
}

void CorvaCommandTarget::editControlBarField (int field)
{
    if (actions == nullptr || actions->isAnyFloatingPanelVisible())
        return;

    // The number is cast unchecked, so callers must pass a value of ControlBarField.
    actions->editControlBarField ((CommandPageActions::ControlBarField) field);
}

void CorvaCommandTarget::stepPreset (bool forward)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || ! deviceInfo.valid)
        return;

    const auto current = readCurrentPreset (*dm);
    const auto count = getModelPresetCount (deviceInfo);

    // A count of 0 must stop here: going back from preset 0 would otherwise compute 0 - 1 in
    // unsigned arithmetic and ask for a huge number.
    if (! current.valid || count == 0)
        return;

    uint32_t next = 0;

    // Both directions wrap round. With 512 presets, forward from 511 gives 0 and back from 0 gives
    // 511.
    if (forward)
        next = current.number + 1 >= count ? 0 : current.number + 1;
    else
        next = current.number == 0 ? count - 1 : current.number - 1;

    dm->requestChangePreset ((int) next, true);
}

// Shows the picker at once when the name list is complete. Otherwise it asks the unit for the
// names and returns, leaving a waiting mode behind; a later call in that mode shows whatever names
// there are.
void CorvaCommandTarget::showPresetPicker()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    if (actions != nullptr && actions->isAnyFloatingPanelVisible())
        actions->hidePopups();

    const auto current = readCurrentPreset (*dm);
    juce::StringArray names;
    dm->getPresetNameList (names, true);
    const auto count = (int) getModelPresetCount (deviceInfo);

    // A list whose length differs from the model's preset count is treated as not fully read, for
    // example 300 names on a unit with 512 presets.
    if (names.size() != count)
    {
        if (pickerMode == pickerChangePreset || pickerMode == pickerSaveCopy)
        {
            // The waiting mode remembers which of the two uses was asked for, so that the next
            // call can restore it.
            pickerMode = pickerMode == pickerChangePreset ? pickerChangePresetWaiting : pickerSaveCopyWaiting;

            if (dm->isVersionValid())
                dm->queueOperation (&dm->getOperation (OperationId::refreshPresetNames));

            return;
        }

        // Other modes have no waiting counterpart: they request the names and show nothing. Only
        // the two waiting modes pass on to the picker with a mismatched list.
        if (pickerMode != pickerChangePresetWaiting && pickerMode != pickerSaveCopyWaiting)
        {
            if (dm->isVersionValid())
                dm->queueOperation (&dm->getOperation (OperationId::refreshPresetNames));

            return;
        }
    }

    // Waiting for fresh names ends here whatever arrived, so a second mismatch does not loop.
    if (pickerMode == pickerChangePresetWaiting)
        pickerMode = pickerChangePreset;
    else if (pickerMode == pickerSaveCopyWaiting)
        pickerMode = pickerSaveCopy;

    showPickerWithNames (names, current.number, current.valid && current.edited);
}

void CorvaCommandTarget::showPickerWithNames (const juce::StringArray& names, uint32_t currentPreset, bool edited)
{
    auto* picker = services.picker;

    // No picker: nothing is shown, so nothing waits for its answer (a later command's follow-up
    // would otherwise be taken for the picker's).
    if (picker == nullptr)
    {
        pickerMode = pickerNone;
        return;
    }

    juce::Array<PresetPicker::Item> items;

    for (int i = 0; i < names.size(); ++i)
        items.add (makePresetItem (names, i, currentPreset, edited));

    picker->showPicker (this, items, {}, currentPreset, false);
    // Records exactly what the rows were built from, so followNamesInPicker can compare against it
    // and rebuild a row with the same highlighting.
    namesInPicker = { names, services.effectManager != nullptr ? services.effectManager->getNumDefinitionChanges() : 0, currentPreset, edited };

    // Picking the target of a copy gets its own buttons and list mode; the other modes share the
    // choosing layout.
    if (pickerMode == pickerSaveCopy)
        picker->setButtons (true, false, PresetPicker::listModeTarget);
    else
        picker->setButtons (false, true, PresetPicker::listModeChoose);

    picker->setSortChoice (services.configuration != nullptr && services.configuration->presetPickerSort);
    picker->selectItem (currentPreset);
}

PresetPicker::Item CorvaCommandTarget::makePresetItem (const juce::StringArray& names, int index, uint32_t currentPreset, bool edited) const
{
    PresetPicker::Item item;
    item.number = (uint32_t) index;
    // The item's number stays the zero-based index while its text carries the offset: index 4
    // among 512 names with offset 1 reads 005.
    item.numberText = "  " + padNumber (index + getPresetNumberOffset(), names.size()) + "  ";
    item.name = names[index].trim();

    // The edited mark is tested first, so an edited current preset keeps its colour even when its
    // name is the empty marker.
    if (edited && (uint32_t) index == currentPreset)
    {
        item.colour = editedColour;
        item.emphasised = true;
    }
    else if (names[index] == "<EMPTY>")
    {
        item.colour = emptySlotColour;
    }

    return item;
}

// Brings the rows of an open picker up to date without showing it again, so only changed names are
// touched. An empty snapshot means there is nothing to follow; showPickerWithNames fills it again.
void CorvaCommandTarget::followNamesInPicker()
{
    auto* dm = services.deviceManager;
    auto* picker = services.picker;

    if (dm == nullptr || picker == nullptr || services.effectManager == nullptr || namesInPicker.names.isEmpty())
        return;

    // The names live among the definitions: while none changed, the list shown is current.
    const auto changes = services.effectManager->getNumDefinitionChanges();

    if (changes == namesInPicker.changeCount)
        return;

    // The picker shows a bank file's presets now, not the unit's.
    if (pickerMode == pickerBankFile)
    {
        namesInPicker = {};
        return;
    }

    juce::StringArray names;
    dm->getPresetNameList (names, true);
    auto& shown = namesInPicker;

    // A list of another length is another list: the one shown stays as the player has it.
    if (names.size() != shown.names.size())
    {
        // Storing the new count keeps this same mismatch from being fetched and compared on each
        // further call.
        shown.changeCount = changes;
        return;
    }

    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == shown.names[i])
            continue;

        // The row is built with the current preset and edited state from the snapshot, so the
        // highlight stays where it was when the picker was shown.
        if (! picker->updateItem (this, makePresetItem (names, i, shown.currentPreset, shown.edited)))
        {
            // Closed, or showing something else: nothing to follow until it is shown again.
            namesInPicker = {};
            return;
        }
    }

    // The snapshot moves on only after the rows were accepted, so it keeps matching what the
    // picker displays.
    shown.names = names;
    shown.changeCount = changes;
}

int CorvaCommandTarget::getPresetNumberOffset() const noexcept
{
    // The unit's own numbering (its global parameter 83, which the control bar keeps in the settings):
    // presets shown to the player count from 0 or from 1.
    return services.configuration != nullptr ? juce::jlimit (0, 1, services.configuration->presetNumberOffset) : 0;
}

// Asks before the current preset is saved to the slot at index, which counts from 0. onAnswered
// may be empty; it receives true only if the player agreed and a device manager was there to take
// the request.
void CorvaCommandTarget::confirmSaveCopy (int index, std::function<void (bool)> onAnswered)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
    {
        if (onAnswered)
            onAnswered (false);

        return;
    }

    if (! startAsking (Question::saveCopy))
        return;

    juce::StringArray names;
    dm->getPresetNameList (names, false);

    // The preset asked about is the one to save: taken now, not when the player answers.
    const auto asked = readCurrentPreset (*dm);
    // An index outside the list yields an empty string from StringArray, which then reads as
    // unnamed.
    auto targetName = names[index].trim();
    auto currentName = asked.name.trim();

    // The name list shows an unnamed slot as "<EMPTY>"; the question names it as unnamed.
    if (targetName.isEmpty() || targetName == NameListTexts::empty)
        targetName = "[unnamed]";

    if (currentName.isEmpty())
        currentName = "[unnamed]";

    // The number is padded to three digits whatever the model, so index 4 with offset 1 reads 005.
    const auto text = getText (5)
                          .replace ("<number>", juce::String (index + getPresetNumberOffset()).paddedLeft ('0', 3))
                          .replace ("<name>", targetName)
                          .replace ("<name2>", currentName);

    DialogService::getInstance().showOkCancelBoxWithButtons (
        juce::MessageBoxIconType::WarningIcon, getText (4), text, getText (6), getText (7),
        whenAnswered (Question::saveCopy, [index, asked, onAnswered = std::move (onAnswered)] (CorvaCommandTarget& target, bool confirmed)
                      {
                          auto* manager = target.services.deviceManager;
                          confirmed = confirmed && manager != nullptr;

                          // Passes -1 as the source when no valid preset was current at the time
                          // of asking.
                          if (confirmed)
                              manager->requestSavePreset (index, asked.valid ? (int32_t) asked.number : -1, asked.edited);

                          if (onAnswered)
                              onAnswered (confirmed); }));
}

void CorvaCommandTarget::saveAllBlocksToLibrary()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    // The name is also empty when no valid preset is current, so that case ends in the same
    // message.
    if (readCurrentPreset (*dm).name.trim().isEmpty())
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Library",
                                                     "You must enter a valid preset name to run this command.");
        return;
    }

    auto& operation = dm->getOperation (OperationId::libraryQueryPreset);

    // The operation object belongs to the device manager and is reached by reference, so its block
    // id is reset only if the queue accepted it.
    if (dm->queueOperation (&operation))
        operation.blockId = 0;
}
