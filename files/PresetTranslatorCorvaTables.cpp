/*
 * Answers questions about models from constant tables and keeps no state of its own. Most block
 * questions run from block id to effect type through getModelEffectType, then from type to
 * instances, channels and parameters through shapeOf. Value translations pick a column for each
 * model, find the value in the source's column and return the same row's destination entry.
 * Version lookups turn firmware into table versions and back, which in turn selects parameter
 * columns and switch lists. Failed lookups are reported by -1, 0, false or a null pointer,
 * depending on the function.
 */
#include "files/PresetTranslatorCorva.h"

#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"

#include <algorithm>

// The lookups over the translator's constant tables: block types and effect-type records per
// model, parameter-id maps, selector lists, switch block lists and table versions.

namespace TranslationTableData
{
    /** One effect-type record of a model: instances, channels, parameters. */
    struct TypeShape
    {
        int16_t instances;
        int16_t channels;
        int32_t parameters;
    };

    /** One parameter-id map: the effect types it serves, its scheme (2, 4 or 6 columns) and its rows. */
    struct ParameterMap
    {
        // Both ends of the type range are inclusive.
        int firstType;
        int lastType;
        int columns;
        int rows;
        // Stored row by row, so an entry is at row * columns + column: row 2, column 3 of a
        // six-column map is cells[15].
        const int16_t* cells;
    };

    /** The two block lists of one model and firmware range: list A for switches whose function is 0. */
    struct SwitchBlockList
    {
        int model;
        // Counts the entries of listA and of listB alike; a 0 entry stands for a position without
        // a block.
        int length;
        const uint8_t* listA;
        const uint8_t* listB;
    };

    struct VersionRow
    {
        // Rows must be in rising firmware order, since getTableVersion stops at the first one that
        // is too new.
        uint16_t firmware;
        uint16_t tableVersion;
    };

    constexpr uint16_t fw (int major, int minor) noexcept
    {
        // Major goes in the high byte, so numbers compare in version order: fw (8, 1) is 8 * 256 +
        // 1 = 2049. getFirmwareNumber packs the same way, which makes the two comparable.
        return (uint16_t) (major * 256 + minor);
    }
} // namespace TranslationTableData

#include "files/TranslationTables.inc"

namespace
{
    using namespace TranslationTableData;

    constexpr int firstFamilyShuntId = 1024;
    // The second family's shunts begin far lower, so an id such as 300 is a shunt there but an
    // ordinary table lookup in the first family.
    constexpr int secondFamilyShuntId = 210;
    constexpr int shuntType = 6;

    bool isValidModel (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18 || model == 20 || model == 21;
    }

    bool isFirstFamily (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18;
    }

    template <size_t N>
    const BlockTypePair* findPair (const std::array<BlockTypePair, N>& table, int blockId) noexcept
    {
        for (const auto& pair : table)
        {
            // A negative block id ends the used part of the fixed-size array; entries behind it
            // are not looked at.
            if (pair.blockId < 0)
                break;

            if (pair.blockId == blockId)
                return &pair;
        }

        return nullptr;
    }

    // Returns the first match in table order, not the smallest id. blockFits counts instances from
    // this id, so a type's lowest block has to come first in the table.
    template <size_t N>
    int firstIdOfType (const std::array<BlockTypePair, N>& table, int effectType) noexcept
    {
        for (const auto& pair : table)
        {
            if (pair.blockId < 0)
                break;

            if (pair.effectType == effectType)
                return pair.blockId;
        }

        return -1;
    }

    /** The number of records of a model's effect-type table (the type-index bound's source). */
    template <size_t N>
    constexpr int countOf (const TypeShape (&)[N]) noexcept
    {
        return (int) N;
    }

