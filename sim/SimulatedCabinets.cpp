/*
 * Serves and receives cabinet images, with the unit's state as the only store. Reads go through
 * getCabinet, which prefers a written cabinet to one made from the seed, so names and dumps follow
 * an upload at once. Uploads and renames both end in writeCabinet, where makeCabinet derives the
 * name and the code from the image itself. Upload gathers words over several messages, a header
 * first, then data, then an end, and changes a slot only at a good end.
 */
#include "sim/SimulatedCabinets.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedNames.h"
#include "sim/SimulatedReplies.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int payloadStart = 6;
    constexpr int frameOverhead = 8;
    constexpr int firstSampleWord = 8;
    constexpr int wordBytes = 5;
    constexpr int standardDataPayload = 2 + SimulatedCabinets::wordsPerDataMessage * wordBytes; // 1282
    constexpr uint8_t noNameByte = 0xFF;
    // No count may exceed bankStride: slots are keyed as bank x 1024 + slot, so a larger bank
    // would run into the keys of the next one.
    constexpr int slotsPerBank[SimulatedCabinets::numBanks] = { 1024, 1024, 1024, 189, 16 };

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    juce::MidiMessage makeAck (uint8_t function, uint8_t result)
    {
        return frame (SysExCodec::functionAck, { (uint8_t) (function & 0x7F), (uint8_t) (result & 0x7F) });
    }

    // The result is 0 for no words and does not depend on the order of the words.
    uint32_t xorOf (const std::vector<uint32_t>& words) noexcept
    {
        uint32_t result = 0;

        for (const auto word : words)
            result ^= word;

        return result;
    }

    // Byte 31 of the little-endian image is the top byte of word 7, so a word 0xA0000000 gives
    // type 0xA0. An image of fewer than 8 words gives 0, which matches none of the known types.
    uint8_t typeOf (const std::vector<uint32_t>& words) noexcept
    {
        return words.size() > 7 ? (uint8_t) (words[7] >> 24) : (uint8_t) 0;
    }

    // No image, a standard image and an unknown type all give 0.
    uint32_t codeFor (int bank, const std::vector<uint32_t>& words) noexcept
    {
        if (words.empty())
            return 0;

        switch (typeOf (words))
        {
            case SimulatedCabinets::typeZenRes: return bank == SimulatedCabinets::legacyBank ? SimulatedCabinets::codeLegacy : SimulatedCabinets::codeZenRes;
            case SimulatedCabinets::typeDeepRes: return SimulatedCabinets::codeDeepRes;
            default: return 0;
        }
    }

    bool isWritableBank (int bank) noexcept
    {
        return bank == SimulatedCabinets::userBank || bank == SimulatedCabinets::scratchpadBank;
    }

    /** The bank and slot a 0x19 or 0x7A number names; none for a number outside the user and scratchpad slots. */
    std::optional<std::pair<int, int>> slotOfDumpNumber (const SimulatedUnitState& state, int number)
    {
        // The scratchpad's start is read from the state on each call instead of being fixed. The
        // user range is tested first, so it would win if the two overlapped. With a base of 3072,
        // number 3075 is scratchpad slot 3.
        const auto scratchpadBase = SimulatedCabinets::getScratchpadBase (state);

        if (number >= SimulatedCabinets::userDumpBase && number < SimulatedCabinets::userDumpBase + slotsPerBank[SimulatedCabinets::userBank])
            return std::make_pair (SimulatedCabinets::userBank, number - SimulatedCabinets::userDumpBase);

        if (number >= scratchpadBase && number < scratchpadBase + slotsPerBank[SimulatedCabinets::scratchpadBank])
            return std::make_pair (SimulatedCabinets::scratchpadBank, number - scratchpadBase);

        return std::nullopt;
    }

    // The count at the front tells the receiver how many words are real. With fullPayload a short
    // last chunk still goes out as 1282 bytes, the rest zero; without it the payload is 2 + 5 x
    // count bytes. No words give no messages.
    void appendDataMessages (std::vector<juce::MidiMessage>& out, const std::vector<uint32_t>& words, uint8_t function, bool fullPayload)
    {
        for (size_t start = 0; start < words.size(); start += (size_t) SimulatedCabinets::wordsPerDataMessage)
        {
            const auto count = std::min (words.size() - start, (size_t) SimulatedCabinets::wordsPerDataMessage);
            std::vector<uint8_t> payload (fullPayload ? (size_t) standardDataPayload : 2 + count * wordBytes, 0);
            SysExCodec::encode7BitInt ((uint32_t) count, payload.data(), 2);

            for (size_t i = 0; i < count; ++i)
                SysExCodec::encode7BitInt (words[start + i], payload.data() + 2 + wordBytes * i, wordBytes);

            out.push_back (frame (function, payload));
        }
    }

    juce::MidiMessage makeEnd (uint8_t function, const std::vector<uint32_t>& words)
    {
        std::vector<uint8_t> payload ((size_t) wordBytes);
        SysExCodec::encode7BitInt (xorOf (words), payload.data(), wordBytes);
        return frame (function, payload);
    }
} // namespace

