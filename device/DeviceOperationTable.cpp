#include "device/DeviceOperationTable.h"

namespace DeviceOperationTable
{
    namespace
    {
        constexpr uint32_t noOptionalSteps = 0;
    }

    // clang-format off
    constexpr std::array<OperationDefinition, numOperations> operations = { {
        // Only what must be known before the unit's preset is shown: the rest of what the editor asks
        // at the start is read by "Initialization", behind the grid and the control bar.
        { "Query device version", 3, 4,
          { stepTakeDeviceLock, stepQueryDeviceModel, stepQueryDeviceVersion, stepQueryEditorRefresh }, 4,
          1u << 1, normal }, // only the probe may fail: older units do not answer it
        { "Initialization", 7, 8, { stepQuerySysInfo, stepQueryDeviceName, stepGetScratchCabinets, stepEffectsPool }, 4, noOptionalSteps, normal },
        { "Query device name", 5, 6, { stepQueryDeviceName }, 1, noOptionalSteps, normal },
        { "Library Load", 9, 10, { stepBlockLibRead }, 1, noOptionalSteps, normal },
        { "Library Query", 11, 12, { stepBlockCopyToBlocklib }, 1, noOptionalSteps, normal },
        { "Library Query", 13, 14, { stepBlockCopyToBlocklib }, 1, noOptionalSteps, normal },
        { "Query All Param Definitions", 15, 16,
          { stepGetParamInfoAll, stepGetUserCabinets, stepGetPatchNames, stepClearEditorRefresh }, 4, noOptionalSteps, normal },
        { "Query Param Definition", 17, 18, { stepGetParamInfo }, 1, noOptionalSteps, silent },
        { "Refresh Preset Names", 19, 20, { stepGetPatchNames }, 1, noOptionalSteps, normal },
        { "Refresh Cabinet Names", 21, 22, { stepGetUserCabinets }, 1, noOptionalSteps, normal },
        { "Save Preset", 31, 32, { stepPatchSave }, 1, noOptionalSteps, normal },
        { "Change Preset", 23, 24, { stepPatchChange }, 1, noOptionalSteps, normal },
        { "Revert Preset", 25, 26, { stepPatchRevert }, 1, noOptionalSteps, normal },
        { "Clear Preset", 27, 28, { stepPatchClear }, 1, noOptionalSteps, normal },
        { "Set Preset Name", 29, 30, { stepPatchName }, 1, noOptionalSteps, normal },
        { "Change Scene", 47, 48, { stepSceneChange }, 1, noOptionalSteps, normal },
        { "Set Scene Name", 49, 50, { stepSceneName }, 1, noOptionalSteps, normal },
        { "Copy Scene", 51, 52, { stepSceneCopyTo }, 1, noOptionalSteps, normal },
        { "Swap Scenes", 53, 54, { stepSceneSwap }, 1, noOptionalSteps, normal },
        { "File Snapshot", 33, 34, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "File Export to Sysex", 35, 36, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "Get Preset Data", 37, 38, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "File Export to Templates", 39, 40, { stepPatchDump }, 1, noOptionalSteps, normal },
        { "Import Preset Bundle", 43, 44, { stepBundleImport }, 1, noOptionalSteps, normal },
        { "Export Preset Bundle", 45, 46, { stepBundleExport }, 1, noOptionalSteps, normal },
        { "Paste Preset", 41, 42, { stepPresetImport, stepMultiMsgTimerCheck }, 2, noOptionalSteps, normal },
        { "Import User Cab", 79, 80, { stepCabIrImport, stepMultiMsgTimerCheck }, 2, noOptionalSteps, progressAtOnce },
        { "Export User Cab", 81, 82, { stepCabDump }, 1, noOptionalSteps, progressAtOnce },
        { "Delete Block", 57, 58,
          { stepLoopStart, stepGridSetPosition, stepEffectDelete, stepEffectDeleteRepeat, stepLoopEnd }, 5, noOptionalSteps, normal },
        { "Insert Block", 59, 60,
          { stepLoopStart, stepGridSetPosition, stepEffectInsert, stepEffectInsertRepeat, stepLoopEnd }, 5, noOptionalSteps, normal },
        { "Bypass Block", 61, 62, { stepEffectBypass }, 1, noOptionalSteps, silent },
        { "Bypass all blocks in current scene", 61, 62, { stepEffectBypassAll }, 1, noOptionalSteps, normal },
        { "Set bypass in all scenes", 61, 62, { stepEffectBypassAllScenes }, 1, noOptionalSteps, normal },
        { "Set Channel", 63, 64, { stepEffectSetChannel }, 1, noOptionalSteps, normal },
        { "Set Channel in all scenes", 63, 64, { stepEffectSetChannelAllScenes }, 1, noOptionalSteps, normal },
        { "Copy Channel", 65, 66, { stepEffectChannelCopyTo }, 1, noOptionalSteps, normal },
        { "Move Block", 69, 70, { stepGridSetPosition, stepLoopStart, stepEffectMove, stepLoopEnd }, 4, noOptionalSteps, normal },
        { "Swap Blocks", 69, 70, { stepEffectSwap }, 1, noOptionalSteps, normal },
        { "Reset Block", 71, 72, { stepEffectReset }, 1, noOptionalSteps, silent },
        { "Block Connect", 73, 74, { stepBlockConnect }, 1, noOptionalSteps, normal },
        { "Set Tempo", 55, 56, { stepSetTempo }, 1, noOptionalSteps, normal },
        { "Block Copy", 75, 76, { stepBlockCopyToClipboard }, 1, noOptionalSteps, normal },
        { "Block Paste", 77, 78, { stepBlockPasteFromClipboard }, 1, noOptionalSteps, normal },
        { "Channel Copy", 83, 84, { stepChannelCopyToClipboard }, 1, noOptionalSteps, normal },
        { "Channel Paste", 85, 86, { stepChannelPasteFromClipboard }, 1, noOptionalSteps, normal },
        { "Channel Copy to All", 87, 88, { stepChannelCopyToAll }, 1, noOptionalSteps, normal },
        { "Clear Layout", 89, 90, { stepPxClearLayout }, 1, noOptionalSteps, normal },
        { "Copy Layout", 91, 92, { stepPxCopyLayout }, 1, noOptionalSteps, normal },
        { "Paste Layout", 93, 94, { stepPxPasteLayout }, 1, noOptionalSteps, normal },
        { "Clear Switch", 95, 96, { stepPxClearSwitch }, 1, noOptionalSteps, normal },
        { "Copy Layout Switch", 97, 98, { stepPxCopySwitch }, 1, noOptionalSteps, normal },
        { "Paste Switch", 99, 100, { stepPxPasteSwitch }, 1, noOptionalSteps, normal },
        { "Swap Switch", 101, 102, { stepPxSwapSwitch }, 1, noOptionalSteps, normal },
        { "Clear Switch", 103, 104, { stepPpClearSwitch }, 1, noOptionalSteps, normal },
        { "Copy Per-Preset Switch", 105, 106, { stepPpCopySwitch }, 1, noOptionalSteps, normal },
        { "Paste Switch", 107, 108, { stepPpPasteSwitch }, 1, noOptionalSteps, normal },
        { "Unlink All Global Blocks", 111, 112, { stepGlobalBlockUnlinkAll }, 1, noOptionalSteps, normal },
        { "Batch set a block's parameter", 113, 114, { stepPatchBatchSet }, 1, noOptionalSteps, normal },
        { "Listing preset and scene names", 115, 116, { stepPatchSceneNames }, 1, noOptionalSteps, normal },
    } };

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
        constexpr bool innerStepsAreWellFormed()
        {
            for (const auto& operation : operations)
            {
                if (operation.numInnerSteps < 1 || operation.numInnerSteps > maxInnerSteps)
                    return false;

                for (int i = 0; i < maxInnerSteps; ++i)
                {
                    const auto code = operation.innerSteps[(size_t)i];
                    const bool inUse = i < operation.numInnerSteps;

                    // The begin and complete steps are added around the inner ones, never listed here.
                    if (inUse ? (code <= stepCompleteCommunications || code >= firstUnusedStepCode) : code != 0)
                        return false;
                }

                if ((operation.optionalMask >> operation.numInnerSteps) != 0)
                    return false;
            }

            return true;
        }

