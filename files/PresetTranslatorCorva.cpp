#include "files/PresetTranslatorCorva.h"

#include <algorithm>
#include <iterator>

namespace
{
    struct VersionRow
    {
        uint16_t firmware;
        uint16_t tableVersion;
    };

    constexpr uint16_t fw (int major, int minor) noexcept
    {
        return (uint16_t) (major * 256 + minor);
    }

    constexpr VersionRow varnexTrioVersions[] = {
        { fw (1, 2), 256 }, { fw (1, 17), 257 }, { fw (2, 0), 259 }, { fw (2, 4), 260 }, { fw (2, 5), 261 }, { fw (3, 1), 262 }, { fw (3, 2), 263 }, { fw (5, 2), 265 }, { fw (6, 1), 266 }, { fw (9, 0), 267 }, { fw (11, 1), 271 }, { fw (12, 2), 275 }, { fw (12, 8), 278 }, { fw (13, 1), 279 }, { fw (14, 0), 280 }, { fw (15, 0), 281 }, { fw (16, 0), 290 }, { fw (16, 1), 291 }, { fw (16, 2), 292 }, { fw (16, 3), 293 }, { fw (16, 5), 294 }, { fw (17, 0), 295 }, { fw (17, 1), 296 }, { fw (17, 2), 297 }, { fw (20, 0), 298 }, { fw (20, 1), 300 }, { fw (20, 2), 301 }, { fw (20, 4), 302 }, { fw (21, 0), 307 }, { fw (21, 2), 308 }, { fw (23, 0), 312 }, { fw (23, 5), 313 }, { fw (25, 0), 314 }, { fw (26, 0), 315 }, { fw (27, 1), 316 }, { fw (27, 2), 317 }, { fw (27, 4), 318 }, { fw (28, 3), 319 }, { fw (29, 2), 320 }, { fw (31, 0), 322 }, { fw (31, 3), 323 }, { fw (31, 4), 324 }, { fw (32, 4), 326 }
    };

    constexpr VersionRow pellVersions[] = {
        { fw (1, 0), 256 }, { fw (1, 2), 257 }, { fw (1, 4), 258 }, { fw (1, 6), 259 }, { fw (3, 2), 261 }, { fw (4, 0), 262 }, { fw (4, 1), 268 }, { fw (5, 0), 270 }, { fw (6, 0), 274 }, { fw (8, 0), 279 }, { fw (9, 0), 315 }, { fw (9, 1), 316 }, { fw (9, 2), 318 }, { fw (11, 1), 320 }, { fw (12, 0), 323 }, { fw (13, 0), 326 }
    };

    constexpr VersionRow ostraVersions[] = {
        { fw (1, 0), 267 }, { fw (2, 0), 296 }, { fw (2, 1), 297 }, { fw (2, 3), 298 }, { fw (3, 0), 302 }, { fw (4, 0), 307 }, { fw (4, 1), 308 }, { fw (6, 0), 313 }, { fw (6, 1), 314 }, { fw (8, 0), 315 }, { fw (8, 1), 316 }, { fw (8, 2), 318 }, { fw (9, 0), 319 }, { fw (10, 1), 320 }, { fw (11, 0), 324 }, { fw (12, 0), 326 }
    };

    constexpr VersionRow secondFamilyVersions[] = { { fw (1, 0), 259 }, { fw (1, 3), 260 } };

    /** Rows of corresponding versions: the 0x10, 0x11, 0x12 and second-family columns. */
    constexpr uint16_t correspondence[][4] = {
        { 275, 257, 259, 257 }, { 276, 257, 259, 257 }, { 277, 257, 259, 257 }, { 278, 258, 259, 257 }, { 279, 258, 259, 257 }, { 280, 259, 259, 257 }, { 281, 266, 259, 257 }, { 290, 266, 259, 257 }, { 291, 268, 259, 257 }, { 292, 266, 259, 257 }, { 293, 262, 259, 257 }, { 294, 267, 267, 257 }, { 295, 267, 267, 257 }, { 296, 269, 296, 257 }, { 297, 269, 297, 257 }, { 297, 269, 298, 257 }, { 297, 270, 298, 257 }, { 299, 270, 299, 257 }, { 300, 271, 299, 257 }, { 301, 271, 300, 257 }, { 302, 271, 302, 257 }, { 303, 273, 304, 257 }, { 304, 273, 304, 257 }, { 305, 273, 305, 257 }, { 306, 273, 306, 257 }, { 307, 274, 307, 257 }, { 308, 274, 308, 257 }, { 309, 274, 308, 257 }, { 311, 274, 313, 257 }, { 312, 274, 313, 257 }, { 313, 278, 313, 257 }, { 314, 279, 314, 257 }, { 315, 315, 315, 257 }, { 316, 316, 316, 257 }, { 317, 317, 317, 257 }, { 318, 318, 318, 260 }, { 319, 319, 319, 260 }, { 320, 320, 320, 260 }, { 321, 321, 321, 260 }, { 322, 322, 322, 260 }, { 323, 323, 323, 260 }, { 323, 323, 324, 260 }, { 324, 323, 325, 260 }, { 326, 326, 326, 260 }
    };

    struct VersionTable
    {
        const VersionRow* rows = nullptr;
        size_t count = 0;
    };

    template <size_t N>
    constexpr VersionTable tableOf (const VersionRow (&rows)[N]) noexcept
    {
        return { rows, N };
    }

