// Feeds arbitrary bytes to the readers of the preset exchange's replies (search and download
// count, both kinds): nothing may crash, overflow or read out of bounds, and what a reading yields
// stays within its bounds and holds only checked values. What a reading builds is bounded by the
// bytes it read: no more values than bytes, and no more text than the bytes held.
#include "FuzzCheck.h"
#include "online/VarnChangeProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace VarnChangeProtocol;
    const juce::MemoryBlock body (data, size);

    for (const auto kind : { presets, cabs })
    {
        const auto reply = parseSearchReply (body, kind);
        check (reply.totalResults >= 0 && reply.totalResults <= maxTotalResults);
        check (reply.records.size() <= (size_t) maxResults);
        check (reply.kept.values >= 0 && reply.kept.values <= (int64_t) size);
        check (reply.kept.textBytes >= 0 && reply.kept.textBytes <= (int64_t) size);

        if (! reply.wasRead)
            check (reply.records.empty() && reply.totalResults == 0);

        const auto* checked = reply.results.getArray();
        check (checked == nullptr ? reply.records.empty() : (size_t) checked->size() == reply.records.size());

        for (const auto& record : reply.records)
        {
            check (record.name.length() <= maxTextCharacters && record.description.length() <= maxTextCharacters);

            if (kind == cabs)
                check (record.genre.isEmpty() && record.fw.isEmpty());
            else
                check (record.cabtype.isEmpty() && ! record.zenres);

            if (isSafeFileName (record.filename))
                check (! record.filename.containsAnyOf ("/\\:") && ! record.filename.contains (".."));
        }
    }

    bool success = false;
    juce::String message;
    readCountReply (body, success, message);
    check (message.length() <= maxTextCharacters);
    return 0;
}
