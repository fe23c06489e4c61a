#include "device/DeviceManagerThread.h"

#include "comm/MidiProcessing.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/NameUtilities.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
    /** The debug trace: the diagnostic lines of the jobs go here and nowhere else; a release build drops them. */
    void trace (const juce::String& line)
    {
        DBG (line);
        juce::ignoreUnused (line);
    }

    constexpr int maxBlockDataTries = 3;
} // namespace

DeviceManagerThread::DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation,
                                          const Services& servicesToUse)
    : juce::Thread (nameOfThread.isEmpty() ? juce::String (defaultThreadName) : nameOfThread),
      services (servicesToUse),
      deviceInfo (deviceInformation)
{
    codec.model = deviceInfo.model;
    switchRecord.perPresetOverride = PxLayoutSwitch::noOverride;
    addListener (this);
}

DeviceManagerThread::DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation)
    : DeviceManagerThread (nameOfThread, deviceInformation, Services())
{
}

DeviceManagerThread::~DeviceManagerThread()
{
    // Deleting a running thread would leave its request in the engine with nobody to free it.
    jassert (! isThreadRunning());
    removeListener (this);
}

//==============================================================================
void DeviceManagerThread::run()
{
    jobEnded.reset();

    if (services.engine != nullptr)
    {
        jobFailed = false;
        requestCancelled = false;
        jobFailureText = {};

        {
            const juce::ScopedLock sl (statusLock);
            slotReports.clearQuick();
        }

        setStatusText (initialStatusText);
        runJob();

        // A job cut short (an exit request, a lost connection) did not do all its work.
        if (threadShouldExit() && countsFailedRequests())
            markJobFailed();

        // A read marks the names the unit did not answer and goes on; the names a pause kept from
        // being asked at all were never read, so such a read did not do its work.
        if (requestCancelled && jobCode >= jobReadAllDefinitions && jobCode <= jobReadCabinetNames)
            markJobFailed();
    }

    jobEnded.signal();
}

bool DeviceManagerThread::waitForJobEnd (int timeoutMs) const
{
    if (! isThreadRunning())
        return true;

    const auto startedAt = juce::Time::getMillisecondCounter();

    if (! jobEnded.wait (timeoutMs))
        return false;

    // The job has ended; its thread stops a moment later.
    const auto spent = (int) (juce::Time::getMillisecondCounter() - startedAt);
    return waitForThreadToExit (juce::jmax (0, timeoutMs - spent));
}

void DeviceManagerThread::runJob()
{
    // Each job family adds its codes here; a code without a job (6, those outside 1..34, and the
    // families not built yet) ends the thread with the status it started with.
    switch (jobCode)
    {
        case jobPollDevice:
            pollDevice();
            break;
        case jobReadAllDefinitions:
            readAllDefinitions();
            break;
        case jobReadParamDefinition:
            readParamDefinition();
            break;
        case jobReadPresetNames:
            readPresetNames();
            break;
        case jobReadCabinetNames:
            readCabinetNameJob();
            break;
        case jobListPresetSceneNames:
            listPresetSceneNames();
            break;
        case jobBatchSetParameter:
            batchSetParameter();
            break;
        case jobSavePreset:
            savePresetChecked();
            break;
        case jobWriteSlot:
            writeSlotJob();
            break;
        case jobReadBlockLibrary:  readBlockLibrary(); break;
        case jobCopyBlocks:        copyBlocks(); break;
        case jobPasteBlocks:       pasteBlocks(); break;
        case jobPasteChannel:      pasteChannelJob(); break;
        case jobCopyChannelToAll:  copyChannelToAll(); break;
        case jobConnectCells:      connectBlocks(); break;
        case jobSetChannelAllScenes:
        case jobBypassAllScenes:
        case jobBypassAll:
        case jobSceneCopy:
        case jobSceneSwap:
        case jobRevertPreset:
        case jobClearPreset:
        case jobUnlinkGlobalBlocks:
            runPresetJob();
            break;
        case jobCopyLayoutSwitch:
        case jobPasteLayoutSwitch:
        case jobClearLayoutSwitch:
        case jobSwapLayoutSwitches:
        case jobCopyLayouts:
        case jobPasteLayouts:
        case jobClearLayouts:
        case jobCopyPresetSwitch:
        case jobPastePresetSwitch:
        case jobClearPresetSwitch:
            runLayoutJob();
            break;
        default:
            break;
    }
}

