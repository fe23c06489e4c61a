#include "pages/BlockRecord.h"

BlockRecord::BlockRecord() = default;

BlockRecord::~BlockRecord() = default;

void BlockRecord::copyFrom (const BlockRecord& source)
{
    if (&source == this)
        return;

    effectType = source.effectType;
    blockId = source.blockId;
    modified = source.modified;
    channelOnly = source.channelOnly;
    savedChannel = source.savedChannel;
    dataBlobs = source.dataBlobs;
    channelData = source.channelData;
}
