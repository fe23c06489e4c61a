#pragma once

#include "comm/SysExCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class SysExTransaction;

/** The 0x77 header of a preset dump. */
struct PresetDumpHeader
{
    uint16_t bank = 0;
    uint16_t slot = 0;
    uint16_t wordCount = 0;
};

/** A whole preset dump: where it came from and its 16-bit words, little-endian. */
struct PresetDump
{
    uint32_t bank = 0;
    uint32_t slot = 0;
    uint32_t wordCount = 0;
    juce::MemoryBlock words;
};

/** The words of one data message: 16-bit (0x78) or 32-bit (0x7B) little-endian words. */
struct WordBlock
{
    uint32_t count = 0;
    juce::MemoryBlock words;
};

/** The 0x7A header of a cabinet dump. */
struct CabDumpHeader
{
    uint32_t number = 0;
    uint32_t wordCount = 0;
};

/** A whole cabinet dump: the cabinet number and its 32-bit words, little-endian. */
struct CabDump
{
    uint32_t number = 0;
    juce::MemoryBlock words;
};

/** The 0x5A header of a large cabinet dump. The first two fields are the unit's; they are carried as they stand. */
struct LargeCabHeader
{
    uint32_t field0 = 0;
    uint32_t field1 = 0;
    uint32_t wordCount = 0;
};

/** A whole large cabinet dump: the header's first two fields and the 32-bit words, little-endian. */
struct LargeCabDump
{
    uint32_t field0 = 0;
    uint32_t field1 = 0;
    juce::MemoryBlock words;
};

/**
    The 0x74 header of a list. The flags exist on the earlier-generation units only; their
    meaning is the unit's, so they are carried as they stand.
*/
struct ListHeader
{
    uint16_t first = 0;
    uint16_t count = 0;
    uint8_t flagsByte = 0;
    uint8_t flag0 = 0; // bit 0 of flagsByte
    uint8_t flag1 = 0; // bit 1
    uint8_t flag2 = 0; // bit 2
    uint8_t upper = 0; // (flagsByte >> 4) OR (flagsByte AND 8)
};

/** The values of one 0x75 list data message. */
struct ListData
{
    uint32_t count = 0;
    juce::Array<uint16_t> values;
};

/** A whole list: its header and every value, widened to 32 bits. */
struct ListReply
{
    ListHeader header;
    juce::Array<uint32_t> values;
};

/** The 0x67 header of the unit's cabinet dump family; first is read from earlier-generation messages only. */
struct IrDumpHeader
{
    uint16_t first = 0;
    uint32_t wordCount = 0;
};

/** One row of a message's field layout: where field fieldId lies in the whole message. */
struct TransferField
{
    uint32_t fieldId = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

/**
    Multi-part transfers: presets, cabinets and lists travel as a header message, data
    messages and an end message of one function family:

        preset dump          request 0x03   header 0x77  data 0x78  end 0x79   16-bit words
        cabinet dump         request 0x19   header 0x7A  data 0x7B  end 0x7C   32-bit words
        large cabinet dump   request 0x1A   header 0x5A  data 0x5B  end 0x5C   32-bit words
        list                 request 0x1F   header 0x74  data 0x75  end 0x76   16-bit values

    Each end message of a dump carries the XOR of all its words. Message layouts depend on
    the model byte: the message's own byte 4 when parsing, SysExCodec::currentModel (as the 7 bits
    the frame writes) when building.

    Every count read from a message is checked against what the message holds and against the
    most one data message may carry, so no parser reads outside the message and no length from
    the unit sizes an allocation on its own. These functions keep no state and may be called
    from any thread; the whole-reply functions read a transaction through its locked getters.
*/
namespace SysExCodec
{
    /** The functions of the transfers, and of the other messages that stored files hold. */
    enum TransferFunction : uint8_t
    {
        functionPresetDumpRequest = 0x03,
        functionFootController = 0x04,
        functionCabDumpRequest = 0x19,
        functionLargeCabDumpRequest = 0x1A,
        functionListRequest = 0x1F,
        functionCabStore = 0x40,
        functionCollection = 0x46,
        functionBackupHeader = 0x51,
        functionLargeCabHeader = 0x5A,
        functionLargeCabData = 0x5B,
        functionLargeCabEnd = 0x5C,
        functionKinecab = 0x5D,
        functionEarlyBackupHeader = 0x61,
        functionIrDumpHeader = 0x67,
        functionFirmwareImage = 0x6D,
        functionListHeader = 0x74,
        functionListData = 0x75,
        functionListEnd = 0x76,
        functionPresetHeader = 0x77,
        functionPresetData = 0x78,
        functionPresetEnd = 0x79,
        functionCabHeader = 0x7A,
        functionCabData = 0x7B,
        functionCabEnd = 0x7C,
        functionFirmware = 0x7D
    };

    //==============================================================================
    /** Replies a preset dump request expects on a model byte: 34, 66, 18, 10 or 6; all ones for an unknown model. */
    uint32_t presetDumpReplyCount (uint8_t model) noexcept;

    /** Replies a cabinet dump request expects on a model byte: 10 for 16, 17 and 18, 66 for the others. */
    uint32_t cabDumpReplyCount (uint8_t model) noexcept;