void DeviceManagerThread::readCabinetNameJob()
{
    const auto argument = (int32_t) jobArgument;

    if (argument == -2)
    {
        readExtraCabinetNames (false, true);
    }
    else if (argument == -1)
    {
        readExtraCabinetNames (true, true);
    }
    else
    {
        cabinetNames.clearQuick();
        readCabinetNames (argument);
    }
}

bool DeviceManagerThread::wantsParamDefinition (int32_t, int32_t)
{
    return true;
}

void DeviceManagerThread::readExtraCabinetNames (bool, bool) {}

void DeviceManagerThread::readCabinetNames (int32_t) {}

//==============================================================================
void DeviceManagerThread::setRequestTimeout (uint32_t milliseconds)
{
    if (! isThreadRunning())
        requestTimeout = milliseconds;
}

void DeviceManagerThread::setDumpTimeout (uint32_t milliseconds)
{
    if (! isThreadRunning())
        dumpTimeout = milliseconds;
}

bool DeviceManagerThread::setJob (uint32_t code, uint32_t argument)
{
    if (isThreadRunning())
        return false;

    jobCode = code;
    jobArgument = argument;
    jobEnded.reset();

    // The unit's own preset numbering for the status texts, read here while the thread is not running.
    presetNumberingBase = services.configuration != nullptr ? juce::jlimit (0, 1, services.configuration->presetNumberOffset) : 0;
    return true;
}

bool DeviceManagerThread::stopAndWait (int timeoutMs)
{
    signalThreadShouldExit();
    notify();

    // The job wakes at once, cancels its request and waits for the engine to let go of it; the purge
    // asked for here spares it waiting for the engine's next pass on its own.
    requestPurgeFromEngine();
    return waitForThreadToExit (timeoutMs);
}

void DeviceManagerThread::setStatusText (const juce::String& text)
{
    const juce::ScopedLock sl (statusLock);
    statusText = text;
}

void DeviceManagerThread::getStatusText (juce::String& out) const
{
    out = {};

    if (isThreadRunning())
    {
        const juce::ScopedLock sl (statusLock);
        out = statusText;
    }
}

void DeviceManagerThread::getCopiedBlock (BlockRecord& out) const
{
    if (isThreadRunning() || copiedBlocks.isEmpty())
        return;

    out.copyFrom (*copiedBlocks.getFirst());
}

void DeviceManagerThread::getCopiedBlocks (juce::OwnedArray<BlockRecord>& out) const
{
    if (isThreadRunning())
        return;

    for (const auto* record : copiedBlocks)
    {
        auto copy = std::make_unique<BlockRecord>();
        copy->copyFrom (*record);
        out.add (copy.release());
    }
}

void DeviceManagerThread::setBlockToPaste (const BlockRecord* record)
{
    if (isThreadRunning())
        return;

    copiedBlocks.clear();

    if (record != nullptr)
    {
        auto copy = std::make_unique<BlockRecord>();
        copy->copyFrom (*record);
        copiedBlocks.add (copy.release());
    }
}

void DeviceManagerThread::setConnectionList (const juce::Array<uint64_t>& connections)
{
    if (! isThreadRunning())
        connectionList = connections;
}

void DeviceManagerThread::setSwitchRecord (const PxLayoutSwitch* record)
{
    if (record != nullptr && ! isThreadRunning())
        switchRecord = *record;
}

void DeviceManagerThread::getSwitchRecord (PxLayoutSwitch* out) const
{
    if (out != nullptr && ! isThreadRunning())
        *out = switchRecord;
}

void DeviceManagerThread::setUpdateArguments (const juce::Array<int32_t>& presets, uint32_t channel, const BatchRequest& request)
{
    if (isThreadRunning())
        return;

    batchPresets = presets;
    batchChannel = channel;
    batchRequest = request;
}

//==============================================================================
void DeviceManagerThread::requestPurgeFromEngine()
{
    if (services.engine != nullptr)
        services.engine->requestPurge();
}

