/*
 * Takes a chosen or downloaded SysEx file from selection to the end of its transfer.
 * selectSendFile and panelSendData both feed setSendFileData, which classifies and checks the
 * bytes before storing them; startTransfer then has the device build a send plan, and beginSending
 * loads it into the engine's multi-message sender. From then on runTransferMachines polls the
 * sender, and endTransfer turns its final state into a message for the player. The flags busy and
 * waiting tie these steps to the progress display: busy covers the stream itself, waiting the
 * pause after a completed firmware send.
 */
#include "utility/NorvaneBotDialog.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "utility/nbMultiFirmwarePanel.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELProgressBar.h"

namespace
{
    constexpr const char* dialogTitle = "Ostra-Edit";
    constexpr uint8_t anyModel = 0xFE;

    void inform (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, dialogTitle, text);
    }

    /** The header, data and end functions of the firmware-like families. */
    struct ImageFamily
    {
        uint8_t header, data, end;
    };

    // Only the header picks the row: a file opening with 0x6D may continue with 0x6E and 0x6F, but
    // not with 0x7E.
    constexpr ImageFamily imageFamilies[] = { { 0x7D, 0x7E, 0x7F }, { 0x6D, 0x6E, 0x6F }, { 0x5D, 0x5E, 0x5F } };

    // The result points into the constant table, so it stays valid. A data or end function, such
    // as 0x7E, finds no family and gives null.
    const ImageFamily* familyOf (uint8_t headerFunction)
    {
        for (const auto& family : imageFamilies)
            if (family.header == headerFunction)
                return &family;

        return nullptr;
    }

    constexpr const char* lostConnectionText = "The connection to the device was lost during the transfer.\n"
                                               "The transfer did not complete. Please reconnect the device and try again.";
} // namespace

//==============================================================================
void NorvaneBotDialog::selectSendFile (const juce::String& path)
{
    // juce::File expects an absolute path, so empty or relative text is turned away before one is
    // built, and the earlier selection stays as it was.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (! file.existsAsFile())
        return;

    // The file is outside data: only a regular file of a bounded size is read.
    juce::MemoryBlock bytes;
    const auto read = readDataFile (file, (size_t) maxSendFileBytes, bytes);

    if (! read.wasRead())
    {
        inform ("The file \"" + file.getFileName() + "\" cannot be sent: " + read.reason + ".");
        return;
    }

    // The path is kept even if setSendFileData returns early, outside send mode or without a
    // device. A refusal there clears it again.
    sendFilePath = path;
    setSendFileData (bytes, path, false);
}

// Replaces the current selection or drops it: data that is refused also removes whatever was
// selected before, so an old file cannot be sent under the impression that it is the new one.
void NorvaneBotDialog::setSendFileData (const juce::MemoryBlock& data, const juce::String& path, bool fromPanel)
{
    if (! sendMode || device == nullptr)
        return;

    device->storeDeviceInfo (deviceEntry.model, versionRecord, sysInfoRecord);
    juce::String refusal;
    const int kind = device->classifyFile (data, refusal);

    // Emptying sendData is what blocks the send, because startTransfer returns on empty data. The
    // kind is still recorded, although nothing is left to send.
    auto refuse = [this, kind] (const juce::String& text)
    {
        inform (text);
        sendData.reset();
        sendFileKind = (uint32_t) kind;
        sendFilePath.clear();
        sendDisplayName.clear();
        sendFromPanel = false;
    };

    // The kind nbFileKind::nothing passes this test and is stored; startTransfer reports it when
    // the player tries to send.
    if (kind == nbFileKind::refused || kind == nbFileKind::otherModel)
        return refuse (refusal);

    juce::String problem;

    // The frame-by-frame check runs only for firmware-like kinds, since it demands a header, data
    // and end sequence that other files need not have.
    if (nbFileKind::isFirmwareLike (kind) && ! firmwareFileLooksWhole (data, problem))
        return refuse ("The selected firmware file is damaged and cannot be sent.\n" + problem);

    sendData = data;
    sendFromPanel = fromPanel;
    sendFileKind = (uint32_t) kind;

    // Data from the panel has no file behind it, so the path is cleared and a display name is
    // composed from the device name and the latest version.
    if (fromPanel)
    {
        sendFilePath.clear();
        sendDisplayName = deviceEntry.name + " firmware " + latestVersionText;
    }
    else
    {
        sendFilePath = path;
        sendDisplayName = juce::File (path).getFileName();
    }

    shownProgress = 0.0;
    repaint();
}

