/*
 * Answers the requests that read or change the simulated unit's scenes, grid, channels, bypass,
 * names, saved presets and foot-controller layouts. answers() tells which requests belong here;
 * respond() starts a reply that echoes the request, then reads or alters the shared
 * SimulatedUnitState, leaving requests about one block to respondForBlock(). A refusal goes out as
 * value 0 with an error flag. Inserting, deleting and moving act on a grid position that an
 * earlier request stored, so the order of those requests matters. executeSwitchCommand() writes
 * the same layout parameters from a text command, so its changes show in later replies.
 */
#include "sim/SimulatedScenesAndLayouts.h"

#include "core/BlockIdFunctions.h"
#include "device/PxSwitchTables.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedLiveValues.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"
#include "sim/SimulatedReplies.h"
#include "sim/SimulatedSwitchTexts.h"

#include <cmath>

namespace
{
    /** Where the unit keeps the grid position of requests 48 and 51: no block has id 0. */
    constexpr int gridPositionBlock = 0;

    /** The text fields of the foot-controller blocks: first parameter, number of fields, characters each. */
    struct TextFields
    {
        uint32_t blockId;
        uint32_t first;
        uint32_t count;
        uint32_t length;
    };

    // Each character is a parameter of its own, so an entry covers count * length consecutive ids:
    // the 9 layout names fill 1944 to 2231, and the tap texts 2241 to 3428, right before the hold
    // texts. Entries of one block must not overlap, since the lookups below take the first match.
    constexpr TextFields textFields[] = {
        { 199, 1944, 9, 32 },     // layout names
        { 199, 2241, 108, 11 },   // tap display texts
        { 199, 3429, 108, 11 },   // hold display texts
        { 200, 432, 24, 11 },     // per-preset tap display texts
        { 200, 696, 24, 11 },     // per-preset hold display texts
    };

    // Ids are unsigned, so the upper bound alone is enough. respond() refuses ids past it, and
    // getLayoutValue() returns nothing for them, which ends a text read there.
    bool isLayoutParameter (uint32_t blockId, uint32_t paramId) noexcept
    {
        return (blockId == SimulatedScenesAndLayouts::layoutBlockId && paramId <= SimulatedScenesAndLayouts::lastLayoutParameter)
            || (blockId == SimulatedScenesAndLayouts::perPresetBlockId && paramId <= SimulatedScenesAndLayouts::lastPerPresetParameter);
    }

    /** The layout chooser of the mini-display texts and the texts themselves, one parameter per switch. */
    constexpr uint32_t miniDisplayLayoutParam = 5602;
    // Twelve ids, 5603 to 5614, one per switch; the value stored at 5602 picks the layout whose
    // texts they show.
    constexpr uint32_t firstMiniDisplayParam = 5603;
    constexpr int miniDisplayLength = 11;

    bool isMiniDisplayText (uint32_t blockId, uint32_t paramId) noexcept
    {
        return blockId == SimulatedScenesAndLayouts::layoutBlockId && paramId >= firstMiniDisplayParam && paramId < firstMiniDisplayParam + 12;
    }

    // These values take a path of their own through answerSceneValue(), with a range of 0 to 65535
    // and the plain number as their text.
    bool isSceneValue (uint32_t blockId, uint32_t paramId) noexcept
    {
        return blockId == SimulatedScenesAndLayouts::controllerBlockId
            && paramId >= SimulatedScenesAndLayouts::firstSceneValue && paramId <= SimulatedScenesAndLayouts::lastSceneValue;
    }

    // The end of a field is exclusive: the first one of block 200 ends at 432 + 24 * 11 = 696, so
    // id 696 matches the entry after it.
    bool isInTextField (uint32_t blockId, uint32_t paramId) noexcept
    {
        for (const auto& field : textFields)
            if (field.blockId == blockId && paramId >= field.first && paramId < field.first + field.count * field.length)
                return true;

        return false;
    }

    /** The characters left in the text field that paramId falls in, from paramId on; 1 outside every field. */
    int charactersFrom (uint32_t blockId, uint32_t paramId) noexcept
    {
        // Id 1950 on block 199 lies 6 past 1944, so 32 - 6 = 26 characters are left. The remainder
        // keeps a read from running on into the next name.
        for (const auto& field : textFields)
            if (field.blockId == blockId && paramId >= field.first && paramId < field.first + field.count * field.length)
                return (int) (field.length - (paramId - field.first) % field.length);

        return 1;
    }

