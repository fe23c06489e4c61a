/*
 * Runs the dialog's long jobs on a worker thread and closes the window around them. A save or a
 * query fills a VarnManageThread with one item per slot and gives it to startJob, which starts a
 * timer; the timer polls the thread, shows progress and calls finishJob once the thread has ended.
 * The thread member ties these steps together: while it is set, new saves and queries are refused,
 * and finishJob takes it out. Closing asks first when a job runs or edits are pending, then
 * empties the tabs and tells the listener.
 */
#include "librarian/VarnManageDialog.h"

#include "comm/MidiProcessing.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceOperationTable.h"
#include "skin/StringTable.h"

namespace
{
    constexpr const char* saveQuestion = "Are you sure you want to save the changes?\n\nWARNING!\nTo avoid data loss, do not operate the Ostra "
                                         "front panel or a connected foot controller/MIDI device during Manage save operations.";
    constexpr const char* nothingToSave = "Nothing to save.";
    constexpr const char* discardQuestion = "Warning: your unsaved changes will be discarded.\n\nDo you want to close?";
    constexpr const char* stopSaveQuestion = "Manage save operation in progress.\nCanceling now will not undo any operations that have "
                                             "already been completed.\n\nDo you want to stop operations and close now?";
    constexpr const char* stopQueryQuestion = "Manage is querying the data necessary to complete the operation.\nNo changes are being "
                                              "made to the Ostra at this time.\n\nDo you want to stop operations and close now?";
    constexpr const char* stopAmpQuestion = "Amp Reset operation in progress.\nDo you want to stop operations and close now?";
    constexpr const char* stopExportQuestion = "Block export operation in progress.\nDo you want to stop operations and close now?";

    constexpr uint16_t globalBlock = 1;
    constexpr uint16_t remoteMuteParam = 128; // GLOBAL_REMOTE_MUTE
    constexpr uint8_t remoteMuteModel = 16;
    // Longest list of places a report spells out. With 15 missed slots the text names 12 and ends
    // with "and 3 more".
    constexpr int maxListedSlots = 12;

    // Decides which jobs send the remote mute at the start and have their finished slots marked on
    // each timer tick. Block export and both amp reset codes count here too, so code that needs
    // only the two slot-writing jobs must test for those itself.
    bool isWriteJob (int code)
    {
        return code == VarnManageThread::jobWritePresets || code == VarnManageThread::jobWriteCabs
            || code == VarnManageThread::jobUpdateAmpChannels || code == VarnManageThread::jobModel
            || code == VarnManageThread::jobExportBlocks;
    }

    bool isReadJob (int code)
    {
        return code == VarnManageThread::jobReadPresets || code == VarnManageThread::jobReadCabs;
    }
} // namespace

std::unique_ptr<VarnManageThread> VarnManageDialog::createThread (const DeviceInformation& deviceInformation)
{
    return std::make_unique<VarnManageThread> (deviceInformation, getThreadServices());
}

VarnManageThread::Services VarnManageDialog::getThreadServices() const noexcept
{
    VarnManageThread::Services services;
    services.midi = engine;
    services.settings = configuration;
    services.deviceManager = deviceManager;
    services.layoutManager = layoutManager;
    services.effectManager = effectManager;
    services.blockLibrary = blockLibrary;
    return services;
}

//==============================================================================
void VarnManageDialog::saveChanges()
{
    auto& state = *currentState;

    // Asked before the question, so the player is not made to confirm a save that has nothing to
    // write.
    if (! state.slots.hasMarkedSlots())
    {
        warn (titleText, promptText (57, nothingToSave));
        return;
    }

    // The save writes the tab the question was asked for, as it stands when the player answers.
    confirm (promptText (56, saveQuestion), [this, tab = currentTab]
             {
                 if (currentTab == tab)
                     startSaveJob(); });
}

// Collects the marked slots of the current tab into a new job and starts it. The job is built in a
// local pointer and reaches the thread member only through startJob, so each early return leaves
// the dialog as if no job had been asked for.
void VarnManageDialog::startSaveJob()
{
    auto& state = *currentState;

    // The names the cells show become the rows' names.
    if (memoryList != nullptr)
        for (int i = 0; i < state.rows.size(); ++i)
            if (auto* cell = memoryList->getCell (i))
                state.rows[i]->nameText = cell->getItem().nameText;

    // One job at a time: startJob assigns over the thread member, which would destroy a job still
    // held there.
    if (thread != nullptr)
        return;

    // Read again for each job, because the thread is created from it and sendRemoteMute checks its
    // model and firmware.
    if (deviceManager != nullptr)
        deviceInfo = deviceManager->getDeviceInformation();

    auto job = createThread (deviceInfo);

    if (job == nullptr)
        return;

    job->clearJobItems();
    addSaveItems (*job);

    // Marked slots can still all be skipped by addSaveItems. The job is then dropped here, before
    // any mute is sent, timer started or control disabled.
    if (job->getNumJobItems() == 0)
        return;

    startJob (std::move (job), currentTab == 0 ? VarnManageThread::jobWritePresets : VarnManageThread::jobWriteCabs);
}

