// What the whole program asks of the main content: the message bubble, closing the open panels
// and dialogs, the panel that Undo and Redo act on, and the firmware utility opened later.

#include "app/MainContentComponent.h"

#include "app/MainAppWindow.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "device/MoxComponentComm.h"
#include "device/PresetPicker.h"
#include "device/UndoManagerClient.h"
#include "librarian/BrowserChooserDlg.h"
#include "librarian/VarnManageDialog.h"
#include "pages/library/BlockLibrarySaveDlg.h"
#include "pages/editor/ModifierDialog.h"
#include "pages/footcontroller/PxCsMidiDlg.h"
#include "pages/footcontroller/PxHostedDialog.h"
#include "pages/tools/TunerContent.h"
#include "pages/editor/SequencerDialog.h"
#include "widgets/readouts/MoxBubbleMessage.h"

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

    /**
        Closes one of hidePopups' panels with its own close operation where it has one (the picker,
        the modifier dialog, the sequencer, the folder-scan dialog, the block-library save dialog,
        the device chooser);
        the others, and the pages still held by stand-ins, are hidden.
    */
    void closePanel (juce::Component& panel)
    {
        if (auto* picker = dynamic_cast<PresetPicker*> (&panel))
            picker->hidePicker();
        else if (auto* modifier = dynamic_cast<ModifierDialog*> (&panel))
            modifier->close();
        else if (auto* tuner = dynamic_cast<TunerContent*> (&panel))
            tuner->close();
        else if (auto* footDialog = dynamic_cast<PxHostedDialog*> (&panel))
            footDialog->close();
        else if (auto* switchMidi = dynamic_cast<PxCsMidiDlg*> (&panel))
            switchMidi->close();
        else if (auto* sequencer = dynamic_cast<SequencerDialog*> (&panel))
            sequencer->close();
        else if (auto* saveDialog = dynamic_cast<BlockLibrarySaveDlg*> (&panel))
        {
            hidePanel (*saveDialog);
            saveDialog->listener = nullptr;
        }
        else if (auto* chooser = dynamic_cast<DeviceEnumerator*> (&panel))
            chooser->dismiss();
        else if (auto* folderScan = dynamic_cast<BrowserChooserDlg*> (&panel))
        {
            folderScan->setWantsKeyboardFocus (false);
            folderScan->resetResults();
        }
        else
            hidePanel (panel);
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
    bool result = true;

    for (const auto& step : hideSteps)
    {
        if ((step.condition == HideCondition::withPreferences && ! alsoPreferences)
            || (step.condition == HideCondition::withDeviceChooser && ! alsoDeviceChooser))
            continue;

        auto* panel = getPage (step.slot);

        if (panel == nullptr || ! panel->isVisible())
            continue;

        if (step.slot == Slot::managerDialog)
        {
            // Its own close tells its listener and may be refused; its verdict is this call's.
            if (auto* manager = dynamic_cast<VarnManageDialog*> (panel))
            {
                result = manager->closeDialog();
                continue;
            }
        }

        closePanel (*panel);
    }

    return result;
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
    // Without its bubble the message is dropped.
    auto* messageBubble = dynamic_cast<MoxBubbleMessage*> (bubble.get());

    if (messageBubble == nullptr)
        return;

    const auto timeMs = durationMs >= 0 ? durationMs : bubbleDisplayTimeMs;

    bubbleText = text;
    messageBubble->setName (text);
    messageBubble->setAlwaysOnTop (true);
    messageBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (bubbleBackgroundColour));
    layOutBubble (*messageBubble);

    messageBubble->setAlpha (1.0f);
    messageBubble->setVisible (true);
    messageBubble->toFront (false);
    messageBubble->deleteAfterUse = false;
    messageBubble->expiryTimeMs = timeMs > 0 ? (int64_t) juce::Time::getMillisecondCounter() + timeMs : 0;

    // The next click removes it only when it is on screen now; a bubble nobody can see waits for its time.
    messageBubble->mouseClickCount = juce::Desktop::getInstance().getMouseButtonClickCounter();

    if (! messageBubble->isShowing())
        messageBubble->mouseClickCount += 0xFFFFF;

    messageBubble->startTimer (77);
    messageBubble->repaint();
}

void MainContentComponent::hideBubbleMessage (const juce::String& text)
{
    auto* messageBubble = dynamic_cast<MoxBubbleMessage*> (bubble.get());

    if (messageBubble == nullptr || bubbleText != text || ! messageBubble->isVisible())
        return;

    messageBubble->stopTimer();
    messageBubble->setVisible (false);
}

void MainContentComponent::layOutBubble (MoxBubbleMessage& messageBubble)
{
    // The bubble follows the pages' scale like the boxes drawn on them: its text at the skin's
    // font size and its width limit times the scale, so that it keeps its shape at any window
    // size, pointing at the top centre of the pages as they are drawn.
    // The lines are balanced at the design size and kept at every scale (the balancing steps by
    // whole pixels, so balancing again at another size could break the lines elsewhere).
    const auto messageAt = [this] (float fontHeight)
    {
        auto font = bubbleFont;
        font.setHeight (fontHeight);
        juce::AttributedString message;
        message.append (bubbleText, font, juce::Colour (bubbleTextColour));
        return message;
    };

    juce::TextLayout atDesignSize;
    atDesignSize.createLayoutWithBalancedLineLengths (messageAt (bubbleFontHeight), messageBubble.maxTextWidth);

    const auto factor = (float) getScaleFactor();
    messageBubble.textLayout.createLayout (messageAt (bubbleFontHeight * factor), atDesignSize.getWidth() * factor * 1.001f);
    // Always below that point: the framework would put it beside the point in a window wider
    // than twice its height, half of it above the window.
    messageBubble.setAllowedPlacement (juce::BubbleComponent::below);
    messageBubble.setPosition (juce::Rectangle<int> (getWidth() / 2, getScaledOrigin().y, 1, 1));
    messageBubble.repaint();
}
