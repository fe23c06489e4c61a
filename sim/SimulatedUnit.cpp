#include "sim/SimulatedUnit.h"

#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExTransfers.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedLiveValues.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedGridConnections.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedSetlists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr uint8_t sysExStart = 0xF0;
    constexpr uint8_t sysExEnd = 0xF7;
    constexpr int frameOverhead = 8;   // F0, three id bytes, model, function ... checksum, F7
    constexpr uint8_t tunerDisplayFunction = 0x12;

    /** A name as the unit holds it: 32 bytes of 7-bit characters, blank padded. */
    void writeBlankPaddedText (const juce::String& text, uint8_t* out, int size)
    {
        std::memset (out, ' ', (size_t) size);
        const auto utf8 = text.toStdString();

        for (int i = 0; i < size && i < (int) utf8.size(); ++i)
            out[i] = (uint8_t) (utf8[(size_t) i] & 0x7F);
    }
}

SimulatedUnit::SimulatedUnit (SimulatedUnitState& stateToUse)
    : state (stateToUse)
{
}

bool SimulatedUnit::isValidFrame (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < frameOverhead || data[0] != sysExStart || data[size - 1] != sysExEnd)
        return false;

    if (std::memcmp (data + 1, SysExCodec::manufacturerId, sizeof (SysExCodec::manufacturerId)) != 0)
        return false;

    // Everything between F0 and F7 is 7-bit on the wire; a stray status byte means a broken message.
    for (int i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return false;

    return SysExCodec::checksum (data, size - 2) == data[size - 2];
}

namespace
{
    /** A frame whose only fault is its checksum byte. */
    bool hasOnlyABadChecksum (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        const int size = message.getRawDataSize();

        if (data == nullptr || size < frameOverhead || data[0] != sysExStart || data[size - 1] != sysExEnd
            || std::memcmp (data + 1, SysExCodec::manufacturerId, sizeof (SysExCodec::manufacturerId)) != 0)
            return false;

        for (int i = 1; i < size - 1; ++i)
            if (data[i] >= 0x80)
                return false;

        return SysExCodec::checksum (data, size - 2) != data[size - 2];
    }

    bool isUpload (uint8_t function)
    {
        return std::find (std::begin (SimulatedUnit::uploadFunctions), std::end (SimulatedUnit::uploadFunctions), function)
            != std::end (SimulatedUnit::uploadFunctions);
    }

    constexpr uint32_t requestTimbreFitExport = 81;
    constexpr uint32_t timbreFitInvalidId = 2;
    constexpr uint32_t requestWholeValue = 27;
    constexpr uint32_t numberingBaseParameter = 83;
}

std::vector<juce::MidiMessage> SimulatedUnit::respond (const juce::MidiMessage& message)
{
    if (hasOnlyABadChecksum (message) && message.getRawData()[4] == SimulatedUnitState::modelByte && isUpload (message.getRawData()[5]))
    {
        // A message of a stored stream damaged on its way: refused, and the transfer in progress ends.
        const juce::ScopedLock sl (uploadLock);
        abandonUploadOf (message.getRawData()[5]);
        return { makeAck (message.getRawData()[5], badChecksumResult) };
    }

    if (! isValidFrame (message))
        return {};

    const auto* data = message.getRawData();
    const auto model = data[4];
    const auto function = data[5];
    const int payloadSize = message.getRawDataSize() - frameOverhead;

    // The probe is addressed to every unit at once; everything else must be meant for an Ostra.
    if (function == SysExCodec::functionProbe)
    {
        if (model == SysExCodec::modelProbe || model == SimulatedUnitState::modelByte)
            return { makeAck (SysExCodec::functionProbe, 0) };

        return {};
    }

    if (model != SimulatedUnitState::modelByte)
        return respondToOtherModel (message);

    if (auto replies = SimulatedBlockData::respond (state, message); ! replies.empty())
        return replies;

    if (function == SysExCodec::functionFirmwareVersion && payloadSize == 0)
        return { makeFirmwareVersionReply() };

    if (function == SysExCodec::functionSysInfo && payloadSize == 0)
        return { makeSystemInformationReply() };

    if (function == SysExCodec::functionParameter)
        return respondToParameterMessage (message);

    if (function == tunerDisplayFunction && payloadSize == 1)
        return { makeAck (tunerDisplayFunction, 0) };

    if (function == SysExCodec::functionPresetDumpRequest)
        return SimulatedPresetDumps::respondToDumpRequest (state, message);

    if (function == SysExCodec::functionCabDumpRequest || function == SysExCodec::functionLargeCabDumpRequest)
        return SimulatedCabinets::respondToDumpRequest (state, message);

    if (function == SimulatedSystemTransfers::functionBackupRequest)
        return SimulatedSystemTransfers::respondToBackupRequest (state, message);

    if (isUpload (function))
        return { makeAck (function, receiveUploadMessage (message, function)) };

    if (function == footControllerFunction)
        return respondToFootControllerMessage (message);

    // Requests the unit does not know yet get no answer; later work teaches the responder each new request.
    return {};
}