    /** The name a request carries (up to a 0 byte); none when it holds a control character. */
    std::optional<juce::String> nameFromPayload (const ParamMessageHalf& request)
    {
        // The length comes from the message, so it is capped before any payload byte is read. A
        // name without a 0 byte ends at that cap.
        const auto length = std::min<uint32_t> (request.length, (uint32_t) SimulatedUnitState::nameLength);
        juce::String name;

        for (uint32_t i = 0; i < length && request.payload[i] != 0; ++i)
        {
            // The whole name is refused rather than the character dropped. Callers write to the
            // state only when a name comes back, so the old name stays.
            if (SimulatedUnitState::isControlCharacter (request.payload[i]))
                return std::nullopt;

            name += juce::String::charToString ((juce::juce_wchar) (request.payload[i] & 0x7F));
        }

        // An empty payload gives an empty name, not nullopt, and callers take it as a valid name.
        return name.trimEnd();
    }

    bool isKnownBlock (const SimulatedUnitState& state, uint32_t blockId)
    {
        // Builds the whole record just to see whether there is one, so a block is known here
        // exactly when request 1 would describe it.
        return SimulatedPresetState::makeBlockState (state, blockId).has_value();
    }

    using SimulatedReplies::build;
    using SimulatedReplies::setText;

    // Applies a set, clear or step first and then reads the parameter back, so the reply carries
    // what is stored rather than what was asked for. A refusal only sets the reply's flag, which
    // respond() turns into the error message.
    void answerLayoutParameter (SimulatedUnitState& state, const ParamMessageHalf& request, ParamMessageHalf& reply)
    {
        const auto blockId = (int) request.a;
        const auto paramId = (int) request.b;

        if (request.requestId == SimulatedScenesAndLayouts::requestSetValue)
        {
            const auto value = ParamCodec::floatOfBits (request.value);

            // The order of these tests matters: NaN and infinity go first, then the range, because
            // converting a float too large for int32_t is undefined. The range applies after
            // rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and is refused.
            if (! std::isfinite (value) || std::round (value) < -32768.0f || std::round (value) > 32767.0f
                || ! SimulatedScenesAndLayouts::isAcceptableValue (request.a, request.b, (int32_t) std::round (value)))
            {
                reply.flag = SimulatedDefinitions::errorUnknownValue;
                return;
            }

            state.setParameter (blockId, 0, paramId, std::round (value));
        }
        else if (request.requestId == SimulatedScenesAndLayouts::requestClearValue)
        {
            // Ids 960 to 1067 of block 200 begin right after its last text field (696 + 24 * 11 =
            // 960). They are cleared to -1, so there a cleared parameter reads differently from
            // one set to 0.
            state.setParameter (blockId, 0, paramId, paramId >= 960 && paramId <= 1067 && blockId == 200 ? -1.0f : 0.0f);
        }
        else if (request.requestId >= 10 && request.requestId <= 13)
        {
            // The four step requests differ only in the id handed to stepValue(), which works out
            // the new value from the current one.
            const auto current = (int32_t) state.getParameter (blockId, 0, paramId);
            state.setParameter (blockId, 0, paramId, (float) SimulatedSwitchTexts::stepValue (state, request.a, request.b, request.requestId, current));
        }

        // The per-preset switches are the preset's: a change to them is an edit of it.
        const bool reads = request.requestId == SimulatedScenesAndLayouts::requestWholeValue
                        || request.requestId == SimulatedScenesAndLayouts::requestValueAndText;

        // A refused value has returned before this point and so leaves the edited mark alone.
        if (blockId == (int) SimulatedScenesAndLayouts::perPresetBlockId && ! reads)
            state.setEdited (true);

        const auto stored = (int32_t) state.getParameter (blockId, 0, paramId);

        if (request.requestId == SimulatedScenesAndLayouts::requestValueAndText && isMiniDisplayText (request.a, request.b))
        {
            // Two raw fields of 11 characters: the tap text, then the hold text.
            const auto layout = juce::jlimit (0, 8, (int) state.getParameter (blockId, 0, (int) miniDisplayLayoutParam));
            // The layout is limited to 0 to 8 because any other would give two empty texts. The
            // subtraction turns ids 5603 to 5614 into switches 0 to 11.
            const auto texts = SimulatedScenesAndLayouts::getMiniDisplayTexts (state, layout, (int) (request.b - firstMiniDisplayParam));
            reply.value = ParamCodec::bitsOfFloat ((float) stored);
            // All 23 bytes are zeroed first, which pads short texts and leaves the last byte 0.
            // With the texts "Amp" and "Verb", bytes 0 to 2 hold the first and bytes 11 to 14 the
            // second.
            std::fill (reply.payload, reply.payload + 2 * miniDisplayLength + 1, (uint8_t) 0);

            for (int field = 0; field < 2; ++field)
            {
                const auto text = (field == 0 ? texts.first : texts.second).toStdString();

                // A text of 11 characters fills its field with no 0 behind it, so the hold text is
                // found by its offset of 11 and not by a terminator.
                for (size_t c = 0; c < std::min (text.size(), (size_t) miniDisplayLength); ++c)
                    reply.payload[(size_t) field * miniDisplayLength + c] = (uint8_t) (text[c] & 0x7F);
            }

            reply.length = 2 * miniDisplayLength + 1;
            return;
        }

        if (request.requestId == SimulatedScenesAndLayouts::requestWholeValue)
        {
            // This request carries the integer itself, a negative one in two's complement, so -1
            // goes out as 0xFFFFFFFF. The other requests carry the bits of a float.
            reply.value = (uint32_t) stored;
        }
        else
        {
            reply.value = ParamCodec::bitsOfFloat ((float) stored);

            // A switch's category and function answer with their names, whatever the request.
            if (const auto name = SimulatedSwitchTexts::getText (state, request.a, request.b))
                setText (reply, *name);
            else if (request.requestId == SimulatedScenesAndLayouts::requestValueAndText)
                setText (reply, SimulatedScenesAndLayouts::getLayoutText (state, request.a, request.b, charactersFrom (request.a, request.b)));
        }
    }

