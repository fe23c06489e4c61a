// What the whole program asks of the main content: the message bubble, closing the open panels
// and dialogs, the panel that Undo and Redo act on, and the firmware utility opened later.

#include "app/MainContentComponent.h"

#include "app/MainAppWindow.h"
#include "device/MoxComponentComm.h"
#include "device/UndoManagerClient.h"

namespace
{
    using Slot = MainContentComponent::PageSlot;

    /** Which flag of hidePopups a step waits for. */
    enum class HideCondition
    {
        always,
        withPreferences,
        withDeviceChooser
    };

    struct HideStep
    {
        Slot slot;
        HideCondition condition;
    };

    /** The panels hidePopups closes, in the order it closes them. */
    constexpr HideStep hideSteps[] = {
        { Slot::picker, HideCondition::always },
        { Slot::preferences, HideCondition::withPreferences },
        { Slot::tuner, HideCondition::always },
        { Slot::modifierDialog, HideCondition::always },
        { Slot::sequencer, HideCondition::always },
        { Slot::bundleExportDialog, HideCondition::always },
        { Slot::bundleImportDialog, HideCondition::always },
        { Slot::setlistDialog, HideCondition::always },
        { Slot::managerDialog, HideCondition::always },
        { Slot::folderBrowser, HideCondition::always },
        { Slot::blockLibrarySaveDialog, HideCondition::always },
        { Slot::footDevicesDialog, HideCondition::always },
        { Slot::footConfigDialog, HideCondition::always },
        { Slot::switchMidiDialog, HideCondition::always },
        { Slot::layoutLinksDialog, HideCondition::always },
        { Slot::deviceChooser, HideCondition::withDeviceChooser },
    };

    /** The panels findFocusedPanel looks at, in its order. */
    constexpr Slot undoPanels[] = {
        Slot::blockEditor, Slot::sequencer, Slot::modifierDialog, Slot::footDevicesDialog, Slot::footConfigDialog,
        Slot::switchMidiDialog, Slot::picker, Slot::preferences, Slot::tuner, Slot::managerDialog,
        Slot::folderBrowser, Slot::blockLibrarySaveDialog, Slot::layoutLinksDialog, Slot::bundleExportDialog,
        Slot::bundleImportDialog, Slot::levelingWindow, Slot::setlistDialog,
    };

    /** Hiding a panel: it stops wanting the keyboard focus and goes out of sight. */
    void hidePanel (juce::Component& panel)
    {
        panel.setWantsKeyboardFocus (false);
        panel.setVisible (false);
    }

    /** A panel that asks the unit for values forgets what it still waits for. */
    void cancelPendingRequests (juce::Component& panel)
    {
        if (auto* comm = dynamic_cast<MoxComponentComm*> (&panel))
            comm->cancelPending();
    }
} // namespace

//==============================================================================
bool MainContentComponent::hidePopups (bool alsoPreferences, bool alsoDeviceChooser)
{
    for (const auto& step : hideSteps)
    {
        if ((step.condition == HideCondition::withPreferences && ! alsoPreferences)
            || (step.condition == HideCondition::withDeviceChooser && ! alsoDeviceChooser))
            continue;

        auto* panel = getPage (step.slot);

        if (panel == nullptr || ! panel->isVisible())
            continue;

        // The panels' own close operations (the picker's, the manager's with its verdict, the workers'
        // listeners let go) come with those panels; until then each is hidden.
        hidePanel (*panel);
    }

    // The manager window's verdict comes with its own close operation; a hidden stand-in always closes.
    return true;
}

void MainContentComponent::closeDialogs (bool alsoPerformancePanel)
{
    const auto closeIfOpen = [this] (Slot slot, bool cancelRequests)
    {
        if (auto* panel = getPage (slot); panel != nullptr && panel->isVisible())
        {
            hidePanel (*panel);

            if (cancelRequests)
                cancelPendingRequests (*panel);
        }
    };

    closeIfOpen (Slot::quickBuild, false);
    closeIfOpen (Slot::sceneManager, true);
    closeIfOpen (Slot::switchEditor, false);
    closeIfOpen (Slot::perPresetSwitchEditor, true);

    if (! alsoPerformancePanel)
        return;

    if (auto* page = getPage (Slot::performControls); page != nullptr && page->isVisible())
    {
        // Its open child panel goes first, then the page.
        for (auto* child : page->getChildren())
            if (child->isVisible() && child->getWantsKeyboardFocus())
                hidePanel (*child);

        hidePanel (*page);
    }
}

UndoManagerClient* MainContentComponent::findFocusedPanel() const
{
    for (auto slot : undoPanels)
    {
        auto* panel = getPage (slot);

        if (panel == nullptr || ! panel->isShowing() || ! panel->hasKeyboardFocus (true))
            continue;

        // A focused panel without an undo history does not end the search.
        if (auto* client = dynamic_cast<UndoManagerClient*> (panel))
            return client;
    }

    return nullptr;
}

void MainContentComponent::openFirmwareUtilityLater (const juce::String& firmwareFilePath)
{
    if (firmwareUtility != nullptr)
        return;

    pendingFirmwareFile = firmwareFilePath;
    triggerAsyncUpdate();
}

//==============================================================================
void MainContentComponent::showBubbleMessage (const juce::String& text, int durationMs)
{
    if (bubble == nullptr)
        return;

    const auto timeMs = durationMs >= 0 ? durationMs : bubbleDisplayTimeMs;

    bubbleText = text;
    bubble->setName (text);

    // At the top centre of the content, in design units (the pages' scale applies to it).
    bubble->setBounds (juce::Rectangle<int> (designWidth / 2 - 300, 0, 600, 60));
    bubble->setAlwaysOnTop (true);
    bubble->setAlpha (1.0f);
    bubble->setVisible (true);
    bubble->toFront (false);

    const auto serial = ++bubbleSerial;

    // A duration of 0 keeps the bubble until a newer message replaces it.
    if (timeMs <= 0)
        return;

    juce::Component::SafePointer<MainContentComponent> safeThis (this);

    juce::Timer::callAfterDelay (timeMs, [safeThis, serial]
                                 {
                                     if (safeThis != nullptr && safeThis->bubbleSerial == serial && safeThis->bubble != nullptr)
                                         safeThis->bubble->setVisible (false);
                                 });
}