std::vector<juce::MidiMessage> SimulatedUnit::respondToParameterMessage (const juce::MidiMessage& message)
{
    ParamMessageHalf request;

    if (! ParamCodec::parse (message, request))
        return {};

    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = codec.record.reply;
    reply.requestId = request.requestId;   // the editor matches a reply by its request id alone
    reply.a = request.a;
    reply.b = request.b;

    if (request.requestId == requestValueAndText && request.a == unitNameBlock && request.b == unitNameParameter)
    {
        // The name's bytes and a terminating zero, within the 32 bytes a name reply may carry.
        const auto name = state.getUnitName().toStdString();
        const int textLength = std::min ((int) name.size(), SimulatedUnitState::nameLength - 1);

        for (int i = 0; i < textLength; ++i)
            reply.payload[i] = (uint8_t) (name[(size_t) i] & 0x7F);

        reply.payload[textLength] = 0;
        reply.length = (uint32_t) textLength + 1;
        reply.value = 0;
        reply.flag = 0;

        juce::MidiMessage out;
        codec.build (out, reply);
        return { out };
    }

    if (request.requestId == SimulatedDefinitions::requestParamDefinition)
        return { makeDefinitionReply (codec) };

    if (request.requestId == SimulatedDefinitions::requestValueName)
        return { makeValueNameReply (codec, request.value) };

    if (request.requestId == SimulatedCabinets::requestCabinetName)
        return { SimulatedCabinets::respondToNameRequest (state, request) };

    if (SimulatedSetlists::answers (request))
        return { SimulatedSetlists::respond (state, request) };

    if (request.requestId == requestTimbreFitExport)
    {
        // The Ostra has no Timbre Fit block: an export always names a block it does not have.
        reply.value = 0;
        reply.flag = timbreFitInvalidId;
        juce::MidiMessage out;
        codec.build (out, reply);
        return { out };
    }

    if (SimulatedNames::answers (request.requestId))
        return { SimulatedNames::respond (state, request) };

    if (SimulatedScenesAndLayouts::answers (request))
        return { SimulatedScenesAndLayouts::respond (state, request) };

    if (SimulatedLiveValues::answers (request))
        return { SimulatedLiveValues::respond (state, request) };

    if (SimulatedGridConnections::answers (request.requestId))
        return { SimulatedGridConnections::respond (state, request) };

    if (SimulatedParameters::answers (request.requestId))
        return { SimulatedParameters::respond (state, request) };

    if (SimulatedPresetState::answers (request.requestId))
        return { SimulatedPresetState::respond (state, request) };

    // Other function-0x01 requests are taught to the unit as the editor comes to send them.
    return {};
}

juce::MidiMessage SimulatedUnit::makeDefinitionReply (ParamCodec& codec) const
{
    auto& reply = codec.record.reply;
    reply.value = 0;
    reply.length = 0;
    reply.flag = SimulatedDefinitions::errorUnknownParameter;

    if (const auto definition = SimulatedDefinitions::findDefinition (reply.a, reply.b))
    {
        reply.length = (uint32_t) SimulatedDefinitions::writePayload (*definition, state.getDefinitionPayloadSize(), reply.payload);
        reply.flag = 0;
    }

    juce::MidiMessage out;
    codec.build (out, reply);
    return out;
}

juce::MidiMessage SimulatedUnit::makeValueNameReply (ParamCodec& codec, uint32_t value) const
{
    auto& reply = codec.record.reply;
    reply.value = value;
    reply.length = 0;
    reply.flag = SimulatedDefinitions::errorUnknownValue;

    if (const auto name = SimulatedDefinitions::findValueName (reply.a, reply.b, (int32_t) value))
    {
        // The name's 7-bit characters and a closing 0, within the 32 bytes a value name may take.
        const auto text = name->toStdString();
        const int textLength = std::min ((int) text.size(), SimulatedUnitState::nameLength - 1);

        for (int i = 0; i < textLength; ++i)
            reply.payload[i] = (uint8_t) (text[(size_t) i] & 0x7F);

        reply.payload[textLength] = 0;
        reply.length = (uint32_t) textLength + 1;
        reply.flag = 0;
    }

    juce::MidiMessage out;
    codec.build (out, reply);
    return out;
}

uint8_t SimulatedUnit::nextUploadResult()
{
    const juce::ScopedLock sl (uploadLock);

    if (uploadsBeforeRefusal < 0)
        return 0;

    if (uploadsBeforeRefusal-- > 0)
        return 0;

    uploadsBeforeRefusal = -1;
    return refusalCode;
}

void SimulatedUnit::abandonUploadOf (uint8_t function)
{
    if (SimulatedPresetDumps::isUploadFunction (function))
        presetUpload.abandon();
    else if (SimulatedCabinets::isUploadFunction (function))
        cabinetUpload.abandon();
    else if (SimulatedSystemTransfers::isUploadFunction (function))
        systemUpload.abandon();
    else
        listUpload.abandon();
}

