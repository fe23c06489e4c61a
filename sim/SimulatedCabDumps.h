#pragma once

#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    The simulated Ostra's cabinet dumps: it answers a cabinet dump request (function 0x19, the
    cabinet's number as two 7-bit groups, low first: user cabinet i as 2048 + i, scratchpad cabinet
    i as 3072 + i) with the cabinet as the unit's impulse-response image, and gives no answer for
    any other number or payload.

    A dump is a 0x7A header {number, word count, each as two groups}, 8 full 0x7B data messages of
    256 32-bit words (count as two groups, then each word as five groups, low first) and a 0x7C end
    carrying the XOR of all the words as five groups; no acknowledgement comes among them.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes: the
    image is 2048 words (8192 bytes, a standard-resolution cabinet); its first 31 bytes hold the
    cabinet's name as the name list gives it, padded with blanks (all blanks for an empty slot),
    byte 31 the cabinet's type (0xA0), and the rest a decaying impulse of 32-bit floats that
    depends only on the cabinet's number.

    Plain functions; any thread.
*/
namespace SimulatedCabDumps
{
    constexpr int imageWords = 2048;
    constexpr int wordsPerDataMessage = 256;
    constexpr uint32_t firstUserNumber = 2048, firstScratchpadNumber = 3072;

    /** The image of a user (bank 2) or scratchpad (bank 4) cabinet: imageWords little-endian words as bytes. */
    std::vector<uint8_t> makeImage (int64_t seed, int bank, int slot);

    /** The replies to a dump request, or none when it names no user or scratchpad cabinet. */
    std::vector<juce::MidiMessage> respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message);
} // namespace SimulatedCabDumps
