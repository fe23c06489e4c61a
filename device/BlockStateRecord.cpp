/*
 * Wraps the unit's block state as raw bytes and decodes a field only when it is asked for. A reply
 * enters through fromReply or fromPayload, which yield either a filled record or nothing. From
 * then on each numeric getter and setter works on the four bytes at its own offset in the shared
 * array, so no decoded copy can fall out of step with the bytes. Setters change this record only;
 * nothing here sends it to the unit.
 */
#include "device/BlockStateRecord.h"

#include "comm/ParamCodec.h"
#include "device/WireRecordFields.h"

using namespace WireRecordFields;

//==============================================================================
std::optional<BlockStateRecord> BlockStateRecord::fromPayload (const uint8_t* data, size_t size)
{
    // A short record would read as a zero channel, channel count and parameter count for a real
    // block, so it is refused rather than padded. Bytes beyond the layout are not ours.
    BlockStateRecord record;

    // The copy's result must be tested before the record is used, since a refused payload would
    // otherwise pass for block 0.
    if (! copyFromPayload (record.bytes, data, size))
        return std::nullopt;

    return record;
}

std::optional<BlockStateRecord> BlockStateRecord::fromReply (const ParamMessageHalf& reply)
{
    return recordFromReply<BlockStateRecord> (reply);
}

//==============================================================================
uint32_t BlockStateRecord::getBlockId() const noexcept              { return readU32<blockIdOffset> (bytes); }
// The offset is a template argument, fixed at compile time, so a field moves by changing its
// constant in the header alone.
void BlockStateRecord::setBlockId (uint32_t blockId) noexcept       { writeU32<blockIdOffset> (bytes, blockId); }

uint32_t BlockStateRecord::getEffectType() const noexcept           { return readU32<effectTypeOffset> (bytes); }
void BlockStateRecord::setEffectType (uint32_t effectType) noexcept { writeU32<effectTypeOffset> (bytes, effectType); }

uint32_t BlockStateRecord::getInstanceIndex() const noexcept        { return readU32<instanceIndexOffset> (bytes); }
void BlockStateRecord::setInstanceIndex (uint32_t index) noexcept   { writeU32<instanceIndexOffset> (bytes, index); }

uint32_t BlockStateRecord::getChannel() const noexcept              { return readU32<channelOffset> (bytes); }
// Channel 2 is stored as 02 00 00 00 in bytes 16 to 19; the word at 12 before it has no accessor
// and stays as received.
void BlockStateRecord::setChannel (uint32_t channel) noexcept       { writeU32<channelOffset> (bytes, channel); }

uint32_t BlockStateRecord::getBypassState() const noexcept          { return readU32<bypassOffset> (bytes); }
void BlockStateRecord::setBypassState (uint32_t state) noexcept     { writeU32<bypassOffset> (bytes, state); }

uint32_t BlockStateRecord::getNumChannels() const noexcept          { return readU32<numChannelsOffset> (bytes); }
void BlockStateRecord::setNumChannels (uint32_t numChannels) noexcept { writeU32<numChannelsOffset> (bytes, numChannels); }

uint32_t BlockStateRecord::getNumParameters() const noexcept        { return readU32<numParametersOffset> (bytes); }
void BlockStateRecord::setNumParameters (uint32_t numParameters) noexcept { writeU32<numParametersOffset> (bytes, numParameters); }

juce::String BlockStateRecord::getShortName() const
{
    // The length is passed along because a name filling bytes 64 to 71 has no terminating 0, and
    // byte 72 already belongs to the global block number.
    return readText (bytes.data() + shortNameOffset, shortNameBytes);
}

void BlockStateRecord::setShortName (const juce::String& name)
{
    // One byte is kept for the terminating 0 the unit puts there.
    writeText (bytes.data() + shortNameOffset, shortNameBytes, shortNameBytes - 1, name, 0);
}

uint32_t BlockStateRecord::getGlobalBlockNumber() const noexcept    { return readU32<globalBlockOffset> (bytes); }
void BlockStateRecord::setGlobalBlockNumber (uint32_t number) noexcept { writeU32<globalBlockOffset> (bytes, number); }

bool BlockStateRecord::isLinkedToGlobalBlock() const noexcept
{
    const auto number = getGlobalBlockNumber();
    // Both 0 and all ones mean no link, so 3 gives true while 0 and 0xFFFFFFFF give false. Test
    // links through this method, as comparing the number with 0 alone would take a library tile
    // for a linked block.
    return number != 0 && number != 0xFFFFFFFFu;
}

uint32_t BlockStateRecord::getSceneBypassAllFlag() const noexcept   { return readU32<sceneBypassAllFlagOffset> (bytes); }
void BlockStateRecord::setSceneBypassAllFlag (uint32_t flag) noexcept { writeU32<sceneBypassAllFlagOffset> (bytes, flag); }