    // Unlike the layout parameters, a value out of range is limited instead of refused: 70000 is
    // stored as 65535 and -3 as 0. Only NaN and infinity are refused. The reply is read back from
    // the state, so the sender sees the limited value.
    void answerSceneValue (SimulatedUnitState& state, const ParamMessageHalf& request, ParamMessageHalf& reply)
    {
        const auto blockId = (int) request.a;
        const auto paramId = (int) request.b;

        if (request.requestId == SimulatedScenesAndLayouts::requestSetValue)
        {
            const auto value = ParamCodec::floatOfBits (request.value);

            if (! std::isfinite (value))
            {
                reply.flag = SimulatedDefinitions::errorUnknownValue;
                return;
            }

            state.setParameter (blockId, 0, paramId, juce::jlimit (0.0f, 65535.0f, std::round (value)));
            state.setEdited (true);
        }

        const auto stored = state.getParameter (blockId, 0, paramId);

        if (request.requestId == SimulatedScenesAndLayouts::requestWholeValue)
            reply.value = (uint32_t) stored;
        else
            reply.value = ParamCodec::bitsOfFloat (stored);

        if (request.requestId != SimulatedScenesAndLayouts::requestWholeValue)
            setText (reply, juce::String ((int) stored));
    }

    int getGridPosition (const SimulatedUnitState& state)
    {
        // Callers index the grid with this number directly, so whatever stores it must keep it
        // from 0 to numGridCells - 1, as the grid position request and moveBlock() do. Cells are
        // counted down each column: position / gridRows is the column, position % gridRows the
        // row.
        return (int) state.getParameter (gridPositionBlock, 0, 0);
    }

    /** Request 50: block a into the cell at the grid position; false when the unit refuses it (with the error given). */
    bool insertBlock (SimulatedUnitState& state, uint32_t blockId, uint32_t& error)
    {
        // The error is set ahead of each group of tests, so a plain return false carries the right
        // one: unknown parameter for an id that cannot go in the grid, unknown value for a block
        // that is already in another cell.
        error = SimulatedDefinitions::errorUnknownParameter;

        // The controller block is kept out even where the unit has it, and shunts pass by a test
        // of their own.
        const bool isGridBlock = (isBlockIdAvailable (blockId, SimulatedUnitState::modelByte) && blockId != SimulatedScenesAndLayouts::controllerBlockId)
                              || isShuntBlockId (blockId);

        if (! isGridBlock)
            return false;

        const auto position = getGridPosition (state);
        const auto grid = state.getCurrentGrid();
        error = SimulatedDefinitions::errorUnknownValue;

        // A block may stand in one cell only, while shunts can repeat. The cell at the position is
        // left out of the search, so inserting the block that is already there succeeds.
        if (! isShuntBlockId (blockId))
            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                if (cell != position && grid[(size_t) cell].blockId == blockId)
                    return false;

        // A new block (not a shunt, not in place of another) must fit the unit's CPU budget.
        const bool addsLoad = ! isShuntBlockId (blockId) && grid[(size_t) position].blockId == 0;
        const auto load = SimulatedLiveValues::getCpuLoad (state);

        // A negative load is treated as no room left, so the block is refused then as well.
        if (addsLoad && (load < 0.0f || load + SimulatedScenesAndLayouts::cpuPerBlock > SimulatedScenesAndLayouts::cpuBudget))
        {
            error = SimulatedScenesAndLayouts::errorNotEnoughCpu;
            return false;
        }

        // The cell keeps its input mask, so cables that already led into it now feed the new
        // block.
        state.setGridCell (position, { (uint16_t) blockId, grid[(size_t) position].inputMask });
        return true;
    }

