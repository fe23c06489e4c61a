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
    pendingNumbers.clear();

    if (engineHoldsSome && mixinServices.engine != nullptr)
        mixinServices.engine->requestPurge();
}

//==============================================================================
void MoxComponentComm::processPending()
{
    // A callback that hands on the pending replies again would otherwise handle the same reply twice.
    if (processing)
        return;

    const juce::ScopedValueSetter<bool> guard (processing, true);

    // The finished requests are handled in the order the unit answered them, which is the order the
    // engine sent them in (an edit goes out before the reads queued ahead of it): the page always
    // ends on the unit's newest state, and an answer is never held back behind reads sent after it.
    // A request that never went out waits for every request queued before it.
    for (;;)
    {
        auto* next = findNextFinished();

        if (next == nullptr)
            break;

        handleFinished (*next);
    }

    sendParkedChanges();
}

SysExTransaction* MoxComponentComm::findNextFinished() const
{
    if (pending.isEmpty())
        return nullptr;

    if (auto* head = pending.getFirst(); head->getStatus() != SysExTransaction::pending && head->getSendOrder() == 0)
        return head;

    // Every request sent before one still held by the engine has finished: the one sent first of
    // those finished is the unit's oldest answer not yet handled.
    SysExTransaction* oldest = nullptr;
    uint64_t oldestOrder = 0;

    for (auto* transaction : pending)
    {
        if (transaction->getStatus() == SysExTransaction::pending)
            continue;

        const auto order = transaction->getSendOrder();

        if (order != 0 && (oldest == nullptr || order < oldestOrder))
        {
            oldest = transaction;
            oldestOrder = order;
        }
    }

    return oldest;
}

void MoxComponentComm::handleFinished (SysExTransaction& transaction)
{
    const auto index = pending.indexOf (&transaction);
    const juce::ScopedValueSetter<uint64_t> number (answerNumber, pendingNumbers[index]);
    const auto status = transaction.getStatus();
    const auto flags = transaction.userTag;

    noteChangeFinished (transaction);

    if (status == SysExTransaction::complete)
    {
        const auto function = functionOf (transaction);

        if (function == SysExCodec::functionParameter)
        {
            handleParameterTransaction (transaction, flags);
        }
        else if (function == SysExCodec::functionListRequest)
        {
            ListReply list;

            if (SysExCodec::parseFunction1FReply (transaction, list))
            {
                juce::MemoryBlock replyBytes;
                transaction.getAllResponseBytes (replyBytes);
                onListReply (list.header.first, list, replyBytes);
            }
        }
        else
        {
            onOtherReply (transaction, flags);
        }
    }
    else if (status == SysExTransaction::timedOut)
    {
        reportTimeOut (transaction, flags);

        if (functionOf (transaction) == SysExCodec::functionParameter)
            handleParameterTransaction (transaction, flags);
    }

    finishTransaction (&transaction);
}

void MoxComponentComm::handleParameterTransaction (SysExTransaction& transaction, uint32_t flags)
{
    answeredParameter.reset();

    if (transaction.getStatus() == SysExTransaction::complete)
        handleReply (transaction, flags);

    ParamMessageHalf asked;

    if (! ParamCodec::parse (transaction.request, asked))
        return;

    const auto id = asked.requestId;
    const bool asksForValue = (id >= ParamValueRequest::setInteger && id <= 15) || id == ParamValueRequest::setNormalised || id == valueAndTextRequest || id == subId27Request;
    const auto key = ((asked.a & 0xFFFFu) << 16) | (asked.b & 0xFFFFu);

    // The page learns nothing of the parameter from a lost, late, garbled or refused answer, nor from
    // one that names another parameter: what it shows may be stale, so it must ask again.
    if (asksForValue && answeredParameter != key)
        onValueUnanswered ((uint16_t) asked.a, (uint16_t) asked.b);

    answeredParameter.reset();
}

void MoxComponentComm::noteAnswered (uint32_t blockId, uint32_t paramId) noexcept
{
    answeredParameter = ((blockId & 0xFFFFu) << 16) | (paramId & 0xFFFFu);
}

void MoxComponentComm::finishTransaction (SysExTransaction* transaction)
{
    if (const auto index = pending.indexOf (transaction); index >= 0)
    {
        pending.remove (index);
        pendingNumbers.remove (index);
    }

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
        // A lane is free once the unit has answered its change (or it timed out), even while the
        // answer waits behind older replies to be handled: a change never waits for the page's reads.
        if (lane.parked.blockId == 0 || (lane.inFlight != nullptr && lane.inFlight->getStatus() == SysExTransaction::pending))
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
void MoxComponentComm::onReadRefused (uint32_t, uint32_t, uint32_t, uint32_t) {}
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
void MoxComponentComm::onValueUnanswered (uint16_t, uint16_t) {}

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

    if (sendingUndoOrRedo)
        setParameterReplacingLanes (request);
    else
        setParameterOn (0, request, flags != 0);
}

void MoxComponentComm::sendUndoOrRedo (const ParamValueRequest& request, uint8_t flags, int channel)
{
    const juce::ScopedValueSetter<bool> scope (sendingUndoOrRedo, true);
    setParameterOnChannel (request, flags, channel);
}

