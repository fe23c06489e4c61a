#include "device/DeviceManagerThread.h"

#include "comm/SysExTransaction.h"
#include "core/CorvaGlobalConfiguration.h"

#include <memory>
#include <vector>

// Job 1, the polling thread: the current preset's block list at a steady pace, every block's state
// when that list changed or after a longer interval, both published under resultsLock for the
// main window's timer. Lock order: resultsLock, then stateListLock, then blockListLock.

namespace
{
    constexpr int blockStateTries = 2;

    /** How many block-state requests the polling thread queues at once (the scene rows poll only while the engine holds 19 or fewer). */
    constexpr int stateBatchSize = 8;

    /** Reads of the preset between block states are at least this many of their own round trips apart. */
    constexpr uint32_t listReadSpacingFactor = 4;

    /** The longest the polling thread sleeps while polling rests (both periods 0): a change wakes it anyway. */
    constexpr uint32_t restWaitMs = 250;

    /** Milliseconds from now until a period that began at then has passed (the pass needs more than period). */
    uint32_t untilDue (uint32_t then, uint32_t period, uint32_t now) noexcept
    {
        const auto elapsed = now - then;
        return elapsed > period ? 0 : period - elapsed + 1;
    }
}

uint32_t DeviceManagerThread::getListPeriodMs() const noexcept
{
    // The main window's timer rewrites the periods on every tick (0 while polling must rest); a
    // period is an atomic word, read fresh on every pass.
    return services.configuration != nullptr ? services.configuration->blockListPeriodMs.load() : 0;
}

uint32_t DeviceManagerThread::getStatePeriodMs() const noexcept
{
    return services.configuration != nullptr ? services.configuration->blockStatePeriodMs.load() : 0;
}

void DeviceManagerThread::pollDevice()
{
    for (;;)
    {
        if (threadShouldExit())
        {
            // The owner must not copy a last pass into the model once polling has ended.
            const juce::ScopedLock resultsScope (resultsLock);
            const juce::ScopedLock statesScope (stateListLock);
            publishedListValid = 0;
            publishedBlockList = {};
            publishedStates.clear();
            return;
        }

        bool listSuspended = false;
        bool stateSuspended = false;

        {
            const juce::ScopedLock resultsScope (resultsLock);
            listSuspended = suspendListPolling != 0;
            stateSuspended = suspendStatePolling != 0;
        }

        const auto now = juce::Time::getMillisecondCounter();
        bool changed = false;

        if (! listSuspended)
        {
            const auto listPeriod = getListPeriodMs();

            if (listPeriod != 0 && now - lastListPollMs > listPeriod)
            {
                // A name is asked again only of a unit that has just answered: one that has stopped
                // answering would hold up every poll by a time-out per name.
                if (requestPresetBlocks (true) && ! threadShouldExit())
                    readOneNameAgain();

                lastListPollMs = now;
            }

            changed = publishBlockList();
        }

        if (! stateSuspended)
        {
            const auto statePeriod = getStatePeriodMs();

            if (statePeriod != 0 && (changed || statesOutOfDate || now - lastStatePollMs > statePeriod))
            {
                setStatusText ({});
                statesOutOfDate = ! collectBlockStates();
                lastStatePollMs = now;

                if (! statesOutOfDate)
                    publishBlockStates();
            }
        }

        ++pollingPasses;

        if (! threadShouldExit())
            wait ((int) nextPollWaitMs (listSuspended, stateSuspended));
    }
}

uint32_t DeviceManagerThread::nextPollWaitMs (bool listSuspended, bool stateSuspended) const
{
    // Asleep until the next period is due. A change of the periods (the main window holds them at 0
    // while the unit is busy and gives them back after) and a stop wake the thread early.
    const auto now = juce::Time::getMillisecondCounter();
    const auto listPeriod = listSuspended ? 0u : getListPeriodMs();
    const auto statePeriod = stateSuspended ? 0u : getStatePeriodMs();
    auto waitMs = restWaitMs;

    if (listPeriod != 0)
        waitMs = juce::jmin (waitMs, untilDue (lastListPollMs, listPeriod, now));

    if (statePeriod != 0)
        waitMs = juce::jmin (waitMs, untilDue (lastStatePollMs, statePeriod, now));

    return juce::jmax (1u, waitMs);
}

bool DeviceManagerThread::publishBlockList()
{
    const juce::ScopedLock resultsScope (resultsLock);
    const juce::ScopedLock listScope (blockListLock);

    // The CPU meter changes on almost every reply; on its own it must not cost a pass over every block.
    const bool changed = ! presetBlockList.isSameIgnoringCpuUsage (publishedBlockList);
    publishedBlockList = presetBlockList;
    publishedListValid = blockListValid;
    return changed;
}

