#include "device/CorvaDeviceManager.h"

#include "core/DialogService.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/ParamValueRequest.h"
#include "layout/EffectManager.h"

#include <algorithm>
#include <cstring>

// Reply processing: the answers to the requests the device manager sent on its own account are
// written into the model here, on the message thread, strictly in the order they were sent.

namespace
{
    constexpr int functionByteIndex = 5;
    constexpr int minParamReplyBytes = 9;

    constexpr uint32_t firstAppliedRequestId = ParamCodec::requestSetValue;
    constexpr uint32_t lastAppliedRequestId = ParamCodec::requestSetNormalised;
    constexpr uint32_t lastParameterFamilyId = ParamValueRequest::execute;

    constexpr uint32_t editorRefreshParamId = 14906;
    constexpr uint32_t deviceNameParamId = 1348;
    constexpr uint32_t globalBlockId = 1;
    constexpr int replyTextBytes = 32;

    /** The function byte of a request: byte 5 of a message of at least 6 bytes that begins with F0, else 0. */
    uint32_t functionOf (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();

        if (data == nullptr || message.getRawDataSize() <= functionByteIndex || data[0] != 0xF0)
            return 0;

        return data[functionByteIndex];
    }
} // namespace

//==============================================================================
void CorvaDeviceManager::addToRequestList (SysExTransaction* transaction)
{
    if (transaction != nullptr)
        requestList.push_back (transaction);
}

juce::String CorvaDeviceManager::makeTimeOutText (uint32_t function, int received, uint32_t expected)
{
    return juce::String::formatted ("DeviceManager: Message timed out for opCode: 0x%X. Recvd %d, expected %d.",
                                    (unsigned int) function, received, (int) expected);
}

void CorvaDeviceManager::processReplies()
{
    if (requestList.empty())
        return;

    auto* transaction = requestList.front();

    if (transaction == nullptr)
    {
        // Nothing puts one there; should one appear it would hold back every request behind it.
        requestList.pop_front();
        return;
    }

    const auto status = transaction->getStatus();

    if (status == SysExTransaction::pending)
        return;

    const auto function = functionOf (transaction->request);

    if (status == SysExTransaction::complete)
    {
        switch (function)
        {
            case SysExCodec::functionProbe:
                handleProbeReply (*transaction);
                break;
            case SysExCodec::functionParameter:
                handleParamReply (*transaction);
                break;
            case SysExCodec::functionPresetDumpRequest:
                handleFunction03Reply (*transaction);
                break;
            case SysExCodec::functionFirmwareVersion:
                handleVersionReply (*transaction);
                break;
            case SysExCodec::functionCabDumpRequest:
                handleFunction19Reply (*transaction);
                break;
            case SysExCodec::functionSysInfo:
                handleSysInfoReply (*transaction);
                break;
            default:
                break;
        }
    }
    else if (status == SysExTransaction::timedOut && (transaction->userTag & requestWarnOnTimeOut) != 0)
    {
        // Shown without waiting, so that the heartbeat never waits on the user.
        const auto title = makeTimeOutText (function, transaction->getNumResponses(), transaction->getExpectedCount());

        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, {});
    }

    requestList.pop_front();
    transaction->userTag |= requestHandled;

    if (transaction == stepRequest && (transaction->userTag & requestKeptBySender) == 0)
        stepRequest = nullptr;

    if ((transaction->userTag & requestKeptBySender) == 0)
        delete transaction;
}

//==============================================================================
uint32_t CorvaDeviceManager::findReplyChannel (uint32_t blockId) const
{
    // A block that stands in no cell (or any block before the first preset) is recorded for channel 0.
    uint32_t channel = 0;

    if (! getBlockChannel (blockId, channel))
        channel = 0;

    return channel;
}

bool CorvaDeviceManager::handleParamReply (const SysExTransaction& transaction)
{
    juce::MidiMessage reply;

    if (! transaction.getResponse (reply, 0))
        return false;

    const auto* data = reply.getRawData();

    if (data == nullptr || reply.getRawDataSize() < minParamReplyBytes || data[0] != 0xF0 || data[functionByteIndex] != SysExCodec::functionParameter)
        return false;

    const uint32_t requestId = (uint32_t) (data[6] & 0x7F) + 128u * (uint32_t) (data[7] & 0x7F);

    if (requestId < firstAppliedRequestId || requestId > lastAppliedRequestId)
        return true;

    if (requestId <= lastParameterFamilyId || requestId == ParamCodec::requestSetNormalised)
    {
        uint32_t blockId = 0, paramId = 0;
        float value = 0.0f;
        juce::String text;

        if (paramCodec.parseParameterReply (reply, blockId, paramId, value, text) == 0 && effectManager != nullptr)
        {
            ParamValueRecord record;
            record.blockId = (uint16_t) blockId;
            record.paramId = (uint16_t) paramId;
            record.requestId = requestId;
            record.floatValue = value;
            record.text = text;
            effectManager->storeParamValue ((int) findReplyChannel (blockId), record);
        }

        return true;
    }

    switch (requestId)
    {
        case ParamCodec::requestValueAndText:
            handleValueAndTextReply (reply);
            break;

        case ParamCodec::requestWholeValue:
            handleSubId27Reply (reply);
            break;

        case ParamCodec::requestPresetChange:
            // The main window copies the polled block states on its next tick.
            lastBlockCopyMs = 0;
            break;

        case ParamCodec::requestBlockInsert:
            // A reply that does not parse is no acceptance: pages must not take the stale flag of an
            // earlier insert for this one's.
            insertResult = ParamCodec::parse (reply, paramCodec.record.reply) ? paramCodec.record.reply.flag
                                                                              : ParamCodec::malformedReply;
            break;

        default:
            break;
    }

    return true;
}

