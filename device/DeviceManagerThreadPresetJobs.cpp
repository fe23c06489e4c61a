#include "device/DeviceManagerThread.h"

#include "core/NameUtilities.h"

#include <algorithm>

// The preset and scene jobs: edits the user makes once that touch the unit many times (a block's
// channel or bypass in every scene, every block off, scene copy and swap, revert, clear, unlink).
// Each is a loop of parameter requests that walks the scenes or cells and, where it moved the unit,
// puts it back at the end. The unit's answers are checked (sendRequest counts a refusal as a
// failure); where the loop must not go on half done, the first failure stops the sending.

namespace
{
    constexpr uint32_t selectSceneArgument = 1;

    constexpr uint32_t numScenes = 8;
    constexpr uint32_t lastScene = numScenes - 1;

    /** The controller block's four per-scene values: parameter base + scene. */
    constexpr uint32_t controllerBlockId = 2;
    constexpr uint32_t sceneValueBases[] = { 72, 80, 88, 96 };

    /** The global block's parameter that the revert turns off around the preset reload. */
    constexpr uint32_t globalBlockId = 1;
    constexpr uint32_t revertGuardParameter = 81;

    /** The blocks whose channels the clear resets besides the grid: the controllers and the performance controls. */
    constexpr uint32_t clearedOwnBlocks[] = { 2, 201 };

    /** Grid blocks that have a bypass: the effect blocks (shunts and the I/O blocks have none). */
    constexpr uint32_t firstBypassableBlock = 37;
    constexpr uint32_t lastBypassableBlock = 205;

    /** The state record's channel count is a byte from the unit: more than the unit's six channels is wrong. */
    constexpr uint32_t maxChannelsPerBlock = 6;

    constexpr const char* emptyPresetName = "<EMPTY>";

    /** Per-model request ids of the scene swap, the global-block link query and the unlink (models 16, 17, 18). */
    constexpr uint32_t swapScenesRequestIds[] = { 131, 156, 149 };
    constexpr uint32_t linkQueryRequestIds[] = { 115, 115, 122 };
    constexpr uint32_t unlinkRequestIds[] = { 114, 114, 121 };
} // namespace

uint32_t DeviceManagerThread::getModelRequestId (const uint32_t (&idsByModel)[3]) const noexcept
{
    if (codec.model < firstModelWithRequestIds || codec.model > lastModelWithRequestIds)
        return 0;

    return idsByModel[codec.model - firstModelWithRequestIds];
}

void DeviceManagerThread::runPresetJob()
{
    switch (jobCode)
    {
        case jobSetChannelAllScenes: setChannelAllScenes(); break;
        case jobBypassAllScenes:     setBypassAllScenes(); break;
        case jobBypassAll:           setBypassAllBlocks(); break;
        case jobSceneCopy:           copyScene(); break;
        case jobSceneSwap:           swapScenes(); break;
        case jobRevertPreset:        revertPreset(); break;
        case jobClearPreset:         clearPreset(); break;
        case jobUnlinkGlobalBlocks:  unlinkGlobalBlocks(); break;
        default: break;
    }
}

//==============================================================================
void DeviceManagerThread::setInAllScenes (uint32_t requestId, uint32_t blockId, uint32_t value)
{
    bool ok = sendRequest (ParamCodec::requestCurrentScene, 0, 0, 0);
    const auto savedScene = ok ? codec.record.reply.value : 0u;

    for (uint32_t scene = 0; scene < numScenes && ok && ! threadShouldExit(); ++scene)
    {
        ok = sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, scene);

        if (ok && ! threadShouldExit())
            ok = sendRequest (requestId, blockId, 0, value);
    }

    if (ok && ! threadShouldExit())
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, savedScene);
}

void DeviceManagerThread::setChannelAllScenes()
{
    setInAllScenes (setChannelRequestId, jobArgument & 0xFFFFu, jobArgument >> 16);
}