// Walks the frames once, remembering the previous function. The functions 7D 7E 7E 7F pass; 7D 7E
// 7F 7E fails at the fourth message because the end has already been seen; 7D 7E fails after the
// loop because no end came. On failure, problem holds a sentence that the caller adds to its own
// message.
bool NorvaneBotDialog::firmwareFileLooksWhole (const juce::MemoryBlock& data, juce::String& problem) const
{
    // Every message must be a whole frame of the maker with its checksum, the first the image's
    // header, the last its end and everything between its data: a file cut short, joined from two
    // images or damaged on the way never reaches the unit's programming.
    SysExStreamSplitter splitter;
    SysExCodec::initStreamSplitter (splitter, data.getData(), data.getSize(), anyModel);
    juce::MemoryBlock message;
    const ImageFamily* family = nullptr;
    uint8_t lastFunction = 0;
    // Sums the frames the splitter returns, to be compared with the file size at the end: frames
    // totalling 300 bytes in a 302-byte file leave 2 bytes unaccounted for, and the file is
    // refused.
    size_t wholeBytes = 0;
    int count = 0;

    while (SysExCodec::nextStreamMessage (splitter, message))
    {
        const auto* bytes = static_cast<const uint8_t*> (message.getData());
        const int size = (int) message.getSize();
        wholeBytes += (size_t) size;

        // The size test must come first, as it keeps the indexed reads here and bytes[5] below
        // within the message. In the smallest accepted frame of 8 bytes, the function is at index
        // 5, the checksum of the first 6 bytes at index 6 and 0xF7 at index 7.
        if (size < 8 || bytes[size - 1] != 0xF7 || SysExCodec::checksum (bytes, size - 2) != bytes[size - 2])
        {
            problem = "Message " + juce::String (count + 1) + " is damaged.";
            return false;
        }

        const uint8_t function = bytes[5];

        if (count == 0)
            family = familyOf (function);

        if (family == nullptr)
        {
            problem = "The file does not begin with a firmware header.";
            return false;
        }

        if (count > 0 && function != family->data && function != family->end)
        {
            problem = "Message " + juce::String (count + 1) + " does not belong to the firmware image.";
            return false;
        }

        // Reached only by data and end functions of the same family, so this catches anything of
        // that family following its end message.
        if (count > 0 && lastFunction == family->end)
        {
            problem = "The file holds more than one firmware image.";
            return false;
        }

        lastFunction = function;
        ++count;
        message.reset();
    }

    // A file without a single message also ends here, since family is then still null.
    if (family == nullptr || lastFunction != family->end)
    {
        problem = "The file is incomplete: the end of the firmware image is missing.";
        return false;
    }

    if (wholeBytes != data.getSize())
    {
        problem = "The file holds bytes outside its messages.";
        return false;
    }

    return true;
}

//==============================================================================
void NorvaneBotDialog::startTransfer()
{
    // In send mode this starts the stored data on its way; otherwise it only opens the backup
    // options.
    if (device == nullptr)
        return;

    if (! sendMode)
    {
        showBackupOptions();
        return;
    }

    // The window's own running transfer is ignored silently, whereas a sender occupied by someone
    // else is reported below.
    if (engine == nullptr || busy || sendData.isEmpty())
        return;

    auto& sender = engine->getMultiMessageSender();

    if (sender.isBusy())
    {
        queueMessage ("Another transfer to the device is in progress. Please try again when it has finished.");
        return;
    }

    // A file the device does not recognise would make Begin do nothing: the player is told why.
    if (sendFileKind == nbFileKind::nothing)
    {
        queueMessage ("The selected file holds nothing that can be sent to the " + device->getModelName() + ".");
        return;
    }

    // A file that needs the player's confirmation is sent once its panel has closed with Send; the
    // window may have closed, or begun another transfer, by then.
    juce::Component::SafePointer<NorvaneBotDialog> self (this);
    // Kept only as an identity to compare with the current device in beginSending; it is not
    // dereferenced there, so it may refer to a device that has been replaced meanwhile.
    auto* preparedBy = device;

    // The plan may arrive after this method has returned, which is why beginSending tests the
    // window's state again. If prepared is false, nothing is sent and no flag has changed.
    device->buildSendList (sendDisplayName, sendData, [self, preparedBy] (bool prepared, SendList plan)
                           {
                               if (prepared && self != nullptr)
                                   self->beginSending (preparedBy, plan); });
}

