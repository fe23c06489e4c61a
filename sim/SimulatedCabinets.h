#pragma once

#include "comm/ParamCodec.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

/**
    The simulated Ostra's cabinets: the five banks of slots with their names, status codes and
    impulse-response images, the name request 75, the cabinet dumps (function 0x19 for the user and
    scratchpad slots, 0x1A for any slot) and the uploads that write a user or scratchpad slot (the
    standard family 0x7A/0x7B/0x7C and the full-length family 0x5A/0x5B/0x5C).

    An image is the unit's form of a cabinet: 32-bit little-endian words, bytes 0-30 the name
    (Latin-1, blank padded), byte 31 the type (0x80 standard, 0xA0 ZenRes: 2048 words; 0xB0 DeepRes:
    65536 words), then the samples.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - Banks 0-4 (Factory 1, Factory 2, User, Legacy, Scratchpad) hold 1024, 1024, 1024, 189 and 16
      slots. Slots nobody wrote hold the seed's cabinets (SimulatedNames): ZenRes images whose
      samples are a decaying noise made from the seed, the name in the image's header; empty slots
      have no image. Only the user and scratchpad slots can be written.
    - The status code of request 75: 0 for an empty slot and a standard image, 0x10 for a ZenRes
      image (0x20 for the legacy bank's), 0x40 for a DeepRes image. (The editor reads any 0x30 bit as
      a ZenRes slot, 0 as standard, anything else as not known.)
    - Request 0x19 asks for user slot n as 2048 + n and scratchpad slot n as field1 + field2 of the
      system information (3072) + n. It is answered with a 0x7A header {number, word count}, data
      messages of 256 words (always the full 1282-byte payload) and a 0x7C end with the XOR of the
      words. A number outside those slots, an empty slot and a DeepRes image (too long for the
      14-bit count) are refused with one acknowledgement (0x64, 0x19, 22 "Invalid cab number" or
      26 "Command not supported").
    - Request 0x1A {bank, slot} asks for any slot; it is answered with a 0x5A header {bank, slot,
      21-bit word count}, data messages of 256 words and a 0x5C end. An empty or missing slot is
      refused with 0x64, 0x1A, 22.
    - An upload names its slot as the dump request does (0x7A: 2048 + n or 3072 + n; 0x5A: bank 2
      or 4 and the slot). Each message is acknowledged; an image is stored when the end's XOR
      matches, its size matches its type (2048 words for 0x80 and 0xA0, 65536 for 0xB0) and its
      name holds no control code. The name is the image's (trimmed; "Unnamed" when blank or when
      its first byte is not 7-bit text). The results are the unit's error codes: 22 a slot that
      cannot be written, 18 a size that is not an image's, 19 a wrong XOR, 10 an end before the
      announced words, 21 more words than announced, 16 data or an end without a header or of the
      other family than its header's, 17 a message shorter than its fields, 4 a name holding a
      control code. A header starts again; a refused message ends the upload in progress. A rename
      from the front panel takes the same names.

    Pure functions of the state they are given, and one receiving object (its owner guards it).
*/
class SimulatedCabinets
{
public:
    static constexpr uint32_t requestCabinetName = 75;
    static constexpr int numBanks = 5;
    static constexpr int bankStride = 1024;
    static constexpr int userBank = 2;
    static constexpr int legacyBank = 3;
    static constexpr int scratchpadBank = 4;
    static constexpr int userDumpBase = 2048;
    static constexpr int standardWords = 2048;
    static constexpr int deepResWords = 65536;
    static constexpr int wordsPerDataMessage = 256;
    static constexpr int typeByteIndex = 31;
    static constexpr uint8_t typeStandard = 0x80;
    static constexpr uint8_t typeZenRes = 0xA0;
    static constexpr uint8_t typeDeepRes = 0xB0;

    static constexpr uint32_t codeZenRes = 0x10;
    static constexpr uint32_t codeLegacy = 0x20;
    static constexpr uint32_t codeDeepRes = 0x40;

