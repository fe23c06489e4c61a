#include "sim/SimulatedPresetDumps.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"

#include <algorithm>

namespace
{
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function ... checksum, F7
    constexpr int payloadStart = 6;
    constexpr int requestPayloadBytes = 3; // A, B, third
    constexpr int headerPayloadBytes = 5;  // A, B, word count in 3 groups
    constexpr int endPayloadBytes = 3;     // XOR of the words in 3 groups
    constexpr int numStoredBanks = SimulatedUnitState::numBanks;
    constexpr int cellBytes = 4;

    void putWord (std::vector<uint8_t>& image, int offset, uint16_t word)
    {
        image[(size_t) offset] = (uint8_t) (word & 0xFF);
        image[(size_t) offset + 1] = (uint8_t) (word >> 8);
    }

    /** The little-endian word at offset; the caller has checked that both bytes lie within the image. */
    uint16_t getWord (const uint8_t* image, int offset) noexcept
    {
        return (uint16_t) (image[offset] | (image[offset + 1] << 8));
    }

    /** A name as the image holds it: its 7-bit characters, NUL padded to 32 bytes. */
    void putName (std::vector<uint8_t>& image, int offset, const juce::String& name)
    {
        const auto bytes = name.toStdString();
        const auto length = std::min (bytes.size(), (size_t) SimulatedUnitState::nameLength);

        for (size_t i = 0; i < length; ++i)
            image[(size_t) offset + i] = (uint8_t) (bytes[i] & 0x7F);
    }

    /** The name at offset: its bytes as ISO 8859-1 up to the first NUL, at most 32 bytes. */
    juce::String getName (const uint8_t* image, int offset)
    {
        juce::String name;

        for (int i = 0; i < SimulatedUnitState::nameLength && image[offset + i] != 0; ++i)
            name += (juce::juce_wchar) image[offset + i];

        return name;
    }

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    std::vector<uint16_t> wordsOf (const std::vector<uint8_t>& image)
    {
        std::vector<uint16_t> words (image.size() / 2);

        for (size_t i = 0; i < words.size(); ++i)
            words[i] = getWord (image.data(), (int) (2 * i));

        return words;
    }
} // namespace

//==============================================================================
std::optional<int> SimulatedPresetDumps::findLocation (int bankA, int slotB) noexcept
{
    if (bankA == editBufferBank)
        return editBuffer;

    if (bankA < 0 || bankA >= numStoredBanks || slotB < 0 || slotB >= SimulatedUnitState::presetsPerBank)
        return std::nullopt;

    return bankA * SimulatedUnitState::presetsPerBank + slotB;
}

uint16_t SimulatedPresetDumps::imageCrc (const uint8_t* image, size_t size) noexcept
{
    uint16_t crc = marker;

    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = (i == (size_t) crcOffset || i == (size_t) crcOffset + 1) ? uint8_t (0) : image[i];
        crc = (uint16_t) (crc ^ (byte << 8));

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (uint16_t) ((crc << 1) ^ 0x1021) : (uint16_t) (crc << 1);
    }

    return crc;
}

std::vector<uint8_t> SimulatedPresetDumps::writeImage (const SimulatedUnitState::Preset& preset)
{
    std::vector<uint8_t> image ((size_t) imageBytes, 0);
    putWord (image, 0, dataVersion);
    putWord (image, 2, marker);
    putName (image, nameOffset, preset.name);
    putWord (image, bodyLengthOffset, (uint16_t) bodyBytes);
    putWord (image, compressedLengthOffset, 0);

    int position = bodyOffset;

    for (const auto& cell : preset.grid)
    {
        putWord (image, position, cell.blockId);
        putWord (image, position + 2, cell.inputMask);
        position += cellBytes;
    }

    for (const auto& sceneName : preset.sceneNames)
    {
        putName (image, position, sceneName);
        position += SimulatedUnitState::nameLength;
    }

    putWord (image, crcOffset, imageCrc (image.data(), image.size()));
    return image;
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::checkImage (const uint8_t* image, size_t size) noexcept
{
    if (image == nullptr || size < (size_t) bodyOffset || getWord (image, 2) != marker)
        return functionFailed;

    if (getWord (image, crcOffset) != imageCrc (image, size))
        return badImageChecksum;

    // The unit cannot read what it did not write: a compressed body, or one too short to hold a preset.
    const auto bodyLength = (size_t) getWord (image, bodyLengthOffset);

    if (getWord (image, compressedLengthOffset) != 0 || bodyLength < (size_t) bodyBytes || bodyLength > size - (size_t) bodyOffset)
        return functionFailed;

    return accepted;
}

std::optional<SimulatedUnitState::Preset> SimulatedPresetDumps::readImage (const uint8_t* image, size_t size)
{
    if (checkImage (image, size) != accepted)
        return std::nullopt;

    SimulatedUnitState::Preset preset;
    preset.name = getName (image, nameOffset);

    int position = bodyOffset;

    for (auto& cell : preset.grid)
    {
        cell.blockId = getWord (image, position);
        cell.inputMask = getWord (image, position + 2);
        position += cellBytes;
    }

    for (auto& sceneName : preset.sceneNames)
    {
        sceneName = getName (image, position);
        position += SimulatedUnitState::nameLength;
    }

    return preset;
}

//==============================================================================
std::vector<juce::MidiMessage> SimulatedPresetDumps::respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size != frameOverhead + requestPayloadBytes)
        return {};

    const int bankA = data[payloadStart];
    const int slotB = data[payloadStart + 1];
    const auto location = findLocation (bankA, slotB);

    if (! location)
        return {};

    const auto preset = *location == editBuffer ? state.getCurrentContents() : state.getPreset (*location);
    return makeDump (writeImage (preset), bankA, slotB);
}

