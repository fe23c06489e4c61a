// Feeds arbitrary bytes to the ".blk" block-file reader: nothing may be read outside the bytes,
// no announced count may make it loop or allocate beyond the file, and a record read from
// anything is written as a file that reads back to the same record.
#include "FuzzCheck.h"
#include "pages/library/BlockFileReader.h"
#include "pages/library/BlockFileWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    BlockRecord record;
    const auto code = BlockFileReader::decode (data, size, record);
    check (code >= 0 && code <= 4);
    check (BlockFileReader::getMessage (code, record).isNotEmpty());

    size_t stored = 0;

    for (const auto& blob : record.dataBlobs)
        stored += blob.getSize();

    for (const auto& entry : record.channelData)
        stored += entry.data.getSize();

    check (stored + (size_t) record.values.size() * 4 <= size);

    if (code != 0)
        return 0;

    check (record.modified == 0);

    const auto written = BlockFileWriter::encode (record);
    BlockRecord again;
    check (BlockFileReader::decode (written.getData(), written.getSize(), again) == 0);
    check (again.uuid == record.uuid);
    check (again.dataBlobs.size() == record.dataBlobs.size() || BlockFileWriter::isSecondGenerationModel (record.deviceId));
    check (BlockFileWriter::encode (again) == written);
    return 0;
}
