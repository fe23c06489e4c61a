/*
 * Writes presets and cabinets into slots of the unit and works out what each slot holds afterwards
 * by reading it back. writePreset and writeCabinet first obtain the slot's earlier contents, then
 * hand sendAndReadBack the stream along with two callbacks: one classifies what the slot holds
 * now, the other restores the earlier contents. Comparisons use the decoded words, while the raw
 * dump is kept so that it can be sent again. The link carries the traffic and is told the slot's
 * outcome before, during and after a write, so an interrupted write still leaves a statement about
 * the slot. captureEditBuffer is separate: it reads the edit buffer between two block list
 * requests to show that the unit did not change meanwhile.
 */
#include "device/SlotWriter.h"

#include "comm/SysExCodec.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "device/CorvaDeviceManager.h"

#include <cstring>
#include <memory>

namespace
{
    // Byte positions within a preset's decoded words, not within the raw SysEx dump. The name
    // field covers bytes 8 to 39.
    constexpr int imageNameOffset = 8;
    constexpr int imageNameBytes = 32;
    constexpr int presetWordBytes = 2;
    constexpr int cabWordBytes = 4;
    // Where the preset name starts in a block list reply's bytes; captureEditBuffer compares it
    // with the name in the image.
    constexpr int blockListNameOffset = 16;

    const auto* const whileWritten = SlotWriter::whileWrittenReason;
    const auto* const cutOffBeforeItsEnd = SlotWriter::cutOffReason;

    /** Deletes a transaction only once the engine has let go of it; one it still holds is left to it. */
    struct EngineSafeDelete
    {
        void operator() (SysExTransaction* transaction) const
        {
            // A pending transaction is deliberately not freed here, since the engine may still use
            // it after the unique_ptr has gone out of scope.
            if (transaction->getStatus() != SysExTransaction::pending)
                delete transaction;
        }
    };

    using Transaction = std::unique_ptr<SysExTransaction, EngineSafeDelete>;

    /**
        The reply filter of a dump read: the header must name what was asked (a late dump of
        another slot is dropped whole), the rest is taken only after it, and the end message closes
        the reply at once, so that a lost part is known without waiting for the time-out. An end
        seen without a header closes it as well: the header was lost. A refusal of the request
        (an acknowledgement with an error) is a whole answer.
    */
    std::function<bool (const juce::MidiMessage&)> makeDumpFilter (SysExTransaction& transaction, uint8_t requestFunction,
                                                                   uint8_t headerFunction, uint8_t endFunction,
                                                                   std::function<bool (const juce::MidiMessage&)> headerMatches)
    {
        // Shared, because a std::function can be copied: the copies must agree on whether the
        // header has been seen.
        auto headerTaken = std::make_shared<bool> (false);
        // The callers store the filter in this same transaction, so a plain pointer back to it is
        // enough as long as the filter is not kept anywhere else.
        auto* owner = &transaction;

        return [owner, requestFunction, headerFunction, endFunction, headerMatches, headerTaken] (const juce::MidiMessage& message)
        {
            // Bytes 5, 6 and 7 are read below, so shorter messages are dropped first.
            if (message.getRawDataSize() < 8)
                return false;

            const auto* bytes = message.getRawData();
            const auto function = bytes[5];

            // Byte 6 names the function being acknowledged and byte 7 its result. A zero result is
            // dropped, as is an acknowledgement of another function or one arriving after the
            // header, so none of these can pass for a refusal.
            if (function == SysExCodec::functionAck)
                return ! *headerTaken && bytes[6] == requestFunction && bytes[7] != 0;

            if (function == headerFunction)
            {
                if (*headerTaken)
                    return false; // one reply per request

                *headerTaken = headerMatches (message);
                return *headerTaken;
            }

            if (function == endFunction)
            {
                // The dump's length is not known beforehand, so the expected count is set when the
                // end arrives. The + 1 stands for the end message itself: after a header and 3
                // data messages, 4 responses are held and the count becomes 5.
                owner->setExpectedCount ((uint32_t) owner->getNumResponses() + 1);
                return true;
            }

            // Data messages do not name their slot to this filter; they are taken only on the
            // strength of the header before them.
            return *headerTaken;
        };
    }