uint32_t DeviceManagerThread::sendAndWait (SysExTransaction* transaction)
{
    if (transaction == nullptr)
        return 0;

    // Named while it is waited for, so that a stop can end the wait at once (stopAndWait).
    const ScopedWait scopedWait (*this, *transaction);
    bool cancelAsked = false;

    for (;;)
    {
        const auto status = transaction->getStatus();

        if (status == SysExTransaction::timedOut)
        {
            trace ("\tDeviceManagerThread: Message timed out. Recvd " + juce::String (transaction->getNumResponses()) + ", expected " + juce::String (transaction->getExpectedCount()));

            // With the ports gone every later request would time out as well: end the job instead.
            if (services.engine != nullptr && ! services.engine->isConnected())
                signalThreadShouldExit();

            return status;
        }

        if (status != SysExTransaction::pending)
        {
            // Cancelled while nobody asked this job to exit: the engine's pause dropped it.
            if (status == SysExTransaction::cancelled && ! threadShouldExit())
                requestCancelled = true;

            return status;
        }

        // Never queued (or queued nowhere): no engine will ever finish it, so there is nothing to wait for.
        if (! transaction->isInEngine() && transaction->getRawStatus() == SysExTransaction::pending)
            return 0;

        if (threadShouldExit() && ! cancelAsked)
        {
            // A queued request is dropped at the engine's purge; one in flight still completes or
            // times out. Either way the engine lets go of it before this returns, so the caller may
            // delete it.
            transaction->requestCancel();
            requestPurgeFromEngine();
            cancelAsked = true;
        }

        // Woken the moment the engine lets go of the request (or a stop interrupts the wait); the
        // slice only bounds how long an unnoticed wake-up could cost.
        transaction->waitForRelease (waitSliceMs);
    }
}

DeviceManagerThread::ScopedWait::ScopedWait (DeviceManagerThread& ownerThread, SysExTransaction& transaction)
    : owner (ownerThread)
{
    const juce::ScopedLock sl (owner.waitLock);
    owner.waitingOn = &transaction;
}

DeviceManagerThread::ScopedWait::~ScopedWait()
{
    const juce::ScopedLock sl (owner.waitLock);
    owner.waitingOn = nullptr;
}

void DeviceManagerThread::exitSignalSent()
{
    const juce::ScopedLock sl (waitLock);

    if (waitingOn != nullptr)
        waitingOn->interruptWait();

    // An upload in progress sleeps on the sender instead.
    if (services.engine != nullptr)
        services.engine->getMultiMessageSender().wakeWaiters();
}

uint32_t DeviceManagerThread::mapRequestId (uint32_t id) const noexcept
{
    return codec.model >= firstModelWithRequestIds && codec.model <= lastModelWithRequestIds ? id : 0;
}

bool DeviceManagerThread::sendRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value,
                                       const uint8_t* payload, int payloadSize, juce::MidiMessage* reply, bool shouldMapRequestId,
                                       bool replyEchoesValue)
{
    return finishRequest (queueRequest (requestId, a, b, value, payload, payloadSize, shouldMapRequestId, replyEchoesValue), reply);
}

std::unique_ptr<SysExTransaction> DeviceManagerThread::queueRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value,
                                                                     const uint8_t* payload, int payloadSize, bool shouldMapRequestId,
                                                                     bool replyEchoesValue)
{
    if (services.engine == nullptr)
        return nullptr;

    auto& request = codec.record.request;
    request.requestId = shouldMapRequestId ? mapRequestId (requestId) : requestId;
    request.a = a;
    request.b = b;
    request.value = value;
    request.length = 0;

    if (payload != nullptr && payloadSize > 0)
    {
        const auto size = std::min (payloadSize, SysExCodec::maxPayloadBytes);
        std::memcpy (request.payload, payload, (size_t) size);
        request.length = (uint32_t) size;
    }

    auto transaction = std::make_unique<SysExTransaction> (requestTimeout);
    codec.build (transaction->request, request);
    transaction->replyFilter = ParamCodec::makeEchoFilter (request, replyEchoesValue);

    // The polling thread's reads only refresh the display: an edit queued meanwhile goes first. Its
    // read of the current preset goes before the pages' reads of values, which show that preset: the
    // editor follows a preset changed on the unit without waiting for those (its reads of the
    // blocks' states take turns with them). The long reads of every name and definition go after
    // every other request, so that an answer lost among them never holds up what the player looks at.
    transaction->background = jobCode == jobPollDevice;
    transaction->follows = jobCode == jobPollDevice && requestId == blockListRequestId;
    transaction->bulk = jobCode == jobReadAllDefinitions || jobCode == jobReadPresetNames || jobCode == jobReadCabinetNames;
    services.engine->queueTransaction (transaction.get());
    return transaction;
}