    /** An empty cell feeds nothing: the cables the cells of the next column take from one are dropped. */
    void dropCablesFromEmptyCells (SimulatedUnitState& state)
    {
        constexpr int rows = SimulatedUnitState::gridRows;
        const auto grid = state.getCurrentGrid();

        // Starts at the second column, as the first has none before it to take cables from. Only
        // masks change in this loop, so the block ids in the copied grid stay right throughout.
        for (int cell = rows; cell < SimulatedUnitState::numGridCells; ++cell)
        {
            auto entry = grid[(size_t) cell];
            const auto previousColumn = cell / rows - 1;

            // Bit r stands for a cable from row r of the previous column. A mask of 0b0101 takes
            // from rows 0 and 2; if the cell in row 2 is empty, 0b0001 is left.
            for (int r = 0; r < rows; ++r)
                if (((entry.inputMask >> r) & 1) != 0 && grid[(size_t) (previousColumn * rows + r)].blockId == 0)
                    entry.inputMask = (uint16_t) (entry.inputMask & ~(1 << r));

            if (! (entry == grid[(size_t) cell]))
                state.setGridCell (cell, entry);
        }
    }

    /** Request 54: the block, column or row at the grid position one step in a direction; false when refused. */
    bool moveBlock (SimulatedUnitState& state, uint32_t direction)
    {
        constexpr int rows = SimulatedUnitState::gridRows;
        constexpr int columns = SimulatedUnitState::gridColumns;
        // Directions 0 to 3 are left, right, up and down for one block, and 4 to 7 repeat them for
        // a whole column or row. So direction % 4 picks the step: 6 gives a row step of -1.
        constexpr int columnSteps[] = { -1, 1, 0, 0 };
        constexpr int rowSteps[] = { 0, 0, -1, 1 };

        if (direction > 7)
            return false;

        const auto position = getGridPosition (state);
        const auto column = position / rows;
        const auto row = position % rows;
        const auto toColumn = column + columnSteps[direction % 4];
        const auto toRow = row + rowSteps[direction % 4];

        // A step off the grid is refused, not wrapped. Without the row test, a step up from row 0
        // would land in the last row of the column before.
        if (toColumn < 0 || toColumn >= columns || toRow < 0 || toRow >= rows)
            return false;

        const auto target = toColumn * rows + toRow;
        const auto grid = state.getCurrentGrid();

        if (direction < 4)
        {
            // A single block moves only into an empty cell; it never pushes another block aside.
            if (grid[(size_t) position].blockId == 0 || grid[(size_t) target].blockId != 0)
                return false;

            // The block's cables follow it up or down its column; moved to another column it no
            // longer sits beside the blocks it joined, and its cables go. None is left at the empty cell.
            const bool sameColumn = toColumn == column;
            auto moved = grid[(size_t) position];

            if (! sameColumn)
                moved.inputMask = 0;

            state.setGridCell (target, moved);
            state.setGridCell (position, {});

            // The cells of the next column that took a cable from the old row lose that bit, and
            // for a move within the column they get the bit of the new row instead. Moving from
            // row 1 to row 2 turns a mask of 0b0010 into 0b0100.
            for (int r = 0; column + 1 < columns && r < rows; ++r)
            {
                const auto fed = (column + 1) * rows + r;
                // Read afresh from the state: after a move to the right, the block's new cell is
                // in this very column, and the copy taken before the move still shows it empty.
                // Writing that old entry back would erase the block.
                auto entry = state.getCurrentGrid()[(size_t) fed];

                if (((entry.inputMask >> row) & 1) == 0)
                    continue;

                entry.inputMask = (uint16_t) (entry.inputMask & ~(1 << row));

                if (sameColumn)
                    entry.inputMask = (uint16_t) (entry.inputMask | (1 << toRow));

                state.setGridCell (fed, entry);
            }
        }
        else
        {
            // A whole column (4, 5) or row (6, 7) changes places with its neighbour.
            const bool wholeColumn = direction < 6;

            // Both writes take their cell from the copy made before the loop, so the first does
            // not spoil the second. Each cell carries its input mask along.
            for (int k = 0; k < (wholeColumn ? rows : columns); ++k)
            {
                const auto from = wholeColumn ? column * rows + k : k * rows + row;
                const auto to = wholeColumn ? toColumn * rows + k : k * rows + toRow;
                state.setGridCell (to, grid[(size_t) from]);
                state.setGridCell (from, grid[(size_t) to]);
            }

            // The cables follow their rows: every input mask exchanges the bits of the two rows.
            if (! wholeColumn)
            {
                // Copied again after the exchange, since the masks have travelled with their cells
                // and the old copy no longer matches the grid.
                const auto moved = state.getCurrentGrid();

                for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                {
                    auto entry = moved[(size_t) cell];
                    // For rows 1 and 2, a mask of 0b0010 becomes 0b0100. A mask with both bits or
                    // neither stays the same, and its cell is not written.
                    const auto bitFrom = (entry.inputMask >> row) & 1, bitTo = (entry.inputMask >> toRow) & 1;
                    entry.inputMask = (uint16_t) ((entry.inputMask & ~((1 << row) | (1 << toRow))) | (bitFrom << toRow) | (bitTo << row));

                    if (! (entry == moved[(size_t) cell]))
                        state.setGridCell (cell, entry);
                }
            }
        }

        // The position goes along with what was moved, so a repeated request carries on from the
        // new place.
        state.setParameter (gridPositionBlock, 0, 0, (float) target);
        return true;
    }

