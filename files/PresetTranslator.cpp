/*
 * Converts between a preset image and the plain body bytes it carries. An image is a header (data
 * version, marker, CRC, name, two lengths) followed by the body, either as it stands or
 * Huffman-coded. Reading checks the marker and the CRC before expandBody rebuilds the code tree
 * from the front of the bit stream and walks it once per byte. Writing counts the bytes, builds a
 * tree, emits it ahead of the codes and computes the CRC last. Both directions must agree on tree
 * layout and bit order, which is highest bit first.
 */
#include "files/PresetTranslator.h"

#include <algorithm>
#include <array>

namespace
{
    constexpr int bitsPerByte = 8;
    constexpr size_t numByteValues = 256;

    std::array<uint16_t, 256> makeCrcTable() noexcept
    {
        std::array<uint16_t, 256> table{};

        for (uint32_t i = 0; i < 256; ++i)
        {
            // Each entry is the CRC of one byte, processed top bit first with polynomial 0x1021.
            // For i = 1, seven shifts give 0x8000 and the eighth pushes that bit out, leaving
            // 0x1021.
            auto crc = (uint16_t) (i << 8);

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) != 0 ? (uint16_t) ((crc << 1) ^ 0x1021) : (uint16_t) (crc << 1);

            table[i] = crc;
        }

        return table;
    }

    void writeBit (std::vector<uint8_t>& out, size_t& bitPosition, int bit)
    {
        const auto byteIndex = bitPosition / bitsPerByte;

        // The position advances one bit at a time, so one new byte is enough. It starts as zero,
        // so a 0 bit only moves the position; bit 10 lands in byte 1 under mask 0x20.
        if (byteIndex >= out.size())
            out.push_back (0);

        if (bit != 0)
            out[byteIndex] = (uint8_t) (out[byteIndex] | (0x80u >> (bitPosition % bitsPerByte)));

        ++bitPosition;
    }

    void writeBits (std::vector<uint8_t>& out, size_t& bitPosition, uint32_t value, uint32_t count)
    {
        for (uint32_t i = count; i > 0; --i)
            writeBit (out, bitPosition, (int) ((value >> (i - 1)) & 1u));
    }

    /** The node at index, or nullptr for an index outside the pool. */
    const PresetTranslator::CodeTreeNode* nodeAt (const std::vector<PresetTranslator::CodeTreeNode>& nodes, int index) noexcept
    {
        return index >= 0 && (size_t) index < nodes.size() ? &nodes[(size_t) index] : nullptr;
    }

    // Reads one subtree in preorder: a 1 bit and eight value bits make a leaf, a 0 bit is followed
    // by the left and then the right subtree. On failure the pool stays half filled, and
    // readCodeTree clears it.
    bool readSubtree (PresetTranslator::BitCursor& cursor, std::vector<PresetTranslator::CodeTreeNode>& nodes, int& index, int depth)
    {
        // A valid tree over bytes is at most 256 levels deep and 511 nodes big.
        if ((int) nodes.size() >= PresetTranslator::maxCodeTreeNodes || depth > (int) numByteValues)
            return false;

        // The slot is taken before the children are read, so the root ends up at index 0, where
        // expandBody starts.
        index = (int) nodes.size();
        nodes.push_back ({});
        const auto kind = cursor.readBit();

        if (kind < 0)
            return false;

        if (kind == 1)
        {
            int32_t value = 0;

            for (int i = 0; i < bitsPerByte; ++i)
            {
                const auto bit = cursor.readBit();

                if (bit < 0)
                    return false;

                value = (value << 1) | bit;
            }

            nodes[(size_t) index].value = value;
            return true;
        }

        // Children are collected in locals and the node is looked up again afterwards, because the
        // recursion's push_back can move the pool and leave a reference dangling.
        int left = -1, right = -1;

        if (! readSubtree (cursor, nodes, left, depth + 1) || ! readSubtree (cursor, nodes, right, depth + 1))
            return false;

        nodes[(size_t) index].left = left;
        nodes[(size_t) index].right = right;
        return true;
    }
} // namespace

// Returns 0 or 1 and steps forward, or -1 at the end of the data, so callers must test for a
// negative result before using the bit.
int PresetTranslator::BitCursor::readBit() noexcept
{
    if (data == nullptr || byteIndex >= size)
        return -1;

    const auto bit = (data[byteIndex] >> (7 - bitIndex)) & 1;

    if (++bitIndex == bitsPerByte)
    {
        bitIndex = 0;
        ++byteIndex;
    }

    return bit;
}

uint16_t PresetTranslator::imageCrc (const uint8_t* image, size_t size) noexcept
{
    static const auto table = makeCrcTable();
    uint16_t crc = imageMarker;

    for (size_t i = 0; i < size; ++i)
    {
        // The CRC field counts as zero, so the result is the same before and after the CRC is
        // stored in the image.
        const auto byte = (i == (size_t) crcOffset || i == (size_t) crcOffset + 1) ? uint8_t (0) : image[i];
        crc = (uint16_t) (table[(size_t) (((crc >> 8) ^ byte) & 0xFF)] ^ (uint16_t) (crc << 8));
    }

    return crc;
}

