// Feeds arbitrary bytes to the song and setlist file readers: nothing may be read beyond the data, no
// record list may grow past its bound, and whatever is read writes back to a document that reads
// again to the same records.
#include "FuzzCheck.h"
#include "pages/setlists/SongSetListFile.h"

#include <cstddef>
#include <cstdint>

namespace
{
    template <typename Record, typename Parse, typename Create>
    void roundTrip (const uint8_t* data, size_t size, int maxRecords, Parse parse, Create create)
    {
        std::vector<Record> records;

        if (parse (data, size, records).failed())
        {
            check (records.empty());
            return;
        }

        check ((int) records.size() <= maxRecords);

        for (const auto& record : records)
            check (record.name.length() <= SongSetListFile::maxNameLength);

        const auto text = create (SongSetListFile::Header { 18, 12, 0 }, records);
        const auto utf8 = text.toUTF8();
        std::vector<Record> again;
        check (parse (utf8.getAddress(), utf8.sizeInBytes() - 1, again).wasOk());
        check (again == records);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    roundTrip<SongRecord> (data, size, SongSetListFile::maxSongRecords, SongSetListFile::parseSongs, SongSetListFile::createSongDocumentText);
    roundTrip<SetlistRecord> (data, size, SongSetListFile::maxSetlistRecords, SongSetListFile::parseSetlists, SongSetListFile::createSetlistDocumentText);
    return 0;
}