//==============================================================================
bool SimulatedCabinets::isSlot (int bank, int slot) noexcept
{
    return bank >= 0 && bank < numBanks && slot >= 0 && slot < slotsPerBank[bank];
}

bool SimulatedCabinets::isWritableSlot (int bank, int slot) noexcept
{
    return isSlot (bank, slot) && isWritableBank (bank);
}

int SimulatedCabinets::getScratchpadBase (const SimulatedUnitState& state)
{
    const auto info = state.getSystemInformation();
    // The sum is reduced modulo 65536 before it becomes an int, so the base is never negative.
    return (int) (uint16_t) (info.field1 + info.field2);
}

juce::String SimulatedCabinets::readImageName (const std::vector<uint32_t>& words)
{
    if (words.size() < (size_t) firstSampleWord)
        return {};

    uint8_t bytes[32] = {};
    std::memcpy (bytes, words.data(), sizeof (bytes));

    if (bytes[0] < 0x20 || bytes[0] > 0x7E)
        return {};

    juce::String name;

    // Reading ends at a zero byte or after 31 bytes, so the type byte never becomes part of the
    // name. Only the first byte must be 7-bit text; later ones are taken as character codes up to
    // 0xFF.
    for (int i = 0; i < typeByteIndex && bytes[i] != 0; ++i)
        name += (juce::juce_wchar) bytes[i];

    return name.trim();
}

void SimulatedCabinets::writeImageName (std::vector<uint32_t>& words, const juce::String& name)
{
    if (words.size() < (size_t) firstSampleWord)
        return;

    uint8_t bytes[32];
    // The header is copied out and back whole so that byte 31, the type, survives the new name. On
    // a little-endian host this is the image's own byte order, the one typeOf relies on.
    std::memcpy (bytes, words.data(), sizeof (bytes));

    for (int i = 0; i < typeByteIndex; ++i)
        bytes[i] = i < name.length() ? (uint8_t) (name[i] & 0xFF) : (uint8_t) ' ';

    std::memcpy (words.data(), bytes, sizeof (bytes));
}

std::vector<uint32_t> SimulatedCabinets::makeSeededImage (int64_t seed, int bank, int slot, const juce::String& name)
{
    std::vector<uint32_t> words ((size_t) standardWords, 0);
    words[7] = (uint32_t) typeZenRes << 24;
    writeImageName (words, name);

    // A decaying noise, the same for a seed and a slot every time.
    auto state = (uint64_t) seed * 0x9E3779B97F4A7C15ull + (uint64_t) (bank * bankStride + slot + 1) * 0xBF58476D1CE4E5B9ull;

    // Each sample comes from the upper 32 bits of the mixed state, scaled to -1 to 1 and damped to
    // about 37 percent after 180 words. The slot term above adds 1 so that seed 0 with bank 0,
    // slot 0 does not start at zero, a value the mixing would never leave.
    for (int i = firstSampleWord; i < standardWords; ++i)
    {
        state ^= state >> 31;
        state *= 0x94D049BB133111EBull;
        const auto noise = (float) (int32_t) (uint32_t) (state >> 32) / 2147483648.0f;
        const auto sample = noise * std::exp (-(float) (i - firstSampleWord) / 180.0f);
        uint32_t bits = 0;
        std::memcpy (&bits, &sample, sizeof (bits));
        words[(size_t) i] = bits;
    }

    return words;
}

// Two kinds of nothing are told apart: no value means the slot does not exist, an empty cabinet
// means it exists but holds nothing. Callers have to test for both. A seeded image is made anew on
// each call.
std::optional<SimulatedUnitState::Cabinet> SimulatedCabinets::getCabinet (const SimulatedUnitState& state, int bank, int slot)
{
    if (! isSlot (bank, slot))
        return std::nullopt;

    // The written entry is returned without asking whether it is empty. Its key is unique because
    // slots stay below 1024: bank 2, slot 5 is 2053.
    if (auto written = state.getWrittenCabinet (bank * bankStride + slot))
        return written;

    const auto seeded = SimulatedNames::getCabinet (state.getSeed(), bank, slot);
    SimulatedUnitState::Cabinet cabinet;

    if (seeded.has_value() && ! seeded->isEmpty())
    {
        cabinet.name = seeded->name;
        cabinet.code = seeded->code;
        cabinet.words = makeSeededImage (state.getSeed(), bank, slot, seeded->name);
    }

    return cabinet;
}