std::vector<juce::MidiMessage> SimulatedPresetDumps::makeDump (const std::vector<uint8_t>& image, int bankA, int slotB)
{
    const auto words = wordsOf (image);

    std::vector<juce::MidiMessage> replies;
    std::vector<uint8_t> header ((size_t) headerPayloadBytes);
    header[0] = (uint8_t) (bankA & 0x7F);
    header[1] = (uint8_t) (slotB & 0x7F);
    SysExCodec::encode7BitInt ((uint32_t) words.size(), header.data() + 2, 3);
    replies.push_back (frame (SysExCodec::functionPresetHeader, header));

    uint32_t xorOfWords = 0;

    for (size_t start = 0; start < words.size(); start += (size_t) wordsPerDataMessage)
    {
        // Every data message carries the full payload; the count says how many words are real.
        const auto count = std::min (words.size() - start, (size_t) wordsPerDataMessage);
        std::vector<uint8_t> payload (2 + 3 * (size_t) wordsPerDataMessage, 0);
        SysExCodec::encode7BitInt ((uint32_t) count, payload.data(), 2);

        for (size_t i = 0; i < count; ++i)
        {
            SysExCodec::encodeWordTriple (words[start + i], payload.data() + 2 + 3 * i);
            xorOfWords ^= words[start + i];
        }

        replies.push_back (frame (SysExCodec::functionPresetData, payload));
    }

    std::vector<uint8_t> end ((size_t) endPayloadBytes);
    SysExCodec::encodeWordTriple ((uint16_t) xorOfWords, end.data());
    replies.push_back (frame (SysExCodec::functionPresetEnd, end));
    return replies;
}

bool SimulatedPresetDumps::isUploadFunction (uint8_t function) noexcept
{
    return function == SysExCodec::functionPresetHeader || function == SysExCodec::functionPresetData || function == SysExCodec::functionPresetEnd;
}

//==============================================================================
SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < frameOverhead)
    {
        abandon();
        return badMessageLength;
    }

    const auto* payload = data + payloadStart;
    const int payloadSize = size - frameOverhead;

    switch (data[5])
    {
        case SysExCodec::functionPresetHeader:
            return receiveHeader (payload, payloadSize);
        case SysExCodec::functionPresetData:
            return receiveData (message);
        case SysExCodec::functionPresetEnd:
            return receiveEnd (state, payload, payloadSize);
        default:
            return illegalMessage;
    }
}

void SimulatedPresetDumps::Upload::abandon() noexcept
{
    inProgress = false;
    announcedWords = 0;
    words.clear();
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveHeader (const uint8_t* payload, int payloadSize)
{
    abandon(); // a header always starts again

    if (payloadSize < headerPayloadBytes)
        return badMessageLength;

    const auto destination = findLocation (payload[0], payload[1]);

    if (! destination)
        return invalidBankNumber;

    if (SysExCodec::decode7BitInt (payload, payloadSize, 2, 3) != (uint32_t) imageWords)
        return imageSizeIncorrect;

    inProgress = true;
    location = *destination;
    announcedWords = (uint32_t) imageWords;
    words.reserve ((size_t) imageWords);
    return accepted;
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveData (const juce::MidiMessage& message)
{
    if (! inProgress)
        return illegalMessage;

    // The parser checks the count against what one message may carry and against what this one holds.
    WordBlock block;

    if (! SysExCodec::parseFunction78 (message, block))
    {
        abandon();
        return badMessageLength;
    }

    if (words.size() + (size_t) block.count > (size_t) announcedWords)
    {
        abandon();
        return bufferOverrun;
    }

    const auto* bytes = static_cast<const uint8_t*> (block.words.getData());

    for (uint32_t i = 0; i < block.count; ++i)
        words.push_back ((uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)));

    return accepted;
}

SimulatedPresetDumps::UploadResult SimulatedPresetDumps::Upload::receiveEnd (SimulatedUnitState& state, const uint8_t* payload, int payloadSize)
{
    if (! inProgress)
        return illegalMessage;

    // Whatever the outcome, the end closes the upload.
    const auto received = std::move (words);
    const auto announced = announcedWords;
    const auto destination = location;
    abandon();

    if (payloadSize < endPayloadBytes)
        return badMessageLength;

    if (received.size() != (size_t) announced)
        return wrongCount;

    uint32_t xorOfWords = 0;

    for (const auto word : received)
        xorOfWords ^= word;

    if (SysExCodec::decode7BitInt (payload, payloadSize, 0, 3) != xorOfWords)
        return badImageChecksum;

    std::vector<uint8_t> image (received.size() * 2);

    for (size_t i = 0; i < received.size(); ++i)
    {
        image[2 * i] = (uint8_t) (received[i] & 0xFF);
        image[2 * i + 1] = (uint8_t) (received[i] >> 8);
    }

    if (const auto result = checkImage (image.data(), image.size()); result != accepted)
        return result;

    const auto preset = readImage (image.data(), image.size());

    if (destination == editBuffer)
        state.setCurrentContents (*preset);
    else
        state.setPreset (destination, *preset);

    return accepted;
}
