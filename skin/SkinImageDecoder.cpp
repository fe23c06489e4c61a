/*
 * Decodes PNG, JPEG and GIF data held in memory into a juce::Image, with an invalid image as the
 * sign of failure. The leading bytes choose the reader; PNG goes through libpng, JPEG through
 * libjpeg, and GIF is read by hand here, including its LZW codes. Each reader checks the picture's
 * size against the decoder's limits before it allocates pixels, and describes its result as a
 * DecodedPixels that toImage converts. The PNG and JPEG readers pass a malloc'd buffer to decode,
 * which frees it after the conversion, while the GIF reader keeps its pixels in vectors and
 * returns the finished image itself.
 */
#include "skin/SkinImageDecoder.h"

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
    // The sides are tested before the product, and 64-bit parameters keep the multiplication from
    // overflowing for the 32-bit sizes that the file headers can state.
    bool isAcceptableSize (juce::int64 width, juce::int64 height) noexcept
    {
        return width >= 1 && height >= 1
            && width <= SkinImageDecoder::maxSide && height <= SkinImageDecoder::maxSide
            && width * height <= SkinImageDecoder::maxPixels;
    }

    /** Pixels as a C library hands them over: 8 bits a channel, rows packed, freed with std::free. */
    struct DecodedPixels
    {
        // A plain pointer with no destructor: whoever fills the struct decides who releases the
        // bytes. The PNG and JPEG readers hand over a malloc'd block, the GIF reader lends the
        // storage of a vector.
        unsigned char* bytes = nullptr;
        int width = 0, height = 0;
        int channels = 0; // 3: RGB, 4: RGBA
        bool hasAlpha = false;
    };

    juce::Image toImage (const DecodedPixels& pixels)
    {
        // The image is created without clearing, which is fine because the loops below write every
        // pixel.
        juce::Image image (pixels.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, pixels.width, pixels.height, false);
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        // The layout is taken from the bitmap itself and not from the format requested above, so
        // the casts below match what the image really holds; pixelStride likewise covers formats
        // with padding between pixels.
        const auto writesAlpha = bitmap.pixelFormat == juce::Image::ARGB;

        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* source = pixels.bytes + (size_t) y * (size_t) pixels.width * (size_t) pixels.channels;
            auto* line = bitmap.getLinePointer (y);

            for (int x = 0; x < pixels.width; ++x, source += pixels.channels)
            {
                const auto alpha = pixels.channels == 4 ? source[3] : (juce::uint8) 0xff;
                auto* destination = line + x * bitmap.pixelStride;

                if (writesAlpha)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (destination);
                    pixel->setARGB (alpha, source[0], source[1], source[2]);
                    // juce::PixelARGB holds colours multiplied by their alpha, whereas the
                    // decoders deliver them unmultiplied.
                    pixel->premultiply();
                }
                else
                {
                    reinterpret_cast<juce::PixelRGB*> (destination)->setARGB (0xff, source[0], source[1], source[2]);
                }
            }
        }

        return image;
    }

    //==============================================================================
    /*  The PNG and JPEG readers below are written in the manner of C: the libraries report an
        error by jumping back to the setjmp in the reader, past every frame in between, so no
        object with a destructor may live in those frames. Locals that change after the setjmp
        and are read after a jump are volatile.
    */
    struct PngSource
    {
        const unsigned char* data;
        size_t size;
        size_t position;
    };

    // Feeds libpng from memory. Position never passes size, so the subtraction cannot wrap; a
    // request for more than is left jumps to the reader's setjmp and fails the whole picture
    // instead of delivering part of it.
    void readPngData (png_structp png, png_bytep destination, png_size_t length)
    {
        auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

        if (source->size - source->position < length)
            png_error (png, "truncated");

        std::memcpy (destination, source->data + source->position, length);
        source->position += length;
    }

    // libpng requires that an error handler does not return. The message is dropped, and the value
    // 1 makes setjmp return non-zero in decodePng.
    [[noreturn]] void onPngError (png_structp png, png_const_charp)
    {
        png_longjmp (png, 1);
    }

    void onPngWarning (png_structp, png_const_charp)
    {
    }

    // Fills the result and returns true only when the whole file has been read; on failure it
    // releases everything it allocated and leaves the result untouched. On success the caller owns
    // the pixel block.
    bool decodePng (const unsigned char* data, size_t size, DecodedPixels& result)
    {
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;

        if (info == nullptr)
        {
            // Covers both failures: with a null png this does nothing, otherwise it releases the
            // read struct whose info struct could not be made.
            png_destroy_read_struct (&png, nullptr, nullptr);
            return false;
        }

        PngSource source { data, size, 0 };
        // Both start as null so that the error branch can free them however early the jump comes,
        // free accepting null.
        unsigned char* volatile pixels = nullptr;
        png_bytep* volatile rows = nullptr;

        // This must be in place before the first libpng call that can fail, since onPngError jumps
        // here. The size and memory checks below also raise png_error, so that there is a single
        // clean-up path.
        if (setjmp (png_jmpbuf (png)) != 0)
        {
            std::free (pixels);
            std::free (rows);
            png_destroy_read_struct (&png, &info, nullptr);
            return false;
        }

        png_set_read_fn (png, &source, readPngData);
        // libpng itself then rejects an excessive width or height while reading the header; the
        // limit on total pixels is tested separately below.
        png_set_user_limits (png, SkinImageDecoder::maxSide, SkinImageDecoder::maxSide);
        png_set_chunk_malloc_max (png, 8 * 1024 * 1024);
        png_read_info (png, info);

        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colourType = 0, interlaceType = 0;
        png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlaceType, nullptr, nullptr);

        if (! isAcceptableSize (width, height))
            png_error (png, "too large");

        // Asked before the transformations, which give every picture an alpha channel. A palette
        // picture can carry transparency in a tRNS chunk without the alpha bit in its colour type,
        // hence the second test.
        const auto hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

        // Whatever the stored form, read 8-bit RGBA, as the framework's reader does.
        png_set_expand (png);
        // Sixteen-bit channels are cut to eight, grey becomes three equal channels, and the filler
        // 0xff makes pictures without alpha opaque. These calls only register the conversions;
        // png_read_update_info applies them to the row layout.
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling (png);
        png_read_update_info (png, info);

        // The buffer below is sized for four bytes a pixel, so a different row length would make
        // libpng write outside its rows.
        if (png_get_rowbytes (png, info) != (size_t) width * 4)
            png_error (png, "unexpected row layout");

        pixels = static_cast<unsigned char*> (std::malloc ((size_t) width * height * 4));
        rows = static_cast<png_bytep*> (std::malloc (sizeof (png_bytep) * height));

        if (pixels == nullptr || rows == nullptr)
            png_error (png, "out of memory");

        // png_read_image needs all the rows at once because an interlaced picture is filled in
        // over several passes across its full height.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels + (size_t) y * width * 4;

        png_read_image (png, rows);
        // Reading on to the end chunk means that a file cut off after its last row still fails,
        // through readPngData.
        png_read_end (png, nullptr);

        std::free (rows);
        png_destroy_read_struct (&png, &info, nullptr);
        result = { pixels, (int) width, (int) height, 4, hasAlpha };
        return true;
    }

    //==============================================================================
    // A progressive JPEG re-reads the whole image for every scan; real ones have a dozen.
    constexpr int maxJpegScans = 100;

    // The manager must stay the first member: libjpeg knows only its address, and onJpegError
    // casts that address back to the whole struct to find the jump buffer.
    struct JpegErrors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // Replaces libjpeg's default handler, which would end the process. It is also called directly
    // by this file's own checks, so they share the clean-up in decodeJpeg.
    [[noreturn]] void onJpegError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    // Keeps libjpeg's messages from being printed to stderr. Warnings do not reach error_exit, so
    // decoding carries on after them.
    void onJpegMessage (j_common_ptr)
    {
    }

    // Called by libjpeg as it works, including while it takes in the scans of a progressive file,
    // so a file with scan 101 is abandoned there instead of being read to its end.
    void onJpegProgress (j_common_ptr info)
    {
        if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxJpegScans)
            onJpegError (info);
    }

    // Follows the contract of decodePng, but delivers three channels and no alpha.
    bool decodeJpeg (const unsigned char* data, size_t size, DecodedPixels& result)
    {
        jpeg_decompress_struct info;
        JpegErrors errors;
        jpeg_progress_mgr progress;
        unsigned char* volatile pixels = nullptr;

        // The error manager must be set before jpeg_create_decompress, which may already report an
        // error through it.
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = onJpegError;
        errors.manager.output_message = onJpegMessage;
        progress.progress_monitor = onJpegProgress;

        if (setjmp (errors.jump) != 0)
        {
            std::free (pixels);
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_create_decompress (&info);
        // Set after the create call, because that call clears the struct apart from its error
        // manager.
        info.progress = &progress;
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);

        if (! isAcceptableSize (info.image_width, info.image_height))
            onJpegError (reinterpret_cast<j_common_ptr> (&info));

        // Has to come between reading the header, which picks a default output colour space, and
        // starting the decompression, which fixes it. A source that libjpeg cannot convert to RGB
        // ends in onJpegError.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);

        const auto width = info.output_width;
        const auto height = info.output_height;

        // Checked again on the output values, because these determine the buffer size and the
        // three-byte step between pixels.
        if (info.output_components != 3 || ! isAcceptableSize (width, height))
            onJpegError (reinterpret_cast<j_common_ptr> (&info));

        pixels = static_cast<unsigned char*> (std::malloc ((size_t) width * height * 3));

        if (pixels == nullptr)
            onJpegError (reinterpret_cast<j_common_ptr> (&info));

        // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out
        // afresh each time round.
        while (info.output_scanline < height)
        {
            JSAMPROW row = pixels + (size_t) info.output_scanline * width * 3;
            jpeg_read_scanlines (&info, &row, 1);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        result = { pixels, (int) width, (int) height, 3, false };
        return true;
    }

    //==============================================================================
    /** Reads a GIF's LZW code stream into colour indices until the output is full or the codes end. */
    void decodeLzw (const std::vector<juce::uint8>& codes, int minCodeSize, std::vector<juce::uint8>& output)
    {
        constexpr int maxCodes = 4096;
        const int clearCode = 1 << minCodeSize;
        const int endCode = clearCode + 1;
        int codeSize = minCodeSize + 1;
        int nextCode = endCode + 1;
        // Minus one means that no code has been read since the start or the last clear, so there
        // is no string to extend yet.
        int previous = -1;

        std::array<juce::uint16, maxCodes> prefix {};
        std::array<juce::uint8, maxCodes> suffix {};
        std::array<juce::uint8, maxCodes + 1> stack {};

        for (int i = 0; i < clearCode; ++i)
            suffix[(size_t) i] = (juce::uint8) i;

        const auto totalBits = codes.size() * 8;
        size_t bitPosition = 0, written = 0;

        while (written < output.size() && bitPosition + (size_t) codeSize <= totalBits)
        {
            int code = 0;

            // Codes are packed from the lowest bit upwards and may straddle bytes: bitPosition >>
            // 3 picks the byte and the low three bits pick the bit within it.
            for (int bit = 0; bit < codeSize; ++bit, ++bitPosition)
                code |= ((codes[bitPosition >> 3] >> (bitPosition & 7)) & 1) << bit;

            if (code == clearCode)
            {
                codeSize = minCodeSize + 1;
                nextCode = endCode + 1;
                previous = -1;
                continue;
            }

            if (code == endCode)
                break;

            if (previous < 0)
            {
                // Straight after a clear only a plain colour is defined, and it adds no table
                // entry.
                if (code > clearCode)
                    break;

                output[written++] = (juce::uint8) code;
                previous = code;
                continue;
            }

            // A code may equal nextCode, the entry about to be made, but nothing above it exists
            // yet.
            if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
                break;

            // Each entry's prefix is an earlier code, so the chain ends at a root within maxCodes steps.
            size_t depth = 0;

            // For the entry about to be made, the walk starts at the previous code: the new string
            // is the previous one followed by its own first colour, which is appended below. With
            // previous string 1 2, the output is 1 2 1.
            for (int c = (code == nextCode ? previous : code);; c = prefix[(size_t) c])
            {
                stack[depth++] = suffix[(size_t) c];

                if (c < clearCode)
                    break;
            }

            const auto first = stack[depth - 1];

            while (depth > 0 && written < output.size())
                output[written++] = stack[--depth];

            if (code == nextCode && written < output.size())
                output[written++] = first;

            // Once 4096 entries exist the table is frozen, and decoding continues with 12-bit
            // codes until a clear code arrives.
            if (nextCode < maxCodes)
            {
                prefix[(size_t) nextCode] = (juce::uint16) previous;
                suffix[(size_t) nextCode] = first;

                // The width grows as soon as the next free code needs another bit: when nextCode
                // reaches 8, codes go from 3 to 4 bits.
                if (++nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }

            previous = code;
        }
    }

    /** The first frame, read as the framework's reader reads it: extensions skipped (but for the transparent colour), stray bytes skipped. */
    juce::Image decodeGif (const juce::uint8* data, size_t size)
    {
        if (size < 13 || (std::memcmp (data, "GIF87a", 6) != 0 && std::memcmp (data, "GIF89a", 6) != 0))
            return {};

        // Entries that no palette sets stay 0. A frame's own palette overwrites the global one
        // from the start, so higher entries keep their global colours.
        std::array<juce::uint32, 256> palette {};
        size_t position = 13;
        int transparent = -1;

        const auto readPalette = [&] (int flags)
        {
            // The low three bits give the size as a power of two: 0 means 2 colours, 2 means 8 and
            // 7 means 256, three bytes each.
            const auto numColours = (size_t) (2 << (flags & 7));

            if (size - position < numColours * 3)
                return false;

            for (size_t i = 0; i < numColours; ++i, position += 3)
                palette[i] = 0xff000000u | ((juce::uint32) data[position] << 16) | ((juce::uint32) data[position + 1] << 8) | data[position + 2];

            return true;
        };

        if ((data[10] & 0x80) != 0 && ! readPalette (data[10]))
            return {};

        while (position < size)
        {
            const auto introducer = data[position++];

            if (introducer == ';')
                return {};

            if (introducer == '!')
            {
                if (position >= size)
                    return {};

                const auto label = data[position++];

                // An extension is a chain of blocks, each preceded by its length, and a zero
                // length ends it. The transparent colour is taken only from the first block of a
                // graphic control extension whose lowest flag bit is set.
                for (auto isFirstBlock = true;; isFirstBlock = false)
                {
                    if (position >= size)
                        return {};

                    const size_t length = data[position++];

                    if (length == 0)
                        break;

                    if (size - position < length)
                        return {};

                    if (label == 0xf9 && isFirstBlock && length >= 4 && (data[position] & 1) != 0)
                        transparent = data[position + 3];

                    position += length;
                }

                continue;
            }

            if (introducer != ',')
                continue;

            // Nine bytes of frame descriptor plus at least one more. The first four, the frame's
            // offset, are not used: the image has the size of the frame and not that of the GIF's
            // whole canvas.
            if (size - position < 10)
                return {};

            const int width = data[position + 4] | (data[position + 5] << 8);
            const int height = data[position + 6] | (data[position + 7] << 8);
            const auto flags = data[position + 8];
            position += 9;

            if (! isAcceptableSize (width, height) || ((flags & 0x80) != 0 && ! readPalette (flags)) || position >= size)
                return {};

            const int minCodeSize = data[position++];

            if (minCodeSize < 1 || minCodeSize > 8)
                return {};

            std::vector<juce::uint8> codes;

            while (position < size)
            {
                const size_t length = data[position++];

                if (length == 0)
                    break;

                // A last block that is cut short contributes the bytes that are there, so a
                // truncated file still yields a picture.
                const auto available = std::min (length, size - position);
                codes.insert (codes.end(), data + position, data + position + available);
                position += available;
            }

            // Filled with 0, so pixels the codes do not reach take colour 0.
            std::vector<juce::uint8> indices ((size_t) width * (size_t) height, 0);
            decodeLzw (codes, minCodeSize, indices);

            // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
            std::vector<int> rowOrder;

            if ((flags & 0x40) != 0)
            {
                // For a height of 10 the stored rows belong at 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. Each
                // row appears exactly once, so rowOrder has as many entries as the frame has rows.
                for (const auto& pass : { std::make_pair (0, 8), std::make_pair (4, 8), std::make_pair (2, 4), std::make_pair (1, 2) })
                    for (int row = pass.first; row < height; row += pass.second)
                        rowOrder.push_back (row);
            }
            else
            {
                for (int row = 0; row < height; ++row)
                    rowOrder.push_back (row);
            }

            DecodedPixels pixels;
            std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
            // The struct only borrows the vector's storage, which must outlive the toImage call
            // and must not be passed to free.
            pixels = { rgba.data(), width, height, 4, transparent >= 0 };

            for (int storedRow = 0; storedRow < height; ++storedRow)
            {
                auto* destination = rgba.data() + (size_t) rowOrder[(size_t) storedRow] * (size_t) width * 4;

                for (int x = 0; x < width; ++x, destination += 4)
                {
                    const auto index = indices[(size_t) storedRow * (size_t) width + (size_t) x];
                    // With no transparent colour the variable is -1, which no index equals.
                    // Otherwise the matching index becomes 0, fully transparent.
                    const auto argb = index == transparent ? 0u : palette[index];
                    destination[0] = (juce::uint8) (argb >> 16);
                    destination[1] = (juce::uint8) (argb >> 8);
                    destination[2] = (juce::uint8) argb;
                    destination[3] = (juce::uint8) (argb >> 24);
                }
            }

            return toImage (pixels);
        }

        return {};
    }
}

//==============================================================================
SkinImageDecoder::Format SkinImageDecoder::findFormat (const void* data, size_t size) noexcept
{
    if (data == nullptr)
        return Format::none;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size >= 4 && std::memcmp (bytes + 1, "PNG", 3) == 0)
        return Format::png;

    if (size >= 24 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return Format::jpeg;

    if (size >= 4 && std::memcmp (bytes, "GIF", 3) == 0)
        return Format::gif;

    return Format::none;
}

// Reads the size from the header without decoding anything, and gives -1 when the data is no PNG
// or its size is outside the limits that decodePng applies.
juce::int64 SkinImageDecoder::statedPngPixels (const void* data, size_t size) noexcept
{
    static constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    // The signature, then the IHDR chunk: length, type, width and height, big-endian.
    if (data == nullptr || size < 24)
        return -1;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return -1;

    const auto readBig = [bytes] (size_t at)
    {
        return ((juce::uint32) bytes[at] << 24) | ((juce::uint32) bytes[at + 1] << 16) | ((juce::uint32) bytes[at + 2] << 8) | (juce::uint32) bytes[at + 3];
    };

    const auto width = readBig (16), height = readBig (20);

    // Compared as unsigned values, so a stated side of 0x80000000 or more counts as too large and
    // not as negative.
    if (width == 0 || height == 0 || width > (juce::uint32) maxSide || height > (juce::uint32) maxSide)
        return -1;

    const auto pixels = (juce::int64) width * (juce::int64) height;
    return pixels <= maxPixels ? pixels : -1;
}

juce::Image SkinImageDecoder::decode (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    DecodedPixels pixels;
    auto decoded = false;

    switch (findFormat (data, size))
    {
        case Format::png:  decoded = decodePng (bytes, size, pixels); break;
        case Format::jpeg: decoded = decodeJpeg (bytes, size, pixels); break;
        // Returns at once because the GIF reader has already built the image, leaving no block to
        // free here.
        case Format::gif:  return decodeGif (bytes, size);
        case Format::none: break;
    }

    if (! decoded)
        return {};

    auto image = toImage (pixels);
    std::free (pixels.bytes);
    return image;
}