uint8_t SimulatedUnit::receiveUploadMessage (const juce::MidiMessage& message, uint8_t function)
{
    // One lock over the refusal count and the uploads, so messages arriving on two port threads are
    // taken one after the other in the order they are acknowledged.
    const juce::ScopedLock sl (uploadLock);

    if (const auto refusal = nextUploadResult(); refusal != 0)
    {
        abandonUploadOf (function);
        return refusal;
    }

    if (SimulatedPresetDumps::isUploadFunction (function))
        return presetUpload.receive (state, message);

    if (SimulatedCabinets::isUploadFunction (function))
        return cabinetUpload.receive (state, message);

    if (SimulatedSystemTransfers::isUploadFunction (function))
        return systemUpload.receive (state, message);

    return listUpload.receive (state, message);
}

std::vector<juce::MidiMessage> SimulatedUnit::respondToFootControllerMessage (const juce::MidiMessage& message)
{
    // A foot-controller file passes through the unit to its controller: the announcement that
    // one follows is taken in silence, every message of the file is acknowledged.
    const auto* data = message.getRawData();
    const int payloadSize = message.getRawDataSize() - frameOverhead;
    const uint8_t announcement[] = { 0x04, 0x04, 0x00, 0x00 };

    if (payloadSize == (int) sizeof (announcement) && std::equal (std::begin (announcement), std::end (announcement), data + 6))
        return {};

    return { makeAck (footControllerFunction, 0) };
}

std::vector<juce::MidiMessage> SimulatedUnit::respondToOtherModel (const juce::MidiMessage& message)
{
    // Only the firmware utility's first question, framed with its codec's model byte, is answered.
    ParamMessageHalf request;

    if (message.getRawData()[4] != utilityCodecModel || message.getRawData()[5] != SysExCodec::functionParameter
        || ! ParamCodec::parse (message, request) || request.requestId != requestWholeValue
        || request.a != unitNameBlock || request.b != numberingBaseParameter)
        return {};

    ParamCodec codec (utilityCodecModel);
    auto& reply = codec.record.reply;
    reply.requestId = request.requestId;
    reply.a = request.a;
    reply.b = request.b;
    reply.value = (uint32_t) (int32_t) std::lround (state.getParameter ((int) unitNameBlock, 0, (int) numberingBaseParameter));
    reply.flag = 0;
    reply.length = 0;

    juce::MidiMessage out;
    codec.build (out, reply);
    return { out };
}

void SimulatedUnit::refuseUploadMessage (int acceptedFirst, uint8_t errorCode)
{
    const juce::ScopedLock sl (uploadLock);
    uploadsBeforeRefusal = acceptedFirst;
    refusalCode = (uint8_t) (errorCode & 0x7F);
}

juce::MidiMessage SimulatedUnit::makeAck (uint8_t function, uint8_t result) const
{
    const uint8_t payload[] = { (uint8_t) (function & 0x7F), (uint8_t) (result & 0x7F) };
    juce::MidiMessage out;
    SysExCodec::buildFrame (out, SysExCodec::functionAck, payload, (int) sizeof (payload), SimulatedUnitState::modelByte);
    return out;
}

juce::MidiMessage SimulatedUnit::makeFirmwareVersionReply() const
{
    // major, minor, word2-4, word5-6, then the 32-byte build stamp: a 39-byte payload, 47 bytes in all.
    // The unit's meaning of word2 to word6 is unknown; it reports them as 0.
    uint8_t payload[7 + SimulatedUnitState::nameLength] = {};
    payload[0] = (uint8_t) (state.getFirmwareMajor() & 0x7F);
    payload[1] = (uint8_t) (state.getFirmwareMinor() & 0x7F);
    writeBlankPaddedText (state.getBuildStamp(), payload + 7, SimulatedUnitState::nameLength);

    juce::MidiMessage out;
    SysExCodec::buildFrame (out, SysExCodec::functionFirmwareVersion, payload, (int) sizeof (payload),
                            SimulatedUnitState::modelByte);
    return out;
}

juce::MidiMessage SimulatedUnit::makeSystemInformationReply() const
{
    // value (8 bits over two bytes), then four 14-bit fields: a 10-byte payload, 18 bytes in all.
    const auto info = state.getSystemInformation();
    uint8_t payload[10] = {};
    payload[0] = (uint8_t) (info.value & 0x7F);
    payload[1] = (uint8_t) ((info.value >> 7) & 0x01);
    SysExCodec::encode7BitInt (info.field1, payload + 2, 2);
    SysExCodec::encode7BitInt (info.field2, payload + 4, 2);
    SysExCodec::encode7BitInt (info.field3, payload + 6, 2);
    SysExCodec::encode7BitInt (info.presetCount, payload + 8, 2);

    juce::MidiMessage out;
    SysExCodec::buildFrame (out, SysExCodec::functionSysInfo, payload, (int) sizeof (payload),
                            SimulatedUnitState::modelByte);
    return out;
}
