#pragma once

#include "comm/SysExIdentity.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <deque>

class MidiProcessing;
class SysExTransaction;

/**
    The firmware utility window's small request queue: it sends single requests to the unit
    through the communication engine, each with a 3000 ms time-out, and once per window tick hands
    the finished ones, in the order they were sent, to three reply operations the window overrides.

    A request is handed on once, in the tick in which it is first seen finished, and deleted then.
    One that timed out or that the engine cancelled (communication paused) is dropped without a
    word: the window's own timers decide whether to ask again. A finished request behind an
    unfinished one waits for it. Requests still unfinished when the queue is destroyed are
    cancelled and deleted once the engine has let them go.

    Message thread only; the engine fills in the requests' replies under their own locks.
*/
class ComponentComm
{
public:
    /** The time-out of every request of the queue. */
    static constexpr uint32_t requestTimeoutMs = 3000;

    /** A queue sending through the engine (nullptr: requests are not sent). */
    explicit ComponentComm (MidiProcessing* engineToUse);
    virtual ~ComponentComm();

    /** Hands every finished request at the front of the queue on, then deletes it. Once per tick. */
    virtual void checkTimeouts();

    /** A function-0x08 request finished; ok when its reply was read. */
    virtual void firmwareVersionReceived (const FirmwareVersionRecord& record, bool ok) { juce::ignoreUnused (record, ok); }

    /** A function-0x47 request finished; ok when its reply was read. */
    virtual void systemInfoReceived (const SysInfoRecord& record, bool ok) { juce::ignoreUnused (record, ok); }

    /** Any other SysEx request finished, with the length of its message and its flags word. */
    virtual void replyReceived (const SysExTransaction& request, int requestLength, uint32_t flags)
    {
        juce::ignoreUnused (request, requestLength, flags);
    }

    /** Sends a copy of the message as a request of the queue, with the flags word 0. */
    void sendMessage (const juce::MidiMessage& message);

    /** Asks for the firmware version (function 0x08) of the process-wide model. */
    void requestFirmwareVersion();

    /** Asks for the system information (function 0x47) of the process-wide model. */
    void requestSystemInfo();

    /** The number of requests sent and not yet handed on. */
    int getNumPendingRequests() const noexcept { return (int) pending.size(); }

protected:
    MidiProcessing* const commEngine;

private:
    void handOn (const SysExTransaction& request);

    std::deque<SysExTransaction*> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentComm)
};
