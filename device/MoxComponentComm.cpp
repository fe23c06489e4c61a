#include "device/MoxComponentComm.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "comm/MidiProcessing.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/TransactionReaper.h"
#include "layout/EffectManager.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int functionByteIndex = 5;

    // Request ids that differ by model, indexed by model byte - 16 (models 16, 17 and 18).
    constexpr uint32_t modelSubIds[3] = { 114, 114, 121 };
    constexpr uint32_t trackedBlockRequestIds[3] = { 132, 131, 123 };

    // Performance controls: block 201 per preset, block 1 from parameter 8309 for the global ones.
    constexpr uint16_t performanceBlockId = 201;
    constexpr uint16_t globalPerformanceBase = 8309;
    constexpr int numPerformanceControls = 10;
    constexpr int performanceNameLength = 16;

    constexpr int numTextParameters = 5;
    constexpr uint8_t controlChangeStatus = 0xB0;
    constexpr int maxMidiChannel = 16;

    /** The function byte of a request frame; 0 for a message that is not a frame (a control change). */
    int functionOf (const SysExTransaction& transaction) noexcept
    {
        const auto* data = transaction.request.getRawData();
        const int size = transaction.request.getRawDataSize();

        if (data == nullptr || size <= functionByteIndex || data[0] != 0xF0)
            return 0;

        return data[functionByteIndex];
    }
} // namespace

MoxComponentComm::MoxComponentComm (const Services& servicesToUse)
    : mixinServices (servicesToUse),
      trackedBlocks (servicesToUse.deviceManager)
{
}

MoxComponentComm::~MoxComponentComm()
{
    // A waiting change that is never sent must not keep polling suspended.
    for (auto& lane : lanes)
        if (lane.counted)
            lowerBusyCount (lane);

    bool engineHoldsSome = false;

    for (auto* transaction : pending)
    {
        if (transaction->getStatus() == SysExTransaction::pending)
        {
            // The engine may still touch it: cancel it and let it be deleted once the engine lets go.
            transaction->requestCancel();
            engineHoldsSome = true;
            TransactionReaper::deleteWhenReleased (transaction);
        }
        else
        {
            delete transaction;
        }
    }

    pending.clear();

    if (engineHoldsSome && mixinServices.engine != nullptr)
        mixinServices.engine->requestPurge();
}

//==============================================================================
void MoxComponentComm::processPending()
{
    // A callback that runs a nested message loop would otherwise handle the same reply twice.
    if (processing)
        return;

    const juce::ScopedValueSetter<bool> guard (processing, true);

    while (! pending.isEmpty())
    {
        auto* transaction = pending.getFirst();
        const auto status = transaction->getStatus();

        if (status == SysExTransaction::pending)
            break;

        const auto flags = transaction->userTag;

        if (status == SysExTransaction::complete)
        {
            const auto function = functionOf (*transaction);

            if (function == SysExCodec::functionParameter)
            {
                handleReply (*transaction, flags);
            }
            else if (function == SysExCodec::functionListRequest)
            {
                ListReply list;

                if (SysExCodec::parseFunction1FReply (*transaction, list))
                {
                    juce::MemoryBlock replyBytes;
                    transaction->getAllResponseBytes (replyBytes);
                    onListReply (list.header.first, list, replyBytes);
                }
            }
            else
            {
                onOtherReply (*transaction, flags);
            }
        }
        else if (status == SysExTransaction::timedOut)
        {
            reportTimeOut (*transaction, flags);
        }

        finishTransaction (transaction);
    }

    sendParkedChanges();
}

void MoxComponentComm::finishTransaction (SysExTransaction* transaction)
{
    pending.removeFirstMatchingValue (transaction);
    transaction->userTag |= replyHandled;

    for (auto& lane : lanes)
        if (lane.inFlight == transaction)
            lane.inFlight = nullptr;

    if ((transaction->userTag & keepTransaction) == 0)
        delete transaction;
}

void MoxComponentComm::sendParkedChanges()
{
    for (auto& lane : lanes)
    {
        if (lane.parked.blockId == 0 || lane.inFlight != nullptr)
            continue;

        const auto change = lane.parked;
        lane.parked = { 0, ParamValueRequest::noParamId, 0, 0.0f };
        lane.inFlight = sendChange (change);
        lane.lastSent = change;
        lane.lastValue = change.value;

        if (lane.counted)
            lowerBusyCount (lane);
    }
}

