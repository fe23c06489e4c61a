/*
 * Carries a preset image to another model in one pass, driven by translateImage, which convert
 * calls for models 16 to 18. The grid comes first: the cells go through ImageTranslation, which
 * drops what the target cannot hold, counts parameter space and fills translatedGrid. The records
 * follow, because translateRecord looks in the finished grid to decide which ones to keep. The
 * result reaches outputImage and outputFormat once writeImage has accepted it. getGridCells and
 * initTemplate work on the loaded image alone and take no part in that sequence.
 */
#include "files/PresetTranslatorCorva.h"

#include "core/BlockIdFunctions.h"
#include "core/IdNameTables.h"

#include <algorithm>

// Translating a whole preset image between the Varnex Trio, the Pell and the Ostra: its grid fitted
// to the destination's, the blocks it cannot hold removed and logged, every kept block's
// parameters carried over, and the body compressed under a new CRC.

namespace
{
    constexpr int recordHeaderWords = 23; // block id, 20 header words, N, C
    // Records of block ids 0 to 36 are carried over without looking for the block in the grid.
    constexpr int blockIdsAlwaysKept = 37;
    constexpr uint16_t firstShunt = 1024;
    constexpr int numShunts = 64;
    constexpr int controllersBlock = 2;
    constexpr int firstModifierBlock = 3;
    constexpr int numModifiers = 32;
    constexpr int presetPxBlock = 200;
    constexpr int performanceBlock = 201;

    bool isShunt (int blockId) noexcept
    {
        // Clearing the low six bits leaves 1024 for ids 1024 to 1087, which are exactly the
        // numShunts ids that shuntFor hands out.
        return (blockId & 0xFFC0) == firstShunt;
    }

    int baseWords (int model) noexcept
    {
        switch (model)
        {
            case 16: case 18: return 1103;
            case 17: return 1031;
            case 20: case 21: return 943;
            default: return 935;
        }
    }

    /** The words a block costs in a model's parameter space: its channels times its parameters, and its record's header. */
    int blockCost (int model, int blockId) noexcept
    {
        // Empty cells and shunts take no parameter space. For the rest, a block with 2 channels of
        // 50 parameters costs 2 * 50 + 23 = 123 words.
        if (blockId == 0 || isShunt (blockId))
            return 0;

        const auto channels = PresetTranslatorCorva::getEffectTypeInfo (model, blockId);
        const auto parameters = PresetTranslatorCorva::getParameterCount (model, blockId);
        return channels * parameters + recordHeaderWords;
    }

    juce::String nameOf (const uint8_t* bytes, size_t count)
    {
        juce::String name;

        // Stops at the first zero byte or at count, so a name that fills its whole field needs no
        // terminator.
        for (size_t i = 0; i < count && bytes[i] != 0; ++i)
            name += (juce::juce_wchar) bytes[i];

        return name.trim();
    }
} // namespace

//==============================================================================
int PresetTranslatorCorva::getParameterSpace (int model) noexcept
{
    // Halved to turn bytes into 16-bit words, the unit in which blockCost and the fixed space are
    // counted.
    return getWorkingSize (model) / 2;
}

// The space taken before any grid block is placed: the model's base, the controllers, 32 modifiers
// of equal size and blocks 200 and 201. translateImage starts its running total here, so these
// must not be charged again by blockCost.
int PresetTranslatorCorva::getFixedParameterSpace (int model) noexcept
{
    const auto words = [model] (int blockId) { return getEffectTypeInfo (model, blockId) * getParameterCount (model, blockId); };
    return baseWords (model) + words (controllersBlock) + numModifiers * words (firstModifierBlock) + words (presetPxBlock) + words (performanceBlock);
}

bool PresetTranslatorCorva::isTypeAllowed (int model, int effectType) noexcept
{
    switch (model)
    {
        case 16:
            return effectType != 27 && effectType != 60;

        case 17:
            // Model 17 refuses these four types and then, through the fallthrough, everything
            // model 18 refuses as well.
            if (effectType == 34 || effectType == 43 || effectType == 44 || effectType == 48)
                return false;

            [[fallthrough]];

        case 18:
            switch (effectType)
            {
                case 5: case 27: case 32: case 45: case 49: case 51: case 52: case 55: return false;
                default: return true;
            }

        default:
            return true;
    }
}

