#pragma once

#include "core/MostRecentPresetList.h"
#include "comm/DeviceLock.h"
#include "comm/ParamCodec.h"
#include "comm/SysExIdentity.h"
#include "device/BlockStateRecord.h"
#include "device/DeviceEvent.h"
#include "device/DeviceInformation.h"
#include "device/DeviceManagerThread.h"
#include "device/DeviceOperationTable.h"
#include "device/PresetBlockList.h"
#include "device/PresetCabBundleWorker.h"
#include "device/PresetStateMachine.h"
#include "device/PxLayoutData.h"
#include "device/BlockRecord.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <vector>

namespace juce
{
    class PopupMenu;
}

class BlockLibraryLoader;
class CorvaGlobalConfiguration;
class EffectManager;
class MidiProcessing;
class PresetCabBundleData;
class PresetDumpConverter;
class SysExMultiMsgTimer;
class SysExTransaction;
struct PxSwitchCategory;

/**
    The editor's model of the connected unit of the third generation, and the engine that changes it.

    It holds what the editor knows of the unit (model, firmware, name, system information, which
    block ids exist, the current preset with its routing grid and the state of every block, the
    scratchpad cabinet names, the clipboards and the results of bulk reads), owns the 59 device
    operations with their queue, and announces the operations' beginnings and ends through one
    event slot. The model subclass (OstraDeviceManager) answers the pure virtual operations and
    the firmware gates.

    One instance lives for the whole program; the singleton container creates it and deletes it
    first at shutdown. Its listeners hear of a new event when the main window's timer calls
    deliverPendingEvent, synchronously on the message thread.

    Threads: the operations, their queue, the clipboards and the results are for the message thread
    only. The event slot, the preset, the block table and the flags with their own lock may be read
    from any thread; each is guarded by its own recursive lock. Where two are held together, the
    preset lock comes before the block-table lock.
*/
class CorvaDeviceManager : public juce::ChangeBroadcaster
{
public:
    /** The services the device manager works with; any of them may be missing (then it does without). */
    struct Services
    {
        MidiProcessing* engine = nullptr;
        EffectManager* effectManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        BlockLibraryLoader* libraryManager = nullptr;
        PresetDumpConverter* presetTranslator = nullptr;
        /** The application's slot for the inter-process device lock. */
        DeviceLockSlot* deviceLockSlot = nullptr;
        /** Makes the bundle worker of the bundle operations; without it they fail with a warning. */
        PresetCabBundleWorker::Factory makeBundleWorker;
    };

    /** A unit that may answer on the chosen ports, as the main window found it. */
    struct Candidate
    {
        int32_t model = 0;
        int32_t firmwareMajor = 0;
        int32_t firmwareMinor = 0;
        int32_t flag = 0;
    };

    /** One scratchpad cabinet: its name and the unit's value for it. */
    struct ScratchCab
    {
        juce::String name;
        uint32_t value = 0;
    };

    static constexpr int numOperations = DeviceOperationTable::numOperations;
    static constexpr int numBlockIds = 206;
    static constexpr int numGridCells = PresetBlockList::numCells;
    static constexpr int numScratchCabs = 16;
    static constexpr int recentPresetLimit = 10;

    /** The blocks that stand in no grid cell and have a state record of their own. */
    static constexpr uint32_t controllersBlockId = 2;
    static constexpr uint32_t footControllerBlockId = 199;
    static constexpr uint32_t performanceBlockId = 201;

    /**
        How long destruction waits for each request still held by the communication engine to be
        let go: longer than the longest request (a preset or cabinet transfer, 10000 ms).
    */
    static constexpr int shutdownWaitMs = WaitScale::scaled (12000);

    /** Builds the model with every operation defined and idle. Message thread. */
    explicit CorvaDeviceManager (const Services& services);

    /**
        Frees everything it owns. The worker threads call into the whole object, the model
        subclass's overrides included, so they must have been stopped (shutdown) before any part of
        it goes: the most derived destructor or the owner calls shutdown first. Message thread.
    */
    ~CorvaDeviceManager() override;

    /**
        Stops every worker thread (the polling thread, the operations' job, the bundle worker and the
        threads still winding down): each cancels the request it waits for and is waited for until
        it has ended, which that request's own time-out bounds; none is ever killed. Then it lets go
        of its requests once the engine has, and keeps the definitions read so far unless a reading
        operation was cut short. No worker starts afterwards. Call it before any part of the object
        is destroyed; later calls do nothing. Message thread.
    */
    void shutdown();

    /** Whether shutdown has run. Message thread. */
    bool isShutDown() const noexcept { return shutDown; }

    //==============================================================================
    // The event slot

    /**
        Posts an event: under the event lock the slot takes the code and flags and is marked pending.
        When an event is already pending the new one waits behind it (up to maxWaitingEvents, the
        oldest waiting one dropped beyond that), so that an end event is never lost to a later one.
        Any thread.
    */
    void postEvent (uint32_t code, uint8_t firstFlag, uint8_t secondFlag);

    /**
        The code of the last event and, for non-null outputs, its two flags, read under the event lock.
        Does not clear the pending flag. Any thread.
    */
    uint32_t getLastEvent (uint8_t* firstFlag, uint8_t* secondFlag) const;

    /** Whether the last event is the end event of an operation that did not do its work. Any thread. */
    bool isLastEventFailedEnd() const;

    /** Whether an event waits to be delivered. Any thread. */
    bool isEventPending() const;

