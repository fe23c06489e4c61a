#include "librarian/VarnManageThread.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/BlockRecord.h"
#include "device/CorvaDeviceManager.h"
#include "device/DeviceNameLists.h"

#include <cstring>

namespace
{
    constexpr uint8_t firstModelWithRequestIds = 16;
    constexpr uint8_t lastModelWithRequestIds = 18;

    /** How long one sleep of a wait lasts at most; an exit request wakes it at once. */
    constexpr int waitSliceMs = 20;
    constexpr int pauseSliceMs = 100;
} // namespace

/** Wakes the wait in progress when the thread is asked to exit. */
struct VarnManageThread::ExitWaker : public juce::Thread::Listener
{
    explicit ExitWaker (VarnManageThread& ownerToUse) : owner (ownerToUse) {}
    void exitSignalSent() override { owner.exitSignalSent(); }
    VarnManageThread& owner;
};

VarnManageThread::VarnManageThread (const DeviceInformation& deviceInformation, const Services& servicesToUse)
    : juce::Thread ("VarnManageThread"),
      services (servicesToUse),
      deviceInfo (deviceInformation),
      modelByte (deviceInformation.model),
      codec (deviceInformation.model)
{
    exitWaker = std::make_unique<ExitWaker> (*this);
    addListener (exitWaker.get());
}

VarnManageThread::~VarnManageThread()
{
    // The owner stops the thread first; this only guards against a thread left running.
    stopAndWait();
    removeListener (exitWaker.get());
}

void VarnManageThread::clearJobItems()
{
    if (! isThreadRunning())
        jobItems.clear();
}

void VarnManageThread::addJobItem (int index, int number, const juce::MemoryBlock& data, int rename, const juce::String& name)
{
    if (isThreadRunning())
        return;

    auto* item = jobItems.add (new JobItem());
    item->index = index;
    item->number = number;
    item->data = data;
    item->rename = rename;
    item->name = name;
}

void VarnManageThread::addJobItem (int index, int number)
{
    addJobItem (index, number, {}, 0, {});
}

void VarnManageThread::setPaused (bool shouldPause)
{
    const juce::ScopedLock sl (pauseLock);
    paused = shouldPause;
}

bool VarnManageThread::isPaused() const
{
    const juce::ScopedLock sl (pauseLock);
    return paused;
}

void VarnManageThread::getProgress (double& fraction, juce::String& text) const
{
    const juce::ScopedLock sl (statusLock);
    fraction = progress;
    text = statusText;
}

const JobItem* VarnManageThread::findItemForIndex (int index) const noexcept
{
    for (auto* item : jobItems)
        if (item->index == index)
            return item;

    return nullptr;
}

bool VarnManageThread::isItemDone (int index) const
{
    const juce::ScopedLock sl (jobLock);
    const auto* item = findItemForIndex (index);
    return item != nullptr && item->done;
}

bool VarnManageThread::stopAndWait (int timeoutMs)
{
    signalThreadShouldExit();

    if (services.midi != nullptr)
        services.midi->requestPurge();

    return waitForThreadToExit (timeoutMs);
}

void VarnManageThread::exitSignalSent()
{
    {
        const juce::ScopedLock sl (waitLock);

        if (waitingOn != nullptr)
            waitingOn->interruptWait();
    }

    // An upload in progress sleeps on the sender instead.
    if (services.midi != nullptr)
        services.midi->getMultiMessageSender().wakeWaiters();
}

juce::String VarnManageThread::getCabSlotLabel (int bank, int slot)
{
    const auto* record = CabinetBanks::find (bank);
    const juce::String prefix = record != nullptr ? juce::String (record->shortName) + ":" : juce::String ("?:");
    return prefix + juce::String::formatted ("%04d", slot + 1);
}

