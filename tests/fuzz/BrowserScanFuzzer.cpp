// Feeds arbitrary bytes to the librarian browser's folder scan as a ".syx", an ".ir" and a ".wav"
// file, for each browser kind, and their two ends to the reader that lists one preset from a
// file's ends, with the file's own size and with others. Nothing may be read out of bounds, every
// entry made must carry a type of its kind and at most the bytes it was given, and a preset listed
// from its ends must be of a model, a word count and a name the unit can have.
#include "files/PresetTranslator.h"
#include "librarian/BrowserWorkerThread.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    static BrowserWorkerThread worker;
    worker.setDeviceModel (18);

    for (int kind = 0; kind < 3; ++kind)
    {
        worker.setKind (kind);

        for (auto* name : { "/fuzz/Fuzz.syx", "/fuzz/Fuzz.ir", "/fuzz/Fuzz.wav" })
            worker.processFileData (name, bytes);

        juce::OwnedArray<BrowserEntry> entries;
        worker.takeResults (entries);

        for (auto* entry : entries)
        {
            check (entry->type >= BrowserEntry::preset && entry->type <= BrowserEntry::rightWav);
            check (kind != 0 || entry->type == BrowserEntry::preset);
            check (entry->data.getSize() <= size);
        }
    }

    // The ends as the scan reads them; the sizes around the file's own try the shape's arithmetic.
    const auto headSize = std::min (size, PresetTranslator::dumpHeadBytes);
    const auto tailSize = std::min (size, PresetTranslator::dumpTailBytes);
    const auto announced = size >= 8 ? (juce::uint64) data[size - 8] << 24 | (juce::uint64) data[size - 7] << 8 : (juce::uint64) 0;

    for (const auto fileSize : { (juce::uint64) size, (juce::uint64) size + 3082, announced, ~(juce::uint64) 0 })
    {
        PresetTranslator::DumpEnds found;

        if (! PresetTranslator::readDumpEnds (data, headSize, data + size - tailSize, tailSize, fileSize, found))
            continue;

        check (found.model >= 16 && found.model <= 0x7F);
        check (found.wordCount >= 1 && found.wordCount <= PresetTranslator::maxPresetWords);
        check (found.name.isNotEmpty() && found.name.length() <= PresetTranslator::nameBytes - 1);
    }

    return 0;
}