    // Fills shape and returns true, or returns false and leaves shape as the caller set it. Model
    // 18 takes its figures from the shared effect-type records, the other models from their own
    // arrays.
    bool shapeOf (int model, int type, TypeShape& shape) noexcept
    {
        if (type < 0)
            return false;

        if (model == 18)
        {
            const auto* record = getEffectTypeRecord (type);

            if (record == nullptr)
                return false;

            shape = { (int16_t) record->instanceCount, (int16_t) record->channelCount, record->paramCount };
            return true;
        }

        // A generic lambda because the arrays differ in length: each keeps its own array type,
        // from which countOf gets the bound for type.
        const auto pick = [type, &shape] (const auto& shapes)
        {
            if (type >= countOf (shapes))
                return false;

            shape = shapes[type];
            return true;
        };

        switch (model)
        {
            case 16: return pick (typeShapes16);
            case 17: return pick (typeShapes17);
            case 20: return pick (typeShapes20);
            case 21: return pick (typeShapes21);
            default: return false;
        }
    }

    //==============================================================================
    int columnOf (int columns, int model, uint16_t tableVersion) noexcept
    {
        if (! isValidModel (model))
            return -1;

        switch (columns)
        {
            // Two-column tables separate only the families, so models 16, 17 and 18 all read
            // column 0.
            case 2: return isFirstFamily (model) ? 0 : 1;
            // Models 20 and 21 share the last column.
            case 4: return model == 16 ? 0 : model == 17 ? 1 : model == 18 ? 2 : 3;
            case 6:
                switch (model)
                {
                    case 16: return 0;
                    case 17: return 1;
                    // Model 18 has two columns, divided by table version: 297 reads column 2 and
                    // 298 reads column 3. This is the one place where the version affects the
                    // column.
                    case 18: return tableVersion < 298 ? 2 : 3;
                    case 20: return 4;
                    default: return 5;
                }
            default: return -1;
        }
    }

    const ParameterMap* findMap (int effectType) noexcept
    {
        // The first map whose range holds the type wins, so overlapping ranges would depend on
        // their order.
        for (const auto& map : parameterMaps)
            if (effectType >= map.firstType && effectType <= map.lastType)
                return &map;

        return nullptr;
    }

    /** A four-column selector list: the destination's code of the first row whose source column holds the value. */
    template <size_t rows>
    int mapFourColumns (const int16_t (&table)[rows][4], int destinationModel, int sourceModel, int value) noexcept
    {
        // The version is passed as 0 because four-column tables do not depend on it.
        const auto destination = columnOf (4, destinationModel, 0);
        const auto source = columnOf (4, sourceModel, 0);

        if (destination < 0 || source < 0)
            return -1;

        for (const auto& row : table)
            if (row[source] == (int) (uint16_t) value)
                return row[destination];

        return -1;
    }

    /** The two-column lists of the first family and model 20: the first matching row's choice. */
    template <size_t rows>
    int mapTwoColumns (const int16_t (&table)[rows][2], int destinationModel, int sourceModel, int value) noexcept
    {
        int result = -1, searched = -1;

        // Column 0 holds the first family's codes and column 1 those of model 20. Between two
        // first-family models both indexes are 0, so a listed value comes back unchanged and an
        // unlisted one gives -1.
        if (isFirstFamily (destinationModel))
        {
            result = 0;
            searched = sourceModel == 20 ? 1 : 0;
        }
        else if (destinationModel == 20)
        {
            result = 1;
            searched = 0;
        }
        else
        {
            return -1;
        }

        for (const auto& row : table)
            if (row[searched] == value)
                return row[result];

        return -1;
    }

    //==============================================================================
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

    // Model 21 has no rows and gets the empty table; getTableVersion deals with it before coming
    // here.
    VersionTable versionTableOf (int model) noexcept
    {
        switch (model)
        {
            case 16: return tableOf (versions16);
            case 17: return tableOf (versions17);
            case 18: return tableOf (versions18);
            case 20: return tableOf (versions20);
            default: return {};
        }
    }

    int correspondenceColumn (int model) noexcept
    {
        switch (model)
        {
            case 16: return 0;
            case 17: return 1;
            case 18: return 2;
            case 20:
            case 21: return 3;
            default: return -1;
        }
    }

