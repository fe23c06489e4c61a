#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    How the simulated unit's fault injector changes a reply on its way out: each function takes a
    reply the responder built and returns the faulty message. Plain functions; any thread.
*/
namespace SimulatedFaultBytes
{
    /** Flips one bit of a payload byte (the checksum byte when there is no payload): the checksum fails. */
    juce::MidiMessage flipPayloadBit (const juce::MidiMessage& reply, juce::Random& random);

    /**
        Keeps the first half of the payload and frames it again with a valid checksum: a reply that
        passes the checksum but holds fewer bytes than its own fields announce.
    */
    juce::MidiMessage cutPayloadKeepingChecksum (const juce::MidiMessage& reply);

    /** The first keepBytes bytes (half the message for a negative count, at least 1) ended with F7. */
    juce::MidiMessage cutTail (const juce::MidiMessage& reply, int keepBytes);

    /** The same reply from another model byte, with a valid checksum. */
    juce::MidiMessage withModel (const juce::MidiMessage& reply, uint8_t model);

    /** A function-0x01 reply with its error flag set to code (other replies unchanged). */
    juce::MidiMessage withErrorFlag (const juce::MidiMessage& reply, uint32_t code);

    /**
        A message the unit sends unasked next to reply: for a function-0x01 reply one with the same
        request id that names the next block, value and (for a payload) text; else the previous
        reply when there is one, or reply itself.
    */
    juce::MidiMessage makeUnasked (const juce::MidiMessage& reply, const juce::MidiMessage* previous);

    /** Whether a function-0x01 request id reads or writes a parameter's value (9 to 16, 26, 27, 82). */
    bool isParameterRequest (uint32_t requestId) noexcept;
}