    /** Request 129: exchanges the two cells of the payload; false when refused. */
    bool swapCells (SimulatedUnitState& state, const ParamMessageHalf& request)
    {
        if (request.length < 2)
            return false;

        const int first = request.payload[0];
        const int second = request.payload[1];

        // Payload bytes are unsigned, so the upper bound is the only one to test.
        if (first >= SimulatedUnitState::numGridCells || second >= SimulatedUnitState::numGridCells)
            return false;

        const auto grid = state.getCurrentGrid();
        state.setGridCell (first, grid[(size_t) second]);
        state.setGridCell (second, grid[(size_t) first]);
        // If one of the two cells was empty, cells in the column after its new place may still
        // list a cable from it, so the masks are gone over once both cells are written.
        dropCablesFromEmptyCells (state);
        return true;
    }

    /** Request 78: the values of channel payload[1] over those of channel payload[0]; false when refused. */
    bool copyChannel (SimulatedUnitState& state, const ParamMessageHalf& request)
    {
        if (request.length < 2)
            return false;

        const int destination = request.payload[0];
        const int source = request.payload[1];
        // The record serves twice: it shows that the unit has the block, and it gives the number
        // of parameters to copy.
        const auto record = SimulatedPresetState::makeBlockState (state, request.a);

        if (destination >= SimulatedUnitState::numChannels || source >= SimulatedUnitState::numChannels || ! record.has_value())
            return false;

        const auto blockId = (int) request.a;

        // Values are copied as stored. Copying a channel onto itself changes none of them but
        // still marks the preset as edited.
        for (int p = 0; p < (int) record->getNumParameters(); ++p)
            state.setParameter (blockId, destination, p, state.getParameter (blockId, source, p));

        state.setEdited (true);
        return true;
    }

    /** Request 52: every parameter of the block's current channel back to its default (0 without a definition). */
    void resetChannel (SimulatedUnitState& state, uint32_t blockId)
    {
        const auto record = SimulatedPresetState::makeBlockState (state, blockId);

        // A unit-wide block is left as it is and the preset is not marked as edited;
        // respondForBlock() still sends a normal reply.
        if (! record.has_value() || SimulatedUnitState::isUnitWideBlock ((int) blockId))
            return;

        const auto channel = state.getBlockState ((int) blockId).channel;

        for (uint32_t p = 0; p < record->getNumParameters(); ++p)
        {
            const auto definition = SimulatedDefinitions::findDefinition (blockId, p);
            const auto value = definition.has_value() ? SimulatedParameters::quantise (blockId, p, definition->defaultValue) : 0.0f;
            state.setParameter ((int) blockId, channel, (int) p, value);
        }

        state.setEdited (true);
    }

    /** Requests 79 and 149: payload {target, source} or {scene B, scene A}; false when refused. */
    bool copyOrSwapScenes (SimulatedUnitState& state, const ParamMessageHalf& request, bool swap)
    {
        if (request.length < 2 || request.payload[0] >= SimulatedUnitState::numScenes || request.payload[1] >= SimulatedUnitState::numScenes)
            return false;

        // Both calls take payload[1] first. For a copy, payload {2, 0} puts the states of scene 0
        // over those of scene 2, counted from 0.
        if (swap)
            state.swapSceneStates (request.payload[1], request.payload[0]);
        else
            state.copySceneStates (request.payload[1], request.payload[0]);

        return true;
    }
} // namespace

