// Feeds arbitrary bytes to the decoders of the unit's preset block list and block state records,
// both as a bare payload and as a function-0x01 reply, and to the text readers of the block id
// functions: nothing may be read out of bounds, and what decodes must hold exactly the bytes given.
#include "comm/ParamCodec.h"
#include "core/BlockIdFunctions.h"
#include "device/BlockStateRecord.h"
#include "device/PresetBlockList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    void readEveryField (const PresetBlockList& list)
    {
        (void) list.getPresetNumber();
        (void) list.isEdited();
        (void) list.getScene();
        (void) list.getCpuUsage();
        check (list.getPresetName().length() <= PresetBlockList::nameLength);

        for (int scene = -1; scene <= PresetBlockList::numScenes; ++scene)
            check (list.getSceneName (scene).length() <= PresetBlockList::nameLength);

        for (int cell = -1; cell <= PresetBlockList::numCells; ++cell)
        {
            const auto gridCell = list.getCell (cell);
            juce::String name;
            getBlockIdShortName (gridCell.blockId, name);
            (void) effectTypeOfBlockId (gridCell.blockId);
            const auto found = list.findCellOfBlock (gridCell.blockId);
            check (found == -1 || (found >= 0 && found <= cell));
        }

        check (list.isSameIgnoringCpuUsage (list));
    }

    void readEveryField (const BlockStateRecord& record)
    {
        (void) record.getEffectType();
        (void) record.getInstanceIndex();
        (void) record.getChannel();
        (void) record.isBypassed();
        (void) record.getNumChannels();
        (void) record.getNumParameters();
        (void) record.isLinkedToGlobalBlock();
        (void) record.isSkippedBySceneBypassAll();
        check (record.getShortName().length() <= BlockStateRecord::shortNameBytes);

        juce::String name;
        getBlockIdName (record.getBlockId(), name);
        (void) layoutTypeOfBlockId (record.getBlockId());
    }

    template <typename Record>
    void decodePayload (const uint8_t* data, size_t size)
    {
        // An exact-size heap copy, so that a read past the given bytes is caught.
        std::unique_ptr<uint8_t[]> copy (new uint8_t[size == 0 ? 1 : size]);
        std::memcpy (copy.get(), data, size);

        const auto record = Record::fromPayload (copy.get(), size);
        check (record.has_value() == (size >= (size_t) Record::numBytes));

        if (record)
        {
            check (std::memcmp (record->getBytes().data(), data, (size_t) Record::numBytes) == 0);
            readEveryField (*record);
        }
    }

    template <typename Record>
    void decodeReply (const ParamMessageHalf& reply)
    {
        const auto record = Record::fromReply (reply);
        check (! record.has_value() || (reply.flag == 0 && reply.length >= (uint32_t) Record::numBytes));

        if (record)
            readEveryField (*record);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    decodePayload<PresetBlockList> (data, size);
    decodePayload<BlockStateRecord> (data, size);

    if (size > 0)
    {
        const juce::MidiMessage message (data, static_cast<int> (size));
        auto reply = std::make_unique<ParamMessageHalf>();

        if (ParamCodec::parse (message, *reply))
        {
            decodeReply<PresetBlockList> (*reply);
            decodeReply<BlockStateRecord> (*reply);
        }
    }

    // A reply half with any flag and length, as a codec that failed to bound them might leave it.
    if (size >= 5)
    {
        auto reply = std::make_unique<ParamMessageHalf>();
        reply->flag = data[0] & 0x01;
        reply->length = juce::ByteOrder::littleEndianInt (data + 1);
        std::memcpy (reply->payload, data + 5, juce::jmin (size - 5, sizeof (reply->payload)));
        decodeReply<PresetBlockList> (*reply);
        decodeReply<BlockStateRecord> (*reply);
    }

    // The same bytes as Latin-1 text for the scene and unit readers.
    std::vector<juce::juce_wchar> characters;

    for (size_t i = 0; i < size && i < 256; ++i)
        if (data[i] != 0)
            characters.push_back ((juce::juce_wchar) data[i]);

    characters.push_back (0);
    const juce::String text (juce::CharPointer_UTF32 (characters.data()));

    int index = -1;

    if (parseSceneIndex (text, index))
        check (index >= 0 && index < 8);

    const auto unit = findUnitIdInText (text);
    check (unit >= 0 && unit <= 14);
    return 0;
}
