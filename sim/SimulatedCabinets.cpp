#include "sim/SimulatedCabinets.h"

#include "comm/SysExCodec.h"
#include "sim/SimulatedNames.h"

#include <algorithm>

namespace
{
    constexpr int frameOverhead = 8; // F0, three id bytes, model, function ... checksum, F7
    constexpr int payloadStart = 6;
    constexpr uint8_t functionHeader = 0x7A, functionData = 0x7B, functionEnd = 0x7C;

    juce::MidiMessage frame (uint8_t function, const std::vector<uint8_t>& payload)
    {
        juce::MidiMessage out;
        SysExCodec::buildFrame (out, function, payload.data(), (int) payload.size(), SimulatedUnitState::modelByte);
        return out;
    }

    uint32_t wordAt (const uint8_t* bytes)
    {
        return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
    }

    std::vector<uint8_t> namedImage (const juce::String& name, uint8_t fill)
    {
        std::vector<uint8_t> image ((size_t) SimulatedCabinets::imageBytes, fill);
        const auto text = name.toStdString();

        for (int i = 0; i < SimulatedCabinets::nameLength; ++i)
            image[(size_t) i] = i < (int) text.size() ? (uint8_t) (text[(size_t) i] & 0x7F) : (uint8_t) ' ';

        return image;
    }
} // namespace

std::optional<std::pair<int, int>> SimulatedCabinets::findSlot (uint32_t number) noexcept
{
    if (number >= userBase && number < userBase + (uint32_t) SimulatedNames::cabinetSlots[userBank])
        return std::make_pair (userBank, (int) (number - userBase));

    if (number >= scratchpadBase && number < scratchpadBase + (uint32_t) SimulatedNames::cabinetSlots[scratchpadBank])
        return std::make_pair (scratchpadBank, (int) (number - scratchpadBase));

    return std::nullopt;
}

std::vector<uint8_t> SimulatedCabinets::getImage (const SimulatedUnitState& state, int bank, int slot)
{
    if (auto stored = state.getCabinetImage (bank, slot))
        return *stored;

    const auto cabinet = SimulatedNames::getCabinet (state.getSeed(), bank, slot);

    if (! cabinet.has_value() || (bank != userBank && bank != scratchpadBank))
        return {};

    if (cabinet->isEmpty())
        return namedImage ("<EMPTY>", 0xFF);

    auto image = namedImage (cabinet->name, 0);
    image[(size_t) kindByte] = namedKind;
    juce::Random random (state.getSeed() * 4099 + bank * 1024 + slot);

    for (size_t i = 32; i < image.size(); ++i)
        image[i] = (uint8_t) random.nextInt (256);

    return image;
}

juce::String SimulatedCabinets::readName (const std::vector<uint8_t>& image)
{
    juce::String name;

    for (int i = 0; i < nameLength && i < (int) image.size() && image[(size_t) i] != 0; ++i)
        name += (juce::juce_wchar) image[(size_t) i];

    return name.trim();
}

std::vector<juce::MidiMessage> SimulatedCabinets::makeDump (const std::vector<uint8_t>& image, uint32_t number)
{
    const auto count = (uint32_t) (image.size() / 4);
    std::vector<juce::MidiMessage> messages;
    std::vector<uint8_t> header (4);
    SysExCodec::encode7BitInt (number, header.data(), 2);
    SysExCodec::encode7BitInt (count, header.data() + 2, 2);
    messages.push_back (frame (functionHeader, header));

    uint32_t xorOfWords = 0;

    for (uint32_t first = 0; first < count; first += (uint32_t) wordsPerDataMessage)
    {
        const auto n = std::min ((uint32_t) wordsPerDataMessage, count - first);
        std::vector<uint8_t> payload (2 + 5 * (size_t) wordsPerDataMessage, 0);
        SysExCodec::encode7BitInt (n, payload.data(), 2);

        for (uint32_t i = 0; i < n; ++i)
        {
            const auto word = wordAt (image.data() + 4 * (first + i));
            xorOfWords ^= word;
            SysExCodec::encode7BitInt (word, payload.data() + 2 + 5 * i, 5);
        }

        messages.push_back (frame (functionData, payload));
    }

    std::vector<uint8_t> end (5);
    SysExCodec::encode7BitInt (xorOfWords, end.data(), 5);
    messages.push_back (frame (functionEnd, end));
    return messages;
}

