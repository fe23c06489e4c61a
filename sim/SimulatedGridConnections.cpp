/*
 * Makes or cuts one cable of the routing grid per request. respond() prepares the reply and lets
 * connect() check the request against a copy of the grid. Only the destination cell is written
 * back, because a cable exists solely as a bit in the cell it feeds.
 */
#include "sim/SimulatedGridConnections.h"

#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedReplies.h"

namespace
{
    bool connect (SimulatedUnitState& state, const ParamMessageHalf& request)
    {
        constexpr int rows = SimulatedUnitState::gridRows;

        if (request.length < 2)
            return false;

        const int source = request.payload[0];
        const int destination = request.payload[1];

        // Cells count down each column, six to a column: source 8 is column 1, row 2, so only
        // cells 12 to 17 pass, and its bit is 1 << 2 = 4.
        if (source >= SimulatedUnitState::numGridCells || destination >= SimulatedUnitState::numGridCells || destination / rows != source / rows + 1)
            return false;

        const auto grid = state.getCurrentGrid();
        auto cell = grid[(size_t) destination];
        const auto bit = (uint16_t) (1u << (source % rows));

        if (request.value == SimulatedGridConnections::actionConnect)
        {
            if (grid[(size_t) source].blockId == 0 || cell.blockId == 0)
                return false;

            cell.inputMask = (uint16_t) (cell.inputMask | bit);
        }
        else if (request.value == SimulatedGridConnections::actionDisconnect)
        {
            cell.inputMask = (uint16_t) (cell.inputMask & ~bit);
        }
        else
        {
            return false;
        }

        // The copied cell goes back whole, so its block ID and its other cables stay as they were.
        state.setGridCell (destination, cell);
        state.setEdited (true);
        return true;
    }
} // namespace

juce::MidiMessage SimulatedGridConnections::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);
    reply.value = 0;

    if (! connect (state, request))
        reply.flag = SimulatedDefinitions::errorUnknownValue;

    return SimulatedReplies::build (codec);
}
