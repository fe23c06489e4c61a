#include "librarian/OstraVarnManageThread.h"

#include "core/CorvaGlobalConfiguration.h"
#include "device/BlockStateRecord.h"

OstraVarnManageThread::~OstraVarnManageThread()
{
    // The base's destructor would stop it too late: runModelJob is this class's, and must not run on
    // a part-destroyed object. The owner normally stops it before this.
    stopAndWait();
}

void OstraVarnManageThread::runModelJob()
{
    const int count = jobItems.size();

    if (count < 1 || threadShouldExit())
        return;

    const int offset = services.settings != nullptr ? (int) services.settings->presetNumberOffset : 0;

    for (int i = 0; i < count && ! threadShouldExit(); ++i)
    {
        holdWhilePaused();

        if (threadShouldExit())
            break;

        auto* item = jobItems[i];
        int number = 0;

        {
            const juce::ScopedLock sl (jobLock);
            number = item->number;
            item->attempted = true;
        }

        const double fraction = (double) (i + 1) / (double) (count + 1);

        // What the slot holds before the reset: the store is proved against it.
        SlotWriter::PresetImage previous;

        if (! readSlotBefore (*item, previous))
            continue;

        bool ok = selectPreset (number);
        std::vector<ChangedChannel> changed;
        presetBeingReset = number;
        lastLook = Look::held;

        for (const auto blockId : { firstAmpBlock, secondAmpBlock })
            if (ok && ! threadShouldExit())
                ok = resetAmp (blockId, offset + number, fraction, changed);

        if (ok && ! threadShouldExit())
            ok = storeEditBufferInto (*item, previous, changed);
        else if (lastLook != Look::held)
            setOutcome (*item, SlotOutcome::leftAsItWas (describeLook (lastLook)));
        else
            setOutcome (*item, SlotOutcome::leftAsItWas (isConnected() && ! threadShouldExit() ? "the unit did not take the reset, so it was not stored"
                                                                                               : "the job stopped before the reset was stored"));

        if (ok && ! threadShouldExit())
            markDone (*item);
    }
}

bool OstraVarnManageThread::resetAmp (uint32_t blockId, int displayedPreset, double fraction, std::vector<ChangedChannel>& changed)
{
    if (! sendRequest (ParamCodec::requestBlockState, blockId, 0, 0, false, getRequestTimeout()))
        return false;

    // Only a whole state record is believed: a short one would read as an amp without channels.
    const auto state = BlockStateRecord::fromReply (codec.record.reply);

    if (! state.has_value() || state->getNumChannels() > maxAmpChannels)
        return false;

    const auto savedChannel = state->getChannel();
    const auto channels = state->getNumChannels();
    const int ampNumber = blockId == firstAmpBlock ? 1 : 2;
    bool allReset = true;

    for (uint32_t channel = 0; channel < channels; ++channel)
    {
        if (threadShouldExit())
            return false;

        publish (fraction, juce::String::formatted ("Preset %d: Soft Reset of AMP%d channel %c", displayedPreset, ampNumber,
                                                    (char) ('A' + channel)));

        // Every channel is tried, whatever happened to the one before; any failure keeps the preset
        // from being stored, and so does a reset whose values cannot be read to prove it later.
        if (switchChannel (blockId, channel) && ! threadShouldExit())
            allReset = sendRequest (requestSoftReset, blockId, softResetArgument, 0, false, getRequestTimeout()) && provedReset (changed, blockId, channel, state->getNumParameters()) && allReset;
        else
            allReset = false;
    }

    if (threadShouldExit())
        return false;

    const bool switchedBack = switchChannel (blockId, savedChannel);
    return allReset && switchedBack;
}

bool OstraVarnManageThread::provedReset (std::vector<ChangedChannel>& changed, uint32_t blockId, uint32_t channel, uint32_t paramsPerChannel)
{
    lastLook = proveChannelChange (changed, presetBeingReset, blockId, channel, paramsPerChannel);
    return lastLook == Look::held;
}

bool OstraVarnManageThread::switchChannel (uint32_t blockId, uint32_t channel)
{
    return sendRequest (ParamCodec::requestSetChannel, blockId, 0, channel, false, getRequestTimeout());
}