        constexpr bool stepNamesAreUnique()
        {
            for (size_t i = 0; i < stepNames.size(); ++i)
                for (size_t j = i + 1; j < stepNames.size(); ++j)
                    if (stepNames[i].code == stepNames[j].code)
                        return false;

            return true;
        }

        static_assert (innerStepsAreWellFormed(), "every operation lists 1 to 6 inner steps, none of them 0, 1 or unused");
        static_assert (stepNamesAreUnique(), "a step code has at most one name");
        static_assert (stepNames.back().code == stepNameTableEnd, "the step-name table ends with its end entry");
    } // namespace

    const OperationDefinition& getDefinition (OperationId id) noexcept
    {
        const auto index = (int)id;
        jassert (juce::isPositiveAndBelow (index, numOperations)); // an OperationId always names one of the 59
        return operations[(size_t)juce::jlimit (0, numOperations - 1, index)];
    }

    const char* findStepName (uint32_t code) noexcept
    {
        for (const auto& entry : stepNames)
        {
            if (entry.code == stepNameTableEnd)
                break;

            if (entry.code == code)
                return entry.text;
        }

        return nullptr;
    }

    juce::String describeStep (uint32_t code)
    {
        if (auto* text = findStepName (code))
            return text;

        return juce::String ((int)code) + " <no user-readable text>";
    }
} // namespace DeviceOperationTable
