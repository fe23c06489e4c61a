/*
 * Turns a block ID into the menu command that inserts it, swapping any shunt ID for a free one
 * that the preset does not use.
 */
#include "app/CorvaCommandTarget.h"

#include "device/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"
#include "device/IdList.h"

void CorvaCommandTarget::insertBlock (uint16_t blockId)
{
    juce::Array<int32_t> presetBlockIds;

    if (services.deviceManager != nullptr)
    {
        juce::Array<uint32_t> cells;
        services.deviceManager->getPresetBlocks (cells);

        for (const auto cell : cells)
            presetBlockIds.add ((int32_t) (cell & 0xFFFFu));
    }

    if (mainContent == nullptr)
        return;

    int idToInsert = blockId;

    if (isShuntBlockId (blockId))
    {
        const IdList noObjects;
        idToInsert = noObjects.firstFreeShuntId (&presetBlockIds);

        if (idToInsert < 0)
            return;
    }
    else if (blockId < 37 || blockId > 205)
    {
        return;
    }

    // The block ID sits above the low 16 bits and 2000 below: block 37 gives 37 * 65536 + 2000 =
    // 2426832.
    InvocationInfo info ((juce::CommandID) (((uint32_t) idToInsert << 16) + 2000u));
    info.invocationMethod = InvocationInfo::fromMenu;
    perform (info);
}