    /** The acknowledgement results of uploads and refused dumps. */
    enum Result : uint8_t
    {
        accepted = 0,
        badArgument = 4,
        wrongCount = 10,
        illegalMessage = 16,
        badMessageLength = 17,
        imageSizeIncorrect = 18,
        badImageChecksum = 19,
        bufferOverrun = 21,
        invalidCabNumber = 22,
        notSupported = 26
    };

    /** Whether the bank's slot exists. */
    static bool isSlot (int bank, int slot) noexcept;

    /** Whether the slot exists and an upload may write it (the user and scratchpad banks). */
    static bool isWritableSlot (int bank, int slot) noexcept;

    /** The cabinet in a slot, written or as the seed made it; none for a slot that does not exist. Any thread. */
    static std::optional<SimulatedUnitState::Cabinet> getCabinet (const SimulatedUnitState& state, int bank, int slot);

    /** Stores an image into a user or scratchpad slot (name and code from the image); false when refused. Any thread. */
    static Result writeCabinet (SimulatedUnitState& state, int bank, int slot, const std::vector<uint32_t>& words);

    /**
        What writeCabinet would store for the image in the slot, without storing it: accepted and
        the cabinet (its name as the state holds it), or the result that refuses it.
    */
    static Result makeCabinet (int bank, int slot, const std::vector<uint32_t>& words, SimulatedUnitState::Cabinet& cabinet);

    /** Whether the image's name (bytes 0-30, up to a 0) holds a control code. */
    static bool hasControlCharacterInName (const std::vector<uint32_t>& words);

    /** Renames a slot's cabinet (its image's name too); false for an empty slot or one that cannot be written. */
    static bool renameCabinet (SimulatedUnitState& state, int bank, int slot, const juce::String& name);

    /** Empties a user or scratchpad slot; false for a slot that cannot be written. */
    static bool clearCabinet (SimulatedUnitState& state, int bank, int slot);

    /** The name of an image (bytes 0-30, trimmed; empty when its first byte is not printable). */
    static juce::String readImageName (const std::vector<uint32_t>& words);

    /** Writes a name into an image's bytes 0-30 (blank padded, low 8 bits of each character); byte 31 stays. */
    static void writeImageName (std::vector<uint32_t>& words, const juce::String& name);

    /** The image the seed gives a named slot (ZenRes, 2048 words). */
    static std::vector<uint32_t> makeSeededImage (int64_t seed, int bank, int slot, const juce::String& name);

    /** The scratchpad's first dump number (field1 + field2 of the system information). */
    static int getScratchpadBase (const SimulatedUnitState& state);

    /** The reply to request 75 (value = bank x 1024 + slot). Any thread. */
    static juce::MidiMessage respondToNameRequest (const SimulatedUnitState& state, const ParamMessageHalf& request);

    /** The replies to a 0x19 or 0x1A request (a valid Ostra frame). Any thread. */
    static std::vector<juce::MidiMessage> respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message);

    /** An image as 0x7A/0x7B/0x7C messages for dump number (model 18). */
    static std::vector<juce::MidiMessage> makeStandardMessages (const std::vector<uint32_t>& words, int number);

    /** An image as 0x5A/0x5B/0x5C messages for bank and slot (model 18). */
    static std::vector<juce::MidiMessage> makeFullLengthMessages (const std::vector<uint32_t>& words, int bank, int slot);

    /** Whether the function is one of the cabinet uploads' (0x7A-0x7C, 0x5A-0x5C). */
    static bool isUploadFunction (uint8_t function) noexcept;

    /** One cabinet upload being received. Not locked: one thread at a time. */
    class Upload
    {
    public:
        /** Takes one upload message (a valid Ostra frame) and answers its acknowledgement's result; stores the image at a good end. */
        Result receive (SimulatedUnitState& state, const juce::MidiMessage& message);

        void abandon() noexcept;

    private:
        Result receiveHeader (const SimulatedUnitState& state, const juce::MidiMessage& message, bool fullLengthFamily);
        Result receiveData (const juce::MidiMessage& message);
        Result receiveEnd (SimulatedUnitState& state, const juce::MidiMessage& message);

        bool inProgress = false;
        bool fullLength = false;
        int bank = 0;
        int slot = 0;
        uint32_t announcedWords = 0;
        std::vector<uint32_t> words;
    };
};
