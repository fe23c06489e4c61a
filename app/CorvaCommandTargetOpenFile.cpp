/*
 * Routes a chosen file by its extension and then by its content. XML scripts send parameter values
 * through the block editor, bundles go to the import dialog, and everything else is read as SysEx,
 * on a worker if it is large. Both SysEx routes meet in takeSysExFile, which checks the model and
 * then imports one preset, shows a picker for several, or offers firmware to the utility. The
 * bank's presets stay in bankFileEntries while the picker is in use. Refusals are shown through
 * refuseFile.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "comm/SysExClassification.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "device/CorvaDeviceManager.h"
#include "device/PresetPicker.h"
#include "files/PresetCabBundleFile.h"
#include "files/PresetCabBundleImport.h"
#include "files/PresetTranslator.h"
#include "app/MainContentComponent.h"
#include "app/SysExFileReader.h"
#include "layout/BlockIdNameTable.h"
#include "layout/EffectManager.h"
#include "core/EffectTypeInfo.h"
#include "layout/OstraEffectLayoutManager.h"
#include "core/DataFiles.h"
#include "core/SafeXmlParser.h"

#include <cmath>

// Opening and importing a file the player chose or dropped: parameter scripts, preset+cab
// bundles, preset and bank files, firmware; everything else is refused with what it is.

namespace
{
    constexpr int textInvalid = 28, textWrongModel = 29, textCabIr = 26, textSystemBank = 25, textUnsupported = 62;
    constexpr int textBankPickerTitle = 17;

    /** The effect types the unit has: bit t set for type t. */
    constexpr uint64_t typesOnTheUnit = 0x0765DFFEF7FFFFDFull;

    const SafeXmlParser::Limits scriptLimits { 4 * 1024 * 1024, 16 };

    // Gives the first match in table order, or -1 if the type is not listed. A negative block ID
    // marks the end of the table.
    int firstBlockIdOfType (int effectType)
    {
        for (const auto& pair : BlockTypeTable)
        {
            if (pair.blockId < 0)
                break;

            if (pair.effectType == effectType)
                return pair.blockId;
        }

        return -1;
    }
}

// The order of the arguments matters, because the relation is not the same both ways: unit 6
// accepts a file of model 3, while unit 3 has no case and accepts just its own model.
bool CorvaCommandTarget::isModelCompatible (uint8_t unitModel, uint8_t fileModel) noexcept
{
    if (unitModel == fileModel)
        return true;

    switch (unitModel)
    {
        case 5: return fileModel == 10;
        case 6: return fileModel == 3 || fileModel == 7;
        case 7: return fileModel == 3 || fileModel == 6;
        case 10: return fileModel == 5;
        case 16: return fileModel == 17 || fileModel == 18;
        case 17: return fileModel == 16 || fileModel == 18;
        case 18: return fileModel == 16 || fileModel == 17;
        default: return false;
    }
}

void CorvaCommandTarget::refuseFile (const juce::String& message)
{
    // An empty message falls back to the general text for an invalid file, so callers can pass on
    // an error string without checking it.
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                      message.isNotEmpty() ? message : getText (textInvalid));
}

juce::String CorvaCommandTarget::getWrongModelText (uint8_t model) const
{
    return getText (textWrongModel).replace ("<KELMODEL>", lookupTextById (DeviceModelNameTable, model));
}

