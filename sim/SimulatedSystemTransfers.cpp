/*
 * Packs the state's settings into 16-bit words, cuts word lists into header, data and end
 * messages, and takes such messages back in. Sending runs from makeBackupWords to makeMessages.
 * Receiving gathers words in an Upload: a header starts it, data messages fill it, and the end
 * checks count and XOR before anything but the status text changes in the state. A restore then
 * goes through restoreBackupWords, firmware changes the reported version, and the other families
 * set just a status text.
 */
#include "sim/SimulatedSystemTransfers.h"

#include "comm/SysExCodec.h"
#include "sim/SimulatedScenesAndLayouts.h"
#include "sim/SimulatedSetlists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Six bytes come before the payload, with the model at 4 and the function at 5, and two after
    // it, which makes the 8 of frameOverhead.
    constexpr int payloadStart = 6;
    constexpr int frameOverhead = 8;
    constexpr uint16_t backupFormat = 1;
    constexpr int nameWords = SimulatedUnitState::nameLength / 2;
    constexpr int wordsPerValue = 5;
    constexpr uint32_t maxBackupValues = 1000000;

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    // The XOR of 16-bit words stays within 16 bits, so it fits the three 7-bit groups of an end
    // message.
    uint32_t xorOf (const std::vector<uint16_t>& words) noexcept
    {
        uint32_t result = 0;

        for (const auto word : words)
            result ^= word;

        return result;
    }

    /** The family's header function for any of its three functions. */
    uint8_t familyOf (uint8_t function) noexcept
    {
        // A family is three consecutive functions: 0x52 lies within 0x51 to 0x53 and gives 0x51.
        // The result 0 means no family.
        for (const uint8_t header : { SimulatedSystemTransfers::functionBackupHeader, SimulatedSystemTransfers::functionFirmwareHeader,
                                      SimulatedSystemTransfers::functionSecondImageHeader, SimulatedSystemTransfers::functionKinecabHeader })
            if (function >= header && function <= header + 2)
                return header;

        return 0;
    }

    juce::String familyName (uint8_t family)
    {
        switch (family)
        {
            case SimulatedSystemTransfers::functionBackupHeader: return "restore";
            case SimulatedSystemTransfers::functionFirmwareHeader: return "firmware";
            case SimulatedSystemTransfers::functionKinecabHeader: return "kinecab";
            default: return "image";
        }
    }

    juce::String versionText (int major, int minor)
    {
        // Shows bit 6 as a word, not as part of the number: major 0x41 and minor 5 give "1.05
        // beta".
        return juce::String::formatted ("%d.%02d%s", major & ~0x40, minor, (major & 0x40) != 0 ? " beta" : "");
    }
} // namespace

//==============================================================================
std::vector<uint16_t> SimulatedSystemTransfers::makeBackupWords (const SimulatedUnitState& state)
{
    std::vector<uint16_t> words { backupFormat };
    uint8_t name[SimulatedUnitState::nameLength] = {};
    const auto text = state.getUnitName().toStdString();
    // The zeroed buffer pads a short name. A name that fills it has no terminator, so the reader
    // also stops at the end of the name words.
    std::memcpy (name, text.data(), std::min (text.size(), sizeof (name)));

    // Low byte first: "AB" becomes the word 0x4241.
    for (int i = 0; i < nameWords; ++i)
        words.push_back ((uint16_t) (name[2 * i] | name[2 * i + 1] << 8));

    // Collected before writing because the count must precede the entries. A key holds the block
    // from bit 40 up and the parameter in its low 32 bits.
    std::vector<std::pair<uint64_t, float>> settings;

    for (const auto& [key, value] : state.getUnitValues())
        if (isInSystemFile ((int) (key >> 40), (uint32_t) (key & 0xFFFFFFFFu)))
            settings.emplace_back (key, value);

    words.push_back ((uint16_t) (settings.size() & 0xFFFF));
    words.push_back ((uint16_t) (settings.size() >> 16));

    for (const auto& [key, value] : settings)
    {
        uint32_t bits = 0;
        // Copies the float's bits, so the value survives exactly: 1.0 is 0x3F800000 and travels as
        // 0x0000, 0x3F80.
        std::memcpy (&bits, &value, sizeof (bits));
        const auto param = (uint32_t) (key & 0xFFFFFFFFu);
        words.insert (words.end(), { (uint16_t) (key >> 40), (uint16_t) (param & 0xFFFF), (uint16_t) (param >> 16),
                                     (uint16_t) (bits & 0xFFFF), (uint16_t) (bits >> 16) });
    }

    return words;
}

