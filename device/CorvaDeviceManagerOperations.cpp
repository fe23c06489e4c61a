#include "device/CorvaDeviceManager.h"

#include "comm/SysExTransaction.h"
#include "core/CorvaGlobalConfiguration.h"
#include "core/DialogService.h"
#include "device/DeviceManagerThread.h"
#include "device/DeviceNameLists.h"
#include "layout/EffectManager.h"

void CorvaDeviceManager::defineOperations()
{
    for (int index = 0; index < numOperations; ++index)
    {
        const auto& definition = DeviceOperationTable::operations[(size_t)index];
        auto& operation = operations[(size_t)index];

        operation.name = definition.name;
        operation.beginEvent = definition.beginEvent;
        operation.endEvent = definition.endEvent;

        operation.steps.clearQuick();
        operation.required.clearQuick();
        operation.addStep (stepBeginCommunications, true);

        for (int step = 0; step < definition.numInnerSteps; ++step)
            operation.addStep (definition.innerSteps[(size_t)step], ((definition.optionalMask >> step) & 1u) == 0);

        operation.addStep (stepCompleteCommunications, true);

        const bool silent = definition.display == DeviceOperationTable::silent;
        operation.showProgress = silent ? 0 : 1;
        operation.showWaitCursor = silent ? 0 : 1;
        operation.progressDelayMs = definition.display == DeviceOperationTable::progressAtOnce ? 0 : DeviceOperationTable::defaultProgressDelayMs;
        operation.countsAsBusy = 1;
    }

    // The long reads of the unit's definitions and names, and the scratchpad cabinets' names read
    // once the unit is known, go on behind the grid: the polling that shows the current preset keeps
    // running while they do.
    for (const auto reader : { OperationId::initialization, OperationId::queryAllParamDefinitions, OperationId::refreshPresetNames,
                               OperationId::refreshCabinetNames })
        getOperation (reader).countsAsBusy = 0;
}

PresetStateMachine& CorvaDeviceManager::getOperation (OperationId id) noexcept
{
    const auto index = (int)id;
    jassert (juce::isPositiveAndBelow (index, numOperations)); // an OperationId always names one of the 59
    return operations[(size_t)juce::jlimit (0, numOperations - 1, index)];
}

const PresetStateMachine& CorvaDeviceManager::getOperation (OperationId id) const noexcept
{
    return const_cast<CorvaDeviceManager*> (this)->getOperation (id);
}

bool CorvaDeviceManager::queueOperation (PresetStateMachine* operation)
{
    // Queueing an active operation again would reset it under the step runner and list it twice.
    if (operation == nullptr || operation->active != 0)
        return false;

    operation->reset();
    operation->active = 1;
    operation->queuedAtMs = juce::Time::getMillisecondCounter();
    operation->status = KelStateMachine::running;
    operationQueue.add (operation);
    return true;
}

bool CorvaDeviceManager::queueAfter (PresetStateMachine& later, const PresetStateMachine& earlier)
{
    const auto earlierAt = operationQueue.indexOf (const_cast<PresetStateMachine*> (&earlier));
    const auto laterAt = operationQueue.indexOf (&later);

    if (earlierAt < 0 || laterAt <= earlierAt || later.active == 0 || earlier.active == 0)
        return false;

    later.dependsOn = &earlier;
    return true;
}

void CorvaDeviceManager::dropDependentsOf (const PresetStateMachine& ended)
{
    juce::StringArray notDone;

    // Copied: each drop changes the queue.
    for (auto* waiting : juce::Array<PresetStateMachine*> (operationQueue))
    {
        if (waiting == nullptr || waiting->dependsOn != &ended)
            continue;

        waiting->dependsOn = nullptr;

        if (ended.status == KelStateMachine::done || waiting->active == 0)
            continue;

        // Never begun, so it owes no end event; what depends on it in turn goes with it.
        waiting->setStatus (KelStateMachine::cancelled);
        notDone.add ("\"" + waiting->name + "\"");
        removeEndedOperation (waiting);
    }

    if (! notDone.isEmpty())
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit",
                                                          notDone.joinIntoString (" and ") + (notDone.size() > 1 ? " were" : " was") + " not done: it needed \"" + ended.name + "\" first, which did not complete.");
}

bool CorvaDeviceManager::queueAllDefinitionsQuery()
{
    auto& operation = getOperation (OperationId::queryAllParamDefinitions);

    if (! queueOperation (&operation))
        return false;

    operation.jobArgument = 0xFFFFFFFFu;
    return true;
}