// Repeats the checks of startTransfer because a confirmation panel may have been open in between.
// The order is fixed by the plan: the single queued message first, then the lead-in and the data
// through the sender.
void NorvaneBotDialog::beginSending (nbDevice* preparedBy, const SendList& plan)
{
    if (device == nullptr || device != preparedBy || engine == nullptr || busy || ! sendMode)
        return;

    auto& sender = engine->getMultiMessageSender();

    if (sender.isBusy())
    {
        queueMessage ("Another transfer to the device is in progress. Please try again when it has finished.");
        return;
    }

    if (nbIsPresent (plan.queuedMessage))
        sendMessage (plan.queuedMessage);

    // Both branches set the lead-in explicitly, so the sender does not depend on what an earlier
    // send gave it.
    if (nbIsPresent (plan.leadIn))
        sender.setMessage (&plan.leadIn, (uint8_t) plan.leadInReplyCount, plan.leadInDelayMs);
    else
        sender.setMessage (nullptr, 0, 0);

    // A plan may consist of the queued message alone. It is complete at this point, and busy stays
    // false because there is no stream to follow.
    if (plan.data.isEmpty())
        return;

    sender.clearTimeoutTable();
    sender.setDefaultTimeoutMs (SysExMultiMsgTimer::standardTimeoutMs);
    std::vector<uint8_t> functionsSet;

    // Function 0 stands for the default, where the last entry wins; for other functions the first
    // entry wins. With (0, 500), (0x7D, 4000) and (0x7D, 1000), the default becomes 500 ms and
    // 0x7D gets 4000 ms.
    for (const auto& entry : plan.timeouts)
    {
        if (entry.function == 0)
        {
            sender.setDefaultTimeoutMs (entry.milliseconds);
        }
        else if (std::find (functionsSet.begin(), functionsSet.end(), entry.function) == functionsSet.end())
        {
            sender.setTimeoutForFunction (entry.function, entry.milliseconds);
            functionsSet.push_back (entry.function);
        }
    }

    // Replies are awaited only if the device uses an input port and the plan asks for them;
    // lacking either, the sender must not wait for an answer.
    sender.setNoReplyExpected (! device->usesInputPort() || ! plan.awaitReplies);

    const uint8_t model = versionOk ? answeringModel : anyModel;
    // A visible slider sets the interval, with negative values raised to 0; a hidden or absent
    // slider gives 1.
    const uint32_t interval = sliderBufDelay != nullptr && sliderBufDelay->isVisible() ? (uint32_t) juce::jmax (0.0, sliderBufDelay->getValue()) : 1u;

    // start is called only if setData has accepted the data. The flags below change only after
    // both succeed, so a failed start is not shown as a running transfer.
    if (! sender.setData (plan.data.getData(), plan.data.getSize(), model) || ! sender.start (interval))
        return;

    // endTransfer needs this to judge the sent count, which includes the lead-in.
    sendHasLeadIn = nbIsPresent (plan.leadIn);
    busy = true;
    waiting = false;
}

// A refusal in setSendFileData clears both sendFromPanel and the data, and the transfer is then
// not started.
void NorvaneBotDialog::panelSendData (const juce::MemoryBlock& data)
{
    setSendFileData (data, {}, true);

    if (sendFromPanel && ! sendData.isEmpty())
        startTransfer();
}

void NorvaneBotDialog::panelCancelTransfer()
{
    cancelTransfer();
}

//==============================================================================
void NorvaneBotDialog::runTransferMachines (uint32_t now, bool reachable)
{
    if (engine != nullptr && device != nullptr)
    {
        // With the unit unreachable neither machine runs. A send is closed only once its sender
        // has stopped, and a backup is left untouched.
        if (reachable)
        {
            runFeedCheckStep (now);

            if (sendMode)
                runSendMachine (now);
            else
                runBackupMachine (now);
        }
        else if (sendMode && busy && ! engine->getMultiMessageSender().isBusy())
        {
            // The unit went away during the send and the sender has given up: the player is told
            // now, not only when (or if) the unit comes back.
            endTransfer (SysExMultiMsgTimer::outputClosed, now);
        }
    }

    // Both displays are refreshed even without an engine or a device; they check for null
    // themselves.
    updateProgressDisplay();
    updateMultiFirmwarePanel();
}

