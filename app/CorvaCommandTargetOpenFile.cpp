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
#include "files/PresetCabBundleImport.h"
#include "files/PresetTranslator.h"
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
    const SafeXmlParser::Limits bundleMapLimits { 1024 * 1024, 16 };

    /** The model byte of stored SysEx data: byte 4 when it starts with the maker's header, else 0. */
    uint8_t fileModelOf (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data.getData());

        if (data.getSize() >= 6 && bytes[0] == 0xF0 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0x74)
            return bytes[4];

        return 0;
    }

    /**
        Reads at most limit bytes of a stream into the block; false when the stream holds more
        (or cannot be read), so nothing larger than the limit is ever held in memory.
    */
    bool readBounded (juce::InputStream& stream, juce::MemoryBlock& block, int64_t limit)
    {
        block.reset();
        juce::MemoryOutputStream out (block, false);
        char buffer[16384];
        int64_t total = 0;

        for (;;)
        {
            const auto read = stream.read (buffer, (int) sizeof (buffer));

            if (read <= 0)
                break;

            total += read;

            if (total > limit)
                return false;

            out.write (buffer, (size_t) read);
        }

        out.flush();
        return true;
    }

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
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                      message.isNotEmpty() ? message : getText (textInvalid));
}

bool CorvaCommandTarget::openFile (const juce::File& file, bool importing)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return false;

    const auto unitModel = dm->getModelByte();
    const auto wrongModelText = [this] (uint8_t model)
    { return getText (textWrongModel).replace ("<KELMODEL>", lookupTextById (DeviceModelNameTable, model)); };

    if (importing && services.configuration != nullptr)
        services.configuration->mruDirImport = file.getParentDirectory().getFullPathName() + juce::File::getSeparatorString();

    const auto extension = file.getFileExtension();

    if (extension.equalsIgnoreCase (".xml"))
        return runParameterScript (file);

    if (extension.equalsIgnoreCase (".kelBundle"))
    {
        PresetCabBundleData record;
        const auto result = readBundle (file, record);

        if (result.failed())
        {
            refuseFile (result.getErrorMessage());
            return false;
        }

        if (! isModelCompatible (unitModel, (uint8_t) (record.deviceId & 0xFF)))
        {
            refuseFile (wrongModelText ((uint8_t) (record.deviceId & 0xFF)));
            return false;
        }

        // Until the bundle import dialog exists the player is told so: nothing was imported.
        if (services.bundleImport == nullptr)
        {
            refuseFile ("Unable to import the bundle: bundle import is not available in this version.");
            return false;
        }

        services.bundleImport->setBundle (record);
        return true;
    }

    juce::MemoryBlock data;

    // Only a regular file is read (a FIFO never holds up the window), and at most the limit.
    if (const auto read = readDataFile (file, (size_t) maxFileBytes, data); ! read.wasRead())
    {
        if (read.reason.startsWith ("it is larger"))
            refuseFile ("Unable to import.\nThe selected file is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB.");
        else
            refuseFile ("Unable to locate file: " + file.getFullPathName());

        return false;
    }

    const auto fileModel = fileModelOf (data);

    switch (SysExCodec::classifySysExData (data.getData(), data.getSize()))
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
            if (! isModelCompatible (unitModel, fileModel))
            {
                refuseFile (wrongModelText (fileModel));
                return false;
            }

            clearFileItemList();
            bankFileModel = fileModel;

            // No more presets are taken from a file than the unit holds (a file may pair hundreds of
            // thousands of headers and ends in its 16 MB); one piece more for bytes before the first.
            const auto maxPresets = getBankPresetLimit();
            juce::OwnedArray<juce::MemoryBlock> pieces;
            SysExCodec::splitMessages (data.getData(), data.getSize(), SysExCodec::functionPresetHeader, fileModel, pieces, maxPresets + 1);
            data.reset();

            // Bytes before the first header form a piece of their own: only whole presets are kept.
            for (int i = 0; i < pieces.size() && bankFileEntries.size() < maxPresets; ++i)
            {
                auto* piece = pieces.getUnchecked (i);

                if (piece->getSize() > 5 && fileModelOf (*piece) == fileModel
                    && static_cast<const uint8_t*> (piece->getData())[5] == SysExCodec::functionPresetHeader)
                    bankFileEntries.add (pieces.removeAndReturn (i--));
            }

            if (bankFileEntries.size() == 1)
            {
                const auto entry = *bankFileEntries.getFirst();
                clearFileItemList();
                importPresetData (entry);
            }
            else if (! showBankPicker())
            {
                // Not one preset of it could be read, or no picker to choose from: nothing shown.
                clearFileItemList();
                return false;
            }

            return true;
        }

        case SysExCodec::kindFirmware:
            if (fileModel != unitModel)
            {
                refuseFile (wrongModelText (fileModel));
                return false;
            }

            if (actions == nullptr)
            {
                refuseFile (getText (textInvalid));
                return false;
            }

            if (DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::InfoIcon, "Ostra-Edit",
                                                              "A firmware file was detected. Norvane-Bot will launch with this file "
                                                              "pre-loaded and ready to send to your device."))
                actions->openFirmwareUtilityLater (file.getFullPathName());

            return true;

        default:
            refuseFile (getText (textUnsupported));
            return false;
    }
}