void CorvaDeviceManager::handleValueAndTextReply (const juce::MidiMessage& reply)
{
    auto& half = paramCodec.record.reply;

    if (! ParamCodec::parse (reply, half) || half.flag != 0)
        return;

    const auto blockId = half.a;
    const auto paramId = half.b;
    const auto value = ParamCodec::floatOfBits (half.value);

    char characters[replyTextBytes + 1] = {};
    const auto length = std::min<uint32_t> (half.length, (uint32_t) replyTextBytes);

    for (uint32_t i = 0; i < length && half.payload[i] != 0; ++i)
        characters[i] = half.payload[i] >= 0x80 ? ' ' : (char) half.payload[i];

    const juce::String text (characters);

    if (effectManager != nullptr)
    {
        ParamValueRecord record;
        record.blockId = (uint16_t) blockId;
        record.paramId = (uint16_t) paramId;
        record.requestId = half.requestId;
        record.floatValue = value;
        record.text = text;
        effectManager->storeParamValue ((int) findReplyChannel (blockId), record);
    }

    if (blockId == globalBlockId && paramId == editorRefreshParamId)
        setEditorRefreshFlag (! (value == 0.0f)); // a NaN counts as set: better one refetch too many

    if (blockId == globalBlockId && paramId == deviceNameParamId)
        deviceName = text;
}

void CorvaDeviceManager::handleSubId27Reply (const juce::MidiMessage& reply)
{
    auto& half = paramCodec.record.reply;

    if (! ParamCodec::parse (reply, half) || half.flag != 0 || effectManager == nullptr)
        return;

    ParamValueRecord record;
    record.blockId = (uint16_t) half.a;
    record.paramId = (uint16_t) half.b;
    record.requestId = half.requestId;
    record.intValue = (int32_t) half.value;
    effectManager->storeParamValue ((int) findReplyChannel (half.a), record);
}

//==============================================================================
void CorvaDeviceManager::handleProbeReply (const SysExTransaction& transaction)
{
    juce::MidiMessage reply;
    uint8_t model = 0;

    if (! transaction.getResponse (reply, 0) || ! SysExCodec::parseProbeReply (reply, model))
        return;

    // A unit that answers the probe as a model the editor was not connected for is not taken for
    // one: the version query then asks the expected model, and its answers name the other one.
    bool expected = candidates.isEmpty();

    for (const auto& candidate : candidates)
        expected = expected || (uint8_t) (candidate.model & 0x7F) == model;

    if (expected)
    {
        probeModel = model;
        probeModelValid = 1;
    }
}

void CorvaDeviceManager::handleVersionReply (const SysExTransaction& transaction)
{
    juce::MidiMessage reply;

    if (transaction.getResponse (reply, 0) && SysExCodec::parseFirmwareVersion (reply, firmwareVersion))
        versionValid = 1;
}

void CorvaDeviceManager::handleSysInfoReply (const SysExTransaction& transaction)
{
    juce::MidiMessage reply;
    AckRecord ack;

    if (transaction.getResponse (reply, 0) && SysExCodec::parseSysInfo (reply, sysInfo, ack))
    {
        sysInfoValid = 1;
        return;
    }

    sysInfoValid = 0;
    sysInfo = {};
}

void CorvaDeviceManager::handleFunction03Reply (const SysExTransaction& transaction)
{
    // A dump that does not assemble leaves no dump at all: the previous one must never stand in for it.
    PresetDump dump;
    presetDumpData.reset();

    if (SysExCodec::parseFunction03 (transaction, dump))
        transaction.getAllResponseBytes (presetDumpData);
}

void CorvaDeviceManager::handleFunction19Reply (const SysExTransaction& transaction)
{
    CabDump dump;
    cabDumpData.reset();

    if (SysExCodec::parseFunction19Reply (transaction, dump))
        transaction.getAllResponseBytes (cabDumpData);
}
