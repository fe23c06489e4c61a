#include "device/CorvaDeviceManager.h"

#include "core/DialogService.h"
#include "comm/ParamCodec.h"
#include "comm/MidiProcessing.h"
#include "comm/ReplyMatcher.h"
#include "comm/SysExCodec.h"
#include "comm/SysExIdentity.h"
#include "comm/SysExMultiMsgTimer.h"
#include "comm/SysExTransaction.h"
#include "comm/SysExTransfers.h"
#include "core/CorvaGlobalConfiguration.h"
#include "device/DeviceDumpProtocol.h"
#include "device/PresetCabBundleData.h"
#include "device/PresetDumpConverter.h"
#include "skin/KelLookAndFeel.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

// The step runner: one step of the head operation per tick of the main window's timer. A step either
// does its work at once, or starts one request, one worker job or one transfer and holds the cursor
// until that has finished and reply processing has applied the answer.

namespace
{
    using namespace DeviceDumpProtocol;

    constexpr uint32_t longTimeoutMs = 10000;
    constexpr uint8_t triesPerStep = 3;
    constexpr int candidateTimeOutsBeforeNext = 2;

    constexpr uint32_t deviceNameBlockId = 1;
    constexpr uint32_t deviceNameParamId = 1348;
    constexpr uint32_t tempoBlockId = 2;
    constexpr uint32_t tempoParamId = 32;
    constexpr uint32_t scratchCabsArgument = 0xFFFFFFFEu; // -2: the scratchpad bank

    const char* const importErrorTitle = "Ostra-Edit";


    /** Models 16, 17 and 18 take the fixed requests by their own ids; the others by id 0. */
    uint32_t fixedRequestIdFor (uint8_t model, uint32_t requestId) noexcept
    {
        return (model >= 16 && model <= 18) ? requestId : 0;
    }

    /** Shown without waiting: the step runs inside the heartbeat, which must never wait for the player. */
    void showImportError (const juce::String& text)
    {
        DialogService::getInstance().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, importErrorTitle, text);
    }

    /** Why a transfer the sender ended without finishing failed, for the warning box. */
    juce::String transferFailureText (const SysExMultiMsgTimer& sender)
    {
        switch (sender.getState())
        {
            case SysExMultiMsgTimer::deviceError:
                return "Transfer Error: The unit refused the data (error " + juce::String (sender.getErrorCode()) + ").";
            case SysExMultiMsgTimer::outputClosed: return "Transfer Error: The connection to the unit was closed.";
            case SysExMultiMsgTimer::timedOut: return "Transfer Error: The unit did not answer.";
            case SysExMultiMsgTimer::unsendableData: return "Transfer Error: The data holds nothing this unit can take.";
            default: return {};
        }
    }
} // namespace

//==============================================================================
/** The steps themselves; a friend, so that the device manager's header names no step helpers. */
struct CorvaDeviceManager::StepRunner
{
    CorvaDeviceManager& dm;
    PresetStateMachine& op;

    /**
        Sends a step's request; the runner keeps it (user flag 1) until reply processing has handled it.
        An operation that reads behind the grid (one that does not hold the polling off) sends its
        requests behind everything else.
    */
    void send (const juce::MidiMessage& message, uint32_t timeoutMs)
    {
        dm.stepRequest = dm.sendRequest (message, requestKeptBySender, timeoutMs, op.countsAsBusy == 0);
    }

    void sendParam (uint32_t requestId, uint32_t blockId, uint32_t paramId, uint32_t value)
    {
        auto& request = dm.paramCodec.record.request;
        request.requestId = requestId;
        request.a = blockId;
        request.b = paramId;
        request.value = value;
        request.length = 0;

        juce::MidiMessage message;
        dm.paramCodec.build (message, request);
        send (message, standardTimeoutMs);
    }

    template <typename Build>
    void sendBuilt (Build&& build, uint32_t timeoutMs = standardTimeoutMs)
    {
        juce::MidiMessage message;
        build (message);
        send (message, timeoutMs);
    }

    void postOperationEvent (uint32_t code, uint8_t secondFlag)
    {
        if (code != 0)
            dm.postEvent (code, 1, secondFlag);
    }

