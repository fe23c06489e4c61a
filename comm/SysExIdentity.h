#pragma once

#include "comm/SysExCodec.h"

#include <cstdint>

/**
    What the unit's function-0x08 reply says about its firmware.

    On the third-generation units bit 6 (64) of major marks a test release; it is masked off
    wherever a version is shown or compared, but kept here as received.
*/
struct FirmwareVersionRecord
{
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    uint32_t word4 = 0;
    uint32_t word5 = 0;
    uint32_t word6 = 0;

    /** A text field of the reply, exactly as received: not terminated, not cleaned. */
    uint8_t text[32] = {};

    /** major + minor / 100, from the raw major (so a test release of 5.01 reads 69.01). */
    float version = 0.0f;

    /** Byte 4 of the reply: the model byte of the unit that answered. */
    uint8_t model = 0;
};

/** The unit's function-0x47 system-information reply. Cleared before each parse. */
struct SysInfoRecord
{
    uint16_t value = 0; // 8 bits
    uint16_t field1 = 0;
    uint16_t field2 = 0;
    uint16_t field3 = 0;
    uint16_t field4 = 0; // on model 16, 1024 marks the second edition of the unit
};

/**
    Device identity: the probe that every unit answers, the firmware-version and
    system-information replies, and the texts the user sees for a model and its firmware.

    None of these keeps state; they may be called from any thread.
*/
namespace SysExCodec
{
    /** The functions of the identity messages. */
    enum IdentityFunction : uint8_t
    {
        functionProbe = 0x00,
        functionFirmwareVersion = 0x08,
        functionSysInfo = 0x47
    };

    /** Appended to the name of model 16 when its system information reports the second edition. */
    constexpr const char* secondEditionSuffix = " II";

    /** Firmware of the earlier models 3, 6 and 7: majors 21 to 30 and 31 and above. */
    constexpr const char* earlierFirmwareGenerationName = "Classic";
    constexpr const char* laterFirmwareGenerationName = "Neo";

    /**
        Builds the device probe, which every unit answers whatever its model: model byte 0x7F,
        function 0x00, no payload (F0 00 01 74 7F 00 7A F7).
    */
    void buildProbe (juce::MidiMessage& out);

    /**
        Reads the answer to the probe: true when it is an acknowledgement of at least 8 bytes
        that starts with F0, has 0x64 in byte 5 and result 0 in byte 7; model is then byte 4,
        the model byte of the unit that answered. model is left alone otherwise.
    */
    bool parseProbeReply (const juce::MidiMessage& reply, uint8_t& model);

    /** Builds the firmware-version question (function 0x08, no payload) for the given model byte. */
    void buildFirmwareVersionRequest (juce::MidiMessage& out, uint8_t model);

    /** Builds the system-information question (function 0x47, no payload) for the given model byte. */
    void buildSysInfoRequest (juce::MidiMessage& out, uint8_t model);

    /**
        Reads a function-0x08 reply into record. The model byte is stored for any message that
        starts with F0 and has at least 6 bytes, also when the function is another; the other
        fields are filled only for function 0x08, by the model's layout, and fields a layout
        does not name keep what the record held. Bytes beyond the end of the message read as 0.
    */
    bool parseFirmwareVersion (const juce::MidiMessage& message, FirmwareVersionRecord& record);

    /**
        Reads a function-0x47 reply into record (cleared first) and returns true. For an
        acknowledgement (0x64) it copies the acknowledged function and the result into ack
        (when the message holds them) and returns false, so a refused question is told apart.
    */
    bool parseSysInfo (const juce::MidiMessage& message, SysInfoRecord& record, AckRecord& ack);

    /**
        Makes the model name and firmware version text that the user sees for a unit.
        Returns false, with the name "Device Id <model>", for a model byte the device-model
        table does not know. sysInfo may be null.
    */
    bool describeDevice (const FirmwareVersionRecord& record, juce::String& name, juce::String& versionText,
                         const SysInfoRecord* sysInfo = nullptr);

    /** A model byte as the player reads it: the model's name and its number ("Ostra (model 18)"). */
    juce::String describeModel (uint8_t model);

    /**
        Whether data made for model a may be used with model b: the same model byte, or two of
        the models that share the preset format (3, 6, 7, 8, 16, 17, 18, 20, 21), in which case
        converted is set because the data must be translated first.
    */
    bool modelsCompatible (uint8_t a, uint8_t b, bool& converted);
} // namespace SysExCodec
