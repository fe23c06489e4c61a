// Feeds arbitrary bytes to the definitions manager as a cache file: nothing may be read beyond the
// data, no count or length may make a huge allocation, and whatever is read is written back to a file
// that reads again to the same definitions.
#include "layout/OstraEffectManager.h"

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
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;

    OstraEffectManager manager;

    if (! manager.readDefinitionsCacheData (data, size))
        return 0;

    const auto first = manager.getDefinitionsSnapshot();
    const auto folder = juce::File::createTempFile ("cachefuzz");
    check (manager.saveDefinitionsCache (folder.getFullPathName(), 0x12, 0, 0).wasOk());

    OstraEffectManager again;
    juce::MemoryBlock written;
    check (folder.getChildFile (EffectManager::makeDefinitionsFileName (0x12, 0, 0)).loadFileAsData (written));
    check (again.readDefinitionsCacheData (written.getData(), written.getSize()));
    check (again.getNumEffectTypeRecords() == (int) first.size());
    folder.deleteRecursively();
    return 0;
}
