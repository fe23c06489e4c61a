/*
 * Decides whether a file may be imported into a tab of the manager and, if not, which refusal the
 * user sees. check tests the size and the extension, classifies the content, and runs checkPreset
 * or checkIr when the content suits the tab. A refusal that needs a more exact reason goes on to
 * presetsTabRefusal or cabTabRefusal, with the flags wrongModel and wrongResolution carrying over
 * what the first check found. getMessage turns the final verdict into a number and a text.
 */
#include "librarian/VarnImportCheck.h"

#include "comm/IrMessages.h"
#include "comm/SysExClassification.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransfers.h"
#include "files/PresetTranslator.h"

#include <cstring>
#include <vector>

namespace
{
    // 0xF0 opens a MIDI SysEx message, and the three bytes after it are the manufacturer ID, whose
    // leading zero marks the three-byte form.
    constexpr uint8_t header[] = { 0xF0, 0x00, 0x01, 0x74 };
    constexpr int modelByteIndex = 4;
    constexpr int functionByteIndex = 5;
    constexpr uint8_t deepResIrFunction = SysExCodec::functionLargeCabHeader;
    constexpr int presetsTab = 0;
    constexpr int cabTab = 1;
    constexpr int deepResTab = 2;

    // A row holds up to two foreign models; a 0 fills an unused place and can never match, because
    // model 0 is refused before the comparison counts.
    struct Compatibility
    {
        uint8_t unit;
        uint8_t others[2];
    };

    /** The models whose presets a unit takes and translates, beside its own. */
    constexpr Compatibility presetCompatibility[] = {
        { 5, { 10, 0 } }, { 6, { 3, 7 } }, { 7, { 3, 6 } }, { 10, { 5, 0 } },
        { 16, { 17, 18 } }, { 17, { 16, 18 } }, { 18, { 16, 17 } },
    };

    bool isCabTab (int tab) noexcept { return tab == cabTab || tab == deepResTab; }

    VarnImportCheck::Verdict checkPreset (const void* data, size_t size, uint8_t unitModel, uint8_t m, bool& wrongModel)
    {
        if (! VarnImportCheck::isPresetModelAccepted (unitModel, m))
        {
            wrongModel = true;
            return VarnImportCheck::refusedUnsupported;
        }

        // Counting functions says what the file looks like; only a whole dump whose every message
        // checks out is taken, so a damaged file never reaches a slot (or, on SAVE, the unit).
        std::vector<uint8_t> image;
        // The unpacker works on a MemoryBlock, hence the copy. The words it unpacks are dropped;
        // only its success matters here.
        const juce::MemoryBlock copy (data, size);

        if (! PresetTranslator::unpackWords (copy, m, image))
            return VarnImportCheck::refusedDamagedPreset;

        return VarnImportCheck::accepted;
    }

    // Reads the function byte without a size check of its own, so the caller must pass at least
    // six bytes.
    VarnImportCheck::Verdict checkIr (const void* data, size_t size, int tab, uint8_t unitModel, uint8_t m, bool& wrongResolution)
    {
        const bool deepRes = static_cast<const uint8_t*> (data)[functionByteIndex] == deepResIrFunction;

        // Refuses both mismatches: a deep resolution file on the standard tab and a standard file
        // on the deep resolution tab.
        if (deepRes != (tab == deepResTab))
        {
            wrongResolution = true;
            return VarnImportCheck::refusedUnsupported;
        }

        bool converted = false;

        if (! SysExCodec::modelsCompatible (unitModel, m, converted))
            return VarnImportCheck::refusedUnsupported;

        juce::MemoryBlock image;

        // Parsing serves as the test of the content, and the image is discarded. Unlike a damaged
        // preset, a failure has no verdict of its own.
        if (! IrMessages::parseIrFile (data, size, image))
            return VarnImportCheck::refusedUnsupported;

        return VarnImportCheck::accepted;
    }