int VarnManageThread::getCabDumpIndex (int number)
{
    if (number < 0)
        return -1;

    const auto bank = number / (int) CabinetBanks::idStride;
    const auto slot = number % (int) CabinetBanks::idStride;

    // The dump request reaches the user and scratchpad slots only; any other bank has no index.
    if (bank == CabinetBanks::user && slot < CabinetBanks::banks[CabinetBanks::user].numSlots)
        return slot + 2048;

    if (bank == CabinetBanks::scratchpad && slot < CabinetBanks::banks[CabinetBanks::scratchpad].numSlots)
        return slot + 3072;

    return -1;
}

int VarnManageThread::displayOffset() const noexcept
{
    return services.settings != nullptr ? services.settings->presetNumberOffset : 0;
}

uint32_t VarnManageThread::mapRequestId (uint32_t id) const noexcept
{
    return codec.model >= firstModelWithRequestIds && codec.model <= lastModelWithRequestIds ? id : 0;
}

//==============================================================================
void VarnManageThread::run()
{
    publish (0.0, {});

    if (services.midi == nullptr)
        return;

    switch (jobCode)
    {
        case jobWritePresets: runWritePresets(); break;
        case jobWriteCabs: runWriteCabs(); break;
        case jobReadPresets: runReadPresets(); break;
        case jobReadCabs: runReadCabs(); break;
        case jobUpdateAmpChannels: runUpdateAmpChannels(); break;
        case jobModel: runModelJob(); break;
        case jobExportBlocks: runExportBlocks(); break;
        default: break;
    }
}

void VarnManageThread::publish (double fraction, const juce::String& text)
{
    const juce::ScopedLock sl (statusLock);
    progress = fraction;
    statusText = text;
}

void VarnManageThread::holdWhilePaused()
{
    while (isPaused() && ! threadShouldExit())
    {
        holding = true;
        wait (pauseSliceMs);
    }

    holding = false;
}

void VarnManageThread::markDone (JobItem& item)
{
    const juce::ScopedLock sl (jobLock);
    item.done = true;
}

//==============================================================================
uint32_t VarnManageThread::waitForReply (SysExTransaction& transaction)
{
    {
        const juce::ScopedLock sl (waitLock);
        waitingOn = &transaction;
    }

    bool cancelAsked = false;
    uint32_t result = 0;

    for (;;)
    {
        const auto status = transaction.getStatus();

        if (status != SysExTransaction::pending)
        {
            // With the ports gone every later request would time out as well: the job ends.
            if (status == SysExTransaction::timedOut && ! services.midi->isConnected())
            {
                lostUnit = true;
                signalThreadShouldExit();
            }

            result = status;
            break;
        }

        if (! transaction.isInEngine() && transaction.getRawStatus() == SysExTransaction::pending)
            break; // never queued: nothing will finish it

        if (threadShouldExit() && ! cancelAsked)
        {
            // A queued request is dropped at the engine's next purge; one in flight is answered or
            // times out. Either way the engine lets go of it before this returns.
            transaction.requestCancel();
            services.midi->requestPurge();
            cancelAsked = true;
        }

        transaction.waitForRelease (waitSliceMs);
    }

    const juce::ScopedLock sl (waitLock);
    waitingOn = nullptr;
    return result;
}

bool VarnManageThread::sendRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, bool withValue,
                                    uint32_t timeoutMs, const uint8_t* payload, int payloadSize, juce::MidiMessage* reply)
{
    return exchangeRequest (mapRequestId (requestId), a, b, value, withValue, timeoutMs, payload, payloadSize, reply);
}

bool VarnManageThread::sendRequestWithId (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, uint32_t timeoutMs)
{
    return exchangeRequest (requestId, a, b, value, false, timeoutMs, nullptr, 0, nullptr);
}

