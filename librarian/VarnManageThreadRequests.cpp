/*
 * Turns questions to the unit into blocking calls on the worker thread: each call sends a request,
 * waits, and returns false when no usable answer came. Short requests go through sendRequest and
 * find their answer in the shared codec.record.reply, so it has to be read before the next request
 * goes out. Whole objects travel in a transaction of their own, retried a few times.
 * readBlockRecord joins both ways to collect a block's data and the modifiers of its parameters.
 */
#include "librarian/VarnManageThread.h"

#include "comm/MidiProcessing.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "device/BlockRecord.h"
#include "layout/EffectManager.h"

namespace
{
    constexpr int maxDataObjectTries = 3;
    constexpr int maxValueTextBytes = 31;
    constexpr uint32_t highestBlockId = 1023;

    /** A reply's payload read as the unit's text: up to the first 0, at most 31 bytes, bytes from 128 up as blanks. */
    juce::String payloadText (const ParamMessageHalf& reply)
    {
        juce::String text;
        // The length is the reply's own claim, so the payload's size bounds it as well: a claim of
        // 200 still reads at most 31 bytes.
        const auto length = juce::jmin ((int) reply.length, maxValueTextBytes, (int) sizeof (reply.payload));

        for (int i = 0; i < length && reply.payload[i] != 0; ++i)
            text << (reply.payload[i] >= 128 ? ' ' : (char) reply.payload[i]);

        return text;
    }
} // namespace

//==============================================================================
// The single requests the block jobs are made of (worker thread).

bool VarnManageThread::requestRecord (uint32_t blockId, BlockStateRecord& out)
{
    // Cleared first, so a failed request leaves an empty state and not that of the block asked for
    // before.
    out = {};

    if (! sendRequest (ParamCodec::requestBlockState, blockId, 0, 0, false, requestTimeout))
        return false;

    // A reply too short to be a block's state is no state: taken as zeros it would read as a block
    // without channels or parameters, and a job would go on as if it had handled them.
    const auto record = BlockStateRecord::fromReply (codec.record.reply);

    if (! record.has_value())
        return false;

    out = *record;
    return true;
}

// The channel travels in the value field. True means the request was answered; the channel is not
// read back here, which lookAtChannel does through requestRecord.
bool VarnManageThread::sendCommand22 (uint32_t blockId, uint32_t channel)
{
    return sendRequest (ParamCodec::requestSetChannel, blockId, 0, channel, false, requestTimeout);
}

bool VarnManageThread::getValue27 (uint32_t blockId, uint32_t paramId, uint32_t& out)
{
    if (! sendRequest (ParamCodec::requestWholeValue, blockId, paramId, 0, false, requestTimeout))
        return false;

    out = codec.record.reply.value;
    return true;
}

bool VarnManageThread::getValueAndText26 (uint32_t blockId, uint32_t paramId, float& value, juce::String& text)
{
    if (! sendRequest (ParamCodec::requestValueAndText, blockId, paramId, 0, false, requestTimeout))
        return false;

    // The same reply field that getValue27 hands on as a whole number is taken here as the bits of
    // a float.
    value = ParamCodec::floatOfBits (codec.record.reply.value);
    text = payloadText (codec.record.reply);
    return true;
}

bool VarnManageThread::requestBlockList (PresetBlockList& out)
{
    if (! sendRequest (ParamCodec::requestBlockList, 0, 0, 0, false, requestTimeout))
        return false;

    // Only the record's own 640 bytes are taken, whatever length the reply claims.
    const auto list = PresetBlockList::fromReply (codec.record.reply);

    if (! list.has_value())
        return false;

    out = *list;
    return true;
}

// Gets the raw bytes of an object's list, which callers parse again themselves. A timeout and an
// answer that does not parse both cost one try, and a thread asked to exit starts no further one.
bool VarnManageThread::requestDataObject (uint32_t id, juce::MemoryBlock& out)
{
    if (services.midi == nullptr)
        return false;

    for (int attempt = 0; attempt < maxDataObjectTries && ! threadShouldExit(); ++attempt)
    {
        // Each try has a fresh transaction, so nothing of a failed answer mixes into the next. The
        // queue gets the address of this local, so it may use it only until the try ends.
        SysExTransaction transaction (requestTimeout);
        SysExCodec::buildFunction1F (transaction, id);

        // Only the list of the object asked for: a late list of another is dropped whole.
        transaction.replyFilter = ReplyMatcher::makeMultiPartFilter (SysExCodec::functionListHeader, [id] (const juce::MidiMessage& header)
                                                                     {
                                                                         // Only the low 14 bits of the id are compared, as
                                                                         // much as two MIDI data bytes hold: an id of 0x4005
                                                                         // matches a header naming 5.
                                                                         ListHeader parsed;
                                                                         return SysExCodec::parseFunction74 (header, parsed)
                                                                             && (uint32_t) parsed.first == (id & 0x3FFFu);
                                                                     });
        transaction.transfer = true;
        services.midi->queueTransaction (&transaction);

        ListReply list;

        if (waitForReply (transaction) == SysExTransaction::complete && SysExCodec::parseFunction1FReply (transaction, list))
        {
            // Emptied only once the whole answer has parsed, so a failed call leaves the caller's
            // block as it was.
            out.reset();
            transaction.getAllResponseBytes (out);
            return true;
        }
    }

    return false;
}

// State and data must both arrive, or the result is false and the record may be partly filled.
// Modifiers are extras: a parameter whose request fails is passed over.
bool VarnManageThread::readBlockRecord (BlockRecord* record, uint32_t blockId)
{
    if (record == nullptr || blockId > highestBlockId)
        return false;

    record->effectType = layoutTypeOfBlockId (blockId);
    record->blockId = (uint16_t) blockId;

    BlockStateRecord state;

    if (! requestRecord (blockId, state))
        return false;

    juce::MemoryBlock bytes;

    if (! requestDataObject (blockId, bytes))
        return false;

    record->setData (bytes);

    // The unit's own count is capped, so a wrong one cannot stretch the loop beyond
    // maxBlockParameters.
    const auto count = juce::jmin (state.getNumParameters(), maxBlockParameters);

    for (uint32_t p = 0; p < count && ! threadShouldExit(); ++p)
    {
        if (services.effectManager == nullptr)
            break;

        const auto definition = services.effectManager->findParamDef ((uint16_t) blockId, (uint16_t) p);

        // Asking costs a round trip per parameter, so those that take no modifier are skipped.
        if (! definition.has_value() || ! definition->acceptsModifier())
            continue;

        if (! sendRequest (ParamCodec::requestModifierId, blockId, p, 0, false, requestTimeout))
            continue;

        // Copied out now because requests that follow reuse the reply. A 0 means there is no
        // modifier object to fetch.
        const auto objectId = codec.record.reply.value;

        if (objectId == 0)
            continue;

        juce::MemoryBlock modifier;

        if (requestDataObject (objectId, modifier))
            record->addChannelData ((uint16_t) p, modifier);
    }

    // A stop during the loop leaves the modifiers incomplete, so the record is not reported as
    // read.
    return ! threadShouldExit();
}