    /**
        Takes and clears the pending flag under the event lock; when it was set, tells every listener
        synchronously (they read the event with getLastEvent), then moves the next waiting event, if
        any, into the slot as pending for the next call. Returns whether it delivered an event.
        Message thread: the main window's timer.
    */
    bool deliverPendingEvent();

    static constexpr size_t maxWaitingEvents = 256;

    //==============================================================================
    // Device operations

    /** One of the 59 operations. Message thread. */
    PresetStateMachine& getOperation (OperationId id) noexcept;
    const PresetStateMachine& getOperation (OperationId id) const noexcept;

    /**
        Queues an operation: resets it and its arguments, marks it active and running with the time it
        was queued, and appends it to the queue. The requester fills the arguments afterwards. When
        countsAsBusy is set, the operation counts in the settings' busy counter (polling is held off
        while that counter is above 0) from its beginning until it leaves the queue: one that waits
        behind a long read does not hold the current preset's reads off meanwhile.

        A null operation is ignored, and so is a second request for an operation that is already
        active: it keeps running with its own arguments and is not counted again. Returns whether the
        operation was queued. Message thread.
    */
    bool queueOperation (PresetStateMachine* operation);

    /**
        Makes a queued operation depend on one queued before it, whose work it builds on (a paste into
        the block an insert makes): when the earlier one ends without being done, the later one is
        dropped without running a step (cancelled), so are the operations that depend on it in turn,
        and the player is told which were not done and why. False, nothing changed, unless both are
        queued and earlier stands ahead of later. Message thread.
    */
    bool queueAfter (PresetStateMachine& later, const PresetStateMachine& earlier);

    /**
        Queues "Query All Param Definitions" to read every definition and name list again, the user
        cabinet bank included (the operation's argument -1). An operation already queued keeps its own
        argument. Returns whether it was queued. Message thread.
    */
    bool queueAllDefinitionsQuery();

    /** The queued operations, oldest (the head) first. Message thread. */
    const juce::Array<PresetStateMachine*>& getOperationQueue() const noexcept { return operationQueue; }

    /** The oldest queued operation, or nullptr when the queue is empty. Message thread. */
    PresetStateMachine* getHeadOperation() const noexcept { return operationQueue.getFirst(); }

    /**
        Removes an operation that has ended (no longer active) from the queue and, when it counts as
        busy, takes it off the busy counter (never below 0). One that ended without being done drops
        the operations that depend on it (see queueAfter). A Save Preset that ended done writes the
        saved name into the preset-name list now. An active operation, or one that is not
        queued, is left alone and false returned. An operation that reads definitions, preset names
        or cabinet names saves the changed definitions as it leaves (saveChangedDefinitions).
        Message thread: the owner of the queue.
    */
    bool removeEndedOperation (PresetStateMachine* operation);

    /**
        Writes the effect manager's definitions to the definitions cache of the unit's model and
        firmware (in the folder of EFFECT_DEFS_DIR) when at least one of them is marked changed, so
        that the next start need not read them from the unit again; otherwise does nothing. Runs
        when the operations that read definitions or names end, and from the destructor.

        A cache is written only from a complete read: not while a reading operation that ended
        without doing all its work (aborted by an unplug, failed, cancelled) has not been done again
        since, nor while a cabinet list the cache holds has an unread entry. A start that took such a
        cache would never read the missing names again. Message thread.
    */
    void saveChangedDefinitions();

    //==============================================================================
    // The operation step runner (message thread)

    /**
        Runs one step of an operation (the head of the queue): sends at most one request, starts or
        watches one worker job or one multi-message transfer, and moves the cursor once that has
        finished. A timed-out request is sent again up to three times per step. The caller reads the
        operation's active and status afterwards. A null operation is ignored. Message thread.
    */
    void runOperationStep (PresetStateMachine* operation);

    /**
        What the owner of the queue does on each tick while communication is on: runs a step of the head
        operation and, when it has ended, takes it off the queue. A failed operation then shows the
        communication time-out alert (when its alertOnFailure is set) and posts event 1, as does one
        whose request was cancelled. Returns whether the head ended. Message thread.
    */
    bool runHeadOperation();

    /** The text of the communication time-out alert for an operation that failed on its endStep. */
    static juce::String makeOperationTimeOutText (const KelStateMachine& operation);

    /** Whether an operation that ended is one the player started and the unit's loss cut short: the player is told. */
    bool tellsAbort (const PresetStateMachine& operation) const;

    /** What an operation cut short by the unit's loss did and did not do; job is its worker job, when it had one. */
    juce::String describeAbort (const PresetStateMachine& operation, const DeviceManagerThread* job) const;

    /**
        For an operation whose work is a list (a batch edit's presets, a bundle import's places), what
        of it was done and what was not, as paragraphs to add to a failure's text; empty for others.
    */
    juce::String describeWorkDone (const PresetStateMachine& operation) const;

    /** The alert of an operation that failed because the unit answered as another model: names both models. */
    static juce::String makeOtherModelText (const KelStateMachine& operation, uint8_t answered, uint8_t expected);

    /**
        The alert of an operation that failed: the unit answering as another model when the engine has
        seen that since its last matched answer, else the communication time-out.
    */
    juce::String describeOperationFailure (const KelStateMachine& operation) const;

    /**
        Queues a request on the engine and on the request list, so that reply processing applies its
        answer first: a transaction with the message, the user flags, the time-out and bulk (see
        SysExTransaction). The caller keeps it when user flag 1 is given. nullptr without an engine.
    */
    SysExTransaction* sendRequest (const juce::MidiMessage& message, uint32_t userFlags, uint32_t timeoutMs, bool bulk = false);

