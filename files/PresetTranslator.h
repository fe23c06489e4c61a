#pragma once

#include "device/PresetBlockList.h"
#include "device/PresetDumpConverter.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    A preset image: one preset as the unit stores it, a block of little-endian 16-bit words whose
    layout depends on the model. This class holds what every translator of images shares: the
    third-generation image header, the image CRC and the body coder (a prefix code over the body's
    bytes whose tree is stored in front of the codes).

    Third-generation header (byte offsets): 0-1 data version, 2-3 the marker 0xAA55 (also the CRC's
    initial value), 4-5 image CRC, 8-39 the preset name (ISO 8859-1, NUL padded), 72-73 the body's
    length, 74-75 the compressed body's length (0: the body is stored plain), from 76 the body.

    The model-specific body (grid cells and block records) and the translation between models are
    PresetTranslatorCorva's. The static functions are pure functions of their arguments: any thread.

    An instance holds one preset image at a time and does four things with it: it unpacks an image
    from a preset dump (unpackWords), reads the preset's name (readImageName), converts the image
    to another model's format (convert) and packs the converted image into a dump for that model
    (packWords). This class converts between the formats of the older models (3, 5, 6, 7, 8, 10);
    PresetTranslatorCorva adds the third generation. Every failure is false and an error record.

    Formats (the model byte of the image's unit): 3 (4096 bytes), 6 and 7 (8192, the format-3
    layout widened), 5 and 10 (4096), 8 (8192, not read), 16 (32768), 17 and 18 (16384), 20 and 21
    (8192). The older layout keeps the name in words 2-33 (low bytes); a compressed format-3 image
    holds its body's compressed size in word 1 and the body from word 34.

    An instance is used by one thread at a time and has no lock of its own; the device model guards
    the shared one with its translator lock. The static functions are pure: any thread.
*/
class PresetTranslator : public PresetDumpConverter
{
public:
    /** A translator working below the given library root (Documents/Norvane/Ostra-Edit/, or empty when unknown). */
    explicit PresetTranslator (const juce::String& libraryRootToUse = {}) : libraryRoot (libraryRootToUse) {}
    ~PresetTranslator() override = default;

    /** unpackWords of sourceModel, convert to targetModel and packWords, in place of data when all three succeed. */
    bool convertPresetDump (juce::MemoryBlock& data, uint8_t sourceModel, uint8_t targetModel) override;

    const juce::String& getLibraryRoot() const noexcept { return libraryRoot; }

    using GridCell = PresetBlockList::GridCell;

    /**
        Why the last call failed: a code and a stage (0 a message's frame, 1 the dump header, 2 a
        chunk, 3 the footer, 4 the image or its conversion). 0, 0: no error recorded.
          1,0 no bytes   2,0 a message too short or of another function   3,0 a bad checksum
          4,0 another model's message, no dump words, or a format initTemplate does not know
          2,1 a second header   5,1 an unreadable or missing header   5,2 an unreadable chunk, or a
          chunk after the footer   2,3 a second footer   5,3 an unreadable or missing footer
          3,4 the footer's XOR does not match   6,4 the words are not as many as the header announced
          4,4 convert: an unsupported pair   7,4 convert: the source has the wrong size
          8,4 a compressed body longer than the image allows   9,4 a damaged body, or a translated
          body that does not fit the destination's image
    */
    struct TranslationError
    {
        uint32_t code = 0;
        uint32_t stage = 0;

        bool operator== (const TranslationError& other) const noexcept { return code == other.code && stage == other.stage; }
    };

    //==============================================================================
    // The held image. One thread at a time.

    /**
        Reads one preset dump of that model from data into the image (whose format becomes the
        model): a 0x77 header, 0x78 chunks and a 0x79 footer, each message checked (length, checksum,
        model byte). True only for a whole dump whose every message passed its checks, whose word
        count is the header's and whose words' XOR is the footer's. Starts from a cleared state.
    */
    bool unpackWords (const juce::MemoryBlock& data, uint8_t model);

    /**
        Sets name to the held image's preset name: third-generation images (format 16 and up) bytes
        8-38 up to the first NUL when word 1 is the marker, older formats the low bytes of words 2-33
        that are neither 0 nor 0xFF; trimmed, and "EMPTY" when blank.
    */
    void readImageName (juce::String& name) const;

