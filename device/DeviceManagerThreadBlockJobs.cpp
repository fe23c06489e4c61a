#include "device/DeviceManagerThread.h"

#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "layout/EffectManager.h"
#include "device/BlockLibraryLoader.h"

#include <algorithm>
#include <memory>

// Jobs 13 to 17: copying blocks (with the modifiers attached to their parameters) off the unit,
// pasting them back as list uploads aimed at another block, copying one channel over others, and
// changing the grid's cables.
//
// Every stream goes out for this unit's model byte only: a dump read from another model is never
// rewritten into this model's frames (its layout is another model's), so the sender finds nothing
// to send and the paste fails instead of sending the unit another model's data.

namespace
{
    constexpr uint32_t highestBlockId = 1023;
    constexpr uint32_t shuntEffectType = 6;
    constexpr uint32_t shuntMask = 0xFFC0;
    constexpr uint32_t shuntBase = 1024;
    constexpr uint32_t listCountLimit = 0x3FFF; // the header carries the count in 14 bits
    constexpr int modifierTargetIndex = 8;
    constexpr int allChannels = -1;
    constexpr uint32_t allChannelsArgument = 0xFFFF;
    constexpr int modelByteIndex = 4;
    constexpr int functionByteIndex = 5;
    constexpr uint32_t extraBlockIds[] = { 2, 201 };

    void appendMessage (juce::MemoryBlock& out, const juce::MidiMessage& message)
    {
        out.append (message.getRawData(), (size_t) message.getRawDataSize());
    }

    /** Whether the stream's first message is a frame of this model byte. */
    bool startsWithModel (const juce::MemoryBlock& bytes, uint8_t model)
    {
        const auto* data = static_cast<const uint8_t*> (bytes.getData());
        return bytes.getSize() > (size_t) functionByteIndex && data[0] == 0xF0 && data[modelByteIndex] == (model & 0x7F);
    }
} // namespace

//==============================================================================
bool DeviceManagerThread::buildListStream (uint32_t first, const juce::Array<uint32_t>& values, juce::MemoryBlock& out)
{
    if (first > listCountLimit || (uint32_t) values.size() > listCountLimit)
        return false;

    ListHeader header;
    header.first = (uint16_t) first;
    header.count = (uint16_t) values.size();

    juce::MidiMessage message;

    if (! SysExCodec::buildFunction74 (message, header))
        return false;

    juce::MemoryBlock stream;
    appendMessage (stream, message);

    const auto model = (uint8_t) (SysExCodec::currentModel.load() & 0x7F);
    const auto perMessage = (int) std::min<uint32_t> (256, SysExCodec::maxUnitsPerDataMessage (SysExCodec::functionListData, model));

    if (perMessage <= 0)
        return false;

    uint32_t xorOfValues = 0;

    for (int start = 0; start < values.size(); start += perMessage)
    {
        ListData data;
        data.count = (uint32_t) std::min (perMessage, values.size() - start);

        for (int i = 0; i < (int) data.count; ++i)
        {
            const auto value = (uint16_t) values[start + i];
            data.values.add (value);
            xorOfValues ^= value;
        }

        if (! SysExCodec::buildFunction75 (message, data))
            return false;

        appendMessage (stream, message);
    }

    uint8_t checksum[3] = {};
    SysExCodec::encode7BitInt (xorOfValues, checksum, 3);
    SysExCodec::buildFrame (message, SysExCodec::functionListEnd, checksum, (int) sizeof (checksum), model);
    appendMessage (stream, message);

    out = std::move (stream);
    return true;
}

void DeviceManagerThread::countFailedUpload()
{
    ++failedUploads;
    markJobFailed();
}

bool DeviceManagerThread::uploadAndCount (const juce::MemoryBlock& data)
{
    const bool ok = uploadMultiMessageData (data);

    if (! ok)
        countFailedUpload();

    return ok;
}

//==============================================================================
void DeviceManagerThread::clearCopiedBlocks()
{
    copiedBlocks.clear();
}

void DeviceManagerThread::readBlockLibrary()
{
    auto* library = services.libraryManager;

    if (library == nullptr)
        return;

    // The files are read on the library's own thread, so a large library never holds up the
    // unit's other jobs (the grid's among them); the pages hear when it has ended.
    setStatusText ("Reading Library");
    library->startLoading();
}

