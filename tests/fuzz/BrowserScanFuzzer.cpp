// Feeds arbitrary bytes to the librarian browser's folder scan as a ".syx", an ".ir" and a ".wav"
// file, for each browser kind. Nothing may be read out of bounds, and every entry made must carry
// a type of its kind and at most the bytes it was given.
#include "librarian/BrowserWorkerThread.h"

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

    return 0;
}