// Writing a backup, filtering its entries and choosing which settings to replace all use this one
// test, so the three agree on what a backup covers.
bool SimulatedSystemTransfers::isInSystemFile (int blockId, uint32_t paramId) noexcept
{
    constexpr int layoutBlock = 199;
    return blockId == layoutBlock || (blockId == (int) SimulatedSetlists::globalBlock && ! SimulatedSetlists::isSongOrSetlistParameter (paramId));
}

bool SimulatedSystemTransfers::isAcceptableSetting (int blockId, uint32_t paramId, float value)
{
    // Clamping before the cast keeps a large float from overflowing the conversion. A value out of
    // range is judged as the nearest bound, so a caller that must refuse it tests the range
    // itself, as restoreBackupWords does.
    const auto whole = (int32_t) juce::jlimit (-32768.0f, 65535.0f, std::round (value));
    return SimulatedScenesAndLayouts::isAcceptableValue ((uint32_t) blockId, paramId, whole)
        && (blockId != (int) SimulatedSetlists::globalBlock || SimulatedSetlists::isAcceptableValue (paramId, whole));
}

bool SimulatedSystemTransfers::restoreBackupWords (SimulatedUnitState& state, const std::vector<uint16_t>& words)
{
    constexpr size_t fixedWords = 1 + nameWords + 2;

    if (words.size() < fixedWords || words[0] != backupFormat)
        return false;

    const auto count = (uint32_t) words[1 + nameWords] | (uint32_t) words[2 + nameWords] << 16;

    // The exact length rules out trailing words and keeps the loop below within the list: with a
    // 32-byte name, two values need 19 + 10 = 29 words.
    if (count > maxBackupValues || words.size() != fixedWords + (size_t) count * wordsPerValue)
        return false;

    // Entries gather here first, so a bad one late in the list returns before the state is
    // touched. A repeated key keeps its last value.
    std::map<uint64_t, float> values;

    for (size_t i = fixedWords; i < words.size(); i += wordsPerValue)
    {
        const auto block = (int) words[i];
        const auto param = (uint32_t) words[i + 1] | (uint32_t) words[i + 2] << 16;
        const auto bits = (uint32_t) words[i + 3] | (uint32_t) words[i + 4] << 16;
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));

        // The unit's settings are whole numbers of 16 bits (signed for the layouts).
        if (! std::isfinite (value) || value != std::round (value) || value < -32768.0f || value > 65535.0f
            || ! SimulatedUnitState::isUnitWideBlock (block) || block == 0 || ! isAcceptableSetting (block, param, value))
            return false;

        // A song or setlist value is dropped only after passing the checks above, so a malformed
        // one still fails the whole restore.
        if (isInSystemFile (block, param))
            values[SimulatedUnitState::parameterKey (block, 0, (int) param)] = value;
    }

    juce::String name;

    for (int i = 0; i < 2 * nameWords; ++i)
    {
        // Even i takes the low byte and odd i the high byte, undoing the packing in
        // makeBackupWords.
        const auto byte = (words[(size_t) (1 + i / 2)] >> (8 * (i % 2))) & 0xFF;

        if (byte == 0)
            break;

        if (SimulatedUnitState::isControlCharacter ((juce::juce_wchar) byte))
            return false;

        name += (juce::juce_wchar) (byte & 0x7F);
    }

    // Nothing can be refused from here on, so the state may change.
    state.replaceSettings (values, [] (uint64_t key)
                           { return isInSystemFile ((int) (key >> 40), (uint32_t) (key & 0xFFFFFFFFu)); });

    // A blank name leaves the present one in place, and the restore still succeeds.
    if (name.trim().isNotEmpty())
        state.setUnitName (name.trim());

    return true;
}