    //==============================================================================
    void takeDeviceLock()
    {
        if (dm.candidates.size() != 1 || dm.engine == nullptr || dm.deviceLockSlot == nullptr)
            return;

        juce::String inputName, outputName;
        dm.engine->getInputName (true, inputName);
        dm.engine->getOutputName (true, outputName);

        if (! MidiProcessing::acquireDeviceLock (*dm.deviceLockSlot, (uint32_t) dm.candidates.getReference (0).model,
                                                 inputName, outputName, false))
            dm.postEvent (DeviceEvent::deviceInUse, 1, 0);
    }

    void queryDeviceVersion()
    {
        uint8_t model = 0;

        if (dm.probeModelValid != 0)
        {
            model = dm.probeModel;
        }
        else
        {
            if (op.retries >= candidateTimeOutsBeforeNext)
            {
                ++dm.candidateIndex;
                op.retries = 0;
            }

            if (dm.candidateIndex >= (uint32_t) dm.candidates.size())
                return; // no unit left to ask: the step advances without a version

            model = (uint8_t) (dm.candidates.getReference ((int) dm.candidateIndex).model & 0x7F);
        }

        SysExCodec::currentModel = model;
        dm.paramCodec.model = model;
        sendBuilt ([model] (juce::MidiMessage& m)
                   { SysExCodec::buildFrame (m, SysExCodec::functionFirmwareVersion, nullptr, 0, model); });
    }

    void queryDeviceName()
    {
        if (dm.supportsNameQuery())
            sendParam (fixedRequestIdFor (dm.paramCodec.model, ParamCodec::requestValueAndText), deviceNameBlockId, deviceNameParamId, 0);
    }

    //==============================================================================
    /** The common pattern of every worker-job step: start it, hold while it runs, then take its result. */
    template <typename Prepare, typename TakeResult>
    void runJob (uint32_t code, uint32_t argument, Prepare&& prepare, TakeResult&& takeResult)
    {
        if (dm.jobThread == nullptr && ! dm.shutDown)
        {
            dm.jobThread = dm.createDeviceManagerThread (dm.getDeviceInformation(), {});

            if (dm.jobThread != nullptr && ! dm.jobThread->isThreadRunning())
            {
                dm.jobThread->setJob (code, argument);
                prepare (*dm.jobThread);
                dm.jobThread->startThread();
            }
        }

        if (dm.jobThread == nullptr)
        {
            op.waiting = 0;
            return;
        }

        dm.takeJobProgress (op);

        if (dm.jobThread->isThreadRunning())
        {
            // The read of every preset's name is long, and nothing the player looks at waits for
            // it: an operation the player starts meanwhile goes first, once the name being asked
            // for has come (or been given up on).
            if (code == DeviceManagerThread::jobReadPresetNames && op.yielding == 0 && isPlayersOperationWaiting())
            {
                op.yielding = 1;
                dm.jobThread->signalThreadShouldExit();
            }

            dm.jobThread->getStatusText (op.busyText);
            op.waiting = 1;
            return;
        }

        if (op.yielding != 0)
        {
            // The names read so far are kept, the rest read unread; the step stays where it is and
            // the operation waits behind the player's.
            dm.jobThread.reset();
            op.yielding = 0;
            op.resumeRead = 1;
            op.waiting = 1;
            dm.operationQueue.removeFirstMatchingValue (&op);
            dm.operationQueue.add (&op);
            return;
        }

        op.waiting = 0;
        dm.takeJobProgress (op); // what it did to each slot, now final

        // The job's result decides how the step ends: a job that did not do its work leaves the
        // results it holds untaken (a partial copy must not replace a good clipboard), and the
        // operation ends cancelled when a pause stopped its requests, else failed with a box.
        if (dm.jobThread->hasJobFailed())
        {
            const auto reason = dm.jobThread->getJobFailureText();
            dm.jobThread.reset();

            if (dm.engine != nullptr && dm.engine->isCommPaused())
                op.setStatus (KelStateMachine::cancelled);
            else
                failWithBox ((reason.isNotEmpty() ? reason : juce::String ("Device Error: The unit did not complete the operation.")) + dm.describeWorkDone (op));

            return;
        }

        takeResult (*dm.jobThread);
        dm.jobThread.reset();
    }

    void runJob (uint32_t code, uint32_t argument)
    {
        runJob (code, argument, [] (DeviceManagerThread&) {}, [] (DeviceManagerThread&) {});
    }

