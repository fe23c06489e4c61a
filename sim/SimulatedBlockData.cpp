/*
 * Answers the requests that read a block's values as a list, look up or attach modifiers and
 * change grid cables, and takes in value lists sent to the unit. All of it works on the
 * SimulatedUnitState passed in; the only thing kept between messages is an upload in progress. A
 * list leaves as header, data and end frames, and arrives the same way through ListUpload, which
 * writes nothing to the state until the end frame has passed its checks. Both directions rely on
 * getBlockShape() for the number and order of the values.
 */
#include "sim/SimulatedBlockData.h"

#include "sim/SimulatedReplies.h"

#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "core/EffectTypeInfo.h"
#include "sim/SimulatedParameters.h"
#include "sim/SimulatedPresetState.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
    // Index of the first payload byte: F0, three id bytes, model and function take up 0 to 5.
    constexpr int payloadStart = 6;
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function ... checksum, F7
    // The largest count that two 7-bit bytes can carry, 16383.
    constexpr uint32_t maxListCount = 0x3FFF;
    constexpr uint8_t refused = 1;
    // Grid cells are numbered down each column, so cell / 6 is the column and cell % 6 the row:
    // cell 8 is row 2 of column 1.
    constexpr int cellsPerColumn = 6;
    constexpr uint8_t outsideGrid = 0xFF;

    /** A whole-number value (a modifier's target block or parameter) as the unit holds it. */
    uint16_t toValue (float stored) noexcept
    {
        // NaN, infinity and negative values become 0, which findModifier() and the attach request
        // read as "no target". Testing first also matters because converting such a float to
        // uint16_t is undefined.
        if (! std::isfinite (stored) || stored <= 0.0f)
            return 0;

        return (uint16_t) std::min (65535.0f, std::round (stored));
    }

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    // Builds the whole answer to a list request: a header with block id and count, data frames of
    // up to valuesPerDataMessage values, then an end frame. An id without values gives no frames
    // at all.
    std::vector<juce::MidiMessage> makeList (const SimulatedUnitState& state, uint32_t blockId)
    {
        const auto values = SimulatedBlockData::getBlockValues (state, (int) blockId);

        if (values.empty())
            return {};

        std::vector<juce::MidiMessage> replies;
        std::vector<uint8_t> header (4);
        SysExCodec::encode7BitInt (blockId, header.data(), 2);
        SysExCodec::encode7BitInt ((uint32_t) values.size(), header.data() + 2, 2);
        replies.push_back (frame (SysExCodec::functionListHeader, header));

        uint32_t xorOfValues = 0;

        for (size_t start = 0; start < values.size(); start += (size_t) SimulatedBlockData::valuesPerDataMessage)
        {
            const auto count = std::min (values.size() - start, (size_t) SimulatedBlockData::valuesPerDataMessage);
            // Two bytes for the count of this frame and three for each value, so two values make 8
            // bytes. The last frame carries just what is left.
            std::vector<uint8_t> data (2 + 3 * count);
            SysExCodec::encode7BitInt ((uint32_t) count, data.data(), 2);

            for (size_t i = 0; i < count; ++i)
            {
                SysExCodec::encodeWordTriple (values[start + i], data.data() + 2 + 3 * i);
                xorOfValues ^= values[start + i];
            }

            replies.push_back (frame (SysExCodec::functionListData, data));
        }

        std::vector<uint8_t> end (3);
        // The XOR runs over the 16-bit values of all data frames, not over their encoded bytes.
        // Three 7-bit bytes hold 21 bits, enough for it.
        SysExCodec::encode7BitInt (xorOfValues, end.data(), 3);
        replies.push_back (frame (SysExCodec::functionListEnd, end));
        return replies;
    }

    juce::MidiMessage makeParameterReply (ParamCodec& codec)
    {
        juce::MidiMessage out;
        codec.build (out, codec.record.reply);
        return out;
    }

    // Returns the first modifier block attached to the given parameter, or 0 for none, which
    // cannot be mistaken for a modifier.
    int findModifier (const SimulatedUnitState& state, uint32_t blockId, uint32_t paramId)
    {
        for (int m = SimulatedBlockData::firstModifierBlock; m <= SimulatedBlockData::lastModifierBlock; ++m)
        {
            const auto target = toValue (state.getParameter (m, 0, SimulatedBlockData::modifierTargetBlockIndex));
            const auto param = toValue (state.getParameter (m, 0, SimulatedBlockData::modifierTargetParamIndex));

            // A target block of 0 marks a free modifier. Without the first test, a request for
            // block 0 could match one of those.
            if (target != 0 && target == blockId && param == paramId)
                return m;
        }

        return 0;
    }

    // Action 1 connects and 2 disconnects. The cable is kept only in the destination cell, as one
    // bit of its input mask; false means the grid was left unchanged.
    bool changeCable (SimulatedUnitState& state, uint32_t action, const ParamMessageHalf& request)
    {
        if (request.length < 2 || (action != 1 && action != 2))
            return false;

        const auto source = (int) request.payload[0];
        const auto destination = (int) request.payload[1];

        if (source == outsideGrid || destination == outsideGrid || source >= SimulatedUnitState::numGridCells || destination >= SimulatedUnitState::numGridCells)
            return false;

        // A cable runs only from one column to the next. Cell 3 (column 0) to cell 8 (column 1) is
        // accepted; cell 3 to cell 4 or to cell 14 is not.
        if (source / cellsPerColumn + 1 != destination / cellsPerColumn)
            return false;

        auto cell = state.getCurrentGrid()[(size_t) destination];
        // The bit is the source's row: a cable from cell 8 uses bit 2, value 4. The column need
        // not be stored, since it must be the one before the destination's.
        const auto bit = (uint16_t) (1u << (source % cellsPerColumn));
        cell.inputMask = action == 1 ? (uint16_t) (cell.inputMask | bit) : (uint16_t) (cell.inputMask & ~bit);
        state.setGridCell (destination, cell);
        return true;
    }

    std::vector<juce::MidiMessage> respondToParameter (SimulatedUnitState& state, const juce::MidiMessage& message)
    {
        ParamMessageHalf request;

        if (! ParamCodec::parse (message, request))
            return {};

        if (request.requestId != SimulatedBlockData::requestModifierId && request.requestId != SimulatedBlockData::requestAttachModifier
            && request.requestId != SimulatedBlockData::requestConnect)
            return {};

        ParamCodec codec (SimulatedUnitState::modelByte);
        auto& reply = SimulatedReplies::startReply (codec, request);
        // Cleared so that a request that finds nothing, or is refused, reports 0.
        reply.value = 0;

        if (request.requestId == SimulatedBlockData::requestModifierId)
        {
            reply.value = (uint32_t) findModifier (state, request.a, request.b);
        }
        else if (request.requestId == SimulatedBlockData::requestAttachModifier)
        {
            reply.flag = refused;

            for (int m = SimulatedBlockData::firstModifierBlock; m <= SimulatedBlockData::lastModifierBlock; ++m)
            {
                // Takes the first free modifier. Block 0 is refused, because storing it as the
                // target would leave the modifier marked free; when none is free, the reply keeps
                // value 0 and the refused flag.
                if (toValue (state.getParameter (m, 0, SimulatedBlockData::modifierTargetBlockIndex)) == 0 && request.a != 0)
                {
                    state.setParameter (m, 0, SimulatedBlockData::modifierTargetBlockIndex, (float) request.a);
                    state.setParameter (m, 0, SimulatedBlockData::modifierTargetParamIndex, (float) request.b);
                    reply.value = (uint32_t) m;
                    reply.flag = 0;
                    break;
                }
            }
        }
        else
        {
            reply.flag = changeCable (state, request.value, request) ? 0 : refused;
        }

        return { makeParameterReply (codec) };
    }
} // namespace

