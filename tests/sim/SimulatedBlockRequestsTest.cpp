/*
 * Checks how the simulated unit handles whole blocks: reading and writing value lists, resetting a
 * channel, inserting into the grid and renaming a preset. Requests go in as messages made by the
 * editor's own builders or through ask(), and the outcome is then read both from the replies and
 * from the state object the unit works on. Each test makes a unit of its own, so edits do not
 * carry over. A list upload is a header, one or more data messages and an end, and the unit gives
 * a result for each of them.
 */
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedUnit.h"

#include "sim/SimulatedRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
    // The state must be declared before the unit: members are built in the order they are
    // declared, and the unit is built on the state. Tests change or inspect the state directly and
    // the unit works with the same one.
    struct Unit
    {
        Unit() : state (8), unit (state) {}

        SimulatedUnitState state;
        SimulatedUnit unit;
        ScopedOstraModel model;
    };

    /** The first block of the current grid (not a shunt) and a continuous parameter of it. */
    std::pair<uint32_t, uint32_t> findKnob (const SimulatedUnitState& state)
    {
        for (const auto& cell : state.getCurrentGrid())
            if (cell.blockId != 0 && ! isShuntBlockId (cell.blockId))
                for (uint32_t p = 0; p < 60; ++p)
                    if (const auto definition = SimulatedDefinitions::findDefinition (cell.blockId, p))
                        if (definition->displayFormat == SimulatedDefinitions::formatNumber && definition->maxValue > definition->minValue)
                            return { cell.blockId, p };

        // No block was found. Block id 0 marks an empty cell, so it cannot be confused with a real
        // result.
        return { 0, 0 };
    }

    // Gives nothing if either the exchange fails or the reply does not parse, so callers that use
    // the result directly count on both having worked.
    std::optional<ListReply> readList (SimulatedUnit& unit, uint32_t blockId)
    {
        SysExTransaction transaction (3000);
        SysExCodec::buildFunction1F (transaction, blockId);
        ListReply list;

        if (exchange (unit, transaction) && SysExCodec::parseFunction1FReply (transaction, list))
            return list;

        return std::nullopt;
    }

    /** A list upload built with the editor's builders; the end with its XOR, or empty as the modifier paste may send it. */
    std::vector<juce::MidiMessage> makeListUpload (uint32_t first, const juce::Array<uint32_t>& values, bool endWithChecksum)
    {
        std::vector<juce::MidiMessage> messages;
        juce::MidiMessage message;
        ListHeader header;
        header.first = (uint16_t) first;
        header.count = (uint16_t) values.size();
        SysExCodec::buildFunction74 (message, header);
        messages.push_back (message);
        uint32_t xorOfValues = 0;

        // Up to 256 values go into each data message: 600 values make messages of 256, 256 and 88,
        // five in all with the header and the end.
        for (int start = 0; start < values.size(); start += 256)
        {
            ListData data;
            data.count = (uint32_t) std::min (256, values.size() - start);

            for (int i = 0; i < (int) data.count; ++i)
            {
                data.values.add ((uint16_t) values[start + i]);
                // Only the low 16 bits are sent, so only those go into the XOR; otherwise a larger
                // value would spoil the checksum.
                xorOfValues ^= values[start + i] & 0xFFFF;
            }

            SysExCodec::buildFunction75 (message, data);
            messages.push_back (message);
        }

        uint8_t checksum[3] = {};
        // Three bytes of seven bits hold 21 bits, enough for the 16-bit XOR.
        SysExCodec::encode7BitInt (xorOfValues, checksum, 3);
        SysExCodec::buildFrame (message, SysExCodec::functionListEnd, checksum, endWithChecksum ? 3 : 0, SysExCodec::modelOstra);
        messages.push_back (message);
        return messages;
    }
} // namespace