bool DeviceManagerThread::finishRequest (std::unique_ptr<SysExTransaction> transaction, juce::MidiMessage* reply)
{
    if (transaction == nullptr)
        return false;

    bool accepted = false;

    if (sendAndWait (transaction.get()) == SysExTransaction::complete)
    {
        juce::MidiMessage message;

        if (transaction->getResponse (message, 0) && ParamCodec::parse (message, codec.record.reply))
        {
            accepted = codec.record.reply.flag == 0;

            if (reply != nullptr)
                *reply = message;
        }
    }

    // sendAndWait returns only once the engine has let go; should that ever fail, leaking the
    // transaction is better than the engine writing into freed memory.
    if (transaction->getStatus() == SysExTransaction::pending)
        transaction.release();

    if (! accepted && countsFailedRequests())
        markJobFailed();

    return accepted;
}

//==============================================================================
bool DeviceManagerThread::changePreset (uint32_t presetNumber)
{
    return sendRequest (changePresetRequestId, 0, 0, presetNumber);
}

bool DeviceManagerThread::requestSubId23 (uint32_t blockId, uint32_t& channel)
{
    if (! sendRequest (channelRequestId, blockId, 0, 0))
        return false;

    channel = codec.record.reply.value;
    return true;
}

bool DeviceManagerThread::setChannel (uint32_t blockId, uint32_t channel)
{
    return sendRequest (setChannelRequestId, blockId, 0, channel);
}

bool DeviceManagerThread::sendParameterCommand (uint32_t blockId, uint32_t paramId, uint32_t requestId, float value)
{
    // Checking the flag too: a unit that refuses a layout write or a batch change has not made it.
    return sendRequest (requestId, blockId, paramId, ParamCodec::bitsOfFloat (value), nullptr, 0, nullptr, false);
}

bool DeviceManagerThread::requestSubId27 (uint32_t blockId, uint32_t paramId, uint32_t& value)
{
    if (! sendRequest (wholeValueRequestId, blockId, paramId, 0))
        return false;

    value = codec.record.reply.value;
    return true;
}

bool DeviceManagerThread::requestValueAndText (uint32_t blockId, uint32_t paramId, float& value, juce::String& text)
{
    if (! sendRequest (valueAndTextRequestId, blockId, paramId, 0))
        return false;

    value = ParamCodec::floatOfBits (codec.record.reply.value);
    text = makeValueText (codec.record.reply);
    return true;
}

juce::String DeviceManagerThread::makeValueText (const ParamMessageHalf& reply)
{
    char characters[valueTextBytes] = {};
    const auto length = std::min<uint32_t> (reply.length, (uint32_t) valueTextBytes);

    for (uint32_t i = 0; i < length; ++i)
        characters[i] = reply.payload[i] >= 0x80 ? ' ' : (char) reply.payload[i];

    characters[valueTextBytes - 1] = 0;
    return juce::String (characters);
}

void DeviceManagerThread::setSceneName (uint32_t scene, const juce::String& name)
{
    uint8_t field[nameFieldSize] = {};
    padName (name, field);
    sendRequest (sceneNameRequestId, 0, scene, 0, field, (int) sizeof (field));
}

bool DeviceManagerThread::requestModifierId (uint32_t blockId, uint32_t paramId, uint32_t& modifierId)
{
    modifierId = 0;

    if (! sendRequest (modifierIdRequestId, blockId, paramId, 0))
        return false;

    modifierId = codec.record.reply.value;
    return true;
}