    VersionTable versionTableOf (int model) noexcept
    {
        switch (model)
        {
            case 0x10:
                return tableOf (varnexTrioVersions);
            case 0x11:
                return tableOf (pellVersions);
            case 0x12:
                return tableOf (ostraVersions);
            case 0x14:
                return tableOf (secondFamilyVersions);
            default:
                return {};
        }
    }

    int correspondenceColumn (int model) noexcept
    {
        switch (model)
        {
            case 0x10:
                return 0;
            case 0x11:
                return 1;
            case 0x12:
                return 2;
            case 0x14:
            case 0x15:
                return 3;
            default:
                return -1;
        }
    }

    uint16_t newestVersion (int model) noexcept
    {
        switch (model)
        {
            case 0x10:
            case 0x11:
                return 326;
            case 0x12:
                return 325;
            default:
                return 0;
        }
    }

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
    out = {};
    const auto numCells = (size_t) getNumGridCells (model);
    const auto gridStart = (size_t) 4 + (size_t) bodyBlockBytes;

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

        if (headerEnd > size)
            return false;

        BlockRecord record;
        record.blockId = blockId;

        for (int i = 0; i < blockRecordHeaderWords; ++i)
            record.header[(size_t) i] = readWord (body, size, position + 2 + 2 * (size_t) i);

        record.numParameters = readWord (body, size, position + 2 + 2 * (size_t) blockRecordHeaderWords);
        record.numChannels = readWord (body, size, position + 4 + 2 * (size_t) blockRecordHeaderWords);

        if (record.numParameters > maxParametersPerRecord || record.numChannels > maxChannelsPerRecord)
            return false;

        const auto numValues = (size_t) record.numParameters * record.numChannels;

        if (headerEnd + 2 * numValues > size)
            return false;

        record.values.resize (numValues);

        for (size_t i = 0; i < numValues; ++i)
            record.values[i] = readWord (body, size, headerEnd + 2 * i);

        out.records.push_back (std::move (record));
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

        const auto numValues = (size_t) record.numParameters * record.numChannels;

        for (size_t i = 0; i < numValues; ++i)
            appendWord (out, i < record.values.size() ? record.values[i] : uint16_t (0));
    }

    appendWord (out, 0);
    return out;
}

std::optional<PresetTranslatorCorva::Image> PresetTranslatorCorva::readImage (const uint8_t* image, size_t size, int model)
{
    const auto imageSize = (size_t) getImageSize (model);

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

    if (imageSize == 0 || body.size() > (size_t) getWorkingSize (model) || ! PresetTranslator::writeImage (image.dataVersion, image.name.data(), body, compressed, imageSize, out))
        return {};

    return out;
}

bool PresetTranslatorCorva::isBlankImage (const uint8_t* image, size_t size) noexcept
{
    return image != nullptr && size > 0 && std::all_of (image, image + size, [] (uint8_t byte) { return byte == 0xFF; });
}

//==============================================================================
uint16_t PresetTranslatorCorva::getFirmwareNumber (uint32_t major, uint32_t minor) noexcept
{
    return (uint16_t) (((major & ~0x40u) & 0xFFu) * 256u + (minor & 0xFFu));
}

uint16_t PresetTranslatorCorva::getTableVersion (const FirmwareVersionRecord& record) noexcept
{
    const auto model = (int) record.model;
    const auto number = getFirmwareNumber (record.major, record.minor);

    if (model == 0x15)
        return number < fw (1, 0) ? 0 : (number == fw (1, 0) ? 259 : 307);

    const auto table = versionTableOf (model);

    if (table.rows == nullptr || number < table.rows[0].firmware)
        return 0;

    // A later Ostra firmware than 12.00 carries 325, the newest version its translations target.
    if (model == 0x12 && number > fw (12, 0))
        return 325;

    uint16_t version = 0;

    for (size_t i = 0; i < table.count && table.rows[i].firmware <= number; ++i)
        version = table.rows[i].tableVersion;

    return version;
}

void PresetTranslatorCorva::getFirmwareForTableVersion (int model, uint16_t tableVersion, FirmwareVersionRecord& record) noexcept
{
    record.model = (uint8_t) model;

    if (model != 0x10 && model != 0x11 && model != 0x12)
        return;

    const auto table = versionTableOf (model);

    if (model == 0x12 && tableVersion < 267)
        return;

    // The row of that version, else the last row below it; the first row below the table, the last above it.
    const VersionRow* chosen = &table.rows[0];

    for (size_t i = 0; i < table.count; ++i)
        if (table.rows[i].tableVersion <= tableVersion)
            chosen = &table.rows[i];

    record.major = (uint32_t) (chosen->firmware >> 8);
    record.minor = (uint32_t) (chosen->firmware & 0xFF);
}

uint16_t PresetTranslatorCorva::correspondingTableVersion (int destinationModel, int sourceModel, uint16_t sourceTableVersion) noexcept
{
    const auto sourceColumn = correspondenceColumn (sourceModel);
    const auto destinationColumn = correspondenceColumn (destinationModel);

    if (sourceColumn < 0 || destinationColumn < 0)
        return newestVersion (destinationModel);

    bool found = false;
    uint16_t result = 0;

    for (const auto& row : correspondence)
    {
        if (row[sourceColumn] <= sourceTableVersion)
        {
            result = found ? std::max (result, row[destinationColumn]) : row[destinationColumn];
            found = true;
        }
    }

    return found ? result : newestVersion (destinationModel);
}