    /**
        Converts the image to the target format into the output image. Between the older formats:
        3 from 3 or from 6 and 7 (their first and third quarter), 5 and 10 from 5 or 10, 8 from 8, 6
        and 7 from 3 (expanded), 6 or 7. False for an unsupported pair; targets 4, 9, below 3 and
        above 10 leave the error record alone.
    */
    virtual bool convert (int target);

    /** Replaces the image by the blank image of a format (3, 5, 6, 7, 8, 10); false for another. */
    virtual bool initTemplate (uint8_t format);

    /** The image's routing-grid cells, in cell order; the older formats have none (false). */
    virtual bool getGridCells (std::vector<GridCell>& cells);

    /**
        Appends the output image as a preset dump for the output format: a header carrying the last
        unpacked dump's location, chunks of 64 words (older formats) or 1024 words, and the footer.
        Nothing for an empty output image. The messages are built for the output format's model
        byte without touching the process-wide one.
    */
    void packWords (juce::MemoryBlock& out);

    /** The conversion of a format-3 image to format 6 (or 7), decoding a compressed body. */
    bool expandImage (bool toFormat7);

    const TranslationError& getError() const noexcept { return error; }
    const std::vector<uint8_t>& getImage() const noexcept { return image; }
    uint8_t getImageFormat() const noexcept { return imageFormat; }
    const std::vector<uint8_t>& getOutputImage() const noexcept { return outputImage; }
    uint8_t getOutputFormat() const noexcept { return outputFormat; }

    /** The dump's location as the header gave it: field A in the low half, field B in the high half. */
    uint32_t getDumpLocation() const noexcept { return dumpLocation; }
    uint32_t getDumpWordCount() const noexcept { return dumpWordCount; }
    uint32_t getChunkCount() const noexcept { return chunkCount; }

    /** The words of the older formats' blank templates (3: 224 words, 5 and 10: 352). */
    static std::vector<uint8_t> makeOlderTemplate (uint8_t format);

    /** The image size of a format, older or third-generation; 0 for a format this system does not know. */
    static size_t getFormatImageSize (int format) noexcept;

    static constexpr uint16_t imageMarker = 0xAA55;
    static constexpr int dataVersionOffset = 0;
    static constexpr int markerOffset = 2;
    static constexpr int crcOffset = 4;
    static constexpr int nameOffset = 8;
    static constexpr int nameBytes = 32;
    static constexpr int bodyLengthOffset = 72;
    static constexpr int compressedLengthOffset = 74;
    static constexpr int bodyOffset = 76;

    /** The most nodes a code tree over bytes can have (256 leaves and 255 inner nodes). */
    static constexpr int maxCodeTreeNodes = 511;

    /** A node of a code tree: children are indexes into the tree's node pool (-1 none); value is the byte of a leaf, -1 for an inner node. */
    struct CodeTreeNode
    {
        int left = -1;
        int right = -1;
        uint32_t weight = 0;
        int32_t value = -1;
    };

    /** The code of one byte value: entry b of a 256-entry table is byte b's. */
    struct CodeTableEntry
    {
        uint32_t byteValue = 0;
        uint32_t count = 0;
        uint32_t code = 0;
        uint32_t codeLength = 0;
    };

    /** A position in a bit stream; bit index 0 is a byte's most significant bit. Reads never go past size. */
    struct BitCursor
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        size_t byteIndex = 0;
        int bitIndex = 0;