// Turns each marked slot into a job item holding the full data to write. Presets pass their new
// name beside the data, while cabs have it written into the image. Missing rows or entries are
// skipped, and tab 3 adds nothing.
void VarnManageDialog::addSaveItems (VarnManageThread& job)
{
    auto& state = *currentState;
    juce::Array<int> marked;
    state.slots.getMarkedSlots (marked);

    for (const auto index : marked)
    {
        const auto* row = state.rows[index];

        if (row == nullptr || currentTab == 3)
            continue;

        // The entry is copied under the lock and used after it is released, so the image work
        // below does not hold the lock.
        SlotArray::Entry entry;

        {
            const juce::ScopedLock sl (state.slots.getLock());
            const auto* held = state.slots.getEntry (index);

            if (held == nullptr)
                continue;

            entry.flags = held->flags;
            entry.name = held->name;
            entry.data = held->data;
        }

        // Cleared outranks the other edits: the tab's empty image is written whatever data the
        // entry holds.
        const bool cleared = (entry.flags & SlotArray::cleared) != 0;
        const bool renamed = (entry.flags & SlotArray::renamed) != 0;

        if (currentTab == 0)
        {
            job.addJobItem (index, row->id, cleared ? state.emptyImage : entry.data, renamed ? 1 : 0, entry.name);
            continue;
        }

        // A renamed cab whose image was never read is not written: the empty image would replace the cab.
        if (! cleared && entry.data.isEmpty() && ! isEmptyCabSlot (index))
            continue;

        // Data that is still empty here belongs to a cab slot known to be empty, so the empty
        // image is the right base for its new name. This is a copy because describeIr is given its
        // address, and state.emptyImage must stay unchanged for the next slot.
        juce::MemoryBlock data (cleared || entry.data.isEmpty() ? state.emptyImage : entry.data);

        if (! cleared && renamed)
            irProcessor.describeIr (&data, entry.name);

        // No rename flag or name goes along, since a renamed cab already carries its name inside
        // the data.
        job.addJobItem (index, row->id, data, 0, {});
    }
}

// Starts reading the slots in queryList, whose data storeReadData later puts into the entries.
// Returns true only when a job was started; false means that a job is already held, the list is
// empty, the tab is 3 or no thread could be made.
bool VarnManageDialog::startQueryJob()
{
    auto& state = *currentState;

    if (thread != nullptr || state.queryList.isEmpty() || currentTab == 3)
        return false;

    if (deviceManager != nullptr)
        deviceInfo = deviceManager->getDeviceInformation();

    auto job = createThread (deviceInfo);

    if (job == nullptr)
        return false;

    job->clearJobItems();

    // An index without a row gets no item. storeReadData then finds none for it and drops the
    // pending operation rather than applying it with a gap.
    for (const auto index : state.queryList)
        if (const auto* row = state.rows[index])
            job->addJobItem (index, row->id);

    startJob (std::move (job), currentTab == 0 ? VarnManageThread::jobReadPresets : VarnManageThread::jobReadCabs);
    return true;
}

// Takes ownership of the filled job and sets it going. The items must already be in it, and the
// job code is set before the thread starts so that the thread does not run without one.
void VarnManageDialog::startJob (std::unique_ptr<VarnManageThread> job, int code)
{
    thread = std::move (job);
    // Emptied here so that a job without misses does not leave the previous job's report behind.
    lastJobReport = {};

    // The matching 0 is sent by finishJob, or earlier by askToStopJob and closeNow.
    if (isWriteJob (code))
        sendRemoteMute (1.0f);

    setControlsEnabled (false);
    startTimer (timerPeriodMs);
    thread->setJobCode (code);

    if (! thread->isThreadRunning())
        thread->startThread();
}