void DeviceManagerThread::copyBlocks()
{
    clearCopiedBlocks();

    if (jobArgument == 0)
    {
        copyPreset();
        return;
    }

    auto* record = copiedBlocks.add (std::make_unique<BlockRecord>().release());
    copyBlock (*record, jobArgument);
}

void DeviceManagerThread::copyBlock (BlockRecord& record, uint32_t blockId)
{
    if (blockId > highestBlockId)
        return;

    const auto type = layoutTypeOfBlockId (blockId);

    if (type == shuntEffectType)
        return;

    record.effectType = type;
    record.blockId = (uint16_t) blockId;

    juce::String shortName;
    getBlockIdShortName (blockId, shortName);
    setStatusText ("Copying block: " + shortName);

    BlockStateRecord state;

    if (! requestBlockState (blockId, state))
        return;

    // A parameter id travels as 14 bits: a larger count from the unit cannot be right.
    const auto count = std::min<uint32_t> (state.getNumParameters(), maxDefinitionParameters);

    ListReply list;
    juce::MemoryBlock bytes;

    if (requestBlockData (blockId, list, &bytes))
        record.setData (bytes);

    for (uint32_t p = 0; p < count && ! threadShouldExit(); ++p)
    {
        if (services.effectManager == nullptr)
            break;

        const auto definition = services.effectManager->findParamDef ((uint16_t) blockId, (uint16_t) p);

        if (! definition.has_value() || ! definition->acceptsModifier())
            continue;

        uint32_t modifierId = 0;

        if (! requestModifierId (blockId, p, modifierId) || modifierId == 0)
            continue;

        ListReply modifierList;
        juce::MemoryBlock modifierBytes;

        if (requestBlockData (modifierId, modifierList, &modifierBytes))
            record.addChannelData ((uint16_t) p, modifierBytes);
    }
}

void DeviceManagerThread::copyPreset()
{
    setStatusText ({});

    if (! requestPresetBlocks (false) || threadShouldExit())
        return;

    PresetBlockList list;

    {
        const juce::ScopedLock sl (blockListLock);
        list = presetBlockList;
    }

    for (int cell = 0; cell < PresetBlockList::numCells && ! threadShouldExit(); ++cell)
    {
        const auto blockId = (uint32_t) list.getCell (cell).blockId;

        if (blockId == 0 || (blockId & shuntMask) == shuntBase)
            continue;

        auto* record = copiedBlocks.add (std::make_unique<BlockRecord>().release());
        copyBlock (*record, blockId);
    }

    for (const auto blockId : extraBlockIds)
    {
        if (threadShouldExit())
            return;

        auto* record = copiedBlocks.add (std::make_unique<BlockRecord>().release());
        copyBlock (*record, blockId);
    }
}

//==============================================================================
void DeviceManagerThread::pasteBlocks()
{
    failedUploads = 0;
    const auto target = jobArgument & 0xFFFF;

    juce::String shortName;
    getBlockIdShortName (target, shortName);

    for (const auto* record : copiedBlocks)
    {
        if (threadShouldExit())
            break;

        setStatusText ("Pasting block: " + shortName);

        // What is sent is made here from the record's values, aimed at the target alone: a record
        // that is not one whole list of this model for a block of the target's type (another
        // model's dump, a second list for another block, stray messages) sends nothing.
        juce::MemoryBlock bytes;
        ListReply list;

        if (! record->holdsOneBlockList (deviceInfo.model, list) || layoutTypeOfBlockId (list.header.first) != layoutTypeOfBlockId (target)
            || ! buildListStream (target, list.values, bytes))
        {
            countFailedUpload();
            continue;
        }

        const bool ok = uploadAndCount (bytes);
        setStatusText ("Assigning modifiers...");

        if (ok)
            assignModifiers (*record, target);
    }
}

