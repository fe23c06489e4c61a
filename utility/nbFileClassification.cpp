/*
 * Decides what a SysEx file holds by counting its messages per function byte and ranking the
 * functions found. classify() first checks the header and size, then countMessages() fills the
 * caller's counters, decide() turns them into a kind, and the model check comes last. The caller
 * chooses which functions are counted by the entries it puts in the counters; a function without
 * an entry reads as zero and cannot influence the result. The remaining functions build the texts
 * shown with a refusal or a wrong model.
 */
#include "utility/nbFileClassification.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/IdNameTables.h"

#include <limits>

namespace
{
    constexpr uint8_t presetFunction = SysExCodec::functionPresetHeader;
    constexpr uint8_t cabFunction = SysExCodec::functionCabHeader;
    constexpr uint8_t firmwareFunction = SysExCodec::functionFirmware;
    constexpr uint8_t systemBackupFunction = SysExCodec::functionBackupHeader;
    constexpr uint8_t firmwareImageFunction = SysExCodec::functionFirmwareImage;
    constexpr uint8_t footControllerFunction = SysExCodec::functionFootController;
    constexpr uint8_t collectionFunction = SysExCodec::functionCollection;
    constexpr uint8_t kinecabFunction = SysExCodec::functionKinecab;

    constexpr int presetsPerBank = 128;

    // A function that is not listed gives 0, the same as one that is listed but was not found in
    // the file.
    int32_t countOf (const std::vector<nbFunctionCount>& counters, uint8_t function)
    {
        for (const auto& counter : counters)
            if (counter.function == function)
                return counter.count;

        return 0;
    }

    void countMessages (const void* bytes, size_t size, std::vector<nbFunctionCount>& counters)
    {
        // Counts from an earlier file are cleared first, so the same vector can be reused. If the
        // splitter cannot start, they stay at zero and the file is seen as holding nothing
        // counted.
        for (auto& counter : counters)
            counter.count = 0;

        SysExStreamSplitter splitter;

        if (! SysExCodec::initStreamSplitter (splitter, bytes, size, SysExCodec::modelAny))
            return;

        juce::MemoryBlock message;

        // The comma expression empties the block before each fetch, so no bytes of the previous
        // message are left in it.
        while (message.reset(), SysExCodec::nextStreamMessage (splitter, message))
        {
            // The function byte is the sixth, after F0, three manufacturer bytes and the model
            // byte; a shorter message has none to read.
            if (message.getSize() < 6)
                continue;

            const auto function = static_cast<const uint8_t*> (message.getData())[5];

            for (auto& counter : counters)
            {
                if (counter.function == function)
                {
                    // Stops at the largest value, since overflowing a signed integer is undefined
                    // behaviour.
                    if (counter.count < std::numeric_limits<int32_t>::max())
                        ++counter.count;

                    // Only the first entry for a function is raised, which is also the one
                    // countOf() returns.
                    break;
                }
            }
        }
    }

    /** The kind by the counted functions, before the model check; set when the file is refused outright. */
    struct Decision
    {
        int kind = nbFileKind::nothing;
        bool checkModel = false;
        juce::String refusal;
    };