std::vector<juce::MidiMessage> SimulatedSystemTransfers::makeMessages (uint8_t headerFunction, const std::vector<uint16_t>& words,
                                                                     int firmwareMajor, int firmwareMinor)
{
    std::vector<juce::MidiMessage> out;
    std::vector<uint8_t> header;

    // A backup header carries the count alone; the other families put the version before it. The
    // countOffset in receiveHeader must match this layout.
    if (headerFunction != functionBackupHeader)
        header = { (uint8_t) (firmwareMajor & 0x7F), (uint8_t) (firmwareMinor & 0x7F) };

    header.resize (header.size() + 3);
    SysExCodec::encode7BitInt ((uint32_t) words.size(), header.data() + header.size() - 3, 3);
    out.push_back (frame (headerFunction, header));

    // 2500 words give data messages of 1024, 1024 and 452, so five messages in all. An empty list
    // gives just the header and the end.
    for (size_t start = 0; start < words.size(); start += (size_t) wordsPerDataMessage)
    {
        const auto count = std::min (words.size() - start, (size_t) wordsPerDataMessage);
        std::vector<uint8_t> payload (2 + 3 * count);
        SysExCodec::encode7BitInt ((uint32_t) count, payload.data(), 2);

        for (size_t i = 0; i < count; ++i)
            SysExCodec::encodeWordTriple (words[start + i], payload.data() + 2 + 3 * i);

        out.push_back (frame ((uint8_t) (headerFunction + 1), payload));
    }

    std::vector<uint8_t> end (3);
    SysExCodec::encode7BitInt (xorOf (words), end.data(), 3);
    out.push_back (frame ((uint8_t) (headerFunction + 2), end));
    return out;
}

std::vector<juce::MidiMessage> SimulatedSystemTransfers::respondToBackupRequest (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    // A frame of exactly the overhead size has no payload.
    if (message.getRawDataSize() != frameOverhead || message.getRawData()[5] != functionBackupRequest)
        return {};

    const auto words = makeBackupWords (state);
    state.setTransferStatus ("backup sent " + juce::String ((int) words.size()) + " words");
    return makeMessages (functionBackupHeader, words);
}

bool SimulatedSystemTransfers::isUploadFunction (uint8_t function) noexcept
{
    return familyOf (function) != 0;
}

//==============================================================================
void SimulatedSystemTransfers::Upload::abandon() noexcept
{
    // The words can take 2 MB, so their memory is given up as well. The family and version keep
    // their old values; inProgress tells whether they count.
    inProgress = false;
    announcedWords = 0;
    words.clear();
    words.shrink_to_fit();
}

juce::String SimulatedSystemTransfers::Upload::describe() const
{
    // Rounds down, and the zero test avoids dividing by an empty announcement: 1024 of 3000 words
    // is 34%.
    const auto percent = announcedWords > 0 ? (int) ((uint64_t) words.size() * 100 / announcedWords) : 0;
    return familyName (family) + " receiving " + juce::String (percent) + "%";
}

// Puts the error on the screen, drops the gathered words and hands the code back, so a check can
// end the transfer with one return.
SimulatedSystemTransfers::Result SimulatedSystemTransfers::Upload::refuse (SimulatedUnitState& state, Result result)
{
    state.setTransferStatus (familyName (family) + " refused (error " + juce::String ((int) result) + ")");
    abandon();
    return result;
}