    /**
        Where field fieldId of a 0x77, 0x78, 0x7B or 0x75 message lies for a model byte (one
        layout for 16 and above, one for the earlier units); nothing for other functions or fields.
        The length of a data field is the most one message carries.
    */
    std::optional<TransferField> findTransferField (uint8_t function, uint32_t fieldId, uint8_t model) noexcept;

    /** The most words (0x78, 0x7B) or values (0x75) one data message carries on a model byte; 0 for other functions. */
    uint32_t maxUnitsPerDataMessage (uint8_t function, uint8_t model) noexcept;

    //==============================================================================
    // Requests: each replaces the transaction's request with a frame for currentModel and sets its
    // expected reply count. Call before queueing, from the requester's thread.

    /** Preset dump request: bank and slot (and third from model 16 on), 7 bits each. */
    void buildFunction03 (SysExTransaction& transaction, uint32_t bank, uint32_t slot, uint32_t third);

    /** Cabinet dump request: number high group first on models 6 to 8, 7 bits below 16, 14 bits from 16 on. */
    void buildFunction19 (SysExTransaction& transaction, uint32_t number);

    /** Large cabinet dump request: a (7 bits) and b (14 bits); three replies expected. */
    void buildFunction1A (SysExTransaction& transaction, uint32_t a, uint32_t b);

    /** List request for n (14 bits); three replies expected. */
    void buildFunction1F (SysExTransaction& transaction, uint32_t n);

    //==============================================================================
    // Builders of the messages the editor sends; any thread.

    /**
        A 0x77 preset header: bank and slot as 7 bits, wordCount in 3 groups (2 below model 16).
        False, out untouched, when wordCount does not fit its groups.
    */
    bool buildFunction77 (juce::MidiMessage& out, uint16_t bank, uint16_t slot, uint16_t wordCount);

    /**
        A 0x74 list header: first and count as 14 bits, then flagsByte below model 16.
        False, out untouched, when first or count does not fit 14 bits.
    */
    bool buildFunction74 (juce::MidiMessage& out, const ListHeader& header);

    /**
        A 0x75 list data message: count, then count values as word triples (0 past the end of
        the array). False, out untouched, when count is above what one message carries (256, or
        64 below model 16): such a list must be cut into several messages.
    */
    bool buildFunction75 (juce::MidiMessage& out, const ListData& data);

    //==============================================================================
    // Parsers of single messages. Each returns false unless the message starts with 0xF0, has at
    // least 6 bytes and the expected function; a header field beyond the end of the message reads
    // as 0. Data parsers also return false when the announced count is above what one message
    // carries or than the message holds before its checksum; outputs are written only on success.

    bool parseFunction77 (const juce::MidiMessage& message, PresetDumpHeader& out);
    bool parseFunction78 (const juce::MidiMessage& message, WordBlock& out);

    /** The end of a preset dump: the 21-bit XOR of its words at bytes 6 to 8. */
    bool parseFunction79 (const juce::MidiMessage& message, uint32_t& checksum);

    bool parseFunction7A (const juce::MidiMessage& message, CabDumpHeader& out);
    bool parseFunction7B (const juce::MidiMessage& message, WordBlock& out);
    bool parseFunction5A (const juce::MidiMessage& message, LargeCabHeader& out);

    /** A 0x5B message's 32-bit words (count 14 bits at bytes 6 and 7), replacing words. */
    bool parseFunction5B (const juce::MidiMessage& message, juce::MemoryBlock& words);

    bool parseFunction74 (const juce::MidiMessage& message, ListHeader& out);
    bool parseFunction75 (const juce::MidiMessage& message, ListData& out);
    bool parseFunction67 (const juce::MidiMessage& message, IrDumpHeader& out);

    /** A backup header: 0x51 on model 16 and above, 0x61 below; count = 21 bits at bytes 6 to 8. */
    bool parseFunction51 (const juce::MidiMessage& message, uint32_t& count);

    /** A 0x46 collection message: bytes 6 and 7, 7 bits each. */
    bool parseFunction46 (const juce::MidiMessage& message, uint8_t& first, uint8_t& second);

    //==============================================================================
    // Whole replies of a finished transaction. Each is true only when the request is of the
    // family, the transaction holds exactly its expected count of replies, they hold one header
    // and, last, one end message, every data message parses, the words collected are as many as
    // the header announced and their XOR equals the end message's checksum. Outputs are written
    // only on success. Any thread, once the transaction's status is final.

    bool parseFunction03 (const SysExTransaction& transaction, PresetDump& out);
    bool parseFunction19Reply (const SysExTransaction& transaction, CabDump& out);
    bool parseFunction1AReply (const SysExTransaction& transaction, LargeCabDump& out);

    /**
        A list reply: the request is 0x1F, the reply count equals the expected count, and the
        header's count equals the number of values of the 0x75 messages. Acknowledgements or any
        other function make it false.
    */
    bool parseFunction1FReply (const SysExTransaction& transaction, ListReply& out);

    /** The same as parseFunction1FReply over a stored stream of list messages of any model. */
    bool parseFunction74Stream (const void* bytes, size_t size, ListReply& out);
} // namespace SysExCodec
