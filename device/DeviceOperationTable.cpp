/*
 * Defines the constant data behind the device operations and the lookups into it. An operation's
 * id picks a row by position through getDefinition, and that row carries the step codes to run; a
 * step code is turned into readable text by describeStep, which searches the second table through
 * findStepName and falls back to the bare number. Both tables are constexpr, so their shape is
 * proved by static assertions while compiling and nothing has to be set up or checked at run time.
 * The header's extern declarations give the tables external linkage, which a constexpr variable
 * would not have by itself, so the header must stay included ahead of them.
 */
#include "device/DeviceOperationTable.h"

#include "device/DeviceEvent.h"

namespace DeviceOperationTable
{
    namespace
    {
        // An optional mask with no bit set, so that none of the row's inner steps may fail. Bit i
        // belongs to inner step i, counted from 0: the first row's 1u << 1 marks its second step,
        // stepQueryDeviceModel, and leaves the other three required.
        constexpr uint32_t noOptionalSteps = 0;
    }

    // clang-format off
    constexpr std::array<OperationDefinition, numOperations> operations = { {
        // Only what must be known before the unit's preset is shown: the rest of what the editor asks
        // at the start is read by "Initialization", behind the grid and the control bar.
        { "Query device version", DeviceEvent::queryDeviceVersionBegin, DeviceEvent::queryDeviceVersionEnd,
          { stepTakeDeviceLock, stepQueryDeviceModel, stepQueryDeviceVersion, stepQueryEditorRefresh }, 4,
          1u << 1, normal }, // only the probe may fail: older units do not answer it
        { "Initialization", DeviceEvent::initializationBegin, DeviceEvent::initializationEnd, { stepQuerySysInfo, stepQueryDeviceName, stepGetScratchCabinets, stepEffectsPool }, 4, noOptionalSteps, normal },
        { "Query device name", DeviceEvent::queryDeviceNameBegin, DeviceEvent::queryDeviceNameEnd, { stepQueryDeviceName }, 1, noOptionalSteps, normal },
        { "Library Load", DeviceEvent::libraryLoadBegin, DeviceEvent::libraryLoadEnd, { stepBlockLibRead }, 1, noOptionalSteps, normal },
        { "Library Query", DeviceEvent::libraryQueryBlockBegin, DeviceEvent::libraryQueryBlockEnd, { stepBlockCopyToBlocklib }, 1, noOptionalSteps, normal },
        { "Library Query", DeviceEvent::libraryQueryPresetBegin, DeviceEvent::libraryQueryPresetEnd, { stepBlockCopyToBlocklib }, 1, noOptionalSteps, normal },
        { "Query All Param Definitions", DeviceEvent::queryAllParamDefinitionsBegin, DeviceEvent::queryAllParamDefinitionsEnd,
          { stepGetParamInfoAll, stepGetUserCabinets, stepGetPatchNames, stepClearEditorRefresh }, 4, noOptionalSteps, normal },
        { "Query Param Definition", DeviceEvent::queryParamDefinitionBegin, DeviceEvent::queryParamDefinitionEnd, { stepGetParamInfo }, 1, noOptionalSteps, silent },
        { "Refresh Preset Names", DeviceEvent::refreshPresetNamesBegin, DeviceEvent::refreshPresetNamesEnd, { stepGetPatchNames }, 1, noOptionalSteps, normal },
        { "Refresh Cabinet Names", DeviceEvent::refreshCabinetNamesBegin, DeviceEvent::refreshCabinetNamesEnd, { stepGetUserCabinets }, 1, noOptionalSteps, normal },
        { "Save Preset", DeviceEvent::savePresetBegin, DeviceEvent::savePresetEnd, { stepPatchSave }, 1, noOptionalSteps, normal },
        { "Change Preset", DeviceEvent::changePresetBegin, DeviceEvent::changePresetEnd, { stepPatchChange }, 1, noOptionalSteps, normal },
        { "Revert Preset", DeviceEvent::revertPresetBegin, DeviceEvent::revertPresetEnd, { stepPatchRevert }, 1, noOptionalSteps, normal },
        { "Clear Preset", DeviceEvent::clearPresetBegin, DeviceEvent::clearPresetEnd, { stepPatchClear }, 1, noOptionalSteps, normal },
        { "Set Preset Name", DeviceEvent::setPresetNameBegin, DeviceEvent::setPresetNameEnd, { stepPatchName }, 1, noOptionalSteps, normal },
        { "Change Scene", DeviceEvent::changeSceneBegin, DeviceEvent::changeSceneEnd, { stepSceneChange }, 1, noOptionalSteps, normal },
        { "Set Scene Name", DeviceEvent::setSceneNameBegin, DeviceEvent::setSceneNameEnd, { stepSceneName }, 1, noOptionalSteps, normal },
        { "Copy Scene", DeviceEvent::copySceneBegin, DeviceEvent::copySceneEnd, { stepSceneCopyTo }, 1, noOptionalSteps, normal },
        { "Swap Scenes", DeviceEvent::swapScenesBegin, DeviceEvent::swapScenesEnd, { stepSceneSwap }, 1, noOptionalSteps, normal },
        { "File Snapshot", DeviceEvent::fileSnapshotBegin, DeviceEvent::fileSnapshotEnd, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "File Export to Sysex", DeviceEvent::fileExportToSysexBegin, DeviceEvent::fileExportToSysexEnd, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "Get Preset Data", DeviceEvent::getPresetDataBegin, DeviceEvent::getPresetDataEnd, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "File Export to Templates", DeviceEvent::fileExportToTemplatesBegin, DeviceEvent::fileExportToTemplatesEnd, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "Import Preset Bundle", DeviceEvent::importPresetBundleBegin, DeviceEvent::importPresetBundleEnd, { stepBundleImport }, 1, noOptionalSteps, normal },
        { "Export Preset Bundle", DeviceEvent::exportPresetBundleBegin, DeviceEvent::exportPresetBundleEnd, { stepBundleExport }, 1, noOptionalSteps, normal },
        { "Paste Preset", DeviceEvent::pastePresetBegin, DeviceEvent::pastePresetEnd, { stepPresetImport, stepMultiMsgTimerCheck }, 2, noOptionalSteps, normal },
        { "Import User Cab", DeviceEvent::importUserCabBegin, DeviceEvent::importUserCabEnd, { stepCabIrImport, stepMultiMsgTimerCheck }, 2, noOptionalSteps, progressAtOnce },
        { "Export User Cab", DeviceEvent::exportUserCabBegin, DeviceEvent::exportUserCabEnd, { stepCabDump }, 1, noOptionalSteps, progressAtOnce },
        { "Delete Block", DeviceEvent::deleteBlockBegin, DeviceEvent::deleteBlockEnd,
          { stepLoopStart, stepGridSetPosition, stepEffectDelete, stepEffectDeleteRepeat, stepLoopEnd }, 5, noOptionalSteps, normal },
        { "Insert Block", DeviceEvent::insertBlockBegin, DeviceEvent::insertBlockEnd,
          { stepLoopStart, stepGridSetPosition, stepEffectInsert, stepEffectInsertRepeat, stepLoopEnd }, 5, noOptionalSteps, normal },
        { "Bypass Block", DeviceEvent::bypassBlockBegin, DeviceEvent::bypassBlockEnd, { stepEffectBypass }, 1, noOptionalSteps, silent },
        { "Bypass all blocks in current scene", DeviceEvent::bypassBlockBegin, DeviceEvent::bypassBlockEnd, { stepEffectBypassAll }, 1, noOptionalSteps, normal },
        { "Set bypass in all scenes", DeviceEvent::bypassBlockBegin, DeviceEvent::bypassBlockEnd, { stepEffectBypassAllScenes }, 1, noOptionalSteps, normal },
        { "Set Channel", DeviceEvent::setChannelBegin, DeviceEvent::setChannelEnd, { stepEffectSetChannel }, 1, noOptionalSteps, normal },
        { "Set Channel in all scenes", DeviceEvent::setChannelBegin, DeviceEvent::setChannelEnd, { stepEffectSetChannelAllScenes }, 1, noOptionalSteps, normal },
        { "Copy Channel", DeviceEvent::copyChannelBegin, DeviceEvent::copyChannelEnd, { stepEffectChannelCopyTo }, 1, noOptionalSteps, normal },
        { "Move Block", DeviceEvent::moveBlockBegin, DeviceEvent::moveBlockEnd, { stepGridSetPosition, stepLoopStart, stepEffectMove, stepLoopEnd }, 4, noOptionalSteps, normal },
        { "Swap Blocks", DeviceEvent::moveBlockBegin, DeviceEvent::moveBlockEnd, { stepEffectSwap }, 1, noOptionalSteps, normal },
        { "Reset Block", DeviceEvent::resetBlockBegin, DeviceEvent::resetBlockEnd, { stepEffectReset }, 1, noOptionalSteps, silent },
        { "Block Connect", DeviceEvent::blockConnectBegin, DeviceEvent::blockConnectEnd, { stepBlockConnect }, 1, noOptionalSteps, normal },
        { "Set Tempo", DeviceEvent::setTempoBegin, DeviceEvent::setTempoEnd, { stepSetTempo }, 1, noOptionalSteps, normal },
        { "Block Copy", DeviceEvent::blockCopyBegin, DeviceEvent::blockCopyEnd, { stepBlockCopyToClipboard }, 1, noOptionalSteps, normal },
        { "Block Paste", DeviceEvent::blockPasteBegin, DeviceEvent::blockPasteEnd, { stepBlockPasteFromClipboard }, 1, noOptionalSteps, normal },
        { "Channel Copy", DeviceEvent::channelCopyBegin, DeviceEvent::channelCopyEnd, { stepChannelCopyToClipboard }, 1, noOptionalSteps, normal },
        { "Channel Paste", DeviceEvent::channelPasteBegin, DeviceEvent::channelPasteEnd, { stepChannelPasteFromClipboard }, 1, noOptionalSteps, normal },
        { "Channel Copy to All", DeviceEvent::channelCopyToAllBegin, DeviceEvent::channelCopyToAllEnd, { stepChannelCopyToAll }, 1, noOptionalSteps, normal },
        { "Clear Layout", DeviceEvent::clearLayoutBegin, DeviceEvent::clearLayoutEnd, { stepPxClearLayout }, 1, noOptionalSteps, normal },
        { "Copy Layout", DeviceEvent::copyLayoutBegin, DeviceEvent::copyLayoutEnd, { stepPxCopyLayout }, 1, noOptionalSteps, normal },
        { "Paste Layout", DeviceEvent::pasteLayoutBegin, DeviceEvent::pasteLayoutEnd, { stepPxPasteLayout }, 1, noOptionalSteps, normal },
        { "Clear Switch", DeviceEvent::clearLayoutSwitchBegin, DeviceEvent::clearLayoutSwitchEnd, { stepPxClearSwitch }, 1, noOptionalSteps, normal },
        { "Copy Layout Switch", DeviceEvent::copyLayoutSwitchBegin, DeviceEvent::copyLayoutSwitchEnd, { stepPxCopySwitch }, 1, noOptionalSteps, normal },
        { "Paste Switch", DeviceEvent::pasteLayoutSwitchBegin, DeviceEvent::pasteLayoutSwitchEnd, { stepPxPasteSwitch }, 1, noOptionalSteps, normal },
        { "Swap Switch", DeviceEvent::swapLayoutSwitchBegin, DeviceEvent::swapLayoutSwitchEnd, { stepPxSwapSwitch }, 1, noOptionalSteps, normal },
        { "Clear Switch", DeviceEvent::clearPresetSwitchBegin, DeviceEvent::clearPresetSwitchEnd, { stepPpClearSwitch }, 1, noOptionalSteps, normal },
        { "Copy Per-Preset Switch", DeviceEvent::copyPresetSwitchBegin, DeviceEvent::copyPresetSwitchEnd, { stepPpCopySwitch }, 1, noOptionalSteps, normal },
        { "Paste Switch", DeviceEvent::pastePresetSwitchBegin, DeviceEvent::pastePresetSwitchEnd, { stepPpPasteSwitch }, 1, noOptionalSteps, normal },
        { "Unlink All Global Blocks", DeviceEvent::unlinkAllGlobalBlocksBegin, DeviceEvent::unlinkAllGlobalBlocksEnd, { stepGlobalBlockUnlinkAll }, 1, noOptionalSteps, normal },
        { "Batch set a block's parameter", DeviceEvent::batchSetParameterBegin, DeviceEvent::batchSetParameterEnd, { stepPatchBatchSet }, 1, noOptionalSteps, normal },
        { "Listing preset and scene names", DeviceEvent::listPresetAndSceneNamesBegin, DeviceEvent::listPresetAndSceneNamesEnd, { stepPatchSceneNames }, 1, noOptionalSteps, normal },
    } };