int CorvaCommandTarget::getBankPresetLimit() const
{
    // What the connected unit holds; the most any model holds while none is known.
    const auto count = getModelPresetCount (deviceInfo);
    return count > 0 ? (int) juce::jmin ((uint32_t) maxBankPresets, count) : maxBankPresets;
}

bool CorvaCommandTarget::showBankPicker()
{
    const auto title = getText (textBankPickerTitle);
    const auto count = bankFileEntries.size();
    const auto digits = count > 0 ? (int) std::floor (std::log10 ((double) count)) + 1 : 1;
    juce::Array<PresetPicker::Item> items;

    for (int i = 0; i < count; ++i)
    {
        std::vector<uint8_t> image;

        if (! PresetTranslator::unpackWords (*bankFileEntries[i], bankFileModel, image))
            continue;

        PresetPicker::Item item;
        item.number = (uint32_t) i;
        item.numberText = juce::String (i + 1).paddedLeft ('0', digits);
        item.name = PresetTranslator::readImageName (image.data(), image.size()).trim();
        items.add (item);
    }

    auto* picker = services.picker;

    if (picker == nullptr || items.isEmpty())
    {
        refuseFile (items.isEmpty() ? getText (textInvalid) : juce::String ("Unable to open the bank file: the preset picker is not available."));
        return false;
    }

    pickerMode = pickerBankFile;
    picker->showPicker (this, items, title, 0, false);
    picker->hideOptionalControls();
    picker->setTitle (title);
    return true;
}

//==============================================================================
juce::Result CorvaCommandTarget::readBundle (const juce::File& file, PresetCabBundleData& record)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return juce::Result::fail ("File does not exist");

    // Read whole first: only a regular file, never more than the bundle may hold.
    juce::MemoryBlock bundleBytes;

    if (const auto read = readDataFile (file, (size_t) maxBundleTotalBytes, bundleBytes); ! read.wasRead())
        return juce::Result::fail (read.reason.startsWith ("it is larger")
                                       ? "Unable to import.\nThe bundle is larger than " + juce::String (maxBundleTotalBytes / (1024 * 1024)) + " MB."
                                       : juce::String ("File does not exist"));

    juce::ZipFile zip (new juce::MemoryInputStream (bundleBytes, false), true);
    int64_t totalBytes = 0;

    // Every entry is read through a bounded copy: an entry may claim any size and still inflate
    // to far more, and the whole bundle is held to a total.
    const auto readEntry = [&zip, &totalBytes] (const juce::ZipFile::ZipEntry* entry, juce::MemoryBlock& out) -> int
    {
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry));

        if (stream == nullptr)
            return 1; // cannot be opened

        if (! readBounded (*stream, out, juce::jmin (maxBundleEntryBytes, maxBundleTotalBytes - totalBytes)))
            return 3; // too large

        totalBytes += (int64_t) out.getSize();
        return out.isEmpty() ? 2 : 0;
    };

    const auto findEntry = [&zip] (const juce::String& name) -> const juce::ZipFile::ZipEntry*
    {
        if (name.isEmpty())
            return nullptr;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); entry != nullptr && entry->filename == name)
                return entry;

        return nullptr;
    };

    const auto* mapEntry = findEntry (".bundle");

    if (mapEntry == nullptr)
        return juce::Result::fail ("Bundle map file not found");

    juce::MemoryBlock mapBytes;

    switch (readEntry (mapEntry, mapBytes))
    {
        case 1: return juce::Result::fail ("Unable to read bundle map file");
        case 2: return juce::Result::fail ("Unable to read bundle map file - file contained zero bytes");
        case 3: return juce::Result::fail ("Unable to read bundle map file - the file is too large");
        default: break;
    }

    // A map that does not parse has no version either: it is refused here, before any entry is read.
    const auto map = SafeXmlParser::parseData (mapBytes.getData(), mapBytes.getSize(), bundleMapLimits);

    if (map == nullptr || ! map->hasAttribute ("version") || map->getStringAttribute ("version").trim() != "1")
        return juce::Result::fail ("Bundle map contains invalid version number");

    record.version = 1;

    const auto childNamed = [&map] (const char* tag) -> const juce::XmlElement*
    {
        for (const auto* child : map->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    };

    if (const auto* device = childNamed ("Device"))
    {
        record.deviceId = (uint16_t) device->getIntAttribute ("deviceId");
        record.firmwareMajor = (uint32_t) device->getIntAttribute ("deviceMajor");
        record.firmwareMinor = (uint32_t) device->getIntAttribute ("deviceMinor");
    }

    if (const auto* preset = childNamed ("Preset"))
    {
        record.presetLocation = preset->getIntAttribute ("Location");
        record.presetName = preset->getStringAttribute ("Name");
        record.presetFile = preset->getStringAttribute ("File");
    }

    for (const auto* child : map->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("CabData"))
            continue;

        if (record.cabs.size() >= maxBundleCabs)
            return juce::Result::fail ("Unable to import.\nThe bundle holds more than " + juce::String (maxBundleCabs) + " cabs.");

        PresetCabBundleData::CabEntry cab;
        cab.cabId = child->getIntAttribute ("CabID");
        cab.channel = child->getIntAttribute ("Channel");
        cab.slotIndex = child->getIntAttribute ("SlotIndex");
        cab.bank = child->getIntAttribute ("Bank");
        cab.number = child->getIntAttribute ("Number");
        cab.name = child->getStringAttribute ("Name");
        cab.file = child->getStringAttribute ("File");
        record.cabs.add (cab);
    }

    const auto* presetEntry = findEntry (record.presetFile);

    if (presetEntry == nullptr)
        return juce::Result::fail ("Preset file not found");

    switch (readEntry (presetEntry, record.presetData))
    {
        case 1: return juce::Result::fail ("Unable to read preset file");
        case 2: return juce::Result::fail ("Unable to read preset file - file contained zero bytes");
        case 3: return juce::Result::fail ("Unable to read preset file - the file is too large");
        default: break;
    }

    for (auto& cab : record.cabs)
    {
        const auto* cabEntry = findEntry (cab.file);

        if (cabEntry == nullptr)
        {
            if (cab.name != "EMPTY" && cab.name != "<EMPTY>")
                return juce::Result::fail ("Cab file not found: " + cab.file);

            // An empty slot: blank data named "<EMPTY>" (padded to 32, 31 bytes written, byte 31 kept).
            cab.data.setSize (8192);
            cab.data.fillWith (0xFF);
            const auto padded = juce::String ("<EMPTY>").paddedRight (' ', 32);

            for (int i = 0; i < 31; ++i)
                static_cast<uint8_t*> (cab.data.getData())[i] = (uint8_t) (padded[i] & 0xFF);

            continue;
        }

        switch (readEntry (cabEntry, cab.data))
        {
            case 1: return juce::Result::fail ("Unable to read cab file: " + cab.file);
            case 2: return juce::Result::fail ("Unable to read cab file - file contained zero bytes: " + cab.file);
            case 3: return juce::Result::fail ("Unable to read cab file - the file is too large: " + cab.file);
            default: break;
        }
    }

    return juce::Result::ok();
}