// Looks at the block as well as the request id for the value requests, which are taken for certain
// blocks only. True does not mean the request will succeed: respond() still refuses ids or values
// out of range.
bool SimulatedScenesAndLayouts::answers (const ParamMessageHalf& request) noexcept
{
    switch (request.requestId)
    {
        case requestBypass:
        case requestToggleBypass:
        case requestSetChannel:
        case requestGetChannel:
        case requestSelectScene:
        case requestCurrentScene:
        case requestSavePreset:
        case requestPresetName:
        case requestSceneName:
        case requestGridPosition:
        case requestInsertBlock:
        case requestDeleteBlock:
        case requestResetChannel:
        case requestMoveBlock:
        case requestCopyChannel:
        case requestSwapBlocks:
        case requestCopyScene:
        case requestUnlink:
        case requestLinkQuery:
        case requestSwapScenes:
            return true;

        case 10:
        case 11:
        case 12:
        case 13:
            return request.a == layoutBlockId || request.a == perPresetBlockId;

        case requestSetValue:
        case requestClearValue:
        case requestValueAndText:
        case requestWholeValue:
            // Scene values can be read and set but not cleared, and the step requests 10 to 13
            // above leave them out too.
            return request.a == layoutBlockId || request.a == perPresetBlockId
                || (request.requestId != requestClearValue && isSceneValue (request.a, request.b));

        default:
            return false;
    }
}

std::optional<int32_t> SimulatedScenesAndLayouts::getLayoutValue (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId)
{
    // Nothing is returned for an id outside the layout ranges, which keeps it apart from a stored
    // 0. The text and display code treats both as 0.
    if (! isLayoutParameter (blockId, paramId))
        return std::nullopt;

    return (int32_t) state.getParameter ((int) blockId, 0, (int) paramId);
}

std::pair<juce::String, juce::String> SimulatedScenesAndLayouts::getMiniDisplayTexts (const SimulatedUnitState& state, int layout, int switchIndex)
{
    // Category, function and display option each take a run of 108 ids, 12 switches for 9 layouts,
    // and i is the switch's place in every run. Layout 2, switch 3 gives i = 27: tap category at
    // 27, function at 135, display option at 243.
    const auto i = (uint32_t) (12 * layout + switchIndex);
    const auto textOf = [&] (uint32_t categoryParam, uint32_t functionParam, uint32_t displayParam, uint32_t customParam)
    {
        const auto category = getLayoutValue (state, layoutBlockId, categoryParam).value_or (0);
        const auto function = getLayoutValue (state, layoutBlockId, functionParam).value_or (0);
        const auto display = getLayoutValue (state, layoutBlockId, displayParam).value_or (0);
        const auto* table = PxSwitchTables::getCategory (PxSwitchTables::TableSet::d, category);

        // Category 0 and an unknown category both leave the display empty, whatever function is
        // stored.
        if (table == nullptr || category == 0)
            return juce::String();

        // Display options belong to the function, so the stored number means a custom text only if
        // this function's option of that number is called "Custom". Otherwise the function's name
        // is shown, cut to 11 characters.
        if (const auto* record = table->getFunction (function))
            if (const auto* option = record->getDisplayOption (display); option != nullptr && juce::String (option) == "Custom")
                return getLayoutText (state, layoutBlockId, customParam, miniDisplayLength);

        const auto* name = table->getFunctionName (function);
        return juce::String (name != nullptr ? name : "").substring (0, miniDisplayLength);
    };

    // Without this test, switch 12 of layout 0 would give i = 12 and so show switch 0 of layout 1.
    if (layout < 0 || layout > 8 || switchIndex < 0 || switchIndex > 11)
        return {};

    // Custom texts take 11 ids per switch and so 132 per layout. Layout 2, switch 3 gives 264 + 33
    // = 297, so its tap text starts at 2538 and its hold text at 3726. The other hold parameters
    // lie 972 ids after their tap counterparts.
    const auto custom = (uint32_t) (132 * layout + 11 * switchIndex);
    return { textOf (i, 108 + i, 216 + i, 2241 + custom), textOf (972 + i, 1080 + i, 1188 + i, 3429 + custom) };
}