// Expects a whole frame whose function passes isUploadFunction.
SimulatedSystemTransfers::Result SimulatedSystemTransfers::Upload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto function = data[5];
    const auto* payload = data + payloadStart;
    const auto payloadSize = size - frameOverhead;

    // Tested first, so a message for another model also ends a running transfer.
    if (data[4] != SimulatedUnitState::modelByte)
        return refuse (state, wrongModel);

    if (function == familyOf (function))
        return receiveHeader (state, function, payload, payloadSize);

    // Without a transfer, a stray message is answered but leaves the status text alone. During
    // one, a message of another family ends it.
    if (! inProgress || familyOf (function) != family)
        return inProgress ? refuse (state, illegalMessage) : illegalMessage;

    return function == family + 1 ? receiveData (state, payload, payloadSize) : receiveEnd (state, payload, payloadSize);
}

SimulatedSystemTransfers::Result SimulatedSystemTransfers::Upload::receiveHeader (SimulatedUnitState& state, uint8_t function,
                                                                                   const uint8_t* payload, int size)
{
    abandon(); // a header always starts again
    // Set before the checks, so a refusal names the new family and not the previous one.
    family = function;
    const int countOffset = family == functionBackupHeader ? 0 : 2;

    if (size < countOffset + 3)
        return refuse (state, badMessageLength);

    major = countOffset > 0 ? payload[0] : 0;
    minor = countOffset > 0 ? payload[1] : 0;
    announcedWords = SysExCodec::decode7BitInt (payload, size, countOffset, 3);

    // Three groups can announce up to 2097151 words, twice the limit, so this also bounds the
    // reserve below.
    if (announcedWords == 0 || announcedWords > maxImageWords)
        return refuse (state, imageSizeIncorrect);

    inProgress = true;
    words.reserve (announcedWords);
    state.setTransferStatus (describe());
    return accepted;
}

SimulatedSystemTransfers::Result SimulatedSystemTransfers::Upload::receiveData (SimulatedUnitState& state, const uint8_t* payload, int size)
{
    const auto count = SysExCodec::decode7BitInt (payload, size, 0, 2);

    // A count of 2 needs 8 payload bytes; bytes beyond the counted words are ignored.
    if (size < 2 || count > (uint32_t) wordsPerDataMessage || 2 + 3 * (int) count > size)
        return refuse (state, badMessageLength);

    // Checked before appending, so the list never outgrows the announcement: with 1000 of 1024
    // words held, a message of 30 is refused.
    if (words.size() + count > announcedWords)
        return refuse (state, bufferOverrun);

    for (uint32_t i = 0; i < count; ++i)
        words.push_back (SysExCodec::decodeWordTriple (payload + 2 + 3 * i));

    state.setTransferStatus (describe());
    return accepted;
}

SimulatedSystemTransfers::Result SimulatedSystemTransfers::Upload::receiveEnd (SimulatedUnitState& state, const uint8_t* payload, int size)
{
    if (size < 3)
        return refuse (state, badMessageLength);

    // Surplus words were refused in receiveData, so a mismatch here means too few arrived.
    if (words.size() != (size_t) announcedWords)
        return refuse (state, wrongCount);

    if (SysExCodec::decode7BitInt (payload, size, 0, 3) != xorOf (words))
        return refuse (state, badImageChecksum);

    if (family == functionBackupHeader)
    {
        if (! restoreBackupWords (state, words))
            return refuse (state, imageSizeIncorrect);

        state.setTransferStatus ("restore done");
    }
    else if (family == functionFirmwareHeader)
    {
        // The version waits in the object from the header until here, so an interrupted transfer
        // leaves the reported one as it was.
        state.setFirmwareVersion (major, minor);
        state.setTransferStatus ("firmware installed " + versionText (major, minor));
    }
    else
    {
        // The words of these families are checked for count and XOR, then discarded.
        state.setTransferStatus (familyName (family) + " installed");
    }

    // After this, data or an end gets illegalMessage until a new header arrives.
    abandon();
    return accepted;
}
