/*
 * Drives a simulated unit's foot controller from two sides: parameter requests sent through ask,
 * and typed lines given to the front panel. Both work on one shared SimulatedUnitState, so what a
 * line changes can be read back from a reply or straight from the state. Panel lines count layouts
 * and switches from 1, while parameters and state calls count from 0.
 */
#include "comm/ParamCodec.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedUnit.h"

#include "SimulatedRequests.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int64_t seed = 5;
    constexpr uint32_t layoutBlock = 199, perPresetBlock = 200;
    constexpr uint32_t setValue = 9, valueAndText = 26, wholeValue = 27;

    // Reads one text of a mini-display reply. A text takes at most 11 bytes from start and ends
    // early at a zero, so the second one begins at offset 11 however short the first is.
    juce::String field (const ParamMessageHalf& reply, int start)
    {
        juce::String text;

        for (int c = start; c < start + 11 && reply.payload[c] != 0; ++c)
            text += (char) reply.payload[c];

        return text;
    }
} // namespace

TEST (SimulatedFootController, everyLinkOfEverySwitchIsAParameter)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);

    // The fourth hold view link of the last switch of the last layout, and of the last per-preset switch.
    for (auto [block, param] : { std::pair<uint32_t, uint32_t> { layoutBlock, 6077 + 3 * 108 + 107 }, { perPresetBlock, 1429 + 3 * 24 + 23 } })
    {
        EXPECT_EQ (ask (unit, setValue, block, param, ParamCodec::bitsOfFloat (2.0f)).flag, 0u);
        EXPECT_EQ (ask (unit, wholeValue, block, param).value, 2u);
    }

    // One past the links tried above: 6077 + 3 * 108 + 107 is 6508, and 1429 + 3 * 24 + 23 is
    // 1524.
    EXPECT_NE (ask (unit, wholeValue, layoutBlock, 6509).flag, 0u);
    EXPECT_NE (ask (unit, wholeValue, perPresetBlock, 1525).flag, 0u);
}

TEST (SimulatedFootController, miniDisplayTextsFollowTheChosenLayout)
{
    SimulatedUnitState state (seed);
    SimulatedUnit unit (state);
    SimulatedFrontPanel panel (state);

    EXPECT_TRUE (panel.execute ("switch 3 2 tap 3 0").startsWith ("ok"));
    EXPECT_TRUE (panel.execute ("switch 3 2 hold 6 1").startsWith ("ok"));
    // Layout 3, switch 2 lands at index (3 - 1) * 12 + (2 - 1) = 25, written here as 24 + 1.
    EXPECT_EQ (SimulatedScenesAndLayouts::getLayoutValue (state, layoutBlock, 24 + 1), 3);

    // The hold function shows its custom label when its mini-display choice is "Custom".
    ask (unit, setValue, layoutBlock, 5602, ParamCodec::bitsOfFloat (2.0f));
    const auto reply = ask (unit, valueAndText, layoutBlock, 5603 + 1);
    EXPECT_EQ (reply.flag, 0u);
    EXPECT_EQ (reply.length, 23u);
    // Layout and switch count from 0 here, so 2 and 1 are the panel's layout 3 and switch 2.
    const auto texts = SimulatedScenesAndLayouts::getMiniDisplayTexts (state, 2, 1);
    EXPECT_FALSE (texts.first.isEmpty());
    EXPECT_EQ (field (reply, 0), texts.first);
    EXPECT_EQ (field (reply, 11), texts.second);

    // Another layout chosen: that layout's switch 2 has no function and shows nothing.
    ask (unit, setValue, layoutBlock, 5602, ParamCodec::bitsOfFloat (0.0f));
    EXPECT_EQ (field (ask (unit, valueAndText, layoutBlock, 5603 + 1), 0), "");
}

TEST (SimulatedFootController, theFrontPanelsSwitchCommandChecksItsWords)
{
    SimulatedUnitState state (seed);
    SimulatedFrontPanel panel (state);

    EXPECT_TRUE (panel.execute ("switch 9 12 ring 12").startsWith ("ok"));
    // The last switch: (9 - 1) * 12 + (12 - 1) = 107.
    EXPECT_EQ (SimulatedScenesAndLayouts::getLayoutValue (state, layoutBlock, 4618 + 107), 12);
    EXPECT_TRUE (panel.execute ("switch 1 name Live Set").startsWith ("ok"));
    // The name keeps its space, so the panel must take the rest of the line and not just one word.
    EXPECT_EQ (SimulatedScenesAndLayouts::getLayoutText (state, layoutBlock, 1944, 32), "Live Set");

    for (const auto* bad : { "switch 0 1 ring 3", "switch 1 13 ring 3", "switch 1 1 ring 13", "switch 1 1 tap 14 0", "switch x", "switch" })
        EXPECT_TRUE (panel.execute (bad).startsWith ("error")) << bad;
}