void MoxComponentComm::reportTimeOut (const SysExTransaction& transaction, uint32_t flags)
{
    if ((flags & warnOnTimeOut) == 0)
        return;

    const auto title = "MoxComponentComm: Message timed out. Recvd " + juce::String (transaction.getNumResponses()) + ", expected " + juce::String (transaction.getExpectedCount());

    // Shown without waiting: answers are collected inside the heartbeat.
    DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, {});
}

void MoxComponentComm::cancelPending()
{
    // The engine honours a cancellation only while the request is queued: the one in flight finishes.
    for (auto* transaction : pending)
        transaction->requestCancel();
}

//==============================================================================
void MoxComponentComm::onParameterState (const ParamStateRecord&) {}
void MoxComponentComm::onReply25 (const ParamStateRecord&) {}
void MoxComponentComm::onReply27 (const ParamStateRecord&) {}
void MoxComponentComm::onReply34 (uint32_t, uint32_t, uint32_t) {}
void MoxComponentComm::onReply35 (uint32_t, uint32_t, const uint8_t*, int) {}
void MoxComponentComm::onReply57 (uint32_t, uint32_t, uint32_t) {}
void MoxComponentComm::onParamInfo (uint32_t, uint32_t) {}
void MoxComponentComm::onReply122 (uint32_t, uint32_t) {}
void MoxComponentComm::onReply81 (uint32_t) {}
void MoxComponentComm::onListReply (uint32_t, const ListReply&, const juce::MemoryBlock&) {}
void MoxComponentComm::onTextReply (uint32_t, uint32_t, uint32_t, const juce::String&) {}
void MoxComponentComm::onNameReply (const juce::String&, uint32_t) {}
void MoxComponentComm::onReply88 (uint32_t, uint32_t) {}
void MoxComponentComm::onReply90 (uint32_t, uint32_t) {}
void MoxComponentComm::onTrackedBlockReply (uint32_t, uint32_t) {}
void MoxComponentComm::onOtherReply (SysExTransaction&, uint32_t) {}

//==============================================================================
void MoxComponentComm::setParameter (const ParamValueRequest& request, uint8_t flags, juce::UndoManager* undoManager)
{
    if (undoManager != nullptr)
    {
        // Without an old value to go back to, the edit is sent as one without undo.
        if (! recordUndoableChange (request, flags, *undoManager))
            setParameter (request, flags, nullptr);

        return;
    }

    setParameterOn (0, request, flags != 0);
}

void MoxComponentComm::setParameterOnLane (const ParamValueRequest& request, int lane)
{
    if (lane < 0 || lane >= numLanes)
        return;

    setParameterOn (lane, request, true);
}

void MoxComponentComm::setParameterOn (int laneIndex, const ParamValueRequest& request, bool mayWait)
{
    auto& lane = lanes[laneIndex];

    if (mayWait && lane.inFlight != nullptr && lane.lastSent.blockId == request.blockId && lane.lastSent.paramId == request.paramId && lane.lastSent.requestId == request.requestId)
    {
        lane.parked = request;
        raiseBusyCount (lane);
        return;
    }

    auto* transaction = sendChange (request);

    if (lane.inFlight == nullptr)
    {
        lane.inFlight = transaction;
        lane.lastSent = request;
        lane.lastValue = request.value;
    }
}

void MoxComponentComm::raiseBusyCount (ParamLane& lane)
{
    if (mixinServices.configuration == nullptr || mixinServices.configuration->pollingBusyCount >= 1)
        return;

    mixinServices.configuration->addPollingBusy();
    lane.counted = true;
}

void MoxComponentComm::lowerBusyCount (ParamLane& lane)
{
    if (mixinServices.configuration != nullptr)
        mixinServices.configuration->releasePollingBusy();

    lane.counted = false;
}

