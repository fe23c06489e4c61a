/*
 * Sends single SysEx requests through the engine and delivers their replies in sending order.
 * sendMessage() puts a new request in both the deque here and the engine's queue; checkTimeouts()
 * later takes finished ones off the front, and handOn() picks the reply operation from the
 * function byte of the request, not of the reply. Nothing is delivered unless checkTimeouts() is
 * called regularly.
 */
#include "utility/ComponentComm.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "device/TransactionReaper.h"

#include <array>

ComponentComm::ComponentComm (MidiProcessing* engineToUse)
    : commEngine (engineToUse)
{
}

ComponentComm::~ComponentComm()
{
    // Finished requests that no tick has collected are deleted here without a call to a reply
    // operation.
    bool cancelledAny = false;

    for (auto* request : pending)
    {
        if (request->getStatus() != SysExTransaction::pending)
        {
            delete request;
            continue;
        }

        // The engine still holds it: it is deleted once the engine lets go, never under it.
        request->requestCancel();
        TransactionReaper::deleteWhenReleased (request);
        cancelledAny = true;
    }

    pending.clear();

    // One call after the loop serves however many requests were cancelled.
    if (cancelledAny && commEngine != nullptr)
        commEngine->requestPurge();
}

void ComponentComm::sendMessage (const juce::MidiMessage& message)
{
    // Without an engine nothing is allocated or queued, so no reply operation will follow.
    if (commEngine == nullptr)
        return;

    auto* request = new SysExTransaction (requestTimeoutMs);
    SysExCodec::assignMessage (request->request, message);
    request->userTag = 0;
    // The deque and the engine share this one pointer, so the request must not be deleted while
    // its status is still pending.
    pending.push_back (request);
    commEngine->queueTransaction (request);
}

void ComponentComm::requestFirmwareVersion()
{
    juce::MidiMessage message;
    // The model is read when the frame is built; a later change does not touch a request already
    // sent.
    SysExCodec::buildFrame (message, SysExCodec::functionFirmwareVersion, nullptr, 0, SysExCodec::currentModel.load());
    sendMessage (message);
}

void ComponentComm::requestSystemInfo()
{
    juce::MidiMessage message;
    SysExCodec::buildFrame (message, SysExCodec::functionSysInfo, nullptr, 0, SysExCodec::currentModel.load());
    sendMessage (message);
}

void ComponentComm::checkTimeouts()
{
    while (! pending.empty())
    {
        auto* request = pending.front();
        const auto status = request->getStatus();

        // A cancelled request (communication paused) is dropped as a timed-out one is: left at the
        // front it would hold back every request behind it for good.
        if (status == SysExTransaction::pending)
            return;

        // Popped before it is handed on, so a reply operation may send a new request: that only
        // appends to the deque.
        pending.pop_front();

        if (status == SysExTransaction::complete)
            handOn (*request);

        // Reply operations get a reference that ends here; they must copy what they want to keep.
        delete request;
    }
}

void ComponentComm::handOn (const SysExTransaction& request)
{
    const auto& message = request.request;
    const int length = message.getRawDataSize();
    // The function is the sixth byte of the frame, at index 5, hence the minimum length of 6. A
    // five-byte message, or one that does not start with 0xF0, gives 0 and is dropped without a
    // call.
    const auto function = length >= 6 && message.getRawData()[0] == 0xF0 ? message.getRawData()[5] : 0;
    juce::MidiMessage reply;

    switch (function)
    {
        case 0:
            return;

        case SysExCodec::functionSysInfo:
        {
            SysInfoRecord record;
            AckRecord ack;
            bool ok = request.getNumResponses() > 0 && request.getResponse (reply, 0) && SysExCodec::parseSysInfo (reply, record, ack);

            // Whatever a failed parse left behind is replaced, so ok false comes with a default
            // record.
            if (! ok)
                record = SysInfoRecord();

            systemInfoReceived (record, ok);
            return;
        }

        case SysExCodec::functionFirmwareVersion:
        {
            FirmwareVersionRecord record;
            bool ok = request.getNumResponses() > 0 && request.getResponse (reply, 0) && SysExCodec::parseFirmwareVersion (reply, record);

            if (! ok)
                record = FirmwareVersionRecord();

            firmwareVersionReceived (record, ok);
            return;
        }

        default:
            replyReceived (request, length, request.userTag);
            return;
    }
}