void DeviceManagerThread::setBypassAllScenes()
{
    setInAllScenes (ParamCodec::requestSetBypass, jobArgument & 0xFFFFu, jobArgument >> 16);
}

void DeviceManagerThread::setBypassAllBlocks()
{
    if (! requestPresetBlocks (false))
        return;

    PresetBlockList list;

    {
        const juce::ScopedLock listScope (blockListLock);
        list = presetBlockList;
    }

    bool ok = true;

    for (int cell = 0; cell < PresetBlockList::numCells && ok && ! threadShouldExit(); ++cell)
    {
        const uint32_t blockId = list.getCell (cell).blockId;

        if (blockId >= firstBypassableBlock && blockId <= lastBypassableBlock)
            ok = sendRequest (ParamCodec::requestSetBypass, blockId, 0, jobArgument);
    }
}

void DeviceManagerThread::copyScene()
{
    const auto source = jobArgument & 0xFFFFu;
    const auto targets = (jobArgument >> 16) & 0xFFu;
    const bool valid = requestPresetBlocks (false);

    juce::String name;

    if (valid && source <= lastScene)
    {
        const juce::ScopedLock listScope (blockListLock);
        name = presetBlockList.getSceneName ((int) source).trim();
    }

    for (uint32_t target = 0; target < numScenes && ! threadShouldExit(); ++target)
    {
        if ((targets & (1u << target)) != 0)
        {
            const uint8_t payload[] = { (uint8_t) target, (uint8_t) (source & 0x7Fu) };
            sendRequest (ParamCodec::requestSceneCopy, 0, 0, 0, payload, (int) sizeof (payload));
        }
    }

    for (uint32_t target = 0; target < numScenes && ! threadShouldExit(); ++target)
        if ((targets & (1u << target)) != 0)
            setSceneName (target, name);

    // A source beyond the eighth scene has no values of its own: base + source would name another
    // group's value of some scene, and copying that would scramble the targets.
    if (source > lastScene)
        return;

    for (uint32_t target = 0; target < numScenes && ! threadShouldExit(); ++target)
    {
        if ((targets & (1u << target)) == 0)
            continue;

        for (const auto base : sceneValueBases)
        {
            if (threadShouldExit())
                break;

            float value = 0.0f;
            juce::String text;

            if (requestValueAndText (controllerBlockId, base + source, value, text) && ! threadShouldExit())
                sendParameterCommand (controllerBlockId, base + target, ParamCodec::requestSetValue, value);
        }
    }
}

void DeviceManagerThread::swapScenes()
{
    const auto sceneA = jobArgument & 0xFFFFu;
    const auto sceneB = jobArgument >> 16;
    const bool valid = requestPresetBlocks (false);

    // Both scenes are checked: a scene beyond the eighth would make base + scene another group's value.
    if (sceneA > lastScene || sceneB > lastScene || threadShouldExit())
        return;

    if (valid)
    {
        const uint8_t payload[] = { (uint8_t) sceneB, (uint8_t) sceneA };
        sendRequest (getModelRequestId (swapScenesRequestIds), 0, 0, 0, payload, (int) sizeof (payload), nullptr, false);
    }

    // Every value of both scenes is read before anything is written: a value that could not be read
    // must never be written into the other scene as a stale or zero value, so a failed read fails
    // the swap with nothing changed.
    constexpr auto numBases = sizeof (sceneValueBases) / sizeof (sceneValueBases[0]);
    float valuesA[numBases] = {};
    float valuesB[numBases] = {};

    for (size_t i = 0; i < numBases; ++i)
    {
        juce::String text;

        if (threadShouldExit()
            || ! requestValueAndText (controllerBlockId, sceneValueBases[i] + sceneA, valuesA[i], text)
            || ! requestValueAndText (controllerBlockId, sceneValueBases[i] + sceneB, valuesB[i], text))
        {
            markJobFailed();
            return;
        }
    }

    for (size_t i = 0; i < numBases && ! threadShouldExit(); ++i)
    {
        if (! sendParameterCommand (controllerBlockId, sceneValueBases[i] + sceneA, ParamCodec::requestSetValue, valuesB[i])
            || ! sendParameterCommand (controllerBlockId, sceneValueBases[i] + sceneB, ParamCodec::requestSetValue, valuesA[i]))
            return;
    }

    if (! threadShouldExit())
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, sceneB);

    if (! threadShouldExit())
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, sceneA);
}