bool SimulatedCabinets::hasControlCharacterInName (const std::vector<uint32_t>& words)
{
    if (words.size() < (size_t) firstSampleWord)
        return false;

    uint8_t bytes[32] = {};
    std::memcpy (bytes, words.data(), sizeof (bytes));
    return SimulatedUnitState::hasControlCharacter (bytes, typeByteIndex);
}

// Checks the slot, then the size against the type, then the name, and returns the first refusal
// before the cabinet is touched. Size and type must agree: 65536 words typed 0xA0 give
// imageSizeIncorrect, although each is valid on its own.
SimulatedCabinets::Result SimulatedCabinets::makeCabinet (int bank, int slot, const std::vector<uint32_t>& words, SimulatedUnitState::Cabinet& cabinet)
{
    if (! isWritableSlot (bank, slot))
        return invalidCabNumber;

    const auto type = typeOf (words);
    const bool standardSize = words.size() == (size_t) standardWords && (type == typeStandard || type == typeZenRes);
    const bool deepResSize = words.size() == (size_t) deepResWords && type == typeDeepRes;

    if (! standardSize && ! deepResSize)
        return imageSizeIncorrect;

    if (hasControlCharacterInName (words))
        return badArgument;

    cabinet.name = SimulatedUnitState::clampName (readImageName (words));

    if (cabinet.name.isEmpty())
        cabinet.name = "Unnamed";

    // The image is kept as received. A clamped name or "Unnamed" changes only the cabinet's name,
    // not bytes 0 to 30 of the words.
    cabinet.words = words;
    cabinet.code = codeFor (bank, words);
    return accepted;
}

SimulatedCabinets::Result SimulatedCabinets::writeCabinet (SimulatedUnitState& state, int bank, int slot, const std::vector<uint32_t>& words)
{
    SimulatedUnitState::Cabinet cabinet;
    const auto result = makeCabinet (bank, slot, words, cabinet);

    // A refused image leaves the slot's earlier cabinet in place.
    if (result == accepted)
        state.setWrittenCabinet (bank * bankStride + slot, cabinet);

    return result;
}

bool SimulatedCabinets::renameCabinet (SimulatedUnitState& state, int bank, int slot, const juce::String& name)
{
    auto cabinet = getCabinet (state, bank, slot);

    if (! cabinet.has_value() || cabinet->isEmpty() || ! isWritableBank (bank) || name.trim().isEmpty()
        || SimulatedUnitState::hasControlCharacter (name))
        return false;

    // The edit is made on a copy of the image and stored as an upload would be, so the name and
    // the code are derived again from the words. Renaming a seeded cabinet therefore turns it into
    // a written one.
    writeImageName (cabinet->words, name.trim());
    return writeCabinet (state, bank, slot, cabinet->words) == accepted;
}

bool SimulatedCabinets::clearCabinet (SimulatedUnitState& state, int bank, int slot)
{
    if (! isSlot (bank, slot) || ! isWritableBank (bank))
        return false;

    // An empty cabinet is stored as the written entry, because without one getCabinet would bring
    // back the cabinet the seed gives the slot.
    state.setWrittenCabinet (bank * bankStride + slot, {});
    return true;
}

//==============================================================================
juce::MidiMessage SimulatedCabinets::respondToNameRequest (const SimulatedUnitState& state, const ParamMessageHalf& request)
{
    ParamCodec codec (SimulatedUnitState::modelByte);
    auto& reply = SimulatedReplies::startReply (codec, request);
    const auto number = (int64_t) request.value;
    // Value 3272 splits into bank 3 and slot 200, beyond that bank's 189 slots, so the reply
    // carries the error flag. A negative value is refused without a lookup.
    const auto bank = (int) (number / bankStride);
    const auto cabinet = number >= 0 ? getCabinet (state, bank, (int) (number % bankStride)) : std::nullopt;

    if (! cabinet.has_value())
    {
        reply.flag = SimulatedDefinitions::errorUnknownParameter;
    }
    else
    {
        reply.value = cabinet->code;

        if (! cabinet->isEmpty())
            SimulatedReplies::setText (reply, cabinet->name);
        else if (bank == scratchpadBank)
            SimulatedReplies::setText (reply, "EMPTY");
        else
        {
            // An empty slot outside the scratchpad is marked by a single byte instead of a text,
            // so the length is set here by hand.
            reply.payload[0] = noNameByte;
            reply.length = 1;
        }
    }

    return SimulatedReplies::build (codec);
}