    // The length follows from the step codes: 0 to 71 are 72 values, less the three unused ones
    // (33, 39, 69) and the two without a name (4 and 24) gives 67, and the end entry makes 68.
    // Naming another step means raising the length here and in the header's declaration, and
    // keeping the end entry last. The rows happen to ascend by code, but the search does not
    // depend on it.
    constexpr std::array<StepName, 68> stepNames = { {
        { stepBeginCommunications, "begin communications" },
        { stepCompleteCommunications, "complete communications" },
        { stepLoopStart, "loop_start" },
        { stepLoopEnd, "loop_end" },
        { stepQueryDeviceModel, "query_device_model" },
        { stepQueryDeviceVersion, "query_device_version" },
        { stepQueryDeviceName, "query_device_name" },
        { stepQuerySysInfo, "query_sys_info" },
        { stepBlockLibRead, "block_lib_read" },
        { stepGetParamInfoAll, "get_param_info_all" },
        { stepGetParamInfo, "get_param_info" },
        { stepGetPatchNames, "get_patch_names" },
        { stepGetUserCabinets, "get_user_cabinets" },
        { stepGetScratchCabinets, "get_scratch_cabinets" },
        { stepEffectsPool, "effects_pool" },
        { stepPatchSave, "patch_save" },
        { stepPatchChange, "patch_change" },
        { stepPatchRevert, "patch_revert" },
        { stepPatchClear, "patch_clear" },
        { stepPatchName, "patch_name" },
        { stepSceneChange, "scene_change" },
        { stepSceneName, "scene_name" },
        { stepSceneCopyTo, "scene_copy_to" },
        { stepPatchDump, "patch_dump" },
        { stepCabDump, "cab_dump" },
        { stepBundleImport, "bundle_import" },
        { stepBundleExport, "bundle_export" },
        { stepPatchBatchSet, "patch_batch_set" },
        { stepPatchSceneNames, "patch_scene_names" },
        { stepPresetImport, "preset_import" },
        { stepCabIrImport, "cabir_import" },
        { stepMultiMsgTimerCheck, "multimsg_timer_check" },
        { stepSetTempo, "set_tempo" },
        { stepGridSetPosition, "grid_set_position" },
        { stepEffectDelete, "effect_delete" },
        { stepEffectDeleteRepeat, "effect_delete_repeat" },
        { stepEffectInsert, "effect_insert" },
        { stepEffectInsertRepeat, "effect_insert_repeat" },
        { stepEffectBypass, "effect_bypass" },
        { stepEffectBypassAllScenes, "effect_bypass_all_scenes" },
        { stepEffectBypassAll, "effect_bypass_all" },
        { stepEffectSetChannel, "effect_set_channel" },
        { stepEffectSetChannelAllScenes, "effect_set_channel_all_scenes" },
        { stepEffectChannelCopyTo, "effect_channel_copy_to" },
        { stepEffectReset, "effect_reset" },
        { stepEffectMove, "effect_move" },
        { stepEffectSwap, "effect_swap" },
        { stepBlockConnect, "block_connect" },
        { stepBlockCopyToBlocklib, "block_copy_to_blocklib" },
        { stepBlockCopyToClipboard, "block_copy_to_clipboard" },
        { stepBlockPasteFromClipboard, "block_paste_from_clipboard" },
        { stepChannelCopyToClipboard, "channel_copy_to_clipboard" },
        { stepChannelPasteFromClipboard, "channel_paste_from_clipboard" },
        { stepChannelCopyToAll, "channel_copy_to_all" },
        { stepPxClearLayout, "px_clear_layout" },
        { stepPxCopyLayout, "px_copy_layout" },
        { stepPxPasteLayout, "px_paste_layout" },
        { stepPxClearSwitch, "px_clear_switch" },
        { stepPxCopySwitch, "px_copy_switch" },
        { stepPxPasteSwitch, "px_paste_switch" },
        { stepPxSwapSwitch, "px_swap_switch" },
        { stepPpClearSwitch, "pp_clear_switch" },
        { stepPpCopySwitch, "pp_copy_switch" },
        { stepPpPasteSwitch, "pp_paste_switch" },
        { stepGlobalBlockUnlinkAll, "global_block_unlink_all" },
        { stepQueryEditorRefresh, "query_editor_refresh" },
        { stepClearEditorRefresh, "clear_editor_refresh" },
        { stepNameTableEnd, "" },
    } };
    // clang-format on