// True means the file was accepted or handed on, not that the preset has reached the unit: a
// question, a picker or a background read may still be open. False tells loadSnapshot to drop its
// entry.
bool CorvaCommandTarget::openFile (const juce::File& file, bool importing)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return false;

    const auto unitModel = dm->getModelByte();

    // Done before the file is examined, so the folder is remembered even when the file is then
    // refused.
    if (importing && services.configuration != nullptr)
        services.configuration->mruDirImport = file.getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

    const auto extension = file.getFileExtension();

    if (extension.equalsIgnoreCase (".xml"))
        return runParameterScript (file);

    if (extension.equalsIgnoreCase (PresetCabBundleFile::extension))
    {
        // The refusal text is filled in by supportsBundles itself. Asking first avoids reading a
        // bundle the unit cannot use.
        if (juce::String refusal; ! dm->supportsBundles (refusal))
        {
            refuseFile (refusal);
            return false;
        }

        PresetCabBundleData record;
        const auto result = readBundle (file, record);

        if (result.failed())
        {
            refuseFile (result.getErrorMessage());
            return false;
        }

        // The file's model is the low byte of deviceId; the higher bits are ignored here.
        if (! isModelCompatible (unitModel, (uint8_t) (record.deviceId & 0xFF)))
        {
            refuseFile (getWrongModelText ((uint8_t) (record.deviceId & 0xFF)));
            return false;
        }

        // Without the import dialog (a target built without its main content) the player is told so.
        if (services.bundleImport == nullptr)
        {
            refuseFile ("Unable to import the bundle: bundle import is not available in this version.");
            return false;
        }

        services.bundleImport->setBundle (record);
        return true;
    }

    // A large file is read and decoded on a worker while the window keeps running, with its
    // progress and a Cancel; what it holds is then taken as a small file's is, at once. One over
    // the limit is refused at once, unread.
    if (const auto size = file.getSize(); size > SysExFileReader::backgroundBytes && size <= maxFileBytes)
    {
        // Any earlier reader is destroyed before the new one is built. In a single assignment the
        // old one would still exist while the new one was being constructed.
        fileReader.reset();
        fileReader = std::make_unique<SysExFileReader> (file, maxFileBytes, getBankPresetLimit(), mainContent,
                                                        [this, file] (SysExFileContents contents)
                                                        {
                                                            fileReader.reset();

                                                            if (contents.outcome != SysExFileContents::Outcome::cancelled)
                                                                takeSysExFile (file, std::move (contents));
                                                        });
        // The read has merely started here. What takeSysExFile later returns is not passed back to
        // the caller, so refusals reach the player through the dialogs alone.
        return true;
    }

    return takeSysExFile (file, SysExFileContents::read (file, maxFileBytes, getBankPresetLimit()));
}

bool CorvaCommandTarget::takeSysExFile (const juce::File& file, SysExFileContents contents)
{
    // The device manager and model are fetched again, since after a background read this runs
    // later than openFile and the unit may have changed in between.
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return false;

    const auto unitModel = dm->getModelByte();

    switch (contents.outcome)
    {
        case SysExFileContents::Outcome::read:
            break;

        case SysExFileContents::Outcome::tooLarge:
            refuseFile ("Unable to import.\nThe selected file is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB.");
            return false;

        case SysExFileContents::Outcome::missing:
            refuseFile ("Unable to locate file: " + file.getFullPathName());
            return false;

        // A cancelled read ends without a message, as the player asked for it.
        case SysExFileContents::Outcome::cancelled:
        default:
            return false;
    }

    const auto fileModel = contents.fileModel;

    switch (contents.kind)
    {
        case SysExCodec::kindSingleCabinet:
        case SysExCodec::kindCabinetBank:
            refuseFile (getText (textCabIr));
            return false;

        case SysExCodec::kindSpecialData:
            refuseFile (getText (textSystemBank));
            return false;

        case SysExCodec::kindSinglePreset:
        case SysExCodec::kindPresetBank:
        {
            // Presets may come from a related model, so the compatibility table is used here
            // instead of plain equality.
            if (! isModelCompatible (unitModel, fileModel))
            {
                refuseFile (getWrongModelText (fileModel));
                return false;
            }

            // The old bank is dropped before the swap, so contents.presets receives an empty list
            // and the new presets move over without being copied. contents.items is left in place
            // for the picker below.
            clearFileItemList();
            bankFileModel = fileModel;
            bankFileEntries.swapWith (contents.presets);

            if (bankFileEntries.size() == 1)
            {
                // The preset is copied out before the list is cleared, because importPresetData
                // still needs the data afterwards.
                const auto entry = *bankFileEntries.getFirst();
                clearFileItemList();
                importPresetData (entry);
            }
            else if (! showBankPicker (contents.items))
            {
                // Not one preset of it could be read, or no picker to choose from: nothing shown.
                clearFileItemList();
                return false;
            }

            return true;
        }

        case SysExCodec::kindFirmware:
            // Firmware needs the exact model. A unit of model 16 takes presets from model 17 but
            // refuses its firmware.
            if (fileModel != unitModel)
            {
                refuseFile (getWrongModelText (fileModel));
                return false;
            }

            if (actions == nullptr)
            {
                refuseFile (getText (textInvalid));
                return false;
            }

            offerFirmwareToUtility (file);
            return true;

        default:
            refuseFile (getText (textUnsupported));
            return false;
    }
}