bool DeviceManagerThread::collectBlockStates()
{
    // The states lock is held only while the list is touched: the preset is read (and published
    // under the results lock) while the states are on their way.
    {
        const juce::ScopedLock statesScope (stateListLock);
        workingStates.clearQuick();
    }

    // One state per occupied cell in cell order, then the blocks whose states the owner keeps.
    juce::Array<uint32_t> blockIds;

    {
        const juce::ScopedLock listScope (blockListLock);

        for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
            if (const auto blockId = presetBlockList.getCell (cell).blockId; blockId != 0)
                blockIds.add (blockId);
    }

    for (const auto blockId : ownStateBlockIds)
        blockIds.add (blockId);

    return readStatesOrZero (blockIds);
}

bool DeviceManagerThread::waitReadingPreset (SysExTransaction& last)
{
    bool presetChanged = false;

    while (! threadShouldExit())
    {
        {
            // Named while it is slept on, so that a stop ends the sleep at once (see sendAndWait).
            const ScopedWait scopedWait (*this, last);

            if (last.getStatus() != SysExTransaction::pending || (! last.isInEngine() && last.getRawStatus() == SysExTransaction::pending))
                break;

            if (last.waitForRelease (waitSliceMs))
                break;
        }

        presetChanged = pollListBetweenStates() || presetChanged;
    }

    return ! presetChanged;
}

bool DeviceManagerThread::pollListBetweenStates()
{
    // A slow unit takes seconds over every block's state: the preset is read meanwhile at its own
    // pace, so that the editor follows a preset changed on the unit without waiting for them. On a
    // unit that answers late the reads are spaced by a few of their own round trips, so that they
    // leave most of the link to the reads of what the preset holds.
    const auto listPeriod = getListPeriodMs();
    const auto now = juce::Time::getMillisecondCounter();
    const auto spacing = juce::jmax (listPeriod, listReadSpacingFactor * lastListReadMs);

    if (listPeriod == 0 || now - lastListPollMs <= spacing || isListPollingHeld())
        return false;

    requestPresetBlocks (true);
    lastListPollMs = juce::Time::getMillisecondCounter();
    lastListReadMs = lastListPollMs - now;
    return publishBlockList();
}

void DeviceManagerThread::publishBlockStates()
{
    const juce::ScopedLock resultsScope (resultsLock);
    const juce::ScopedLock statesScope (stateListLock);
    publishedStates = workingStates;
}

bool DeviceManagerThread::readStatesOrZero (const juce::Array<uint32_t>& blockIds)
{
    // The requests of a batch wait in the engine's queue together, so the thread sleeps once for
    // the batch instead of once a block: the engine lets them go in the order queued, so the last
    // one goes after every other. A block whose first try failed gets its second try once its batch
    // is over; one whose state could not be read keeps its place as an all-zero record, which the
    // owner matches to no cell. Nothing more is added once the thread is asked to exit. While a
    // batch is on its way the preset is read when it is due; when it changed, the states read are
    // of another preset, and false is returned once the batch is over.
    for (int start = 0; start < blockIds.size() && ! threadShouldExit(); start += stateBatchSize)
    {
        const auto end = juce::jmin (blockIds.size(), start + stateBatchSize);
        std::vector<std::unique_ptr<SysExTransaction>> batch;

        for (int i = start; i < end; ++i)
            batch.push_back (queueRequest (blockStateRequestId, blockIds.getUnchecked (i), 0, 0));

        if (batch.back() != nullptr && ! waitReadingPreset (*batch.back()))
        {
            for (auto& request : batch)
                finishRequest (std::move (request));

            return false;
        }

        for (int i = start; i < end; ++i)
        {
            // Each one is waited for (or let go of) before it is deleted, whatever happens.
            const bool failedBefore = jobFailed.load();
            BlockStateRecord record;

            if (finishRequest (std::move (batch[(size_t) (i - start)])))
            {
                record = makeBlockState (codec.record.reply);
            }
            else if (! threadShouldExit() && sendRequest (blockStateRequestId, blockIds.getUnchecked (i), 0, 0))
            {
                // A try that fails before one that succeeds does not fail the job.
                record = makeBlockState (codec.record.reply);
                jobFailed = failedBefore;
            }

            if (! threadShouldExit())
            {
                const juce::ScopedLock statesScope (stateListLock);
                workingStates.add (record);
            }
        }
    }

    return true;
}

