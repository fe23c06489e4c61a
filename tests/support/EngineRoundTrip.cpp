/*
 * Sends one parameter read through the engine and pumps the message loop until that read leaves
 * the pending state or the caller's time runs out.
 */
#include "support/EngineRoundTrip.h"

#include "comm/MidiProcessing.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransaction.h"
#include "support/MessageLoop.h"

#include <memory>

bool roundTripThroughEngine (MidiProcessing& engine, int timeoutMs, uint16_t blockId, uint16_t paramId)
{
    auto transaction = std::make_unique<SysExTransaction> (5000);
    ParamCodec codec (SysExCodec::modelOstra);
    ParamMessageHalf read;
    read.requestId = ParamCodec::requestWholeValue;
    read.a = blockId;
    read.b = paramId;
    codec.build (transaction->request, read);
    transaction->replyFilter = [blockId, paramId] (const juce::MidiMessage& message)
    {
        // Ids are compared by their low 14 bits, so a wider id passed in still matches its reply.
        ParamMessageHalf reply;
        return ParamCodec::parse (message, reply) && reply.a == (blockId & 0x3FFFu) && reply.b == (paramId & 0x3FFFu);
    };

    // The engine gets a bare pointer, so the transaction must outlive its stay there.
    engine.queueTransaction (transaction.get());

    if (! runMessageLoopUntil ([&transaction]
                               { return transaction->getStatus() != SysExTransaction::pending; },
                               timeoutMs))
    {
        // Still the engine's: leaked rather than freed under it.
        transaction.release();
        return false;
    }

    // A read that ended in any other state, such as a timeout, returns false.
    return transaction->getStatus() == SysExTransaction::complete;
}