    Transaction makeRequest (uint32_t timeoutMs)
    {
        return Transaction (new SysExTransaction (timeoutMs));
    }
} // namespace

//==============================================================================
juce::String SlotOutcome::describe (const juce::String& label) const
{
    switch (kind)
    {
        case written:
            return label + ": written.";
        case unknown:
            return label + ": unknown, because " + because + ".";
        case asItWas:
        default:
            return label + (because.isEmpty() ? juce::String (": as it was.") : ": as it was, because " + because + ".");
    }
}

// Refines the provisional "being written" note with the upload's progress: at 5 of 12 messages
// sent the slot is still as it was, while at 12 of 12 it stays unknown until the read-back. Notes
// with another reason, and a total of 0, pass through unchanged.
SlotOutcome SlotWriter::whileUploading (const SlotOutcome& noted, uint32_t sent, uint32_t total)
{
    if (noted.kind == SlotOutcome::unknown && noted.because == whileWrittenReason && total > 0 && sent < total)
        return SlotOutcome::leftAsItWas (cutOffReason);

    return noted;
}

bool SlotWriter::UploadEnd::isDone() const noexcept
{
    return state == SysExMultiMsgTimer::done;
}

juce::String SlotWriter::PresetImage::getName() const
{
    // The field must be present whole, which takes 40 bytes; a shorter image has an empty name,
    // and readBackPreset does not match by empty names.
    if (words.getSize() < (size_t) (imageNameOffset + imageNameBytes))
        return {};

    return unitName (static_cast<const uint8_t*> (words.getData()) + imageNameOffset, imageNameBytes);
}

juce::String SlotWriter::unitName (const uint8_t* bytes, int maxLength)
{
    juce::String name;

    // Stops at the first zero byte or at maxLength, so an unterminated field is not overrun. Bytes
    // of 128 and above become spaces, and trailing blanks go, so padding makes no difference when
    // two names are compared.
    for (int i = 0; i < maxLength && bytes[i] != 0; ++i)
        name << (bytes[i] >= 128 ? ' ' : (char) bytes[i]);

    return name.trimEnd();
}

// Joins the words of the stream's data messages, skipping bytes between messages and messages of
// other functions. Fails on an unterminated message, a data message that does not parse, or a
// stream without data messages. words is replaced only on success.
bool SlotWriter::readStreamWords (const juce::MemoryBlock& stream, uint8_t dataFunction, int bytesPerWord, juce::MemoryBlock& words)
{
    const auto* bytes = static_cast<const uint8_t*> (stream.getData());
    const auto size = stream.getSize();
    juce::MemoryBlock collected;
    bool any = false;

    for (size_t start = 0; start < size;)
    {
        if (bytes[start] != 0xF0)
        {
            ++start;
            continue;
        }

        auto end = start + 1;

        while (end < size && bytes[end] != 0xF7)
            ++end;

        if (end >= size)
            return false;

        const juce::MidiMessage message (bytes + start, (int) (end - start + 1));
        // Moved on before the checks below, so that a skipped message cannot hold the loop in
        // place.
        start = end + 1;

        if (message.getRawDataSize() < 6 || message.getRawData()[5] != dataFunction)
            continue;

        WordBlock block;
        // Only a width of 2 selects the preset parser; any other width is read as cabinet data.
        const bool parsed = bytesPerWord == presetWordBytes ? SysExCodec::parseFunction78 (message, block)
                                                            : SysExCodec::parseFunction7B (message, block);

        if (! parsed)
            return false;

        // Only the words the message carried are appended: a count of 3 at 2 bytes each adds 6
        // bytes.
        collected.append (block.words.getData(), (size_t) block.count * (size_t) bytesPerWord);
        any = true;
    }

    if (any)
        words = std::move (collected);

    return any;
}

//==============================================================================
SlotWriter::SlotWriter (Link& linkToUse, uint8_t modelByte)
    : link (linkToUse),
      codec (modelByte)
{
}

