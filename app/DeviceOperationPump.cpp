#include "app/DeviceOperationPump.h"

#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "app/FootControllerRefreshSteps.h"
#include "app/PageKindMemo.h"
#include "app/PageStandIn.h"
#include "app/PresetViewRefreshSteps.h"
#include "comm/MidiProcessing.h"
#include "device/CorvaDeviceManager.h"
#include "librarian/VarnManageDialog.h"
#include "skin/KelLookAndFeel.h"

namespace
{
    /** Whether the operation still waits at its first step ("begin communications"). */
    bool hasNotBegun (const KelStateMachine& operation)
    {
        return operation.isCursorInsideSteps() && operation.getCurrentStepCode() == 0;
    }

    void showFailureWarning (const CorvaDeviceManager& manager, const KelStateMachine& operation)
    {
        // A unit that answers as another model is there, and the ports are fine: say what answered.
        const auto text = manager.describeOperationFailure (operation);

        // Shown without waiting, so that the heartbeat never waits for the user.
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text);
    }

    /** The pages the pump steps itself, besides those of the refresh steps. */
    enum PumpKind
    {
        otherPage = -1,
        standIn,
        librarian
    };

    /** The pump's kind of each class of page met in a slot (see PageKindMemo). */
    PageKindMemo pumpKinds;

    PumpKind pumpKindOf (PageHost::PageSlot slot, juce::Component& page)
    {
        return (PumpKind) pumpKinds.kindAmong<PageStandIn, VarnManageDialog> (slot, page);
    }
} // namespace

void DeviceOperationPump::pump (const Context& context)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* manager = context.deviceManager)
    {
        if (context.connected)
            runQuickSteps (context);
        else
            drainQueue (context);

        copyPolledResults (context);
        manager->processReplies();
    }

    runPageSteps (context);
}

void DeviceOperationPump::runQuickSteps (const Context& context)
{
    auto& manager = *context.deviceManager;
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();

    // One step, then more while each one finishes at once: a step that does its work without the
    // unit, or whose request the unit answered (or whose job ended) within the tick's budget. A step
    // still waiting when the budget is spent is looked at again on the next tick, as are the
    // events and window actions that run between ticks.
    for (int step = 0; step < maxStepsPerTick; ++step)
    {
        const auto before = manager.getStepProgress();
        stepHeadOperation (context);

        // Only a request or job this step has just started is waited for: one that was already
        // slow on an earlier tick is left to the ticks.
        const auto remainingMs = stepBudgetMs - (juce::Time::getMillisecondCounterHiRes() - startedAt);

        if (remainingMs >= 1.0 && manager.getStepProgress() != before)
            manager.waitForStepWork (juce::jmin (answerWaitMs, (int) remainingMs));

        manager.processReplies();

        if (manager.getStepProgress() == before || juce::Time::getMillisecondCounterHiRes() - startedAt >= stepBudgetMs)
            break;

        // What the step posted is told before the next step, as between two ticks.
        manager.deliverPendingEvent();
    }
}

void DeviceOperationPump::stepHeadOperation (const Context& context)
{
    auto& manager = *context.deviceManager;
    auto* head = manager.getHeadOperation();

    if (head == nullptr)
        return;

    const bool paused = context.engine != nullptr && context.engine->isCommPaused();

    // A pending event is broadcast first; an operation that has not begun waits out a pause.
    if (! paused && manager.isEventPending())
        return;

    if (paused && hasNotBegun (*head))
        return;

    // The long reads of names and definitions go on behind the current preset: on a poor link a
    // read of hundreds of names would otherwise come before the grid and the control bar. One
    // begins once the current preset has been read, or after a while without it (a unit that never
    // reports its preset still has its names read).
    if (hasNotBegun (*head) && head->countsAsBusy == 0 && ! manager.isPresetValid()
        && juce::Time::getMillisecondCounter() - head->queuedAtMs < longReadWaitForPresetMs)
        return;

    manager.runOperationStep (head);

    if (head->active != 0)
        return;

    manager.reportEndedOperation (*head);
    const bool failureAlreadyShown = manager.takeOperationFailureShown();

    // The time-out first, then (as the operation is removed) the end event it still owes: the
    // pages take input again on the end event, after the time-out's handling.
    if (head->status == KelStateMachine::failed && head->alertOnFailure != 0)
    {
        if (! failureAlreadyShown)
            showFailureWarning (manager, *head);

        manager.postEvent (DeviceEvent::communicationTimeOut, 0, 0);
    }

    manager.removeEndedOperation (head);
}