        /** The next bit, or -1 at the end of the data. */
        int readBit() noexcept;
    };

    /** The image CRC: CRC-16 (0x1021, most significant bit first) from 0xAA55 over size bytes, bytes 4 and 5 taken as 0. */
    static uint16_t imageCrc (const uint8_t* image, size_t size) noexcept;

    /** The little-endian word at a byte offset; 0 when it lies outside the size. */
    static uint16_t readWord (const uint8_t* image, size_t size, size_t offset) noexcept;
    static void writeWord (std::vector<uint8_t>& image, size_t offset, uint16_t word);

    /**
        Reads a serialised code tree (pre-order: 0 = inner node, then its left and right subtrees;
        1 = leaf, then its 8-bit byte) into nodes, the root first. False for a stream that ends early
        or asks for more than maxCodeTreeNodes nodes.
    */
    static bool readCodeTree (BitCursor& cursor, std::vector<CodeTreeNode>& nodes);

    /**
        Builds the code tree of a body from its byte counts, in the unit's order (one leaf per byte
        value that occurs, in increasing order; the two lightest joined until one is left) and returns
        the nodes, the root last. A body with fewer than two byte values gives a lone leaf.
    */
    static std::vector<CodeTreeNode> buildCodeTree (const uint8_t* body, size_t size);

    /** Writes the tree under node (pre-order) and fills the codes of its leaves into table (256 entries). */
    static void writeCodeTree (const std::vector<CodeTreeNode>& nodes, int node, CodeTableEntry* table,
                               std::vector<uint8_t>& out, size_t& bitPosition, uint32_t code, uint32_t length);

    /** The compressed form of a body: its code tree, then each byte's code. */
    static std::vector<uint8_t> compressBody (const uint8_t* body, size_t size);

    /**
        Decodes bodyLength bytes from a compressed body of compressedSize bytes. False (body left
        empty) for a damaged tree or codes that run out before the body is complete.
    */
    static bool expandBody (const uint8_t* compressed, size_t compressedSize, size_t bodyLength, std::vector<uint8_t>& body);

    /**
        The body of a third-generation image of imageSize bytes: decoded when the compressed length
        is set, else the plain bytes from byte 76. False when the marker is missing, the CRC does not
        match, a length runs past the image or the codes are damaged.
    */
    static bool readImageBody (const uint8_t* image, size_t imageSize, std::vector<uint8_t>& body);

    /**
        A third-generation image of imageSize bytes: header, name (32 bytes), the body plain or
        compressed, zero filler and the CRC. False when the body does not fit after byte 76.
    */
    static bool writeImage (uint16_t dataVersion, const uint8_t* name32, const std::vector<uint8_t>& body,
                            bool compressed, size_t imageSize, std::vector<uint8_t>& image);

    /**
        The name of a third-generation image: bytes 8-38 up to the first NUL as ISO 8859-1, trimmed;
        "EMPTY" for an image without the marker, shorter than 40 bytes, or a blank name.
    */
    static juce::String readImageName (const uint8_t* image, size_t size);

    /**
        Gives the third-generation preset in a dump of that model a new name (as padName fills the
        unit's name fields), with the image's CRC made again, and builds the dump anew. False, dump
        untouched, when it is not one whole dump of such an image. Any thread.
    */
    static bool renamePresetDump (juce::MemoryBlock& dump, uint8_t model, const juce::String& name);

    /** The most words one stored preset may carry (the largest image of the family, 32768 bytes). */
    static constexpr uint32_t maxPresetWords = 16384;

    /**
        The image that one stored preset of the model carries: its 0x77 header, 0x78 data messages
        and 0x79 end, walked in order, their 16-bit words written little-endian. False, image
        untouched, when a message is missing or damaged, the words are not as many as the header
        announced (or more than maxPresetWords) or their XOR is not the end's checksum. Reads only
        within the data. Any thread.
    */
    static bool unpackWords (const juce::MemoryBlock& messages, uint8_t model, std::vector<uint8_t>& image);

    /** What the two ends of a stored preset tell (readDumpEnds). */
    struct DumpEnds
    {
        uint8_t model = 0;
        uint32_t wordCount = 0;
        juce::String name; ///< as readImageName reads it from the whole image
    };

    /** How much of a file's start readDumpEnds needs: the header and the longest first data message. */
    static constexpr size_t dumpHeadBytes = 4096;

    /** How much of a file's end readDumpEnds needs: the end message. */
    static constexpr size_t dumpTailBytes = 32;

    /**
        Whether a stored file of fileSize bytes, whose first bytes are head and whose last bytes are
        tail, has the shape of one third-generation preset dump: a 0x77 header, then data messages
        as long as the first one (whose words hold the name), as many as the header's words take at
        the first one's count, then a 0x79 end that closes the file; each message read is whole, of
        the header's model, without a status byte inside and with its checksum right. The messages
        between the first data message and the end are not read, so a file damaged only there
        passes: whoever uses the file reads it whole (unpackWords). False for anything else, which
        is then read whole. Reads only within head and tail. Any thread.
    */
    static bool readDumpEnds (const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize,
                              juce::uint64 fileSize, DumpEnds& out);

protected:
    std::vector<uint8_t> image;
    uint8_t imageFormat = 0;
    std::vector<uint8_t> outputImage;
    uint8_t outputFormat = 0;
    uint32_t dumpWordCount = 0;
    uint32_t dumpLocation = 0;
    TranslationError error;
    uint32_t chunkCount = 0;

    void setError (uint32_t code, uint32_t stage) noexcept { error = { code, stage }; }

private:
    juce::String libraryRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslator)
};
