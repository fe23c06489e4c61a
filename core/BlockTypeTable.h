#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** One entry of a block-type table: the effect type of one block id. {-1, -1} ends a table. */
struct BlockTypePair
{
    int32_t effectType;
    int32_t blockId;
};

namespace BlockTypeTableDetail
{
    /** A run of consecutive block ids; with typeCountsUp each id takes the next type (inputs and outputs). */
    struct BlockIdRun
    {
        int32_t firstId;
        int32_t lastId;
        int32_t effectType;
        bool typeCountsUp;
    };

    /**
        The blocks 0 to 201, which every third-generation model numbers alike. Written once as runs
        so that the Ostra's table and the Varnex Trio's cannot drift apart.
    */
    inline constexpr BlockIdRun sharedRuns[] = {
        { 0, 0, 0, false },      // NULL
        { 1, 1, 1, false },      // Global
        { 2, 2, 2, false },      // Controllers
        { 3, 34, 3, false },     // Modifier 1-32
        { 35, 35, 4, false },    // Tuner
        { 36, 36, 5, false },    // IR Capture
        { 37, 45, 41, true },    // Input 1-5 (41-45), Output 1-4 (46-49)
        { 46, 49, 7, false },    // Compressor
        { 50, 53, 8, false },    // Graphic EQ
        { 54, 57, 9, false },    // Parametric EQ
        { 58, 61, 10, false },   // Amplifier
        { 62, 65, 11, false },   // Cabinet
        { 66, 69, 12, false },   // Reverb
        { 70, 73, 13, false },   // Delay
        { 74, 77, 14, false },   // Multi Delay
        { 78, 81, 16, false },   // Chorus
        { 82, 85, 17, false },   // Flanger
        { 86, 89, 18, false },   // Rotary
        { 90, 93, 19, false },   // Phaser
        { 94, 97, 20, false },   // Wahwah
        { 98, 101, 21, false },  // Formant
        { 102, 105, 40, false }, // Volume / Pan
        { 106, 109, 22, false }, // Tremolo / Panner
        { 110, 113, 23, false }, // Pitch Shifter
        { 114, 117, 24, false }, // Filter
        { 118, 121, 25, false }, // Drive
        { 122, 125, 26, false }, // Enhancer
        { 126, 129, 28, false }, // Mixer
        { 130, 133, 31, false }, // Synth
        { 134, 137, 32, false }, // Vocoder
        { 138, 141, 33, false }, // Megatap Delay
        { 142, 145, 34, false }, // Crossover
        { 146, 149, 35, false }, // Gate / Expander
        { 150, 153, 36, false }, // Ring Modulator
        { 154, 157, 37, false }, // Multiband Compressor
        { 158, 161, 38, false }, // Ten-Tap Delay
        { 162, 165, 39, false }, // Resonator
        { 166, 169, 50, false }, // Looper
        { 170, 173, 51, false }, // Timbre Fit
        { 174, 177, 52, false }, // Realtime Analyzer
        { 178, 181, 15, false }, // Plex Delay (after the analysers: the table is in block id order)
        { 182, 185, 29, false }, // Feedback Send
        { 186, 189, 30, false }, // Feedback Return
        { 190, 190, 53, false }, // Scene MIDI
        { 191, 194, 54, false }, // Multiplexer
        { 195, 198, 55, false }, // IR Player
        { 199, 201, 56, true },  // Foot Controller, Preset PX, Performance (56-58)
    };

    /** Blocks the Varnex Trio has beyond 201: Dynamic Distortion 1-4 (type 59) and four blocks of type 60. */
    inline constexpr BlockIdRun varnexTrioExtraRuns[] = {
        { 202, 205, 59, false },
        { 206, 209, 60, false },
    };

    /**
        Blocks the second family (models 20 and 21) has beyond 201, in its table's order: Dynamic
        Distortion 1-4 (59), Patch (60), Effect Ctrl (61), the shunt (6, id 210 and above) and 4CM (62).
    */
    inline constexpr BlockIdRun secondFamilyExtraRuns[] = {
        { 202, 205, 59, false },
        { 206, 206, 60, false },
        { 207, 207, 61, false },
        { 210, 210, 6, false },
        { 208, 208, 62, false },
    };