    uint16_t newestVersion (int model) noexcept
    {
        switch (model)
        {
            case 16: return newestVersions[0];
            case 17: return newestVersions[1];
            case 18: return newestVersions[2];
            case 20: return newestVersions[3];
            case 21: return newestVersions[4];
            default: return 0;
        }
    }

    /** The switch block list of a model for the firmware that introduced a table version; nullptr where the model has none. */
    const SwitchBlockList* switchListFor (int model, uint16_t tableVersion) noexcept
    {
        if (! isFirstFamily (model))
            return nullptr;

        // The lists are divided by firmware while callers know a table version, so the version is
        // first turned back into a firmware number.
        FirmwareVersionRecord firmware;
        PresetTranslatorCorva::getFirmwareForTableVersion (model, tableVersion, firmware);
        const auto number = PresetTranslatorCorva::getFirmwareNumber (firmware.major, firmware.minor);

        switch (model)
        {
            // Firmware 20.00 itself already uses the later list, whereas for model 18 below, 8.01
            // still uses the earlier one.
            case 16: return &switchBlockLists[number >= fw (20, 0) ? 1 : 0];
            case 17: return &switchBlockLists[2];
            default: return &switchBlockLists[number > fw (8, 1) ? 4 : 3];
        }
    }
} // namespace

//==============================================================================
int PresetTranslatorCorva::getModelEffectType (int model, int blockId) noexcept
{
    if (! isValidModel (model))
        return -1;

    const bool secondFamily = ! isFirstFamily (model);

    if (blockId < 0)
        return 0;

    // Tested before the tables, so every id from the family's shunt start upwards is a shunt
    // without needing an entry.
    if (blockId >= (secondFamily ? secondFamilyShuntId : firstFamilyShuntId))
        return shuntType;

    const BlockTypePair* pair = model == 16   ? findPair (VarnexTrioBlockTypeTable, blockId)
                                : secondFamily ? findPair (SecondFamilyBlockTypeTable, blockId)
                                               : findPair (BlockTypeTable, blockId);

    if (pair == nullptr)
        return 0;

    // The type-index bound of each model's records; type 60 on model 16 falls on its end record.
    const int bound = model == 16 ? 61 : secondFamily ? 63 : 59;
    // Keeps the result within the model's records: on model 17 or 18 a type of 59 or more reads as
    // 0, while model 16 still lets 60 through.
    return pair->effectType >= bound ? 0 : (int) pair->effectType;
}

// Gives the block's channel count, which blockCost multiplies by getParameterCount. It is 0 when
// the model has no record for the type, and a negative table entry is raised to 0.
int PresetTranslatorCorva::getEffectTypeInfo (int model, int blockId) noexcept
{
    TypeShape shape{};
    return shapeOf (model, getModelEffectType (model, blockId), shape) ? juce::jmax (0, (int) shape.channels) : 0;
}

int PresetTranslatorCorva::getParameterCount (int model, int blockId) noexcept
{
    TypeShape shape{};
    return shapeOf (model, getModelEffectType (model, blockId), shape) ? juce::jmax (0, (int) shape.parameters) : 0;
}

// Takes an effect type, unlike the two lookups above, which take a block id and find the type
// themselves.
int PresetTranslatorCorva::getInstanceCount (int model, int effectType) noexcept
{
    TypeShape shape{};
    return shapeOf (model, effectType, shape) ? juce::jmax (0, (int) shape.instances) : 0;
}

int PresetTranslatorCorva::getFirstBlockOfType (int model, int effectType) noexcept
{
    if (! isValidModel (model))
        return -1;

    if (model == 16)
        return firstIdOfType (VarnexTrioBlockTypeTable, effectType);

    // Models 17 and 18 share one block table, so a type starts at the same id on both; they differ
    // in the instance counts.
    return isFirstFamily (model) ? firstIdOfType (BlockTypeTable, effectType) : firstIdOfType (SecondFamilyBlockTypeTable, effectType);
}

