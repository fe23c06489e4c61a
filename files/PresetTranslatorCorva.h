#pragma once

#include "comm/SysExIdentity.h"
#include "device/PresetBlockList.h"
#include "files/PresetTranslator.h"

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <vector>

/**
    The preset images of the third-generation models (the Varnex Trio 16, the Pell 17, the Ostra 18;
    the second family, the Rudd 20 and the Quillo 21, as far as their images are read), and the
    translation of a preset between the first three.

    Body (after expansion), little-endian: a 32-bit value, a 256-byte block, the grid (one GridCell
    {block id, input mask} per cell: 84 cells for models 16 and 18, 48 for model 17), then block
    records one after the other, ended by a 16-bit block id 0. A block record, in 16-bit words: the
    block id, 20 header words, N (parameters per channel), C (channels), then C x N values, channel
    after channel.

    Translating (translateImage) fits the grid to the destination's, removes the blocks the
    destination lacks or cannot hold (each named in the log), renumbers every kept block's
    parameters through the tables (files/TranslationTables.txt) and converts their values
    (translateParameter), gives the image the destination's table version and compresses the body
    under a new CRC. The tables' lookups are static, pure functions: any thread.

    Translation table versions: a firmware version (bit 6 of the major, the beta mark, ignored) maps
    to the table version its images carry as data version, per model; the correspondence table pairs
    versions of the model groups for translations.

    The singleton container owns the program's one translator (the device model uses it under its
    translator lock); the block library makes one of its own for each conversion of a saved block.
    An instance's image state is for one thread at a time.

    An instance writes its messages to the log "preset_translator.log" in the folder it was made
    with: opened on the first line, appended to, kept to its last 128 KB (trimmed each time it is
    opened) and never a reason for a translation to fail. The log is guarded by its own recursive lock.
*/
class PresetTranslatorCorva : public PresetTranslator
{
public:
    /** A translator whose log lives in the given folder (empty: no log). */
    explicit PresetTranslatorCorva (const juce::String& logFolderToUse);
    ~PresetTranslatorCorva() override;

    /** The log's file name within the folder. */
    static constexpr const char* logFileName = "preset_translator.log";

    /** The most a log keeps from earlier runs when it is opened, in bytes. */
    static constexpr int64_t logSizeLimit = 128 * 1024;

    /** The log file (none when the translator has no folder). */
    juce::File getLogFile() const;

    /**
        Opens the log on its file (appending, trimmed to its last logSizeLimit bytes), in place of
        any log open before. When the file cannot be made, no log is open afterwards.
    */
    void openLog();

    /** Whether a log is open. */
    bool isLogOpen() const;

    /**
        Appends one line to the log, opening it first when none is open; the line is skipped when
        the log cannot be opened. Control characters of the text become blanks, so that a name
        from a file cannot begin a line of its own. Once an open log has taken logSizeLimit bytes it
        is opened again, which trims it, so that the file stays bounded however long the
        translator lives.
    */
    void writeLogLine (const juce::String& line);

    /** The translator's recursive lock, which its own operations take. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    static constexpr int varnexTrioModel = 16;
    static constexpr int pellModel = 17;
    static constexpr int ostraModel = 18;
    static constexpr int blockRecordHeaderWords = 20;
    static constexpr int bodyBlockBytes = 256;

    /** Bounds a record read from outside data may claim. */
    static constexpr int maxChannelsPerRecord = 64;
    static constexpr int maxParametersPerRecord = 16383;

    /** One block's record in the body. */
    struct BlockRecord
    {
        uint16_t blockId = 0;
        std::array<uint16_t, blockRecordHeaderWords> header{};
        uint16_t numParameters = 0;
        uint16_t numChannels = 0;

        /** numChannels x numParameters values, channel after channel. */
        std::vector<uint16_t> values;

        bool operator== (const BlockRecord& other) const
        {
            return blockId == other.blockId && header == other.header && numParameters == other.numParameters && numChannels == other.numChannels && values == other.values;
        }
    };

    /** The body of an image, as read or to be written. */
    struct ImageBody
    {
        uint32_t leadingValue = 0;
        std::array<uint8_t, bodyBlockBytes> block{};
        std::vector<GridCell> cells;
        std::vector<BlockRecord> records;

        bool operator== (const ImageBody& other) const
        {
            return leadingValue == other.leadingValue && block == other.block && cells == other.cells && records == other.records;
        }
    };

    /** An image's header fields and its body. */
    struct Image
    {
        uint16_t dataVersion = 0;
        std::array<uint8_t, nameBytes> name{};
        ImageBody body;
    };

    /** Image size in bytes of a third-generation model (16: 32768; 17, 18: 16384; 20, 21: 8192); 0 for other models. */
    static int getImageSize (int model) noexcept;

    /** Working size (bytes of body the model can hold): 65536, 16384, 32768, 8192, 8192; 0 for other models. */
    static int getWorkingSize (int model) noexcept;

