/*
 * Answers two queries about the current preset from the simulated state: the list of its grid
 * cells with names and CPU load, and the state of a single block. respond picks the builder,
 * makeBlockList or makeBlockState, copies the record's bytes into the reply payload and encodes
 * it. Nothing here changes the state, so queries can come in any order.
 */
#include "sim/SimulatedPresetState.h"

#include "sim/SimulatedReplies.h"

#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "sim/SimulatedDefinitions.h"

#include <iterator>

namespace
{
    // Blocks that stand in no grid cell but whose state the editor reads all the same.
    constexpr uint32_t globalBlockId = 1;
    // Together with performanceBlockId this bounds an inclusive range, so 199, 200 and 201 all
    // count as present.
    constexpr uint32_t firstFootControllerBlockId = 199;
    constexpr uint32_t performanceBlockId = 201;

    const EffectTypeRecord* findTypeRecord (uint32_t effectType) noexcept
    {
        // The table ends with a record of type -1; the types below it are their own indices.
        const auto numRecords = std::size (EffectTypeInfo) - 1;
        // Leaving out the closing record keeps its -1 from being returned as a type. A negative
        // type turned unsigned is a huge number and also gives null.
        return effectType < numRecords ? &EffectTypeInfo[effectType] : nullptr;
    }

    uint32_t instanceIndexOf (uint32_t blockId, uint32_t effectType) noexcept
    {
        // The low six bits of a shunt's id are its index, so no counting is needed.
        if (isShuntBlockId (blockId))
            return blockId & 0x3Fu;

        uint32_t index = 0;

        // The index is the number of lower ids with the same type: if ids 10, 11 and 12 shared a
        // type found nowhere below, 12 would get index 2. Id 0 is left out because it marks an
        // empty cell.
        for (uint32_t lower = 1; lower < blockId; ++lower)
            if (layoutTypeOfBlockId (lower) == effectType)
                ++index;

        return index;
    }

    // Encodes the reply held inside the codec, so its fields must be filled in before this call.
    juce::MidiMessage buildReply (ParamCodec& codec)
    {
        juce::MidiMessage out;
        codec.build (out, codec.record.reply);
        return out;
    }
} // namespace

bool SimulatedPresetState::hasBlock (uint32_t blockId) noexcept
{
    return isBlockIdAvailable (blockId, SimulatedUnitState::modelByte) || isShuntBlockId (blockId) || blockId == globalBlockId || (blockId >= firstFootControllerBlockId && blockId <= performanceBlockId);
}

// Check this before calling respond, which treats any id other than the block list's as a block
// state request.
bool SimulatedPresetState::answers (uint32_t requestId) noexcept
{
    return requestId == requestBlockState || requestId == requestBlockList;
}

float SimulatedPresetState::getCpuUsage (int numBlocks, uint32_t milliseconds) noexcept
{
    // The last term makes the figure move: it steps by 0.1 every 250 ms and starts over after 2.5
    // s. With 10 blocks at 1300 ms, 1300 / 250 gives 5, so the result is 12 + 35 + 0.5 = 47.5.
    return 12.0f + 3.5f * (float) numBlocks + 0.1f * (float) ((milliseconds / 250u) % 10u);
}

PresetBlockList SimulatedPresetState::makeBlockList (const SimulatedUnitState& state)
{
    PresetBlockList list;
    const auto preset = state.getCurrentPreset();
    list.setPresetNumber ((uint32_t) preset);
    list.setEditedFlag (state.isEdited() ? 1u : 0u);
    list.setScene ((uint32_t) state.getCurrentScene());
    list.setPresetName (state.getCurrentName());

    for (int scene = 0; scene < PresetBlockList::numScenes; ++scene)
        list.setSceneName (scene, state.getSceneName (scene));

    const auto grid = state.getCurrentGrid();
    int numBlocks = 0;

    for (int cell = 0; cell < PresetBlockList::numCells && cell < (int) grid.size(); ++cell)
    {
        const auto& source = grid[(size_t) cell];
        list.setCell (cell, { source.blockId, source.inputMask });

        // Any non-empty cell adds to the load, shunts included.
        if (source.blockId != 0)
            ++numBlocks;
    }

    // An override set in the state replaces the computed figure, which gives a steady value where
    // the clock would make it vary.
    list.setCpuUsage (state.getCpuOverride().value_or (getCpuUsage (numBlocks, juce::Time::getMillisecondCounter())));
    return list;
}

std::optional<BlockStateRecord> SimulatedPresetState::makeBlockState (const SimulatedUnitState& state, uint32_t blockId)
{
    // Returning nothing for an unknown block is what makes respond send an error instead of an
    // empty record.
    if (! hasBlock (blockId))
        return std::nullopt;

    // One type serves the record, the instance index and the table lookup, so the three cannot
    // disagree.
    const auto effectType = layoutTypeOfBlockId (blockId);
    const auto blockState = state.getBlockState ((int) blockId);

    BlockStateRecord record;
    record.setBlockId (blockId);
    record.setEffectType (effectType);
    record.setInstanceIndex (instanceIndexOf (blockId, effectType));
    record.setChannel ((uint32_t) blockState.channel);
    record.setBypassState (blockState.bypassed ? 1u : 0u);
    record.setGlobalBlockNumber ((uint32_t) state.getGlobalLink ((int) blockId));

    // Without a table entry the channel and parameter counts keep the record's initial values, and
    // the rest is still reported.
    if (const auto* type = findTypeRecord (effectType))
    {
        record.setNumChannels ((uint32_t) type->channelCount);
        record.setNumParameters ((uint32_t) type->paramCount);
    }

    juce::String shortName;
    getBlockIdShortName (blockId, shortName);
    record.setShortName (shortName);
    return record;
}

juce::MidiMessage SimulatedPresetState::respond (const SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);
    reply.value = 0;

    if (request.requestId == requestBlockList)
    {
        const auto list = makeBlockList (state);
        const auto& bytes = list.getBytes();
        std::copy (bytes.begin(), bytes.end(), reply.payload);
        // The length tells how much of the payload counts, so it must match the bytes just copied.
        reply.length = (uint32_t) bytes.size();
        return buildReply (codec);
    }

    if (const auto record = makeBlockState (state, request.a))
    {
        const auto& bytes = record->getBytes();
        std::copy (bytes.begin(), bytes.end(), reply.payload);
        reply.length = (uint32_t) bytes.size();
        return buildReply (codec);
    }

    // Reached when the block does not exist: the reply is still sent, with the error in its flag
    // and no payload copied.
    reply.flag = SimulatedDefinitions::errorUnknownParameter;
    return buildReply (codec);
}