// Gives channels and parameters per channel, or { 0, 0 } for a block that has no list. The other
// functions take that zero shape to mean an unknown block.
std::pair<int, int> SimulatedBlockData::getBlockShape (int blockId)
{
    if (blockId >= firstModifierBlock && blockId <= lastModifierBlock)
        return { 1, modifierValues };

    if (blockId > 0 && SimulatedPresetState::hasBlock ((uint32_t) blockId))
    {
        if (const auto* type = getEffectTypeRecord ((int) layoutTypeOfBlockId ((uint32_t) blockId)))
        {
            const auto channels = std::min (type->channelCount, 64);
            const auto params = std::min (type->paramCount, (int32_t) maxListCount);

            // The total has to fit the two-byte count of the list header: 4 channels of 100
            // parameters pass, 64 of 300 (19200) do not. The caps above keep the product well
            // inside an int.
            if (channels > 0 && params > 0 && (uint32_t) (channels * params) <= maxListCount)
                return { channels, params };
        }
    }

    return { 0, 0 };
}

std::vector<uint16_t> SimulatedBlockData::getBlockValues (const SimulatedUnitState& state, int blockId)
{
    // Values run channel by channel: with 100 parameters, parameter 5 of channel 2 stands at index
    // 205. setBlockValues() splits the index the same way, so the two must change together.
    const auto [channels, params] = getBlockShape (blockId);
    std::vector<uint16_t> values;
    values.reserve ((size_t) (channels * params));

    // Each value as the unit stores it in a preset, so that a list read and written back changes nothing.
    for (int c = 0; c < channels; ++c)
        for (int p = 0; p < params; ++p)
            values.push_back (SimulatedParameters::toStoredWord ((uint32_t) blockId, (uint32_t) p, state.getParameter (blockId, c, p)));

    return values;
}