void CorvaCommandTarget::offerFirmwareToUtility (const juce::File& file)
{
    // When startAsking declines, no dialog is shown and the file is dropped silently.
    if (! startAsking (Question::firmwareFile))
        return;

    DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
                                                  "A firmware file was detected. Norvane-Bot will launch with this file "
                                                  "pre-loaded and ready to send to your device.",
                                                  whenAnswered (Question::firmwareFile, [path = file.getFullPathName()] (CorvaCommandTarget& target, bool ok)
                                                                {
                                                                    // The answer arrives after this function has
                                                                    // returned, so the path is captured by value and the
                                                                    // actions pointer is tested again.
                                                                    if (ok && target.actions != nullptr)
                                                                        target.actions->openFirmwareUtilityLater (path); }));
}

int CorvaCommandTarget::getBankPresetLimit() const
{
    // What the connected unit holds; the most any model holds while none is known.
    const auto count = getModelPresetCount (deviceInfo);
    // The smaller value is taken while both are unsigned, so a very large count cannot turn
    // negative in the cast to int.
    return count > 0 ? (int) juce::jmin ((uint32_t) maxBankPresets, count) : maxBankPresets;
}

bool CorvaCommandTarget::showBankPicker (const juce::Array<PresetPicker::Item>& items)
{
    const auto title = getText (textBankPickerTitle);

    auto* picker = services.picker;

    // An empty list and an absent picker are both refused, each with its own text. The caller then
    // clears the bank entries.
    if (picker == nullptr || items.isEmpty())
    {
        refuseFile (items.isEmpty() ? getText (textInvalid) : juce::String ("Unable to open the bank file: the preset picker is not available."));
        return false;
    }

    // The mode is set before the picker opens, so a choice is already known to refer to the bank
    // file and not to the unit's presets.
    pickerMode = pickerBankFile;
    namesInPicker = {};
    picker->showPicker (this, items, title, 0, false);
    picker->hideOptionalControls();
    picker->setTitle (title);
    return true;
}

//==============================================================================
juce::Result CorvaCommandTarget::readBundle (const juce::File& file, PresetCabBundleData& record)
{
    return PresetCabBundleFile::readBundle (file, record);
}