//==============================================================================
void VarnManageDialog::timerCallback()
{
    // No job is held, so there is nothing to poll and the timer ends itself.
    if (thread == nullptr)
    {
        stopTimer();
        return;
    }

    // Done before the test for a running thread, so slots finished since the previous tick are
    // still marked on the last one, while the thread member is set.
    if (isWriteJob (thread->getJobCode()))
        markWrittenSlots();

    if (thread->isThreadRunning())
    {
        setControlsEnabled (false);
        double fraction = 0.0;
        juce::String text;
        thread->getProgress (fraction, text);

        if (progressBar != nullptr)
        {
            progressBar->setProgress (fraction);
            progressBar->setProgressText (text);
            progressBar->setVisible (true);
        }

        return;
    }

    finishJob();
}

// Takes the edit flags off each marked slot that the job has finished, while the job may still be
// running on others. Slots not done keep their flags, which is what lets the next save write them
// again.
void VarnManageDialog::markWrittenSlots()
{
    auto& state = *currentState;
    juce::Array<int> marked;
    state.slots.getMarkedSlots (marked);

    for (const auto index : marked)
    {
        if (! thread->isItemDone (index))
            continue;

        auto* entry = state.slots.getEntry (index);

        if (entry == nullptr)
            continue;

        // Must come before the flags are cleared, since it tests the renamed bit. The colour is
        // filed under the new name, in list 11 for tabs 1 and 2 and in list 0 otherwise.
        if ((entry->flags & SlotArray::renamed) != 0 && entry->attrFlag != 0 && configuration != nullptr)
            configuration->colourAssignments.addString (currentTab == 1 || currentTab == 2 ? 11 : 0, entry->name, entry->attrValue);

        {
            const juce::ScopedLock sl (state.slots.getLock());
            entry->flags = 0;
        }

        setCellDisplayMode (index, modeWritten);
        // For tab 0, closeNow reads this mark to decide whether the preset names have to be
        // fetched again.
        state.refreshNames = 1;
    }
}

// Ends a job whose thread has stopped, on the timer's last tick. The controls come back and the
// mute is lifted before any result is handled.
void VarnManageDialog::finishJob()
{
    stopTimer();
    setControlsEnabled (true);
    sendRemoteMute (0.0f);

    // The member is null from here on, so a save or query started by the steps below is not
    // refused. The local pointer keeps the job alive for the report and deletes it on return.
    auto job = std::move (thread);

    if (isReadJob (job->getJobCode()))
        storeReadData (*job);
    else if (job->getJobCode() == VarnManageThread::jobExportBlocks)
        takeExportedBlocks (*job);
    else if (job->getJobCode() == VarnManageThread::jobUpdateAmpChannels || job->getJobCode() == VarnManageThread::jobModel)
        clearAmpResetMarks();

    reportJobOutcome (*job);

    if (progressBar != nullptr)
    {
        progressBar->setVisible (false);
        progressBar->setProgress (0.0);
        progressBar->setProgressText ({});
    }
}

// Moves what a query read into the slot entries, then applies the operation that was waiting for
// it. Slots that were read keep their data even when another slot failed; only the operation is
// dropped.
void VarnManageDialog::storeReadData (const VarnManageThread& job)
{
    auto& state = *currentState;
    bool allRead = true;

    for (const auto index : state.queryList)
    {
        const auto* item = job.findItemForIndex (index);

        if (item == nullptr || ! item->done)
        {
            allRead = false;
            continue;
        }

        auto* entry = state.slots.getEntry (index);

        if (entry == nullptr || currentTab == 3)
            continue;

        if (currentTab == 0)
        {
            entry->data = item->data;
        }
        else
        {
            // A cab arrives as the bytes of an IR file and is kept as the image parsed from it.
            // When parsing fails the entry stays as it was and the operation is not applied.
            juce::MemoryBlock image;

            if (CabIRProcessor::parseIrFile (item->data.getData(), item->data.getSize(), image))
                entry->data = image;
            else
                allRead = false;
        }
    }

    // An operation applied with slots it could not read would move or write empty data in their
    // place: it is dropped instead, and the user is told (reportJobOutcome).
    if (allRead && ! job.threadShouldExit())
        applyPendingOperation();
    else
        state.resetPending();
}

