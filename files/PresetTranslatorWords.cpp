#include "files/PresetTranslator.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Stored presets as the unit sends them: a header, data messages of 16-bit words and an end
// message with the XOR of the words, turned back into the image they carry.

namespace
{

    /**
        The length of the whole message of the model and function that starts bytes, up to its F7,
        or 0 when there is none within size, a status byte comes first or its checksum is wrong.
    */
    size_t wholeMessageAt (const uint8_t* bytes, size_t size, uint8_t model, uint8_t function) noexcept
    {
        if (size < 8 || bytes[0] != 0xF0 || bytes[1] != SysExCodec::manufacturerId[0] || bytes[2] != SysExCodec::manufacturerId[1]
            || bytes[3] != SysExCodec::manufacturerId[2] || bytes[4] != model || bytes[5] != function)
            return 0;

        for (size_t i = 6; i < size; ++i)
        {
            if (bytes[i] == 0xF7)
                return i >= 7 && SysExCodec::checksum (bytes, (int) i - 1) == bytes[i - 1] ? i + 1 : 0;

            if ((bytes[i] & 0x80) != 0)
                return 0;
        }

        return 0;
    }

    bool isThirdGenerationPresetModel (uint8_t model) noexcept
    {
        return model >= 16 && model <= 0x7F;
    }
} // namespace

bool PresetTranslator::readDumpEnds (const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize,
                                     juce::uint64 fileSize, DumpEnds& out)
{
    if (head == nullptr || tail == nullptr || headSize < 8 || tailSize < 8 || headSize > dumpHeadBytes || tailSize > dumpTailBytes)
        return false;

    // Older models keep other data under a preset header and their names elsewhere: read whole.
    const auto model = head[4];

    if (! isThirdGenerationPresetModel (model))
        return false;

    const auto headerLength = wholeMessageAt (head, headSize, model, SysExCodec::functionPresetHeader);
    PresetDumpHeader header;

    if (headerLength == 0 || ! SysExCodec::parseFunction77 (juce::MidiMessage (head, (int) headerLength), header)
        || header.wordCount == 0 || header.wordCount > maxPresetWords)
        return false;

    const auto* first = head + headerLength;
    const auto firstLength = wholeMessageAt (first, headSize - headerLength, model, SysExCodec::functionPresetData);
    WordBlock block;

    if (firstLength == 0 || ! SysExCodec::parseFunction78 (juce::MidiMessage (first, (int) firstLength), block)
        || block.count == 0 || block.count > header.wordCount)
        return false;

    // The name lies in the first words: the first message must hold them all, or the whole image.
    const auto nameWords = (uint32_t) (nameOffset + nameBytes) / 2;

    if (block.count < nameWords && block.count != header.wordCount)
        return false;

    // The end: the last header in the tail starts a whole 0x79 message that closes the file.
    size_t endStart = tailSize;

    for (size_t i = tailSize - 8 + 1; i-- > 0;)
    {
        if (tail[i] == 0xF0)
        {
            endStart = i;
            break;
        }
    }

    uint32_t endChecksum = 0;

    if (endStart == tailSize || wholeMessageAt (tail + endStart, tailSize - endStart, model, SysExCodec::functionPresetEnd) != tailSize - endStart
        || ! SysExCodec::parseFunction79 (juce::MidiMessage (tail + endStart, (int) (tailSize - endStart)), endChecksum))
        return false;

    // Every data message as long as the first, the last one's words padded as the unit pads them.
    const auto messages = (juce::uint64) ((header.wordCount + block.count - 1) / block.count);

    if (fileSize != (juce::uint64) headerLength + messages * (juce::uint64) firstLength + (juce::uint64) (tailSize - endStart))
        return false;

    out.model = model;
    out.wordCount = header.wordCount;
    out.name = readImageName (static_cast<const uint8_t*> (block.words.getData()), (size_t) block.count * 2);
    return true;
}

bool PresetTranslator::unpackWords (const juce::MemoryBlock& messages, uint8_t model, std::vector<uint8_t>& image)
{
    SysExStreamSplitter splitter;

    if (messages.isEmpty() || ! SysExCodec::initStreamSplitter (splitter, messages.getData(), messages.getSize(), model))
        return false;

    enum class Expecting { header, dataOrEnd, nothing };
    auto expecting = Expecting::header;
    uint32_t announcedWords = 0;
    uint32_t xorOfWords = 0;
    juce::MemoryBlock words;
    juce::MemoryBlock message;

    while (SysExCodec::nextStreamMessage (splitter, message))
    {
        const auto* bytes = static_cast<const uint8_t*> (message.getData());
        const auto size = (int) message.getSize();

        if (size < 7 || bytes[0] != 0xF0 || bytes[size - 1] != 0xF7 || expecting == Expecting::nothing)
            return false;

        // A message damaged on its way (its checksum does not match) or meant for another model ends the dump.
        if (SysExCodec::checksum (bytes, size - 2) != bytes[size - 2] || bytes[4] != model)
            return false;

        const juce::MidiMessage midi (bytes, size);
        message.reset();

        if (expecting == Expecting::header)
        {
            PresetDumpHeader header;

            if (! SysExCodec::parseFunction77 (midi, header) || header.wordCount == 0 || header.wordCount > maxPresetWords)
                return false;

            announcedWords = header.wordCount;
            expecting = Expecting::dataOrEnd;
            continue;
        }

        WordBlock block;

        if (SysExCodec::parseFunction78 (midi, block))
        {
            if (words.getSize() / 2 + block.count > announcedWords)
                return false;

            const auto* data = static_cast<const uint8_t*> (block.words.getData());

            for (uint32_t i = 0; i < block.count; ++i)
                xorOfWords ^= (uint32_t) (data[2 * i] | (data[2 * i + 1] << 8));

            words.append (block.words.getData(), (size_t) block.count * 2);
            continue;
        }

        uint32_t checksum = 0;

        if (! SysExCodec::parseFunction79 (midi, checksum) || checksum != xorOfWords || words.getSize() / 2 != announcedWords)
            return false;

        expecting = Expecting::nothing;
    }

    if (expecting != Expecting::nothing)
        return false;

    const auto* data = static_cast<const uint8_t*> (words.getData());
    image.assign (data, data + words.getSize());
    return true;
}
