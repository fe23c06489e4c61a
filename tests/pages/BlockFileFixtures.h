#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <vector>

/**
    Builds ".blk" files byte by byte from the file format itself, independently of the program's own
    writer, so that the reader is tested against the format and not against the writer.
*/
class BlockFileBytes
{
public:
    BlockFileBytes& u8 (uint32_t v) { bytes.push_back ((uint8_t) v); return *this; }
    BlockFileBytes& u16 (uint32_t v) { return u8 (v).u8 (v >> 8); }
    BlockFileBytes& u32 (uint32_t v) { return u16 (v).u16 (v >> 16); }

    BlockFileBytes& raw (const std::vector<uint8_t>& data)
    {
        bytes.insert (bytes.end(), data.begin(), data.end());
        return *this;
    }

    /** A u32 length and the bytes. */
    BlockFileBytes& block (const std::vector<uint8_t>& data) { return u32 ((uint32_t) data.size()).raw (data); }

    BlockFileBytes& text (const char* s) { return block (std::vector<uint8_t> (s, s + std::strlen (s))); }

    /** The head of a file: version, model 18, firmware 5.02, uuid 1..16, effect type, the flag word and (versions 3-5) the saved channel. */
    BlockFileBytes& head (int version, uint32_t effectType, uint32_t flagWord = 0, uint32_t savedChannel = 0)
    {
        u16 ((uint32_t) version).u16 (18).u8 (5).u8 (2);

        for (uint8_t i = 1; i <= 16; ++i)
            u8 (i);

        u32 (effectType).u32 (flagWord);

        if (version >= 3)
            u32 (savedChannel);

        return *this;
    }

    /** The bytes with the check byte appended (the masked XOR of all of them), or a wrong one. */
    juce::MemoryBlock finish (bool rightCheckByte = true) const
    {
        uint8_t check = 0;

        for (auto b : bytes)
            check ^= b;

        check &= 0x7F;
        juce::MemoryBlock result (bytes.data(), bytes.size());
        const uint8_t last = rightCheckByte ? check : (uint8_t) (check ^ 1);
        result.append (&last, 1);
        return result;
    }

    std::vector<uint8_t> bytes;
};

/** A complete file of a version: head, name, aux text "aux", the data blob {1,2,3}, two channels, and (version 5) the values 7 and 9. */
inline BlockFileBytes makeBlockFile (int version, const char* name, uint32_t effectType = 12)
{
    BlockFileBytes file;
    file.head (version, effectType, version >= 3 ? 1u : 0u, 2).text (name).text ("aux");

    if (version <= 3)
        file.block ({ 1, 2, 3 });
    else
        file.u32 (1).block ({ 1, 2, 3 });

    file.u32 (2);

    for (uint32_t channel = 0; channel < 2; ++channel)
    {
        if (version == 1)
            file.raw (std::vector<uint8_t> (68, (uint8_t) (0x40 + channel)));
        else if (version <= 3)
            file.u16 (channel).block ({ (uint8_t) (0x40 + channel) });
        else
            file.u16 (0x11).u16 (channel).block ({ (uint8_t) (0x40 + channel) });
    }

    if (version == 5)
        file.u32 (2).u32 (7).u32 (9);

    return file;
}
