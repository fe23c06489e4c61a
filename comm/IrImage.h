#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The unit's form of one cabinet, an IR image: 32-bit little-endian words. Bytes 0-30 hold the
    name (Latin-1, blank padded), byte 31 the type, and the samples follow from word 8 on.

        type 0x80 normal   2048 words   2040 single-precision samples at 48 kHz
        type 0xA0 ZenRes   2048 words   1024 samples at 48 kHz, 1016 at 6 kHz, words 8.. enciphered
        type 0xB0 DeepRes  65536 words  65528 samples at 48 kHz

    An image whose word 7 is not negative (type byte without its top bit) holds 32-bit integer
    samples scaled by 2^-31; nothing here writes such images.

    Pure functions; any thread.
*/
namespace IrImage
{
    constexpr int headerWords = 8;
    constexpr int headerBytes = 32;
    constexpr int nameBytes = 31;
    constexpr int typeByteIndex = 31;
    constexpr int standardWords = 2048;
    constexpr int deepResWords = 65536;
    constexpr int dumpWords = 8192;

    constexpr uint8_t typeNormal = 0x80;
    constexpr uint8_t typeZenRes = 0xA0;
    constexpr uint8_t typeDeepRes = 0xB0;

    /**
        The name of an image: bytes 0-30 up to the first NUL, white space trimmed from both ends;
        empty when the first byte is not printable ASCII. False only when there is no header.
    */
    bool trimName (const uint8_t* header, juce::String& name);

    /** The same on a block; false when it holds fewer than 32 bytes. */
    bool trimName (const juce::MemoryBlock& image, juce::String& name);

    /**
        Writes the name into bytes 0-30: its first 31 characters, each as the low 8 bits of its code,
        padded with blanks. Byte 31 and the rest stay. Nothing for a null image.
    */
    void writeIrName (uint8_t* image, const juce::String& name);

    /** The same on a block; nothing when it holds fewer than 32 bytes. */
    void writeIrName (juce::MemoryBlock& image, const juce::String& name);

    /** XOR of count 32-bit words; 0 for none. */
    uint32_t xorChecksum32 (const uint32_t* words, size_t count) noexcept;

    /** XOR of count 16-bit words, zero-extended; 0 for none. */
    uint32_t xorChecksum16 (const uint16_t* halfwords, size_t count) noexcept;

    /** The word at index of a little-endian byte block; the caller checks the index. */
    uint32_t readWord (const uint8_t* bytes, size_t index) noexcept;
    void writeWord (uint8_t* bytes, size_t index, uint32_t word) noexcept;
} // namespace IrImage

/**
    The block cipher of ZenRes images, ".ir" files and the unit's dumps: XTEA (32 rounds, delta
    0x9E3779B9) over blocks of two words, the key of block b being the base key with b added to
    each of its four words. This scrambles a file format; it protects nothing.

    The base key is a setting (key "IR_CIPHER_KEY", 32 hex digits); without one it is all zeros,
    and then only images, files and dumps made with that key read back (the simulated unit uses
    the same setting).
*/
namespace IrCipher
{
    using Key = std::array<uint32_t, 4>;

    /** The key of the setting's text: 32 hex digits (blanks ignored); all zeros for anything else. */
    Key keyFromText (const juce::String& text);

    /**
        Enciphers blockCount blocks of two words, in place, starting at word firstWord; the first
        block uses the base key itself. The caller checks that the words lie inside its buffer.
    */
    void encipher (uint32_t* words, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept;
    void decipher (uint32_t* words, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept;

    /** The same over a little-endian byte block; blocks beyond its end are left alone. */
    void encipher (juce::MemoryBlock& bytes, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept;
    void decipher (juce::MemoryBlock& bytes, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept;
} // namespace IrCipher
