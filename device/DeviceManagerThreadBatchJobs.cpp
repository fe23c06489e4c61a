#include "device/DeviceManagerThread.h"

// Job 31: one parameter change made in a list of presets. For each preset the job makes it current,
// sets the parameter in the chosen channel (or every channel) of the block, puts the block back on
// the channel it was on, and saves the preset; at the end the unit returns to the preset and scene it
// started on. The first failed request stops the sending, so a preset is never saved half changed
// and the unit is never left on a preset the job did not mean to save.
//
// The save does not use request 38, which stores whatever the edit buffer holds when it arrives: a
// preset turned to on the unit's front panel meanwhile would land in the slot. The edit buffer's image
// is read, the unit is asked which preset it holds, and only when that is still the preset being
// changed does the image go, with its header naming the slot, straight into that slot.

namespace
{
    constexpr uint32_t selectSceneArgument = 1;

    /** The channel argument that stands for every channel of the block. */
    constexpr uint32_t allChannels = 0xFFFFFFFFu;

    /**
        Channels are lettered "A" to "F". A state record claiming none (a reply that was not a block
        state reads as all zero) or more cannot say which channels to set.
    */
    constexpr uint32_t maxChannelsPerBlock = 6;
} // namespace

void DeviceManagerThread::batchSetParameter()
{
    if (batchPresets.isEmpty())
        return;

    const auto blockId = (uint32_t) batchRequest.blockId;
    bool ok = false;
    uint32_t savedPreset = 0;
    uint32_t savedScene = 0;
    uint32_t numChannels = 0;

    if (requestPresetBlocks (false))
    {
        {
            const juce::ScopedLock listScope (blockListLock);
            savedPreset = presetBlockList.getPresetNumber();
            savedScene = presetBlockList.getScene();
        }

        BlockStateRecord state;
        ok = ! threadShouldExit() && requestBlockState (blockId, state);
        numChannels = state.getNumChannels();

        if (batchChannel == allChannels ? (numChannels == 0 || numChannels > maxChannelsPerBlock)
                                        : batchChannel >= maxChannelsPerBlock)
            ok = false;
    }

    const int numberingBase = presetNumberingBase;
    const int numPresets = batchPresets.size();

    for (int i = 0; i < numPresets && ! threadShouldExit(); ++i)
    {
        const auto preset = batchPresets.getUnchecked (i);

        setStatusText (juce::String::formatted ("Updating preset %0.3d (%d of %d)...", numberingBase + (int) preset, i + 1, numPresets));

        // A preset number below 0 is none of the unit's: nothing is sent for it.
        if (! ok || preset < 0)
        {
            if (ok)
                batchPresetsDone = i + 1;

            continue;
        }

        uint32_t savedChannel = 0;
        ok = changePreset ((uint32_t) preset);

        if (ok && ! threadShouldExit())
            ok = requestSubId23 (blockId, savedChannel);

        const auto firstChannel = batchChannel == allChannels ? 0u : batchChannel;
        const auto lastChannel = batchChannel == allChannels ? numChannels - 1 : batchChannel;

        for (auto channel = firstChannel; ok && channel <= lastChannel && ! threadShouldExit(); ++channel)
        {
            ok = setChannel (blockId, channel);

            // sendParameterCommand counts a change the unit refused (its reply flag set) as a failure.
            if (ok && ! threadShouldExit())
                ok = sendParameterCommand (blockId, batchRequest.paramId, batchRequest.requestId, batchRequest.value);

            if (channel == lastChannel)
                break;
        }

        if (ok && ! threadShouldExit())
            ok = setChannel (blockId, savedChannel);

        if (ok && ! threadShouldExit())
        {
            uint32_t held = 0;
            const auto stored = storeEditBufferStraight ((int) preset, held);
            ok = stored == StraightStore::written;

            if (stored == StraightStore::presetChanged)
            {
                const auto shown = [numberingBase] (int number) { return juce::String::formatted ("%0.3d", numberingBase + number); };
                jobFailureText = "Device Error: The unit was changed to preset " + shown ((int) held) + " on the unit while preset "
                            + shown ((int) preset) + " was being updated. Preset " + shown ((int) preset)
                            + " was left as it was" + (i + 1 < numPresets ? ", and the presets after it were not updated." : ".");
            }

            if (! ok)
                markJobFailed();
        }

        ok = ok && ! threadShouldExit();

        if (ok)
            batchPresetsDone = i + 1;
    }

    if (ok && ! threadShouldExit() && changePreset (savedPreset) && ! threadShouldExit())
        sendRequest (ParamCodec::requestSceneChange, 0, selectSceneArgument, savedScene);
}
