#include "files/PresetTranslatorCorva.h"

#include "core/BlockIdFunctions.h"
#include "core/BlockTypeTable.h"
#include "core/EffectTypeInfo.h"

#include <cmath>

namespace
{
    /** Channels and parameters of one effect type on one model; -1 channels where the model has no record. */
    struct TypeShape
    {
        int16_t channels;
        int16_t parameters;
    };

    constexpr TypeShape none { -1, 0 };

    /**
        The effect-type records of the other models of the generation, types 0 to 62: the Varnex Trio
        (16), the Pell (17), and the two second-family models (20, 21). The Ostra's (18) are the
        editor's own EffectTypeInfo.
    */
    struct ModelShapes
    {
        TypeShape model16, model17, model20, model21;
    };

    constexpr ModelShapes modelShapes[] = {
        { { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 } },                 // 0 NULL
        { { 1, 14657 }, { 1, 14880 }, { 1, 163 }, { 1, 172 } },     // 1 Global
        { { 4, 178 }, { 4, 130 }, { 4, 99 }, { 4, 99 } },           // 2 Controllers
        { { 1, 25 }, { 1, 25 }, { 1, 35 }, { 1, 35 } },             // 3 Modifier
        { { 1, 7 }, { 1, 7 }, { 1, 7 }, { 1, 7 } },                 // 4 Tuner
        { { 1, 3 }, { 1, 2 }, { 1, 13 }, { 1, 13 } },               // 5 IR Capture
        { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },                 // 6 Shunt
        { { 4, 37 }, { 4, 37 }, { 4, 42 }, { 4, 42 } },             // 7 Compressor
        { { 4, 20 }, { 4, 20 }, { 4, 23 }, { 4, 23 } },             // 8 Graphic EQ
        { { 4, 33 }, { 4, 33 }, { 4, 37 }, { 4, 37 } },             // 9 Parametric EQ
        { { 4, 142 }, { 4, 144 }, { 4, 150 }, { 4, 152 } },         // 10 Amplifier
        { { 4, 106 }, { 4, 106 }, { 4, 95 }, { 4, 78 } },           // 11 Cabinet
        { { 4, 71 }, { 4, 71 }, { 4, 73 }, { 4, 73 } },             // 12 Reverb
        { { 4, 89 }, { 4, 89 }, { 4, 90 }, { 4, 90 } },             // 13 Delay
        { { 4, 121 }, { 4, 121 }, { 4, 123 }, { 4, 123 } },         // 14 Multi Delay
        { { 4, 96 }, { 4, 96 }, { 4, 98 }, { 4, 98 } },             // 15 Plex Delay
        { { 4, 32 }, { 4, 32 }, { 4, 35 }, { 4, 35 } },             // 16 Chorus
        { { 4, 33 }, { 4, 33 }, { 4, 36 }, { 4, 36 } },             // 17 Flanger
        { { 4, 21 }, { 4, 21 }, { 4, 24 }, { 4, 24 } },             // 18 Rotary
        { { 4, 35 }, { 4, 35 }, { 4, 38 }, { 4, 38 } },             // 19 Phaser
        { { 4, 25 }, { 4, 25 }, { 4, 30 }, { 4, 30 } },             // 20 Wahwah
        { { 4, 12 }, { 4, 12 }, { 4, 15 }, { 4, 15 } },             // 21 Formant
        { { 4, 22 }, { 4, 22 }, { 4, 25 }, { 4, 25 } },             // 22 Tremolo / Panner
        { { 4, 114 }, { 4, 114 }, { 4, 140 }, { 4, 140 } },         // 23 Pitch Shifter
        { { 4, 37 }, { 4, 37 }, { 4, 41 }, { 4, 41 } },             // 24 Filter
        { { 4, 44 }, { 4, 44 }, { 4, 50 }, { 4, 50 } },             // 25 Drive
        { { 4, 12 }, { 4, 12 }, { 4, 18 }, { 4, 18 } },             // 26 Enhancer
        { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },                 // 27
        { { 4, 23 }, { 4, 23 }, { 4, 27 }, { 4, 27 } },             // 28 Mixer
        { { 1, 2 }, { 1, 2 }, { 1, 12 }, { 1, 12 } },               // 29 Feedback Send
        { { 1, 6 }, { 1, 6 }, { 1, 16 }, { 1, 16 } },               // 30 Feedback Return
        { { 4, 42 }, { 4, 42 }, { 4, 45 }, { 4, 45 } },             // 31 Synth
        { { 1, 67 }, { 1, 67 }, { 1, 77 }, { 1, 77 } },             // 32 Vocoder
        { { 2, 35 }, { 2, 35 }, { 2, 37 }, { 2, 37 } },             // 33 Megatap Delay
        { { 2, 15 }, { 2, 15 }, { 2, 25 }, { 2, 25 } },             // 34 Crossover
        { { 4, 19 }, { 4, 19 }, { 4, 23 }, { 4, 23 } },             // 35 Gate / Expander
        { { 2, 13 }, { 2, 13 }, { 2, 16 }, { 2, 16 } },             // 36 Ring Modulator
        { { 4, 37 }, { 4, 37 }, { 4, 41 }, { 4, 41 } },             // 37 Multiband Compressor
        { { 4, 48 }, { 4, 48 }, { 4, 58 }, { 4, 58 } },             // 38 Ten-Tap Delay
        { { 2, 40 }, { 2, 40 }, { 2, 44 }, { 2, 44 } },             // 39 Resonator
        { { 4, 15 }, { 4, 15 }, { 4, 21 }, { 4, 21 } },             // 40 Volume / Pan
        { { 4, 10 }, { 4, 10 }, { 1, 18 }, { 4, 18 } },             // 41 Input 1
        { { 4, 10 }, { 4, 10 }, { 1, 18 }, { 4, 18 } },             // 42 Input 2
        { { 4, 10 }, { 4, 10 }, { 1, 18 }, { 4, 18 } },             // 43 Input 3
        { { 4, 10 }, { 4, 10 }, { 1, 18 }, { 4, 18 } },             // 44 Input 4
        { { 4, 10 }, { 4, 10 }, { 1, 18 }, { 4, 18 } },             // 45 Input USB
        { { 4, 26 }, { 4, 26 }, { 1, 38 }, { 4, 38 } },             // 46 Output 1
        { { 4, 26 }, { 4, 26 }, { 1, 38 }, { 4, 38 } },             // 47 Output 2
        { { 4, 26 }, { 4, 26 }, { 1, 38 }, { 4, 38 } },             // 48 Output 3
        { { 4, 26 }, { 4, 26 }, { 1, 38 }, { 4, 38 } },             // 49 Output 4
        { { 1, 24 }, { 1, 24 }, { 1, 34 }, { 1, 34 } },             // 50 Looper
        { { 1, 22 }, { 1, 21 }, { 1, 32 }, { 1, 32 } },             // 51 Timbre Fit
        { { 1, 6 }, { 1, 6 }, { 1, 16 }, { 1, 16 } },               // 52 Realtime Analyzer
        { { 1, 257 }, { 1, 257 }, { 1, 139 }, { 1, 139 } },         // 53 Scene MIDI
        { { 6, 7 }, { 4, 7 }, { 6, 17 }, { 6, 17 } },               // 54 Multiplexer
        { { 4, 20 }, { 0, 20 }, { 4, 29 }, { 4, 30 } },             // 55 IR Player
        { { 1, 6517 }, { 1, 6509 }, { 1, 0 }, { 1, 0 } },           // 56 Foot Controller
        { { 1, 1525 }, { 1, 1525 }, { 1, 0 }, { 1, 0 } },           // 57 Preset PX
        { { 1, 350 }, { 1, 350 }, { 1, 360 }, { 1, 360 } },         // 58 Performance
        { { 4, 14 }, none, { 4, 24 }, { 4, 24 } },                   // 59 Dynamic Distortion
        { none, none, { 1, 113 }, { 1, 117 } },                      // 60 Patch
        { none, none, { 1, 0 }, { 1, 0 } },                          // 61 Effect Ctrl
        { none, none, { 1, 0 }, { 1, 0 } },                          // 62 4CM
    };

