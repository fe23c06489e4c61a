/*
 * Checks how a simulated unit keeps songs, sections and setlists as parameters of block 1, and how
 * it describes a stored preset. Requests go straight to the unit through `ask`, without an engine,
 * and the reply's flag tells acceptance (0) from refusal. Ids and stored indexes follow from
 * arithmetic on each range's first id, while the front panel counts songs, setlists and slots from
 * 1. One test changes the state through that panel and reads it back by request, since both work
 * on the same state object.
 */
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedSetlists.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

namespace
{
    constexpr uint32_t set = 9, clear = 15, valueAndText = 26, wholeValue = 27, changeCounter = 123;

    struct Unit
    {
        // `state` is declared before `unit`, so it is already built when the unit is constructed
        // with it.
        Unit() : state (4), unit (state) {}

        SimulatedUnitState state;
        SimulatedUnit unit;
    };

    uint32_t asFloat (float value)
    {
        // The request's value field is an integer, so a float travels as its bit pattern.
        return ParamCodec::bitsOfFloat (value);
    }

    /** Writes a name the way the setlist worker packs it: two characters a parameter, the first in the low byte. */
    void writeName (SimulatedUnit& unit, uint32_t firstId, const std::string& text)
    {
        // Zero filled, so all five parameters are written and a short name also overwrites the
        // tail of a longer one. "Intro" becomes 0x6E49, 0x7274, 0x006F, 0, 0.
        uint8_t bytes[10] = {};

        for (size_t i = 0; i < 10 && i < text.size(); ++i)
            bytes[i] = (uint8_t) text[i];

        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_EQ (ask (unit, set, 1, firstId + k, asFloat ((float) (bytes[2 * k] | bytes[2 * k + 1] << 8))).flag, 0u);
    }
} // namespace

TEST (SimulatedSetlists, eachSetlistParameterTakesTheValuesOfItsRangeAndRefusesOthers)
{
    Unit u;

    struct Case
    {
        uint32_t paramId;
        float value;
        bool accepted;
    };

    // The ranges are tried at or near their ends: 13201 to 13968 holds 128 songs of 6 sections,
    // 768 ids. The last case is 0x7F80, one above 0x7F7F.
    const Case cases[] = {
        { 13201, 512.0f, true },   // song 0 section 0: preset 511
        { 13968, 513.0f, false },  // past the last preset
        { 13970, 8.0f, true },     // scene 8
        { 14737, 9.0f, false },
        { 14739, 128.0f, true },   // setlist 1 slot 1: song 127
        { 14866, 129.0f, false },
        { 14888, 3.0f, true },     // the active setlist
        { 14888, 4.0f, false },
        { 14888, 1.5f, false },    // not a whole number
        { 14888, -1.0f, false },
        { 8721, (float) 0x6E49, true },
        { 9360, (float) 0x7F7F + 1.0f, false },
    };

    for (const auto& c : cases)
    {
        // Read before the write, because a refused value must leave this one in place. After 14888
        // takes 3, the refused 4, 1.5 and -1 each still read back as 3.
        const auto before = u.state.getParameter (1, 0, (int) c.paramId);
        const auto reply = ask (u.unit, set, 1, c.paramId, asFloat (c.value));
        EXPECT_EQ (reply.flag == 0, c.accepted) << c.paramId << " " << c.value;
        EXPECT_EQ (ask (u.unit, wholeValue, 1, c.paramId).value, (uint32_t) (int) (c.accepted ? c.value : before)) << c.paramId;
    }

    // The ids between the ranges are not the unit's.
    for (const auto gap : { 13969u, 14738u, 14867u })
        EXPECT_EQ (ask (u.unit, wholeValue, 1, gap).flag, SimulatedDefinitions::errorUnknownParameter) << gap;
}

