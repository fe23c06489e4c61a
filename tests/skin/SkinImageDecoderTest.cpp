/*
 * Holds SkinImageDecoder to the results of the framework's own image readers for intact pictures,
 * and to an invalid image for damaged or oversized ones. The inputs are small pictures encoded on
 * the spot, GIFs written out as bytes, and copies with single header fields or lengths changed.
 * Two further tests cover the questions asked without decoding: which format the bytes have, and
 * how many pixels a PNG header states. No files are read and no state is shared between tests.
 */
#include <gtest/gtest.h>

#include "skin/SkinImageDecoder.h"

namespace
{
    // Neighbouring pixels differ, so swapped rows or columns show up. The left column is half
    // transparent, which matters for ARGB pictures only. The casts wrap in wide pictures: x = 7
    // gives 280, stored as 24.
    juce::Image testPicture (juce::Image::PixelFormat format, int width, int height)
    {
        juce::Image image (format, width, height, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 40), (juce::uint8) 200, (juce::uint8) (x == 0 ? 0x80 : 0xff)));

        return image;
    }

    juce::MemoryBlock encode (juce::ImageFileFormat&& format, const juce::Image& image)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        format.writeImageToStream (image, out);
        // The stream writes into the block and may leave spare bytes at its end; flushing trims
        // the block to what was written, so its size is right when it is returned.
        out.flush();
        return block;
    }

    juce::Image decodeWithTheFramework (const juce::MemoryBlock& block)
    {
        return juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
    }

    // The fatal assertion on the bounds ends only this helper, and it needs a function returning
    // void. It comes first so that the pixel loop does not compare pictures of different sizes.
    void expectSamePixels (const juce::Image& actual, const juce::Image& expected)
    {
        ASSERT_EQ (actual.getBounds(), expected.getBounds());
        EXPECT_EQ (actual.getFormat(), expected.getFormat());

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                EXPECT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
    }

    juce::MemoryBlock fromBase64 (const char* text)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getMemoryBlock();
    }

    // Two by two: red, green / blue, white; the LZW codes written out by hand.
    const unsigned char fourColourGif[] = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,
                                            0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff,
                                            ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x44, 0x34, 0x05, 0, ';' };

    // One transparent pixel.
    const unsigned char transparentGif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff,
                                             0, 0, 0, '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                             2, 2, 'D', 1, 0, ';' };
}