// Forgets the selected file and everything learned from the firmware feed. It leaves busy alone,
// so it does not end a running send.
void NorvaneBotDialog::resetTransferState()
{
    sendData.reset();
    sendFilePath.clear();
    sendDisplayName.clear();
    sendFileKind = 0;
    sendFromPanel = false;
    waiting = false;

    // A feed check still under way asked for the unit before: its answer no longer applies.
    if (feedCheckRunning)
    {
        checker.reset();
        feedCheckRunning = false;
    }

    // With this flag cleared, runFeedCheckStep may ask the feed again for the next unit.
    feedCheckDone = false;
    feedCheckOutstanding = false;
    firmwareAvailable = false;
    feedInfo = nbFeedInfo();
    forceOffer = false;
    setFirmwareButtonTexts ({}, {});
}

void NorvaneBotDialog::runSendMachine (uint32_t now)
{
    auto& sender = engine->getMultiMessageSender();
    const auto state = sender.getState();

    if (state == SysExMultiMsgTimer::running || state == SysExMultiMsgTimer::restarting)
        busy = true;

    bool queuedNow = false;

    if (state != SysExMultiMsgTimer::running && state != SysExMultiMsgTimer::restarting)
    {
        // Only a run of this window is reported; how an earlier run of someone else ended is forgotten.
        if (busy)
            queuedNow = endTransfer (state, now);
        else if (state != SysExMultiMsgTimer::idle)
            sender.forgetOutcome();
    }

    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps: from
    // 0xFFFFFFF0 to 0x00000010 it gives 32. The flag is cleared before the notice is queued, so
    // each wait produces it at most once.
    if (waiting && device != nullptr && now - completionTime >= device->postTransferWaitMs())
    {
        waiting = false;
        juce::String text;
        device->getProgrammingText (text);

        // A message of the transfer's end queued in this very tick is not followed by the notice.
        if (text.isNotEmpty() && ! queuedNow)
            queueMessage (text);
    }
}

// Composes the closing message, resets the sender and returns whether a text was queued, which
// runSendMachine uses to hold back the programming notice in the same tick.
bool NorvaneBotDialog::endTransfer (uint32_t state, uint32_t now)
{
    auto& sender = engine->getMultiMessageSender();
    juce::String text;
    bool hasText = false;

    switch (state)
    {
        case SysExMultiMsgTimer::stopped:
            hasText = device != nullptr && device->getCancelText (text);
            break;

        case SysExMultiMsgTimer::done:
            hasText = device != nullptr && device->getCompleteText (text);

            // Only firmware-like data starts the wait. completionTime is the moment from which
            // runSendMachine measures the device's post-transfer time.
            if (nbFileKind::isFirmwareLike ((int) sendFileKind))
            {
                waiting = true;
                completionTime = now;
            }
            break;

        case SysExMultiMsgTimer::deviceError:
            text = "The connected device returned the following error status:\n" + (device != nullptr ? device->getErrorText ((int32_t) sender.getErrorCode()) : juce::String (sender.getErrorCode()));
            hasText = true;
            break;

        case SysExMultiMsgTimer::timedOut:
            // A timeout leaves the run to be stopped here. The local state still says timedOut, so
            // the remaining steps treat it as such.
            sender.stop();
            text = "No response received.\nPlease ensure the device is connected and powered on, then try again.";
            hasText = true;
            break;

        case SysExMultiMsgTimer::unsendableData:
            text = "The file holds a message that cannot be sent to the device. The transfer did not complete.";
            hasText = true;
            break;

        case SysExMultiMsgTimer::outputClosed:
        case SysExMultiMsgTimer::idle: // a run forgotten while the unit was away
        default:
            text = lostConnectionText;
            hasText = true;
            break;
    }

    if (state != SysExMultiMsgTimer::done && device != nullptr)
    {
        // What the unit holds now follows from how far the stream went: its answers tell.
        const auto refused = state == SysExMultiMsgTimer::deviceError || sender.getState() == SysExMultiMsgTimer::deviceError;
        // The lead-in counts as one sent message. With 40 messages and a lead-in, 41 sent means
        // that the end went out, while 40 means that it did not.
        const auto endWentOut = sender.getSentCount() >= sender.getTotalMessages() + (sendHasLeadIn ? 1u : 0u);
        // A refusal takes precedence over the count. It is also read from the sender itself,
        // because runTransferMachines passes outputClosed whatever state the sender ended in.
        const auto how = refused ? nbDevice::CutShort::refused : endWentOut ? nbDevice::CutShort::endUnanswered
                                                                            : nbDevice::CutShort::endNotSent;
        juce::String outcome;

        if (device->getCutShortText (how, outcome))
        {
            text = hasText ? text + "\n\n" + outcome : outcome;
            hasText = true;
        }
    }

    // Must follow the reads of the error code, state and counts above. Clearing the outcome and
    // busy together keeps the next tick from reporting the same end again.
    sender.forgetOutcome();
    busy = false;

    if (device != nullptr)
    {
        juce::MidiMessage endMessage = nbEmptyMessage();
        // The device builds its closing message for success and failure alike, told apart by the
        // flag. If it leaves the message empty, nothing is sent.
        device->buildEndOfTransferMessage (state == SysExMultiMsgTimer::done, endMessage);

        if (nbIsPresent (endMessage))
            sendMessage (endMessage);
    }

    if (hasText)
        queueMessage (text);

    return hasText;
}