// Tries until a whole dump of the requested slot arrives, the budget is spent, the link is lost or
// a stop is asked for. out is touched only on success, so a failed read leaves the caller's
// earlier image intact.
bool SlotWriter::readPreset (int bank, int slot, PresetImage& out)
{
    int budget = maxReadTries;

    while (budget > 0 && ! link.shouldStop())
    {
        Transaction transaction = makeRequest (link.getDumpTimeoutMs());
        SysExCodec::buildFunction03 (*transaction, (uint32_t) bank, (uint32_t) slot, 0);
        const auto headerMatches = [bank, slot] (const juce::MidiMessage& header)
        {
            PresetDumpHeader parsed;
            // Compared in the low seven bits, since a SysEx data byte carries no more: a bank of
            // 130 is matched as 2.
            return SysExCodec::parseFunction77 (header, parsed) && (int) parsed.bank == (bank & 0x7F) && (int) parsed.slot == (slot & 0x7F);
        };
        transaction->replyFilter = makeDumpFilter (*transaction, SysExCodec::functionPresetDumpRequest, SysExCodec::functionPresetHeader,
                                                   SysExCodec::functionPresetEnd, headerMatches);
        link.prepare (*transaction);

        PresetDump dump;

        if (link.exchange (*transaction) == SysExTransaction::complete && SysExCodec::parseFunction03 (*transaction, dump) && (int) dump.bank == (bank & 0x7F) && (int) dump.slot == (slot & 0x7F))
        {
            // Both forms are kept: the raw messages can be uploaded again by putBackPreset, and
            // the words are what comparisons use.
            out.dump.reset();
            transaction->getAllResponseBytes (out.dump);
            out.words = dump.words;
            return true;
        }

        // A unit that answers nothing at all is not asked for ever; one that lost a part is asked again.
        budget -= transaction->getNumResponses() == 0 ? silentTryCost : 1;

        if (! link.isConnected())
            break;
    }

    return false;
}

// Asks for the current preset's block list. With firstTryOnly exactly one request is made, so the
// answer cannot belong to an earlier try of the same call. out is set only from a reply that
// fromReply accepts.
bool SlotWriter::readBlockList (PresetBlockList& out, bool firstTryOnly)
{
    int budget = firstTryOnly ? 1 : maxReadTries;

    while (budget > 0 && ! link.shouldStop())
    {
        ParamMessageHalf request;
        request.requestId = link.wireRequestId (ParamCodec::requestBlockList);

        Transaction transaction = makeRequest (link.getRequestTimeoutMs());
        codec.build (transaction->request, request);
        transaction->replyFilter = ParamCodec::makeEchoFilter (request, false);
        link.prepare (*transaction);

        const auto status = link.exchange (*transaction);
        juce::MidiMessage message;
        ParamMessageHalf reply;

        if (status == SysExTransaction::complete && transaction->getResponse (message, 0) && ParamCodec::parse (message, reply))
        {
            if (const auto list = PresetBlockList::fromReply (reply); list.has_value())
            {
                out = *list;
                return true;
            }
        }

        // A time-out costs silentTryCost; an answer that cannot be used costs 1, so garbled
        // replies get their own, separately weighted allowance.
        budget -= status == SysExTransaction::timedOut ? silentTryCost : 1;

        if (! link.isConnected())
            break;
    }

    return false;
}

// True with both blocks empty means the unit answered but refused to send the slot; false means no
// usable answer came. Callers must tell these apart, because an empty slot may be written while an
// unread one may not.
bool SlotWriter::readCabinet (int dumpNumber, juce::MemoryBlock& dump, juce::MemoryBlock& words)
{
    int budget = maxReadTries;

    while (budget > 0 && ! link.shouldStop())
    {
        Transaction transaction = makeRequest (link.getDumpTimeoutMs());
        SysExCodec::buildFunction19 (*transaction, (uint32_t) dumpNumber);
        const auto headerMatches = [dumpNumber] (const juce::MidiMessage& header)
        {
            CabDumpHeader parsed;
            // The number is matched in 14 bits, two SysEx data bytes: 16385 is matched as 1.
            return SysExCodec::parseFunction7A (header, parsed) && parsed.number == ((uint32_t) dumpNumber & 0x3FFFu);
        };
        transaction->replyFilter = makeDumpFilter (*transaction, SysExCodec::functionCabDumpRequest, SysExCodec::functionCabHeader,
                                                   SysExCodec::functionCabEnd, headerMatches);
        link.prepare (*transaction);

        if (link.exchange (*transaction) == SysExTransaction::complete)
        {
            CabDump parsed;

            if (SysExCodec::parseFunction19Reply (*transaction, parsed) && parsed.number == ((uint32_t) dumpNumber & 0x3FFFu))
            {
                dump.reset();
                transaction->getAllResponseBytes (dump);
                words = parsed.words;
                return true;
            }

            // The unit's refusal to send the slot: it holds no cabinet it can send.
            juce::MidiMessage first;

            // The error byte needs no second test here: makeDumpFilter lets an acknowledgement
            // through only when it is non-zero and names this request.
            if (transaction->getNumResponses() == 1 && transaction->getResponse (first, 0) && first.getRawDataSize() >= 8 && first.getRawData()[5] == SysExCodec::functionAck)
            {
                dump.reset();
                words.reset();
                return true;
            }
        }

        budget -= transaction->getNumResponses() == 0 ? silentTryCost : 1;

        if (! link.isConnected())
            break;
    }

    return false;
}

