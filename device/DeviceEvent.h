#pragma once

#include <cstddef>
#include <cstdint>

/**
    The device manager's single event slot: the latest event that operations or the main window
    posted, not yet handed to the listeners while pending is set. A newer event overwrites one
    that has not been delivered. Guarded by the device manager's event lock.

    Operation events carry first flag 1, with second flag 1 for a begin event, 0 for the end event
    of an operation that did its work and failedEnd for one that failed, was aborted or dropped;
    their codes are those of the operation table (3 to 116).
*/
struct DeviceEvent
{
    /**
        The event codes. Each operation of the operation table posts its own begin and end code,
        named after it, except where operations share a pair (noted below); 67, 68, 109 and 110
        belong to no operation. Plain integers: they travel as the slot's 32-bit code.
    */
    enum Code : uint32_t
    {
        /** Posted by the main window after the time-out alert of a failed operation, and for a cancelled one; flags 0 and 0. */
        communicationTimeOut = 1,

        /** Posted when another program holds the unit's ports; flags 1 and 0. */
        deviceInUse = 2,

        queryDeviceVersionBegin = 3,
        queryDeviceVersionEnd = 4,
        queryDeviceNameBegin = 5,
        queryDeviceNameEnd = 6,
        initializationBegin = 7,
        initializationEnd = 8,
        libraryLoadBegin = 9,
        libraryLoadEnd = 10,
        libraryQueryBlockBegin = 11,
        libraryQueryBlockEnd = 12,
        libraryQueryPresetBegin = 13,
        libraryQueryPresetEnd = 14,
        queryAllParamDefinitionsBegin = 15,
        queryAllParamDefinitionsEnd = 16,
        queryParamDefinitionBegin = 17,
        queryParamDefinitionEnd = 18,
        refreshPresetNamesBegin = 19,
        refreshPresetNamesEnd = 20,
        refreshCabinetNamesBegin = 21,
        refreshCabinetNamesEnd = 22,
        changePresetBegin = 23,
        changePresetEnd = 24,
        revertPresetBegin = 25,
        revertPresetEnd = 26,
        clearPresetBegin = 27,
        clearPresetEnd = 28,
        setPresetNameBegin = 29,
        setPresetNameEnd = 30,
        savePresetBegin = 31,
        savePresetEnd = 32,
        fileSnapshotBegin = 33,
        fileSnapshotEnd = 34,
        fileExportToSysexBegin = 35,
        fileExportToSysexEnd = 36,
        getPresetDataBegin = 37,
        getPresetDataEnd = 38,
        fileExportToTemplatesBegin = 39,
        fileExportToTemplatesEnd = 40,
        pastePresetBegin = 41,
        pastePresetEnd = 42,
        importPresetBundleBegin = 43,
        importPresetBundleEnd = 44,
        exportPresetBundleBegin = 45,
        exportPresetBundleEnd = 46,
        changeSceneBegin = 47,
        changeSceneEnd = 48,
        setSceneNameBegin = 49,
        setSceneNameEnd = 50,
        copySceneBegin = 51,
        copySceneEnd = 52,
        swapScenesBegin = 53,
        swapScenesEnd = 54,
        setTempoBegin = 55,
        setTempoEnd = 56,
        deleteBlockBegin = 57,
        deleteBlockEnd = 58,
        insertBlockBegin = 59,
        insertBlockEnd = 60,
        bypassBlockBegin = 61, // and of "Bypass all blocks in current scene" and "Set bypass in all scenes"
        bypassBlockEnd = 62,
        setChannelBegin = 63, // and of "Set Channel in all scenes"
        setChannelEnd = 64,
        copyChannelBegin = 65,
        copyChannelEnd = 66,
        moveBlockBegin = 69, // and of "Swap Blocks"
        moveBlockEnd = 70,
        resetBlockBegin = 71,
        resetBlockEnd = 72,
        blockConnectBegin = 73,
        blockConnectEnd = 74,
        blockCopyBegin = 75,
        blockCopyEnd = 76,
        blockPasteBegin = 77,
        blockPasteEnd = 78,
        importUserCabBegin = 79,
        importUserCabEnd = 80,
        exportUserCabBegin = 81,
        exportUserCabEnd = 82,
        channelCopyBegin = 83,
        channelCopyEnd = 84,
        channelPasteBegin = 85,
        channelPasteEnd = 86,
        channelCopyToAllBegin = 87,
        channelCopyToAllEnd = 88,
        clearLayoutBegin = 89,
        clearLayoutEnd = 90,
        copyLayoutBegin = 91,
        copyLayoutEnd = 92,
        pasteLayoutBegin = 93,
        pasteLayoutEnd = 94,
        clearLayoutSwitchBegin = 95,
        clearLayoutSwitchEnd = 96,
        copyLayoutSwitchBegin = 97,
        copyLayoutSwitchEnd = 98,
        pasteLayoutSwitchBegin = 99,
        pasteLayoutSwitchEnd = 100,
        swapLayoutSwitchBegin = 101,
        swapLayoutSwitchEnd = 102,
        clearPresetSwitchBegin = 103,
        clearPresetSwitchEnd = 104,
        copyPresetSwitchBegin = 105,
        copyPresetSwitchEnd = 106,
        pastePresetSwitchBegin = 107,
        pastePresetSwitchEnd = 108,
        unassignedBegin = 109, // no operation posts it; the command target still counts it among those that hold commands back
        unassignedEnd = 110,
        unlinkAllGlobalBlocksBegin = 111,
        unlinkAllGlobalBlocksEnd = 112,
        batchSetParameterBegin = 113,
        batchSetParameterEnd = 114,
        listPresetAndSceneNamesBegin = 115,
        listPresetAndSceneNamesEnd = 116
    };

    /** The second flag of an end event posted for an operation that ended without doing its work. */
    static constexpr uint8_t failedEnd = 2;

    uint8_t pending = 0;
    uint32_t code = 0;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
};

/** Whether a list of event codes (a page's or command's table of begin or end events) holds the code. */
template <size_t N>
constexpr bool isListedEvent (const uint32_t (&codes)[N], uint32_t code) noexcept
{
    for (const auto listed : codes)
        if (listed == code)
            return true;

    return false;
}