    constexpr int numModelTypes = (int) (sizeof (modelShapes) / sizeof (modelShapes[0]));

    bool isValidModel (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18 || model == 20 || model == 21;
    }

    bool isFirstFamily (int model) noexcept
    {
        return model == 16 || model == 17 || model == 18;
    }

    TypeShape shapeOf (int model, int type) noexcept
    {
        if (model == 18)
        {
            const auto* record = getEffectTypeRecord (type);
            return record != nullptr ? TypeShape { (int16_t) record->channelCount, (int16_t) record->paramCount } : none;
        }

        if (type < 0 || type >= numModelTypes)
            return none;

        const auto& shapes = modelShapes[type];

        switch (model)
        {
            case 16: return shapes.model16;
            case 17: return shapes.model17;
            case 20: return shapes.model20;
            case 21: return shapes.model21;
            default: return none;
        }
    }

    //==============================================================================
    /** The map column schemes of the parameter-id maps. */
    enum class Scheme
    {
        twoColumns,
        fourColumns,
        sixColumns
    };

    Scheme schemeOf (int effectType) noexcept
    {
        if (effectType == 2 || effectType == 3)
            return Scheme::fourColumns;

        if (effectType == 10 || effectType == 12 || effectType == 13)
            return Scheme::sixColumns;

        return Scheme::twoColumns;
    }