    /** A preset dump request for bank and slot (user flag 1, 3000 ms), queued as by sendRequest. Message thread. */
    SysExTransaction* requestPresetDump (uint32_t bank, uint32_t slot);

    /** A cabinet dump request (user flag 1, 3000 ms), queued as by sendRequest. Message thread. */
    SysExTransaction* requestCabDump (uint32_t cabNumber);

    /**
        Makes preset dump data fit the connected unit, under the translator lock. Data of the unit's own
        model is left as it is; data of a model the unit accepts (16, 17 and 18 take one another's) is
        converted by the shared translator; anything else fails, data untouched, because sending it
        unconverted would give the unit a preset of a different layout.
        Any thread.
    */
    bool translatePresetForDevice (juce::MemoryBlock& presetData);

    /**
        Points preset dump data at a destination (bank, slot) by rebuilding its 0x77 header in place,
        under the translator lock. False, data untouched, when the header is missing or does not parse
        or build. Any thread.
    */
    bool retargetPresetDump (uint16_t bank, uint16_t slot, juce::MemoryBlock& presetData);

    /** retargetPresetDump's work, without the lock: a pure function of its arguments. Any thread. */
    static bool pointPresetDumpAt (uint16_t bank, uint16_t slot, juce::MemoryBlock& presetData);

    /** How the progress display of the running operation should look. */
    struct ProgressDisplay
    {
        bool visible = false;
        double value = 0.0;
        juce::String text;
    };

    /** Where the progress display shows: the main content's progress bar implements it. Message thread. */
    class ProgressView
    {
    public:
        virtual ~ProgressView() = default;

        /** Shows the display's value and text, or hides the view when the display is not visible. */
        virtual void showProgressDisplay (const ProgressDisplay& display) = 0;
    };

    /** The state the step runner gives the main window's progress display. Message thread. */
    const ProgressDisplay& getProgressDisplay() const noexcept { return progressDisplay; }

    /** Whether a request of the step runner is in flight (the owner cancels a begun operation only once none is). */
    bool isStepRequestInFlight() const noexcept { return stepRequest != nullptr; }

    /** Hides the progress display of the running operation (its owner dropped it), on the window's bar too. Message thread. */
    void hideProgressDisplay();

    /**
        Whether a step has already told the user why its operation failed, clearing the note; the
        owner of the queue then shows no time-out alert. Message thread.
    */
    bool takeOperationFailureShown() noexcept
    {
        const auto wasShown = operationFailureShown;
        operationFailureShown = false;
        return wasShown;
    }

    /** Whether a worker job of the step runner exists (running, or ended and not yet reaped). Message thread. */
    bool hasJobThread() const noexcept { return jobThread != nullptr; }

    /**
        What the owner of the queue does with an operation that has ended, before it takes it off the
        queue: one the player started that the unit's loss cut short tells the player what it did and
        did not do (see describeAbort), and a worker job it left behind is asked to stop and deleted
        once it has, never taken by the next operation as its own. Message thread.
    */
    void reportEndedOperation (PresetStateMachine& operation);

    /** Copies how far the operation's worker job has got (a batch edit's presets done) into it. Message thread. */
    void takeJobProgress (PresetStateMachine& operation);

    /** Asks this operation's bundle job, if one runs, to stop; true once none runs (a begun operation is dropped only then). */
    bool releaseBundleJob (const PresetStateMachine& operation);

    /**
        What the player is told of operations that the owner of the queue dropped, or that ended,
        while the unit was away: one text for all of them, empty when none was the player's.
    */
    juce::String describeDropped (const juce::Array<const PresetStateMachine*>& stopped) const;

    /**
        Sleeps up to timeoutMs until what the head operation's step waits for is over: its request let
        go by the engine, or its worker job ended. Returns at once when the step waits for neither.
        Lets the owner of the queue run the next step in the same tick when the unit answers quickly;
        it changes nothing itself. Message thread.
    */
    void waitForStepWork (int timeoutMs);

    /** Where the head operation stands: the owner runs further steps in one tick only while this changes. */
    struct StepProgress
    {
        const void* head = nullptr;
        int queueSize = 0;
        int32_t cursor = 0;
        uint32_t loopIndex = 0;
        uint8_t active = 0, retries = 0;
        const void* request = nullptr;
        bool requestReleased = false, requestHandled = false, hasJob = false, jobRunning = false;

        bool operator== (const StepProgress& other) const noexcept
        {
            return std::tie (head, queueSize, cursor, loopIndex, active, retries, request, requestReleased, requestHandled, hasJob, jobRunning)
                == std::tie (other.head, other.queueSize, other.cursor, other.loopIndex, other.active, other.retries, other.request,
                             other.requestReleased, other.requestHandled, other.hasJob, other.jobRunning);
        }

        bool operator!= (const StepProgress& other) const noexcept { return ! operator== (other); }
    };

    /** Where the head operation stands now (see StepProgress). Message thread. */
    StepProgress getStepProgress() const;

    /** Asks the step runner's job to end without waiting; deletes it once ended. Whether no job thread is left. Message thread. */
    bool releaseJobThread();

    /** The polling thread, or nullptr when none runs; the owner copies its results with try-locks. Message thread. */
    DeviceManagerThread* getPollingThread() const noexcept { return pollingThread.get(); }

    /** Puts the names the polling thread read again over their unread entries; while no operation is queued, hands it those still unread. Message thread. */
    void followUpUnreadPresetNames();

    //==============================================================================
    // Identity of the unit

