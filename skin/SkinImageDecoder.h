#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Decodes the PNG, JPEG and GIF images of a skin safely, whatever their bytes.

    The framework's own decoders cannot be given damaged data here: its PNG reader, built
    against the system's libpng, crashes on the first libpng error; its JPEG reader lets
    libjpeg run on after a fatal error; its GIF reader indexes before its buffer. This class
    reads the same formats with the same libraries (libpng, libjpeg) and its own GIF reader,
    stopping cleanly at any error, and gives the same images: an ARGB image for a PNG with
    alpha or transparency and for a GIF with a transparent colour, else an RGB image; only the
    first frame of a GIF.

    An image larger than maxSide on either side, or maxPixels in all, is not decoded.

    Keeps no state; any thread may call it.
*/
class SkinImageDecoder
{
public:
    static constexpr int maxSide = 8192;
    static constexpr juce::int64 maxPixels = 4096 * 4096;

    /** The format the framework would choose for this data, judged by its signature. */
    enum class Format
    {
        none,
        png,
        jpeg,
        gif
    };

    /** The same signature tests, in the same order, as juce::ImageFileFormat::findImageFormatForStream. */
    static Format findFormat (const void* data, size_t size) noexcept;

    /**
        The pixels a PNG's header says it holds, when this data would be decoded at that size
        (a PNG header within maxSide and maxPixels); -1 otherwise. Reads only the header.
    */
    static juce::int64 statedPngPixels (const void* data, size_t size) noexcept;

    /** The decoded image, or an invalid image when the data is not a complete, acceptable image. */
    static juce::Image decode (const void* data, size_t size);

    SkinImageDecoder() = delete;
};
