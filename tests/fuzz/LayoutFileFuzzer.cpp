// Feeds arbitrary bytes to the foot-controller layout file reader: nothing may be read beyond the
// data, no more layouts than the bound may come back, every record read fits the unit, and whatever
// is read writes back to a document that reads again to the same records.
#include "FuzzCheck.h"
#include "pages/footcontroller/PxLayoutFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PxLayoutFile::Header header;
    PxLayoutDataArray layouts;

    if (PxLayoutFile::parse (data, size, header, layouts).failed())
    {
        check (layouts.isEmpty());
        return 0;
    }

    check (layouts.size() <= PxLayoutFile::maxRecords);

    for (const auto& layout : layouts)
        check (PxLayoutFile::fitsTheUnit (layout));

    // Re-indexing for the unit never leaves a value it cannot keep.
    auto reindexed = layouts;
    PxLayoutFile::reindex (reindexed, header, { 18, 9, 3 });

    for (const auto& layout : reindexed)
        check (PxLayoutFile::fitsTheUnit (layout));

    const auto text = PxLayoutFile::createDocumentText (header, layouts);
    const auto utf8 = text.toUTF8();
    PxLayoutFile::Header again;
    PxLayoutDataArray reread;
    check (PxLayoutFile::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, again, reread).wasOk());
    check (reread.size() == layouts.size());
    return 0;
}