    /** The model byte of the unit that answered the version query (18 for the Ostra; 0 until then). */
    uint8_t getModelByte() const noexcept { return firmwareVersion.model; }

    /** The firmware version and model byte, as worker threads receive them. Message thread. */
    DeviceInformation getDeviceInformation() const;

    bool isVersionValid() const noexcept { return versionValid != 0; }
    const FirmwareVersionRecord& getFirmwareVersion() const noexcept { return firmwareVersion; }
    bool isSysInfoValid() const noexcept { return sysInfoValid != 0; }
    const SysInfoRecord& getSysInfo() const noexcept { return sysInfo; }
    const juce::String& getDeviceName() const noexcept { return deviceName; }

    /** Replaces the units that may answer on the chosen ports and starts again with the first. Message thread. */
    void setCandidates (const juce::Array<Candidate>& newCandidates);
    const juce::Array<Candidate>& getCandidates() const noexcept { return candidates; }

    /** Whether the block id exists on the connected unit for its firmware; false for ids beyond the table. */
    bool isBlockAvailable (uint32_t blockId) const noexcept;

    /** Bit 6 of the firmware major marks a test release; every version comparison leaves it out. */
    static constexpr uint32_t firmwareTestReleaseBit = 0x40;

    /** Whether both the firmware version and the system information have been read: every firmware gate needs them. */
    bool isIdentityKnown() const noexcept { return versionValid != 0 && sysInfoValid != 0; }

    /** The firmware major as the gates compare it: with the test-release bit cleared. */
    uint32_t getGateMajor() const noexcept { return firmwareVersion.major & ~firmwareTestReleaseBit; }

    /**
        Whether the identity is known and the firmware is major.minor or later: a higher major, or the same
        major and at least that minor. Any thread (the identity changes only while the unit is queried).
    */
    bool hasFirmwareAtLeast (uint32_t major, uint32_t minor) const noexcept;

    //==============================================================================
    // The current preset, its grid and the block table

    /** Whether a block list of the current preset has been stored. Any thread (preset lock). */
    bool isPresetValid() const;

    /** A copy of the current preset's block list (all zero before the first). Any thread (preset lock). */
    PresetBlockList getPresetBlockList() const;

    /** Copies the current preset's block list into list when one is stored; false (list untouched) otherwise. Any thread (preset lock). */
    bool copyPresetBlockList (PresetBlockList& list) const;

    /** The grid cell at column 0..13 and row 0..5 (cell column x 6 + row); an empty cell outside the grid. Any thread. */
    PresetBlockList::GridCell getGridCell (int column, int row) const;

    /**
        Stores a valid block list that the polling thread reported as the current preset and marks the
        preset valid. Message thread: the main window's timer.
    */
    void storePolledBlockList (const PresetBlockList& list);

    /**
        Rebuilds the block table from one polling pass: every record is cleared, then each polled record
        is placed, the block-table lock taken per record: blocks 2, 199 and 201 into their own records,
        any other block, once a preset is valid, into the record of the first grid cell that holds its
        block id. Records of blocks in no cell (an all-zero record of a failed read among them) are
        dropped. Message thread: the main window's timer.
    */
    void storePolledBlockStates (const juce::Array<BlockStateRecord>& polledStates);

    /** Forgets the preset: not valid, an all-zero block list and block table. Message thread. */
    void clearPreset();

    /**
        The unit was found again: forgets what the last version query learned (the version and
        system information, the probe's answer and the unit's name) so that nothing is taken from a
        unit that may have changed; the model byte stays until the next answer. An "Initialization"
        under way is outdated: it ends quietly at its next step, so that the identification queued
        behind it does not wait on its lost answers. Message thread.
    */
    void forgetIdentity();

    /**
        The unit was lost: asks the polling thread to stop (without waiting) and forgets the preset.
        Message thread.
    */
    void releaseLostUnit();

    /** A copy of the block table's record for grid cell 0..83; an all-zero record outside. Any thread. */
    BlockStateRecord getBlockTableRecord (int cell) const;

    /**
        Counts that change whenever a record of the block table (or an own record) changes, and
        whenever the current preset's block list changes or whether there is one, so that a reader can
        tell that nothing changed since it last looked. Any thread.
    */
    uint32_t getBlockTableGeneration() const noexcept { return blockTableGeneration.load(); }
    uint32_t getPresetGeneration() const noexcept { return presetGeneration.load(); }

    /** A copy of the own record of block 2, 199 or 201; an all-zero record for any other id. Any thread. */
    BlockStateRecord getOwnStateRecord (uint32_t blockId) const;

    /** The preset lock: readers of the grid take it, and the main window while it collects polled data. */
    juce::CriticalSection& getPresetLock() noexcept { return presetLock; }

    /** Taken by the librarian's worker while it writes a preset name into the editor-side name list. */
    juce::CriticalSection& getPresetNameLock() noexcept { return presetNameLock; }

    //==============================================================================
    // Flags

    /** Whether the editor-refresh parameter was last read as nonzero. Any thread (its own lock). */
    bool isEditorRefreshFlagSet() const;
    void setEditorRefreshFlag (bool isSet);

    /** Polled data are copied into the model only while this is set. Any thread (its own lock). */
    bool isPollingEnabled() const;
    void setPollingEnabled (bool shouldBeEnabled);

    /** Set when Initialization is requested; the pages that act on it clear it. Message thread. */
    bool isInitRequested() const noexcept { return initRequested != 0; }
    void setInitRequested (bool isRequested) noexcept { initRequested = isRequested ? 1 : 0; }