    /** Whether an operation that holds the polling off (one the player started) waits behind this one. */
    bool isPlayersOperationWaiting() const
    {
        for (auto* queued : dm.operationQueue)
            if (queued != &op && queued->active != 0 && queued->countsAsBusy != 0)
                return true;

        return false;
    }

    void takeScratchCabs (DeviceManagerThread& job)
    {
        const auto& names = job.getCabinetNames();

        if (names.size() < numScratchCabs)
            return;

        // Under the lock the cabinet services read the list with.
        const juce::ScopedLock sl (dm.cabinetNameLock);
        dm.scratchCabs.clearQuick();

        for (int i = 0; i < numScratchCabs; ++i)
            dm.scratchCabs.add ({ names.getReference (i).name, names.getReference (i).value });
    }

    //==============================================================================
    bool isSenderBusy() const
    {
        return dm.multiMsgSender != nullptr && dm.multiMsgSender->isBusy();
    }

    /**
        preset_import and cabir_import: a preset or cabinet for a stored slot goes through the slot
        writer as a job (read before, written straight into its slot, read back); a preset for the
        edit buffer waits for the sender, then is handed to it.
    */
    void runTransfer (bool isPresetImport)
    {
        // This step's write job is under way.
        if (dm.jobThread != nullptr)
        {
            runSlotJob (0);
            return;
        }

        if (isSenderBusy())
        {
            op.waiting = 1;
            return;
        }

        op.waiting = 0;

        if (op.data.isEmpty() || dm.multiMsgSender == nullptr)
            return;

        if (isPresetImport)
        {
            // Data the unit cannot take is not sent, and the operation must not report success.
            if (! dm.translatePresetForDevice (op.data))
            {
                failWithBox ("Import Preset Error: Unable to convert preset data.");
                return;
            }

            // Only the first header is retargeted: a second preset in the stream would silently
            // overwrite its own slot, so a paste takes exactly one preset image.
            if (countPresetHeaders (op.data) != 1)
            {
                failWithBox ("Import Preset Error: The data must hold exactly one preset.");
                return;
            }

            if (op.dumpBank != editBufferBank)
            {
                runSlotJob ((uint32_t) op.dumpBank * presetsPerBank + op.dumpSlot);
                return;
            }

            if (! dm.retargetPresetDump (op.dumpBank, op.dumpSlot, op.data))
            {
                failWithBox ("Import Preset Error: Unable to set destination preset number.");
                return;
            }
        }
        else if (const auto number = findCabUploadNumber (op.data); number >= 0)
        {
            runSlotJob (DeviceManagerThread::cabinetSlotFlag | (uint32_t) number);
            return;
        }

        dm.multiMsgSender->setData (op.data.getData(), op.data.getSize(), dm.firmwareVersion.model);
        dm.multiMsgSender->start (1);
        dm.transferOwner = &op;
    }

    /** The job that writes the operation's data into the slot of the argument (see DeviceManagerThread::setSlotData). */
    void runSlotJob (uint32_t argument)
    {
        runJob (
            DeviceManagerThread::jobWriteSlot, argument, [this] (DeviceManagerThread& job)
            { job.setSlotData (op.data); },
            [] (DeviceManagerThread&) {});
    }

    /**
        Holds while the sender is busy; then a transfer of this operation that did not finish ends the
        operation: failed with a box saying why, or cancelled when a pause stopped it. Data the unit
        refused must never end as done.
    */
    void checkTransfer()
    {
        op.waiting = isSenderBusy() ? 1 : 0;

        if (op.waiting != 0 || dm.transferOwner != &op || dm.multiMsgSender == nullptr)
            return;

        dm.transferOwner = nullptr;
        const auto state = dm.multiMsgSender->getState();

        if (state == SysExMultiMsgTimer::stopped)
            op.setStatus (KelStateMachine::cancelled);
        else if (const auto text = transferFailureText (*dm.multiMsgSender); text.isNotEmpty())
            failWithBox (text);
    }