// words[0] is the command itself, so the layout is words[1]. Layouts and switches count from 1
// here but from 0 in the parameter ids. The name, ring and tap or hold forms are tried in turn,
// and words that fit none end at the usage error.
juce::String SimulatedScenesAndLayouts::executeSwitchCommand (SimulatedUnitState& state, const juce::StringArray& words)
{
    const auto number = [&words] (int index, int low, int high) -> std::optional<int>
    {
        // A StringArray returns an empty string for an index past its end, so a missing word
        // simply counts as no number.
        const auto& word = words[index];

        if (word.isEmpty() || ! word.containsOnly ("-0123456789"))
            return std::nullopt;

        const auto value = word.getIntValue();
        return value >= low && value <= high ? std::optional<int> (value) : std::nullopt;
    };

    const auto set = [&state] (uint32_t paramId, int value) { state.setParameter ((int) layoutBlockId, 0, (int) paramId, (float) value); };
    const auto layout = number (1, 1, 9);

    if (layout && words.size() >= 4 && words[2] == "name")
    {
        // The remaining words are joined with single spaces. The cut to 31 characters leaves the
        // last of the 32 parameters for a closing 0.
        const auto name = words.joinIntoString (" ", 3).substring (0, 31);

        if (SimulatedUnitState::hasControlCharacter (name))
            return "error: switch name is not possible on this unit";

        // All 32 parameters are written, so nothing of a longer old name is left behind. Layout 2
        // starts at 1944 + 32 = 1976.
        for (int c = 0; c < 32; ++c)
            set ((uint32_t) (1944 + 32 * (*layout - 1) + c), c < name.length() ? (int) (name[c] & 0x7F) : 0);

        return "ok switch " + words[1] + " name";
    }

    const auto switchNumber = number (2, 1, 12);

    if (! layout || ! switchNumber || words.size() < 4)
        return "error: switch wants LAYOUT SWITCH tap|hold CATEGORY FUNCTION, LAYOUT SWITCH ring COLOUR or LAYOUT name TEXT";

    const auto i = (uint32_t) (12 * (*layout - 1) + (*switchNumber - 1));

    if (words[3] == "ring" && words.size() == 5)
        if (const auto colour = number (4, 0, 12))
        {
            set (4618 + i, *colour);
            return "ok switch " + words[1] + " " + words[2] + " ring";
        }

    if ((words[3] == "tap" || words[3] == "hold") && words.size() == 6)
    {
        const auto category = number (4, 0, 13);
        const auto function = number (5, 0, 63);

        // Both numbers are checked before either is stored, so a refused command changes nothing.
        if (category && function)
        {
            // For the hold function of layout 2, switch 3, i is 14, so the category goes to 986
            // and the function to 1094.
            const auto base = words[3] == "tap" ? 0u : 972u;
            set (base + i, *category);
            set (base + 108 + i, *function);
            return "ok switch " + words[1] + " " + words[2] + " " + words[3];
        }
    }

    return "error: switch wants LAYOUT SWITCH tap|hold CATEGORY FUNCTION, LAYOUT SWITCH ring COLOUR or LAYOUT name TEXT";
}

bool SimulatedScenesAndLayouts::isAcceptableValue (uint32_t blockId, uint32_t paramId, int32_t value) noexcept
{
    // Zero and negative values are allowed in a text field because they end the text when it is
    // read. Outside the text fields each value passes.
    return ! isInTextField (blockId, paramId) || value <= 0 || ! SimulatedUnitState::isControlCharacter ((juce::juce_wchar) value);
}

juce::String SimulatedScenesAndLayouts::getLayoutText (const SimulatedUnitState& state, uint32_t blockId, uint32_t firstParamId, int length)
{
    juce::String text;

    for (int c = 0; c < length; ++c)
    {
        // An id past the layout range counts as 0 and ends the text just as a stored 0 does.
        const auto code = getLayoutValue (state, blockId, firstParamId + (uint32_t) c).value_or (0);

        if (code <= 0 || code > 0x7F)
            break;

        text += juce::String::charToString ((juce::juce_wchar) code);
    }

    return text;
}