TEST (SimulatedBlockRequests, aBlocksValueListReadAndWrittenBackLeavesEveryValueExactlyAsItWas)
{
    Unit u;
    const auto [blockId, paramId] = findKnob (u.state);
    ASSERT_NE (blockId, 0u);

    // A value between the unit's steps, as a knob turned by the editor leaves it.
    ask (u.unit, SimulatedParameters::requestSetNormalised, blockId, paramId, ParamCodec::bitsOfFloat (0.123456f));
    // Taken after the odd value was set, so the comparison below also shows that writing the list
    // back does not move that value to the nearest step.
    const auto before = u.state.getCurrentContents();

    const auto list = readList (u.unit, blockId);
    ASSERT_TRUE (list.has_value());
    const auto [channels, params] = SimulatedBlockData::getBlockShape ((int) blockId);
    ASSERT_EQ (list->values.size(), channels * params);

    const auto upload = makeListUpload (blockId, list->values, true);
    // One result per message, and 0 means accepted.
    EXPECT_EQ (sendStream (u.unit, upload), std::vector<int> (upload.size(), 0));

    EXPECT_TRUE (u.state.getCurrentContents() == before);
    EXPECT_EQ (readList (u.unit, blockId)->values, list->values);

    // Pasted onto another block of its type, each value becomes the one the unit stores for that word.
    uint32_t other = 0;

    // Looks for a different block with the same layout type that this model offers, so that the
    // list has the right length for it.
    for (uint32_t id = 37; id < 199 && other == 0; ++id)
        if (id != blockId && layoutTypeOfBlockId (id) == layoutTypeOfBlockId (blockId) && isBlockIdAvailable (id, 18))
            other = id;

    if (other == 0)
        return; // a type the Ostra has once
    EXPECT_EQ (sendStream (u.unit, makeListUpload (other, list->values, true)), std::vector<int> (upload.size(), 0));
    EXPECT_EQ (readList (u.unit, other)->values, list->values);
    // The original block kept its value between the steps because its own word came back. The
    // other block only ever saw the word, so it holds the stepped value.
    EXPECT_FLOAT_EQ (u.state.getParameter ((int) other, 0, (int) paramId),
                     SimulatedParameters::quantise (blockId, paramId, u.state.getParameter ((int) blockId, 0, (int) paramId)));
}

TEST (SimulatedBlockRequests, aListUploadIsStoredOrRefusedNeverAcknowledgedAndDropped)
{
    Unit u;
    constexpr uint32_t modifier = 5;
    juce::Array<uint32_t> values;

    // The entries are all different, since 58 is no multiple of 3, so a value that lands in the
    // wrong place shows up.
    for (int i = 0; i < SimulatedBlockData::modifierValues; ++i)
        values.add ((uint32_t) (i == SimulatedBlockData::modifierTargetBlockIndex ? 58 : i * 3));

    // An end without a payload carries no checksum: the list is stored on its count.
    const auto emptyEnd = makeListUpload (modifier, values, false);
    EXPECT_EQ (sendStream (u.unit, emptyEnd), std::vector<int> (emptyEnd.size(), 0));
    EXPECT_EQ (readList (u.unit, modifier)->values, values);

    auto shortValues = values;
    shortValues.removeLast();
    // The header still announces the full list, but the data message at index 1 comes from a list
    // one value shorter. The XOR no longer fits either, so the expected 10 shows that the count is
    // reported ahead of the checksum's 19.
    auto countMismatch = makeListUpload (modifier, values, true);
    countMismatch[1] = makeListUpload (modifier, shortValues, true)[1];

    // Header and data are intact; only the end is taken from the shorter list, whose XOR lacks the
    // last value.
    auto wrongXor = makeListUpload (modifier, values, true);
    wrongXor.back() = makeListUpload (modifier, shortValues, true).back();

    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        int lastResult;
    };

    // For block 60 the header itself is refused, so the messages after it find no list under way
    // and the last result is 16, the same as for an end sent alone.
    const Case cases[] = {
        { "a count that does not add up", countMismatch, 10 },
        { "a wrong checksum", wrongXor, 19 },
        { "a block the unit does not have", makeListUpload (60, values, true), 16 },
        { "an end without a header", { wrongXor.back() }, 16 },
    };

    for (const auto& c : cases)
    {
        const auto results = sendStream (u.unit, c.messages);
        EXPECT_EQ (results.back(), c.lastResult) << c.what;
        // Every case runs on the same unit, so the list stored at the start must survive each
        // refusal.
        EXPECT_EQ (readList (u.unit, modifier)->values, values) << c.what;
    }

    EXPECT_EQ (sendStream (u.unit, { makeListUpload (60, values, true).front() }), std::vector<int> { 6 }) << "Invalid effect id";
}

TEST (SimulatedBlockRequests, resetBringsTheCurrentChannelBackToItsDefaultsAndLeavesTheOthers)
{
    Unit u;
    const auto [blockId, paramId] = findKnob (u.state);
    ask (u.unit, SimulatedScenesAndLayouts::requestSetChannel, blockId, 0, 1);
    ask (u.unit, SimulatedParameters::requestSetNormalised, blockId, paramId, ParamCodec::bitsOfFloat (0.9f));
    const auto otherChannel = u.state.getParameter ((int) blockId, 0, (int) paramId);
    // The requests above count as edits too. With the flag cleared, it can only be set again by
    // the reset.
    u.state.setEdited (false);

    EXPECT_EQ (ask (u.unit, SimulatedScenesAndLayouts::requestResetChannel, blockId, 0).flag, 0u);

    const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId);
    // The default is compared after stepping, because that is the form in which the unit stores
    // it.
    EXPECT_FLOAT_EQ (u.state.getParameter ((int) blockId, 1, (int) paramId), SimulatedParameters::quantise (blockId, paramId, definition->defaultValue));
    EXPECT_EQ (u.state.getParameter ((int) blockId, 0, (int) paramId), otherChannel);
    EXPECT_TRUE (u.state.isEdited());
}