    /** Grid cells of a model's body: 84 for 16 and 18, 48 for 17, 0 otherwise. */
    static int getNumGridCells (int model) noexcept;

    /** Parses a body of a model; false when it ends before its grid, a record runs past it or claims more than the bounds. */
    static bool readBody (const uint8_t* body, size_t size, int model, ImageBody& out);

    /** The bytes of a body (records are written as they stand; the grid as many cells as it holds). */
    static std::vector<uint8_t> writeBody (const ImageBody& body);

    /** Reads a model's image (marker, CRC, either body form); none when it is not a readable image of that model. */
    static std::optional<Image> readImage (const uint8_t* image, size_t size, int model);

    /** Writes an image of the model, its body plain or compressed; empty when the body does not fit. */
    static std::vector<uint8_t> writeImage (const Image& image, int model, bool compressed);

    /** Whether the image is the blank one, every byte 0xFF: the unit's empty slot. */
    static bool isBlankImage (const uint8_t* image, size_t size) noexcept;

    /** One value to write into a block's record: its channel, its parameter and the 16-bit word the record holds. */
    struct ParameterWord
    {
        uint16_t blockId = 0;
        uint16_t channel = 0;
        uint16_t paramId = 0;
        uint16_t word = 0;
    };

    /**
        A dump of one preset of the model (0x77 header, 0x78 data, 0x79 end) with the words written
        into its block records where they lie: every other byte of the image stays as it was (a
        compressed body is coded again, with its length), the image CRC and the messages' checksums
        follow. False, dump untouched, when it is not one whole readable image of the model, its
        messages are not the form this editor writes again byte for byte, a word's block, channel or
        parameter is not in its records, or the result does not read back as exactly that change. Any thread.
    */
    static bool setParameterWords (juce::MemoryBlock& dump, uint8_t model, const std::vector<ParameterWord>& words);

    /** Where in the image's body a word's value lies, as the records were read; none when its record, channel or parameter is not there. */
    static std::optional<size_t> findValueOffset (const Image& image, int model, const ParameterWord& word);

    /** Puts a body of the image's own length back into it, in the form it is stored in (plain in place, compressed coded again); false when it does not fit. */
    static bool storeBody (std::vector<uint8_t>& image, size_t imageSize, const std::vector<uint8_t>& body);

    /** PresetDumpConverter's comparison, for the models 16 to 18 (static, pure). */
    static bool compareButForParameter (const uint8_t* imageA, size_t sizeA, const uint8_t* imageB, size_t sizeB, int model,
                                        uint16_t blockId, uint16_t paramId, std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB);

    bool sameButForParameter (const juce::MemoryBlock& imageA, const juce::MemoryBlock& imageB, uint8_t model, uint16_t blockId,
                              uint16_t paramId, std::vector<uint16_t>& wordsA, std::vector<uint16_t>& wordsB) const override
    {
        return compareButForParameter (static_cast<const uint8_t*> (imageA.getData()), imageA.getSize(),
                                       static_cast<const uint8_t*> (imageB.getData()), imageB.getSize(), model, blockId, paramId, wordsA, wordsB);
    }

    //==============================================================================
    // The held image (PresetTranslator's), for the third-generation models.

    /**
        Targets 16, 17 and 18: translateImage from the image's format. Targets 20 and 21: only an
        image of 20 or 21, copied as it stands (its format stays the image's own); anything else
        there fails with (4, 4). Other targets: the older formats' conversions.
    */
    bool convert (int target) override;

    /** 16: 32768 bytes of 0xFF; 17 and 18: 16384; 20 and 21: 8192; other formats as the base class. */
    bool initTemplate (uint8_t format) override;

    /**
        The held image's grid cells: models 16-18 the body's grid in cell order, models 20 and 21 the
        four block ids that block 206's record names. False for other formats; true and nothing
        appended for an image too short, with a bad CRC or a damaged body.
    */
    bool getGridCells (std::vector<GridCell>& cells) override;

    /**
        Translates the held image of the source model into the output image for the target model
        (16, 17 or 18). False, without a log line, for an image shorter than the source's size, with a
        bad CRC or a damaged body (error 9, 4 for the body); false with (9, 4) when the translated body
        does not fit the target's image. Each translation between two models is logged with the
        preset's name, and each block removed with why.
    */
    bool translateImage (int sourceModel, int targetModel);

    /** The cells of the last translation's grid, in output order. */
    const std::vector<GridCell>& getTranslatedGrid() const noexcept { return translatedGrid; }

    /** The target's parameter space in words (its working size / 2); the space fixed blocks take. */
    static int getParameterSpace (int model) noexcept;
    static int getFixedParameterSpace (int model) noexcept;

    /** Whether the effect type may stand in a grid of the model (17 and 18 refuse a few; 16 types 27 and 60). */
    static bool isTypeAllowed (int model, int effectType) noexcept;

