#pragma once

#include "librarian/VarnManageThread.h"

/**
    The Ostra's librarian worker: the generic jobs, and as its model job (6) the soft reset of the
    amp channels of a list of presets. For each preset in the job list it selects the preset, steps
    each amp block (AMP1, then AMP2) through its channels and asks the unit to reset every one,
    switches the amp back to the channel it was on, and stores the preset.

    A preset is stored, and its item marked done, only when every step the unit was asked for
    succeeded: a failed channel, a state reply that does not check out or an amp the unit did not
    answer for leaves the stored preset as it was and the item not done, and the job goes on with
    the next preset. A pause holds before the next preset, never inside one; an exit ends the job
    at the next request (no store).

    Created by the Ostra's manager window; threads as for VarnManageThread.
*/
class OstraVarnManageThread : public VarnManageThread
{
public:
    /** The amp blocks the reset steps through, in order. */
    static constexpr uint32_t firstAmpBlock = 58;
    static constexpr uint32_t secondAmpBlock = 59;

    /** The reset request: request id, second argument. */
    static constexpr uint32_t requestSoftReset = ParamCodec::requestExtendedBlockQuery;
    static constexpr uint32_t softResetArgument = 16301;

    /** More channels than any amp has: a reply naming more is not believed. */
    static constexpr uint32_t maxAmpChannels = 26;

    using VarnManageThread::VarnManageThread;
    ~OstraVarnManageThread() override;

protected:
    void runModelJob() override;

private:
    /** Resets every channel of one amp and switches it back; true when each step succeeded. Notes each channel reset in changed. */
    bool resetAmp (uint32_t blockId, int displayedPreset, double fraction, std::vector<ChangedChannel>& changed);
    bool switchChannel (uint32_t blockId, uint32_t channel);

    /** Proves the reset of a channel (proveChannelChange) and notes it; what the look found stays in lastLook. */
    bool provedReset (std::vector<ChangedChannel>& changed, uint32_t blockId, uint32_t channel, uint32_t paramsPerChannel);

    int presetBeingReset = 0;
    Look lastLook = Look::held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstraVarnManageThread)
};
