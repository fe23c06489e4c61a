#pragma once

#include "sim/SimulatedPresetDumps.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

/**
    The simulated Ostra's user and scratchpad cabinets as images: it answers a cabinet dump request
    (function 0x19) with the cabinet's image and stores a cabinet uploaded as the same three kinds of
    message.

    A cabinet dump is a 0x7A header {number, word count, 2 groups each}, 8 full 0x7B data messages of
    256 words (count as 2 groups, then each 32-bit word as five 7-bit groups, lowest first) and a 0x7C
    end carrying the XOR of all the words as five groups. The words are the 8192-byte image,
    little-endian; its first 31 bytes are the cabinet's name (blank padded), byte 31 its kind.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - Cabinet numbers: 2048 + slot for the user bank, 3072 + slot for the scratchpad. Other numbers
      (the factory and legacy banks) get no answer and cannot be stored.
    - A slot nothing was uploaded to holds the seed's cabinet (SimulatedNames): a named one is an
      image of that name, kind 0x80, with words that depend on the seed and the slot; an empty one
      is the blank image (0xFF) named "<EMPTY>".
    - An upload is a header naming the destination, data messages and the end. Each message is
      acknowledged (0x64, function, result) with the preset upload's result codes; when the end's
      XOR matches and exactly the announced 2048 words came, the image is stored in the slot and the
      slot's name (request 75) becomes the image's. A failed upload stores nothing.
    - Uploaded cabinets are not kept in the state file.

    Plain functions and one receiving object; the object is not locked (its owner guards it).
*/
class SimulatedCabinets
{
public:
    static constexpr uint8_t dumpRequestFunction = 0x19;
    static constexpr int imageBytes = 8192;
    static constexpr int imageWords = imageBytes / 4;
    static constexpr int wordsPerDataMessage = 256;
    static constexpr int nameLength = 31;
    static constexpr int kindByte = 31;
    static constexpr uint8_t namedKind = 0x80;
    static constexpr int userBank = 2;
    static constexpr int scratchpadBank = 4;
    static constexpr uint32_t userBase = 2048;
    static constexpr uint32_t scratchpadBase = 3072;

    using UploadResult = SimulatedPresetDumps::UploadResult;

    /** The bank (2 user, 4 scratchpad) and slot a cabinet number names, or nothing. */
    static std::optional<std::pair<int, int>> findSlot (uint32_t number) noexcept;

    /** The image the unit holds in a user or scratchpad slot: the one uploaded, else the seed's; empty for no such slot. */
    static std::vector<uint8_t> getImage (const SimulatedUnitState& state, int bank, int slot);

    /** The name an image carries: its first 31 bytes up to a NUL, blanks trimmed. */
    static juce::String readName (const std::vector<uint8_t>& image);

    /** An image as the unit sends it under the number: header, data messages, end. Any thread. */
    static std::vector<juce::MidiMessage> makeDump (const std::vector<uint8_t>& image, uint32_t number);

    /** The messages of a cabinet dump request (a valid Ostra frame of function 0x19); empty for no answer. Any thread. */
    static std::vector<juce::MidiMessage> respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message);

    /** Whether the function is one of the cabinet upload's (0x7A, 0x7B, 0x7C). */
    static bool isUploadFunction (uint8_t function) noexcept;

    /** One cabinet upload being received. Not locked: one thread at a time. */
    class Upload
    {
    public:
        /** Takes one 0x7A, 0x7B or 0x7C message (a valid Ostra frame); at a successful end the image is stored. */
        UploadResult receive (SimulatedUnitState& state, const juce::MidiMessage& message);

        /** Forgets the upload in progress, if any. */
        void abandon() noexcept;

    private:
        bool inProgress = false;
        int bank = 0;
        int slot = 0;
        uint32_t announcedWords = 0;
        uint32_t xorOfWords = 0;
        std::vector<uint8_t> bytes;
    };
};