    // The order of the tests sets which reason wins when several apply. A cabinet file in a
    // multiple selection gives refusedMultiNotPreset, since multi is tested before the kind.
    VarnImportCheck::Verdict presetsTabRefusal (int kind, bool multi, bool wrongModel)
    {
        using namespace SysExCodec;

        if (kind == kindSpecialData)
            return VarnImportCheck::refusedSystemBank;
        if (multi)
            return VarnImportCheck::refusedMultiNotPreset;
        if (kind == kindSingleCabinet)
            return VarnImportCheck::refusedCabOnPresets;
        if (kind == kindPresetWithCabinets || kind == kindPresetsWithCabinets)
            return VarnImportCheck::refusedPresetCabBundle;
        // Set only after checkPreset has turned down a single preset for its model, so the bank
        // test below does not compete with it.
        if (wrongModel)
            return VarnImportCheck::refusedWrongModel;
        if (kind == kindPresetBank)
            return VarnImportCheck::refusedUseBrowser;

        return VarnImportCheck::refusedUnsupported;
    }

    // Follows the same order as presetsTabRefusal: a system bank first, then a multiple selection,
    // then the reasons that fit one file.
    VarnImportCheck::Verdict cabTabRefusal (int kind, int tab, bool multi, bool wrongResolution, const juce::String& extension)
    {
        using namespace SysExCodec;

        if (kind == kindSpecialData)
            return VarnImportCheck::refusedSystemBank;
        if (multi)
            return VarnImportCheck::refusedMultiNotCab;
        if (kind == kindSinglePreset)
            return VarnImportCheck::refusedPresetOnCabs;
        if (kind == kindPresetWithCabinets || kind == kindPresetsWithCabinets)
            return VarnImportCheck::refusedPresetCabBundle;
        // Raw audio and IR files are not SysEx and classify as unrecognised, so only the extension
        // can tell them from any other unknown file.
        if (kind == kindUnrecognised && (extension.equalsIgnoreCase (".ir") || extension.equalsIgnoreCase (".wav")))
            return VarnImportCheck::refusedUseBrowser;
        if (wrongResolution)
            return tab == deepResTab ? VarnImportCheck::refusedStandardOnDeepResTab : VarnImportCheck::refusedDeepResOnCabTab;

        return VarnImportCheck::refusedUnsupported;
    }
} // namespace

uint8_t VarnImportCheck::modelByteOf (const void* data, size_t size) noexcept
{
    // Six bytes cover both the model byte at index 4 and the function byte at index 5. The null
    // and size tests must come first, as memcmp reads four bytes. A result of 0 stands for no
    // model.
    if (data == nullptr || size < 6 || std::memcmp (data, header, sizeof (header)) != 0)
        return 0;

    return static_cast<const uint8_t*> (data)[modelByteIndex];
}

bool VarnImportCheck::isPresetModelAccepted (uint8_t unit, uint8_t m) noexcept
{
    // Without the test for 0, a file with no readable model would match a unit model of 0.
    if (m == unit && m != 0)
        return true;

    // The row of the unit decides alone. Unit 6 takes models 3 and 7 beside its own, but 3 has no
    // row, so a unit of model 3 takes only its own presets.
    for (const auto& entry : presetCompatibility)
        if (entry.unit == unit)
            return m != 0 && (entry.others[0] == m || entry.others[1] == m);

    return false;
}

VarnImportCheck::Result VarnImportCheck::check (const juce::String& path, const void* data, size_t size, int tab, uint8_t unitModel, bool multi)
{
    Result result;

    // Comes before anything reads the data, so an oversized file is never classified or copied.
    if (size > maxImportBytes)
    {
        result.verdict = refusedTooLarge;
        return result;
    }

    // Only the text of the path is used to get the extension; the file is not opened, and a
    // relative path is accepted.
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();

    if (extension.equalsIgnoreCase (".kelBundle"))
    {
        result.verdict = refusedBundleFile;
        return result;
    }

    // Null data counts as unrecognised, which also keeps it out of the two content checks below.
    const auto kind = data != nullptr ? SysExCodec::classifySysExData (data, size) : (int) SysExCodec::kindUnrecognised;
    result.model = modelByteOf (data, size);
    bool wrongModel = false;
    bool wrongResolution = false;

    if (kind == SysExCodec::kindSinglePreset && tab == presetsTab)
    {
        result.verdict = checkPreset (data, size, unitModel, result.model, wrongModel);

        // Accepted and damaged are final. An unsupported model falls through, so that
        // presetsTabRefusal can answer refusedWrongModel, or refusedMultiNotPreset in a multiple
        // selection.
        if (result.verdict != refusedUnsupported)
            return result;
    }
    else if (kind == SysExCodec::kindSingleCabinet && isCabTab (tab) && size >= 6)
    {
        result.verdict = checkIr (data, size, tab, unitModel, result.model, wrongResolution);

        // Every refusal of a cabinet falls through, and its verdict is replaced by the one
        // cabTabRefusal chooses.
        if (result.verdict == accepted)
            return result;
    }

    // The refusals follow the tab rather than the file, because the same file calls for different
    // advice on each.
    if (tab == presetsTab)
        result.verdict = presetsTabRefusal (kind, multi, wrongModel);
    else if (isCabTab (tab))
        result.verdict = cabTabRefusal (kind, tab, multi, wrongResolution, extension);
    else
        result.verdict = refusedUnsupported;

    return result;
}