    // The order of the tests is the priority in a mixed file: one cab message among 128 preset
    // messages makes the file a cab, not a bank. Moving a test changes how such files are sent.
    Decision decide (const std::vector<nbFunctionCount>& counters, const nbFileClassification::Context& context,
                     const juce::String& deviceName)
    {
        using namespace nbFileClassification;

        if (countOf (counters, collectionFunction) > 0)
            return { nbFileKind::refused, false, notSupportedText() };

        if (const auto cabs = countOf (counters, cabFunction); cabs > 0)
        {
            if (cabs > maxCabsPerFile)
                return { nbFileKind::refused, false, tooManyCabsText (deviceName) };

            // Cab files skip the model check, so one made for another model is accepted.
            return { cabs == 1 ? nbFileKind::cab : nbFileKind::cabBank, false, {} };
        }

        if (countOf (counters, kinecabFunction) > 0)
        {
            if (! context.kinecabAccepted)
                return { nbFileKind::refused, false, kinecabRefusedText (deviceName) };

            return { nbFileKind::kinecab, true, {} };
        }

        if (countOf (counters, systemBackupFunction) > 0)
            return { nbFileKind::systemBackup, true, {} };

        if (countOf (counters, firmwareFunction) > 0)
            return { nbFileKind::firmware, true, {} };

        if (countOf (counters, firmwareImageFunction) > 0)
            return { nbFileKind::firmwareImage, true, {} };

        if (countOf (counters, footControllerFunction) > 0)
            return { nbFileKind::footController, false, {} };

        const auto presets = countOf (counters, presetFunction);

        // The model check stays on even here, so a file with nothing counted is reported as
        // otherModel when its model is not served, and as nothing otherwise.
        if (presets == 0)
            return { nbFileKind::nothing, true, {} };

        if (presets == 1)
            return { nbFileKind::preset, true, {} };

        // 2 to 128 presets make a bank; 129 already count as all banks.
        return { presets <= presetsPerBank ? nbFileKind::bank : nbFileKind::allBanks, true, {} };
    }
} // namespace

juce::String nbFileClassification::notSupportedText()
{
    return "The selected file is not supported by Norvane-Bot. Please use Varn-Edit to transfer this file.";
}

juce::String nbFileClassification::tooManyCabsText (const juce::String& deviceName)
{
    return "The " + deviceName + " does not support Cab bank files with more than " + juce::String (maxCabsPerFile) + " cabs.";
}

juce::String nbFileClassification::kinecabRefusedText (const juce::String& deviceName)
{
    return "The connected " + deviceName + " version does not support Kinecab(tm) files. Please install firmware 5.00 or greater.";
}

juce::String nbFileClassification::otherModelText (const juce::String& fileModelName, const juce::String& deviceName)
{
    return "The selected file is for the " + fileModelName + " and is not valid for the " + deviceName + ".";
}

juce::String nbFileClassification::tooLargeText (const juce::String& deviceName)
{
    return "The selected file is too large to be a file for the " + deviceName + ".";
}

juce::String nbFileClassification::modelName (uint8_t model)
{
    return lookupTextById (DeviceModelNameTable, model);
}

// Returns an nbFileKind value; text is filled only for refused and otherModel and is empty
// otherwise. A bad header or an oversized file returns before counting, so the counters then keep
// their previous values.
int nbFileClassification::classify (const void* bytes, size_t size, std::vector<nbFunctionCount>& counters,
                                    const Context& context, juce::String& text)
{
    text.clear();

    const auto* data = static_cast<const uint8_t*> (bytes);

    if (data == nullptr || size < 6 || data[0] != 0xF0 || data[1] != SysExCodec::manufacturerId[0] || data[2] != SysExCodec::manufacturerId[1] || data[3] != SysExCodec::manufacturerId[2])
        return nbFileKind::nothing;

    // The model is taken from the first message alone; later messages are not compared with it.
    const auto fileModel = data[4];
    const auto deviceName = modelName (context.deviceModel);

    // A file this large is no file of the unit; walking it would only cost time and memory.
    if (size > maxFileBytes)
    {
        text = tooLargeText (deviceName);
        return nbFileKind::refused;
    }

    countMessages (bytes, size, counters);
    auto decision = decide (counters, context, deviceName);

    if (decision.kind == nbFileKind::refused)
    {
        text = decision.refusal;
        return decision.kind;
    }

    // Without a list of served models, any file that needs the check is treated as made for
    // another model.
    if (decision.checkModel && (context.servedModels == nullptr || ! context.servedModels->hasModel (fileModel)))
    {
        text = otherModelText (modelName (fileModel), deviceName);
        return nbFileKind::otherModel;
    }

    return decision.kind;
}