bool DeviceManagerThread::requestBlockData (uint32_t blockId, ListReply& list, juce::MemoryBlock* rawBytes)
{
    if (services.engine == nullptr)
        return false;

    for (int attempt = 0; attempt < maxBlockDataTries && ! threadShouldExit(); ++attempt)
    {
        auto transaction = std::make_unique<SysExTransaction> (requestTimeout);
        SysExCodec::buildFunction1F (*transaction, blockId);

        // Only the list of the block asked for: a late list of another block is dropped whole.
        transaction->replyFilter = ReplyMatcher::makeMultiPartFilter (SysExCodec::functionListHeader, [blockId] (const juce::MidiMessage& header)
                                                                      {
                                                                          ListHeader parsed;
                                                                          return SysExCodec::parseFunction74 (header, parsed) && (uint32_t) parsed.first == (blockId & 0x3FFFu);
                                                                      });
        services.engine->queueTransaction (transaction.get());

        const bool succeeded = sendAndWait (transaction.get()) == SysExTransaction::complete && SysExCodec::parseFunction1FReply (*transaction, list);

        if (succeeded && rawBytes != nullptr)
            transaction->getAllResponseBytes (*rawBytes);

        if (transaction->getStatus() == SysExTransaction::pending)
            transaction.release();

        if (succeeded)
            return true;
    }

    if (countsFailedRequests())
        markJobFailed();

    return false;
}

bool DeviceManagerThread::uploadMultiMessageData (const juce::MemoryBlock& data)
{
    return uploadStream (data).isDone();
}

SlotWriter::UploadEnd DeviceManagerThread::uploadStream (const juce::MemoryBlock& data)
{
    SlotWriter::UploadEnd end;

    if (services.engine == nullptr)
        return end;

    auto& sender = services.engine->getMultiMessageSender();

    // Another stream still going (a page's, say): wait for it rather than cut it off. The job
    // sleeps on the sender, woken the moment it is free or the job is asked to exit.
    while (sender.isBusy())
    {
        if (threadShouldExit())
            return end;

        sender.waitWhileBusy (waitSliceMs);
    }

    if (! sender.setData (data.getData(), data.getSize(), deviceInfo.model) || ! sender.start (SysExMultiMsgTimer::quickestIntervalMs))
        return end;

    while (! sender.waitWhileBusy (waitSliceMs))
    {
        if (threadShouldExit())
        {
            // The rest of the stream must not reach the unit once the job has given it up.
            sender.stop();
            sender.waitWhileBusy (-1);
            break;
        }
    }

    end.state = sender.getState();
    end.sent = sender.getSentCount();
    end.total = sender.getTotalMessages();
    end.errorCode = sender.getErrorCode();
    return end;
}

//==============================================================================
SlotWriter DeviceManagerThread::makeSlotWriter()
{
    return SlotWriter (*this, deviceInfo.model);
}

uint32_t DeviceManagerThread::exchange (SysExTransaction& transaction)
{
    if (services.engine == nullptr || threadShouldExit())
        return 0;

    services.engine->queueTransaction (&transaction);
    return sendAndWait (&transaction);
}

bool DeviceManagerThread::isConnected()
{
    return services.engine != nullptr && services.engine->isConnected();
}

void DeviceManagerThread::noteSlot (int number, const SlotOutcome& outcome)
{
    const juce::ScopedLock sl (statusLock);

    for (auto& report : slotReports)
    {
        if (report.number == number)
        {
            report.outcome = outcome;
            return;
        }
    }

    slotReports.add ({ number, outcome });
}

juce::Array<DeviceManagerThread::SlotReport> DeviceManagerThread::getSlotReports() const
{
    juce::Array<SlotReport> reports;

    {
        const juce::ScopedLock sl (statusLock);
        reports = slotReports;
    }

    for (auto& report : reports)
        report.outcome = whileUploading (report.outcome);

    return reports;
}

SlotOutcome DeviceManagerThread::whileUploading (const SlotOutcome& noted) const
{
    // A slot being written holds what it held for as long as the stream's last message has not gone
    // out: once the unit is gone, nothing more of it can.
    if (services.engine == nullptr || ! isThreadRunning())
        return noted;

    const auto& sender = services.engine->getMultiMessageSender();
    return sender.isBusy() ? SlotWriter::whileUploading (noted, sender.getSentCount(), sender.getTotalMessages()) : noted;
}
