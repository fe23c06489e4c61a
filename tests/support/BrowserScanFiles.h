#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    Small files of every kind the librarian's folder scan reads, made in the test: preset dumps,
    impulse responses as the unit's messages, ".ir" files and WAV files. Shared by the scan's tests
    and its benchmark.
*/
namespace BrowserScanFiles
{
    /** One preset dump of the model (0x77 header, one 0x78 chunk, 0x79 end) whose image is named. */
    juce::MemoryBlock presetDump (const juce::String& name, uint8_t model = 18);

    /**
        A preset dump of the size the unit's own single-preset files have (24,680 bytes: an image of
        8,192 words in eight full 0x78 chunks), named, its other words filled.
    */
    juce::MemoryBlock realSizePresetDump (const juce::String& name, uint8_t model = 18);

    /** One impulse response as the unit's messages: the standard family (0x7A) or the DeepRes one (0x5A). */
    juce::MemoryBlock irSysEx (const juce::String& name, bool deepRes = false, uint8_t model = 18);

    /** An ".ir" file: the name in its first 64 bytes, the DeepRes mark (65536 at byte 64) when asked. */
    juce::MemoryBlock irFile (const juce::String& name, bool deepRes = false);

    /** A short 16-bit WAV file of 1 or 2 channels. */
    juce::MemoryBlock wavFile (int channels);

    /** Writes the bytes to the file, making its folder; fails the test's precondition when it cannot. */
    bool write (const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace BrowserScanFiles
