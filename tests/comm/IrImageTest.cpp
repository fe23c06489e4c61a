/*
 * Checks the name field at the head of an IR image, the XOR checksums and the XTEA cipher applied
 * to image words. An image opens with 32 bytes, 31 for the name and one type byte, which make up
 * its first eight words. The cipher works in place on blocks of two words, starting at a given
 * word, and each block's key depends on its position. Enciphering and deciphering therefore have
 * to use the same start and key.
 */
#include "comm/IrImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Fills all 32 bytes and then overwrites the front, so first may hold at most 32 values.
    std::vector<uint8_t> headerOf (std::initializer_list<uint8_t> first, uint8_t fill = ' ')
    {
        std::vector<uint8_t> header (32, fill);
        std::copy (first.begin(), first.end(), header.begin());
        return header;
    }
} // namespace

TEST (IrImage, trimNameReadsPrintableNamesAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> header;
        juce::String expected;
    };

    const Case cases[] = {
        { "five characters then blanks", headerOf ({ 'C', 'a', 'b', ' ', 'A' }), "Cab A" },
        { "leading blanks are trimmed", headerOf ({ ' ', ' ', 'X', 'y' }), "Xy" },
        { "a NUL first gives nothing", headerOf ({ 0, 'A' }), "" },
        { "DEL first gives nothing", headerOf ({ 0x7F, 'A' }), "" },
        { "a Latin-1 letter first gives nothing", headerOf ({ 0xC4, 'A' }), "" },
        { "the name ends at NUL", headerOf ({ 'A', 'b', 0, 'c' }), "Ab" },
        { "Latin-1 inside the name stays", headerOf ({ 'A', 0xE9 }), juce::String ("A") + juce::String::charToString (0xE9) },
        { "byte 31 is never a character", headerOf ({}, 'Z'), juce::String().paddedRight ('Z', 31) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The starting text shows that a header without a readable name still succeeds and clears
        // the string, instead of leaving the old value in it.
        juce::String name ("untouched");
        EXPECT_TRUE (IrImage::trimName (c.header.data(), name));
        EXPECT_EQ (name, c.expected);
    }

    juce::String name;
    // The cast picks the pointer overload, which a bare nullptr would not name clearly.
    EXPECT_FALSE (IrImage::trimName (static_cast<const uint8_t*> (nullptr), name));
    // One byte short of the 32-byte header is refused, although the 31 name bytes alone would fit.
    EXPECT_FALSE (IrImage::trimName (juce::MemoryBlock (31), name));
}

TEST (IrImage, writeIrNamePadsCutsAndKeepsTheTypeByte)
{
    struct Case
    {
        juce::String name;
        juce::String expected;
    };

    // A short name is filled with blanks to 31 characters. The 40 digits are cut after the 31st,
    // which is the 0 that follows three full runs of ten.
    const Case cases[] = {
        { "Cab A", juce::String ("Cab A").paddedRight (' ', 31) },
        { "", juce::String().paddedRight (' ', 31) },
        { "0123456789012345678901234567890123456789", "0123456789012345678901234567890" },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock image (40);
        // 0xA0 is neither a blank nor part of a test name, so finding it at bytes 31 and 39 proves
        // that the type byte and the data behind the header were not written.
        image.fillWith (0xA0);
        IrImage::writeIrName (image, c.name);
        const auto* bytes = static_cast<const uint8_t*> (image.getData());

        // The length limit is needed because the name field has no terminating NUL.
        EXPECT_EQ (juce::String (juce::CharPointer_ASCII (static_cast<const char*> (image.getData())), 31), c.expected);
        EXPECT_EQ (bytes[31], 0xA0);
        EXPECT_EQ (bytes[39], 0xA0);
    }

    juce::MemoryBlock image (32);
    IrImage::writeIrName (image, juce::String::charToString ((juce::juce_wchar) 0x1E9E));
    // A character beyond one byte keeps its low eight bits: 0x1E9E is stored as 0x9E.
    EXPECT_EQ (static_cast<const uint8_t*> (image.getData())[0], 0x9E);

    juce::MemoryBlock tooShort (31);
    tooShort.fillWith (1);
    IrImage::writeIrName (tooShort, "x");
    // An image too short for the header is left as it was, not filled as far as it reaches.
    EXPECT_EQ (static_cast<const uint8_t*> (tooShort.getData())[0], 1);
    IrImage::writeIrName (static_cast<uint8_t*> (nullptr), "nothing happens");
}

