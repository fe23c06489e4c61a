#include "device/DeviceManagerThread.h"

#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"

#include <algorithm>

// The preset-name jobs: job 4 reads every preset's name into presetNames and the effect manager's
// preset-name list, job 32 walks through every preset and lists its name and scene names as text.

namespace
{
    constexpr int numScenes = 8;
    constexpr uint32_t defaultNumberOfPresets = 512;
    constexpr uint32_t maxPresetNames = 16384;

    /** How many presets the unit with this model byte holds, as the jobs walk through them. */
    uint32_t getNumberOfPresets (const DeviceInformation& info, const CorvaDeviceManager* deviceManager)
    {
        const uint32_t reported = deviceManager != nullptr ? deviceManager->getSysInfo().field4 : 0;

        switch (info.model)
        {
            case 3:
                return 384;
            case 5:
            case 10:
                return 128;
            case 6:
            case 7:
            {
                const auto major = info.firmwareVersion.major;
                return (major > 15 || (major == 15 && info.firmwareVersion.minor >= 4)) ? 768 : 512;
            }
            case 8:
            case 17:
            case 18:
                return defaultNumberOfPresets;
            case 16:
                return reported != 0 ? reported : defaultNumberOfPresets;
            default:
                return reported;
        }
    }
}

void DeviceManagerThread::readPresetNames()
{
    presetNames.clearQuick();
    const auto count = getNumberOfPresets (deviceInfo, services.deviceManager);
    uint32_t first = 0;

    // A read that was stopped for the player's operation goes on where it stopped: the names before
    // the first unread one of a whole list were read then.
    if (jobArgument == resumeNameRead && services.effectManager != nullptr)
    {
        if (const auto list = services.effectManager->findParamDef (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);
            list.has_value() && (uint32_t) list->valueTexts.size() == count)
        {
            while (first < count && list->valueTexts[(int) first] != NameListTexts::unread)
                presetNames.add (list->valueTexts[(int) first++]);
        }
    }

    for (uint32_t number = first; number < count && ! threadShouldExit() && ! wasRequestCancelled(); ++number)
    {
        setStatusText (juce::String::formatted ("Reading preset name %d of %d...", (int) number + 1, (int) count));

        if (juce::String name; readPresetName (number, name))
        {
            presetNames.add (name);
            continue;
        }

        // Every preset keeps its own place: a name that could not be read is marked, never skipped,
        // so the names after it stay at their own numbers.
        presetNames.add (NameListTexts::unread);
    }

    // A read the pause stopped leaves the names as they were: those it did not reach were never asked for.
    if (wasRequestCancelled())
        return;

    // A read cut short by an exit request (the unit unplugged, say) marks the names it did not reach
    // unread: the list keeps its length (bounded, as the count comes from the unit).
    const auto padTo = std::min (count, maxPresetNames);

    for (auto number = (uint32_t) presetNames.size(); number < padTo && threadShouldExit(); ++number)
        presetNames.add (NameListTexts::unread);

    if (auto* effects = services.effectManager)
    {
        effects->clearValueLists (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId);

        for (const auto& name : presetNames)
            effects->addParamValueText (EffectManager::presetNamesBlockId, EffectManager::presetNamesParamId, name);
    }
}

bool DeviceManagerThread::readPresetName (uint32_t number, juce::String& name)
{
    juce::MidiMessage reply;
    uint32_t answeredNumber = 0;

    // The reply must carry the number asked for: a late answer to an earlier name is not this one.
    return sendRequest (ParamCodec::requestReadPresetName, 0, 0, number, nullptr, 0, &reply, true, true)
        && codec.parsePresetNameReply (reply, answeredNumber, name) == 0
        && answeredNumber == number;
}

void DeviceManagerThread::listPresetSceneNames()
{
    const auto count = getNumberOfPresets (deviceInfo, services.deviceManager);
    resultText = {};

    auto* deviceManager = services.deviceManager;
    bool ok = deviceManager != nullptr && deviceManager->isSysInfoValid();
    uint32_t savedPreset = 0;

    if (ok && ! threadShouldExit())
    {
        const juce::ScopedLock presetScope (deviceManager->getPresetLock());
        ok = deviceManager->isPresetValid();
        savedPreset = deviceManager->getPresetBlockList().getPresetNumber();
    }

    const int offset = presetNumberingBase;
    const char* numberFormat = (deviceManager != nullptr && deviceManager->getSysInfo().field4 > 999) ? "%04d: " : "%03d: ";

    for (uint32_t number = 0; number < count && ! threadShouldExit(); ++number)
    {
        setStatusText (juce::String::formatted ("Reading preset-scene names %0.3d (%d of %d)...",
                                                offset + (int) number, (int) number + 1, (int) count));

        if (! ok)
            continue;

        ok = changePreset (number);

        if (ok && ! threadShouldExit())
            ok = requestPresetBlocks (true);

        if (! ok || threadShouldExit())
            continue;

        PresetBlockList list;

        {
            const juce::ScopedLock listScope (blockListLock);
            list = presetBlockList;
        }

        const auto name = list.getPresetName().trim();

        if (name == NameListTexts::empty)
            continue;

        resultText << juce::String::formatted (numberFormat, offset + (int) list.getPresetNumber()) << name << "\n";

        for (int scene = 0; scene < numScenes; ++scene)
        {
            const auto sceneName = list.getSceneName (scene).trim();

            if (sceneName.isNotEmpty())
                resultText << "\t" << juce::String::formatted ("%d", scene + 1) << ": " << sceneName << "\n";
        }
    }

    if (ok && ! threadShouldExit())
        changePreset (savedPreset);
}
