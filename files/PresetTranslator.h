#pragma once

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

    An instance translates preset files of the unit's other models and generations into the
    connected unit's form; so far it holds only what the singleton container and the device manager
    need: the library folder the translator writes its log into. The singleton container owns the
    program's one translator; message thread only.
*/
class PresetTranslator
{
public:
    /** A translator working below the given library root (Documents/Norvane/Ostra-Edit/, or empty when unknown). */
    explicit PresetTranslator (const juce::String& libraryRootToUse) : libraryRoot (libraryRootToUse) {}
    virtual ~PresetTranslator() = default;

    const juce::String& getLibraryRoot() const noexcept { return libraryRoot; }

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

private:
    juce::String libraryRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslator)
};
