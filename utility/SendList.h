#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/**
    The plan of one transfer to the unit, filled by nbDevice::buildSendList and consumed by the
    utility window's send engine: the messages to send, whether the unit answers them, a
    lead-in message with its pacing, a single message sent through the window's own request
    queue first, and answer time-outs per function byte. "Empty" messages are the two bytes F0 F7.
*/
struct SendList
{
    /** A function byte and how long a data message with it may wait for its answer; function 0 replaces the default. */
    struct FunctionTimeout
    {
        uint8_t function = 0;
        uint32_t milliseconds = 0;
    };

    /** The message that stands for no message: F0 F7. */
    static juce::MidiMessage emptyMessage()
    {
        const uint8_t bytes[] = { 0xF0, 0xF7 };
        return juce::MidiMessage (bytes, 2);
    }

    /** A message counts as present when it starts with F0 and is longer than two bytes. */
    static bool isPresent (const juce::MidiMessage& message)
    {
        return message.getRawDataSize() > 2 && message.getRawData()[0] == 0xF0;
    }

    juce::MemoryBlock data; ///< complete SysEx messages back to back
    bool awaitReplies = true;
    juce::MidiMessage leadIn = emptyMessage();
    int leadInReplyCount = 1;
    uint32_t leadInDelayMs = 0;
    juce::MidiMessage queuedMessage = emptyMessage();
    std::vector<FunctionTimeout> timeouts;
};