bool PresetTranslatorCorva::blockFits (int model, int blockId) noexcept
{
    if (blockId == 0)
        return true;

    const auto type = getModelEffectType (model, blockId);

    // A negative type means the model itself is unknown; an id missing from the table arrives here
    // as type 0 instead.
    if (type < 0 || ! isTypeAllowed (model, type))
        return false;

    // The ids of one type are taken to run on from its first block. With a first id of 106 and 2
    // instances, 106 and 107 fit while 108 gives a difference of 2 and does not.
    const auto base = getFirstBlockOfType (model, type);

    // An id the model's table does not hold reads as type 0, whose one instance is block 0.
    return base >= 0 && blockId - base >= 0 && blockId - base < getInstanceCount (model, type);
}

//==============================================================================
/** The working state of one translateImage call. */
struct PresetTranslatorCorva::ImageTranslation
{
    PresetTranslatorCorva& translator;
    int source, target;
    uint16_t sourceVersion, targetVersion;
    // Refers to the translator's translatedGrid, which grows while cells are fitted. shuntFor and
    // translateRecord read it, so its state at the time of a call matters.
    std::vector<GridCell>& grid;
    bool limited = false;
    // Words taken so far and the words available. fitCell looks at them only when limited is set,
    // while the second pass of narrow always does.
    int used = 0, limit = 0;

    void logRemoval (int blockId, bool forSpace)
    {
        juce::String name;
        getBlockIdName ((uint32_t) blockId, name);
        translator.writeLogLine ("- Removing " + name + (forSpace ? ": effect exceeds parameter space." : ": not compatible with device."));
    }

    // Turns the cell into a shunt with the lowest id not yet in the grid, leaving its other data
    // alone. The result has to be pushed before the next call, or the same id would be given out
    // twice. Once all 64 ids are in use the cell becomes empty.
    GridCell shuntFor (GridCell cell) const
    {
        cell.blockId = 0;

        for (int i = 0; i < numShunts; ++i)
        {
            const auto id = (uint16_t) (firstShunt + i);

            if (std::none_of (grid.begin(), grid.end(), [id] (const GridCell& c) { return c.blockId == id; }))
            {
                cell.blockId = id;
                break;
            }
        }

        return cell;
    }

    /** One cell through the block test, the parameter space (when limited) and the shunt numbering. */
    GridCell fitCell (GridCell cell)
    {
        if (cell.blockId == 0)
            return cell;

        if (! blockFits (target, cell.blockId))
        {
            logRemoval (cell.blockId, false);
            return shuntFor (cell);
        }

        // Existing shunts are numbered afresh too, so they cannot collide with those put in place
        // of removed blocks. A source shunt 1030 becomes 1024 if it is the first one met.
        if (isShunt (cell.blockId))
            return shuntFor (cell);

        if (limited)
        {
            const auto cost = blockCost (target, cell.blockId);

            // A block that would fill the space exactly is refused: with 900 words used and a
            // limit of 1000, a cost of 99 passes and 100 does not. Earlier cells therefore have
            // first claim on the space.
            if (used + cost >= limit)
            {
                logRemoval (cell.blockId, true);
                return shuntFor (cell);
            }

            used += cost;
        }

        return cell;
    }

    /** 48 cells of the 12-by-4 grid laid into rows 0-3 of columns 0-11 of the 14-by-6 grid. */
    void widen (const std::vector<GridCell>& cells)
    {
        size_t next = 0;

        for (int column = 0; column < 14; ++column)
        {
            for (int row = 0; row < 6; ++row)
            {
                GridCell cell;

                // Cells run down the columns, and next advances only inside the narrow part.
                // Source cell 5, column 1 row 1 of four rows, thus lands at index 1 * 6 + 1 = 7.
                // Other positions stay empty.
                if (row < 4 && column < 12 && next < cells.size())
                    cell = cells[next++];

                grid.push_back (fitCell (cell));
            }
        }
    }

