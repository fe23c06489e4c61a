#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/**
    Everything the command target decides a command's enabled and ticked state from, gathered at
    once from the device manager, the communication engine, the settings and the pages
    (CorvaCommandTarget::gatherState), so that the decision itself (CorvaCommandTarget::describe)
    reads nothing else.

    A plain value; message thread.
*/
struct CommandState
{
    bool ready = true;                  ///< no device operation that blocks commands is running
    bool paused = false;                ///< communication is paused
    bool portsOpen = false;             ///< the engine reports its ports open

    bool floatingPanelVisible = false;
    bool managerWindowVisible = false;
    bool performancePanelVisible = false;
    bool sequencerVisible = false;

    bool controllersShown = false;      ///< the block editor shows block 2
    uint16_t editorBlockId = 0;         ///< the block the block editor shows
    bool cellSelected = false;
    int selectedRow = 0, selectedColumn = 0;
    bool connectionAtSelection = false;

    /** The target block: the selected cell's block, else the Controllers block when the editor shows it. */
    uint32_t blockId = 0;
    uint32_t blockType = 0;
    uint32_t channel = 0;               ///< 0 = A ... 5 = F
    uint32_t channelCount = 0;
    bool blockCommandsApply = false;    ///< block commands apply to the block on the connected model
    std::array<juce::String, 4> channelNames; ///< the editor's names of the block's channels A-D

    bool blockListKnown = false;        ///< the device manager holds the current preset's block list
    int currentScene = 0;
    std::array<juce::String, 8> sceneNames;

    uint32_t blockClipboardType = 0;    ///< the effect type in the block clipboard; 0 empty
    uint32_t channelClipboardType = 0;  ///< the effect type in the channel clipboard; 0 empty

    bool librarySelection = false;
    int snapshotCount = 0;

    int browserEntryCount = 0;
    int browserSelectedCount = 0;
    bool favouritesOnly = false;
    bool autoAudition = false;
    int auditionScratchpad = 0;

    int irProcessingMode = 0;
    int irOutputFormat = 0;
    int wavImportFormat = 0;

    bool canUndo = false, canRedo = false;
    bool editorShowsAmp = false;        ///< the block the editor shows has layout type 10

    bool isShunt() const noexcept { return (blockId & 0xFFC0u) == 1024u; }
};
