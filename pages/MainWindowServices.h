#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

/**
    What the pages of the main content ask of the main window: the block editor that shows the
    selected block, whether one of the main content's pop-up panels covers the pages, and the
    window's own change messages with the flag that says its ports were reopened or its pause
    state changed.

    The main window implements it and outlives every page; tests give the pages a recording one.
    Message thread only.
*/
class MainWindowServices
{
public:
    virtual ~MainWindowServices() = default;

    /** Shows a block (0: none) in the block editor page; with refresh the editor reads it again. */
    virtual void showBlockInEditor (uint16_t blockId, bool refresh) = 0;

    /** Whether any of the main content's sixteen pop-up panels is visible (the picker, preferences, ...). */
    virtual bool isAnyPopupPanelVisible() const = 0;

    /**
        Whether one of the panels that stand over the pages without being pop-up panels (the quick
        build panel, the foot-controller switch editor, the scene manager) is visible. None by default.
    */
    virtual bool isCoveringPanelVisible() const { return false; }

    /** 1 after the heartbeat reopened the ports or changed the pause state; read under the window's lock. */
    virtual uint8_t getPortsChangedFlag() const = 0;

    /** The broadcaster of the window's change messages; pages listen to it. */
    virtual juce::ChangeBroadcaster& getWindowBroadcaster() = 0;

    /**
        Appends a pending window action (1: queue "Query All Param Definitions") unless the same code
        already waits. Nothing by default, for windows without the action queue.
    */
    virtual void queueWindowAction (uint32_t code) { juce::ignoreUnused (code); }

    /** The block the block editor page shows (0: none); the control bar lights its page button from it. */
    virtual uint16_t getBlockShownInEditor() const { return 0; }
};