TEST (SimulatedSetlists, aNameIsWrittenInPairsAndReadBackWholeFromAnyOfItsParameters)
{
    Unit u;
    // The steps are 5 ids per name and 30 per song's six section names, which gives 8736, 9461 and
    // 14873 here.
    constexpr uint32_t songName = 8721 + 5 * 3;        // song 3
    constexpr uint32_t sectionName = 9361 + 30 * 3 + 5 * 2; // its section 2
    constexpr uint32_t setlistName = 14868 + 5 * 1;    // setlist 1

    writeName (u.unit, songName, "Intro");
    EXPECT_EQ (ask (u.unit, wholeValue, 1, songName).value, 0x6E49u);
    EXPECT_EQ (ask (u.unit, wholeValue, 1, songName + 2).value, 0x006Fu);

    writeName (u.unit, sectionName, "Chorus Two!"); // cut to its first 10 characters
    writeName (u.unit, setlistName, "Friday");

    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, songName)), "Intro");
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, songName + 4)), "Intro") << "every parameter of a name answers the whole name";
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, sectionName)), "Chorus Two");
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, setlistName)), "Friday");
    EXPECT_EQ (SimulatedSetlists::getName (u.state, setlistName), "Friday");

    // Clearing a name's five ids leaves it empty; another name is untouched.
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ (ask (u.unit, clear, 1, songName + k).flag, 0u);

    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, songName)), "");
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, setlistName)), "Friday");
}

TEST (SimulatedSetlists, changesMoveTheGlobalBlocksCounterAndTheFrontPanelIsSeenByTheEditor)
{
    Unit u;
    SimulatedFrontPanel panel (u.state);
    // Taken before the panel commands, so the later reading must differ from it.
    const auto counter = ask (u.unit, changeCounter, 1, 0).value;

    EXPECT_TRUE (panel.execute ("setlist 2 name Gig").startsWith ("ok"));
    EXPECT_TRUE (panel.execute ("setlist 2 slot 1 7").startsWith ("ok"));
    EXPECT_TRUE (panel.execute ("song 7 name Opener").startsWith ("ok"));
    EXPECT_TRUE (panel.execute ("setlist 2 active").startsWith ("ok"));

    const auto after = ask (u.unit, changeCounter, 1, 0).value;
    EXPECT_NE (after, counter);
    EXPECT_NE (after, 0u);

    // The panel's numbers become offsets from 0: setlist 2 is one name (5 ids) and one row of
    // slots (32 ids) further on, and song 7 is six names on. The slot's value stays 7, while the
    // active setlist is stored as 1.
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, 14868 + 5)), "Gig");
    EXPECT_EQ (ask (u.unit, wholeValue, 1, 14739 + 32).value, 7u);
    EXPECT_EQ (textOf (ask (u.unit, valueAndText, 1, 8721 + 5 * 6)), "Opener");
    EXPECT_EQ (ask (u.unit, wholeValue, 1, 14888).value, 1u);
    EXPECT_EQ (panel.execute ("setlist 2"), "ok setlist 2 = \"Gig\" songs 7");

    // Each command is just outside a limit: four setlists, 32 slots, songs 1 to 128.
    for (const auto* refused : { "setlist 5", "setlist 1 slot 33 1", "setlist 1 slot 1 129", "song 0 name X", "song 129 name X" })
        EXPECT_TRUE (panel.execute (refused).startsWith ("error")) << refused;
}

TEST (SimulatedSetlists, presetInformationDescribesTheStoredPreset)
{
    Unit u;
    auto preset = u.state.getPreset (300);
    preset.sceneNames[0] = "Verse";
    preset.sceneNames[7] = "Outro";
    u.state.setPreset (300, preset);

    const auto reply = ask (u.unit, SimulatedSetlists::requestPresetInformation, 0, 0, 300);
    ASSERT_EQ (reply.flag, 0u);
    ASSERT_EQ (reply.length, 640u);
    // The number is little-endian: 300 arrives as 0x2C, 0x01.
    EXPECT_EQ (reply.payload[0] | reply.payload[1] << 8, 300);
    EXPECT_EQ (reply.payload[8], 0);
    // Scene names start at byte 48 and take 32 bytes each, so the eighth is at 272. Each is read
    // up to its zero byte.
    EXPECT_EQ (juce::String ((const char*) reply.payload + 48), "Verse");
    EXPECT_EQ (juce::String ((const char*) reply.payload + 48 + 7 * 32), "Outro");
    EXPECT_EQ (juce::String ((const char*) reply.payload + 48 + 32), preset.sceneNames[1]);

    // Presets run from 0 to 511, so 512 is the first number refused.
    EXPECT_EQ (ask (u.unit, SimulatedSetlists::requestPresetInformation, 0, 0, 512).flag, SimulatedDefinitions::errorUnknownValue);
}