//==============================================================================
SlotWriter::ReadBack SlotWriter::readBackPreset (int number, const juce::MemoryBlock& meant, const juce::String& meantName,
                                                 const PresetImage& previous)
{
    // Read twice when the first answer is a surprise: a late answer to an earlier read of the
    // slot can stand for one read, never for two.
    ReadBack result = ReadBack::none;

    for (int look = 0; look < 2; ++look)
    {
        PresetImage now;

        // A failed first look gives none; a failed second look keeps what the first one found.
        if (! readPreset (number, now))
            return result == ReadBack::none ? ReadBack::none : result;

        // Tested before the previous contents, so writing a preset identical to the one already
        // stored counts as written rather than as not taken.
        if (now.words == meant)
            return ReadBack::meant;

        // Must come before the name test: a changed version of a preset often keeps its name, and
        // by name alone a slot the write never altered would pass for written.
        if (now.words == previous.words)
            result = ReadBack::previous;
        else if (meantName.isNotEmpty() && now.getName() == meantName)
            return ReadBack::meant; // stored as the unit keeps it: its own encoding of the same preset
        else
            result = ReadBack::other;
    }

    // Neither look matched what was meant, so the later look decides: previous followed by other
    // gives other.
    return result;
}

// For a write whose read-back brought no answer. If the last message never left, the unit had no
// complete image to store; if it did, either content is possible.
SlotOutcome SlotWriter::afterLostReadBack (const UploadEnd& end) const
{
    if (! end.lastMessageSent())
        return SlotOutcome::leftAsItWas (cutOffBeforeItsEnd);

    return SlotOutcome::notKnown ("the unit did not answer when the slot was read back after the write: it holds either the new "
                                  "contents or what it held before");
}

// Notes and returns the same outcome, so that what the link records and what the caller receives
// cannot differ.
SlotOutcome SlotWriter::notWritten (int number, const juce::String& reason)
{
    auto outcome = SlotOutcome::leftAsItWas (reason);
    link.noteSlot (number, outcome);
    return outcome;
}

// Uploads, then lets the read-back decide. Only a slot that still holds its previous contents is
// sent to again, up to maxWriteTries; the other findings end the write. That is why a stop or a
// failure between attempts can truthfully report the slot as it was.
SlotOutcome SlotWriter::sendAndReadBack (int number, const juce::MemoryBlock& stream, const std::function<ReadBack()>& readBack,
                                         const std::function<SlotOutcome()>& putBack)
{
    for (int attempt = 0; attempt < maxWriteTries; ++attempt)
    {
        if (link.shouldStop())
            return notWritten (number, "the write was stopped before it began");

        // From its first message on, the unit may take the image: until the read-back, the slot is unknown.
        link.noteSlot (number, SlotOutcome::notKnown (whileWritten));
        const auto end = link.upload (stream);

        // Corrected before the read-back, which can take a while or fail: with the end unsent, the
        // slot need not stand as unknown meanwhile.
        if (! end.lastMessageSent())
            link.noteSlot (number, SlotOutcome::leftAsItWas (cutOffBeforeItsEnd));

        auto outcome = SlotOutcome::wasWritten();

        switch (readBack())
        {
            case ReadBack::meant:
                break;

            case ReadBack::none:
                outcome = afterLostReadBack (end);
                break;

            case ReadBack::other:
                outcome = putBack();
                break;

            case ReadBack::previous:
            default:
                // As it was: the unit refused the stream, or did not take it while its answers went astray.
                if (end.state == SysExMultiMsgTimer::deviceError)
                    return notWritten (number, "the unit refused it (error " + juce::String (end.errorCode) + ")");

                if (! link.isConnected())
                    return notWritten (number, "the unit did not take it");

                // Continues the for loop, not the switch: the same stream is sent again.
                continue;
        }

        link.noteSlot (number, outcome);
        return outcome;
    }

    return notWritten (number, "the unit did not take it");
}