    /**
        patch_save stores the unit's edit buffer into a slot. The front panel can turn the unit to
        another preset at any moment, so the save runs as a job that captures the edit buffer's image
        (proved to be the preset edited, with its edits) and writes it straight into the slot, read
        before and after.
    */
    void savePreset()
    {
        // A slot the unit does not have is never asked for: it would not answer the slot's dump.
        if (dm.jobThread == nullptr && dm.sysInfoValid != 0 && dm.sysInfo.field4 > 0 && op.number >= (uint32_t) dm.sysInfo.field4)
        {
            failWithBox ("Save Preset Error: The unit has no preset " + juce::String (op.number) + ". Nothing was saved.");
            return;
        }

        runJob (
            DeviceManagerThread::jobSavePreset, op.number,
            [this] (DeviceManagerThread& job)
            {
                job.setExpectedPreset (op.expectedPreset);
                job.setExpectedEdits (op.expectedEdits != 0);
            },
            [] (DeviceManagerThread&) {});
    }

    enum class ReplyCheck
    {
        accepted,
        refused,  // the unit's error flag
        malformed // no whole, well-formed answer to this request
    };

    uint32_t refusalCode = 0;

    /**
        Whether a completed step request was answered as asked: a function-0x01 reply must parse and
        carry flag 0, a preset or cabinet dump must assemble (the engine already took only replies
        for the slot asked for).
    */
    ReplyCheck findRefusal (const SysExTransaction& request)
    {
        const auto* bytes = request.request.getRawData();

        if (request.request.getRawDataSize() <= functionByteIndex || bytes[0] != 0xF0)
            return ReplyCheck::accepted;

        switch (bytes[functionByteIndex])
        {
            case SysExCodec::functionParameter:
            {
                juce::MidiMessage reply;
                ParamMessageHalf half;

                if (! request.getResponse (reply, 0) || ! ParamCodec::parse (reply, half))
                    return ReplyCheck::malformed;

                refusalCode = half.flag;
                return half.flag == 0 ? ReplyCheck::accepted : ReplyCheck::refused;
            }

            case SysExCodec::functionPresetDumpRequest:
            {
                PresetDump dump;
                return SysExCodec::parseFunction03 (request, dump) ? ReplyCheck::accepted : ReplyCheck::malformed;
            }

            case SysExCodec::functionCabDumpRequest:
            {
                CabDump dump;
                return SysExCodec::parseFunction19Reply (request, dump) ? ReplyCheck::accepted : ReplyCheck::malformed;
            }

            default:
                return ReplyCheck::accepted;
        }
    }

    void failWithBox (const juce::String& text)
    {
        // Ended before the box is shown, so that nothing that runs while it shows can step it again.
        op.setStatus (KelStateMachine::failed);
        dm.operationFailureShown = true;
        showImportError (text);
    }

    //==============================================================================
    /**
        bundle_export and bundle_import: start the bundle worker's job on the step's first tick, hold
        while it runs, then take its result: the export's record into the device model's, the import's
        stored cabinets into the cabinet names. A job that did not do its work fails the operation
        with a box that says why (cancelled when a pause stopped it).
    */
    void runBundleJob (bool exporting)
    {
        if (dm.bundleWorker == nullptr && dm.makeBundleWorker && ! dm.shutDown)
            dm.bundleWorker = dm.makeBundleWorker (dm, dm.getDeviceInformation());

        auto* worker = dm.bundleWorker.get();

        if (worker == nullptr || dm.bundleRecord == nullptr)
        {
            failWithBox ("Preset+Cab Bundle is not supported by this firmware.");
            return;
        }

        if (dm.bundleJobOwner != &op)
        {
            if (worker->isRunning())
            {
                op.waiting = 1; // another operation's job is still winding down
                return;
            }

            if (exporting)
                worker->startExport();
            else
                worker->startImport (*dm.bundleRecord);

            dm.bundleJobOwner = &op;
        }

        if (worker->isRunning())
        {
            worker->getStatusText (op.busyText);
            op.waiting = 1;
            return;
        }

        op.waiting = 0;
        dm.bundleJobOwner = nullptr;

        if (worker->hasFailed())
        {
            if (dm.engine != nullptr && dm.engine->isCommPaused())
                op.setStatus (KelStateMachine::cancelled);
            else
                failWithBox (worker->getFailureText() + (exporting ? juce::String() : dm.describeWorkDone (op)));

            return;
        }

        if (exporting)
        {
            *dm.bundleRecord = worker->getRecord();
            return;
        }

        for (const auto& cab : worker->getStoredCabs())
            dm.setCabName (cab.bank, (int) cab.number, cab.name, cab.muted);
    }