    /**
        Whether a block id fits the model: its type is allowed, the model's table holds it and it is
        within the type's instances. An empty cell always fits.
    */
    static bool blockFits (int model, int blockId) noexcept;

    //==============================================================================
    /** The firmware number: (major without bit 6) x 256 + minor, 16 bits. */
    static uint16_t getFirmwareNumber (uint32_t major, uint32_t minor) noexcept;

    /** The translation table version of the record's model and firmware; 0 before the first row and for other models. */
    static uint16_t getTableVersion (const FirmwareVersionRecord& record) noexcept;

    /** Writes the model and (models 16-18) the major and minor of the firmware that introduced a table version. */
    static void getFirmwareForTableVersion (int model, uint16_t tableVersion, FirmwareVersionRecord& record) noexcept;

    /** The table version a translation into the destination model targets for a source image of that version. */
    static uint16_t correspondingTableVersion (int destinationModel, int sourceModel, uint16_t sourceTableVersion) noexcept;

    //==============================================================================
    // Block parameters between the models of the generation. Static, pure: any thread.

    /**
        The effect type of a block id on a model (16, 17, 18, 20, 21) by that model's block-type table:
        shunts (from 1024, from 210 on 20 and 21) are 6, ids the table does not hold and types beyond
        the model's records 0; -1 for any other model.
    */
    static int getModelEffectType (int model, int blockId) noexcept;

    /** The number of channels of the block's effect type on that model; 0 for any other model or type. */
    static int getEffectTypeInfo (int model, int blockId) noexcept;

    /** The number of parameters of the block's effect type on that model; 0 for any other model or type. */
    static int getParameterCount (int model, int blockId) noexcept;

    /** The number of instances of an effect type on a model; 0 where it has no record. */
    static int getInstanceCount (int model, int effectType) noexcept;

    /** The block id of the first entry of the model's block-type table with that type; -1 when none. */
    static int getFirstBlockOfType (int model, int effectType) noexcept;

    /**
        The id, in the destination model's numbering, of the parameter that has sourceId in the source
        model's numbering, or -1. Types without a map, types outside 2 to 49 and equal map columns keep
        the id; otherwise the map's rows decide.
    */
    static int mapParameterId (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                               int effectType, int sourceId) noexcept;

    /** Whether parameter ids of the effect type can be carried between the two models: both are models of the generation. */
    static bool canMapParameters (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                  int effectType) noexcept;

    /** The destination's code of a source's choice in one of the four-column selector lists, or -1. */
    static int mapSidechainSource (int destinationModel, int sourceModel, int value) noexcept;
    static int mapCompressorKnee (int destinationModel, int sourceModel, int value) noexcept;
    static int mapMultiplexerInput (int destinationModel, int sourceModel, int value) noexcept;
    static int mapPitchSource (int destinationModel, int sourceModel, int value) noexcept;
    static int mapModifierSource (int destinationModel, int sourceModel, int value) noexcept;
    static int mapCabinetBank (int destinationModel, int sourceModel, int value) noexcept;

    /** The choice in the two-column Multi Delay preset and Pitch Shifter type lists, or -1. */
    static int mapMultitapPreset (int destinationModel, int sourceModel, int value) noexcept;
    static int mapPitchType (int destinationModel, int sourceModel, int value) noexcept;

    /**
        The Drive's type (and sub-type) between the first family and model 20, which folds groups
        of the first family's types into one type with a sub-type; both outputs -1 where none.
    */
    static void mapDriveType (int destinationModel, int sourceModel, int type, int subType, int& outType, int& outSubType) noexcept;

    /**
        The position in the destination's switch block list of the block that a per-preset foot
        switch's index names in the source's list (list A for switches whose function is 0); false
        when either model has no lists, the index is beyond the list or names no block, or the
        destination's list lacks the block.
    */
    static bool mapSwitchBlockIndex (bool useListA, int sourceModel, uint16_t sourceVersion, int index,
                                     int destinationModel, uint16_t destinationVersion, int& destinationIndex) noexcept;

    /**
        Translates one channel of a block's parameter values: every source value moves to its
        destination id (ids the destination array does not cover are dropped), then the fixes of the
        block's effect type apply (selector lists, cabinet banks and delays, re-encodings between table
        versions, the controllers' pitch source, the modifiers' sources and targets, the per-preset
        foot switches and the performance controls). Words no source value reaches keep what the
        caller put there. Every word a fix reads or writes lies within its array. presentBlocks (may
        be null): the block ids the translated preset holds, which the Modifier's rule checks its
        target against. Does nothing without arrays.
    */
    static void translateParameter (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                    int blockId, int sourceCount, const uint16_t* source, uint16_t* destination,
                                    int destinationCount, const std::vector<GridCell>* presentBlocks = nullptr);

private:
    struct ImageTranslation;

    std::vector<GridCell> translatedGrid;
    juce::CriticalSection lock;
    std::unique_ptr<juce::FileLogger> log;
    int64_t bytesWrittenSinceOpen = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetTranslatorCorva)
};