void DeviceManagerThread::assignModifiers (const BlockRecord& record, uint32_t targetBlock)
{
    for (const auto& entry : record.channelData)
    {
        if (threadShouldExit())
            return;

        const uint32_t paramId = entry.channel;
        uint32_t modifierId = 0;
        bool ok = requestModifierId (targetBlock, paramId, modifierId);

        if (! ok || modifierId == 0)
        {
            ok = sendRequest (ParamCodec::requestAttachModifier, targetBlock, paramId, 0);
            modifierId = ok ? codec.record.reply.value : 0;
        }

        if (! ok || threadShouldExit())
            continue;

        // Another model's modifier holds another model's values: it is not this unit's to take.
        ListReply dump;

        if (! startsWithModel (entry.data, deviceInfo.model) || ! SysExCodec::parseFunction74Stream (entry.data.getData(), entry.data.getSize(), dump))
        {
            countFailedUpload();
            continue;
        }

        auto values = dump.values;

        for (auto& value : values)
            value &= 0xFFFF;

        if (values.size() > modifierTargetIndex)
            values.set (modifierTargetIndex, targetBlock & 0xFFFF);

        juce::MemoryBlock stream;

        if (buildListStream (modifierId, values, stream))
            uploadAndCount (stream);
        else
            countFailedUpload();
    }
}

void DeviceManagerThread::pasteChannelJob()
{
    failedUploads = 0;

    if (copiedBlocks.isEmpty())
        return;

    const auto high = jobArgument >> 16;
    pasteChannel (*copiedBlocks.getFirst(), jobArgument & 0xFFFF, high == allChannelsArgument ? allChannels : (int32_t) high);
}

void DeviceManagerThread::pasteChannel (const BlockRecord& record, uint32_t targetBlock, int32_t channel)
{
    ListReply source;
    bool ok = ! record.dataBlobs.isEmpty() && startsWithModel (record.dataBlobs.getReference (0), deviceInfo.model)
              && SysExCodec::parseFunction74Stream (record.dataBlobs.getReference (0).getData(), record.dataBlobs.getReference (0).getSize(), source);

    if (! ok)
        countFailedUpload();

    ListReply target;

    if (ok && ! threadShouldExit())
        ok = requestBlockData (targetBlock, target, nullptr);

    BlockStateRecord state;

    if (ok && ! threadShouldExit())
        ok = requestBlockState (targetBlock, state);

    if (! ok || threadShouldExit())
        return;

    const auto& src = source.values;
    auto& dst = target.values;
    const auto n = (uint64_t) state.getNumChannels();
    const auto k = (uint64_t) state.getNumParameters();
    const auto s = (uint64_t) record.savedChannel;
    const auto per = n >= 1 ? (uint64_t) src.size() / n : k;

    if (channel == allChannels)
    {
        juce::Array<uint32_t> copies;

        // The list's count travels as 14 bits: more values than that can only come from a wrong count.
        if (n >= 1 && per >= 1 && n * per <= listCountLimit && s * per + per <= (uint64_t) src.size())
        {
            for (uint64_t c = 0; c < n; ++c)
                for (uint64_t i = 0; i < per; ++i)
                    copies.add (src[(int) (s * per + i)]);
        }

        dst = std::move (copies);
    }
    else
    {
        const auto limit = std::min (k, per);

        for (uint64_t i = 0; i < limit; ++i)
        {
            const auto to = k * (uint64_t) channel + i;
            const auto from = s * per + i;

            if (to < (uint64_t) dst.size() && from < (uint64_t) src.size())
                dst.set ((int) to, src[(int) from]);
        }
    }

    juce::MemoryBlock stream;

    if (! buildListStream (targetBlock, dst, stream))
    {
        countFailedUpload();
        return;
    }

    if (uploadAndCount (stream) && ! threadShouldExit())
        assignModifiers (record, targetBlock);
}

void DeviceManagerThread::copyChannelToAll()
{
    failedUploads = 0;

    const auto blockId = jobArgument & 0xFFFF;
    auto record = std::make_unique<BlockRecord>();
    record->channelOnly = 1;
    record->savedChannel = jobArgument >> 16;

    copyBlock (*record, blockId);
    pasteChannel (*record, blockId, allChannels);
}

//==============================================================================
void DeviceManagerThread::connectBlocks()
{
    for (const auto entry : connectionList)
    {
        if (threadShouldExit())
            return;

        const uint8_t cells[2] = { (uint8_t) (entry & 0xFF), (uint8_t) ((entry >> 8) & 0xFF) };
        const auto action = (uint32_t) (entry >> 32);

        // Keeps the unit's own b from the previous request, as the grid requests do.
        sendRequest (ParamCodec::requestBlockConnect, 0, codec.record.request.b, action, cells, (int) sizeof (cells));
    }
}