    int columnOf (Scheme scheme, int model, uint16_t tableVersion) noexcept
    {
        if (! isValidModel (model))
            return -1;

        switch (scheme)
        {
            case Scheme::twoColumns: return isFirstFamily (model) ? 0 : 1;
            case Scheme::fourColumns: return model == 16 ? 0 : model == 17 ? 1 : model == 18 ? 2 : 3;
            case Scheme::sixColumns:
                switch (model)
                {
                    case 16: return 0;
                    case 17: return 1;
                    case 18: return tableVersion < 298 ? 2 : 3;
                    case 20: return 4;
                    default: return 5;
                }
        }

        return -1;
    }

    /** Whether an effect type has a parameter-id map at all. */
    bool hasMap (int effectType) noexcept
    {
        if (effectType < 2 || effectType > 49)
            return false;

        switch (effectType)
        {
            case 4: case 5: case 6: case 11: case 27: case 28: case 29: case 30: case 32: case 38:
                return false;
            default:
                return true;
        }
    }

    /** The input blocks' map in full (first family, second family). */
    constexpr int inputMap[][2] = { { 0, 10 }, { 1, 11 }, { 2, 12 }, { 3, 13 }, { 4, 14 }, { 5, 0 }, { 6, 3 }, { 7, 15 }, { 8, 16 }, { 9, 17 } };

    //==============================================================================
    /** A four-column selector list: 0x10, 0x11, Ostra, second family. */
    template <size_t rows>
    int mapFourColumns (const int (&table)[rows][4], int destinationModel, int sourceModel, int value) noexcept
    {
        const auto destination = columnOf (Scheme::fourColumns, destinationModel, 0);
        const auto source = columnOf (Scheme::fourColumns, sourceModel, 0);

        if (destination < 0 || source < 0)
            return -1;

        for (const auto& row : table)
            if (row[source] == (int) (uint16_t) value)
                return row[destination];

        return -1;
    }

    constexpr int sidechainSources[][4] = {
        { 0, 0, 0, 0 }, { 1, 1, 1, -1 }, { 2, 2, 2, -1 }, { 3, 3, 3, -1 }, { 4, 4, 4, -1 }, { 5, -1, 5, -1 }, { 6, -1, 6, -1 },
        { 7, 5, 7, 1 }, { 8, 6, 8, -1 }, { 9, -1, 9, -1 }, { 10, -1, -1, -1 }, { 11, 7, 10, 2 }, { 12, 8, 11, 3 },
    };

    constexpr int cabinetBanks[][4] = { { 0, 0, 0, -1 }, { 1, 1, 1, -1 }, { 2, 2, 2, -1 }, { 3, 2, 2, -1 }, { 4, 3, 3, -1 }, { 5, 4, 4, -1 } };

    constexpr int compressorKnees[][4] = { { 0, 0, 0, 0 }, { 1, -1, 1, 1 }, { 2, 1, 2, 2 }, { 3, -1, 3, 3 }, { 4, 2, 4, 4 } };

