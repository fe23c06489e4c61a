/*
 * Gives each block image set the ids of the blocks it stands for. assignBlockIds looks each set's
 * name up in a fixed table and adds the ids of the matching range. The sets must therefore be in
 * blockImageSets, with their names filled in, before it is called.
 */
#include "skin/OstraImageDepot.h"

namespace
{
    /** The block ids of one image-set name: count ids from first on (count 0: none). */
    struct BlockIdRange
    {
        // Compared with the set's name exactly, including case.
        const char* name;
        int first;
        int count;
    };

    // Every name's ids happen to be consecutive on the Ostra, so a range says them all.
    static constexpr BlockIdRange blockIdRanges[] = {
        { "shunt", 1024, 64 },
        { "Amp", 58, 2 },
        { "Cab", 62, 2 },
        { "Chorus", 78, 2 },
        { "Compressor", 46, 2 },
        { "Crossover", 142, 2 },
        { "Delay", 70, 2 },
        { "Drive", 118, 3 },
        { "Enhancer", 122, 2 },
        { "FeedbackSend", 182, 2 },
        { "FeedbackReturn", 186, 2 },
        { "Filter", 114, 4 },
        { "Flanger", 82, 2 },
        { "Formant", 98, 2 },
        { "GateExpander", 146, 4 },
        { "Global", 1, 1 },
        { "GraphicEQ", 50, 4 },
        { "IRPlayer", 0, 0 },
        { "MegaTap", 138, 2 },
        { "MidiBlock", 190, 1 },
        { "Mixer", 126, 4 },
        { "MultibandComp", 154, 2 },
        { "MultiDelay", 74, 2 },
        { "Multiplexer", 191, 2 },
        { "ParametricEQ", 54, 4 },
        { "Perform", 201, 1 },
        { "Phaser", 90, 2 },
        { "Pitch", 110, 1 },
        { "PlexDelay", 178, 1 },
        { "Resonator", 162, 2 },
        { "Reverb", 66, 2 },
        { "RingMod", 150, 1 },
        { "Rotary", 86, 2 },
        { "RTA", 0, 0 },
        { "Synth", 130, 1 },
        { "TenTapDelay", 158, 2 },
        { "Vocoder", 0, 0 },
        { "VolPan", 102, 4 },
        { "PanTrem", 106, 2 },
        { "Wah", 94, 2 },
        { "Looper", 166, 1 },
        { "Timbrefit", 0, 0 },
        { "Input1", 37, 1 },
        { "Input2", 38, 1 },
        { "Input3", 39, 1 },
        { "Input4", 40, 1 },
        { "InputUSB", 41, 1 },
        { "Output1", 42, 1 },
        { "Output2", 43, 1 },
        { "Output3", 44, 1 },
        { "Output4", 45, 1 },
        { "Controllers", 2, 1 },
    };
}

// Ids are added to those a set already holds, as nothing is cleared here. A set whose name is not
// in the table gets none.
void OstraImageDepot::assignBlockIds()
{
    for (auto* set : blockImageSets)
    {
        if (set == nullptr)
            continue;

        for (const auto& range : blockIdRanges)
        {
            if (set->name == range.name)
            {
                // "Drive" starts at 118 with a count of 3 and so gets 118, 119 and 120. A count of
                // 0 adds nothing. The highest id in the table, 1024 + 63 = 1087, fits the 16-bit
                // cast.
                for (int i = 0; i < range.count; ++i)
                    set->blockIds.add ((juce::uint16) (range.first + i));

                // No name occurs twice in the table, so the search can end at the first match.
                break;
            }
        }
    }
}
