/*
 * Parses the little-endian body of a preset image into structs and writes such structs back as
 * bytes. Reading goes from readImage, which has the base class check and expand the body, to
 * readBody, which walks the grid and then the block records. Writing runs the other way: writeBody
 * lays the body out, and the base class adds header, compression and CRC. The per-model size
 * functions drive both directions and return 0 for a model they do not know, which the callers
 * treat as a refusal. No state is kept between calls.
 */
#include "files/PresetTranslatorCorva.h"

#include <algorithm>
#include <iterator>

namespace
{
    // Counted in 16-bit words, so byte offsets need it doubled: with no values it is 1 + 20 + 2 =
    // 23 words, or 46 bytes.
    constexpr size_t recordWords (size_t channels, size_t parameters) noexcept
    {
        return 1 + PresetTranslatorCorva::blockRecordHeaderWords + 2 + channels * parameters;
    }

    void appendWord (std::vector<uint8_t>& out, uint16_t word)
    {
        out.push_back ((uint8_t) (word & 0xFF));
        out.push_back ((uint8_t) (word >> 8));
    }
} // namespace

//==============================================================================
int PresetTranslatorCorva::getImageSize (int model) noexcept
{
    switch (model)
    {
        case 16:
            return 32768;
        case 17:
        case 18:
            return 16384;
        case 20:
        case 21:
            return 8192;
        default:
            return 0;
    }
}

// Limits the body before compression, so it may exceed the image size: model 18 allows 32768 bytes
// of body in a 16384-byte image.
int PresetTranslatorCorva::getWorkingSize (int model) noexcept
{
    switch (model)
    {
        case 16:
            return 65536;
        case 17:
            return 16384;
        case 18:
            return 32768;
        case 20:
        case 21:
            return 8192;
        default:
            return 0;
    }
}

// The 0 for models 20 and 21 makes readBody, and with it readImage, refuse them although they have
// an image size.
int PresetTranslatorCorva::getNumGridCells (int model) noexcept
{
    switch (model)
    {
        case 16:
        case 18:
            return 84;
        case 17:
            return 48;
        default:
            return 0;
    }
}

bool PresetTranslatorCorva::readBody (const uint8_t* body, size_t size, int model, ImageBody& out)
{
    // Cells and records are appended below, so old content must go first. A failure further down
    // leaves out partly filled.
    out = {};
    const auto numCells = (size_t) getNumGridCells (model);
    const auto gridStart = (size_t) 4 + (size_t) bodyBlockBytes;

    // The grid starts at byte 260, so 84 cells need at least 596 bytes and 48 cells need 452.
    if (body == nullptr || numCells == 0 || size < gridStart + 4 * numCells)
        return false;

    out.leadingValue = (uint32_t) body[0] | ((uint32_t) body[1] << 8) | ((uint32_t) body[2] << 16) | ((uint32_t) body[3] << 24);
    std::copy (body + 4, body + gridStart, out.block.begin());

    size_t position = gridStart;

    for (size_t i = 0; i < numCells; ++i, position += 4)
        out.cells.push_back ({ readWord (body, size, position), readWord (body, size, position + 2) });

    // Records until a block id of 0; a body that simply ends after its last record is taken too.
    while (position + 2 <= size)
    {
        const auto blockId = readWord (body, size, position);

        if (blockId == 0)
            return true;

        const auto headerEnd = position + 2 * (size_t) recordWords (0, 0);

        // readWord gives 0 beyond the end, so without this test a cut-off record would pass as one
        // with zero counts.
        if (headerEnd > size)
            return false;

        BlockRecord record;
        record.blockId = blockId;

        for (int i = 0; i < blockRecordHeaderWords; ++i)
            record.header[(size_t) i] = readWord (body, size, position + 2 + 2 * (size_t) i);

        record.numParameters = readWord (body, size, position + 2 + 2 * (size_t) blockRecordHeaderWords);
        record.numChannels = readWord (body, size, position + 4 + 2 * (size_t) blockRecordHeaderWords);

        // Both counts come from the data; bounding them and checking the size below come before
        // the allocation.
        if (record.numParameters > maxParametersPerRecord || record.numChannels > maxChannelsPerRecord)
            return false;

        const auto numValues = (size_t) record.numParameters * record.numChannels;

        if (headerEnd + 2 * numValues > size)
            return false;

        record.values.resize (numValues);

        for (size_t i = 0; i < numValues; ++i)
            record.values[i] = readWord (body, size, headerEnd + 2 * i);

        out.records.push_back (std::move (record));
        // A record of 2 channels with 10 parameters takes 46 + 40 = 86 bytes. numValues is used
        // because record has been moved from.
        position = headerEnd + 2 * numValues;
    }

    return true;
}

std::vector<uint8_t> PresetTranslatorCorva::writeBody (const ImageBody& body)
{
    std::vector<uint8_t> out;
    appendWord (out, (uint16_t) (body.leadingValue & 0xFFFF));
    appendWord (out, (uint16_t) (body.leadingValue >> 16));
    out.insert (out.end(), body.block.begin(), body.block.end());

    for (const auto& cell : body.cells)
    {
        appendWord (out, cell.blockId);
        appendWord (out, cell.inputMask);
    }

    for (const auto& record : body.records)
    {
        appendWord (out, record.blockId);

        for (const auto word : record.header)
            appendWord (out, word);

        appendWord (out, record.numParameters);
        appendWord (out, record.numChannels);

        // The written counts decide the length, not the vector: missing values become 0 and
        // surplus ones are dropped, so a reader finds the next record where it expects it.
        const auto numValues = (size_t) record.numParameters * record.numChannels;

        for (size_t i = 0; i < numValues; ++i)
            appendWord (out, i < record.values.size() ? record.values[i] : uint16_t (0));
    }

    // Written even if the body that was read ended without it; such a body grows by two bytes.
    appendWord (out, 0);
    return out;
}

std::optional<PresetTranslatorCorva::Image> PresetTranslatorCorva::readImage (const uint8_t* image, size_t size, int model)
{
    const auto imageSize = (size_t) getImageSize (model);

    // A longer buffer is accepted, but the CRC and all reads cover just the model's image size.
    if (image == nullptr || imageSize == 0 || size < imageSize)
        return std::nullopt;

    std::vector<uint8_t> bodyBytes;

    if (! readImageBody (image, imageSize, bodyBytes))
        return std::nullopt;

    Image result;
    result.dataVersion = readWord (image, imageSize, dataVersionOffset);
    std::copy (image + nameOffset, image + nameOffset + nameBytes, result.name.begin());

    if (! readBody (bodyBytes.data(), bodyBytes.size(), model, result.body))
        return std::nullopt;

    return result;
}

std::vector<uint8_t> PresetTranslatorCorva::writeImage (const Image& image, int model, bool compressed)
{
    const auto imageSize = (size_t) getImageSize (model);
    const auto body = writeBody (image.body);
    std::vector<uint8_t> out;

    // Two limits apply: the plain body against the working size, then the stored form against the
    // room after byte 76. For model 16 that room is 32692 bytes, so a larger body fits only when
    // compressed. The base class must be named because this overload hides its writeImage.
    if (imageSize == 0 || body.size() > (size_t) getWorkingSize (model) || ! PresetTranslator::writeImage (image.dataVersion, image.name.data(), body, compressed, imageSize, out))
        return {};

    return out;
}

bool PresetTranslatorCorva::isBlankImage (const uint8_t* image, size_t size) noexcept
{
    // The size test matters because all_of is true for an empty range.
    return image != nullptr && size > 0 && std::all_of (image, image + size, [] (uint8_t byte) { return byte == 0xFF; });
}