bool MoxComponentComm::recordUndoableChange (const ParamValueRequest& request, uint8_t flags, juce::UndoManager& undoManager)
{
    int channel = 0;

    if (mixinServices.blockChannel)
    {
        int reported = 0;

        if (mixinServices.blockChannel (request.blockId, reported))
            channel = reported;
    }

    uint32_t undoRequestId = ParamValueRequest::setNormalised;
    float oldValue = 0.0f;
    ParamValueRecord current;

    // Undo restores the value the unit had: a value never read from the unit cannot be restored, so
    // such an edit is sent without an undo step rather than with an invented old value.
    if (mixinServices.effectManager == nullptr
        || ! mixinServices.effectManager->getParamValue (request.blockId, request.paramId, channel, current))
        return false;

    const auto definition = mixinServices.effectManager->findParamDef (request.blockId, request.paramId);

    if (definition.has_value() && ! definition->valueTexts.isEmpty()
        && (ParamValueRequest::isStepRequest (request.requestId) || request.requestId == ParamValueRequest::setInteger))
    {
        // A step would move an enumerated value again instead of restoring it, and an index set puts
        // it back the same way: it goes back by its index.
        undoRequestId = ParamValueRequest::setInteger;
        oldValue = (float) current.intValue;
    }
    else
    {
        // A knob or slider edit (request 82) of any parameter, enumerated or not, goes back to the
        // normalised value the unit reported; its index would read as a position near the maximum.
        undoRequestId = ParamValueRequest::setNormalised;
        oldValue = current.floatValue;
    }

    auto action = std::make_unique<ParameterAction> (this, request.blockId, request.paramId, request.requestId,
                                                     request.value, flags, undoRequestId, oldValue, now());

    if (! lastEdit.isMergedWith (*action))
        undoManager.beginNewTransaction();

    lastEdit.copyFieldsFrom (*action);
    undoManager.perform (action.release());
    return true;
}

void MoxComponentComm::setPerformanceControl (const PerformanceControlRecord& control)
{
    if (control.index < 0 || control.index >= numPerformanceControls)
        return;

    const uint16_t blockId = control.global ? globalBlockId : performanceBlockId;
    const int base = control.global ? globalPerformanceBase : 0;

    const auto set = [this, blockId, base] (int offset, float value)
    {
        setParameter ({ blockId, (uint16_t) (base + offset), ParamValueRequest::setInteger, value }, 0, nullptr);
    };

    const auto setName = [&set] (const juce::String& name, int firstOffset)
    {
        const int length = name.length();

        // A full-length name has no terminating 0.
        for (int i = 0; i <= std::min (length, performanceNameLength - 1); ++i)
            set (firstOffset + i, i < length ? (float) name[i] : 0.0f);
    };

    set (control.index, 0.0f);
    set (10 + control.index, (float) control.values[1]);
    set (20 + control.index, (float) control.values[2]);
    setName (control.names[0], 30 + performanceNameLength * control.index);
    setName (control.names[1], 190 + performanceNameLength * control.index);
    set (control.index, (float) control.values[0]);
}

void MoxComponentComm::setTextParameters (uint16_t blockId, uint16_t firstParamId, const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = (int) std::strlen (bytes);

    const auto byteAt = [bytes, length] (int index)
    { return index < length ? (uint32_t) (uint8_t) bytes[index] : 0u; };

    for (int i = 0; i < numTextParameters; ++i)
    {
        const auto value = byteAt (2 * i) + 256u * byteAt (2 * i + 1);
        setParameter ({ blockId, (uint16_t) (firstParamId + i), ParamValueRequest::setInteger, (float) value }, 0, nullptr);
    }
}

