/*
 * Sets, steps and reads the switch parameters of block 200, with one row on block 199 to show that
 * layouts name their functions the same way. Requests go through ask to a unit built on a shared
 * state, and presets are changed and saved on that state directly. A category decides which
 * functions a switch can have, so the tests set the category before the function.
 */
#include "comm/ParamCodec.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

// The simulated unit's block 200: the per-preset switches a preset carries, the names it gives
// switch categories and functions, its steps and its defaults.

namespace
{
    struct Unit
    {
        // The body runs once the three members exist, so the firmware version is set with the
        // model already in scope.
        Unit()
            : state (3), unit (state) { state.setFirmwareVersion (9, 3); }

        // The cast turns the reply's unsigned value back into a signed one, so an unset override
        // reads as -1 and not as 4294967295.
        int32_t read (uint32_t block, uint32_t param) { return (int32_t) ask (unit, 27, block, param).value; }

        SimulatedUnitState state;
        SimulatedUnit unit;
        ScopedOstraModel model;
    };

    uint32_t bitsOf (float value)
    {
        return ParamCodec::bitsOfFloat (value);
    }
} // namespace

TEST (SimulatedPerPresetSwitches, categoriesAndFunctionsAnswerWithTheirNames)
{
    Unit u;
    struct Case
    {
        uint32_t block, categoryParam, functionParam;
    };

    // The function lies one full set of switches after its category: 24 on for a preset's switches
    // (3 and 27), 108 on for the layouts' (5 and 113).
    const Case cases[] = { { 200, 3, 27 }, { 200, 216 + 23, 240 + 23 }, { 199, 5, 108 + 5 } };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.block) + "/" + juce::String (row.categoryParam));
        ask (u.unit, 9, row.block, row.categoryParam, bitsOf (8.0f));
        ask (u.unit, 9, row.block, row.functionParam, bitsOf (1.0f));
        EXPECT_EQ (textOf (ask (u.unit, 26, row.block, row.categoryParam)), "Looper");
        EXPECT_EQ (textOf (ask (u.unit, 26, row.block, row.functionParam)), "Play/Stop");

        // A function the category lacks is named by its number.
        ask (u.unit, 9, row.block, row.functionParam, bitsOf (40.0f));
        EXPECT_EQ (textOf (ask (u.unit, 26, row.block, row.functionParam)), "40");
    }

    EXPECT_EQ (textOf (ask (u.unit, 26, 200, 0)), "--");
}

TEST (SimulatedPerPresetSwitches, stepsStayWithinTheCategoryAndItsFunctions)
{
    Unit u;
    ask (u.unit, 9, 200, 0, bitsOf (12.0f));
    ask (u.unit, 10, 200, 0);
    ask (u.unit, 10, 200, 0);
    // The second step up has nowhere to go, as 13 is the last category. The large step down then
    // takes off ten and gives 3.
    EXPECT_EQ (u.read (200, 0), 13);
    ask (u.unit, 13, 200, 0);
    EXPECT_EQ (u.read (200, 0), 3);

    ask (u.unit, 9, 200, 0, bitsOf (8.0f)); // looper: six functions
    ask (u.unit, 12, 200, 24);
    // Six functions are numbered 0 to 5, so the large step up ends at 5.
    EXPECT_EQ (u.read (200, 24), 5);
    ask (u.unit, 11, 200, 72);
    // Stepping a function down ends at -1, one below the first function.
    EXPECT_EQ (u.read (200, 72), -1);
}

TEST (SimulatedPerPresetSwitches, theSwitchesBelongToThePresetAndOverridesStartAtNone)
{
    Unit u;
    // The overrides run from 960 to 1067 and start at -1, since 0 would be a choice of its own;
    // the links start at 0.
    EXPECT_EQ (u.read (200, 960), -1);
    EXPECT_EQ (u.read (200, 1067), -1);
    EXPECT_EQ (u.read (200, 1524), 0);                // the last hold view link
    EXPECT_NE (ask (u.unit, 27, 200, 1525).flag, 0u); // past the block

    const auto first = u.state.getCurrentPreset();
    ask (u.unit, 9, 200, 1069, bitsOf (4.0f));
    ask (u.unit, 9, 200, 960, bitsOf (7.0f));
    EXPECT_TRUE (u.state.isEdited());

    // Changing preset discards the edit; storing keeps it.
    u.state.setCurrentPreset (first + 1);
    u.state.setCurrentPreset (first);
    EXPECT_EQ (u.read (200, 1069), 0);
    EXPECT_EQ (u.read (200, 960), -1);

    ask (u.unit, 9, 200, 1069, bitsOf (4.0f));
    u.state.savePreset (first);
    u.state.setCurrentPreset (first + 1);
    // The save went to the first preset alone, so its neighbour still reads 0.
    EXPECT_EQ (u.read (200, 1069), 0);
    u.state.setCurrentPreset (first);
    EXPECT_EQ (u.read (200, 1069), 4);

    ask (u.unit, 15, 200, 960);
    // The default of an override is -1, not 0.
    EXPECT_EQ (u.read (200, 960), -1);
}
