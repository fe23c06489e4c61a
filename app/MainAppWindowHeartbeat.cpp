// The main window's heartbeat: the port watch, the device-operation pump, the pause and the
// pending window actions. Every step looks at a flag or a lock for an instant and moves on.

#include "app/MainAppWindow.h"

#include "app/CorvaApplication.h"
#include "app/CorvaCommandTarget.h"
#include "app/DesktopPointerPoll.h"
#include "app/DeviceLockHolder.h"
#include "app/DeviceOperationPump.h"
#include "app/MainContentComponent.h"
#include "app/WindowRepaintPump.h"
#include "core/OstraGlobalConfiguration.h"
#include "comm/MidiProcessing.h"
#include "device/OstraDeviceManager.h"
#include "skin/StringTable.h"
#include "utility/NorvaneBotDialog.h"

namespace
{
    /** The dialogs that, while open, keep communication from being paused. */
    constexpr MainContentComponent::PageSlot pauseBlockers[] = {
        MainContentComponent::picker,
        MainContentComponent::preferences,
        MainContentComponent::tuner,
        MainContentComponent::modifierDialog,
        MainContentComponent::sequencer,
        MainContentComponent::managerDialog,
        MainContentComponent::folderBrowser,
        MainContentComponent::blockLibrarySaveDialog,
        MainContentComponent::footDevicesDialog,
        MainContentComponent::footConfigDialog,
        MainContentComponent::switchMidiDialog,
        MainContentComponent::layoutLinksDialog,
        MainContentComponent::bundleExportDialog,
        MainContentComponent::bundleImportDialog,
        MainContentComponent::deviceChooser,
        MainContentComponent::setlistDialog,
    };
} // namespace

void MainAppWindow::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    reapUpdateThread();

    const bool firmwareUtilityOpen = mainContent != nullptr && mainContent->getFirmwareUtility() != nullptr;
    const bool paused = engine != nullptr && deviceManager != nullptr && engine->isCommPaused();

    // A tick called from inside the device half (no loop runs inside a tick, but a direct call can)
    // leaves it alone: stepping an operation again from inside its own step, or handing on an event
    // in the middle of the delivery of another, would repeat requests and boxes.
    // The window actions have their own guard (the current action).
    if (engine != nullptr && deviceManager != nullptr && ! inDeviceHalf)
    {
        const juce::ScopedValueSetter<bool> guard (inDeviceHalf, true);
        deviceManager->deliverPendingEvent();
        watchPorts (now, paused, firmwareUtilityOpen);
        updateConnectionNote();
        pumpDeviceOperations();

        // Names read again behind everything else reach a preset list the player has open.
        if (commandTarget != nullptr)
            commandTarget->followNamesInPicker();

        // What the pump's step just ended is told in this same tick: otherwise a window action asked
        // for between an operation's end and its event would run into the event's handling (the end
        // of the unit's identification drops every waiting action) one tick late.
        deviceManager->deliverPendingEvent();

        if (pauseToggleRequested)
            togglePause (paused);
    }

    writePollingPeriods (paused, firmwareUtilityOpen);
    runWindowActions (firmwareUtilityOpen);

    if (repaintPump != nullptr)
        repaintPump->sweep();

    if (auto* application = CorvaApplication::getRunning())
        if (auto* tooltips = application->getTooltipWindow())
            tooltips->watchDesktopWindows();

    DesktopPointerPoll::rest();
    ++heartbeatCount;
}

void MainAppWindow::pumpDeviceOperations()
{
    DeviceOperationPump::Context context;
    context.deviceManager = deviceManager;
    context.engine = engine;
    context.settings = settings;
    context.content = mainContent;
    context.connected = connected;
    DeviceOperationPump::pump (context);
}

void MainAppWindow::watchPorts (uint32_t now, bool paused, bool firmwareUtilityOpen)
{
    if (engine->isInputOpen() && engine->isOutputOpen() && engine->isThreadRunning())
    {
        setConnectionState (engine->isConnected());
        return;
    }

    auto* overlay = getPage (MainContentComponent::pausedOverlay);

    if (overlay != nullptr && overlay->isVisible())
    {
        // The unit went away while paused: the pause ends with it.
        overlay->setVisible (false);
        overlay->setWantsKeyboardFocus (false);
        setPortsChanged();

        if (paused)
            engine->setCommPaused (false);

        return;
    }

    setConnectionState (false);

    // The firmware utility and the device chooser's scan own the ports while they are open; they are
    // the editor's again once these close.
    if (settings != nullptr && ! firmwareUtilityOpen && ! deviceChooserOpen && now - lastPortAttemptMs >= portRetryMs)
        reopenPorts();
}

//==============================================================================
void MainAppWindow::requestPauseToggle()
{
    if (engine != nullptr)
        pauseToggleRequested = true;
}

bool MainAppWindow::isPauseBlocked() const
{
    for (auto slot : pauseBlockers)
        if (auto* page = getPage (slot))
            if (page->isVisible())
                return true;

    return false;
}

