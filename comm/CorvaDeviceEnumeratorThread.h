#pragma once

#include "comm/DeviceEnumeratorThread.h"
#include "comm/ParamCodec.h"

/**
    The probe for the third-generation units, which also tell their own name: after the firmware
    version it asks each unit that answered for its name (a function-0x01 request, request id 26
    on models 16 to 18, a = 1, b = 1348), which becomes the found row's device name.

    Threads as for DeviceEnumeratorThread: made, started and deleted on the message thread; the
    name question runs on the probe thread.
*/
class CorvaDeviceEnumeratorThread : public DeviceEnumeratorThread
{
public:
    /** The function-0x01 request that asks a unit for its own name. */
    static constexpr uint32_t unitNameRequestId = ParamCodec::requestValueAndText;
    static constexpr uint32_t unitNameBlock = 1;
    static constexpr uint32_t unitNameParameter = 1348;

    /** See DeviceEnumeratorThread: engineToUse, or the program's engine when null. Message thread. */
    explicit CorvaDeviceEnumeratorThread (MidiProcessing* engineToUse = nullptr);

    /** Stops a running probe before the name question's codec goes away. Message thread. */
    ~CorvaDeviceEnumeratorThread() override;

    /**
        Asks the unit on the pair being probed for its name, addressed to the given model byte,
        with a 3000 ms time-out. out is left as it was when the question is not answered, and is
        empty when the unit answers with an error. Probe thread.
    */
    void queryDeviceName (uint8_t model, juce::String& out) override;

    /**
        The name in a reply to the name question: at most 31 characters, each byte above 0x7F as a
        blank. Empty for a reply that carries an error flag or is no function-0x01 reply, and when
        the name's first byte is above 0x7F, the unit's mark of a name never set. Any thread.
    */
    static juce::String readDeviceName (const juce::MidiMessage& reply);

private:
    // The request half keeps its other fields from one question to the next, as the unit expects.
    ParamCodec codec;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaDeviceEnumeratorThread)
};