void DeviceManagerThread::revertPreset()
{
    setStatusText ("Reverting preset...");

    uint32_t saved = 0;
    bool ok = requestSubId27 (globalBlockId, revertGuardParameter, saved);

    if (ok && saved != 0 && ! threadShouldExit())
        ok = sendParameterCommand (globalBlockId, revertGuardParameter, ParamCodec::requestSetValue, 0.0f);

    if (ok && ! threadShouldExit())
        ok = changePreset (jobArgument);

    if (ok && saved != 0 && ! threadShouldExit())
        sendParameterCommand (globalBlockId, revertGuardParameter, ParamCodec::requestSetValue, (float) saved);
}

void DeviceManagerThread::clearPreset()
{
    setStatusText ("Clearing preset...");

    for (uint32_t cell = 0; cell < (uint32_t) PresetBlockList::numCells && ! threadShouldExit(); ++cell)
    {
        sendRequest (ParamCodec::requestGridPosition, 0, 0, cell);

        if (! threadShouldExit())
            sendRequest (ParamCodec::requestBlockDelete, 0, 0, 0);
    }

    if (! threadShouldExit())
        sendRequest (ParamCodec::requestGridPosition, 0, 0, 0);

    for (const auto blockId : clearedOwnBlocks)
    {
        BlockStateRecord state;

        if (threadShouldExit() || ! requestBlockState (blockId, state))
            continue;

        const auto numChannels = std::min (state.getNumChannels(), maxChannelsPerBlock);

        for (uint32_t channel = 0; channel < numChannels && ! threadShouldExit(); ++channel)
        {
            setChannel (blockId, channel);

            if (! threadShouldExit())
                sendRequest (ParamCodec::requestBlockReset, blockId, 0, 0);
        }

        if (! threadShouldExit())
            setChannel (blockId, 0);
    }

    if (! threadShouldExit())
    {
        uint8_t field[nameFieldSize] = {};
        padName (emptyPresetName, field);
        sendRequest (ParamCodec::requestPresetName, 0, 0, 0, field, (int) sizeof (field));
    }

    for (uint32_t scene = 0; scene < numScenes && ! threadShouldExit(); ++scene)
        setSceneName (scene, {});
}

void DeviceManagerThread::unlinkGlobalBlocks()
{
    if (! requestPresetBlocks (false))
        return;

    PresetBlockList list;

    {
        const juce::ScopedLock listScope (blockListLock);
        list = presetBlockList;
    }

    const auto queryId = getModelRequestId (linkQueryRequestIds);
    const auto unlinkId = getModelRequestId (unlinkRequestIds);
    bool ok = true;

    for (int cell = 0; cell < PresetBlockList::numCells && ok && ! threadShouldExit(); ++cell)
    {
        const uint32_t blockId = list.getCell (cell).blockId;

        if (blockId == 0)
            continue;

        // A set flag means the block has no link; that is an answer, not a failure.
        juce::MidiMessage reply;
        const bool failedBefore = jobFailed.load();
        sendRequest (queryId, blockId, 0, 0, nullptr, 0, &reply, false);
        ok = reply.getSysExDataSize() > 0;   // a reply arrived and parsed, flag set or not

        if (ok)
            jobFailed = failedBefore;
        const auto link = codec.record.reply.flag != 0 ? -1 : (int32_t) codec.record.reply.value;

        if (ok && link >= 0 && ! threadShouldExit())
            ok = sendRequest (unlinkId, blockId, 0, 0, nullptr, 0, nullptr, false);
    }
}