    /** The millisecond counter of the main window's last copy of polled states; 0 forces a copy. Message thread. */
    uint32_t getLastBlockCopyMs() const noexcept { return lastBlockCopyMs; }
    void setLastBlockCopyMs (uint32_t milliseconds) noexcept { lastBlockCopyMs = milliseconds; }

    /** The flag field of the unit's last answer to a block insert. Message thread. */
    uint32_t getInsertResult() const noexcept { return insertResult; }

    //==============================================================================
    // Reply processing (message thread)

    /** User flags in the userTag of a request the device manager sent on its own account. */
    static constexpr uint32_t requestKeptBySender = 1;
    static constexpr uint32_t requestHandled = 2;
    static constexpr uint32_t requestWarnOnTimeOut = 4;

    /**
        Puts a request that has been queued on the engine on the request list, behind the others, so
        that processReplies applies its answer. Without user flag 1 the list owns it from now on. A null
        pointer is ignored. Message thread.
    */
    void addToRequestList (SysExTransaction* transaction);

    /** The number of requests awaiting reply processing. Message thread. */
    int getNumRequestsAwaitingReplies() const noexcept { return (int) requestList.size(); }

    /**
        Looks at the oldest request on the request list. Once it has finished, its answer is written into
        the model (or its time-out reported: a warning box for user flag 4), it gets user flag 2 and leaves
        the list, and it is deleted unless its sender keeps it (user flag 1). A pending request holds back
        the ones behind it. At most one request per call. Message thread: the main window's timer.
    */
    virtual void processReplies();

    /** Applies the first reply of a finished function-0x01 request; false when it is not such a reply. Message thread. */
    virtual bool handleParamReply (const SysExTransaction& transaction);

    /** The model byte of the unit that acknowledged the probe, and whether one did. */
    bool isProbeModelValid() const noexcept { return probeModelValid != 0; }
    uint8_t getProbeModel() const noexcept { return probeModel; }

    /** The text of the message box titled for a request that timed out. */
    static juce::String makeTimeOutText (uint32_t function, int received, uint32_t expected);

    //==============================================================================
    // Results and clipboards (message thread)

    const juce::MemoryBlock& getPresetDumpData() const noexcept { return presetDumpData; }
    const juce::MemoryBlock& getCabDumpData() const noexcept { return cabDumpData; }
    PresetCabBundleData& getBundleRecord() noexcept { return *bundleRecord; }
    const juce::String& getPresetSceneNamesText() const noexcept { return presetSceneNamesText; }
    MostRecentPresetList& getRecentPresets() noexcept { return recentPresets; }
    const juce::Array<ScratchCab>& getScratchCabs() const noexcept { return scratchCabs; }

    BlockRecord& getBlockClipboard() noexcept { return blockClipboard; }
    BlockRecord& getChannelClipboard() noexcept { return channelClipboard; }
    /** What the queued Block Paste and Channel Paste write, each its own. */
    const BlockRecord& getPasteRecord() const noexcept { return pasteRecord; }
    const BlockRecord& getChannelPasteRecord() const noexcept { return channelPasteRecord; }
    PxLayoutSwitch& getSwitchClipboard() noexcept { return switchClipboard; }
    juce::Array<PxLayoutData>& getLayoutClipboard() noexcept { return layoutClipboard; }

    /**
        The main window's progress bar, or none: the step runner shows its progress display there.
        Message thread.
    */
    void setProgressBar (ProgressView* newProgressBar) noexcept { progressBar = newProgressBar; }
    ProgressView* getProgressBar() const noexcept { return progressBar; }

    //==============================================================================
    // Queries of the device model. Any thread: each takes the lock it names and copies out.

    /**
        The state record of a block, under the block-table lock: an all-zero record for block 0, the own
        records of blocks 2, 199 and 201; otherwise, once a preset is valid, the record of the first grid
        cell holding the block. False when there is none.
    */
    bool getBlockState (uint32_t blockId, BlockStateRecord& state) const;

    /**
        The current channel of a block: 0 for shunts and block 1, the own records' channels for blocks 2,
        199 and 201, otherwise the channel of the first table record of that block. False before a preset
        is valid and when no record holds the block.
    */
    bool getBlockChannel (uint32_t blockId, uint32_t& channel) const;

    /** The 84 grid cells in cell order, each block id | input mask << 16; left untouched before a preset is valid. */
    void getPresetBlocks (juce::Array<uint32_t>& cells) const;

    /**
        The first block of the effect type that the unit has and (once a preset is valid) that stands in no
        grid cell. False when there is none.
    */
    bool getBlockIdsOfType (int effectType, uint32_t& blockId) const;

    /**
        The grid cells a cell takes its input from (in the column before, rows in order) and feeds (in the
        column after). Nothing for a cell outside the grid or before a preset is valid.
    */
    void getBlockInputsOutputs (int cell, juce::Array<int>& inputCells, juce::Array<int>& outputCells) const;

    /**
        The preset names as lists show them (trimmed, "<EMPTY>" when blank), indexed by preset number.
        With withCurrentName set and the current preset edited, the current preset's name stands at its
        number (slots before it that the list does not hold read "<UNREAD>").
    */
    void getPresetNameList (juce::StringArray& names, bool withCurrentName) const;

    /** Appends a new copy of every block-library entry. Message thread (the entries are). */
    void getBlockLibraryEntries (juce::OwnedArray<BlockRecord>& entries) const;