// Little-endian: bytes 0x34 0x12 give 0x1234. A word outside the image reads as 0, which callers
// cannot tell from a stored 0.
uint16_t PresetTranslator::readWord (const uint8_t* image, size_t size, size_t offset) noexcept
{
    if (image == nullptr || offset + 2 > size)
        return 0;

    return (uint16_t) (image[offset] | (image[offset + 1] << 8));
}

void PresetTranslator::writeWord (std::vector<uint8_t>& image, size_t offset, uint16_t word)
{
    if (offset + 2 > image.size())
        return;

    image[offset] = (uint8_t) (word & 0xFF);
    image[offset + 1] = (uint8_t) (word >> 8);
}

//==============================================================================
bool PresetTranslator::readCodeTree (BitCursor& cursor, std::vector<CodeTreeNode>& nodes)
{
    nodes.clear();
    int root = -1;

    if (readSubtree (cursor, nodes, root, 0))
        return true;

    nodes.clear();
    return false;
}

// Builds a Huffman tree with the leaves first, in byte order, and the root as the last node,
// unlike a tree read back from a stream.
std::vector<PresetTranslator::CodeTreeNode> PresetTranslator::buildCodeTree (const uint8_t* body, size_t size)
{
    std::array<uint32_t, numByteValues> counts{};

    for (size_t i = 0; i < size; ++i)
        ++counts[body[i]];

    std::vector<CodeTreeNode> nodes;

    for (size_t value = 0; value < numByteValues; ++value)
        if (counts[value] > 0)
            nodes.push_back ({ -1, -1, counts[value], (int32_t) value });

    // An empty body still gets one leaf, so there is a root to write and the reader finds a valid
    // tree.
    if (nodes.empty())
        nodes.push_back ({ -1, -1, 0, 0 });

    if (nodes.size() < 2)
        return nodes;

    // Joins the two lightest nodes until one is left. Counts A=5, B=2, C=1 first join C and B
    // (weight 3), then that node and A, giving the codes C=00, B=01, A=1.
    for (;;)
    {
        int lightest = -1, second = -1;

        for (int i = 0; i < (int) nodes.size(); ++i)
        {
            const auto weight = nodes[(size_t) i].weight;

            if (weight < 1)
                continue;

            if (lightest < 0)
            {
                lightest = i;
            }
            else if (weight <= nodes[(size_t) lightest].weight)
            {
                second = lightest;
                lightest = i;
            }
            else if (second < 0 || weight <= nodes[(size_t) second].weight)
            {
                second = i;
            }
        }

        if (second < 0)
            break;

        CodeTreeNode inner{ lightest, second, nodes[(size_t) lightest].weight + nodes[(size_t) second].weight, -1 };
        // Zero weight marks a node that already has a parent; the search above skips it.
        nodes[(size_t) lightest].weight = 0;
        nodes[(size_t) second].weight = 0;
        nodes.push_back (inner);
    }

    return nodes;
}

// Emits the layout readSubtree expects and fills the code table on the way: going left appends a 0
// to the code, going right a 1. The left side recurses while the right side continues in the loop.
void PresetTranslator::writeCodeTree (const std::vector<CodeTreeNode>& nodes, int node, CodeTableEntry* table,
                                      std::vector<uint8_t>& out, size_t& bitPosition, uint32_t code, uint32_t length)
{
    for (const auto* current = nodeAt (nodes, node); current != nullptr; current = nodeAt (nodes, node))
    {
        if (current->value >= 0)
        {
            writeBit (out, bitPosition, 1);
            writeBits (out, bitPosition, (uint32_t) current->value, bitsPerByte);
            auto& entry = table[(size_t) current->value & 0xFF];
            entry.byteValue = (uint32_t) current->value;
            entry.code = code;
            entry.codeLength = length;
            return;
        }

        writeBit (out, bitPosition, 0);
        writeCodeTree (nodes, current->left, table, out, bitPosition, code * 2, length + 1);
        node = current->right;
        code = code * 2 + 1;
        length = length + 1;
    }
}

std::vector<uint8_t> PresetTranslator::compressBody (const uint8_t* body, size_t size)
{
    const auto nodes = buildCodeTree (body, size);
    std::array<CodeTableEntry, numByteValues> table{};

    for (size_t i = 0; i < size; ++i)
        ++table[body[i]].count;

    std::vector<uint8_t> out;
    size_t bitPosition = 0;
    // A lone leaf has no branches and would get a zero-length code, so it starts at length 1 and
    // every byte costs one bit.
    const bool loneLeaf = nodes.size() == 1;
    writeCodeTree (nodes, (int) nodes.size() - 1, table.data(), out, bitPosition, 0, loneLeaf ? 1u : 0u);

    for (size_t i = 0; i < size; ++i)
    {
        const auto& entry = table[body[i]];
        writeBits (out, bitPosition, entry.code, entry.codeLength);
    }

    return out;
}