int PresetTranslatorCorva::mapParameterId (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                           int effectType, int sourceId) noexcept
{
    const auto* map = findMap (effectType);
    // Without a map the column count serves only to check that both models are known.
    const int columns = map != nullptr ? map->columns : (effectType < 0 ? 4 : 2);
    const auto destination = columnOf (columns, destinationModel, destinationVersion);
    const auto source = columnOf (columns, sourceModel, sourceVersion);

    // Comes before the unchanged-id return, so an unknown model gives -1 even for a type that
    // needs no map.
    if (destination < 0 || source < 0)
        return -1;

    // Ids pass unchanged when there is nothing to convert. A two-column map from model 16 to 18 is
    // such a case, because both read column 0.
    if (effectType < 2 || effectType > 49 || map == nullptr || destination == source)
        return sourceId;

    // The first row with the source id decides. A result of -1 means no counterpart, which
    // translateRecord relies on when it sizes the new record.
    for (int row = 0; row < map->rows; ++row)
        if (map->cells[row * map->columns + source] == sourceId)
            return map->cells[row * map->columns + destination];

    return -1;
}

bool PresetTranslatorCorva::canMapParameters (int destinationModel, int sourceModel, uint16_t, uint16_t, int) noexcept
{
    // Tests the two models alone; versions and effect type have no influence on the answer.
    return isValidModel (destinationModel) && isValidModel (sourceModel);
}