    /** The 84 cells into the 48 of the Pell: the 12-by-4 part in place, then the rest where room is left. */
    void narrow (const std::vector<GridCell>& cells)
    {
        // Splits an index into row (index % 6) and column (index / 6). Index 7 is row 1 of column
        // 1 and inside; index 4 is row 4 and index 72 is column 12, both outside.
        const auto inNarrowPart = [] (size_t index) { return (index % 6) < 4 && (index / 6) < 12; };

        // The first pass must finish before the second, so that blocks already in the narrow part
        // keep their places and are charged first.
        for (size_t i = 0; i < cells.size(); ++i)
            if (inNarrowPart (i))
                grid.push_back (fitCell (cells[i]));

        for (size_t i = 0; i < cells.size(); ++i)
        {
            if (inNarrowPart (i))
                continue;

            const auto blockId = cells[i].blockId;
            const auto cost = blockCost (target, blockId);

            // The tests of fitCell are repeated here because a refused block from outside the
            // narrow part is left out altogether; it has no cell in which a shunt would have to
            // stand.
            if (blockId != 0 && ! blockFits (target, blockId))
            {
                logRemoval (blockId, false);
                continue;
            }

            if (blockId != 0 && isShunt (blockId))
                continue;

            if (blockId != 0 && used + cost >= limit)
            {
                logRemoval (blockId, true);
                continue;
            }

            // The first empty cell in column order takes the block, so it loses its old position.
            // With no empty cell left the block is dropped and no space is charged.
            const auto free = std::find_if (grid.begin(), grid.end(), [] (const GridCell& c) { return c.blockId == 0; });

            if (free == grid.end())
                continue;

            *free = { blockId, 0 };
            used += cost;
        }
    }

    /** A record of the source body, renumbered for the target; false when the target does not keep it. */
    bool translateRecord (const BlockRecord& record, BlockRecord& out) const
    {
        const int blockId = record.blockId;
        // Blocks 199, 200 and 201 depend on what the target supports; any other id from 37 up must
        // still be in the translated grid. This must run after the grid is complete.
        const bool kept = blockId < blockIdsAlwaysKept
                       || ((blockId == 199 || blockId == presetPxBlock || blockId == performanceBlock) && blockFits (target, blockId))
                       || std::any_of (grid.begin(), grid.end(), [blockId] (const GridCell& c) { return c.blockId == blockId; });

        if (! kept)
            return false;

        const auto type = (int) effectTypeOfBlockId ((uint32_t) blockId);
        int count = 0;

        // The new count reaches up to the highest id that any source parameter maps to. If ids 0,
        // 1 and 2 map to 0, 4 and -1, the count is 5; an unmapped id gives -1 + 1 = 0 and adds
        // nothing.
        for (int i = 0; i < record.numParameters; ++i)
            count = juce::jmax (count, mapParameterId (target, source, targetVersion, sourceVersion, type, i) + 1);

        out.blockId = record.blockId;
        out.header = record.header;
        out.numParameters = (uint16_t) count;
        out.numChannels = record.numChannels;
        // Starts at zero, so target parameters that no source value reaches hold 0.
        out.values.assign ((size_t) count * record.numChannels, 0);

        // Values lie channel after channel, with a different stride on each side: with 10 source
        // and 12 target parameters, channel 1 is read from index 10 and written from index 12. A
        // count of 0 leaves the record without values.
        for (int channel = 0; channel < record.numChannels && count > 0; ++channel)
            translateParameter (target, source, targetVersion, sourceVersion, blockId, record.numParameters,
                                record.values.data() + (size_t) channel * record.numParameters,
                                out.values.data() + (size_t) channel * (size_t) count, count, &grid);

        return true;
    }
};