    //==============================================================================
    void run (uint32_t code)
    {
        // Each group runs the steps it knows and says whether the code was one of them.
        if (! runSessionStep (code) && ! runPresetStep (code) && ! runGridStep (code))
            runBlockCopyStep (code);
    }

    /** The steps that open and close a session with the unit and read what it holds. */
    bool runSessionStep (uint32_t code)
    {
        switch (code)
        {
            case stepBeginCommunications:
                if (op.countsAsBusy != 0 && op.busyCounted == 0 && dm.configuration != nullptr)
                {
                    dm.configuration->addPollingBusy();
                    op.busyCounted = 1;
                }

                postOperationEvent (op.beginEvent, 1);
                op.endEventOwed = op.endEvent != 0 ? 1 : 0;
                break;

            case stepCompleteCommunications:
                op.endEventOwed = 0;
                postOperationEvent (op.endEvent, 0);
                op.setStatus (KelStateMachine::done);
                break;

            case stepLoopStart:
                break;

            case stepLoopEnd:
                ++op.loopIndex;
                break;

            case stepTakeDeviceLock:
                takeDeviceLock();
                break;

            case stepQueryDeviceModel:
                // Asked while nothing of the unit shows yet: with the model the editor was started for
                // known, a lost answer costs no more than any other, and the step tries again.
                sendBuilt ([] (juce::MidiMessage& m)
                           { SysExCodec::buildFrame (m, SysExCodec::functionProbe, nullptr, 0, SysExCodec::modelProbe); },
                           dm.candidates.size() == 1 ? standardTimeoutMs : longTimeoutMs);
                break;

            case stepQueryDeviceVersion: queryDeviceVersion(); break;
            case stepQueryDeviceName: queryDeviceName(); break;

            case stepQuerySysInfo:
            {
                // Asked once the unit is known, as the model it answered the version as.
                const auto model = dm.versionValid != 0 ? (uint8_t) dm.firmwareVersion.model : SysExCodec::currentModel.load();
                sendBuilt ([model] (juce::MidiMessage& m)
                           { SysExCodec::buildFrame (m, SysExCodec::functionSysInfo, nullptr, 0, model); });
                break;
            }

            case stepBlockLibRead: runJob (DeviceManagerThread::jobReadBlockLibrary, 0); break;
            case stepGetParamInfoAll: runJob (DeviceManagerThread::jobReadAllDefinitions, 0); break;
            case stepGetParamInfo: runJob (DeviceManagerThread::jobReadParamDefinition, op.jobArgument); break;
            case stepGetPatchNames:
                runJob (DeviceManagerThread::jobReadPresetNames, op.resumeRead != 0 ? DeviceManagerThread::resumeNameRead : 0u);
                break;

            case stepGetUserCabinets:
            case stepGetScratchCabinets:
                runJob (DeviceManagerThread::jobReadCabinetNames, code == stepGetUserCabinets ? op.jobArgument : scratchCabsArgument,
                        [] (DeviceManagerThread&) {}, [this] (DeviceManagerThread& job) { takeScratchCabs (job); });
                break;

            case stepEffectsPool: dm.fillBlockAvailability(); break;

            default:
                return false;
        }

        return true;
    }

    /** The steps of presets, scenes, cabinets, bundles and transfers. */
    bool runPresetStep (uint32_t code)
    {
        auto& codec = dm.paramCodec;

        switch (code)
        {
            case stepPatchSave: savePreset(); break;

            case stepPatchChange: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildPresetChange (m, op.number); }); break;

            case stepPatchRevert:
                runJob (DeviceManagerThread::jobRevertPreset, dm.getPresetBlockList().getPresetNumber());
                break;