// Sorts the job's items into done and missed and builds one text for its kind of job. A job
// without misses shows a message only if it was a save; a blank reason leaves out the "because"
// part.
void VarnManageDialog::reportJobOutcome (const VarnManageThread& job)
{
    juce::StringArray missed;
    int done = 0;
    const auto code = job.getJobCode();
    const bool writing = isWriteJob (code);
    const bool resettingAmps = code == VarnManageThread::jobUpdateAmpChannels || code == VarnManageThread::jobModel;
    // Presets show their number plus the configured offset, so number 0 with offset 1 reads as 1.
    // A cab number is split by 1024: 1030 gives 1 and 6.
    const auto placeOf = [this] (const JobItem& item)
    {
        return currentTab == 0 ? juce::String (item.number + (configuration != nullptr ? configuration->presetNumberOffset : 0))
                               : VarnManageThread::getCabSlotLabel (item.number / 1024, item.number % 1024);
    };
    const auto listOf = [] (const juce::StringArray& places)
    {
        return places.size() > maxListedSlots
                   ? places.joinIntoString (", ", 0, maxListedSlots) + " and " + juce::String (places.size() - maxListedSlots) + " more"
                   : places.joinIntoString (", ");
    };

    // Each slot a write left unwritten, grouped by what it holds and why: as it was, or unknown.
    std::vector<std::pair<juce::String, juce::StringArray>> groups;
    // Slots that were written but whose item is not done; the amp reset text lists them apart from
    // the untouched ones.
    juce::StringArray writtenNotWhole;

    for (int i = 0; i < job.getNumJobItems(); ++i)
    {
        const auto* item = job.getJobItem (i);

        if (item->done)
        {
            ++done;
            continue;
        }

        missed.add (placeOf (*item));

        if (! writing && ! resettingAmps)
            continue;

        if (item->outcome.isWritten())
        {
            writtenNotWhole.add (placeOf (*item));
            continue;
        }

        // Label and reason share one key, so slots with the same fate end up on one line. A key
        // "As it was: |no reply" with slots 3 and 7 prints "As it was: 3, 7, because no reply."
        // The label contains no bar, so cutting at the first one stays right even if the reason
        // has one.
        const auto key = (item->outcome.kind == SlotOutcome::unknown ? juce::String ("Unknown: ") : juce::String ("As it was: ")) + "|" + item->outcome.because;
        const auto group = std::find_if (groups.begin(), groups.end(), [&key] (const auto& g)
                                         { return g.first == key; });

        if (group != groups.end())
            group->second.add (placeOf (*item));
        else
            groups.push_back ({ key, juce::StringArray (placeOf (*item)) });
    }

    const auto total = job.getNumJobItems();

    if (missed.isEmpty())
    {
        // A SAVE that wrote every slot says so, as one that did not says what it left.
        const bool saved = code == VarnManageThread::jobWritePresets || code == VarnManageThread::jobWriteCabs;

        if (saved && total > 0)
            DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::InfoIcon, titleText,
                                                         "Written: " + juce::String (done) + " of " + juce::String (total) + (total == 1 ? " slot." : " slots.") + "\n\nEvery change is now stored on the unit.");

        return;
    }

    juce::String slots;

    for (const auto& [key, places] : groups)
    {
        const auto reason = key.fromFirstOccurrenceOf ("|", false, false);
        slots << "\n"
              << key.upToFirstOccurrenceOf ("|", false, false) << listOf (places) << (reason.isEmpty() ? juce::String() : ", because " + reason) << ".";
    }

    juce::String text;

    if (job.unitLost())
        text << "The unit stopped answering.\n\n";

    // Export and amp reset are tested before writing, because isWriteJob is true for them as well.
    if (code == VarnManageThread::jobExportBlocks)
        text << "Presets whose blocks were saved to the library: " << done << " of " << total << ".\nNot saved: " << listOf (missed)
             << ".\n\nThe blocks that were read are in the library.";
    else if (resettingAmps)
        text << "Presets whose amp blocks were reset: " << done << " of " << total << "." << slots
             << (writtenNotWhole.isEmpty() ? juce::String() : "\nWritten, but not every channel was reset: " + listOf (writtenNotWhole) + ".")
             << "\n\nRun \"Reset Amp Blocks\" again for those presets.";
    else if (writing)
        text << "Written: " << done << " of " << total << (total == 1 ? " slot." : " slots.") << slots
             << "\n\nThe slots not written keep their pending edits (numbers in red) and are written again by the next SAVE.";
    else
        text << "Read: " << done << " of " << total << (total == 1 ? " slot." : " slots.") << "\nNot read: " << listOf (missed)
             << ".\n\nThe operation was not carried out: no slot was changed.";

    // Kept even when the text is not shown, as after a read that the user stopped.
    lastJobReport = text;

    // A read the user stopped changed nothing and needs no word; a save cut short always says what it did.
    if (writing || ! job.threadShouldExit() || job.unitLost())
        warn (titleText, text);
}

