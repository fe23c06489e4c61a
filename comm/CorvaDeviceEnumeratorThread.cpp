#include "comm/CorvaDeviceEnumeratorThread.h"

#include "comm/SysExTransaction.h"

CorvaDeviceEnumeratorThread::CorvaDeviceEnumeratorThread (MidiProcessing* engineToUse)
    : DeviceEnumeratorThread (engineToUse)
{
}

CorvaDeviceEnumeratorThread::~CorvaDeviceEnumeratorThread()
{
    // Before this class's parts go, so that the running thread never calls into a half-destroyed object.
    stopProbe();
}

void CorvaDeviceEnumeratorThread::queryDeviceName (uint8_t model, juce::String& out)
{
    codec.model = model;

    // Only the models 16 to 18 know request ids; every other model is asked with request id 0.
    const bool takesRequestIds = model >= SysExCodec::modelVarnexTrio && model <= SysExCodec::modelOstra;

    auto& request = codec.record.request;
    request.requestId = takesRequestIds ? unitNameRequestId : 0;
    request.a = unitNameBlock;
    request.b = unitNameParameter;
    request.length = 0;

    juce::MidiMessage message;
    codec.build (message, request);

    auto transaction = sendAndWait (message, questionTimeoutMs);
    if (transaction == nullptr)
        return;

    juce::MidiMessage reply;
    if (transaction->getStatus() == SysExTransaction::complete && transaction->getResponse (reply, 0))
        out = readDeviceName (reply);

    finishTransaction (std::move (transaction));
}

juce::String CorvaDeviceEnumeratorThread::readDeviceName (const juce::MidiMessage& reply)
{
    ParamCodec replyCodec;
    juce::String name;
    uint32_t value = 0;

    if (replyCodec.parseNameReply (reply, name, value) != 0)
        return {};

    return name;
}
