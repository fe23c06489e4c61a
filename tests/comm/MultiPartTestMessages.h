#pragma once

#include "comm/SysExCodec.h"

#include <cstdint>
#include <vector>

/**
    Builds the unit's messages for the multi-part and reply-matching tests, byte by byte from the
    protocol's layouts rather than through the builders under test, so that a round trip checks
    the code against an independent encoding.
*/
namespace MultiPartTest
{
    /** Sets the process-wide model byte for one test and restores it. */
    struct ModelScope
    {
        explicit ModelScope (uint8_t model)
            : saved (SysExCodec::currentModel.load()) { SysExCodec::currentModel = model; }
        ~ModelScope() { SysExCodec::currentModel = saved; }

        ModelScope (const ModelScope&) = delete;
        ModelScope& operator= (const ModelScope&) = delete;

        uint8_t saved;
    };

    inline juce::MidiMessage rawMessage (const std::vector<uint8_t>& bytes)
    {
        return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
    }

    inline std::vector<uint8_t> bytesOf (const juce::MidiMessage& message)
    {
        return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
    }

    /**
        Replaces the message at index i by copying. JUCE 7.0.5's move assignment of a MidiMessage
        leaks the storage of the long message it replaces, so tests never move into one (nor
        erase from a vector of them, which moves).
    */
    inline void replace (std::vector<juce::MidiMessage>& messages, size_t i, const juce::MidiMessage& with)
    {
        messages[i] = with;
    }

    /** The messages without the one at index i. */
    inline std::vector<juce::MidiMessage> without (const std::vector<juce::MidiMessage>& messages, size_t i)
    {
        std::vector<juce::MidiMessage> out;
        for (size_t k = 0; k < messages.size(); ++k)
            if (k != i)
                out.push_back (messages[k]);

        return out;
    }

    /** value as count low-first 7-bit groups. */
    inline std::vector<uint8_t> groups (uint32_t value, int count)
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back (static_cast<uint8_t> ((value >> (7 * i)) & 0x7F));

        return out;
    }

    inline void append (std::vector<uint8_t>& to, const std::vector<uint8_t>& more)
    {
        to.insert (to.end(), more.begin(), more.end());
    }

    /** F0 00 01 74 model function payload checksum F7, the checksum computed here. */
    inline juce::MidiMessage frame (uint8_t model, uint8_t function, const std::vector<uint8_t>& payload = {})
    {
        std::vector<uint8_t> bytes{ 0xF0, 0x00, 0x01, 0x74, model, function };
        append (bytes, payload);

        uint8_t sum = 0;
        for (const auto b : bytes)
            sum ^= b;

        bytes.push_back (sum & 0x7F);
        bytes.push_back (0xF7);
        return rawMessage (bytes);
    }

    /** The same message with its checksum byte changed. */
    inline juce::MidiMessage withBadChecksum (const juce::MidiMessage& message)
    {
        auto bytes = bytesOf (message);
        bytes[bytes.size() - 2] ^= 0x01;
        return rawMessage (bytes);
    }

    /** The same bytes with one payload byte changed and the frame checksum made right again. */
    inline juce::MidiMessage withPayloadByteChanged (const juce::MidiMessage& message, size_t index)
    {
        auto bytes = bytesOf (message);
        bytes[index] ^= 0x01;

        uint8_t sum = 0;
        for (size_t i = 0; i + 2 < bytes.size(); ++i)
            sum ^= bytes[i];

        bytes[bytes.size() - 2] = sum & 0x7F;
        return rawMessage (bytes);
    }

    /** The first size bytes of the message: a message cut off in transfer. */
    inline juce::MidiMessage truncated (const juce::MidiMessage& message, size_t size)
    {
        auto bytes = bytesOf (message);
        bytes.resize (size);
        return rawMessage (bytes);
    }

    /** The messages of one dump family and how its words travel. */
    struct DumpFamily
    {
        uint8_t header, data, end;
        int wordBytes;      // 2: word triples; 4: five groups
        int checksumGroups; // groups of the XOR in the end message
    };

    constexpr DumpFamily presetFamily{ 0x77, 0x78, 0x79, 2, 3 };
    constexpr DumpFamily cabFamily{ 0x7A, 0x7B, 0x7C, 4, 5 };
    constexpr DumpFamily largeCabFamily{ 0x5A, 0x5B, 0x5C, 4, 5 };

    /** The data messages, perMessage words each, and the end message of words. */
    inline std::vector<juce::MidiMessage> dumpBody (uint8_t model, const DumpFamily& family,
                                                    const std::vector<uint32_t>& words, size_t perMessage)
    {
        std::vector<juce::MidiMessage> out;
        uint32_t xorOfWords = 0;

        for (size_t start = 0; start < words.size(); start += perMessage)
        {
            const auto count = std::min (perMessage, words.size() - start);
            auto payload = groups (static_cast<uint32_t> (count), 2);

            for (size_t i = start; i < start + count; ++i)
            {
                append (payload, groups (words[i], family.wordBytes == 2 ? 3 : 5));
                xorOfWords ^= words[i];
            }

            out.push_back (frame (model, family.data, payload));
        }

        out.push_back (frame (model, family.end, groups (xorOfWords, family.checksumGroups)));
        return out;
    }

    /** n words of a recognisable pattern that fits the word width. */
    inline std::vector<uint32_t> patternWords (size_t n, int wordBytes)
    {
        std::vector<uint32_t> words;
        for (size_t i = 0; i < n; ++i)
        {
            const auto w = static_cast<uint32_t> (i * 2654435761u + 12345u);
            words.push_back (wordBytes == 2 ? (w & 0xFFFF) : w);
        }

        return words;
    }
} // namespace MultiPartTest