TEST (SkinImageDecoder, givesTheImagesTheFrameworksReadersGive)
{
    const auto withAlpha = encode (juce::PNGImageFormat(), testPicture (juce::Image::ARGB, 5, 3));
    const auto opaque = encode (juce::PNGImageFormat(), testPicture (juce::Image::RGB, 4, 4));
    // Neither 9 nor 7 is a multiple of the 8-pixel blocks JPEG works in, so partly filled blocks
    // at the edges are compared too.
    const auto jpeg = encode (juce::JPEGImageFormat(), testPicture (juce::Image::RGB, 9, 7));

    for (const auto* block : { &withAlpha, &opaque, &jpeg })
        expectSamePixels (SkinImageDecoder::decode (block->getData(), block->getSize()), decodeWithTheFramework (*block));

    const auto gif = SkinImageDecoder::decode (fourColourGif, sizeof (fourColourGif));
    // A GIF without a transparent colour gives RGB, and one with it gives ARGB, as the second GIF
    // below shows. Both are checked against the bytes written above and not against the framework.
    EXPECT_EQ (gif.getFormat(), juce::Image::RGB);
    EXPECT_EQ (gif.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (gif.getPixelAt (1, 0), juce::Colour (0xff00ff00));
    EXPECT_EQ (gif.getPixelAt (0, 1), juce::Colours::blue);
    EXPECT_EQ (gif.getPixelAt (1, 1), juce::Colours::white);

    const auto transparent = SkinImageDecoder::decode (transparentGif, sizeof (transparentGif));
    EXPECT_EQ (transparent.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (transparent.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (SkinImageDecoder, damagedOrOversizedImagesGiveNoImage)
{
    const auto png = encode (juce::PNGImageFormat(), testPicture (juce::Image::ARGB, 16, 8));
    const auto jpeg = encode (juce::JPEGImageFormat(), testPicture (juce::Image::RGB, 16, 8));

    auto truncatedPng = png;
    // The closing IEND chunk takes 12 bytes, so removing 16 also takes the last four of the chunk
    // before it.
    truncatedPng.setSize (png.getSize() - 16);

    auto badChecksum = png;
    // The signature (8), length (4), type (4) and IHDR data (13) fill bytes 0 to 28, so byte 30
    // lies in the IHDR checksum. XOR with a nonzero value is sure to change it.
    badChecksum[30] = (char) (badChecksum[30] ^ 0x55);

    auto hugePng = png; // IHDR width 0x00010000
    // The width is stored in bytes 16 to 19 with the high byte first, so a 1 in byte 17 adds 65536
    // to it.
    hugePng[16] = 0;
    hugePng[17] = 1;

    auto hugeJpeg = jpeg; // the frame header's height and width, after FF C0 and its length
    // The search starts after the two-byte start marker, and its bound keeps the last write, at i
    // + 8, inside the block. The four bytes from i + 5 follow the marker, the length and the
    // sample precision, and each side becomes 0xeaea, or 60138.
    for (size_t i = 2; i + 8 < hugeJpeg.getSize(); ++i)
    {
        if ((juce::uint8) hugeJpeg[i] == 0xff && (juce::uint8) hugeJpeg[i + 1] == 0xc0)
        {
            for (size_t j = i + 5; j < i + 9; ++j)
                hugeJpeg[j] = (char) 0xea;

            break;
        }
    }

    auto truncatedJpeg = jpeg;
    // Thirty bytes are still enough to be recognised as a JPEG, so the refusal has to come from
    // decoding.
    truncatedJpeg.setSize (30);

    // The framework's own PNG reader crashes on this one (found by fuzzing).
    auto badChunk = fromBase64 ("iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAEUlEQVR4nGP4z8DwH4YZkDkAm34L9XKwuTwAAAAASUUAAAAA"
                                      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                                      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAATkSuQmCC");

    auto hugeGif = juce::MemoryBlock (fourColourGif, sizeof (fourColourGif));
    // The frame's width starts at byte 30, low byte first: 13 bytes of header, 12 of palette, one
    // separator and four of position come before it.
    hugeGif[30] = (char) 0xff; // frame width 0xff02
    hugeGif[31] = (char) 0xff;

    for (const auto* block : { &truncatedPng, &badChecksum, &hugePng, &hugeJpeg, &truncatedJpeg, &badChunk, &hugeGif })
        EXPECT_FALSE (SkinImageDecoder::decode (block->getData(), block->getSize()).isValid());

    EXPECT_FALSE (SkinImageDecoder::decode (nullptr, 0).isValid());
    EXPECT_FALSE (SkinImageDecoder::decode ("GIF89a", 6).isValid());
}

TEST (SkinImageDecoder, recognisesFormatsAsTheFrameworkDoes)
{
    struct Case
    {
        juce::MemoryBlock bytes;
        SkinImageDecoder::Format format;
    };

    // The first byte of a PNG is not looked at, so "xPNGjunk" counts as one, just as it does for
    // the framework.
    const Case cases[] = {
        { juce::MemoryBlock ("\x89PNG", 4), SkinImageDecoder::Format::png },
        { juce::MemoryBlock ("xPNGjunk", 8), SkinImageDecoder::Format::png },
        { juce::MemoryBlock ("\xff\xd8\xff", 3), SkinImageDecoder::Format::none }, // a JPEG needs 24 bytes to be recognised
        { encode (juce::JPEGImageFormat(), testPicture (juce::Image::RGB, 2, 2)), SkinImageDecoder::Format::jpeg },
        { juce::MemoryBlock ("GIF8", 4), SkinImageDecoder::Format::gif },
        { juce::MemoryBlock ("<svg", 4), SkinImageDecoder::Format::none },
    };

    for (const auto& c : cases)
    {
        // The stream reads the bytes in place without copying them, which is fine because the case
        // outlives it.
        juce::MemoryInputStream stream (c.bytes, false);
        const auto* frameworkFormat = juce::ImageFileFormat::findImageFormatForStream (stream);

        EXPECT_EQ (SkinImageDecoder::findFormat (c.bytes.getData(), c.bytes.getSize()), c.format);
        // The framework returns a format object, so only recognised or not recognised is compared
        // here; the kind is checked by the line above.
        EXPECT_EQ (frameworkFormat != nullptr, c.format != SkinImageDecoder::Format::none);
    }
}

TEST (SkinImageDecoder, aPngHeaderStatesThePixelsOnlyOfAnImageItWouldDecode)
{
    const auto header = [] (juce::uint32 width, juce::uint32 height, size_t keep = 24)
    {
        juce::MemoryOutputStream out;
        // The length is given explicitly because the literal contains zero bytes, at which a C
        // string would end.
        out.write ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        out.writeIntBigEndian ((int) width);
        out.writeIntBigEndian ((int) height);
        auto block = out.getMemoryBlock();
        // The minimum only lets the block shrink: a larger keep would otherwise add bytes that
        // were never written.
        block.setSize (juce::jmin (keep, block.getSize()));
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 pixels;
    };

    // Area and sides are limited separately. 8192 by 4097 is refused at 33,562,624 pixels, while
    // 8193 by 1 is refused for its side although it has only 8,193. With its top bit set, a side
    // would be negative if read as a signed number.
    const Case cases[] = {
        { "a real PNG", encode (juce::PNGImageFormat(), testPicture (juce::Image::ARGB, 5, 3)), 15 },
        { "the largest decoded", header (4096, 4096), 4096 * 4096 },
        { "too many pixels to decode", header (8192, 4097), -1 },
        { "a side beyond the limit", header (8193, 1), -1 },
        { "a side of zero", header (0, 10), -1 },
        { "a side with the top bit set", header (0x80000000u, 1), -1 },
        { "cut inside the header", header (10, 10, 23), -1 },
        { "not a PNG", juce::MemoryBlock ("GIF89a-------------------", 24), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SkinImageDecoder::statedPngPixels (c.bytes.getData(), c.bytes.getSize()), c.pixels) << c.what;

    // The size claims 100 bytes, so the pointer itself has to be checked.
    EXPECT_EQ (SkinImageDecoder::statedPngPixels (nullptr, 100), -1);
}
