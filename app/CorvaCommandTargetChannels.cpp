/*
 * Turns channel and scene commands into work for the device manager. A handler takes its block
 * from findTargetBlock or its scene from currentSceneOf, then calls a request method or fills the
 * record of a queued operation. Those records are shared, so the arguments go in only after
 * queueOperation has accepted the job; a refusal leaves an earlier job's values alone. Several
 * arguments pack two numbers into one word, the block or the current scene in the low 16 bits.
 */
#include "app/CorvaCommandTarget.h"

#include "app/CommandPageActions.h"
#include "core/DialogService.h"
#include "core/BlockIdFunctions.h"
#include "device/CorvaDeviceManager.h"

// The channel commands (set, copy between channels, the channel clipboard) and the scene copies and swaps.

namespace
{
    bool isValidTarget (uint32_t blockId) noexcept { return blockId != 0 && ! isShuntBlockId (blockId); }

    uint32_t targetEffectType (uint32_t blockId) noexcept { return blockId >= 1024 ? 6u : layoutTypeOfBlockId (blockId); }

    /** The current scene when the device manager holds the preset's block list, else 0. */
    uint32_t currentSceneOf (const CorvaDeviceManager& dm)
    {
        // The mask keeps the result within 0 to 7, which bounds the shift in copySceneToEnd to 8
        // at most.
        return dm.isPresetValid() ? (dm.getPresetBlockList().getScene() & 7u) : 0u;
    }

    uint32_t currentChannelOf (const CorvaDeviceManager& dm, uint32_t blockId)
    {
        uint32_t channel = 0;
        return dm.getBlockChannel (blockId, channel) ? channel : 0u;
    }
}

void CorvaCommandTarget::setChannelOfTarget (int channel, bool allScenes)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || actions == nullptr || ! actions->hasGrid() || ! actions->hasBlockEditor())
        return;

    const auto blockId = findTargetBlock (true);

    if (dm->isBlockAvailable (blockId))
        dm->requestSetChannel (blockId, (uint32_t) channel, allScenes);
}

void CorvaCommandTarget::copyChannelOfTarget (int commandId)
{
    auto* dm = services.deviceManager;
    // Ids run in groups of six per source channel, five of them used, and the destination skips
    // the source itself. Id 2421 has offset 7: source 1, index 1, so destination 2. Id 2420 has
    // index 0, below source 1, and keeps destination 0.
    const auto offset = commandId - 2414;
    const auto source = offset / 6;
    const auto index = offset % 6;
    const auto destination = index < source ? index : index + 1;
    const auto blockId = findTargetBlock (true);

    if (dm == nullptr || ! isValidTarget (blockId))
        return;

    auto& operation = dm->getOperation (OperationId::copyChannel);

    if (dm->queueOperation (&operation))
    {
        operation.copyBlock = blockId;
        operation.copyFirst = (uint32_t) source;
        operation.copySecond = (uint32_t) destination;
    }
}

void CorvaCommandTarget::copyCurrentScene (uint32_t mask)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr || (mask & 0xFFu) == 0)
        return;

    auto& operation = dm->getOperation (OperationId::copyScene);
    const auto scene = currentSceneOf (*dm);

    // The mask has one bit per destination scene: scene index 2 copied to all eight gives
    // 0x00FF0002.
    if (dm->queueOperation (&operation))
        operation.jobArgument = ((mask & 0xFFu) << 16) | scene;
}

void CorvaCommandTarget::swapCurrentScene (int targetScene)
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    const auto model = dm->getModelByte();
    const auto& version = dm->getFirmwareVersion();
    // The test-release bit shares the major number and would make a test build compare as a far
    // higher version.
    const auto major = version.major & ~CorvaDeviceManager::firmwareTestReleaseBit;
    auto& dialogs = DialogService::getInstance();

    if (model == 16 && major < 8)
    {
        dialogs.showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Ostra-Edit", "Scene swapping is available in firmware 8.00 or greater.");
        return;
    }

    if (model == 17 && ! (major > 1 || (major == 1 && version.minor >= 7)))
    {
        dialogs.showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Ostra-Edit", "Scene swapping is available in firmware 1.07 or greater.");
        return;
    }

    // Model 18 has no firmware minimum here; a model other than these three is left without a
    // message.
    if (model != 16 && model != 17 && model != 18)
        return;

    auto& operation = dm->getOperation (OperationId::swapScenes);
    const auto scene = currentSceneOf (*dm);

    if (dm->queueOperation (&operation))
        operation.jobArgument = ((uint32_t) targetScene << 16) | scene;
}

void CorvaCommandTarget::copyChannelToClipboard()
{
    auto* dm = services.deviceManager;
    const auto blockId = findTargetBlock (true);

    if (dm == nullptr || ! isValidTarget (blockId))
        return;

    // The channel is fixed when the command is given, so a later channel change does not alter
    // what the waiting copy takes.
    const auto channel = currentChannelOf (*dm, blockId);
    auto& operation = dm->getOperation (OperationId::channelCopy);

    if (dm->queueOperation (&operation))
    {
        operation.blockId = blockId;
        operation.channel = channel;
    }
}

void CorvaCommandTarget::pasteChannelClipboard()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    const auto blockId = findTargetBlock (true);

    // Types are compared before the target is checked, so a filled clipboard with no block
    // selected gives this message instead of ending silently.
    if (dm->getChannelClipboard().effectType != targetEffectType (blockId))
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                          "Unable to complete Paste the channel clipboard.\n"
                                                          "The clipboard does not match the selected block type.");
        return;
    }

    if (! isValidTarget (blockId))
        return;

    // Channel 2 of block 106 packs to 2 * 65536 + 106 = 131178.
    dm->requestPasteChannel (currentChannelOf (*dm, blockId) * 65536u + blockId, dm->getChannelClipboard());
}

void CorvaCommandTarget::copyChannelToAll()
{
    auto* dm = services.deviceManager;
    const auto blockId = findTargetBlock (true);

    if (dm == nullptr || ! isValidTarget (blockId))
        return;

    const auto channel = currentChannelOf (*dm, blockId);
    auto& operation = dm->getOperation (OperationId::channelCopyToAll);

    if (dm->queueOperation (&operation))
        operation.jobArgument = channel * 65536u + blockId;
}

void CorvaCommandTarget::copySceneToEnd()
{
    auto* dm = services.deviceManager;

    if (dm == nullptr)
        return;

    // From scene 8 no scene follows: the copy would have no target, so nothing is queued.
    const auto scene = currentSceneOf (*dm);
    // For scene index 2 the shift gives 0x7F8, cut to 0xF8: bits 3 to 7, the scenes after the
    // current one. Index 7 gives 0, which copyCurrentScene turns away.
    copyCurrentScene ((0xFFu << (scene + 1)) & 0xFFu);
}