std::vector<juce::MidiMessage> SimulatedCabinets::respondToDumpRequest (const SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size != frameOverhead + 2 || data[5] != SimulatedCabinets::dumpRequestFunction)
        return {};

    const auto number = SysExCodec::decode7BitInt (data, size, payloadStart, 2);
    const auto slot = findSlot (number);

    if (! slot.has_value())
        return {};

    const auto image = getImage (state, slot->first, slot->second);
    return image.empty() ? std::vector<juce::MidiMessage>() : makeDump (image, number);
}

bool SimulatedCabinets::isUploadFunction (uint8_t function) noexcept
{
    return function == functionHeader || function == functionData || function == functionEnd;
}

//==============================================================================
SimulatedCabinets::UploadResult SimulatedCabinets::Upload::receive (SimulatedUnitState& state, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < frameOverhead)
    {
        abandon();
        return SimulatedPresetDumps::badMessageLength;
    }

    const auto* payload = data + payloadStart;
    const int payloadSize = size - frameOverhead;

    if (data[5] == functionHeader)
    {
        abandon(); // a header always starts again

        if (payloadSize < 4)
            return SimulatedPresetDumps::badMessageLength;

        const auto destination = findSlot (SysExCodec::decode7BitInt (payload, payloadSize, 0, 2));

        if (! destination.has_value())
            return SimulatedPresetDumps::invalidBankNumber;

        announcedWords = SysExCodec::decode7BitInt (payload, payloadSize, 2, 2);

        if (announcedWords != (uint32_t) imageWords)
            return SimulatedPresetDumps::imageSizeIncorrect;

        bank = destination->first;
        slot = destination->second;
        inProgress = true;
        return SimulatedPresetDumps::accepted;
    }

    if (! inProgress)
        return SimulatedPresetDumps::illegalMessage;

    if (data[5] == functionData)
    {
        const auto count = payloadSize >= 2 ? SysExCodec::decode7BitInt (payload, payloadSize, 0, 2) : 0u;

        if (payloadSize < 2 || count > (uint32_t) wordsPerDataMessage || payloadSize < 2 + 5 * (int) count)
        {
            abandon();
            return SimulatedPresetDumps::badMessageLength;
        }

        if (bytes.size() / 4 + count > announcedWords)
        {
            abandon();
            return SimulatedPresetDumps::bufferOverrun;
        }

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto word = SysExCodec::decode7BitInt (payload, payloadSize, 2 + 5 * (int) i, 5);
            xorOfWords ^= word;

            for (int b = 0; b < 4; ++b)
                bytes.push_back ((uint8_t) (word >> (8 * b)));
        }

        return SimulatedPresetDumps::accepted;
    }

    // The end: the XOR of the words, then the image is stored.
    if (payloadSize < 5)
    {
        abandon();
        return SimulatedPresetDumps::badMessageLength;
    }

    const auto result = bytes.size() / 4 != announcedWords                                      ? SimulatedPresetDumps::wrongCount
                      : SysExCodec::decode7BitInt (payload, payloadSize, 0, 5) != xorOfWords ? SimulatedPresetDumps::badImageChecksum
                                                                                             : SimulatedPresetDumps::accepted;

    if (result == SimulatedPresetDumps::accepted)
        state.setCabinetImage (bank, slot, bytes);

    abandon();
    return result;
}

void SimulatedCabinets::Upload::abandon() noexcept
{
    inProgress = false;
    announcedWords = 0;
    xorOfWords = 0;
    bytes.clear();
}