    namespace
    {
        // Runs in the compiler, through the static assertion below. That works because the table
        // is defined constexpr above this point; the header's extern const declaration alone would
        // not make its values usable in a constant expression.
        constexpr bool innerStepsAreWellFormed()
        {
            // Rows are checked one by one for their own shape only. That a row stands at the
            // position of its OperationId is not something this loop looks at, so the table's
            // order has to follow the enum by hand.
            for (const auto& operation : operations)
            {
                // This also catches a table with too few rows: std::array fills the missing ones
                // with zeros, and a count of 0 is refused here. It has to come before the mask
                // test, which shifts by this count and so relies on it being small and not
                // negative.
                if (operation.numInnerSteps < 1 || operation.numInnerSteps > maxInnerSteps)
                    return false;

                // Goes through all six places, not just the used ones, so that a count that is too
                // low is noticed as well. "Paste Preset" lists codes 31 and 34 with a count of 2:
                // places 0 and 1 must hold real steps and places 2 to 5 must be 0. With a count of
                // 1, the 34 in place 1 would fail the check.
                for (int i = 0; i < maxInnerSteps; ++i)
                {
                    // Zero is both the filler of unused places and the code of
                    // stepBeginCommunications, so the value alone does not tell which is meant.
                    // The count decides: within it a code must lie between 2 and 71, beyond it
                    // only 0 is accepted.
                    const auto code = operation.innerSteps[(size_t)i];
                    const bool inUse = i < operation.numInnerSteps;

                    // The begin and complete steps are added around the inner ones, never listed here.
                    if (inUse ? (code <= stepCompleteCommunications || code >= firstUnusedStepCode) : code != 0)
                        return false;
                }

                // Shifting out one bit per listed step leaves only bits that point past the last
                // step, and there must be none. The first row has the mask 2 and four steps, and 2
                // >> 4 is 0, which passes; a mask of 1u << 4 with the same four steps would leave
                // 1 and fail.
                if ((operation.optionalMask >> operation.numInnerSteps) != 0)
                    return false;
            }

            return true;
        }