bool CorvaDeviceManager::removeEndedOperation (PresetStateMachine* operation)
{
    if (operation == nullptr || operation->active != 0 || ! operationQueue.contains (operation))
        return false;

    operationQueue.removeFirstMatchingValue (operation);

    // Every operation that began ends with its end event, done or not: the pages that disabled
    // themselves at its beginning enable themselves again and rebuild from the device model.
    if (operation->endEventOwed != 0)
    {
        operation->endEventOwed = 0;
        postEvent (operation->endEvent, 1, DeviceEvent::failedEnd);
    }

    if (operation == &getOperation (OperationId::savePreset))
        finishPendingPresetNameSave (operation->status == KelStateMachine::done);

    dropDependentsOf (*operation);

    if (operation->busyCounted != 0)
    {
        operation->busyCounted = 0;

        if (configuration != nullptr)
            configuration->releasePollingBusy();
    }

    for (const auto reader : { OperationId::queryAllParamDefinitions, OperationId::queryParamDefinition,
                               OperationId::refreshPresetNames, OperationId::refreshCabinetNames })
    {
        if (operation != &getOperation (reader))
            continue;

        const auto bit = (uint64_t) 1 << (int) reader;

        if (operation->status != KelStateMachine::done)
            incompleteReads |= bit;
        else if (reader == OperationId::queryAllParamDefinitions)
            incompleteReads = 0; // it reads everything the others do
        else
            incompleteReads &= ~bit;

        saveChangedDefinitions();
    }

    return true;
}

bool CorvaDeviceManager::hasUnreadCachedNames() const
{
    if (effectManager == nullptr)
        return false;

    for (int bank = 0; bank < CabinetBanks::numBanks; ++bank)
    {
        if (! CabinetBanks::isKeptByEffectManager (bank))
            continue;

        const auto list = effectManager->findParamDef (EffectManager::cabinetBlockId, CabinetBanks::getNameListParamId (bank));

        if (list.has_value() && list->valueTexts.contains (NameListTexts::unread))
            return true;
    }

    return false;
}

void CorvaDeviceManager::saveChangedDefinitions()
{
    if (effectManager == nullptr || configuration == nullptr || ! effectManager->hasChangedDefinitions())
        return;

    if (incompleteReads != 0 || hasUnreadCachedNames())
        return;

    // A failure is reported by the effect manager itself and leaves the old cache as it was.
    effectManager->saveDefinitionsCache (configuration->effectDefsDir, firmwareVersion.model, firmwareVersion.major, firmwareVersion.minor);
}

bool CorvaDeviceManager::releaseJobThread()
{
    if (jobThread == nullptr)
        return true;

    // A zero wait only asks: the job cancels its request and ends on its own within a request time-out.
    if (! jobThread->stopAndWait (0))
        return false;

    jobThread.reset();
    return true;
}

//==============================================================================
void CorvaDeviceManager::waitForStepWork (int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (timeoutMs <= 0)
        return;

    if (stepRequest != nullptr)
    {
        stepRequest->waitForRelease (timeoutMs);
        return;
    }

    if (jobThread != nullptr)
        jobThread->waitForJobEnd (timeoutMs);
}

CorvaDeviceManager::StepProgress CorvaDeviceManager::getStepProgress() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    StepProgress progress;
    progress.queueSize = operationQueue.size();

    if (const auto* head = operationQueue.isEmpty() ? nullptr : operationQueue.getFirst())
    {
        progress.head = head;
        progress.active = head->active;
        progress.cursor = head->cursor;
        progress.retries = head->retries;
        progress.loopIndex = head->loopIndex;
    }

    if (stepRequest != nullptr)
    {
        progress.request = stepRequest;
        progress.requestReleased = stepRequest->getStatus() != SysExTransaction::pending;
        progress.requestHandled = (stepRequest->userTag & requestHandled) != 0;
    }

    progress.hasJob = jobThread != nullptr;
    progress.jobRunning = jobThread != nullptr && jobThread->isThreadRunning();
    return progress;
}

//==============================================================================
void CorvaDeviceManager::showProgressDisplay()
{
    if (progressBar != nullptr)
        progressBar->showProgressDisplay (progressDisplay);
}

void CorvaDeviceManager::hideProgressDisplay()
{
    progressDisplay.visible = false;
    showProgressDisplay();
}

bool CorvaDeviceManager::runHeadOperation()
{
    JUCE_ASSERT_MESSAGE_THREAD

    reapRetiredThreads();

    auto* head = getHeadOperation();

    if (head == nullptr)
        return false;

    runOperationStep (head);

    if (head->active != 0)
        return false;

    reportEndedOperation (*head);

    if (head->status == KelStateMachine::failed && head->alertOnFailure != 0 && ! operationFailureShown)
    {
        // A unit that answers as another model is there, and the ports are fine: say what answered.
        const auto text = describeOperationFailure (*head);
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ostra-Edit", text);
    }

    // The time-out first, then (as the operation is removed) the end event it still owes.
    if (head->status == KelStateMachine::failed || head->status == KelStateMachine::cancelled)
        postEvent (DeviceEvent::communicationTimeOut, 0, 0);

    removeEndedOperation (head);
    operationFailureShown = false;
    return true;
}