std::vector<juce::MidiMessage> SimulatedCabinets::makeStandardMessages (const std::vector<uint32_t>& words, int number)
{
    std::vector<juce::MidiMessage> out;
    std::vector<uint8_t> header (4);
    SysExCodec::encode7BitInt ((uint32_t) number, header.data(), 2);
    // Two groups hold at most 16383, so a DeepRes count does not fit, and respondToDumpRequest
    // turns such images away before calling this. A count of 2048 is sent as 0, 16.
    SysExCodec::encode7BitInt ((uint32_t) words.size(), header.data() + 2, 2);
    out.push_back (frame (SysExCodec::functionCabHeader, header));
    appendDataMessages (out, words, SysExCodec::functionCabData, true);
    out.push_back (makeEnd (SysExCodec::functionCabEnd, words));
    return out;
}

std::vector<juce::MidiMessage> SimulatedCabinets::makeFullLengthMessages (const std::vector<uint32_t>& words, int bank, int slot)
{
    std::vector<juce::MidiMessage> out;
    std::vector<uint8_t> header (6);
    header[0] = (uint8_t) (bank & 0x7F);
    SysExCodec::encode7BitInt ((uint32_t) slot, header.data() + 1, 2);
    // Three groups reach 2097151, which leaves room for 65536 words, sent as 0, 0, 4.
    SysExCodec::encode7BitInt ((uint32_t) words.size(), header.data() + 3, 3);
    out.push_back (frame (SysExCodec::functionLargeCabHeader, header));
    appendDataMessages (out, words, SysExCodec::functionLargeCabData, false);
    out.push_back (makeEnd (SysExCodec::functionLargeCabEnd, words));
    return out;
}

// A request of the wrong length gets no answer at all, while a slot with nothing to send gets one
// acknowledgement. Any function other than 0x19 is handled as 0x1A, so the caller must pass only
// these two.
std::vector<juce::MidiMessage> SimulatedCabinets::respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto function = data[5];

    if (function == SysExCodec::functionCabDumpRequest)
    {
        if (size != frameOverhead + 2)
            return {};

        const auto number = (int) SysExCodec::decode7BitInt (data, size, payloadStart, 2);
        const auto where = slotOfDumpNumber (state, number);
        const auto cabinet = where.has_value() ? getCabinet (state, where->first, where->second) : std::nullopt;

        if (! cabinet.has_value() || cabinet->isEmpty())
            return { makeAck (function, invalidCabNumber) };

        if (cabinet->words.size() != (size_t) standardWords)
            return { makeAck (function, notSupported) };

        return makeStandardMessages (cabinet->words, number);
    }

    if (size != frameOverhead + 3)
        return {};

    const int bank = data[payloadStart];
    const auto slot = (int) SysExCodec::decode7BitInt (data, size, payloadStart + 1, 2);
    const auto cabinet = getCabinet (state, bank, slot);

    if (! cabinet.has_value() || cabinet->isEmpty())
        return { makeAck (function, invalidCabNumber) };

    return makeFullLengthMessages (cabinet->words, bank, slot);
}

bool SimulatedCabinets::isUploadFunction (uint8_t function) noexcept
{
    // The range tests count on header, data and end having consecutive function numbers within
    // each family.
    return (function >= SysExCodec::functionCabHeader && function <= SysExCodec::functionCabEnd)
        || (function >= SysExCodec::functionLargeCabHeader && function <= SysExCodec::functionLargeCabEnd);
}

//==============================================================================
void SimulatedCabinets::Upload::abandon() noexcept
{
    // The bank and slot keep their values, because receiveEnd still needs them after calling this.
    // Giving back the capacity matters most for a DeepRes image, whose words take 256 KiB.
    inProgress = false;
    announcedWords = 0;
    words.clear();
    words.shrink_to_fit();
}