TEST (IrImage, checksumsAreTheXorOfTheirWords)
{
    const uint32_t words[] = { 1, 2, 3 };
    EXPECT_EQ (IrImage::xorChecksum32 (words, 0), 0u);
    // 1 ^ 2 is 3 and 3 ^ 3 is 0, so a sum of zero does not mean that there were no words.
    EXPECT_EQ (IrImage::xorChecksum32 (words, 3), 0u);
    EXPECT_EQ (IrImage::xorChecksum32 (words, 2), 3u);

    const uint16_t halfwords[] = { 0xFFFF, 0x00FF };
    EXPECT_EQ (IrImage::xorChecksum16 (halfwords, 2), 0xFF00u);
    EXPECT_EQ (IrImage::xorChecksum16 (halfwords, 0), 0u);
}

TEST (IrCipher, oneBlockMatchesThePublishedXteaVector)
{
    uint32_t block[2] = { 0x41424344, 0x45464748 };
    const IrCipher::Key key{ 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f };

    // Block 0 adds nothing to the key, so the result can be compared with plain XTEA.
    IrCipher::encipher (block, 0, 1, key);
    EXPECT_EQ (block[0], 0x497df3d0u);
    EXPECT_EQ (block[1], 0x72612cb5u);

    IrCipher::decipher (block, 0, 1, key);
    EXPECT_EQ (block[0], 0x41424344u);
    EXPECT_EQ (block[1], 0x45464748u);
}

TEST (IrCipher, eachBlockHasTheKeyOfItsPosition)
{
    const IrCipher::Key key{ 1, 2, 3, 0xFFFFFFFF };
    std::vector<uint32_t> plain (2048);

    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = (uint32_t) (i * 2654435761u);

    auto data = plain;
    // Eight header words are skipped, and 1020 blocks of two words reach exactly to the end: 8 + 2
    // * 1020 = 2048.
    IrCipher::encipher (data.data(), 8, 1020, key);
    EXPECT_TRUE (std::equal (plain.begin(), plain.begin() + 8, data.begin())); // the header is left alone
    EXPECT_NE (data[8], plain[8]);

    // Block b is enciphered with the base key plus b: the same plain block at another place differs.
    std::vector<uint32_t> twoSame{ 7, 9, 7, 9 };
    IrCipher::encipher (twoSame.data(), 0, 2, key);
    EXPECT_NE (twoSame[0], twoSame[2]);

    auto roundTrip = data;
    IrCipher::decipher (roundTrip.data(), 8, 1020, key);
    EXPECT_EQ (roundTrip, plain);

    auto swapped = data;
    // Exchanges the first two whole blocks, words 8 and 9 with 10 and 11. Each is then deciphered
    // with the other position's key, so the plain text does not simply change places.
    std::swap (swapped[8], swapped[10]);
    std::swap (swapped[9], swapped[11]);
    IrCipher::decipher (swapped.data(), 8, 1020, key);
    EXPECT_NE (swapped[8], plain[10]);

    // The byte form gives the same as the word form, and stops at the end of the block.
    juce::MemoryBlock bytes (plain.data(), plain.size() * 4);
    // Only 1020 blocks fit behind the header, so a count of 5000 has to be cut down to the memory
    // there is.
    IrCipher::encipher (bytes, 8, 5000, key);
    EXPECT_EQ (std::memcmp (bytes.getData(), data.data(), bytes.getSize()), 0);
}

TEST (IrCipher, theKeySettingIsThirtyTwoHexDigitsOrZero)
{
    const IrCipher::Key zero{};
    EXPECT_EQ (IrCipher::keyFromText ({}), zero);
    // Sixteen digits are half a key, and the g in the next text is no hexadecimal digit. Either
    // one discards the whole text, so no partly read key comes back.
    EXPECT_EQ (IrCipher::keyFromText ("0001020304050607"), zero);
    EXPECT_EQ (IrCipher::keyFromText ("00010203 04050607 08090a0b 0c0d0e0g"), zero);

    const IrCipher::Key expected{ 0x00010203, 0x04050607, 0x08090a0b, 0xFFFFFFFF };
    // Blanks between the groups are skipped, and letters count in either case.
    EXPECT_EQ (IrCipher::keyFromText ("00010203 04050607 08090A0B ffffffff"), expected);
}
