#pragma once

#include "comm/ParamCodec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    The pieces every function-0x01 answer of the simulated unit is made of: a reply half that
    echoes the request, a text payload, the float a value field carries, and the framed message.
    Plain functions on the caller's own codec: any thread.
*/
namespace SimulatedReplies
{
    /**
        Starts the codec's reply half as an answer to the request: its request id, a, b and value
        echoed, flag 0 and no payload. Returns that reply half. Any thread.
    */
    ParamMessageHalf& startReply (ParamCodec& codec, const ParamMessageHalf& request);

    /** Frames the codec's reply half as the message the unit sends. Any thread. */
    juce::MidiMessage build (ParamCodec& codec);

    /** Writes the text's 7-bit characters and a closing 0 as the reply's payload (at most 31 characters). Any thread. */
    void setText (ParamMessageHalf& reply, const juce::String& text);
}