SimulatedCabinets::Result SimulatedCabinets::Upload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto function = message.getRawData()[5];

    // Headers are handled before the family test, so a header of either family can start again in
    // the middle of an upload.
    switch (function)
    {
        case SysExCodec::functionCabHeader: return receiveHeader (state, message, false);
        case SysExCodec::functionLargeCabHeader: return receiveHeader (state, message, true);
        default: break;
    }

    const bool isData = function == SysExCodec::functionCabData || function == SysExCodec::functionLargeCabData;
    const bool isEnd = function == SysExCodec::functionCabEnd || function == SysExCodec::functionLargeCabEnd;

    if (! isData && ! isEnd)
        return illegalMessage;

    // Data and end belong to the family their header began: one of the other family ends the upload.
    const bool ofFullLengthFamily = function == SysExCodec::functionLargeCabData || function == SysExCodec::functionLargeCabEnd;

    // The family counts only while an upload runs. Without one, receiveData and receiveEnd give
    // illegalMessage themselves.
    if (inProgress && ofFullLengthFamily != fullLength)
    {
        abandon();
        return illegalMessage;
    }

    return isData ? receiveData (message) : receiveEnd (state, message);
}

SimulatedCabinets::Result SimulatedCabinets::Upload::receiveHeader (const SimulatedUnitState& state, const juce::MidiMessage& message, bool fullLengthFamily)
{
    abandon(); // a header always starts again

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < frameOverhead + (fullLengthFamily ? 6 : 4))
        return badMessageLength;

    if (fullLengthFamily)
    {
        bank = data[payloadStart];
        slot = (int) SysExCodec::decode7BitInt (data, size, payloadStart + 1, 2);
        announcedWords = SysExCodec::decode7BitInt (data, size, payloadStart + 3, 3);
    }
    else
    {
        const auto where = slotOfDumpNumber (state, (int) SysExCodec::decode7BitInt (data, size, payloadStart, 2));

        if (! where.has_value())
            return invalidCabNumber;

        bank = where->first;
        slot = where->second;
        announcedWords = SysExCodec::decode7BitInt (data, size, payloadStart + 2, 2);
    }

    if (! isSlot (bank, slot) || ! isWritableBank (bank))
        return invalidCabNumber;

    // The type is not known until the samples' header words arrive, so either size passes here and
    // makeCabinet compares the two at the end. The 14-bit count of a 0x7A header cannot reach
    // 65536, so a DeepRes image has to come through the full-length family.
    if (announcedWords != (uint32_t) standardWords && announcedWords != (uint32_t) deepResWords)
        return imageSizeIncorrect;

    // Set only after the last check, so a refused header leaves no upload for later data to join,
    // even though it may already have filled in the bank, slot and count.
    inProgress = true;
    fullLength = fullLengthFamily;
    words.reserve (announcedWords);
    return accepted;
}

SimulatedCabinets::Result SimulatedCabinets::Upload::receiveData (const juce::MidiMessage& message)
{
    if (! inProgress)
        return illegalMessage;

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto count = SysExCodec::decode7BitInt (data, size, payloadStart, 2);

    // A message of 256 words needs 8 + 2 + 256 x 5 = 1290 bytes. A longer one is accepted, which
    // lets a padded last message through, and a count of 0 adds nothing.
    if (size < frameOverhead + 2 || count > (uint32_t) wordsPerDataMessage || frameOverhead + 2 + (int) count * wordBytes > size)
    {
        abandon();
        return badMessageLength;
    }

    // Tested before anything is added, so the words never outgrow the announced count. After eight
    // full messages of a 2048-word image, one further word ends the upload.
    if (words.size() + count > announcedWords)
    {
        abandon();
        return bufferOverrun;
    }

    for (uint32_t i = 0; i < count; ++i)
        words.push_back (SysExCodec::decode7BitInt (data, size, payloadStart + 2 + wordBytes * (int) i, wordBytes));

    return accepted;
}

SimulatedCabinets::Result SimulatedCabinets::Upload::receiveEnd (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    if (! inProgress)
        return illegalMessage;

    // The words are taken out and the upload is closed before the checks below, so an end finishes
    // it whether good or bad, and a second end gets illegalMessage.
    const auto received = std::move (words);
    const auto announced = announcedWords;
    abandon();

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < frameOverhead + wordBytes)
        return badMessageLength;

    // Seven of eight full messages give 1792 words against 2048; this is reported as wrongCount
    // before the checksum is looked at.
    if (received.size() != (size_t) announced)
        return wrongCount;

    if (SysExCodec::decode7BitInt (data, size, payloadStart, wordBytes) != xorOf (received))
        return badImageChecksum;

    // The tests of type and name need the whole image, so they come only now. A refusal by
    // writeCabinet becomes the result of the end message, after the earlier messages were all
    // accepted.
    return writeCabinet (state, bank, slot, received);
}
