#pragma once

#include "sim/SimulatedUnitState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

/**
    The simulated Ostra's system backup and restore, and the firmware update the firmware utility
    sends.

    - Function 0x43 (no payload) asks for the system backup: the global settings (the global
      block's values, the unit's name among them: Global, I/O, MIDI/Remote, Tuner and the
      foot-controller settings) and the foot-controller layouts. Songs and setlists, though the
      unit keeps them in the global block too, are not part of it, nor are presets and cabinets.
      It is answered with a 0x51 header {word count, 21 bits}, 0x52 data messages of up to 1024
      16-bit words (count in 2 groups, then word triples) and a 0x53 end with the XOR of the words
      (21 bits); the editor expects ceil (count / 1024) + 2 messages.
    - The same messages sent to the unit restore it: each is acknowledged (0x64, function, result),
      and when the end's checks pass the settings a backup holds become those of the backup, all
      at once; the songs, setlists, presets and cabinets stay as they are. A song's or setlist's
      value found in a backup is passed over.
    - A firmware image is sent as a header, data messages and an end of one of three families:
      0x7D/0x7E/0x7F (the unit's firmware), 0x6D/0x6E/0x6F (a second image) and 0x5D/0x5E/0x5F
      (Kinecab data). Each message is acknowledged; the end is acknowledged once the image is
      programmed. A firmware image that arrives whole makes the unit report the version its header
      names from then on.

    What the unit's documentation leaves open, and what the simulated unit therefore assumes:
    - The backup's words: a format word (1), the unit's name (32 bytes, 16 words), the number of
      values (2 words, low first), then per value its block (1 word), parameter (2 words) and value
      (the float's bits, 2 words). Only the global block's values (apart from songs and setlists)
      and the layouts' travel (block 1 and 199), as the unit keeps them: whole numbers from -32768
      to 65535, no control code in a name or display text (the unit's name included); a backup
      holding another value does not read.
    - A firmware header's payload is {major, minor, word count in 3 groups}; its data messages are
      laid out as the backup's. The major carries bit 6 for a test release.
    - Results: 16 "Illegal message" for data or an end without a header, 17 "Bad message length"
      for a message shorter than its fields, 21 "Buffer overrun" for more words than announced,
      10 "Wrong count" for an end before them, 19 "Bad image checksum" for a wrong XOR, 18 "Image
      size incorrect" for a backup whose words do not read or an image of no words, 3 "Wrong Model
      Number" for a message of another model. A refused message ends the transfer; nothing changes
      unless the whole image arrived and passed.
    - The unit's screen (SimulatedUnitState::getTransferStatus) follows each transfer: "backup sent
      N words", "restore receiving P%", "restore done", "firmware receiving P%", "firmware installed
      M.mm", "firmware refused (error E)" and the like.

    Plain functions and one receiving object; the object is not locked (its owner guards it).
*/
class SimulatedSystemTransfers
{
public:
    static constexpr uint8_t functionBackupRequest = 0x43;
    static constexpr uint8_t functionBackupHeader = 0x51;
    static constexpr uint8_t functionBackupData = 0x52;
    static constexpr uint8_t functionBackupEnd = 0x53;
    static constexpr uint8_t functionFirmwareHeader = 0x7D;
    static constexpr uint8_t functionSecondImageHeader = 0x6D;
    static constexpr uint8_t functionKinecabHeader = 0x5D;
    static constexpr int wordsPerDataMessage = 1024;
    static constexpr uint32_t maxImageWords = 1u << 20;

    enum Result : uint8_t
    {
        accepted = 0,
        wrongModel = 3,
        wrongCount = 10,
        illegalMessage = 16,
        badMessageLength = 17,
        imageSizeIncorrect = 18,
        badImageChecksum = 19,
        bufferOverrun = 21
    };

    /**
        Whether a value of the unit's own blocks is part of the system backup: the global block's
        values apart from its songs and setlists, and the foot-controller layouts (blocks 1 and 199).
    */
    static bool isInSystemFile (int blockId, uint32_t paramId) noexcept;

    /** The system backup's words for the state. Any thread. */
    static std::vector<uint16_t> makeBackupWords (const SimulatedUnitState& state);

    /** Puts a backup's words into the state; false (and nothing changed) when they do not read. Any thread. */
    static bool restoreBackupWords (SimulatedUnitState& state, const std::vector<uint16_t>& words);

    /**
        Whether the unit holds the value as one of its own settings (block 1 or 199): no character
        of a song's, setlist's or layout's name or of a display text is a control code. A restore
        and the state file take only such values.
    */
    static bool isAcceptableSetting (int blockId, uint32_t paramId, float value);

    /** The replies to a 0x43 request (a valid Ostra frame); empty for another message. Any thread. */
    static std::vector<juce::MidiMessage> respondToBackupRequest (SimulatedUnitState& state, const juce::MidiMessage& message);

    /** Words as header, data and end messages of a family whose header function is given (0x51, 0x7D, 0x6D or 0x5D). */
    static std::vector<juce::MidiMessage> makeMessages (uint8_t headerFunction, const std::vector<uint16_t>& words,
                                                        int firmwareMajor = 0, int firmwareMinor = 0);

    /** Whether the function belongs to a restore or an image transfer. */
    static bool isUploadFunction (uint8_t function) noexcept;

    /** One restore or image transfer being received. Not locked: one thread at a time. */
    class Upload
    {
    public:
        /** Takes one message of the families above and answers its acknowledgement's result. */
        Result receive (SimulatedUnitState& state, const juce::MidiMessage& message);

        void abandon() noexcept;

    private:
        Result receiveHeader (SimulatedUnitState& state, uint8_t function, const uint8_t* payload, int size);
        Result receiveData (SimulatedUnitState& state, const uint8_t* payload, int size);
        Result receiveEnd (SimulatedUnitState& state, const uint8_t* payload, int size);
        Result refuse (SimulatedUnitState& state, Result result);
        juce::String describe() const;

        bool inProgress = false;
        uint8_t family = 0;
        int major = 0, minor = 0;
        uint32_t announcedWords = 0;
        std::vector<uint16_t> words;
    };
};