        // findStepName returns the first match, so a second entry with the same code could never
        // be reached and its text would silently go unused. Refusing duplicates also means that
        // the order of the entries cannot change a lookup's result.
        constexpr bool stepNamesAreUnique()
        {
            // Compares each pair once by starting j after i. For 68 entries that is 68 x 67 / 2 =
            // 2278 comparisons, all made while compiling. The end entry takes part too, so a
            // second end marker in the middle of the table, which would hide the names after it,
            // is refused.
            for (size_t i = 0; i < stepNames.size(); ++i)
                for (size_t j = i + 1; j < stepNames.size(); ++j)
                    if (stepNames[i].code == stepNames[j].code)
                        return false;

            return true;
        }

        // The 6 in this text is written out by hand, while the check itself uses maxInnerSteps; if
        // that constant changes, the message has to be changed with it.
        static_assert (innerStepsAreWellFormed(), "every operation lists 1 to 6 inner steps, none of them 0, 1 or unused");
        static_assert (stepNamesAreUnique(), "a step code has at most one name");
        // Besides guarding the marker that stops the search, this notices a list shorter than its
        // declared length: the places left over would be filled with code 0, and the last entry
        // would no longer be the end entry.
        static_assert (stepNames.back().code == stepNameTableEnd, "the step-name table ends with its end entry");
    } // namespace