//==============================================================================
bool CorvaCommandTarget::runParameterScript (const juce::File& file)
{
    // Values are sent through the block editor's parameter path, so a script cannot run without an
    // open block editor.
    if (actions == nullptr || ! actions->hasBlockEditor())
    {
        refuseFile (getText (textInvalid));
        return false;
    }

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> script;

    // A failed read and a failed parse both leave script null and share the refusal below. The
    // same limits object bounds both steps.
    if (readDataFile (file, scriptLimits.maxBytes, bytes).wasRead())
        script = SafeXmlParser::parseData (bytes.getData(), bytes.getSize(), scriptLimits);

    // The root tag must match in case, while the PARAMETER elements below are compared without
    // regard to case.
    if (script == nullptr || script->getTagName() != "PARAM_IMPORT_SCRIPT")
    {
        refuseFile (getText (textUnsupported));
        return false;
    }

    // openFile has already returned if there is no device manager; dm is used below on the
    // strength of that check.
    auto* dm = services.deviceManager;
    OstraEffectLayoutManager layouts;

    // Each element stands alone: one that cannot be resolved is skipped and the rest still run.
    for (const auto* element : script->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("PARAMETER") || ! element->hasAttribute ("effect") || ! element->hasAttribute ("param"))
            continue;

        const auto blockId = findBlockIdByName (element->getStringAttribute ("effect"));

        // The range also drops zero and negative IDs.
        if (blockId < 37 || blockId > 205)
            continue;

        auto effectType = (int) layoutTypeOfBlockId ((uint32_t) blockId);

        // Keeps the type within 0 to 58, so the 64-bit shift below is always defined. Types
        // outside that range are treated as type 0.
        if (effectType < 0 || effectType > 58)
            effectType = 0;

        if ((typesOnTheUnit & (1ull << effectType)) == 0)
            continue;

        const auto* typeRecord = getEffectTypeRecord (effectType);
        auto instances = typeRecord != nullptr ? typeRecord->instanceCount : 0;

        // Type 14 has a single instance on firmware before 8.2, whatever the type record says.
        if (effectType == 14 && ! dm->hasFirmwareAtLeast (8, 2))
            instances = 1;

        // The distance from the type's first ID is the instance index. If the first ID is 37 and
        // there are two instances, 38 gives 1 and passes, while 39 gives 2 and is skipped. This
        // relies on a type's IDs being consecutive.
        if (blockId - firstBlockIdOfType (effectType) >= instances)
            continue;

        const auto paramId = layouts.findParamId (effectType, element->getStringAttribute ("param"));

        if (paramId < 0)
            continue;

        const auto definition = services.effectManager != nullptr ? services.effectManager->findParamDef ((uint16_t) blockId, (uint16_t) paramId)
                                                                  : std::nullopt;

        // A value whose range the editor does not know cannot be checked, so it is not sent.
        if (! definition.has_value())
            continue;

        // An element without a value attribute sends 0.
        auto value = (float) element->getDoubleAttribute ("value", 0.0);
        const auto kind = definition->getValueFormat();
        // A scale of 0 is replaced by 1 to avoid dividing by zero below.
        const auto scale = definition->scale != 0.0f ? definition->scale : 1.0f;
        ParamValueRequest request;
        request.blockId = (uint16_t) blockId;
        request.paramId = (uint16_t) paramId;
        request.requestId = ParamValueRequest::setInteger;

        if (kind == 5)
        {
            // Format 5 is written in the script as 0 to 10 and sent as 0 to 1: 7.5 becomes 0.75
            // and 12 is held at 1. The request kind has to change with it.
            value = juce::jlimit (0.0f, 1.0f, value / 10.0f);
            request.requestId = ParamValueRequest::setNormalised;
        }
        else
        {
            // Before firmware 11.0, format 6 is converted from decibels to a linear factor: -20
            // becomes 0.1 and 20 becomes 10. Otherwise the value is divided by its scale, so 50
            // with a scale of 100 becomes 0.5.
            if (kind == 6 && ! dm->hasFirmwareAtLeast (11, 0))
                value = std::pow (10.0f, value / 20.0f);
            else
                value = value / scale;

            // Outside values are held to the parameter's range before they reach the unit.
            if (! std::isfinite (value))
                continue;

            // Without a real range (maximum not above minimum) the value goes out unclamped, as
            // jlimit needs ordered bounds.
            if (definition->maxValue > definition->minValue)
                value = juce::jlimit (definition->minValue, definition->maxValue, value);
        }

        request.value = value;
        actions->sendEditorParameter (request);
    }

    // Also true when every element was skipped; it says the script was recognised, not that
    // anything was sent.
    return true;
}
