#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The main content as its pages see it: the component that holds every page, panel and dialog
    of the main window in a fixed set of slots, and shows the message bubble. A page finds it as
    its parent component (findParentComponentOfClass<PageHost>) to reach a sibling page or to say
    something in the bubble. The main content implements it.

    Message thread only.
*/
class PageHost
{
public:
    /** The page slots in their order of declaration (their deletion runs the other way). */
    enum PageSlot
    {
        controlBar,
        blockGrid,
        blockEditor,
        picker,
        preferences,
        tuner,
        modifierDialog,
        pausedOverlay,
        sequencer,
        folderBrowser,
        managerDialog,
        blockLibrarySaveDialog,
        quickBuild,
        deviceChooser,
        ampInfoPopup,
        exchangeWindow,
        switchEditor,
        footDevicesDialog,
        footConfigDialog,
        switchMidiDialog,
        layoutLinksDialog,
        perPresetSwitchEditor,
        performControls,
        sceneManager,
        levelingWindow,
        bundleExportDialog,
        bundleImportDialog,
        setlistDialog,
        numPageSlots
    };

    virtual ~PageHost() = default;

    /** The page in a slot, or nullptr. The two windows of their own are juce::DocumentWindows. */
    virtual juce::Component* getPage (PageSlot slot) const noexcept = 0;

    /**
        Shows a message in the bubble at the top centre of the content for durationMs milliseconds
        (below 0: the skin's display time; 0: until the next mouse click); a newer message replaces it.
    */
    virtual void showBubbleMessage (const juce::String& text, int durationMs) = 0;

    /** Takes the bubble down at once while it shows this text (a notice whose moment has passed); another message stays. */
    virtual void hideBubbleMessage (const juce::String& text) { juce::ignoreUnused (text); }
};