    /**
        Fills the recent-preset menu: one item per recent preset up to maxRecentPresetNumber (id number x 65536 + 2545, "%03d: " or,
        for units with more than 999 presets, "%04d: " of the number plus the display offset, then its
        name), a separator and "Clear" (2546); a single disabled "<Empty>" (2546) without recent presets.
        Message thread.
    */
    void getNumberedPresetNames (juce::PopupMenu& menu) const;

    static constexpr int recentPresetItemBase = 2545;
    static constexpr int clearRecentPresetsItemId = 2546;

    /** The highest preset number a recent-preset item can carry (its id must stay a positive int); higher ones are left out. */
    static constexpr int32_t maxRecentPresetNumber = 0x7FFF;

    //==============================================================================
    // Requests. Message thread. Each queues its operation unless that is already active, and only then
    // fills the operation's arguments; the operation's events tell when it has run.

    /**
        Queues Initialization (and marks it requested), then in any case replaces the polling thread: the
        old one is stopped (waiting long enough for its request to leave the engine) and a new
        "PollingThread" is started polling.
    */
    void requestInitialization();

    /**
        Queues Change Preset, unless it is queued already. With prompt set, a valid, edited current
        preset and PROMPT_EDITED on, asks first and returns at once: OK queues it then, Cancel queues
        nothing.
    */
    void requestChangePreset (int presetNumber, bool prompt);

    /**
        Whether work that changes the unit's preset (and so drops the current preset's edits) must be
        confirmed first: the current preset is valid and edited and PROMPT_EDITED is on.
    */
    bool needsConfirmationToLeaveEditedPreset() const;

    /**
        Runs onGoAhead when work that drops the current preset's edits may go ahead: at once when no
        confirmation is needed, else once the user has answered OK to question (shown after "The
        current preset is edited."); Cancel runs nothing. Returns at once. While such a question is
        open a second one is not asked: that request runs nothing. onGoAhead never runs once this
        manager is gone. Message thread.
    */
    void confirmLeavingEditedPreset (const juce::String& question, std::function<void()> onGoAhead);

    /** Whether the question of confirmLeavingEditedPreset is open. */
    bool isAskingToLeaveEditedPreset() const noexcept { return askingToLeaveEditedPreset; }

    /** Queues Revert Preset for the current preset; nothing before a preset is valid. */
    void requestRevertPreset();

    void requestSetPresetName (const juce::String& name);

    /** Queues Save Preset; the name goes into the preset-name list once it succeeded. The unit must still hold the
        preset and edits it holds now (as polled), or those the player was asked about (Save a Copy; -1: whichever). */
    void requestSavePreset (int presetNumber);
    void requestSavePreset (int presetNumber, int32_t editedPreset, bool editedPresetHasEdits);

    /** Queues Paste Preset with a copy of the data; false without data or while it is active. */
    bool requestPastePreset (int bank, int slot, const juce::MemoryBlock* presetData);

    void requestSetSceneName (int scene, const juce::String& name);

    /** Set Channel in all scenes, or in the current scene; nothing for block 0 or a shunt. */
    void requestSetChannel (uint32_t blockId, uint32_t channel, bool allScenes);

    void requestInsertBlock (int cell, uint32_t blockId);

    /** Insert Block for entries of cell (low 8 bits) | block id << 16; nothing for an empty list. */
    void requestInsertBlocks (const juce::Array<uint32_t>& entries);

    void requestSwapBlocks (uint32_t blockId, uint32_t positionA, uint32_t positionB, uint8_t mode);

    /**
        Block Paste of a copy of the record, or of the block clipboard; nothing for block 0 or a shunt.
        Each paste operation has its own record, taken when it is queued: a paste still waiting is
        never changed by a later one. Returns whether it was queued (not while a Block Paste waits).
    */
    bool requestPasteBlock (uint32_t blockId, const BlockRecord* record);

    /**
        Channel Paste of a copy of the record into channel (high 16 bits) of block (low 16 bits) of the
        job argument; nothing while a Channel Paste waits. Returns whether it was queued.
    */
    bool requestPasteChannel (uint32_t jobArgument, const BlockRecord& record);

    /**
        Queues Import User Cab with the upload messages the model builds from the impulse response (and
        the name list updated); false while it is active or when the messages cannot be built.
    */
    virtual bool importUserCab (int bank, int number, const juce::MemoryBlock& impulseData);

    /**
        Whether the unit resets an amp channel itself (the librarian's "Reset Amp Blocks" then runs the
        model's soft reset instead of reading, resetting and writing back each channel). False here.
    */
    virtual bool supportsAmpSoftReset() const { return false; }

    /**
        The step effects_pool: clears blockAvailable and marks the blocks the unit has for its firmware.
        Message thread.
    */
    virtual void fillBlockAvailability();

    //==============================================================================
    // Model services and firmware gates: the base class answers false (or nothing); the model
    // subclass answers from the firmware version. Any thread unless said otherwise.

    /** Asks the unit for a block's state values; the answer goes to reply processing. Message thread. */
    virtual void sendBlockQuery (uint32_t blockId) = 0;
    virtual void sendBlockQueryExtended (uint32_t blockId) = 0;

    virtual bool supportsDeviceQueries() const;
    virtual bool featureGate1() const;
    virtual bool getGatedParameter (uint32_t& blockId, uint32_t& parameterId) const;
    virtual bool getGatedParameterPair (uint32_t& firstBlockId, uint32_t& firstParameterId,
                                        uint32_t& secondBlockId, uint32_t& secondParameterId) const;

    /** The message operations write why a feature is missing into message and answer false. */
    virtual bool supportsLayoutLinks (juce::String& message) const;

