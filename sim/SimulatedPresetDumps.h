#pragma once

#include "files/PresetTranslatorCorva.h"
#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/**
    The simulated Ostra's preset dumps: it answers a dump request (function 0x03) with the preset
    written as the unit's preset image, and stores a preset uploaded as the same three kinds of message.

    A dump is a 0x77 header {A, B, word count as 3 groups}, 8 full 0x78 data messages of 1024 words
    (count as 2 groups, then each word as three bytes: bits 0-6, 7-13, 14-15) and a 0x79 end carrying
    the XOR of all the words as three bytes. The words are the 16384-byte image, little-endian, as
    PresetTranslator and PresetTranslatorCorva read and write it (the same code on both sides): the
    header with the data version of the unit's firmware (the translation table version), the marker,
    the CRC, the 32-byte name, the body's lengths and the body, plain or compressed.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - The unit sends its images compressed (the form the translator writes); a switch of the state
      makes it send them plain. It accepts either form.
    - The body's 256-byte block holds the eight scene names, 32 bytes each, NUL padded (an image whose
      preset or scene name holds a control code is refused, as every name the unit takes); its leading
      32-bit value is kept with the preset and sent back unchanged.
    - A block record is written for every block in the grid (not shunts) and every other block the
      preset holds values or scene states for (the controllers, modifiers, per-preset switches,
      performance controls), in block-id order, with the channel and parameter counts of its effect
      type (modifiers: 1 channel of 25). Header word 1 holds the block's bypass per scene (bit s =
      bypassed in scene s+1), header word 2 its channel per scene (2 bits per scene, scene 1 lowest);
      the other header words are 0. The global block (1) and the foot-controller layouts (199) are the
      unit's, not the preset's, and have no record.
    - A value travels as a 16-bit word: whole numbers (enumerations, on/off, counts) as themselves,
      two's complement for ranges below 0 and for the per-preset switches (200); continuous values as
      their position in the range, 0 to 65535.
    - An empty slot is stored and sent as a blank image (16384 bytes of 0xFF); a blank image uploaded
      stores an empty preset.
    - A request's payload is {A, B, third}. A = 127 asks for the current (edited) preset whatever B
      is; A = 0 to 3 asks for stored preset A x 128 + B. The third byte's meaning is not given; it is
      ignored. Any other A, or a payload of another length, gets no answer. The header echoes A and B.
    - An upload is a header whose A and B name the destination as a request does, then data
      messages, then the end. Each message is acknowledged (0x64, function, result); when the end's
      checks all pass the preset is stored: a stored preset is replaced (and, when it is the current
      one, reloaded); the edit buffer's preset is replaced and counts as edited. A failed upload
      stores nothing. The non-zero results are the unit's own error codes (UploadResult).
    - A second header starts the upload again; a message that is refused ends the upload in
      progress, so whatever follows it up to the next header is refused as out of sequence.
    - An uploaded image is taken with the marker and a matching CRC, a body that expands to its
      stated length and holds the 84 grid cells and whole records. The data version is not checked;
      records of blocks the unit does not know are skipped, and values beyond a block's size dropped.

    Plain functions and one receiving object; the object is not locked (its owner guards it).
*/
class SimulatedPresetDumps
{
public:
    static constexpr int imageBytes = 16384;
    static constexpr int imageWords = imageBytes / 2;
    static constexpr int wordsPerDataMessage = 1024;
    static constexpr int editBufferBank = 127;
    static constexpr uint16_t marker = PresetTranslator::imageMarker;
    static constexpr int crcOffset = PresetTranslator::crcOffset;
    static constexpr int nameOffset = PresetTranslator::nameOffset;
    static constexpr int bodyLengthOffset = PresetTranslator::bodyLengthOffset;
    static constexpr int compressedLengthOffset = PresetTranslator::compressedLengthOffset;
    static constexpr int bodyOffset = PresetTranslator::bodyOffset;

    /** Where a preset is read from or stored: a stored preset's number (0 to 511) or the edit buffer. */
    static constexpr int editBuffer = -1;