    // The returned reference points into the constant table, so it stays valid for the life of the
    // program and the caller must not free it or keep a lock for it. Use the id rather than the
    // name to tell operations apart, since several rows share a name.
    const OperationDefinition& getDefinition (OperationId id) noexcept
    {
        const auto index = (int)id;
        // Reports a bad id in debug builds only; in a release build jassert does not stop
        // anything, and the clamp in the next statement takes over.
        jassert (juce::isPositiveAndBelow (index, numOperations)); // an OperationId always names one of the 59
        // The clamp keeps the index inside the table whatever integer was cast to OperationId: -1
        // gives row 0 and 59 gives row 58. The caller then gets a valid row, though not one that
        // belongs to its id.
        return operations[(size_t)juce::jlimit (0, numOperations - 1, index)];
    }

    // The result is a string literal or nullptr, so callers have nothing to release but must test
    // the pointer before using it. Codes 4 and 24 are in use and still give nullptr.
    const char* findStepName (uint32_t code) noexcept
    {
        for (const auto& entry : stepNames)
        {
            // Tested before the comparison, so that asking for 0xFFFFFFFF itself ends here with
            // nullptr instead of matching the end entry and returning its empty text.
            if (entry.code == stepNameTableEnd)
                break;

            if (entry.code == code)
                return entry.text;
        }

        return nullptr;
    }

    juce::String describeStep (uint32_t code)
    {
        // Only the pointer is tested, not the length of the text. This is enough because the one
        // empty text in the table belongs to the end entry, which findStepName does not return.
        if (auto* text = findStepName (code))
            return text;

        // The cast shows the code as a signed number: 24 gives "24 <no user-readable text>", and
        // 0xFFFFFFFF is shown as -1. The caller therefore gets a non-empty text for any code.
        return juce::String ((int)code) + " <no user-readable text>";
    }
} // namespace DeviceOperationTable