            case stepPatchClear: runJob (DeviceManagerThread::jobClearPreset, 0); break;
            case stepPatchName: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildPresetName (m, op.text); }); break;
            case stepSceneChange: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildSceneChange (m, op.number); }); break;
            case stepSceneName: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildSceneName (m, op.number, op.text); }); break;
            case stepSceneCopyTo: runJob (DeviceManagerThread::jobSceneCopy, op.jobArgument); break;
            case stepSceneSwap: runJob (DeviceManagerThread::jobSceneSwap, op.jobArgument); break;
            case stepPatchDump: dm.stepRequest = dm.requestPresetDump (op.dumpBank, op.dumpSlot); break;
            case stepCabDump: dm.stepRequest = dm.requestCabDump (op.number); break;

            case stepBundleImport: runBundleJob (false); break;
            case stepBundleExport: runBundleJob (true); break;

            case stepPatchBatchSet:
                runJob (DeviceManagerThread::jobBatchSetParameter, 0,
                        [this] (DeviceManagerThread& job)
                        {
                            DeviceManagerThread::BatchRequest request;
                            request.blockId = op.batchValue.blockId;
                            request.paramId = op.batchValue.parameterId;
                            request.requestId = op.batchValue.requestId;
                            request.value = op.batchValue.value;
                            job.setUpdateArguments (op.batchTargets, op.number, request);
                        },
                        [] (DeviceManagerThread&) {});
                break;

            case stepPatchSceneNames:
                runJob (DeviceManagerThread::jobListPresetSceneNames, 0, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job) { dm.presetSceneNamesText = job.getResultText(); });
                break;

            case stepPresetImport: runTransfer (true); break;
            case stepCabIrImport: runTransfer (false); break;
            case stepMultiMsgTimerCheck: checkTransfer(); break;

            case stepSetTempo: sendParam (ParamCodec::requestSetValue, tempoBlockId, tempoParamId, ParamCodec::bitsOfFloat (op.tempo)); break;

            default:
                return false;
        }

        return true;
    }

    /** The steps that change blocks on the grid. */
    bool runGridStep (uint32_t code)
    {
        auto& codec = dm.paramCodec;

        switch (code)
        {
            case stepGridSetPosition: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildGridPosition (m, op.gridPosition); }); break;
            case stepEffectDelete: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildBlockDelete (m); }); break;

            case stepEffectDeleteRepeat:
                if (! op.positions.isEmpty())
                {
                    op.positions.remove (0);

                    if (! op.positions.isEmpty())
                        op.gridPosition = op.positions.getFirst();
                }
                break;

            case stepEffectInsert: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildBlockInsert (m, op.blockId); }); break;

            case stepEffectInsertRepeat:
                if (! op.inserts.isEmpty())
                {
                    op.inserts.remove (0);

                    if (! op.inserts.isEmpty())
                    {
                        op.gridPosition = op.inserts.getFirst() & 0xFFu;
                        op.blockId = op.inserts.getFirst() >> 16;
                    }
                }
                break;

            case stepEffectBypass:
                sendBuilt ([&] (juce::MidiMessage& m)
                           {
                               if (op.number > 1)
                                   codec.buildToggleBypass (m, op.blockId);
                               else
                                   codec.buildSetBypass (m, op.blockId, op.number);
                           });
                break;

            case stepEffectBypassAllScenes: runJob (DeviceManagerThread::jobBypassAllScenes, op.jobArgument); break;
            case stepEffectBypassAll: runJob (DeviceManagerThread::jobBypassAll, op.jobArgument); break;

            case stepEffectSetChannel:
                if (! op.channelChanges.isEmpty())
                {
                    const auto change = op.channelChanges.removeAndReturn (0);
                    sendBuilt ([&] (juce::MidiMessage& m)
                               { codec.buildSetChannel (m, (uint32_t) (change & 0xFFFFu), (uint32_t) (change >> 32)); });
                }
                break;

            case stepEffectSetChannelAllScenes: runJob (DeviceManagerThread::jobSetChannelAllScenes, op.jobArgument); break;

            case stepEffectChannelCopyTo:
                sendBuilt ([&] (juce::MidiMessage& m)
                           { codec.buildChannelCopy (m, op.copyBlock, (uint8_t) op.copySecond, (uint8_t) op.copyFirst); });
                break;

            case stepEffectReset: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildBlockReset (m, op.blockId); }); break;
            case stepEffectMove: sendBuilt ([&] (juce::MidiMessage& m) { codec.buildBlockMove (m, op.number); }); break;

            case stepEffectSwap:
            {
                const auto first = (uint8_t) (op.positions.size() > 0 ? op.positions[0] & 0xFFu : 0u);
                const auto second = (uint8_t) (op.positions.size() > 1 ? op.positions[1] & 0xFFu : 0u);
                sendBuilt ([&] (juce::MidiMessage& m) { codec.buildBlockSwap (m, op.blockId, first, second, op.swapMode); });
                break;
            }

            case stepBlockConnect:
                runJob (DeviceManagerThread::jobConnectCells, 0,
                        [this] (DeviceManagerThread& job) { job.setConnectionList (op.blockList); }, [] (DeviceManagerThread&) {});
                break;

            default:
                return false;
        }

        return true;
    }

    /** The steps of copying and pasting blocks, channels, layouts and switches, and the editor refresh; codes without work end here. */
    void runBlockCopyStep (uint32_t code)
    {
        switch (code)
        {
            case stepBlockCopyToBlocklib:
                runJob (DeviceManagerThread::jobCopyBlocks, op.blockId & 0xFFFFu, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job)
                        {
                            dm.blockLibraryEntries.clear();
                            job.getCopiedBlocks (dm.blockLibraryEntries);
                        });
                break;

            case stepBlockCopyToClipboard:
                runJob (DeviceManagerThread::jobCopyBlocks, op.blockId, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job) { job.getCopiedBlock (dm.blockClipboard); });
                break;

            case stepBlockPasteFromClipboard:
                runJob (DeviceManagerThread::jobPasteBlocks, op.blockId,
                        [this] (DeviceManagerThread& job) { job.setBlockToPaste (&dm.pasteRecord); }, [] (DeviceManagerThread&) {});
                break;

            case stepChannelCopyToClipboard:
                runJob (DeviceManagerThread::jobCopyBlocks, op.blockId, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job)
                        {
                            job.getCopiedBlock (dm.channelClipboard);
                            dm.channelClipboard.channelOnly = 1;
                            dm.channelClipboard.savedChannel = op.channel;
                        });
                break;

            case stepChannelPasteFromClipboard:
                runJob (DeviceManagerThread::jobPasteChannel, op.jobArgument,
                        [this] (DeviceManagerThread& job) { job.setBlockToPaste (&dm.channelPasteRecord); }, [] (DeviceManagerThread&) {});
                break;

            case stepChannelCopyToAll: runJob (DeviceManagerThread::jobCopyChannelToAll, op.jobArgument); break;
            case stepPxClearLayout: runJob (DeviceManagerThread::jobClearLayouts, op.jobArgument); break;

            case stepPxCopyLayout:
                runJob (DeviceManagerThread::jobCopyLayouts, op.jobArgument, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job) { dm.layoutClipboard = job.getLayouts(); });
                break;

            case stepPxPasteLayout:
                runJob (DeviceManagerThread::jobPasteLayouts, op.jobArgument,
                        [this] (DeviceManagerThread& job)
                        {
                            auto& layouts = job.getLayouts();
                            layouts.clearQuick();
                            layouts.addArray (dm.layoutClipboard);
                        },
                        [] (DeviceManagerThread&) {});
                break;

            case stepPxClearSwitch: runJob (DeviceManagerThread::jobClearLayoutSwitch, op.jobArgument); break;

            case stepPxCopySwitch:
            case stepPpCopySwitch:
                runJob (code == stepPxCopySwitch ? DeviceManagerThread::jobCopyLayoutSwitch : DeviceManagerThread::jobCopyPresetSwitch,
                        op.jobArgument, [] (DeviceManagerThread&) {},
                        [this] (DeviceManagerThread& job) { job.getSwitchRecord (&dm.switchClipboard); });
                break;

            case stepPxPasteSwitch:
            case stepPpPasteSwitch:
                runJob (code == stepPxPasteSwitch ? DeviceManagerThread::jobPasteLayoutSwitch : DeviceManagerThread::jobPastePresetSwitch,
                        op.jobArgument, [this] (DeviceManagerThread& job) { job.setSwitchRecord (&dm.switchClipboard); },
                        [] (DeviceManagerThread&) {});
                break;

            case stepPxSwapSwitch: runJob (DeviceManagerThread::jobSwapLayoutSwitches, op.jobArgument); break;
            case stepPpClearSwitch: runJob (DeviceManagerThread::jobClearPresetSwitch, op.jobArgument); break;
            case stepGlobalBlockUnlinkAll: runJob (DeviceManagerThread::jobUnlinkGlobalBlocks, 0); break;

            case stepQueryEditorRefresh:
            case stepClearEditorRefresh:
            {
                uint32_t blockId = 0, paramId = 0;

                if (dm.getEditorRefreshParameter (blockId, paramId))
                {
                    if (code == stepQueryEditorRefresh)
                        sendParam (fixedRequestIdFor (dm.paramCodec.model, ParamCodec::requestValueAndText), blockId, paramId, 0);
                    else
                        sendParam (ParamCodec::requestSetValue, blockId, paramId, 0);
                }
                break;
            }

            default:
                break; // codes without work, and codes the table does not know
        }
    }

    /** Lets go of a handled request and moves on, tries again, or ends the operation. */
    void complete()
    {
        if (! op.active)
            return;

        auto* request = dm.stepRequest;

        if (request == nullptr)
        {
            op.nextStep();
            return;
        }

        const auto status = request->getStatus();

        if (status == SysExTransaction::pending || (request->userTag & requestHandled) == 0)
            return;

        const auto refusal = status == SysExTransaction::complete ? findRefusal (*request) : ReplyCheck::accepted;
        delete request;
        dm.stepRequest = nullptr;

        if (refusal == ReplyCheck::refused)
        {
            // The unit answered with its error flag: it did not do what was asked, and asking again
            // will not change its mind. An optional step just moves on.
            if (op.isCursorInsideSteps() && op.required[op.cursor] != 0)
                failWithBox ("Device Error: The unit refused the request (error " + juce::String (refusalCode) + ").");
            else
                op.nextStep();
        }
        else if (status == SysExTransaction::complete && refusal == ReplyCheck::accepted)
        {
            op.nextStep();
        }
        else if (status == SysExTransaction::cancelled)
        {
            // The request never reached the unit (communication was paused or stopped): the operation
            // did not happen, so it must neither end as done nor post its end event.
            op.setStatus (KelStateMachine::cancelled);
        }
        else if (++op.retries >= triesPerStep) // timed out, or an answer that is not a whole reply
        {
            if (op.isCursorInsideSteps() && op.required[op.cursor] != 0)
                op.setStatus (KelStateMachine::failed);
            else
                op.nextStep();
        }
    }
};

