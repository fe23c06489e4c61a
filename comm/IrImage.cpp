/*
 * Reads and writes the name in an image's header, computes XOR checksums and runs the block cipher
 * over words or raw bytes. The byte routines go through readWord and writeWord, which fix the byte
 * order whatever the host's is. Both cipher directions share the same block loops and differ only
 * in the function applied to each block. The loops step the key from block to block, so data must
 * be deciphered from the same first word and with the same base key as it was enciphered. Nothing
 * is kept between calls.
 */
#include "comm/IrImage.h"

namespace IrImage
{
    // On false the caller's name is left as it was; on true it has been replaced, possibly by an
    // empty one.
    bool trimName (const uint8_t* header, juce::String& name)
    {
        if (header == nullptr)
            return false;

        name = {};

        // Only the first byte is tested. Later bytes from 0x80 up are taken as Latin-1 characters,
        // and a leading blank passes here and is trimmed below.
        if (header[0] < 0x20 || header[0] > 0x7E)
            return true;

        juce::String text;

        for (int i = 0; i < nameBytes && header[i] != 0; ++i)
            text += (juce::juce_wchar) header[i];

        name = text.trim();
        return true;
    }

    // Asks for the whole 32-byte header although the name uses 31 bytes, so a cut header is not
    // taken for a named image.
    bool trimName (const juce::MemoryBlock& image, juce::String& name)
    {
        if (image.getSize() < (size_t) headerBytes)
            return false;

        return trimName (static_cast<const uint8_t*> (image.getData()), name);
    }

    void writeIrName (uint8_t* image, const juce::String& name)
    {
        if (image == nullptr)
            return;

        auto character = name.getCharPointer();

        for (int i = 0; i < nameBytes; ++i)
        {
            // At the end of the text the pointer stays put and blanks follow, so it is not moved
            // past the terminator. Codes above 255 lose their upper bits: U+00E9 is written as
            // 0xE9, but U+0160 becomes 0x60.
            const auto code = character.isEmpty() ? (juce::juce_wchar) ' ' : character.getAndAdvance();
            image[i] = (uint8_t) (code & 0xFF);
        }
    }

    void writeIrName (juce::MemoryBlock& image, const juce::String& name)
    {
        if (image.getSize() >= (size_t) headerBytes)
            writeIrName (static_cast<uint8_t*> (image.getData()), name);
    }

    uint32_t xorChecksum32 (const uint32_t* words, size_t count) noexcept
    {
        uint32_t result = 0;

        for (size_t i = 0; words != nullptr && i < count; ++i)
            result ^= words[i];

        return result;
    }

    // The upper half of the result stays zero, so it is not the same value as xorChecksum32 over
    // the same bytes.
    uint32_t xorChecksum16 (const uint16_t* halfwords, size_t count) noexcept
    {
        uint32_t result = 0;

        for (size_t i = 0; halfwords != nullptr && i < count; ++i)
            result ^= halfwords[i];

        return result;
    }

    uint32_t readWord (const uint8_t* bytes, size_t index) noexcept
    {
        const auto* p = bytes + 4 * index;
        // Put together byte by byte, so the address needs no alignment: 78 56 34 12 gives
        // 0x12345678. The casts come before the shifts because a byte promoted to int could
        // overflow when moved up by 24.
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    void writeWord (uint8_t* bytes, size_t index, uint32_t word) noexcept
    {
        auto* p = bytes + 4 * index;

        for (int b = 0; b < 4; ++b)
            p[b] = (uint8_t) ((word >> (8 * b)) & 0xFF);
    }
} // namespace IrImage

namespace IrCipher
{
    namespace
    {
        constexpr uint32_t delta = 0x9E3779B9u;
        constexpr int rounds = 32;

        void encipherBlock (uint32_t& y, uint32_t& z, const Key& k) noexcept
        {
            uint32_t sum = 0;

            for (int i = 0; i < rounds; ++i)
            {
                // Sums wrap at 32 bits, which the cipher relies on. In the first round sum is 0
                // and y uses k[0]; sum then becomes 0x9E3779B9, whose bits 11 and 12 are both set,
                // so z uses k[3].
                y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
                sum += delta;
                z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
            }
        }

        void decipherBlock (uint32_t& y, uint32_t& z, const Key& k) noexcept
        {
            // The value sum has after enciphering, 0xC6EF3720 once wrapped to 32 bits. The rounds
            // then run backwards, undoing z before y.
            uint32_t sum = delta * (uint32_t) rounds;

            for (int i = 0; i < rounds; ++i)
            {
                z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
                sum -= delta;
                y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
            }
        }

        // Works on words in the host's order and trusts the caller for the bounds. The key counts
        // blocks of this call, not positions in the buffer, so a run split over two calls needs
        // the second base key raised by the blocks already done.
        template <typename BlockFunction>
        void runBlocks (uint32_t* words, size_t firstWord, size_t blockCount, const Key& baseKey, BlockFunction&& function) noexcept
        {
            if (words == nullptr)
                return;

            auto key = baseKey;

            for (size_t b = 0; b < blockCount; ++b)
            {
                function (words[firstWord + 2 * b], words[firstWord + 2 * b + 1], key);

                for (auto& k : key)
                    ++k;
            }
        }

        template <typename BlockFunction>
        void runBlocksOnBytes (juce::MemoryBlock& bytes, size_t firstWord, size_t blockCount, const Key& baseKey,
                               BlockFunction&& function) noexcept
        {
            const auto words = bytes.getSize() / 4;

            // Must come before the subtraction below, which would otherwise wrap round to a huge
            // count.
            if (firstWord >= words)
                return;

            // Only whole blocks inside the buffer are done: 2048 words from word 8 on leave at
            // most 1020. An odd last word and any bytes after the last whole word stay as they
            // are.
            blockCount = juce::jmin (blockCount, (words - firstWord) / 2);
            auto* data = static_cast<uint8_t*> (bytes.getData());
            auto key = baseKey;

            for (size_t b = 0; b < blockCount; ++b)
            {
                const auto index = firstWord + 2 * b;
                auto y = IrImage::readWord (data, index);
                auto z = IrImage::readWord (data, index + 1);
                function (y, z, key);
                IrImage::writeWord (data, index, y);
                IrImage::writeWord (data, index + 1, z);

                for (auto& k : key)
                    ++k;
            }
        }
    } // namespace

    Key keyFromText (const juce::String& text)
    {
        const auto digits = text.removeCharacters (" \t\r\n");
        Key key{};

        if (digits.length() != 32 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
            return key;

        // Eight digits make one word, the first digit being the most significant: "0000000A" gives
        // 10. They are read as 64 bits so that values with the top bit set fit before narrowing.
        for (int i = 0; i < 4; ++i)
            key[(size_t) i] = (uint32_t) digits.substring (8 * i, 8 * i + 8).getHexValue64();

        return key;
    }

    void encipher (uint32_t* words, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept
    {
        runBlocks (words, firstWord, blockCount, baseKey, encipherBlock);
    }

    void decipher (uint32_t* words, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept
    {
        runBlocks (words, firstWord, blockCount, baseKey, decipherBlock);
    }

    void encipher (juce::MemoryBlock& bytes, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept
    {
        runBlocksOnBytes (bytes, firstWord, blockCount, baseKey, encipherBlock);
    }

    void decipher (juce::MemoryBlock& bytes, size_t firstWord, size_t blockCount, const Key& baseKey) noexcept
    {
        runBlocksOnBytes (bytes, firstWord, blockCount, baseKey, decipherBlock);
    }
} // namespace IrCipher