// The tab matters for a single verdict, the bundle of presets and cabs; the other texts depend on
// the verdict alone.
VarnImportCheck::Message VarnImportCheck::getMessage (Verdict verdict, int tab) noexcept
{
    switch (verdict)
    {
        case accepted:
            // An accepted file yields a default Message.
            return {};
        case refusedTooLarge:
            return { -1, "Unable to import file.\nThe selected file is too large to be a preset or a cab." };
        case refusedBundleFile:
            return { -1, "You are importing one or more Preset+Cab Bundles.\n\nTo import Preset+Cab Bundles, please use \"Import Preset\" "
                         "from the editor's Preset menu." };
        case refusedSystemBank:
            return { 25, "Unable to import.\nThe selected file is a System Bank.\nPlease use Norvane-Bot to update the System Bank." };
        case refusedMultiNotPreset:
            return { 33, "Unable to import.\nOne or more selected files are not Presets." };
        case refusedMultiNotCab:
            return { 32, "Unable to import.\nOne or more selected files are not User Cabs." };
        case refusedCabOnPresets:
            return { 26, "Unable to import.\nThe selected file is a User Cab.\nPlease use Manage Cabs, found in the Tools menu of the main "
                         "Ostra-Edit window." };
        case refusedPresetOnCabs:
            return { 27, "Unable to import.\nThe selected file is a Preset.\nPlease use Manage Presets, found in the Tools menu of the "
                         "main Ostra-Edit window." };
        case refusedPresetCabBundle:
            // Both cab tabs get the text about ignored presets, and any other tab gets the one
            // about ignored cabs.
            if (isCabTab (tab))
                return { 71, "You are importing one or more Preset-Cab Bundles.\n\nManage Cabs ignores bundled Presets.\n\nTo import the "
                             "Bundle's Cab data, please use the Manage Cabs Browser.\n\nTo import complete bundles, please use the IMPORT "
                             "button in the main Ostra-Edit Window." };

            return { 70, "You are importing one or more Preset-Cab Bundles.\n\nManage Presets ignores bundled Cabs.\n\nTo import the "
                         "Bundle's Preset data, please use the Manage Presets Browser.\n\nTo import complete bundles, please use the IMPORT "
                         "button in the main Ostra-Edit Window." };
        case refusedWrongModel:
            return { 29, "Unable to import.\nThe selected file contains data for the <KELMODEL> and is not compatible with this firmware." };
        case refusedUseBrowser:
            return { 31, "Please use the Browser pane to import bank files or non-sysex related files." };
        case refusedDeepResOnCabTab:
            return { -1, "DeepRes(tm) IR files can not be loaded into the standard resolution User Cab bank." };
        case refusedStandardOnDeepResTab:
            return { -1, "Standard resolution IR files can not be loaded into the DeepRes(tm) Cab bank." };
        case refusedDamagedPreset:
            return { 28, "Unable to import.\nThe selected file is not a valid preset file." };
        // Shares its text with the default, so a verdict added without a case of its own is
        // reported as an unsupported format.
        case refusedUnsupported:
        default:
            return { 62, "Unable to import file.\nThe selected file format is not supported." };
    }
}