// When previous is given, the slot is not read first. It must then be what the slot holds now,
// since the read-back compares against it and a put-back sends it. A negative number is turned
// away without noting anything.
SlotOutcome SlotWriter::writePreset (int number, const juce::MemoryBlock& dump, const PresetImage* previous)
{
    if (number < 0)
        return SlotOutcome::leftAsItWas ("the slot is not one of the unit's");

    link.noteSlot (number, SlotOutcome::leftAsItWas (notBegunReason));

    PresetImage before;

    if (previous != nullptr)
        before = *previous;
    else if (! readPreset (number, before))
        return notWritten (number, link.isConnected() ? "the unit did not send what the slot held, so nothing was written"
                                                      : "the connection to the unit was lost before anything was written");

    juce::MemoryBlock meant;
    // A copy, because pointPresetDumpAt rewrites the stream for the target slot while the caller's
    // dump stays as it was.
    auto stream = dump;

    // The words are read first; a stream that fails there is not re-addressed. number is split
    // into bank (quotient) and slot (remainder) by presetsPerBank.
    if (! readStreamWords (stream, SysExCodec::functionPresetData, presetWordBytes, meant)
        || ! CorvaDeviceManager::pointPresetDumpAt ((uint16_t) (number / presetsPerBank), (uint16_t) (number % presetsPerBank), stream))
        return notWritten (number, "the preset's data could not be read, so nothing was sent");

    // Wraps the words only to reuse getName; its dump stays empty.
    PresetImage meantImage;
    meantImage.words = meant;
    const auto meantName = meantImage.getName();

    // The callbacks capture locals by reference, which holds because sendAndReadBack runs them
    // before it returns.
    return sendAndReadBack (
        number, stream, [&] { return readBackPreset (number, meant, meantName, before); }, [&] { return putBackPreset (number, before); });
}

SlotOutcome SlotWriter::putBackPreset (int number, const PresetImage& previous)
{
    // The slot holds neither what it held nor what was written: what it held goes back in.
    auto stream = previous.dump;

    // Addressed anew, since a previous image supplied by the caller may have been dumped from
    // elsewhere. A stop requested by now also prevents the restoring upload.
    if (! CorvaDeviceManager::pointPresetDumpAt ((uint16_t) (number / presetsPerBank), (uint16_t) (number % presetsPerBank), stream) || link.shouldStop())
        return SlotOutcome::notKnown ("it held another preset after the write, and what it held could not be put back");

    // The upload's own result is not consulted; the read that follows decides whether the
    // restoration held.
    link.upload (stream);
    PresetImage now;

    if (readPreset (number, now) && now.words == previous.words)
        return SlotOutcome::leftAsItWas ("it held another preset after the write, so what it held was put back");

    return SlotOutcome::notKnown ("it held another preset after the write, and what it held could not be put back");
}