    virtual bool getSwitchParamLabel (int category, int function, int index, juce::String& text) const;
    virtual const PxSwitchCategory* getSwitchFunctionTable (int category) const;
    virtual bool supportsSceneManager (juce::String& message) const;
    virtual bool supportsSceneSwap (juce::String& message) const;
    virtual bool supportsPerformanceView (juce::String& message) const;
    virtual bool featureGate2() const;
    virtual bool featureGate3() const;
    virtual bool featureGate4() const;
    virtual bool featureGate5() const;
    virtual bool supportsNameQuery() const;
    virtual bool featureGate6() const;
    virtual bool supportsBundles (juce::String& message) const;
    virtual bool supportsSetlists (juce::String& message) const;
    virtual bool featureGate7() const;
    virtual bool featureGate8() const;
    virtual bool featureGate9() const;
    virtual bool featureGate10() const;
    virtual bool featureGate11() const;
    virtual bool getEditorRefreshParameter (uint32_t& blockId, uint32_t& parameterId) const;
    virtual bool featureGate12() const;
    virtual bool featureGate13() const;
    virtual bool getFixedParameterId (uint32_t& parameterId) const;

    /** Whether the unit's Cab blocks have Kinecab slots. */
    virtual bool supportsKinecab() const { return false; }

    /** Whether a cabinet bank holds the user's own cabinets: User (2) or Scratchpad (4). */
    bool isUserOrScratchpadBank (int bank) const { return isUserCabBank (bank) || isScratchCabBank (bank); }

    /** The bundle worker while one exists (between bundle steps it is kept); nullptr otherwise. Message thread. */
    PresetCabBundleWorker* getBundleWorker() const noexcept { return bundleWorker.get(); }

    /** Whether cabinet name labels may colour names by the cabinet's kind. */
    virtual bool supportsCabKinds() const { return true; }

    // Cabinet services. Banks: 0 "Factory 1", 1 "Factory 2", 2 "User", 3 "Legacy", 4 "Scratchpad".
    virtual bool hasUserCabinetList() const = 0;
    virtual bool getCabName (int bank, int index, juce::String& name, uint32_t& value) const = 0;
    virtual int getCabNameList (int bank, juce::StringArray& names, juce::Array<uint32_t>& values,
                                juce::Array<uint32_t>& ids) const = 0;
    virtual bool getCabBankName (int bank, bool shortForm, juce::String& text) const = 0;
    virtual bool isWritableCabBank (int bank) const = 0;
    virtual bool isUserCabBank (int bank) const = 0;
    virtual bool isScratchCabBank (int bank) const = 0;
    virtual bool featureGate14 (int bank) const;
    virtual void getWritableCabBanks (bool includeUser, bool unused, bool includeScratch, juce::Array<int>& banks) const = 0;
    virtual void setCabName (int bank, int index, const juce::String& name, uint32_t value) = 0;
    virtual int findEmptyCab (int bank, int startIndex) const = 0;
    virtual uint32_t mapCabCode (uint32_t code) const = 0;
    virtual bool importCabImpulseResponse (int bank, int number, const juce::MemoryBlock& impulseData,
                                           bool updateName, juce::MemoryBlock& messages) = 0;

    /** Whether the unit's cabinet names come with a usage flag per slot (the librarian marks unused cabs in italics). */
    virtual bool reportsCabSlotUsage() const { return true; }
    /** Whether the unit has DeepRes cabinet banks. */
    virtual bool hasDeepResCabs() const { return false; }
    /** The banks that hold the user's cabinets of one kind: standard and ZenRes (User, 2) or DeepRes (none here). */
    virtual juce::Array<int> getCabBanks (bool deepRes) const { return deepRes ? juce::Array<int>() : juce::Array<int> { 2 }; }

    /** The lock the shared preset translator is used under; any user of that translator takes it. */
    juce::CriticalSection& getTranslatorLock() const noexcept { return translatorLock; }

    virtual void deviceHook1();
    virtual void deviceHook2();
    virtual void deviceHook3();
    virtual void deviceHook4();

    /** Queues Export User Cab for a cabinet; false when it cannot. Message thread. */
    virtual bool requestExportUserCab (int bank, int index) = 0;

    /** A new stopped worker thread of the model for that unit, with that name (empty: the default name). */
    virtual std::unique_ptr<DeviceManagerThread> createDeviceManagerThread (const DeviceInformation& deviceInformation,
                                                                            const juce::String& threadName) = 0;

protected:
    /** Fills the steps, events, display flags and names of every operation from the operation table. Called once by the constructor. */
    void defineOperations();

    //==============================================================================
    // Services
    MidiProcessing* engine = nullptr;
    EffectManager* effectManager = nullptr;
    CorvaGlobalConfiguration* configuration = nullptr;
    BlockLibraryLoader* libraryManager = nullptr;
    PresetDumpConverter* presetTranslator = nullptr;
    DeviceLockSlot* deviceLockSlot = nullptr;

    // Identity
    juce::Array<Candidate> candidates;
    uint32_t candidateIndex = 0;
    std::array<uint8_t, numBlockIds> blockAvailable{};
    ProgressView* progressBar = nullptr;

    /** The step runner's one request in flight; it is also on requestList. */
    SysExTransaction* stepRequest = nullptr;

    /** Requests awaiting reply processing, oldest first. Those without user flag 1 are owned here. */
    std::deque<SysExTransaction*> requestList;

    ParamCodec paramCodec;

    DeviceEvent lastEvent;
    std::deque<DeviceEvent> waitingEvents;
    juce::CriticalSection eventLock;