    /** The results of the acknowledgements of an upload, with the unit's texts for them. */
    enum UploadResult : uint8_t
    {
        accepted = 0,
        badArgument = 4,         // "Bad Argument": the preset's or a scene's name holds a control code
        wrongCount = 10,         // "Wrong count": the end came before the announced words
        functionFailed = 14,     // "Function failed": an image the unit cannot read (marker, body)
        illegalMessage = 16,     // "Illegal message": data or end without an upload in progress
        badMessageLength = 17,   // "Bad message length": a message shorter than its fields
        imageSizeIncorrect = 18, // "Image size incorrect": a header announcing another size than the image's
        badImageChecksum = 19,   // "Bad image checksum": the end's XOR or the image's CRC does not match
        bufferOverrun = 21,      // "Buffer overrun": more words than announced
        invalidBankNumber = 24   // "Invalid bank number": a destination neither the edit buffer nor 0-511
    };

    /** The location that A and B name, or nothing for a bank that is neither 0-3 nor 127. */
    static std::optional<int> findLocation (int bankA, int slotB) noexcept;

    /**
        The image of a preset, imageBytes long: blank for an empty slot, else with the data version
        given (the unit's firmware's table version), the body compressed or plain.
    */
    static std::vector<uint8_t> writeImage (const SimulatedUnitState::Preset& preset, uint16_t dataVersion, bool compressed = true);

    /** The image as the unit with this state sends it (its firmware's data version, its dump form). */
    static std::vector<uint8_t> writeImage (const SimulatedUnitState& state, const SimulatedUnitState::Preset& preset);

    /** The preset an image holds, or nothing when the image is not one the unit takes (see checkImage). */
    static std::optional<SimulatedUnitState::Preset> readImage (const uint8_t* image, size_t size);

    /** accepted for an image the unit takes, else badImageChecksum, functionFailed or badArgument (a name with a control code); reads only within size. */
    static UploadResult checkImage (const uint8_t* image, size_t size) noexcept;

    /** The image CRC of size bytes, bytes 4 and 5 counted as 0. */
    static uint16_t imageCrc (const uint8_t* image, size_t size) noexcept { return PresetTranslator::imageCrc (image, size); }

    /** The data version the unit writes into its images: the translation table version of its firmware. */
    static uint16_t getDataVersion (const SimulatedUnitState& state);

    /**
        An image as the unit sends it: a 0x77 header {bankA, slotB, word count}, full 0x78 data
        messages of up to 1024 words and the 0x79 end with the XOR of the words. An odd last byte is
        dropped. Any thread.
    */
    static std::vector<juce::MidiMessage> makeDump (const std::vector<uint8_t>& image, int bankA, int slotB);

    /** The 10 messages of a dump request (a valid Ostra frame of function 0x03); empty for no answer. Any thread. */
    static std::vector<juce::MidiMessage> respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message);

    /** Whether the function is one of the preset upload's (0x77, 0x78, 0x79). */
    static bool isUploadFunction (uint8_t function) noexcept;

    /** One preset upload being received. Not locked: one thread at a time. */
    class Upload
    {
    public:
        /**
            Takes one 0x77, 0x78 or 0x79 message (a valid Ostra frame) and answers the result its
            acknowledgement carries; at a successful end the preset is stored into the state.
        */
        UploadResult receive (SimulatedUnitState& state, const juce::MidiMessage& message);

        /** Forgets the upload in progress, if any. */
        void abandon() noexcept;

        bool isInProgress() const noexcept { return inProgress; }

    private:
        UploadResult receiveHeader (const uint8_t* payload, int payloadSize);
        UploadResult receiveData (const juce::MidiMessage& message);
        UploadResult receiveEnd (SimulatedUnitState& state, const uint8_t* payload, int payloadSize);

        bool inProgress = false;
        int location = editBuffer;
        uint32_t announcedWords = 0;
        std::vector<uint16_t> words;
    };
};