void MainAppWindow::togglePause (bool paused)
{
    // The firmware utility talks through the editor's ports: a pause asked for just before it
    // opened (still waiting for an operation to end) would leave it talking to nobody.
    const bool utilityOpen = mainContent != nullptr && mainContent->getFirmwareUtility() != nullptr;

    if (isPauseBlocked() || (utilityOpen && ! paused))
    {
        pauseToggleRequested = false;

        if (mainContent != nullptr)
        {
            juce::String text (pauseRefusedText);

            if (stringStore != nullptr)
                stringStore->getString (pauseRefusedStringId, text);

            mainContent->showBubbleMessage (text, -1);
        }

        return;
    }

    // An operation in the middle of its steps finishes first; the request waits for it.
    if (auto* head = deviceManager->getHeadOperation())
        if (head->active != 0 && (! head->isCursorInsideSteps() || head->getCurrentStepCode() != 0))
            return;

    pauseToggleRequested = false;

    if (deviceLockHolder == nullptr)
        return;

    bool applied = true;

    if (paused)
    {
        juce::String inputName, outputName;
        engine->getInputName (true, inputName);
        engine->getOutputName (true, outputName);
        applied = MidiProcessing::acquireDeviceLock (deviceLockHolder->lock, deviceManager->getModelByte(), inputName, outputName, true);
    }
    else
    {
        releaseDeviceLock();
    }

    if (! applied)
        return;

    engine->setCommPaused (! paused);

    if (auto* overlay = getPage (MainContentComponent::pausedOverlay))
    {
        if (paused)
        {
            overlay->setVisible (false);
            overlay->setWantsKeyboardFocus (false);
        }
        else
        {
            overlay->setVisible (true);
            overlay->toFront (false);
            overlay->setWantsKeyboardFocus (true);

            if (overlay->isShowing())
                overlay->grabKeyboardFocus();
        }
    }

    setPortsChanged();
}

int32_t MainAppWindow::getPortsChangedFlag() const
{
    const juce::ScopedLock sl (windowLock);
    return portsChangedFlag;
}

void MainAppWindow::setPortsChanged()
{
    {
        const juce::ScopedLock sl (windowLock);
        portsChangedFlag = 1;
    }

    sendChangeMessage();
}

//==============================================================================
void MainAppWindow::writePollingPeriods (bool paused, bool firmwareUtilityOpen)
{
    if (settings == nullptr)
        return;

    const auto listBefore = settings->blockListPeriodMs.load();
    const auto stateBefore = settings->blockStatePeriodMs.load();

    if (paused || firmwareUtilityOpen || settings->pollingBusyCount > 0)
        settings->setPollingPeriodsToZero();
    else
        settings->setPollingPeriodsForRate (settings->globalRefreshRate);

    // The polling thread sleeps until its next period is due; a change of the periods is news to it.
    if (deviceManager != nullptr && (settings->blockListPeriodMs.load() != listBefore || settings->blockStatePeriodMs.load() != stateBefore))
        if (auto* polling = deviceManager->getPollingThread())
            polling->notify();
}

void MainAppWindow::queueWindowAction (uint32_t code)
{
    pendingActions.addIfNotAlreadyThere (code);
}

void MainAppWindow::runWindowActions (bool firmwareUtilityOpen)
{
    if (currentAction == firmwareUpdateCheckAction)
    {
        if (firmwareUtilityOpenedByNotice && ! firmwareUtilityOpen)
        {
            firmwareUtilityOpenedByNotice = false;
            currentAction = noAction;
        }

        return;
    }

    giveWayToAskedChecks();

    // A definitions query that ended without its end event (failed or dropped) must not hold the queue for ever.
    if (currentAction == queryAllParamDefinitionsAction && deviceManager != nullptr
        && deviceManager->getOperation (OperationId::queryAllParamDefinitions).active == 0)
        currentAction = noAction;

    if (currentAction != noAction)
        return;

    if (pendingActions.isEmpty())
        return;

    // A reconnect resets the queue even while an earlier check's notice waits for the player: no
    // check starts until it has been answered, or the same notice could show twice.
    if (checkNoticeShown && pendingActions.getFirst() != queryAllParamDefinitionsAction)
        return;

    currentAction = pendingActions.removeAndReturn (0);
    runWindowAction (currentAction);
}

void MainAppWindow::runWindowAction (uint32_t code)
{
    switch (code)
    {
        case queryAllParamDefinitionsAction:
        {
            // Stays current until the operation's end event arrives (changeListenerCallback).
            if (deviceManager == nullptr)
            {
                currentAction = noAction;
                return;
            }

            // The user cabinet names are read with the definitions: without them the cache written
            // afterwards would never count as complete, and every start would read everything again.
            deviceManager->queueAllDefinitionsQuery();
            return;
        }

        case programUpdateCheckAction:
            checkSoftwareUpdate();
            return;

        case firmwareUpdateCheckAction:
            checkFirmwareUpdate (true);
            return;

        case factoryPresetCheckAction:
            checkFirmwareUpdate (false);
            return;

        case backgroundUpdateCheckAction:
            // Stays current until the heartbeat reaps the thread (or the program check it leads to ends).
            startBackgroundUpdateCheck();
            return;

        default:
            currentAction = noAction;
            return;
    }
}
