/*
 * Answers a cabinet dump request by building the whole image afresh from the seed and the slot,
 * then cutting it into a header, data messages and an end. A request is first checked for its
 * length and its number, and failing either gives an empty list. The image is plain bytes until
 * wordAt joins them into words for sending, and the same words feed the XOR of the end message.
 * Nothing is kept between calls.
 */
#include "sim/SimulatedCabDumps.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "sim/SimulatedNames.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int userBank = 2, scratchpadBank = 4;
    constexpr int nameBytes = 31;
    constexpr uint8_t cabType = 0xA0;
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function, checksum, F7

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    // Joins four bytes, lowest first, by shifts, so the result does not depend on the host's byte
    // order. The index counts words, not bytes, and the caller must keep it below the image's word
    // count.
    uint32_t wordAt (const std::vector<uint8_t>& image, size_t index)
    {
        return (uint32_t) image[4 * index] | ((uint32_t) image[4 * index + 1] << 8) | ((uint32_t) image[4 * index + 2] << 16)
             | ((uint32_t) image[4 * index + 3] << 24);
    }
} // namespace

std::vector<uint8_t> SimulatedCabDumps::makeImage (int64_t seed, int bank, int slot)
{
    std::vector<uint8_t> image ((size_t) imageWords * 4, 0);
    juce::String name;

    if (const auto cabinet = SimulatedNames::getCabinet (seed, bank, slot))
        name = cabinet->name;

    // Without a cabinet the name is empty and all 31 bytes become blanks; a longer name is cut,
    // which leaves byte 31 free for the type.
    for (int i = 0; i < nameBytes; ++i)
        image[(size_t) i] = i < name.length() ? (uint8_t) (name[i] & 0x7F) : (uint8_t) ' ';

    image[(size_t) nameBytes] = cabType;

    // The impulse: alternating, decaying, a little different for every cabinet.
    for (size_t i = 8; i < (size_t) imageWords; ++i)
    {
        // The decay varies with the slot modulo 17, so slots 0 and 17 get the same samples. Slot 0
        // starts at word 8 with exp(-8/60), about 0.875.
        const auto decay = std::exp (-(float) i / (60.0f + (float) (slot % 17)));
        const float sample = ((i & 1) != 0 ? -decay : decay);
        uint32_t bits = 0;
        std::memcpy (&bits, &sample, sizeof (bits));

        for (size_t b = 0; b < 4; ++b)
            image[4 * i + b] = (uint8_t) (bits >> (8 * b));
    }

    return image;
}

std::vector<juce::MidiMessage> SimulatedCabDumps::respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message)
{
    if (message.getRawDataSize() - frameOverhead != 2)
        return {};

    const auto number = SysExCodec::decode7BitInt (message, 6, 2);
    int bank = -1, slot = -1;

    if (number >= firstUserNumber && number < firstUserNumber + (uint32_t) SimulatedNames::cabinetSlots[userBank])
        bank = userBank, slot = (int) (number - firstUserNumber);
    else if (number >= firstScratchpadNumber && number < firstScratchpadNumber + (uint32_t) SimulatedNames::cabinetSlots[scratchpadBank])
        bank = scratchpadBank, slot = (int) (number - firstScratchpadNumber);
    else
        return {};

    const auto image = makeImage (state.getSeed(), bank, slot);
    std::vector<juce::MidiMessage> replies;

    std::vector<uint8_t> header (4);
    SysExCodec::encode7BitInt (number, header.data(), 2);
    SysExCodec::encode7BitInt ((uint32_t) imageWords, header.data() + 2, 2);
    replies.push_back (frame (SysExCodec::functionCabHeader, header));

    uint32_t xorOfWords = 0;

    for (size_t start = 0; start < (size_t) imageWords; start += (size_t) wordsPerDataMessage)
    {
        // The image divides evenly, 2048 / 256 = 8, so no message is partly filled and each
        // payload is 2 + 5 x 256 = 1282 bytes. Five 7-bit groups hold 35 bits, enough for a 32-bit
        // word.
        std::vector<uint8_t> payload (2 + 5 * (size_t) wordsPerDataMessage, 0);
        SysExCodec::encode7BitInt ((uint32_t) wordsPerDataMessage, payload.data(), 2);

        for (size_t i = 0; i < (size_t) wordsPerDataMessage; ++i)
        {
            const auto word = wordAt (image, start + i);
            SysExCodec::encode7BitInt (word, payload.data() + 2 + 5 * i, 5);
            xorOfWords ^= word;
        }

        replies.push_back (frame (SysExCodec::functionCabData, payload));
    }

    std::vector<uint8_t> end (5);
    SysExCodec::encode7BitInt (xorOfWords, end.data(), 5);
    replies.push_back (frame (SysExCodec::functionCabEnd, end));
    return replies;
}
