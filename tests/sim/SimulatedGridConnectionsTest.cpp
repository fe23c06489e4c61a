/*
 * Sends connect and disconnect requests for pairs of grid cells and checks both the reply's flag
 * and the cells that result. A cell's index is column * 6 + row, and its second number is a mask
 * with one bit for each row of the column before it that feeds it. The requests go straight to the
 * static respond functions with a state, without a unit in between. The last test moves a row and
 * expects the masks to follow.
 */
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedGridConnections.h"
#include "sim/SimulatedScenesAndLayouts.h"

#include <gtest/gtest.h>

namespace
{
    using Cell = SimulatedUnitState::GridCell;

    // Builds the request half by hand. The payload is copied with no check of its size, so it must
    // fit the half's own buffer; the tests here pass two bytes at most.
    ParamMessageHalf request (uint32_t requestId, uint32_t value, std::vector<uint8_t> payload = {})
    {
        ParamMessageHalf half;
        half.requestId = requestId;
        half.value = value;
        half.length = (uint32_t) payload.size();
        std::copy (payload.begin(), payload.end(), half.payload);
        return half;
    }

    // The check is an EXPECT because an ASSERT can't be used in a function that returns a value.
    uint32_t flagOf (const juce::MidiMessage& reply)
    {
        ParamMessageHalf half;
        EXPECT_TRUE (ParamCodec::parse (reply, half));
        return half.flag;
    }

    /** An empty grid with Amp 1 at (1, 1), Cab 1 at (1, 2) and Reverb 1 at (4, 2). */
    void fill (SimulatedUnitState& state)
    {
        SimulatedUnitState::Preset preset;
        preset.grid[7] = { 58, 0 };
        preset.grid[13] = { 62, 0 };
        preset.grid[16] = { 66, 0 };
        state.setCurrentContents (preset);
    }
} // namespace

TEST (SimulatedGridConnections, connectsAndDisconnectsNeighbouringCellsAndRefusesTheRest)
{
    struct Row
    {
        const char* name;
        uint32_t action;
        std::vector<uint8_t> cells;
        uint32_t flag;
        // What cells 13 and 16 must hold afterwards. Both are compared in each row, so a cable
        // drawn to the wrong cell shows up too.
        Cell cell13, cell16;
    };

    // Cells 7 and 13 are row 1 of columns 1 and 2, so connecting them sets bit 1 in cell 13. Cell
    // 16 is row 4 of column 2 and gets the same bit, as the source row is still 1. Cells 1 and 13
    // lie two columns apart, and cell 14 is empty.
    const Row rows[] = {
        { "connectSameRow", 1, { 7, 13 }, 0, { 62, 1 << 1 }, { 66, 0 } },
        { "connectAnotherRow", 1, { 7, 16 }, 0, { 62, 0 }, { 66, 1 << 1 } },
        { "connectToAnEmptyCell", 1, { 7, 14 }, SimulatedDefinitions::errorUnknownValue, { 62, 0 }, { 66, 0 } },
        { "notNeighbours", 1, { 1, 13 }, SimulatedDefinitions::errorUnknownValue, { 62, 0 }, { 66, 0 } },
        { "outsideTheGrid", 1, { 7, 90 }, SimulatedDefinitions::errorUnknownValue, { 62, 0 }, { 66, 0 } },
        { "shortPayload", 1, { 7 }, SimulatedDefinitions::errorUnknownValue, { 62, 0 }, { 66, 0 } },
        { "unknownAction", 3, { 7, 13 }, SimulatedDefinitions::errorUnknownValue, { 62, 0 }, { 66, 0 } },
        { "disconnectANonexistentCable", 2, { 7, 13 }, 0, { 62, 0 }, { 66, 0 } },
    };

    for (const auto& row : rows)
    {
        // A new state for each row, or a cable made by one row would still be there for the next.
        SimulatedUnitState state;
        fill (state);
        const auto reply = SimulatedGridConnections::respond (state, request (53, row.action, row.cells));
        EXPECT_EQ (flagOf (reply), row.flag) << row.name;
        EXPECT_EQ (state.getCurrentGrid()[13], row.cell13) << row.name;
        EXPECT_EQ (state.getCurrentGrid()[16], row.cell16) << row.name;
    }

    // The table's disconnect row starts without a cable, so the removal of a real one is tried
    // here.
    SimulatedUnitState state;
    fill (state);
    SimulatedGridConnections::respond (state, request (53, 1, { 7, 13 }));
    SimulatedGridConnections::respond (state, request (53, 2, { 7, 13 }));
    EXPECT_EQ (state.getCurrentGrid()[13], (Cell { 62, 0 }));
}

TEST (SimulatedGridConnections, aRowMovedOnTheUnitTakesItsCablesAlong)
{
    SimulatedUnitState state;
    fill (state);
    SimulatedGridConnections::respond (state, request (53, 1, { 7, 13 }));

    // Row 1 changes places with row 2: the cable from (1, 1) to (1, 2) now runs along row 2.
    SimulatedScenesAndLayouts::respond (state, request (48, 7));
    SimulatedScenesAndLayouts::respond (state, request (54, 7));

    // The amp goes from 7 to 8 and the cab from 13 to 14. The mask has to change from bit 1 to bit
    // 2 as well, since a bit stands for the source's row.
    const auto grid = state.getCurrentGrid();
    EXPECT_EQ (grid[8], (Cell { 58, 0 }));
    EXPECT_EQ (grid[14], (Cell { 62, 1 << 2 }));
    EXPECT_EQ (grid[7].blockId, 0);
}
