/*
 * Brings a preset or cabinet file into a slot of the current tab, in memory, and marks the cell as
 * pending until SAVE. importFile() asks for a file, importChosenFile() reads it, checkImportFile()
 * judges it and importEntryToSlot() converts and stores it; drops join at the last two steps.
 * Presets go through readEntryData() and makeUnitPreset(), impulse responses through
 * convertEntryToIr(). Conversion and its checks come before the slot is cleared, so refused
 * content leaves the slot as it was.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/SysExClassification.h"
#include "comm/SysExCodec.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/IdNameTables.h"
#include "device/CorvaDeviceManager.h"
#include "files/PresetTranslator.h"
#include "librarian/BrowserWorkerThread.h"
#include "librarian/VarnImportCheck.h"

#include <vector>

namespace
{
    // Titles and their string ids are both indexed by tab, 0 to 3, so the two arrays must stay in
    // step.
    constexpr const char* importTitles[] = { "Import Preset", "Import User Cab", "Import User Cab", "" };
    constexpr int importTitleIds[] = { 22, 24, 24, -1 };
    constexpr const char* presetNotMade = "Unable to import.\nThe selected file's preset could not be made into a preset of this unit.";
    constexpr const char* cabNotMade = "Unable to import.\nThe selected file's impulse response could not be converted for this unit.";
    constexpr int deepResTab = 2;

    bool isCabTab (int tab) noexcept { return tab == 1 || tab == deepResTab; }
} // namespace

// A model of 0 in deviceInfo means none is known there, and the codec's current model is used
// instead. Import checks and preset translation both rely on this value.
uint8_t VarnManageDialog::getUnitModelByte() const
{
    return deviceInfo.model != 0 ? deviceInfo.model : SysExCodec::currentModel.load();
}

//==============================================================================
void VarnManageDialog::importFile()
{
    if (memoryList == nullptr)
        return;

    // The target is fixed now, before the chooser opens, so a later change of selection does not
    // redirect the file.
    const auto target = memoryList->getFirstSelected();

    if (target < 0)
        return;

    // Without a configuration the folder starts empty, and the helper below settles on one that
    // can be opened.
    juce::String folder = configuration != nullptr ? configuration->mruDirImport : juce::String();
    existingFolderOrDocuments (folder);

    const auto tab = juce::jlimit (0, 3, currentTab);
    // The chooser answers later, when the dialog may be gone; the safe pointer is null by then,
    // where a plain this would dangle.
    juce::Component::SafePointer<VarnManageDialog> self (this);

    DialogService::getInstance().chooseFileToOpen (promptText (importTitleIds[tab], importTitles[tab]), juce::File (folder), "*.syx",
                                                   [self, tab, target] (std::optional<juce::File> chosen)
                                                   {
                                                       // The file goes to the slot chosen on the tab it was chosen for.
                                                       if (self != nullptr && self->currentTab == tab)
                                                           self->importChosenFile (chosen, target);
                                                   });
}

void VarnManageDialog::importChosenFile (const std::optional<juce::File>& chosen, int target)
{
    // A cancelled chooser gives no value and skips to the focus step. The slot is tested again
    // because time has passed since it was picked.
    if (chosen.has_value() && chosen->existsAsFile() && hasSlot (target))
    {
        // The folder is remembered even when the file itself is refused below.
        if (configuration != nullptr)
            configuration->mruDirImport = chosen->getParentDirectory().getFullPathName();

        BrowserEntry entry;
        entry.path = chosen->getFullPathName();
        // Relies on the order of the entry kinds: tab 0 gives kind 1, tab 1 gives kind 2, and so
        // on.
        entry.type = currentTab + 1;

        // The limit handed to the reader is one byte above the import limit, so a file that is
        // over by a single byte can still reach the size check in VarnImportCheck.
        const auto read = readDataFile (*chosen, VarnImportCheck::maxImportBytes + 1, entry.data);

        if (read.wasRead())
        {
            if (checkImportFile (entry.path, entry.data, false))
                importEntryToSlot (&entry, target);
        }
        else
        {
            const auto verdict = read.reason.contains ("larger") ? VarnImportCheck::refusedTooLarge : VarnImportCheck::refusedUnsupported;
            const auto message = VarnImportCheck::getMessage (verdict, currentTab);
            warn (titleText, promptText (message.stringId, message.text));
        }
    }

    // Reached on each path, cancelled and refused imports included, so the keys work on the list
    // again.
    if (memoryList != nullptr)
        memoryList->grabKeyboardFocus();
}

// Returns true without a message for an accepted file; otherwise it warns the user itself, so
// callers just stop. multi is true when several files are dropped together.
bool VarnManageDialog::checkImportFile (const juce::String& path, const juce::MemoryBlock& data, bool multi)
{
    const auto result = VarnImportCheck::check (path, data.getData(), data.getSize(), currentTab, getUnitModelByte(), multi);

    if (result.isAccepted())
        return true;

    const auto message = VarnImportCheck::getMessage (result.verdict, currentTab);
    auto text = promptText (message.stringId, message.text);

    // This message holds a placeholder for the model found in the file. A number missing from the
    // name table is shown as such, for example "model 99".
    if (result.verdict == VarnImportCheck::refusedWrongModel)
    {
        auto model = lookupTextById (DeviceModelNameTable, result.model);
        text = text.replace ("<KELMODEL>", model.isNotEmpty() ? model : "model " + juce::String (result.model));
    }

    warn (titleText, text);
    return false;
}

//==============================================================================
bool VarnManageDialog::makeUnitPreset (const juce::MemoryBlock& preset, juce::MemoryBlock& out)
{
    // The model the preset was made for, read from its own bytes.
    const auto m = VarnImportCheck::modelByteOf (preset.getData(), preset.getSize());
    const auto unit = getUnitModelByte();
    // Filled before any test, so the caller gets the untouched preset whenever this method returns
    // false. False therefore means "not translated", not "no data".
    out = preset;

    // A preset of the unit's own model needs no translation, and one of a model that is not
    // accepted gets none.
    if (m == unit || ! VarnImportCheck::isPresetModelAccepted (unit, m))
        return false;

    // The device model's translator is shared with its own jobs: it is used only under its lock.
    juce::MemoryBlock translated (preset);

    // Works on a separate copy, so a failed translation cannot leave a half-changed preset in out.
    if (deviceManager == nullptr || ! deviceManager->translatePresetForDevice (translated))
        return false;

    out = translated;
    return true;
}

bool VarnManageDialog::readEntryData (const BrowserEntry& entry, juce::MemoryBlock& out)
{
    const bool cabs = isCabTab (currentTab);

    // A range test on the entry kind, so it depends on the order in which BrowserEntry declares
    // them. Audio kinds have no meaning outside the cab tabs and are refused there.
    if (entry.type >= BrowserEntry::irFile && entry.type <= BrowserEntry::rightWav)
    {
        if (! cabs)
            return false;

        if (convertEntryToIr (entry, out))
            return true;

        out = currentState->emptyImage;
        return true;
    }

    juce::MemoryBlock bytes;

    if (entry.type < BrowserEntry::preset || entry.type > BrowserEntry::deepResSysEx || ! BrowserWorkerThread::readEntryBytes (entry, bytes))
        return false;

    // From here the bytes decide what the entry is, not the kind it was listed under.
    const auto kind = SysExCodec::classifySysExData (bytes.getData(), bytes.getSize());

    if (kind == SysExCodec::kindSingleCabinet)
    {
        if (! cabs)
            return false;

        if (convertEntryToIr (entry, out))
            return true;

        out = currentState->emptyImage;
        return true;
    }

    // Passes on the result of makeUnitPreset(), so false can come with out filled when the preset
    // already fits the unit.
    if (kind == SysExCodec::kindSinglePreset && currentTab == 0)
        return makeUnitPreset (bytes, out);

    return false;
}

bool VarnManageDialog::convertEntryToIr (const BrowserEntry& entry, juce::MemoryBlock& out)
{
    // These defaults hold when there is no configuration.
    int mode = CabIRProcessor::modeNone;
    int format = currentTab == deepResTab ? CabIRProcessor::formatDeepRes : CabIRProcessor::formatNormal;

    if (configuration != nullptr)
    {
        // Keeps a stored setting within the known modes: 0 becomes 1 and 7 becomes 3.
        mode = juce::jlimit (1, 3, configuration->irProcessingMode);

        // On this tab the minimum phase mode is replaced by auto trim and the format stays
        // formatDeepRes; the configured output format counts for the other tabs.
        if (currentTab == deepResTab)
            mode = mode == CabIRProcessor::modeMinPhase ? CabIRProcessor::modeAutoTrim : mode;
        else
            format = juce::jlimit (1, 2, configuration->irOutputFormat);
    }

    IrEntry record;
    CabIRProcessor::resetEntry (record);
    // Set after the reset, which would otherwise be free to wipe it.
    record.path = entry.path;

    switch (entry.type)
    {
        // SysEx and IR entries are parsed from entry.data, so their bytes must be loaded before
        // the call; WAV entries are read from the path instead.
        case BrowserEntry::userCabSysEx:
        case BrowserEntry::deepResSysEx:
            record.kind = IrEntry::kindSysEx;
            irProcessor.parseIrSysEx (entry.data, &record);
            break;

        case BrowserEntry::irFile:
        case BrowserEntry::deepResIrFile:
            irProcessor.readIrEntry (entry.data, &record);
            break;

        case BrowserEntry::monoWav:
        case BrowserEntry::leftWav:
        case BrowserEntry::rightWav:
            record.kind = IrEntry::kindWav;
            // Mono and left both take channel 1; just the right entry takes channel 2.
            record.channel = entry.type == BrowserEntry::rightWav ? 2 : 1;
            irProcessor.importWavFile (juce::File::isAbsolutePath (entry.path) ? juce::File (entry.path) : juce::File(), &record);
            // Written after the import so that the entry's own name wins over whatever the import
            // stored.
            record.name = entry.name;
            break;

        default:
            return false;
    }

    // A record flagged zenResPassThrough goes on to the conversion although it is not marked ok;
    // any other failure ends here.
    if (! record.ok && record.errorCode != IrEntry::zenResPassThrough)
        return false;

    return irProcessor.convertIr (&record, mode, format, out);
}

//==============================================================================
bool VarnManageDialog::importEntryToSlot (const BrowserEntry* entry, int slot)
{
    // Returns true when the slot has taken the content. Callers select the slot on that result.
    if (entry == nullptr || memoryList == nullptr)
        return false;

    const bool cabs = isCabTab (currentTab);
    juce::MemoryBlock data;
    juce::String name;

    if (cabs)
    {
        // An impulse response that cannot be converted is refused; it never turns the slot into an
        // empty cab that SAVE would then write over what the unit holds.
        if (! convertEntryToIr (*entry, data) || data.getSize() < 32)
        {
            warn (titleText, cabNotMade);
            return false;
        }

        // trimName() is given no length, so the size test above has to come first.
        CabIRProcessor::trimName (static_cast<const uint8_t*> (data.getData()), name);
    }
    else if (currentTab == 0)
    {
        // The return value is left aside on purpose of the flow: it is false for a preset that
        // needed no translation. The unpacking below decides whether the data is usable.
        readEntryData (*entry, data);

        // Only a whole preset of this unit's own model reaches a slot: SAVE sends it as it is.
        std::vector<uint8_t> image;

        if (! PresetTranslator::unpackWords (data, getUnitModelByte(), image))
        {
            warn (titleText, presetNotMade);
            return false;
        }

        // The unpacked image serves to read the name; the slot stores the packed data.
        name = PresetTranslator::readImageName (image.data(), image.size());
    }
    else
    {
        readEntryData (*entry, data);
    }

    // The cell list and the slot array are tested separately, as their sizes may differ. No slot
    // has been changed up to here.
    if (slot < 0 || slot >= memoryList->getNumCells() || memoryList->getCell (slot) == nullptr || slot >= currentState->slots.size())
        return false;

    auto& slots = currentState->slots;
    slots.clearEntry (slot);

    {
        // Name, data and flags change under one lock, so another thread that takes it never sees
        // the new name with the old data.
        const juce::ScopedLock sl (slots.getLock());
        auto* target = slots.getEntry (slot);
        target->name = name;
        target->data = data;
        // Assigned, not added, so earlier renamed or cleared marks go. The replaced mark also
        // makes loadSelectedPreset() skip this slot.
        target->flags = SlotArray::replaced;
    }

    // Asked after the new data is stored, so the answer belongs to the new content.
    const bool typeA0 = slots.isCabTypeA0 (slot);

    // The lambda captures copies of the name and the flag, so it does not depend on these locals.
    updateCell (slot, [name, typeA0] (PickerItem& item)
    {
        item.nameText = name;
        item.hasColour = false;
        item.colour = {};
        item.extraFlag = typeA0;
    });

    setCellDisplayMode (slot, modePending);
    return true;
}