//==============================================================================
bool VarnManageDialog::closeDialog (std::function<void()> onClosed)
{
    // The question open already decides whether the window closes.
    if (questionOpen)
        return false;

    if (hostActions.closeFolderBrowser)
        hostActions.closeFolderBrowser();

    // closeNow raises this counter, so comparing it at the end shows whether the window closed
    // during this call. If the answer comes later the result is false, and onClosed runs after the
    // actual close.
    const auto closingsBefore = closings;
    const auto close = [this, onClosed = std::move (onClosed)]
    {
        closeNow();

        if (onClosed)
            onClosed();
    };

    // Edits are asked about whether or not the unit is connected: closing throws them away either way.
    if (thread != nullptr && thread->isThreadRunning())
        askToStopJob (close);
    else if (currentState->slots.hasMarkedSlots())
        confirm (promptText (52, discardQuestion), close);
    else
        close();

    return closings != closingsBefore;
}

// Closes without asking: empties the tabs, hides the window, lifts the mute and tells the
// listener. The component is hidden here, not deleted.
void VarnManageDialog::closeNow()
{
    // Whether the unit is there when the window closes, not when the player was asked.
    const bool connected = engine != nullptr && engine->isConnected();

    emptyAllTabs();
    setWantsKeyboardFocus (false);
    setVisible (false);
    storeLayoutOnClose();
    ++closings;

    if (connected)
    {
        sendRemoteMute (0.0f);

        // Queued only if a preset slot was written since the last close and the device's identity
        // is known.
        if (listStates[0].refreshNames != 0 && deviceManager != nullptr && deviceManager->isIdentityKnown())
            deviceManager->queueOperation (&deviceManager->getOperation (OperationId::refreshPresetNames));
    }

    for (int tab = 0; tab < 3; ++tab)
        listStates[(size_t) tab].refreshNames = 0;

    // The member is already null when the listener is called, so a close from within that call
    // does not notify it twice.
    if (auto* closedFor = std::exchange (listener, nullptr))
        closedFor->managerWindowClosed();
}

// Holds the job while the question is open, with the mute lifted meanwhile. Stopping only signals
// the thread and does not wait for it; the timer still sees it end and runs finishJob.
void VarnManageDialog::askToStopJob (std::function<void()> onStopped)
{
    thread->setPaused (true);
    sendRemoteMute (0.0f);

    const auto code = thread->getJobCode();
    const auto text = code == VarnManageThread::jobWritePresets || code == VarnManageThread::jobWriteCabs ? promptText (65, stopSaveQuestion)
                      : isReadJob (code)                                                                  ? promptText (66, stopQueryQuestion)
                      : code == VarnManageThread::jobExportBlocks                                         ? promptText (68, stopExportQuestion)
                                                                                                          : promptText (67, stopAmpQuestion);

    ask (text, [this, onStopped = std::move (onStopped)] (bool stop)
         {
             // The job may have ended, and the timer deleted it, while the question was open.
             if (thread != nullptr)
             {
                 if (! stop)
                     sendRemoteMute (1.0f);

                 // Lifted for both answers: a thread told to stop must leave its pause to act on
                 // the request.
                 thread->setPaused (false);

                 if (stop)
                     thread->signalThreadShouldExit();
             }

             if (stop && onStopped)
                 onStopped(); });
}

void VarnManageDialog::emptyAllTabs()
{
    for (int tab = 0; tab < numTabs; ++tab)
    {
        auto& state = listStates[(size_t) tab];
        state.slots.resize (tab, 0);
        state.clipboard.clear();
        state.resetPending();
    }

    clearRows (true);

    // The list is given plain pointers to items, so it gets an empty set once the rows are
    // cleared.
    if (memoryList != nullptr)
        memoryList->setItems (std::vector<const PickerItem*>());
}

// Sends the mute parameter to the global block, but only to model 16 with firmware 1.14 or later;
// for others it does nothing, so callers need not check.
void VarnManageDialog::sendRemoteMute (float value)
{
    // Bit 0x40 is masked out of the major number before comparing, so 0x41 counts as 1. Version
    // 1.13 is then refused, while 1.14 and 2.0 pass.
    const auto major = deviceInfo.firmwareVersion.major & ~0x40u;
    const auto minor = deviceInfo.firmwareVersion.minor;

    if (deviceInfo.model != remoteMuteModel || ! (major > 1 || (major == 1 && minor >= 14)))
        return;

    ParamValueRequest request;
    request.blockId = globalBlock;
    request.paramId = remoteMuteParam;
    request.requestId = ParamValueRequest::setInteger;
    request.value = value;
    setParameter (request, 0, nullptr);
}