//==============================================================================
void CorvaDeviceManager::runOperationStep (PresetStateMachine* operation)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (operation == nullptr)
        return;

    const bool showProgress = operation->showProgress != 0;
    const bool showWaitCursor = operation->showWaitCursor != 0;
    const auto busyText = operation->busyText;

    if (operation->active == 0)
        return;

    if (showProgress && juce::Time::getMillisecondCounter() - operation->queuedAtMs > operation->progressDelayMs)
    {
        progressDisplay.value = (operation->progressFull != 0 || multiMsgSender == nullptr) ? 1.0 : multiMsgSender->getProgress();
        progressDisplay.text = busyText;
        progressDisplay.visible = true;
        showProgressDisplay();
    }

    if (showWaitCursor)
        KelLookAndFeel::setBusyOnDefault (true);

    StepRunner runner { *this, *operation };

    if (engine != nullptr && ! engine->isConnected())
    {
        if (stepRequest != nullptr)
        {
            if (stepRequest->getStatus() == SysExTransaction::pending || (stepRequest->userTag & requestHandled) == 0)
            {
                operation = nullptr; // wait for the engine and reply processing to let go of it
            }
            else
            {
                delete stepRequest;
                stepRequest = nullptr;
            }
        }

        if (operation != nullptr)
            runner.op.setStatus (KelStateMachine::aborted);
    }
    else if (operation->outdated != 0 && stepRequest == nullptr)
    {
        // Its request in flight has settled: it stops here, and a job it started is let go.
        runner.op.setStatus (KelStateMachine::aborted);
    }
    else
    {
        const auto code = operation->getCurrentStepCode();
        const bool actsWhileInFlight = code == stepBeginCommunications || code == stepCompleteCommunications
                                    || code == stepTakeDeviceLock;

        if (stepRequest == nullptr || actsWhileInFlight)
            runner.run (code);

        runner.complete();
    }

    if (runner.op.active == 0)
    {
        if (showProgress)
        {
            progressDisplay.visible = false;
            showProgressDisplay();
        }

        if (showWaitCursor)
            KelLookAndFeel::setBusyOnDefault (false);
    }
}