void MoxComponentComm::setParameterOnChannel (const ParamValueRequest& request, uint8_t flags, int channel)
{
    int current = -1;

    if (channel < 0 || ! mixinServices.blockChannel || ! mixinServices.blockChannel (request.blockId, current) || current == channel)
    {
        setParameter (request, flags, nullptr);
        return;
    }

    // The engine sends one request at a time, in order: the unit takes the value while the block
    // is on the channel it belongs to.
    const auto sendChannel = [this, &request] (int channelToSet)
    {
        juce::MidiMessage message;
        codec.buildSetChannel (message, request.blockId, (uint32_t) channelToSet);
        sendRequest (message);
    };

    sendChannel (channel);
    setParameterOn (0, request, false);
    sendChannel (current);
    requestValueAndText (request.blockId, request.paramId);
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
        park (lane, request);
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

void MoxComponentComm::park (ParamLane& lane, const ParamValueRequest& request)
{
    lane.parked = request;
    rememberSent (request, parkedSequence);
    raiseBusyCount (lane);
}

void MoxComponentComm::setParameterReplacingLanes (const ParamValueRequest& request)
{
    const auto sameParameter = [&request] (const ParamValueRequest& other)
    { return other.blockId == request.blockId && other.paramId == request.paramId; };

    for (auto& lane : lanes)
    {
        if (lane.parked.blockId != 0 && sameParameter (lane.parked)
            && (lane.inFlight == nullptr || lane.inFlight->getStatus() != SysExTransaction::pending))
        {
            // Nothing holds it back any more: it would go out on the next pass, after this.
            lane.parked = { 0, ParamValueRequest::noParamId, 0, 0.0f };

            if (lane.counted)
                lowerBusyCount (lane);
        }
    }

    for (auto& lane : lanes)
    {
        if (lane.inFlight != nullptr && sameParameter (lane.lastSent))
        {
            park (lane, request);
            return;
        }
    }

    setParameterOn (0, request, false);
}

bool MoxComponentComm::getNewerSentValue (uint16_t blockId, uint16_t paramId, uint32_t undoRequestId, float& value) const
{
    const auto found = sentValues.find (((uint32_t) blockId << 16) | paramId);

    if (found == sentValues.end())
        return false;

    const auto& sent = found->second;

    if (sent.confirmed || sent.requestId != undoRequestId)
        return false;

    value = sent.value;
    return true;
}

bool MoxComponentComm::isChangeOnItsWay (uint16_t blockId, uint16_t paramId) const
{
    const auto found = sentValues.find (((uint32_t) blockId << 16) | paramId);
    return found != sentValues.end() && ! found->second.finished;
}

void MoxComponentComm::rememberSent (const ParamValueRequest& request, uint64_t sequence)
{
    const auto key = ((uint32_t) request.blockId << 16) | request.paramId;

    if (sentValues.size() >= maxSentValues && sentValues.count (key) == 0)
        sentValues.clear(); // a page edits far fewer parameters; this only bounds a runaway

    auto& sent = sentValues[key];
    sent.requestId = request.requestId;
    sent.value = request.value;
    sent.sentSequence = sequence;
    sent.finished = false;
    sent.confirmed = false;

    // A step carries no value: what it leads to is known only from its answer.
    if (request.requestId != ParamValueRequest::setNormalised && request.requestId != ParamValueRequest::setInteger)
        sent.requestId = 0;
}

void MoxComponentComm::noteChangeFinished (const SysExTransaction& transaction)
{
    if (sentValues.empty() || functionOf (transaction) != SysExCodec::functionParameter)
        return;

    ParamMessageHalf asked;

    if (! ParamCodec::parse (transaction.request, asked))
        return;

    // Answers are handled in the order the unit gave them: once the newest change of a parameter
    // has been answered (or given up on), every answer about it from then on tells of a later state.
    const auto found = sentValues.find (((asked.a & 0xFFFFu) << 16) | (asked.b & 0xFFFFu));

    if (found != sentValues.end() && found->second.sentSequence == answerNumber)
        found->second.finished = true;
}

void MoxComponentComm::rememberConfirmed (uint32_t blockId, uint32_t paramId)
{
    const auto found = sentValues.find (((blockId & 0xFFFFu) << 16) | (paramId & 0xFFFFu));

    if (found != sentValues.end() && found->second.finished)
        found->second.confirmed = true;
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
    bool knowsChannel = false;

    if (mixinServices.blockChannel)
    {
        int reported = 0;

        if (mixinServices.blockChannel (request.blockId, reported))
        {
            channel = reported;
            knowsChannel = true;
        }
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

    // The unit's answers lag behind what was sent: while the last change the editor sent (or holds
    // waiting) has not been answered, that change is the value this edit moves away from.
    float sentValue = 0.0f;

    if (getNewerSentValue (request.blockId, request.paramId, undoRequestId, sentValue))
        oldValue = sentValue;

    auto action = std::make_unique<ParameterAction> (this, request.blockId, request.paramId, request.requestId,
                                                     request.value, flags, undoRequestId, oldValue, now());
    action->channel = knowsChannel ? channel : -1;
    action->gesture = editGesture;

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
SysExTransaction* MoxComponentComm::sendRequest (const juce::MidiMessage& message, uint32_t timeoutMs)
{
    if (mixinServices.engine == nullptr)
        return nullptr;

    auto* transaction = new SysExTransaction (timeoutMs);
    transaction->request = message;
    transaction->userTag = 0;
    addPending (transaction);
    mixinServices.engine->queueTransaction (transaction);
    return transaction;
}

void MoxComponentComm::addPending (SysExTransaction* transaction)
{
    if (sendingPageReads)
    {
        transaction->userTag |= pageRead;
        transaction->background = true;
    }

    pending.add (transaction);
    pendingNumbers.add (++queuedCount);
}

int MoxComponentComm::getNumPendingPageReads() const noexcept
{
    int count = 0;

    for (auto* transaction : pending)
        if ((transaction->userTag & pageRead) != 0)
            ++count;

    return count;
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
    auto* transaction = sendRequest (message);

    if (transaction != nullptr)
        rememberSent (request, queuedCount);

    return transaction;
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
    addPending (transaction);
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
    addPending (transaction);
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