void DeviceOperationPump::drainQueue (const Context& context)
{
    auto& manager = *context.deviceManager;
    bool droppedLast = false;

    // What the player started and the unit's absence stopped is told, all of it in one box.
    juce::Array<const PresetStateMachine*> notDone;

    const auto drop = [&] (PresetStateMachine& operation)
    {
        const bool showedProgress = operation.showProgress != 0;
        const bool showedWaitCursor = operation.showWaitCursor != 0;

        operation.setStatus (KelStateMachine::cancelled);
        notDone.add (&operation);
        manager.postEvent (DeviceEvent::communicationTimeOut, 0, 0);
        manager.removeEndedOperation (&operation);

        if (showedProgress)
            manager.hideProgressDisplay();

        if (showedWaitCursor)
            KelLookAndFeel::setBusyOnDefault (false);

        droppedLast = true;
    };

    // From the back, so that removing an entry never moves one still to be looked at.
    const auto queue = manager.getOperationQueue();

    for (int i = queue.size(); --i >= 0;)
    {
        auto* operation = queue.getUnchecked (i);

        if (operation == nullptr || operation->active == 0)
            continue;

        if (hasNotBegun (*operation))
        {
            drop (*operation);
            continue;
        }

        // A bundle job of its own is asked to end; until it has, the operation stays as it is.
        if (! manager.releaseBundleJob (*operation))
            continue;

        if (manager.hasJobThread())
        {
            // The job is asked to end; until it has, the operation stays as it is.
            manager.takeJobProgress (*operation);

            if (! manager.releaseJobThread())
                continue;

            if (droppedLast)
            {
                drop (*operation);
                continue;
            }
        }
        else if (! manager.isStepRequestInFlight())
        {
            drop (*operation);
            continue;
        }

        manager.runOperationStep (operation);

        if (operation->active == 0)
        {
            if (operation->status == KelStateMachine::aborted || operation->status == KelStateMachine::cancelled)
                notDone.add (operation);

            manager.removeEndedOperation (operation);
        }

        droppedLast = false;
    }

    if (const auto text = manager.describeDropped (notDone); text.isNotEmpty())
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text);
}

void DeviceOperationPump::copyPolledResults (const Context& context)
{
    auto& manager = *context.deviceManager;
    auto* polling = manager.getPollingThread();

    if (polling == nullptr || context.settings == nullptr)
        return;

    const auto period = context.settings->refreshPeriodMs.load();
    const auto now = juce::Time::getMillisecondCounter();

    if (period == 0 || now - manager.getLastBlockCopyMs() <= period)
        return;

    manager.setLastBlockCopyMs (now);

    if (! context.connected || ! manager.isPollingEnabled())
        return;

    // Try-locks only: a polling pass that holds its results is left alone until the next period.
    PresetBlockList list;
    bool listValid = false;
    const bool gotList = polling->tryGetPublishedBlockList (list, listValid);

    juce::Array<BlockStateRecord> states;
    const bool gotStates = polling->tryGetPublishedStates (states);

    if (gotList && listValid)
    {
        manager.storePolledBlockList (list);
        manager.getRecentPresets().add ((int) list.getPresetNumber());
    }

    if (gotStates)
        manager.storePolledBlockStates (states);

    manager.followUpUnreadPresetNames();
}

void DeviceOperationPump::runPageSteps (const Context& context)
{
    if (context.content == nullptr)
        return;

    auto& content = *context.content;
    const auto now = juce::Time::getMillisecondCounter();

    // Pages whose own code is not built yet are stand-ins, which only note the step.
    if (context.connected)
    {
        const auto queueLength = context.engine != nullptr ? context.engine->getNumQueuedTransactions() : 0;

        for (auto slot : connectedRefreshOrder)
            if (! PresetViewRefreshSteps::runConnectedStep (content, slot, context.settings, now)
                && ! FootControllerRefreshSteps::runConnectedStep (content, slot, context.settings, queueLength, now))
                if (auto* page = content.getPage (slot); page != nullptr && pumpKindOf (slot, *page) == standIn)
                    static_cast<PageStandIn*> (page)->refreshFromDevice();

        // The librarian's browser button, and the audition the browser waits for goes to the unit.
        constexpr auto managerSlot = MainContentComponent::managerDialog;

        if (auto* page = content.getPage (managerSlot); page != nullptr && pumpKindOf (managerSlot, *page) == librarian)
        {
            auto* manager = static_cast<VarnManageDialog*> (page);
            manager->refreshBrowserButton();
            manager->followUnreadNames();
            manager->pumpBrowserAudition();
        }
    }
    else
    {
        for (auto slot : disconnectedPendingOrder)
            if (! PresetViewRefreshSteps::runDisconnectedStep (content, slot) && ! FootControllerRefreshSteps::runDisconnectedStep (content, slot))
                if (auto* page = content.getPage (slot); page != nullptr && pumpKindOf (slot, *page) == standIn)
                    static_cast<PageStandIn*> (page)->processPending();
    }
}
