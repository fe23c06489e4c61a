#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/*
    The device operations as data: the step codes that operations are made of, the names those
    steps show in the communication time-out alert, and the definition of each of the device
    manager's 59 operations. Constant tables; any thread may read them.
*/

/** The step codes of device operations. Codes 33, 39 and 69 are not used. */
enum StepCode : uint32_t
{
    stepBeginCommunications = 0,
    stepCompleteCommunications = 1,
    stepLoopStart = 2,
    stepLoopEnd = 3,
    stepTakeDeviceLock = 4, // has no name
    stepQueryDeviceModel = 5,
    stepQueryDeviceVersion = 6,
    stepQueryDeviceName = 7,
    stepQuerySysInfo = 8,
    stepBlockLibRead = 9,
    stepGetParamInfoAll = 10,
    stepGetParamInfo = 11,
    stepGetPatchNames = 12,
    stepGetUserCabinets = 13,
    stepGetScratchCabinets = 14,
    stepEffectsPool = 15,
    stepPatchSave = 16,
    stepPatchChange = 17,
    stepPatchRevert = 18,
    stepPatchClear = 19,
    stepPatchName = 20,
    stepSceneChange = 21,
    stepSceneName = 22,
    stepSceneCopyTo = 23,
    stepSceneSwap = 24, // has no name
    stepPatchDump = 25,
    stepCabDump = 26,
    stepBundleImport = 27,
    stepBundleExport = 28,
    stepPatchBatchSet = 29,
    stepPatchSceneNames = 30,
    stepPresetImport = 31,
    stepCabIrImport = 32,
    stepMultiMsgTimerCheck = 34,
    stepSetTempo = 35,
    stepGridSetPosition = 36,
    stepEffectDelete = 37,
    stepEffectDeleteRepeat = 38,
    stepEffectInsert = 40,
    stepEffectInsertRepeat = 41,
    stepEffectBypass = 42,
    stepEffectBypassAllScenes = 43,
    stepEffectBypassAll = 44,
    stepEffectSetChannel = 45,
    stepEffectSetChannelAllScenes = 46,
    stepEffectChannelCopyTo = 47,
    stepEffectReset = 48,
    stepEffectMove = 49,
    stepEffectSwap = 50,
    stepBlockConnect = 51,
    stepBlockCopyToBlocklib = 52,
    stepBlockCopyToClipboard = 53,
    stepBlockPasteFromClipboard = 54,
    stepChannelCopyToClipboard = 55,
    stepChannelPasteFromClipboard = 56,
    stepChannelCopyToAll = 57,
    stepPxClearLayout = 58,
    stepPxCopyLayout = 59,
    stepPxPasteLayout = 60,
    stepPxClearSwitch = 61,
    stepPxCopySwitch = 62,
    stepPxPasteSwitch = 63,
    stepPxSwapSwitch = 64,
    stepPpClearSwitch = 65,
    stepPpCopySwitch = 66,
    stepPpPasteSwitch = 67,
    stepGlobalBlockUnlinkAll = 68,
    stepQueryEditorRefresh = 70,
    stepClearEditorRefresh = 71,

    /** Codes from here on do nothing. */
    firstUnusedStepCode = 72
};

/**
    The device manager's operations, by their index in member order. Operations that share a
    display name ("Library Query", "Clear Switch", "Paste Switch") are told apart by this id.
*/
enum class OperationId : int
{
    queryDeviceVersion = 0,
    initialization,
    queryDeviceName,
    libraryLoad,
    libraryQueryBlock,
    libraryQueryPreset,
    queryAllParamDefinitions,
    queryParamDefinition,
    refreshPresetNames,
    refreshCabinetNames,
    savePreset,
    changePreset, // 11
    revertPreset,
    clearPreset,
    setPresetName,
    changeScene,
    setSceneName,
    copyScene,
    swapScenes,
    fileSnapshot,
    fileExportToSysex,
    getPresetData,
    fileExportToTemplates,
    importPresetBundle,
    exportPresetBundle,
    pastePreset,
    importUserCab,
    exportUserCab,
    deleteBlock,
    insertBlock,
    bypassBlock,
    bypassAllBlocks,
    setBypassInAllScenes,
    setChannel,
    setChannelInAllScenes,
    copyChannel,
    moveBlock,
    swapBlocks,
    resetBlock,
    blockConnect,
    setTempo,
    blockCopy,
    blockPaste,
    channelCopy,
    channelPaste,
    channelCopyToAll,
    clearLayout,
    copyLayout,
    pasteLayout,
    clearLayoutSwitch,
    copyLayoutSwitch,
    pasteLayoutSwitch,
    swapLayoutSwitch,
    clearPresetSwitch,
    copyPresetSwitch,
    pastePresetSwitch,
    unlinkAllGlobalBlocks,
    batchSetParameter,
    listPresetAndSceneNames // 58
};

namespace DeviceOperationTable
{
    constexpr int numOperations = 59;

    /** The most steps an operation has between "begin communications" and "complete communications". */
    constexpr int maxInnerSteps = 6;

    /** The default delay before an operation's progress display appears. */
    constexpr uint32_t defaultProgressDelayMs = 125;

    /** How an operation shows itself while it runs. */
    enum Display : uint8_t
    {
        /** Progress display after the default delay, and the wait cursor. */
        normal,
        /** Neither progress display nor wait cursor: quick edits the user makes again and again. */
        silent,
        /** Progress display at once, and the wait cursor. */
        progressAtOnce
    };

    /**
        One operation: its display name, its begin and end event codes, the steps that stand between
        "begin communications" and "complete communications" (the first numInnerSteps entries of
        innerSteps; the rest is 0), which of those are optional (bit i: inner step i), and its display.
    */
    struct OperationDefinition
    {
        const char* name;
        uint32_t beginEvent;
        uint32_t endEvent;
        std::array<uint32_t, maxInnerSteps> innerSteps;
        int numInnerSteps;
        uint32_t optionalMask;
        Display display;
    };

    /** Every operation, in member order (index = OperationId). */
    extern const std::array<OperationDefinition, numOperations> operations;

    /** The definition of one operation. */
    const OperationDefinition& getDefinition (OperationId id) noexcept;

    /** One entry of the step-name table; the code stepNameTableEnd with an empty text ends it. */
    struct StepName
    {
        uint32_t code;
        const char* text;
    };

    constexpr uint32_t stepNameTableEnd = 0xFFFFFFFFu; // -1

    /** The name of every named step code (every code in use but 4 and 24): 67 entries and the end entry. */
    extern const std::array<StepName, 68> stepNames;

    /** The name of a step code, searched linearly; nullptr for a code without a name. */
    const char* findStepName (uint32_t code) noexcept;

    /**
        The text the time-out alert shows for a step: its name, or the code followed by
        " <no user-readable text>" when it has none (e.g. "4 <no user-readable text>").
    */
    juce::String describeStep (uint32_t code);
} // namespace DeviceOperationTable