    /** The one shunt entry every table ends with; all ids of 1024 and above are shunts. */
    inline constexpr BlockIdRun shuntRun[] = { { 1024, 1024, 6, false } };

    template <size_t N>
    constexpr size_t countIds (const BlockIdRun (&runs)[N])
    {
        size_t count = 0;

        for (const auto& run : runs)
            count += (size_t) (run.lastId - run.firstId + 1);

        return count;
    }

    template <size_t Size, size_t N>
    constexpr size_t appendRuns (std::array<BlockTypePair, Size>& table, size_t position, const BlockIdRun (&runs)[N])
    {
        for (const auto& run : runs)
            for (int32_t id = run.firstId; id <= run.lastId; ++id)
                table[position++] = { run.typeCountsUp ? run.effectType + (id - run.firstId) : run.effectType, id };

        return position;
    }

    constexpr size_t ostraPairs = countIds (sharedRuns) + countIds (shuntRun);
    constexpr size_t varnexTrioPairs = countIds (sharedRuns) + countIds (varnexTrioExtraRuns) + countIds (shuntRun);

    constexpr std::array<BlockTypePair, ostraPairs + 1> makeOstraTable()
    {
        std::array<BlockTypePair, ostraPairs + 1> table {};
        auto position = appendRuns (table, 0, sharedRuns);
        position = appendRuns (table, position, shuntRun);
        table[position] = { -1, -1 };
        return table;
    }

    constexpr size_t secondFamilyPairs = countIds (sharedRuns) + countIds (secondFamilyExtraRuns);

    constexpr std::array<BlockTypePair, secondFamilyPairs + 1> makeSecondFamilyTable()
    {
        std::array<BlockTypePair, secondFamilyPairs + 1> table {};
        auto position = appendRuns (table, 0, sharedRuns);
        position = appendRuns (table, position, secondFamilyExtraRuns);
        table[position] = { -1, -1 };
        return table;
    }

    constexpr std::array<BlockTypePair, varnexTrioPairs + 1> makeVarnexTrioTable()
    {
        std::array<BlockTypePair, varnexTrioPairs + 1> table {};
        auto position = appendRuns (table, 0, sharedRuns);
        position = appendRuns (table, position, varnexTrioExtraRuns);
        position = appendRuns (table, position, shuntRun);
        table[position] = { -1, -1 };
        return table;
    }
}

/**
    The Ostra's block-type table: 203 pairs {effect type, block id} in block id order (0 to 201, then
    the shunt 1024), ended by {-1, -1}. Effect types 0 to 58. Constant; any thread may read it.
*/
inline constexpr auto BlockTypeTable = BlockTypeTableDetail::makeOstraTable();

/**
    The Varnex Trio's (model 16) block-type table, the first table of the block id functions: the
    Ostra's blocks 0 to 201, then 202-205 of type 59 (Dynamic Distortion) and 206-209 of type 60,
    then the shunt 1024; 211 pairs ended by {-1, -1}. Constant; any thread may read it.
*/
inline constexpr auto VarnexTrioBlockTypeTable = BlockTypeTableDetail::makeVarnexTrioTable();

/**
    The second family's (models 20 and 21) block-type table: blocks 0 to 201 as every model numbers
    them, then 202-205 (59), 206 (60), 207 (61), 210 (6, the shunt; ids from 210 up are shunts there)
    and 208 (62); 210 pairs ended by {-1, -1}. Constant; any thread may read it.
*/
inline constexpr auto SecondFamilyBlockTypeTable = BlockTypeTableDetail::makeSecondFamilyTable();

static_assert (SecondFamilyBlockTypeTable.size() == 210 + 1, "the second family's table holds 210 pairs and its end pair");
static_assert (BlockTypeTable.size() == 203 + 1, "the Ostra's table holds 203 pairs and its end pair");
static_assert (VarnexTrioBlockTypeTable.size() == 211 + 1, "the Varnex Trio's table holds 211 pairs and its end pair");