//==============================================================================
bool DeviceManagerThread::requestPresetBlocks (bool force)
{
    const juce::ScopedLock listScope (blockListLock);

    if (! force && blockListValid != 0)
        return true;

    // A short list would make the preset seem to have lost blocks: only a whole record counts. A
    // read that fails (garbled, refused, timed out) keeps the last good list, so one bad reply
    // never empties the grid; the caller learns from the result that this read failed.
    if (sendRequest (blockListRequestId, 0, 0, 0))
    {
        if (const auto list = PresetBlockList::fromReply (codec.record.reply))
        {
            presetBlockList = *list;
            blockListValid = 1;
            return true;
        }
    }

    if (countsFailedRequests())
        markJobFailed();

    return false;
}

bool DeviceManagerThread::requestBlockState (uint32_t blockId, BlockStateRecord& out)
{
    // A try that fails before one that succeeds does not fail the job.
    const bool failedBefore = jobFailed.load();

    for (int attempt = 0; attempt < blockStateTries; ++attempt)
    {
        if (threadShouldExit())
            return false;

        if (sendRequest (blockStateRequestId, blockId, 0, 0))
        {
            out = makeBlockState (codec.record.reply);
            jobFailed = failedBefore;
            return true;
        }
    }

    return false;
}

BlockStateRecord DeviceManagerThread::makeBlockState (const ParamMessageHalf& reply)
{
    // Only a record of exactly the unit's size is taken; anything else reads as no state.
    if (reply.length == (uint32_t) BlockStateRecord::numBytes)
        if (const auto record = BlockStateRecord::fromReply (reply))
            return *record;

    return {};
}

//==============================================================================
bool DeviceManagerThread::tryGetPublishedBlockList (PresetBlockList& list, bool& isValid) const
{
    const juce::ScopedTryLock sl (resultsLock);

    if (! sl.isLocked())
        return false;

    list = publishedBlockList;
    isValid = publishedListValid != 0;
    return true;
}

bool DeviceManagerThread::tryGetPublishedStates (juce::Array<BlockStateRecord>& states) const
{
    const juce::ScopedTryLock sl (resultsLock);

    if (! sl.isLocked())
        return false;

    states = publishedStates;
    return true;
}

void DeviceManagerThread::setSuspendListPolling()
{
    holdPolling (heldForLife, true, false);
}

void DeviceManagerThread::setSuspendStatePolling()
{
    holdPolling (heldForLife, false, true);
}

void DeviceManagerThread::holdPolling (uint8_t holder, bool holdList, bool holdStates)
{
    const juce::ScopedLock sl (resultsLock);

    if (holdList)
        suspendListPolling |= holder;

    if (holdStates)
        suspendStatePolling |= holder;
}

void DeviceManagerThread::releasePolling (uint8_t holder)
{
    {
        const juce::ScopedLock sl (resultsLock);
        suspendListPolling &= (uint8_t) ~holder;
        suspendStatePolling &= (uint8_t) ~holder;
    }

    notify();
}

bool DeviceManagerThread::isListPollingHeld() const
{
    const juce::ScopedLock sl (resultsLock);
    return suspendListPolling != 0;
}

bool DeviceManagerThread::isStatePollingHeld() const
{
    const juce::ScopedLock sl (resultsLock);
    return suspendStatePolling != 0;
}

//==============================================================================
int DeviceManagerThread::readPresetNamesAgain (const juce::Array<int>& numbers)
{
    const juce::ScopedLock sl (resultsLock);
    namesToReadAgain.clearQuick();

    for (const auto number : numbers)
    {
        const auto asked = nameRereads.find (number);

        if (number >= 0 && (asked == nameRereads.end() || asked->second < maxNameRereads))
            namesToReadAgain.add (number);
    }

    return namesToReadAgain.size();
}

bool DeviceManagerThread::tryTakeNamesReadAgain (juce::Array<NameReadAgain>& names, bool& stillWaiting)
{
    const juce::ScopedTryLock sl (resultsLock);

    if (! sl.isLocked())
        return false;

    names.swapWith (namesReadAgain);
    namesReadAgain.clearQuick();
    stillWaiting = ! namesToReadAgain.isEmpty() || nameBeingReadAgain >= 0;
    return true;
}

void DeviceManagerThread::readOneNameAgain()
{
    int number = -1;

    {
        const juce::ScopedLock sl (resultsLock);

        if (namesToReadAgain.isEmpty())
            return;

        number = namesToReadAgain.removeAndReturn (0);
        nameBeingReadAgain = number;
        ++nameRereads[number];
    }

    // Not under the results lock: the owner's try-locks must not wait for the unit.
    juce::String name;
    const bool read = readPresetName ((uint32_t) number, name);

    const juce::ScopedLock sl (resultsLock);
    nameBeingReadAgain = -1;

    if (read)
        namesReadAgain.add ({ number, name });
}