// Computes the values first, then passes them to whichever widgets exist. The label's text is set
// only when it differs, so unchanged ticks do not touch it.
void NorvaneBotDialog::updateProgressDisplay()
{
    computeProgress();

    if (progressBar != nullptr)
    {
        progressBar->setProgress (shownProgress);

        // The wording is shown by the label, so the bar's own text is kept empty.
        if (progressBar->getProgressText().isNotEmpty())
            progressBar->setProgressText ({});

        progressBar->setPercentageDisplay (showsPercentage);
    }

    if (labelProgress != nullptr && labelProgress->getText() != progressText)
        labelProgress->setText (progressText, juce::dontSendNotification);
}

// Derives the bar and label values from the flags on each call, without sending or ending
// anything. In send mode busy is tested before waiting, so a new stream hides the wait of an
// earlier one.
void NorvaneBotDialog::computeProgress()
{
    if (sendMode)
    {
        if (busy)
        {
            shownProgress = engine != nullptr ? engine->getMultiMessageSender().getProgress() : 0.0;
            showsPercentage = true;
            progressText = "Transferring sysex...";
        }
        else if (waiting)
        {
            shownProgress = 1.0;
            showsPercentage = false;
            progressText = "Please wait...";
        }
        else
        {
            shownProgress = 0.0;
            showsPercentage = true;
            progressText.clear();
        }

        return;
    }

    showsPercentage = true;

    if (! busy)
    {
        shownProgress = 0.0;
        progressText.clear();
        return;
    }

    progressText = "Now receiving: " + itemName + (cancelPending ? " (Cancel pending)" : "");

    // A negative itemProgress means that no direct figure is available, and the reply count is
    // used instead: 3 of 12 expected responses give 0.25. An expected count of 0 is excluded to
    // avoid dividing by it.
    if (itemProgress >= 0.0)
        shownProgress = itemProgress;
    else if (backupRequest != nullptr && backupRequest->getExpectedCount() > 0)
        shownProgress = juce::jlimit (0.0, 1.0, (double) backupRequest->getNumResponses() / (double) backupRequest->getExpectedCount());
    else
        shownProgress = 0.0;
}

void NorvaneBotDialog::updateMultiFirmwarePanel()
{
    auto* panel = device != nullptr ? device->getMultiFirmwarePanel() : nullptr;

    // The device's panel is updated only while it is the very panel this window holds; the cast
    // brings both pointers to the same base type for the comparison.
    if (panel == nullptr || multiFirmwarePanel == nullptr || static_cast<nbPanel*> (panel) != multiFirmwarePanel)
        return;

    panel->busy = busy;
    panel->waiting = waiting;
    panel->connected = connected;

    // A hidden panel loses its current row only when idle, so hiding it during a transfer does not
    // lose track of the row being sent.
    if (panel->isVisible())
        panel->updateRows();
    else if (! busy)
        panel->currentRow = -1;
}