void SimulatedBlockData::setBlockValues (SimulatedUnitState& state, int blockId, const std::vector<uint16_t>& values)
{
    const auto [channels, params] = getBlockShape (blockId);
    // Surplus values are ignored and a short list leaves the remaining parameters alone. With a
    // zero shape the size is 0, so the divisions by params below are never reached.
    const auto size = std::min (values.size(), (size_t) (channels * params));

    for (size_t i = 0; i < size; ++i)
    {
        // A value whose stored word is the one sent stays exactly as it is: a list read and written
        // back (a block copied and pasted over itself) changes nothing.
        const auto channel = (int) i / params;
        const auto param = (int) i % params;
        const auto held = state.getParameter (blockId, channel, param);

        if (SimulatedParameters::toStoredWord ((uint32_t) blockId, (uint32_t) param, held) != values[i])
            state.setParameter (blockId, channel, param, SimulatedParameters::fromStoredWord ((uint32_t) blockId, (uint32_t) param, values[i]));
    }
}

//==============================================================================
void SimulatedBlockData::ListUpload::abandon() noexcept
{
    open = false;
    values.clear();
}

// Takes one message of an upload and returns 0 or an error code. The caller must pass at least six
// bytes, as the function byte is read at once, and any function other than header or data is
// treated as the end of the list.
uint8_t SimulatedBlockData::ListUpload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    constexpr uint8_t illegalMessage = 16, badMessageLength = 17, wrongCount = 10, badChecksum = 19, invalidBlock = 6;
    const auto function = message.getRawData()[5];

    if (function == SysExCodec::functionListHeader)
    {
        // A new header drops an unfinished list, so values of two uploads never mix.
        abandon();

        if (! SysExCodec::parseFunction74 (message, header) || message.getRawDataSize() < frameOverhead + 4)
            return badMessageLength;

        if (getBlockShape (header.first).first == 0)
            return invalidBlock;

        open = true;
        return 0;
    }

    if (! open)
        return illegalMessage;

    if (function == SysExCodec::functionListData)
    {
        ListData data;

        // Bounds what an upload can gather, whatever count its header gave. After a failure the
        // list is closed, so the messages that follow get illegalMessage until a new header comes.
        if (! SysExCodec::parseFunction75 (message, data) || values.size() + (size_t) data.values.size() > maxListCount)
        {
            abandon();
            return badMessageLength;
        }

        for (const auto v : data.values)
            values.push_back (v);

        return 0;
    }

    // The end: its XOR of the values when it carries one (the editor's own lists may end without).
    const auto received = std::move (values);
    const auto first = header.first;
    const auto count = header.count;
    abandon();

    const auto* bytes = message.getRawData();
    const auto size = message.getRawDataSize();
    uint32_t xorOfValues = 0;

    for (const auto v : received)
        xorOfValues ^= v;

    // Count and checksum are both checked before the block is touched, so a damaged list changes
    // nothing rather than part of the block.
    if (received.size() != count)
        return wrongCount;

    if (size >= frameOverhead + 3 && SysExCodec::decode7BitInt (bytes, size, payloadStart, 3) != xorOfValues)
        return badChecksum;

    setBlockValues (state, first, received);
    return 0;
}

// Answers list requests and parameter messages; an empty result means there is no answer from
// here. List frames sent to the unit are not handled here but by ListUpload.
std::vector<juce::MidiMessage> SimulatedBlockData::respond (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    // The length is tested first, which is what makes reading bytes 4 and 5 valid.
    if (size < frameOverhead || data[4] != SimulatedUnitState::modelByte)
        return {};

    const auto function = data[5];

    // The block id needs two payload bytes, so the shortest request is 10 bytes long; a shorter
    // one falls through to the empty answer.
    if (function == SysExCodec::functionListRequest && size >= frameOverhead + 2)
        return makeList (state, SysExCodec::decode7BitInt (data, size, payloadStart, 2));

    if (function == SysExCodec::functionParameter)
        return respondToParameter (state, message);

    return {};
}