TEST (SimulatedBlockRequests, anInsertPastTheCpuBudgetIsRefusedWithTheResultTheEditorCallsNotEnoughCpu)
{
    Unit u;
    SimulatedFrontPanel panel (u.state);
    constexpr uint32_t gridPosition = 48, insert = 50;
    const auto emptyCell = [&u]
    {
        for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
            if (u.state.getCurrentGrid()[(size_t) cell].blockId == 0)
                return (uint32_t) cell;

        return 0u;
    }();

    // The first block the model offers that is not yet in the grid, so finding it in the chosen
    // cell later can only come from the insert.
    const auto notInGrid = [&u]
    {
        const auto grid = u.state.getCurrentGrid();

        for (uint32_t id = 46; id < 199; ++id)
            if (isBlockIdAvailable (id, 18) && std::none_of (grid.begin(), grid.end(), [id] (auto cell) { return cell.blockId == id; }))
                return id;

        return 0u;
    }();

    // The insert request names no cell; it uses the position chosen here.
    ask (u.unit, gridPosition, 0, 0, emptyCell);

    struct Case
    {
        const char* cpu;
        uint32_t flag;
    };

    // The accepted case comes last because it fills the cell. Until then the cell must stay empty
    // after each refusal, at 97.5 as well as at 110.
    for (const auto& c : { Case { "cpu 110", 7 }, Case { "cpu 97.5", 7 }, Case { "cpu -1", 7 }, Case { "cpu 60", 0 } })
    {
        ASSERT_TRUE (panel.execute (c.cpu).startsWith ("ok"));
        EXPECT_EQ (ask (u.unit, insert, notInGrid, 0).flag, c.flag) << c.cpu;
        EXPECT_EQ (u.state.getCurrentGrid()[emptyCell].blockId == notInGrid, c.flag == 0) << c.cpu;
    }

    // A shunt costs nothing; a block the Ostra does not have is refused as unknown.
    ASSERT_TRUE (panel.execute ("cpu 110").startsWith ("ok"));
    // The first cell is taken now, so the shunt goes into the next one.
    ask (u.unit, gridPosition, 0, 0, emptyCell + 1);
    EXPECT_EQ (ask (u.unit, insert, 1030, 0).flag, 0u);
    // The load is still at 110, so the unknown block is reported ahead of the missing budget.
    EXPECT_EQ (ask (u.unit, insert, 60, 0).flag, SimulatedDefinitions::errorUnknownParameter) << "a third amp";
}

TEST (SimulatedBlockRequests, aRenameChangesTheEditBufferOnlyAndIsDiscardedLikeAnyUnsavedEdit)
{
    Unit u;
    const auto preset = u.state.getCurrentPreset();
    const auto stored = u.state.getPresetName (preset);
    // The name is sent as 32 bytes padded with spaces and without a terminator, so replies are
    // trimmed at the end before they are compared.
    std::vector<uint8_t> name (32, ' ');
    std::memcpy (name.data(), "Renamed", 7);

    EXPECT_EQ (ask (u.unit, SimulatedScenesAndLayouts::requestPresetName, 0, 0, 0, name).flag, 0u);
    EXPECT_EQ (u.state.getCurrentName(), "Renamed");
    EXPECT_EQ (textOf (ask (u.unit, 42, 0, 0, (uint32_t) preset)).trimEnd(), stored) << "the stored preset keeps its name";
    EXPECT_TRUE (u.state.isEdited());

    // Going to the next preset and back loads the stored one again, which drops the unsaved name.
    ask (u.unit, 39, 0, 0, (uint32_t) preset + 1);
    ask (u.unit, 39, 0, 0, (uint32_t) preset);
    EXPECT_EQ (u.state.getCurrentName(), stored);

    // Stored, it stays.
    ask (u.unit, SimulatedScenesAndLayouts::requestPresetName, 0, 0, 0, name);
    ask (u.unit, SimulatedScenesAndLayouts::requestSavePreset, 0, 0, (uint32_t) preset);
    EXPECT_EQ (textOf (ask (u.unit, 42, 0, 0, (uint32_t) preset)).trimEnd(), "Renamed");
}
