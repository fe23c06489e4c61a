#include "device/CorvaDeviceManager.h"

#include "comm/MidiProcessing.h"
#include "comm/SysExTransaction.h"
#include "device/DeviceManagerThread.h"
#include "device/PresetCabBundleData.h"

#include <algorithm>
#include <vector>

CorvaDeviceManager::CorvaDeviceManager (const Services& services)
    : engine (services.engine),
      effectManager (services.effectManager),
      configuration (services.configuration),
      libraryManager (services.libraryManager),
      presetTranslator (services.presetTranslator),
      deviceLockSlot (services.deviceLockSlot),
      bundleRecord (std::make_unique<PresetCabBundleData>()),
      multiMsgSender (services.engine != nullptr ? &services.engine->getMultiMessageSender() : nullptr),
      makeBundleWorker (services.makeBundleWorker)
{
    defineOperations();
}

CorvaDeviceManager::~CorvaDeviceManager()
{
    // By now the subclass's part is gone: a worker still running here could call one of its
    // overrides. Whoever destroys a device manager shuts it down first; this only catches a
    // forgotten shutdown, too late to be safe.
    jassert (shutDown);
    shutdown();
    operationQueue.clear();
}

void CorvaDeviceManager::shutdown()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shutDown)
        return;

    shutDown = true;
    candidates.clear();

    // The workers write definitions and names as they read them: only once they have stopped is
    // there a whole set to keep, and a read they were cut short in keeps none.
    stopWorkerThreads();
    releaseRequests();
    markUnfinishedReadsIncomplete();
    saveChangedDefinitions();
}

void CorvaDeviceManager::markUnfinishedReadsIncomplete()
{
    for (const auto reader : { OperationId::queryAllParamDefinitions, OperationId::queryParamDefinition,
                               OperationId::refreshPresetNames, OperationId::refreshCabinetNames })
        if (getOperation (reader).active != 0)
            incompleteReads |= (uint64_t) 1 << (int) reader;
}

void CorvaDeviceManager::stopWorkerThreads()
{
    // Signal all first, so that they wind down together rather than one after the other.
    for (juce::Thread* thread : { static_cast<juce::Thread*> (pollingThread.get()),
                                  static_cast<juce::Thread*> (jobThread.get()) })
        if (thread != nullptr)
            thread->signalThreadShouldExit();

    if (bundleWorker != nullptr)
        bundleWorker->signalStop();

    // Each cancels the request it waits for and is waited for until the engine has let go of it:
    // a request still on its way to the unit ends by its own time-out, so every wait ends. A thread
    // is never killed, which would leave its request and locks behind, nor left running to call
    // into this object once it has gone.
    for (auto* thread : { pollingThread.get(), jobThread.get() })
        if (thread != nullptr)
            thread->stopAndWait (-1);

    pollingThread.reset();
    jobThread.reset();

    if (bundleWorker != nullptr)
        bundleWorker->stopAndWait (-1);

    bundleWorker.reset();

    for (auto& thread : retiredThreads)
        thread->stopAndWait (-1);

    retiredThreads.clear();
}

void CorvaDeviceManager::releaseRequests()
{
    std::vector<SysExTransaction*> owned (requestList.begin(), requestList.end());

    if (stepRequest != nullptr && std::find (owned.begin(), owned.end(), stepRequest) == owned.end())
        owned.push_back (stepRequest);

    requestList.clear();
    stepRequest = nullptr;

    if (owned.empty())
        return;

    // Without an engine nothing can hold them.
    if (engine == nullptr)
    {
        for (auto* transaction : owned)
            delete transaction;

        return;
    }

    for (auto* transaction : owned)
        transaction->requestCancel();

    engine->requestPurge();

    const auto startMs = juce::Time::getMillisecondCounter();

    for (auto* transaction : owned)
    {
        while (transaction->getStatus() == SysExTransaction::pending && juce::Time::getMillisecondCounter() - startMs < (uint32_t)shutdownWaitMs)
            juce::Thread::sleep (1);

        // A request the engine still holds is left to it: freeing it would let the engine write
        // into freed memory, which is worse than the few bytes it costs.
        if (transaction->getStatus() != SysExTransaction::pending)
            delete transaction;
    }
}

//==============================================================================
DeviceInformation CorvaDeviceManager::getDeviceInformation() const
{
    DeviceInformation information;
    information.firmwareVersion = firmwareVersion;
    information.model = firmwareVersion.model;
    return information;
}

void CorvaDeviceManager::setCandidates (const juce::Array<Candidate>& newCandidates)
{
    candidates = newCandidates;
    candidateIndex = 0;
}

bool CorvaDeviceManager::isBlockAvailable (uint32_t blockId) const noexcept
{
    return blockId < (uint32_t)numBlockIds && blockAvailable[(size_t)blockId] != 0;
}

//==============================================================================
bool CorvaDeviceManager::isEditorRefreshFlagSet() const
{
    const juce::ScopedLock sl (editorRefreshLock);
    return editorRefreshFlag != 0;
}

void CorvaDeviceManager::setEditorRefreshFlag (bool isSet)
{
    const juce::ScopedLock sl (editorRefreshLock);
    editorRefreshFlag = isSet ? 1 : 0;
}

bool CorvaDeviceManager::isPollingEnabled() const
{
    const juce::ScopedLock sl (pollingEnabledLock);
    return pollingEnabled != 0;
}

void CorvaDeviceManager::setPollingEnabled (bool shouldBeEnabled)
{
    const juce::ScopedLock sl (pollingEnabledLock);
    pollingEnabled = shouldBeEnabled ? 1 : 0;
}
