// Feeds arbitrary bytes to the bundle reader as a whole archive: nothing may be read out of bounds,
// and a bundle that reads holds no more than the reader's limits allow.
#include "FuzzCheck.h"
#include "files/PresetCabBundleFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PresetCabBundleData record;

    if (PresetCabBundleFile::readBundle (juce::MemoryBlock (data, size), record).wasOk())
    {
        check (record.cabs.size() <= PresetCabBundleFile::maxCabs);
        check ((int64_t) record.presetData.getSize() <= PresetCabBundleFile::maxEntryBytes);
    }

    return 0;
}