//==============================================================================
SysExTransaction* MoxComponentComm::sendRequest (const juce::MidiMessage& message)
{
    if (mixinServices.engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (requestTimeoutMs);
    transaction->request = message;
    transaction->userTag = 0;
    pending.add (transaction);
    mixinServices.engine->queueTransaction (transaction);
    return transaction;
}

SysExTransaction* MoxComponentComm::sendChange (const ParamValueRequest& request)
{
    auto& half = codec.record.request;
    half.requestId = request.requestId;
    half.a = request.blockId;
    half.b = request.paramId;
    half.value = ParamCodec::bitsOfFloat (request.value);
    half.length = 0;

    juce::MidiMessage message;
    codec.build (message, half);
    return sendRequest (message);
}

SysExTransaction* MoxComponentComm::sendSimpleRequest (uint32_t requestId, uint32_t a, uint32_t b)
{
    auto& half = codec.record.request;
    half.requestId = requestIdFor (requestId);
    half.a = a;
    half.b = b;
    half.length = 0;

    juce::MidiMessage message;
    codec.build (message, half);
    return sendRequest (message);
}

uint32_t MoxComponentComm::requestIdFor (uint32_t id) const noexcept
{
    return codec.model >= 16 && codec.model <= 18 ? id : 0;
}

SysExTransaction* MoxComponentComm::requestSubId25 (uint32_t a, uint32_t b)
{
    return sendSimpleRequest (subId25Request, a, b);
}
SysExTransaction* MoxComponentComm::requestValueAndText (uint32_t a, uint32_t b)
{
    return sendSimpleRequest (valueAndTextRequest, a, b);
}
SysExTransaction* MoxComponentComm::requestSubId27 (uint32_t a, uint32_t b)
{
    return sendSimpleRequest (subId27Request, a, b);
}
SysExTransaction* MoxComponentComm::requestParamInfo (uint32_t a, uint32_t b)
{
    return sendSimpleRequest (paramInfoRequest, a, b);
}
SysExTransaction* MoxComponentComm::requestSubId57 (uint32_t a, uint32_t b)
{
    return sendSimpleRequest (subId57Request, a, b);
}

SysExTransaction* MoxComponentComm::requestSubId34 (uint32_t a, uint32_t b)
{
    codec.record.request.value = 0;
    return sendSimpleRequest (subId34Request, a, b);
}

SysExTransaction* MoxComponentComm::requestSubId35 (uint32_t a, uint32_t b)
{
    codec.record.request.value = 0;
    return sendSimpleRequest (subId35Request, a, b);
}

SysExTransaction* MoxComponentComm::requestModelSubId (uint32_t a, uint32_t value, uint32_t b)
{
    const bool known = codec.model >= 16 && codec.model <= 18;
    codec.record.request.value = value;
    return sendSimpleRequest (known ? modelSubIds[codec.model - 16] : 0, a, b);
}

void MoxComponentComm::refreshTrackedBlocks()
{
    if (! trackedBlocks.isSupported())
        return;

    const bool known = codec.model >= 16 && codec.model <= 18;
    const auto requestId = known ? trackedBlockRequestIds[codec.model - 16] : 0;
    const auto time = now();

    for (int i = 0; i < trackedBlocks.getNumEntries(); ++i)
    {
        auto& entry = trackedBlocks.getEntry (i);

        if (entry.hold.isInForce (time))
            continue;

        sendSimpleRequest (requestId, entry.id, 0);
        entry.hold.start (time);
    }
}

SysExTransaction* MoxComponentComm::requestFunction1F (uint32_t n)
{
    if (mixinServices.engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (requestTimeoutMs);
    SysExCodec::buildFunction1F (*transaction, n);
    transaction->userTag = 0;
    pending.add (transaction);
    mixinServices.engine->queueTransaction (transaction);
    return transaction;
}

SysExTransaction* MoxComponentComm::sendControlChange (int controller)
{
    if (mixinServices.engine == nullptr || mixinServices.configuration == nullptr)
        return nullptr;

    const int channel = std::min (getMidiChannel(), maxMidiChannel);
    const auto status = (int) controlChangeStatus + (channel > 0 ? channel - 1 : 0);

    auto* transaction = new SysExTransaction (requestTimeoutMs);
    transaction->request = juce::MidiMessage (status, controller & 0x7F, 0);
    transaction->userTag = 0;

    // Set before queueing: the engine completes a request that expects nothing as soon as it is sent.
    transaction->setExpectedCount (0);
    pending.add (transaction);
    mixinServices.engine->queueTransaction (transaction);
    return transaction;
}

int MoxComponentComm::getMidiChannel() const
{
    // The settings object keeps no MIDI channel of the unit yet; 0 ("none") sends on the first channel.
    return 0;
}

void MoxComponentComm::setMillisecondClock (std::function<uint32_t()> clock)
{
    millisecondClock = std::move (clock);
}

uint32_t MoxComponentComm::now() const
{
    return millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounter();
}
