#include "files/PresetTranslator.h"

#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Stored presets as the unit sends them: a header, data messages of 16-bit words and an end
// message with the XOR of the words, turned back into the image they carry.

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