    juce::String deviceName;
    uint8_t versionValid = 0;
    FirmwareVersionRecord firmwareVersion;
    uint8_t probeModelValid = 0;
    uint8_t probeModel = 0;
    uint8_t sysInfoValid = 0;
    SysInfoRecord sysInfo;

    // The current preset; presetValid and presetBlockList are guarded by presetLock.
    uint8_t presetValid = 0;
    PresetBlockList presetBlockList;
    juce::CriticalSection presetLock;

    uint8_t editorRefreshFlag = 0;
    juce::CriticalSection editorRefreshLock;

    uint8_t pollingEnabled = 0;
    juce::CriticalSection pollingEnabledLock;

    uint8_t initRequested = 0;

    // The scratchpad cabinet names: written by the step runner, read by the cabinet services.
    juce::Array<ScratchCab> scratchCabs;
    mutable juce::CriticalSection cabinetNameLock;

    // The block table: one record per grid cell, and the three blocks without a cell; guarded by blockTableLock.
    std::array<BlockStateRecord, numGridCells> blockTable{};
    BlockStateRecord block2State;
    BlockStateRecord block199State;
    BlockStateRecord block201State;
    juce::CriticalSection blockTableLock;
    std::atomic<uint32_t> blockTableGeneration { 0 };
    std::atomic<uint32_t> presetGeneration { 0 }; // moved under presetLock

    // Results and clipboards
    juce::MemoryBlock presetDumpData;
    juce::MemoryBlock cabDumpData;
    std::unique_ptr<PresetCabBundleData> bundleRecord;
    juce::String presetSceneNamesText;
    MostRecentPresetList recentPresets{ recentPresetLimit };
    BlockRecord blockClipboard;
    BlockRecord channelClipboard;
    juce::OwnedArray<BlockRecord> blockLibraryEntries;
    BlockRecord pasteRecord;        // Block Paste's
    BlockRecord channelPasteRecord; // Channel Paste's
    PxLayoutSwitch switchClipboard;
    juce::Array<PxLayoutData> layoutClipboard;
    uint32_t insertResult = 0;
    uint32_t lastBlockCopyMs = 0;

    /** The name Save Preset writes into the preset-name list once it has succeeded, and at which number. */
    juce::String pendingSavedPresetName;
    int pendingSavedPresetNumber = -1;

    /** The reading operations (one bit per OperationId) that last ended without doing all their work. */
    uint64_t incompleteReads = 0;

    /** Whether a cabinet list that the definitions cache holds has an entry that could not be read. */
    bool hasUnreadCachedNames() const;

    // Workers
    SysExMultiMsgTimer* multiMsgSender = nullptr;
    std::unique_ptr<DeviceManagerThread> pollingThread;
    std::unique_ptr<DeviceManagerThread> jobThread;
    /** Makes the bundle worker (the bundle files' thread), and the worker once made. */
    PresetCabBundleWorker::Factory makeBundleWorker;
    std::unique_ptr<PresetCabBundleWorker> bundleWorker;

    /**
        Worker threads let go of while still winding down (a replaced polling thread, the job of an
        operation that ended without it): asked to exit, and deleted once they have stopped, so the
        message thread never waits for one and no operation ever takes another's result.
    */
    std::vector<std::unique_ptr<DeviceManagerThread>> retiredThreads;

    /** Set by shutdown: no worker thread starts any more. */
    bool shutDown = false;

    mutable juce::CriticalSection translatorLock;
    juce::CriticalSection presetNameLock;

    // Operations
    juce::Array<PresetStateMachine*> operationQueue;
    std::array<PresetStateMachine, numOperations> operations;

    /** What the step runner shows while an operation runs. */
    ProgressDisplay progressDisplay;

    /** Hands the progress display to the progress bar, when there is one. */
    void showProgressDisplay();

    /** Set when a step has told the user why its operation failed, so that no time-out alert follows. */
    bool operationFailureShown = false;

    /** The operation whose transfer the sender runs, so that the check step judges only its own transfer. */
    const PresetStateMachine* transferOwner = nullptr;

    /** The operation whose bundle job the worker runs, so that a step starts its job once and judges only its own. */
    const PresetStateMachine* bundleJobOwner = nullptr;

private:
    /** Drops, unrun, the queued operations that depend on one that ended without being done, and says so. */
    void dropDependentsOf (const PresetStateMachine& ended);

    /** Set while the question of confirmLeavingEditedPreset shows. */
    bool askingToLeaveEditedPreset = false;

    struct StepRunner;
    friend struct StepRunner;

    BlockStateRecord* findOwnStateRecord (uint32_t blockId) noexcept;
    void stopWorkerThreads();
    void markUnfinishedReadsIncomplete();
    void releaseRequests();
    void handleProbeReply (const SysExTransaction& transaction);
    void handleVersionReply (const SysExTransaction& transaction);
    void handleSysInfoReply (const SysExTransaction& transaction);
    void handleFunction03Reply (const SysExTransaction& transaction);
    void handleFunction19Reply (const SysExTransaction& transaction);
    void handleValueAndTextReply (const juce::MidiMessage& reply);
    void handleSubId27Reply (const juce::MidiMessage& reply);
    uint32_t findReplyChannel (uint32_t blockId) const;
    void finishPendingPresetNameSave (bool saved);
    void replacePollingThread();
    void retireThread (std::unique_ptr<DeviceManagerThread> thread);
    void reapRetiredThreads();
    int getPresetNumberOffset() const noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CorvaDeviceManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaDeviceManager)
};
