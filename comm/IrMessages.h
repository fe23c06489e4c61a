#pragma once

#include "comm/IrImage.h"
#include "comm/SysExIdentity.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    Cabinet images as runs of SysEx messages: one header, data messages, one footer.

        full-length family  0x5A header {bank 7 bits, slot 14, word count 21}, 0x5B data, 0x5C footer
        standard family     0x7A header {slot, word count; layout by model}, 0x7B data, 0x7C footer
        dump family         0x67 header, 0x68 data, 0x69 footer (the unit sends it; only read)

    A data message carries a 14-bit count and that many words, each as five 7-bit groups lowest
    first; the footer carries the XOR of all the image's words. The standard data message always
    has the full payload (1282 bytes from model 16 on, 162 below).

    Every builder takes its model byte as an argument and leaves SysExCodec::currentModel alone,
    so building never changes what other threads frame. The parsers accept only a whole run: a
    header, data in order, a footer whose count and XOR match, nothing after it; images are
    bounded at 65536 words. Pure functions; any thread.
*/
namespace IrMessages
{
    enum Destination : int
    {
        scratchpad = 1,
        userCabinet = 2
    };

    /** The most words an assembled image may hold (a DeepRes image). */
    constexpr uint32_t maxImageWords = (uint32_t) IrImage::deepResWords;

    /**
        Assembles the words of a full-length or standard run into image (little-endian words). False,
        with image holding what was appended so far, for anything but one whole verified run.
    */
    bool parseIrFile (const void* data, size_t size, juce::MemoryBlock& image);

    /**
        Assembles a dump run (0x67, 0x68..., 0x69) and deciphers its first 8192 words; false unless
        the run is whole and verified and holds at least 8192 words.
    */
    bool parseIrDump (const void* data, size_t size, juce::MemoryBlock& image, const IrCipher::Key& key);

    /** The full-length family for an image at bank and slot; false when there are no words. */
    bool buildLegacyIrMessages (const void* words, size_t sizeInBytes, uint8_t model, uint32_t bank, uint32_t slot,
                                juce::MemoryBlock& messages);

    /**
        The standard family for an image at a destination (scratchpad or user cabinet) and number of
        the unit described by the firmware record (its major version and model byte) and its system
        information (whose field1 + field2 is the first scratchpad slot from model 16 on). False when
        there are no words or when they do not fit the header's 14-bit count.
    */
    bool buildIrMessages (const void* words, size_t sizeInBytes, int destination, uint16_t number,
                          const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages);

    /**
        Re-targets the image carried by a standard or full-length run at a slot of the unit: the
        full-length family for a model-16 unit from firmware 22 on (bank 2 for the user cabinets,
        5 otherwise) and for a full-length source (bank = number >> 10, slot = number AND 1023), the
        standard family otherwise. False when the source is not one whole verified run.
    */
    bool buildIrUpload (const void* source, size_t size, int destination, uint32_t number,
                        const FirmwareVersionRecord& device, const SysInfoRecord& counts, juce::MemoryBlock& messages);

    /** Whether data is an impulse response, and whether it is of the full-length kind. */
    bool detectIrFormat (const void* data, size_t size, bool& fullLength);
} // namespace IrMessages