    constexpr int multiplexerInputs[][4] = {
        { 0, 0, 0, -1 }, { 1, 1, 1, -1 }, { 2, 2, 2, -1 }, { 3, 3, 3, -1 }, { 4, -1, 4, -1 }, { 5, -1, 5, -1 },
        { 6, 4, 6, -1 }, { 7, 5, 7, -1 }, { 8, -1, 8, -1 }, { 9, -1, -1, -1 }, { 10, 6, 9, -1 }, { 11, 7, 10, -1 },
    };

    /** Re-encodes a word by one of the table-version formulas, keeping the low 16 bits of the truncated result. */
    uint16_t reencode (uint16_t word, double base, double factor, float scale)
    {
        const float fraction = (float) word * 1.5259255e-5f;
        const double inner = std::pow (base, (double) fraction) * factor;

        if (! (inner > 0.0))
            return 0;

        const double result = std::log10 (inner) * (double) scale * (double) 65534.0f + (double) 0.5f;

        if (! std::isfinite (result))
            return 0;

        return (uint16_t) (uint32_t) (int64_t) std::trunc (result);
    }

    bool crosses323 (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion) noexcept
    {
        if (! isFirstFamily (destinationModel) || ! isFirstFamily (sourceModel))
            return false;

        const bool destinationNew = destinationVersion >= (destinationModel == 18 ? 325 : 324);
        const bool sourceOld = sourceVersion <= (sourceModel == 18 ? 324 : 323);
        return destinationNew && sourceOld;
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

    if (blockId >= (secondFamily ? 210 : 1024))
        return 6;

    int type = 0;

    if (secondFamily)
    {
        if (blockId <= 201)
            type = (int) layoutTypeOfBlockId ((uint32_t) blockId);
        else if (blockId <= 205)
            type = 59;
        else if (blockId == 206)
            type = 60;
        else if (blockId == 207)
            type = 61;
        else if (blockId == 208)
            type = 62;
    }
    else if (model == 16)
    {
        type = (int) effectTypeOfBlockId ((uint32_t) blockId);
    }
    else
    {
        type = (int) layoutTypeOfBlockId ((uint32_t) blockId);
    }

    const int bound = model == 16 ? 61 : secondFamily ? 63 : 59;
    return type >= bound ? 0 : type;
}

int PresetTranslatorCorva::getEffectTypeInfo (int model, int blockId) noexcept
{
    const auto type = getModelEffectType (model, blockId);
    return type < 0 ? 0 : juce::jmax (0, (int) shapeOf (model, type).channels);
}

int PresetTranslatorCorva::getParameterCount (int model, int blockId) noexcept
{
    const auto type = getModelEffectType (model, blockId);
    return type < 0 ? 0 : juce::jmax (0, (int) shapeOf (model, type).parameters);
}

int PresetTranslatorCorva::mapParameterId (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                           int effectType, int sourceId) noexcept
{
    const auto scheme = schemeOf (effectType);
    const auto destination = columnOf (scheme, destinationModel, destinationVersion);
    const auto source = columnOf (scheme, sourceModel, sourceVersion);

    if (destination < 0 || source < 0)
        return -1;

    if (! hasMap (effectType) || destination == source)
        return sourceId;

    if (effectType == 3) // Modifier: every row is {r, r, r, r + 10}
    {
        const int row = source == 3 ? sourceId - 10 : sourceId;

        if (row < 0 || row >= 25)
            return -1;

        return destination == 3 ? row + 10 : row;
    }

    if (effectType >= 41 && effectType <= 45)
    {
        for (const auto& row : inputMap)
            if (row[source] == sourceId)
                return row[destination];

        return -1;
    }

    // The rows of the other maps are not carried here (see canMapParameters).
    return -1;
}

bool PresetTranslatorCorva::canMapParameters (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                              int effectType) noexcept
{
    const auto scheme = schemeOf (effectType);
    const auto destination = columnOf (scheme, destinationModel, destinationVersion);
    const auto source = columnOf (scheme, sourceModel, sourceVersion);

    if (destination < 0 || source < 0)
        return false;

    return ! hasMap (effectType) || destination == source || effectType == 3 || (effectType >= 41 && effectType <= 45);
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

//==============================================================================
namespace
{
    /** The words of one block being translated, with the checks every rule makes before it writes one. */
    struct WordRules
    {
        int destinationModel, sourceModel;
        uint16_t destinationVersion, sourceVersion;
        int sourceCount, destinationCount;
        uint16_t* destination;

        /** A word a rule writes must lie in the destination array and, where the rule says so, below the source count. */
        bool inDestination (int word) const noexcept { return word >= 0 && word < destinationCount; }
        bool inBoth (int word) const noexcept { return inDestination (word) && word < sourceCount; }
    };

    /** The Cabinet block's rules: the bank numbers, the level scale between the families and the early speaker tables. */
    void translateCabinetWords (const WordRules& rules)
    {
        const auto destinationModel = rules.destinationModel, sourceModel = rules.sourceModel;
        const auto destinationVersion = rules.destinationVersion, sourceVersion = rules.sourceVersion;
        const auto sourceCount = rules.sourceCount;
        auto* destination = rules.destination;
        const auto inDestination = [&rules] (int word) { return rules.inDestination (word); };
        const auto inBoth = [&rules] (int word) { return rules.inBoth (word); };
        const auto throughMap = [] (int mapped) { return (uint16_t) (mapped < 0 ? 0 : mapped); };

    for (int k = 0; k < 4; ++k)
        if (inBoth (k))
            destination[k] = throughMap (mapFourColumns (cabinetBanks, destinationModel, sourceModel, destination[k]));

    if (sourceModel == 16 && (destinationModel == 17 || destinationModel == 18))
    {
        if (sourceVersion >= 295)
            for (int word : { 16, 17 })
                if (inBoth (word))
                    destination[word] = (uint16_t) (juce::jmin<int> (destination[word], 6553) * 10);

        for (int word : { 70, 71 })
            if (sourceCount > word && inDestination (word))
                destination[word] = 0;
    }
    else if ((sourceModel == 17 || sourceModel == 18) && destinationModel == 16)
    {
        if (destinationVersion >= 295)
            for (int word : { 16, 17 })
                if (inBoth (word))
                    destination[word] = (uint16_t) (destination[word] / 10);

        for (int word : { 70, 71 })
            if (sourceCount > word && inDestination (word))
                destination[word] = 0;

        for (int word : { 26, 27 })
            if (inDestination (word))
                destination[word] = 1;
    }

    if (isFirstFamily (sourceModel) && isFirstFamily (destinationModel))
    {
        for (int word = 85; word <= 88; ++word)
        {
            if (! inBoth (word))
                continue;

            auto& value = destination[word];

            if (destinationVersion >= 315 && sourceVersion <= 314 && value < 39)
                value = (uint16_t) (value < 20 ? value : value <= 28 ? value + 1 : value + 2);

            if (destinationVersion >= 320 && sourceVersion < 320 && value < 43)
                value = (uint16_t) (value == 0 ? 0 : value <= 4 ? value + 1 : value + 2);
        }
    }

    if (destinationModel == 17 && destinationVersion >= 318 && destinationVersion <= 321 && (sourceModel == 16 || sourceModel == 18)
        && sourceVersion == 319 && sourceCount >= 86)
    {
        for (int word = 85; word <= 88; ++word)
            if (inBoth (word))
                destination[word] = (uint16_t) (destination[word] == 13 ? 0 : destination[word] > 13 ? destination[word] - 1 : destination[word]);
    }
    }
} // namespace

//==============================================================================
void PresetTranslatorCorva::translateParameter (int destinationModel, int sourceModel, uint16_t destinationVersion, uint16_t sourceVersion,
                                                int blockId, int sourceCount, const uint16_t* source, uint16_t* destination,
                                                int destinationCount)
{
    if (source == nullptr || destination == nullptr || destinationCount <= 0)
        return;

    const int type = (int) effectTypeOfBlockId ((uint32_t) juce::jmax (0, blockId));
    const auto placed = [&] (int sourceId)
    { return mapParameterId (destinationModel, sourceModel, destinationVersion, sourceVersion, type, sourceId); };

    for (int i = 0; i < sourceCount; ++i)
        if (const auto j = placed (i); j >= 0 && j < destinationCount)
            destination[j] = source[i];

    // A word a rule writes must lie in the destination array and, where the rule says so, below the source count.
    const auto inDestination = [&] (int word) { return word >= 0 && word < destinationCount; };
    const auto inBoth = [&] (int word) { return inDestination (word) && word < sourceCount; };
    const auto throughMap = [] (int mapped) { return (uint16_t) (mapped < 0 ? 0 : mapped); };

    switch (type)
    {
        case 7: // Compressor: the sidechain source and, to and from the Pell's early tables, the knee
        {
            if (isFirstFamily (sourceModel) && isValidModel (destinationModel))
                if (const auto i = placed (10); inBoth (i))
                    destination[i] = throughMap (mapSidechainSource (destinationModel, sourceModel, destination[i]));

            if ((destinationModel == 17 && destinationVersion < 318) || (sourceModel == 17 && sourceVersion <= 317))
                if (const auto i = placed (5); inBoth (i))
                    destination[i] = throughMap (mapCompressorKnee (destinationModel, sourceModel, destination[i]));

            break;
        }

        case 10: // Amplifier
        {
            const int defaultWord = destinationModel == 16 ? 139 : destinationModel == 17 ? 141 : destinationModel == 18 ? 144 : destinationModel == 21 ? 145 : -1;

            if (inDestination (defaultWord) && destination[defaultWord] == 0)
                destination[defaultWord] = 65534;

            if (crosses323 (destinationModel, sourceModel, destinationVersion, sourceVersion))
            {
                const int ampType = destinationModel == 16 ? 0 : destinationModel == 17 ? 6 : 10;
                const int tubeType = destinationModel == 16 ? 68 : destinationModel == 17 ? 70 : 74;
                const auto a = placed (ampType);
                const auto b = placed (tubeType);

                if (inDestination (a) && inDestination (b) && destination[a] == 50)
                    destination[b] = 25;
            }

            break;
        }

        case 11: // Cabinet
            translateCabinetWords ({ destinationModel, sourceModel, destinationVersion, sourceVersion, sourceCount, destinationCount, destination });
            break;

        case 12: // Reverb
            if (destinationModel == 17 && sourceCount >= 44 && inDestination (43))
                destination[43] = 0;

            break;

        case 13: // Delay
        {
            if (destinationModel == 17 && destinationVersion <= 265 && (sourceModel == 16 || sourceModel == 18))
            {
                const int a = sourceModel == 16 ? 2 : 12;
                const int b = sourceModel == 16 ? 26 : 30;

                for (int word : { placed (a), placed (b) })
                    if (inDestination (word))
                        destination[word] = (uint16_t) (destination[word] >= 32768 ? 65535 : destination[word] * 2);
            }
            else if (sourceModel == 17 && sourceVersion <= 265 && ((destinationModel == 16 && destinationVersion >= 281) || destinationModel == 18))
            {
                for (int word : { placed (8), placed (26) })
                    if (inDestination (word))
                        destination[word] = (uint16_t) (destination[word] >> 1);
            }

            break;
        }

        case 23: // Pitch Shifter: the low-pass frequency's encoding changed with table 323
            if (isFirstFamily (sourceModel) && isFirstFamily (destinationModel) && destinationVersion >= 323 && sourceVersion <= 322
                && inDestination (57))
                destination[57] = reencode (destination[57], 10.0, 2000.0 * (double) 0.005f, 0.5f);

            break;

        case 35: // Gate / Expander
        {
            if (isValidModel (destinationModel) && isValidModel (sourceModel))
                if (const auto i = placed (5); inBoth (i))
                    destination[i] = throughMap (mapSidechainSource (destinationModel, sourceModel, destination[i]));

            if (crosses323 (destinationModel, sourceModel, destinationVersion, sourceVersion) && inDestination (1))
                destination[1] = reencode (destination[1], 1000.0, 0.001 * (double) 10000.0f, 0.25f);

            break;
        }

        case 41: case 42: case 43: case 44: case 45: // Inputs: the attack time's encoding changed with table 324
            if (crosses323 (destinationModel, sourceModel, destinationVersion, sourceVersion))
                if (const auto i = placed (3); inDestination (i))
                    destination[i] = reencode (destination[i], 100.0, 0.001 * (double) 10000.0f, 1.0f / 3.0f);

            break;

        case 54: // Multiplexer: the input selector
            if (isValidModel (destinationModel) && isValidModel (sourceModel) && sourceCount >= 1)
                destination[0] = throughMap (mapMultiplexerInput (destinationModel, sourceModel, destination[0]));

            break;

        default:
            break;
    }
}