// Unlike a preset dump, messages goes out unchanged, so it must already be addressed to
// dumpNumber, which here serves only for reading and noting the slot.
SlotOutcome SlotWriter::writeCabinet (int dumpNumber, const juce::MemoryBlock& messages)
{
    link.noteSlot (dumpNumber, SlotOutcome::leftAsItWas (notBegunReason));

    juce::MemoryBlock meant, previousDump, previousWords;

    if (! readStreamWords (messages, SysExCodec::functionCabData, cabWordBytes, meant))
        return notWritten (dumpNumber, "the cabinet's data could not be read, so nothing was sent");

    // Empty previousWords are a valid result: the unit refused to send the slot. If it refuses
    // again after the write, both are empty and the slot counts as previous.
    if (! readCabinet (dumpNumber, previousDump, previousWords))
        return notWritten (dumpNumber, link.isConnected() ? "the unit did not send what the slot held, so nothing was written"
                                                          : "the connection to the unit was lost before anything was written");

    const auto readBack = [&]
    {
        juce::MemoryBlock nowDump, nowWords;
        bool read = readCabinet (dumpNumber, nowDump, nowWords);

        // A surprise is read once more: a late answer stands for one read at most.
        if (read && nowWords != meant && nowWords != previousWords)
            read = readCabinet (dumpNumber, nowDump, nowWords);

        // A failed repeat read gives none here, whereas readBackPreset would keep its first
        // finding.
        return ! read ? ReadBack::none : nowWords == meant ? ReadBack::meant : nowWords == previousWords ? ReadBack::previous : ReadBack::other;
    };

    const auto putBack = [&]
    {
        // Another cabinet: the one it held goes back, when it held one.
        if (! previousWords.isEmpty() && ! link.shouldStop())
        {
            // Reached only when there was a cabinet to restore; otherwise there is nothing to send
            // and the slot is reported unknown.
            link.upload (previousDump);
            juce::MemoryBlock checkDump, checkWords;

            if (readCabinet (dumpNumber, checkDump, checkWords) && checkWords == previousWords)
                return SlotOutcome::leftAsItWas ("it held another cabinet after the write, so what it held was put back");
        }

        return SlotOutcome::notKnown ("it held another cabinet after the write, and what it held could not be put back");
    };

    return sendAndReadBack (dumpNumber, messages, readBack, putBack);
}

//==============================================================================
SlotWriter::Capture SlotWriter::captureEditBuffer (const Expectation& expectation, PresetImage& image, PresetBlockList& held)
{
    // Each round reads block list, edit buffer, block list, and accepts the image only if both
    // lists agree with it. image and held may be filled even when the result is not taken, so
    // image is valid only with Capture::taken.
    for (int round = 0; round < maxCaptureRounds && ! link.shouldStop(); ++round)
    {
        // The first look: the preset the unit holds, and whether it holds changes.
        PresetBlockList first;

        if (! readBlockList (first))
            return Capture::failed;

        // A negative expectation accepts whichever preset this round's first look shows; the test
        // below then cannot fail, but the second look must still show the same preset.
        const auto preset = expectation.preset >= 0 ? (uint32_t) expectation.preset : first.getPresetNumber();
        // Set before the checks, so the caller can see which preset the unit holds when the
        // capture is turned down.
        held = first;

        if (first.getPresetNumber() != preset)
            return Capture::presetChanged;

        if (expectation.mustBeEdited && ! first.isEdited())
            return Capture::changesLost;

        if (! readPreset (editBufferBank, 0, image))
            return Capture::failed;

        // The second look must be answered at once: a repeat could take the first look's late answer.
        PresetBlockList second;

        if (! readBlockList (second, true))
        {
            if (! link.isConnected())
                return Capture::failed;

            // An unanswered second look proves nothing about the image, so the whole round starts
            // over, first look included.
            continue;
        }

        held = second;

        if (second.getPresetNumber() != preset)
            return Capture::presetChanged;

        // Turned away and back, the unit reloads the preset without its changes.
        if ((expectation.mustBeEdited || first.isEdited()) && ! second.isEdited())
            return Capture::changesLost;

        // The image must be the one the looks saw: a late image of another preset names another.
        if (image.getName() != unitName (second.getBytes().data() + blockListNameOffset, PresetBlockList::nameLength))
        {
            // A late image may be replaced by the right one in a new round; only a mismatch in the
            // last round is final.
            if (round + 1 < maxCaptureRounds)
                continue;

            return Capture::notMeant;
        }

        // The caller's own test is optional and comes last, so it sees an image that has passed
        // the preset, edit and name checks.
        if (expectation.isMeant && ! expectation.isMeant (image, second))
            return Capture::notMeant;

        return Capture::taken;
    }

    // Reached when a stop was requested or when the last round's second look went unanswered.
    return Capture::failed;
}