// Decodes exactly bodyLength bytes. The count has to come from outside, since the padding bits in
// the last byte look like codes. If the data runs out first, body is emptied and the result is
// false.
bool PresetTranslator::expandBody (const uint8_t* compressed, size_t compressedSize, size_t bodyLength, std::vector<uint8_t>& body)
{
    body.clear();
    BitCursor cursor{ compressed, compressedSize, 0, 0 };
    std::vector<CodeTreeNode> nodes;

    if (compressed == nullptr || ! readCodeTree (cursor, nodes))
        return false;

    body.reserve (bodyLength);

    while (body.size() < bodyLength)
    {
        const auto* node = nodeAt (nodes, 0);

        if (node->value >= 0)
        {
            // A lone leaf stands for its byte; the encoder still spends one bit on each.
            if (cursor.readBit() < 0)
                break;
        }

        while (node != nullptr && node->value < 0)
        {
            const auto bit = cursor.readBit();
            node = bit < 0 ? nullptr : nodeAt (nodes, bit == 0 ? node->left : node->right);
        }

        if (node == nullptr)
            break;

        body.push_back ((uint8_t) node->value);
    }

    if (body.size() == bodyLength)
        return true;

    body.clear();
    return false;
}

//==============================================================================
bool PresetTranslator::readImageBody (const uint8_t* image, size_t imageSize, std::vector<uint8_t>& body)
{
    body.clear();

    if (image == nullptr || imageSize < (size_t) bodyOffset || readWord (image, imageSize, markerOffset) != imageMarker)
        return false;

    // The CRC covers the whole image, including the space after the body, so imageSize must be the
    // size it was written with.
    if (readWord (image, imageSize, crcOffset) != imageCrc (image, imageSize))
        return false;

    const auto bodyLength = (size_t) readWord (image, imageSize, bodyLengthOffset);
    const auto compressedLength = (size_t) readWord (image, imageSize, compressedLengthOffset);
    const auto room = imageSize - (size_t) bodyOffset;

    // Zero can mark a plain body because a compressed one is never empty: its tree alone takes at
    // least nine bits.
    if (compressedLength == 0)
    {
        // A plain body: the unit accepts images it stored without compression as they stand.
        if (bodyLength > room)
            return false;

        body.assign (image + bodyOffset, image + bodyOffset + bodyLength);
        return true;
    }

    if (compressedLength > room)
        return false;

    return expandBody (image + bodyOffset, compressedLength, bodyLength, body);
}

bool PresetTranslator::writeImage (uint16_t dataVersion, const uint8_t* name32, const std::vector<uint8_t>& body,
                                   bool compressed, size_t imageSize, std::vector<uint8_t>& image)
{
    image.assign (imageSize, 0);

    // Both lengths are stored as 16-bit words, hence the 0xFFFF limit. On failure image is left
    // zero-filled at imageSize.
    if (imageSize < (size_t) bodyOffset || body.size() > 0xFFFF)
        return false;

    const auto stored = compressed ? compressBody (body.data(), body.size()) : body;

    if (stored.size() > imageSize - (size_t) bodyOffset || stored.size() > 0xFFFF)
        return false;

    writeWord (image, dataVersionOffset, dataVersion);
    writeWord (image, markerOffset, imageMarker);

    // Exactly nameBytes bytes are copied, whatever they hold, so name32 must point to that many;
    // null leaves the name zeroed.
    if (name32 != nullptr)
        std::copy (name32, name32 + nameBytes, image.begin() + nameOffset);

    writeWord (image, bodyLengthOffset, (uint16_t) body.size());
    writeWord (image, compressedLengthOffset, compressed ? (uint16_t) stored.size() : uint16_t (0));
    std::copy (stored.begin(), stored.end(), image.begin() + bodyOffset);
    // Must come after every other field and the body, since the CRC covers them.
    writeWord (image, crcOffset, imageCrc (image.data(), image.size()));
    return true;
}

// Takes bytes up to the first zero, at most nameBytes - 1, one character each. The CRC is not
// checked, and "EMPTY" stands both for a blank name and for an image without the marker.
juce::String PresetTranslator::readImageName (const uint8_t* image, size_t size)
{
    juce::String name;

    if (image != nullptr && size >= (size_t) (nameOffset + nameBytes) && readWord (image, size, markerOffset) == imageMarker)
        for (int i = 0; i < nameBytes - 1 && image[nameOffset + i] != 0; ++i)
            name += (juce::juce_wchar) image[nameOffset + i];

    name = name.trim();
    return name.isEmpty() ? juce::String ("EMPTY") : name;
}