juce::MidiMessage SimulatedScenesAndLayouts::respond (SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    // The reply is a reference into the codec, so build() and refuse() work on whatever the
    // helpers wrote to it.
    auto& reply = SimulatedReplies::startReply (codec, request);

    // Only the value and flag are replaced. The request id stays echoed, so the editor can still
    // match a refusal to its request.
    const auto refuse = [&codec] (uint32_t error)
    {
        codec.record.reply.value = 0;
        codec.record.reply.flag = error;
        return build (codec);
    };


    switch (request.requestId)
    {
        case 10:
        case 11:
        case 12:
        case 13:
        case requestSetValue:
        case requestClearValue:
        case requestValueAndText:
        case requestWholeValue:
            // answers() lets through every parameter of the layout and per-preset blocks, so ids
            // past their last layout parameter are refused here.
            if (isSceneValue (request.a, request.b))
                answerSceneValue (state, request, reply);
            else if (isLayoutParameter (request.a, request.b))
                answerLayoutParameter (state, request, reply);
            else
                return refuse (SimulatedDefinitions::errorUnknownParameter);

            // The helpers report a refusal through the flag alone; passing it to refuse() also
            // clears the echoed value.
            return reply.flag != 0 ? refuse (reply.flag) : build (codec);

        case requestSelectScene:
            // Compared as unsigned before the cast, so a huge value cannot turn into a negative
            // scene number.
            if (request.value >= (uint32_t) SimulatedUnitState::numScenes)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            state.setCurrentScene ((int) request.value);
            return build (codec);

        case requestCurrentScene:
            reply.value = (uint32_t) state.getCurrentScene();
            return build (codec);

        case requestSceneName:
            // The scene is given in b here, not in value as when a scene is selected.
            if (request.b >= (uint32_t) SimulatedUnitState::numScenes)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            if (const auto name = nameFromPayload (request))
                state.setSceneName ((int) request.b, *name);
            else
                return refuse (SimulatedDefinitions::errorUnknownValue);

            return build (codec);

        case requestPresetName:
            if (const auto name = nameFromPayload (request))
                state.renameCurrent (*name);
            else
                return refuse (SimulatedDefinitions::errorUnknownValue);

            return build (codec);

        case requestSavePreset:
            if (request.value >= (uint32_t) SimulatedUnitState::numPresets)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            state.savePreset ((int) request.value);
            return build (codec);

        case requestGridPosition:
            if (request.value >= (uint32_t) SimulatedUnitState::numGridCells)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            state.setParameter (gridPositionBlock, 0, 0, (float) request.value);
            return build (codec);

        case requestDeleteBlock:
            state.setGridCell (getGridPosition (state), {});
            return build (codec);

        case requestInsertBlock:
        {
            // insertBlock() can fail for several reasons, so it hands back the error to send.
            uint32_t error = 0;
            return insertBlock (state, request.a, error) ? build (codec) : refuse (error);
        }

        case requestMoveBlock:
            return moveBlock (state, request.value) ? build (codec) : refuse (SimulatedDefinitions::errorUnknownValue);

        case requestSwapBlocks:
            return swapCells (state, request) ? build (codec) : refuse (SimulatedDefinitions::errorUnknownValue);

        case requestCopyScene:
        case requestSwapScenes:
            return copyOrSwapScenes (state, request, request.requestId == requestSwapScenes) ? build (codec)
                                                                                            : refuse (SimulatedDefinitions::errorUnknownValue);

        default:
            break;
    }

    // What is left concerns a single block. The codec goes along because it holds the reply
    // already started.
    return respondForBlock (state, request, codec);
}

// Relies on respond() having started the reply in this codec: the echoed fields are not filled in
// again here.
juce::MidiMessage SimulatedScenesAndLayouts::respondForBlock (SimulatedUnitState& state, const ParamMessageHalf& request, ParamCodec& codec)
{
    auto& reply = codec.record.reply;
    const auto blockId = (int) request.a;

    const auto refuse = [&codec] (uint32_t error)
    {
        codec.record.reply.value = 0;
        codec.record.reply.flag = error;
        return build (codec);
    };

    // These act on one block of the current preset.
    if (! isKnownBlock (state, request.a))
        return refuse (SimulatedDefinitions::errorUnknownParameter);

    // This is a copy, so a change takes effect only once setBlockState() stores it.
    auto block = state.getBlockState (blockId);

    switch (request.requestId)
    {
        case requestSetChannel:
            if (request.value >= (uint32_t) SimulatedUnitState::numChannels)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            block.channel = (int) request.value;
            state.setBlockState (blockId, block);
            state.setEdited (true);
            return build (codec);

        case requestGetChannel:
            reply.value = (uint32_t) block.channel;
            return build (codec);

        case requestBypass:
        case requestToggleBypass:
            // One request sets the state from value, where any non-zero number means bypassed, and
            // the other inverts it. The reply carries the result, so the sender of a toggle learns
            // the new state.
            block.bypassed = request.requestId == requestBypass ? request.value != 0 : ! block.bypassed;
            state.setBlockState (blockId, block);
            state.setEdited (true);
            reply.value = block.bypassed ? 1u : 0u;
            return build (codec);

        case requestLinkQuery:
            // The state holds no link as 0, but the reply says so with 0xFFFFFFFF.
            if (const auto link = state.getGlobalLink (blockId); link > 0)
                reply.value = (uint32_t) link;
            else
                reply.value = 0xFFFFFFFFu;

            return build (codec);

        case requestUnlink:
            // b: the global block (1-8; 0 unlinks); value: 0 link, 1 load, 2 link and load.
            if (request.b > (uint32_t) numGlobalBlocks || request.value > 2)
                return refuse (SimulatedDefinitions::errorUnknownValue);

            // Tested first, so b = 0 unlinks whatever value holds.
            if (request.b == 0)
                state.setGlobalLink (blockId, 0);
            else if (request.value != 1)
                state.setGlobalLink (blockId, (int) request.b);
            else
                state.setEdited (true);

            return build (codec);

        case requestCopyChannel:
            return copyChannel (state, request) ? build (codec) : refuse (SimulatedDefinitions::errorUnknownValue);

        case requestResetChannel:
            resetChannel (state, request.a);
            return build (codec);

        default:
            return build (codec);
    }
}