bool VarnManageThread::exchangeRequest (uint32_t wireRequestId, uint32_t a, uint32_t b, uint32_t value, bool withValue,
                                        uint32_t timeoutMs, const uint8_t* payload, int payloadSize, juce::MidiMessage* reply)
{
    if (services.midi == nullptr || threadShouldExit())
        return false;

    auto& request = codec.record.request;
    request.requestId = wireRequestId;
    request.a = a;
    request.b = b;
    request.value = value;
    request.length = 0;

    if (payload != nullptr && payloadSize > 0)
    {
        const auto size = juce::jmin (payloadSize, (int) sizeof (request.payload));
        std::memcpy (request.payload, payload, (size_t) size);
        request.length = (uint32_t) size;
    }

    SysExTransaction transaction (timeoutMs);
    codec.build (transaction.request, request);
    transaction.replyFilter = ParamCodec::makeEchoFilter (request, withValue);
    transaction.transfer = true;
    services.midi->queueTransaction (&transaction);

    if (waitForReply (transaction) != SysExTransaction::complete)
        return false;

    juce::MidiMessage message;

    if (! transaction.getResponse (message, 0) || ! ParamCodec::parse (message, codec.record.reply))
        return false;

    if (reply != nullptr)
        *reply = message;

    return codec.record.reply.flag == 0;
}

bool VarnManageThread::selectPreset (int number)
{
    return sendRequest (ParamCodec::requestPresetChange, 0, 0, (uint32_t) number, true, requestTimeout);
}

SlotWriter VarnManageThread::makeSlotWriter()
{
    return SlotWriter (*this, modelByte);
}

uint32_t VarnManageThread::exchange (SysExTransaction& transaction)
{
    if (services.midi == nullptr || threadShouldExit())
        return 0;

    services.midi->queueTransaction (&transaction);
    return waitForReply (transaction);
}

bool VarnManageThread::isConnected()
{
    return services.midi != nullptr && services.midi->isConnected();
}

void VarnManageThread::prepare (SysExTransaction& transaction)
{
    // A transfer's request goes before the reads the pages queue meanwhile.
    transaction.transfer = true;
}

void VarnManageThread::noteSlot (int, const SlotOutcome& outcome)
{
    if (itemBeingWritten != nullptr)
        setOutcome (*itemBeingWritten, outcome);
}

void VarnManageThread::setOutcome (JobItem& item, const SlotOutcome& outcome)
{
    const juce::ScopedLock sl (jobLock);
    item.outcome = outcome;
}

bool VarnManageThread::uploadBlob (const juce::MemoryBlock& data)
{
    return uploadStream (data).isDone();
}

SlotWriter::UploadEnd VarnManageThread::uploadStream (const juce::MemoryBlock& data)
{
    SlotWriter::UploadEnd end;

    if (services.midi == nullptr || data.isEmpty())
        return end;

    auto& sender = services.midi->getMultiMessageSender();

    // Another transfer still going (a page's paste, say): it is waited for, never cut off.
    while (sender.isBusy())
    {
        if (threadShouldExit())
            return end;

        sender.waitWhileBusy (waitSliceMs);
    }

    // The quickest interval: each message goes as soon as the unit has accepted the one before.
    if (! sender.setData (data.getData(), data.getSize(), modelByte) || ! sender.start (SysExMultiMsgTimer::quickestIntervalMs))
        return end;

    while (! sender.waitWhileBusy (waitSliceMs))
    {
        if (threadShouldExit())
        {
            // The rest of the stream must not reach the unit once the job has given the item up.
            sender.stop();
            break;
        }
    }

    end.state = sender.getState();
    end.sent = sender.getSentCount();
    end.total = sender.getTotalMessages();
    end.errorCode = sender.getErrorCode();

    // As for a request: with the ports gone every later item would wait out its time-outs too.
    if ((end.state == SysExMultiMsgTimer::timedOut || end.state == SysExMultiMsgTimer::outputClosed) && ! services.midi->isConnected())
    {
        lostUnit = true;
        signalThreadShouldExit();
    }

    // Only an upload every message of which the unit accepted counts; a run whose outcome was
    // forgotten meanwhile (idle) does not.
    return end;
}