//==============================================================================
bool CorvaCommandTarget::runParameterScript (const juce::File& file)
{
    if (actions == nullptr || ! actions->hasBlockEditor())
    {
        refuseFile (getText (textInvalid));
        return false;
    }

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> script;

    if (readDataFile (file, scriptLimits.maxBytes, bytes).wasRead())
        script = SafeXmlParser::parseData (bytes.getData(), bytes.getSize(), scriptLimits);

    if (script == nullptr || script->getTagName() != "PARAM_IMPORT_SCRIPT")
    {
        refuseFile (getText (textUnsupported));
        return false;
    }

    auto* dm = services.deviceManager;
    OstraEffectLayoutManager layouts;

    for (const auto* element : script->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("PARAMETER") || ! element->hasAttribute ("effect") || ! element->hasAttribute ("param"))
            continue;

        const auto blockId = findBlockIdByName (element->getStringAttribute ("effect"));

        if (blockId < 37 || blockId > 205)
            continue;

        auto effectType = (int) layoutTypeOfBlockId ((uint32_t) blockId);

        if (effectType < 0 || effectType > 58)
            effectType = 0;

        if ((typesOnTheUnit & (1ull << effectType)) == 0)
            continue;

        const auto* typeRecord = getEffectTypeRecord (effectType);
        auto instances = typeRecord != nullptr ? typeRecord->instanceCount : 0;

        if (effectType == 14 && ! dm->hasFirmwareAtLeast (8, 2))
            instances = 1;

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

        auto value = (float) element->getDoubleAttribute ("value", 0.0);
        const auto kind = definition->getValueFormat();
        const auto scale = definition->scale != 0.0f ? definition->scale : 1.0f;
        ParamValueRequest request;
        request.blockId = (uint16_t) blockId;
        request.paramId = (uint16_t) paramId;
        request.requestId = ParamValueRequest::setInteger;

        if (kind == 5)
        {
            value = juce::jlimit (0.0f, 1.0f, value / 10.0f);
            request.requestId = ParamValueRequest::setNormalised;
        }
        else
        {
            if (kind == 6 && ! dm->hasFirmwareAtLeast (11, 0))
                value = std::pow (10.0f, value / 20.0f);
            else
                value = value / scale;

            // Outside values are held to the parameter's range before they reach the unit.
            if (! std::isfinite (value))
                continue;

            if (definition->maxValue > definition->minValue)
                value = juce::jlimit (definition->minValue, definition->maxValue, value);
        }

        request.value = value;
        actions->sendEditorParameter (request);
    }

    return true;
}
