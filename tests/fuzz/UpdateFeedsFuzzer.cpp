// Feeds arbitrary bytes to the readers of the program update feed and the firmware feed: nothing
// may hang, crash or read out of bounds, and what a reading yields stays within its bounds.
#include "FuzzCheck.h"
#include "online/FirmwareFeed.h"
#include "online/UpdateFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock body (data, size);

    UpdateFeedInfo info;
    UpdateFeed::NotesAddresses notes;

    if (! UpdateFeed::parse (body, {}, false, info, notes))
        check (info.url.isEmpty() && ! notes.hasReleaseNotes);

    check (info.installerSha256.isEmpty() || info.installerSha256.length() == 64);
    check (notes.hasEolNotes == false || info.eol);

    const uint8_t model = size > 0 ? data[0] : 18;
    FirmwareFeedInfo record;
    FirmwareFeed::NotesAddresses firmwareNotes;

    if (FirmwareFeed::parse (body, model, record, firmwareNotes))
        check (record.model == model);
    else
        check (record.model == 0 && record.zipAssets.empty());

    check (record.zipAssets.size() <= FirmwareFeed::maxZipAssets);
    return 0;
}