int PresetTranslatorCorva::mapSidechainSource (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (sidechainSources, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapCompressorKnee (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (compressorKnees, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapMultiplexerInput (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (multiplexerInputs, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapPitchSource (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (pitchSources, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapModifierSource (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (modifierSources, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapCabinetBank (int destinationModel, int sourceModel, int value) noexcept
{
    return mapFourColumns (cabinetBanks, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapMultitapPreset (int destinationModel, int sourceModel, int value) noexcept
{
    return mapTwoColumns (multitapPresets, destinationModel, sourceModel, value);
}

int PresetTranslatorCorva::mapPitchType (int destinationModel, int sourceModel, int value) noexcept
{
    return mapTwoColumns (pitchTypes, destinationModel, sourceModel, value);
}

void PresetTranslatorCorva::mapDriveType (int destinationModel, int sourceModel, int type, int subType, int& outType, int& outSubType) noexcept
{
    // Set first, so that each early return below reports "no match" in both outputs.
    outType = -1;
    outSubType = -1;
    int result = 0, searched = 0;

    // As in the two-column lists, column 0 is the first family and column 1 is model 20. The
    // defaults of 0 cover a search in, or a result from, the first family.
    if (isFirstFamily (sourceModel))
        result = destinationModel == 20 ? 1 : 0;
    else if (sourceModel == 20 && isFirstFamily (destinationModel))
        searched = 1;
    else
        return;

    const int16_t* found = nullptr;

    for (const auto& row : driveTypes)
    {
        if (row[searched] == type)
        {
            found = row;
            break;
        }
    }

    // A row may exist with a negative destination entry, which counts as having no counterpart.
    if (found == nullptr || found[result] < 0)
        return;

    outType = found[result];

    if (isFirstFamily (sourceModel) && destinationModel == 20)
    {
        // The subtype follows from the type alone in this direction, and the incoming subType is
        // not read. The loop runs to the end, so the last row for the type decides.
        for (const auto& row : driveSubtypes)
            if (row[0] == type)
                outSubType = row[2];
    }
    else if (sourceModel == 20 && isFirstFamily (destinationModel))
    {
        for (const auto& row : driveSubtypes)
        {
            // Towards the first family, type and subtype must both match. The first such row puts
            // its first-family code in outSubType, while outType keeps the code found in
            // driveTypes.
            if (row[1] == type && row[2] == subType)
            {
                outSubType = row[0];
                break;
            }
        }
    }
}

// Goes through the block id: the source list turns the index into a block, and the destination
// list is searched for that block. If the block is at 3 in one list and 7 in the other, index 3
// becomes 7. destinationIndex is written only on success.
bool PresetTranslatorCorva::mapSwitchBlockIndex (bool useListA, int sourceModel, uint16_t sourceVersion, int index,
                                                 int destinationModel, uint16_t destinationVersion, int& destinationIndex) noexcept
{
    const auto* source = switchListFor (sourceModel, sourceVersion);

    if (source == nullptr || index < 0 || index >= source->length)
        return false;

    const auto blockId = (useListA ? source->listA : source->listB)[index];

    // Without this test a position that has no block would match the first 0 in the destination
    // list.
    if (blockId == 0)
        return false;

    const auto* destination = switchListFor (destinationModel, destinationVersion);

    if (destination == nullptr)
        return false;

    const auto* list = useListA ? destination->listA : destination->listB;

    for (int i = 0; i < destination->length; ++i)
    {
        if (list[i] == blockId)
        {
            destinationIndex = i;
            return true;
        }
    }

    return false;
}

//==============================================================================
uint16_t PresetTranslatorCorva::getFirmwareNumber (uint32_t major, uint32_t minor) noexcept
{
    // Bit 0x40 of the major number is dropped before packing, so a major of 0x48 with minor 1
    // gives 8 * 256 + 1 = 2049, the same as plain 8.01.
    return (uint16_t) (((major & ~0x40u) & 0xFFu) * 256u + (minor & 0xFFu));
}

uint16_t PresetTranslatorCorva::getTableVersion (const FirmwareVersionRecord& record) noexcept
{
    const auto model = (int) record.model;
    const auto number = getFirmwareNumber (record.major, record.minor);

    // Model 21 is settled without a table: below 1.00 gives 0, exactly 1.00 gives 259 and anything
    // later gives 307.
    if (model == 21)
        return number < fw (1, 0) ? 0 : (number == fw (1, 0) ? 259 : 307);

    const auto table = versionTableOf (model);

    // Firmware older than the first row has no table version, which 0 reports.
    if (table.rows == nullptr || number < table.rows[0].firmware)
        return 0;

    // A later Ostra firmware than 12.00 carries 325, the newest version its translations target.
    if (model == 18 && number > fw (12, 0))
        return newestVersion (18);

    uint16_t version = 0;

    // Each row that is not too new replaces the one before, leaving the last row at or below the
    // firmware. With rows for 5.00 and 6.00, firmware 5.07 gets the version of 5.00.
    for (size_t i = 0; i < table.count && table.rows[i].firmware <= number; ++i)
        version = table.rows[i].tableVersion;

    return version;
}

void PresetTranslatorCorva::getFirmwareForTableVersion (int model, uint16_t tableVersion, FirmwareVersionRecord& record) noexcept
{
    record.model = (uint8_t) model;

    // For these cases only the model is set, and the record keeps whatever major and minor the
    // caller gave it.
    if (! isFirstFamily (model) || (model == 18 && tableVersion < 267))
        return;

    const auto table = versionTableOf (model);

    // The row of that version, else the last row below it; the first row below the table, the last above it.
    const VersionRow* chosen = &table.rows[0];

    // Runs through all rows, so where several firmwares carry the same table version the last of
    // them is chosen.
    for (size_t i = 0; i < table.count; ++i)
        if (table.rows[i].tableVersion <= tableVersion)
            chosen = &table.rows[i];

    record.major = (uint32_t) (chosen->firmware >> 8);
    record.minor = (uint32_t) (chosen->firmware & 0xFF);
}

// Finds the destination version that goes with a source version, for translateImage to use on the
// new image. If no row is old enough, or a model has no column, the destination's newest version
// is used, which is 0 for an unknown model.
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
            // Takes the largest destination version among the rows at or below the source version,
            // so the result does not depend on row order. If rows pair 100 with 10 and 200 with
            // 20, a source version of 150 gives 10.
            result = found ? std::max (result, row[destinationColumn]) : row[destinationColumn];
            found = true;
        }
    }

    return found ? result : newestVersion (destinationModel);
}