//==============================================================================
bool PresetTranslatorCorva::translateImage (int sourceModel, int targetModel)
{
    translatedGrid.clear();

    // The same model needs no translation: the image is copied unchanged and translatedGrid stays
    // empty.
    if (sourceModel == targetModel)
    {
        outputImage = image;
        outputFormat = (uint8_t) sourceModel;
        return true;
    }

    if (getNumGridCells (sourceModel) == 0 || sourceModel == 20 || targetModel < 16 || targetModel > 18)
        return (setError (4, 4), false);

    const auto sourceSize = (size_t) getImageSize (sourceModel);
    outputImage.assign ((size_t) getImageSize (targetModel), 0);

    // The size is tested before the CRC so that the sum is taken over a complete image.
    if (image.size() < sourceSize || readWord (image.data(), sourceSize, crcOffset) != imageCrc (image.data(), sourceSize))
        return false;

    const auto sourceImage = readImage (image.data(), sourceSize, sourceModel);

    if (! sourceImage.has_value())
        return (setError (9, 4), false);

    const auto sourceVersion = sourceImage->dataVersion;
    const auto targetVersion = correspondingTableVersion (targetModel, sourceModel, sourceVersion);
    writeLogLine ("Translating " + lookupTextById (DeviceModelNameTable, sourceModel) + " preset: "
                  + nameOf (sourceImage->name.data(), sourceImage->name.size()));

    ImageTranslation work { *this, sourceModel, targetModel, sourceVersion, targetVersion, translatedGrid };

    // Targets 17 and 18 have a space limit here. The count starts with the fixed words, so grid
    // blocks compete for what remains.
    if (targetModel == 17 || targetModel == 18)
    {
        work.used = getFixedParameterSpace (targetModel);
        work.limit = getParameterSpace (targetModel);
    }

    const auto& cells = sourceImage->body.cells;

    if (sourceModel == 17)
    {
        work.widen (cells);
    }
    else if (targetModel == 17)
    {
        // Set before narrow runs, because fitCell reads it for the cells of the first pass.
        work.limited = true;
        work.narrow (cells);
    }
    else
    {
        // Models 16 and 18 share the grid layout, so cells keep their index; space is counted only
        // towards 18.
        work.limited = targetModel == 18;

        for (const auto& cell : cells)
            translatedGrid.push_back (work.fitCell (cell));
    }

    Image translated;
    translated.dataVersion = targetVersion;
    translated.name = sourceImage->name;
    translated.body.leadingValue = sourceImage->body.leadingValue;
    translated.body.block = sourceImage->body.block;
    translated.body.cells = translatedGrid;

    for (const auto& record : sourceImage->body.records)
    {
        BlockRecord out;

        if (work.translateRecord (record, out))
            translated.body.records.push_back (std::move (out));
    }

    auto written = writeImage (translated, targetModel, true);

    if (written.empty())
    {
        writeLogLine ("- The translated preset does not fit the device's preset memory.");
        return (setError (9, 4), false);
    }

    outputImage = std::move (written);
    outputFormat = (uint8_t) targetModel;
    return true;
}

//==============================================================================
bool PresetTranslatorCorva::convert (int target)
{
    if (target >= 16 && target <= 18)
        return translateImage (imageFormat, target);

    if (target == 20 || target == 21)
    {
        // The second family's images are carried only to their own model: between the two nothing translates them.
        if (imageFormat != target)
            return (setError (4, 4), false);

        outputImage = image;
        outputFormat = imageFormat;
        return true;
    }

    return PresetTranslator::convert (target);
}

bool PresetTranslatorCorva::initTemplate (uint8_t format)
{
    const auto size = getImageSize (format);

    if (size == 0)
        return PresetTranslator::initTemplate (format);

    image.assign ((size_t) size, 0xFF);
    imageFormat = format;
    return true;
}

bool PresetTranslatorCorva::getGridCells (std::vector<GridCell>& cells)
{
    if (getImageSize (imageFormat) == 0)
        return false;

    const auto size = (size_t) getImageSize (imageFormat);
    std::vector<uint8_t> body;

    // An image that is too short or cannot be unpacked still returns true, with no cells added.
    // False is kept for models that have no image size.
    if (image.size() < size || ! readImageBody (image.data(), size, body))
        return true;

    if (imageFormat <= 18)
    {
        ImageBody parsed;

        if (readBody (body.data(), body.size(), imageFormat, parsed))
            cells.insert (cells.end(), parsed.cells.begin(), parsed.cells.end());

        return true;
    }

    // Models 20 and 21: records of {id, four words, counts a and b, a x b words} from byte 324; block 206 names the four cells.
    for (size_t position = 324; position + 14 <= body.size();)
    {
        const auto blockId = readWord (body.data(), body.size(), position);

        if (blockId == 0)
            break;

        const auto values = (size_t) readWord (body.data(), body.size(), position + 10) * readWord (body.data(), body.size(), position + 12);
        // 14 header bytes plus two per value: counts of 2 and 10 put the next record 14 + 40 = 54
        // bytes on. Each step moves at least 14 bytes, so the walk ends.
        const auto next = position + 14 + 2 * values;

        if (next > body.size())
            break;

        if (blockId == 206)
        {
            for (size_t word = 22; word <= 25; ++word)
                cells.push_back ({ readWord (body.data(), body.size(), position + 2 * word), 0 });

            break;
        }

        position = next;
    }

    return true;
}
