#pragma once

#include "comm/ParamCodec.h"
#include "core/WaitScale.h"
#include "device/BlockRecord.h"
#include "device/BlockStateRecord.h"
#include "device/DeviceInformation.h"
#include "device/PresetBlockList.h"
#include "device/PxLayoutData.h"
#include "device/SlotWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class BlockLibraryLoader;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectManager;
class MidiProcessing;
class PresetDumpConverter;
class SysExTransaction;
struct BatchMeantChange;
struct ListReply;

/**
    A worker thread of the device manager that runs one job per start.

    Device operation steps that need dozens or thousands of requests (every block definition, every
    preset name, a block copy with its modifiers, a foot-controller layout) run here instead of on the
    message thread. The owner picks the job (setJob: a code 1 to 34 and a 32-bit argument), hands
    larger inputs over through the setters, starts the thread, copies getStatusText() into its progress
    display while it runs, and collects the results through the getters once it has ended. The setters
    and getters act only while the thread is stopped: the job's inputs and outputs have no lock.

    A second instance named "PollingThread", running job 1, is the polling thread: it asks the unit
    for the current preset's block list and block states at a steady pace, sleeping until the next
    period is due (notify() wakes it when the periods change), and publishes them under
    resultsLock, which the owner takes only with a try-lock (tryGetPublishedBlockList,
    tryGetPublishedStates) so that the message thread never waits for a polling pass. After a block-list
    poll it also asks again for a preset name that could not be read, when the owner has handed it some.

    Every request goes through the one communication engine, one at a time; the job sleeps until the
    engine lets go of it (sendAndWait), woken at once by its answer, its time-out or a stop. A job asked
    to exit cancels the request it waits for and still waits until the engine has let go of it, so
    stopping a job takes at most one request time-out: stop it with stopAndWait (or stopThread with at
    least stopWaitMs), never with a shorter wait, which would kill a thread that holds a request and locks.

    The device manager creates it through its thread factory, owns it and deletes it only after it
    has stopped. The model subclass (the Ostra's) answers wantsParamDefinition and the cabinet-name reads.
*/
class DeviceManagerThread : public juce::Thread,
                            private juce::Thread::Listener,
                            private SlotWriter::Link
{
public:
    /** The services a job works with; any may be missing (a thread without an engine runs no job). Not owned. */
    struct Services
    {
        MidiProcessing* engine = nullptr;
        EffectManager* effectManager = nullptr;
        BlockLibraryLoader* libraryManager = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        CorvaGlobalConfiguration* configuration = nullptr;
        const PresetDumpConverter* presetImages = nullptr; ///< reads preset images (a write proves what it writes with it)
    };

    /** The job codes; a code outside 1 to 34, and code 6, run nothing. */
    enum JobCode : uint32_t
    {
        jobPollDevice = 1,
        jobReadAllDefinitions = 2,
        jobReadParamDefinition = 3,
        jobReadPresetNames = 4,
        jobReadCabinetNames = 5,
        jobNone = 6,
        jobSetChannelAllScenes = 7,
        jobBypassAllScenes = 8,
        jobBypassAll = 9,
        jobSceneCopy = 10,
        jobSceneSwap = 11,
        jobReadBlockLibrary = 12,
        jobCopyBlocks = 13,
        jobPasteBlocks = 14,
        jobPasteChannel = 15,
        jobCopyChannelToAll = 16,
        jobConnectCells = 17,
        jobRevertPreset = 18,
        jobClearPreset = 19,
        jobCopyLayoutSwitch = 20,
        jobPasteLayoutSwitch = 21,
        jobClearLayoutSwitch = 22,
        jobSwapLayoutSwitches = 23,
        jobCopyLayouts = 24,
        jobPasteLayouts = 25,
        jobClearLayouts = 26,
        jobCopyPresetSwitch = 27,
        jobPastePresetSwitch = 28,
        jobClearPresetSwitch = 29,
        jobUnlinkGlobalBlocks = 30,
        jobBatchSetParameter = 31,
        jobListPresetSceneNames = 32,
        jobSavePreset = 33,
        jobWriteSlot = 34
    };

    /** In job 34's argument: the slot is a cabinet's (its dump number in the low 16 bits), not a preset. */
    static constexpr uint32_t cabinetSlotFlag = 0x10000;

    /**
        The argument of the preset-name read (job 4) that goes on with a read stopped for the
        player's operation: the names before the first one the list holds unread are kept.
    */
    static constexpr uint32_t resumeNameRead = 1;

    /** One cabinet of a name read: its name and the unit's value for it. */
    struct CabinetName
    {
        juce::String name;
        uint32_t value = 0;
    };

    /** The parameter change that job 31 makes in each listed preset. */
    struct BatchRequest
    {
        uint16_t blockId = 0;
        uint16_t paramId = 0;
        uint32_t requestId = 0;
        float value = 0.0f;
    };

    static constexpr const char* defaultThreadName = "DeviceManagerThread";
    static constexpr const char* pollingThreadName = "PollingThread";
    static constexpr const char* initialStatusText = "Initializing...";

    /** The time-out of every request a job sends. */
    static constexpr uint32_t requestTimeoutMs = 3000;

    /**
        How long a stop waits for a job to end. A job asked to exit waits until its request leaves the
        engine; the longest request anything in the program waits on (a librarian transfer) runs
        10000 ms, so the wait is longer than that, with a margin for the engine's passes.
    */
    static constexpr int stopWaitMs = WaitScale::scaled (12000);

    /** The model bytes on which the typed requests send their request ids; other models send id 0. */
    static constexpr uint8_t firstModelWithRequestIds = 16;
    static constexpr uint8_t lastModelWithRequestIds = 18;

    /** Request ids of the typed requests and of the polling (as sent on models 16 to 18). */
    static constexpr uint32_t blockStateRequestId = ParamCodec::requestBlockState;
    static constexpr uint32_t setChannelRequestId = ParamCodec::requestSetChannel;
    static constexpr uint32_t channelRequestId = ParamCodec::requestChannel;
    static constexpr uint32_t valueAndTextRequestId = ParamCodec::requestValueAndText;
    static constexpr uint32_t wholeValueRequestId = ParamCodec::requestWholeValue;
    static constexpr uint32_t savePresetRequestId = ParamCodec::requestPresetSave;
    static constexpr uint32_t changePresetRequestId = ParamCodec::requestPresetChange;
    static constexpr uint32_t sceneNameRequestId = ParamCodec::requestSceneName;
    static constexpr uint32_t blockListRequestId = ParamCodec::requestBlockList;
    static constexpr uint32_t modifierIdRequestId = ParamCodec::requestModifierId;

    /** The blocks without a grid cell whose states every polling pass reads after the grid's, in this order. */
    static constexpr uint32_t ownStateBlockIds[] = { 2, 199, 201 };

    /** The text of requestValueAndText: at most 31 characters. */
    static constexpr int valueTextBytes = 32;

    /**
        The most parameters the definition jobs ask about for one effect type: a parameter id travels as
        14 bits, so a larger count from the unit can only be wrong.
    */
    static constexpr uint32_t maxDefinitionParameters = 16384;

    /**
        The most value names the definition jobs read for one parameter, from its minimum on. The unit's
        range says how many there are; a wrong or hostile range (0 to 1e9, say) must not keep a job
        asking for ever or grow the name list without end.
    */
    static constexpr int maxValueNamesPerParameter = 4096;

    /**
        A stopped thread named nameOfThread, or "DeviceManagerThread" when that is empty, for the unit
        described by deviceInformation: its model byte goes into the codec (16 until then). Any thread.
    */
    DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation,
                         const Services& servicesToUse);

    /** The same without services: a thread that runs no job (until a subclass or test gives it some). */
    DeviceManagerThread (const juce::String& nameOfThread, const DeviceInformation& deviceInformation);

    /** The thread must have stopped (see stopAndWait). */
    ~DeviceManagerThread() override;

    /** The device information the thread was created for. */
    const DeviceInformation& getDeviceInformation() const noexcept { return deviceInfo; }

    const Services& getServices() const noexcept { return services; }

    //==============================================================================
    // The owner's side: message thread (the owner of the thread).

    /**
        The time-out of each request the jobs send (requestTimeoutMs unless set); tests shorten it to
        run many faults quickly. Nothing changes while the thread runs. Message thread.
    */
    void setRequestTimeout (uint32_t milliseconds);

    /** The time-out of each dump the write jobs read (dumpTimeoutMs unless set); tests shorten it. Message thread. */
    void setDumpTimeout (uint32_t milliseconds);

    /** The time-out of a preset or cabinet dump read. */
    static constexpr uint32_t dumpTimeoutMs = 10000;

    /** Chooses the job of the next start. False, nothing changed, while the thread runs. */
    bool setJob (uint32_t code, uint32_t argument);

    uint32_t getJobCode() const noexcept { return jobCode; }
    uint32_t getJobArgument() const noexcept { return jobArgument; }

    /**
        Asks the job to end, asks the engine to drop the cancelled request it waits for, and waits up
        to timeoutMs for the thread to end; never kills it. Returns whether it has ended: when not, the
        owner must not delete it yet. Message thread.
    */
    bool stopAndWait (int timeoutMs = stopWaitMs);

    /**
        Sleeps up to timeoutMs until the job started last has ended and its thread has stopped; returns
        whether it has (at once when the thread is not running). Message thread.
    */
    bool waitForJobEnd (int timeoutMs) const;

    /** Empties out; while the thread runs, copies the job's status text into it (under the status lock). Any thread. */
    void getStatusText (juce::String& out) const;

    /** How many presets of the list the batch job has changed and saved so far, from the first. Any thread. */
    int getNumBatchPresetsDone() const noexcept { return batchPresetsDone.load(); }

    /** Copies the first copied block into out; nothing when there is none or while the thread runs. */
    void getCopiedBlock (BlockRecord& out) const;

    /** Appends a new copy of every copied block to out; nothing while the thread runs. */
    void getCopiedBlocks (juce::OwnedArray<BlockRecord>& out) const;

    /** Empties the copied blocks, then, for a non-null record, holds a copy of it as the block to paste. Nothing while the thread runs. */
    void setBlockToPaste (const BlockRecord* record);

    /**
        Whether the last run failed to do its work: a request not answered or refused (after its
        retries), a stream not sent whole, a block not read, or the job asked to exit before its end.
        The reading jobs (1 to 5) mark what the unit did not answer and go on; they fail only when the
        engine's pause cancelled their requests, which the unit never saw. False while the thread
        runs. The job's result decides how the operation that started it ends.
    */
    bool hasJobFailed() const noexcept { return ! isThreadRunning() && jobFailed.load(); }

    /**
        The streams jobs 14 to 16 could not send whole (refused, timed out, or holding no message for this
        unit's model byte) during their last run; 0 while the thread runs.
    */
    uint32_t getFailedUploadCount() const noexcept { return isThreadRunning() ? 0 : failedUploads; }

    /**
        Builds a list upload for block (or modifier) first: the 0x74 header, 0x75 messages of at most
        256 values each (fewer where the model byte's messages carry fewer) and a 0x76 end carrying the
        XOR of the values, all for SysExCodec::currentModel. False, out untouched, when the count does
        not fit the header. Any thread.
    */
    static bool buildListStream (uint32_t first, const juce::Array<uint32_t>& values, juce::MemoryBlock& out);

    /** The input of job 17: the connections to make and break. Nothing while the thread runs. */
    void setConnectionList (const juce::Array<uint64_t>& connections);

    /** The input of jobs 21 and 28 (nothing for null, or while the thread runs). */
    void setSwitchRecord (const PxLayoutSwitch* record);

    /** Copies the output of jobs 20 and 27 into out (nothing for null, or while the thread runs). */
    void getSwitchRecord (PxLayoutSwitch* out) const;

    /**
        The input of job 33, which stores the edit buffer into the slot given as the job's argument:
        the preset the edit buffer must hold (-1: not known, not checked). Nothing while the thread runs.
    */
    void setExpectedPreset (int32_t preset);

    /**
        The other input of job 33: whether the edit buffer holds edits not stored, as the editor last
        saw it when Save was asked. The unit found holding the preset without them has reloaded or
        stored it meanwhile: the edits are gone, and nothing is saved. Nothing while the thread runs.
    */
    void setExpectedEdits (bool edited);

    /**
        The input of job 34, which writes a preset dump into the stored preset its argument names,
        or a cabinet upload into the cabinet slot (argument: cabinetSlotFlag and the dump number),
        through the slot writer. Nothing while the thread runs.
    */
    void setSlotData (const juce::MemoryBlock& data);

    /** What a write job did to one slot: its number (a preset, or a cabinet's dump number) and its outcome. */
    struct SlotReport
    {
        int number = 0;
        SlotOutcome outcome;
    };

    /**
        What the running or last write job (Save, the batch edit, the bundle import, a preset or
        cabinet written into its slot) knows of each slot it was to write, in order: updated as the
        job goes, so that a job cut short still says what became of each. Any thread.
    */
    juce::Array<SlotReport> getSlotReports() const;

    /** A slot's noted outcome as the stream now going out says it (SlotWriter::whileUploading). Any thread. */
    SlotOutcome whileUploading (const SlotOutcome& noted) const;

    /**
        Why the last run did not do its work, in words for the player (empty when it did, or when the
        job has nothing to add to its failure). Only while the thread is stopped.
    */
    const juce::String& getJobFailureText() const noexcept { return jobFailureText; }

    /** The inputs of job 31: the preset numbers, the channel (-1 for all) and the change. Nothing while the thread runs. */
    void setUpdateArguments (const juce::Array<int32_t>& presets, uint32_t channel, const BatchRequest& request);

    /**
        The outputs and inputs that the device manager reads and writes directly between jobs: the
        preset names of job 4, the cabinet names of job 5, the layouts of jobs 24 and 25 and the text
        of job 32. Only while the thread is stopped.
    */
    juce::StringArray& getPresetNames() noexcept { return presetNames; }
    juce::Array<CabinetName>& getCabinetNames() noexcept { return cabinetNames; }
    PxLayoutDataArray& getLayouts() noexcept { return layouts; }
    juce::String& getResultText() noexcept { return resultText; }

    //==============================================================================
    // The polling results: the owner's side.

    /**
        Copies the published block list and whether it is valid, taking the results lock only with a
        try-lock. False, outputs untouched, when the polling thread holds it (try again next tick).
        Any thread; the main window's timer calls it.
    */
    bool tryGetPublishedBlockList (PresetBlockList& list, bool& isValid) const;

    /** Copies the states of the last completed polling pass the same way; false when the lock is busy. Any thread. */
    bool tryGetPublishedStates (juce::Array<BlockStateRecord>& states) const;

    /** Stops the block-list part of the polling for the life of this instance (under the results lock). Any thread. */
    void setSuspendListPolling();

    /** Stops the block-state part of the polling for the life of this instance (under the results lock). Any thread. */
    void setSuspendStatePolling();

    /** Who holds the polling: each holder has its own bit, so one holder's release leaves another's hold in force. */
    enum PollingHolder : uint8_t
    {
        heldByTuner = 1,
        heldByLayoutEditor = 2,
        heldByLibrarian = 4,
        heldBySetlistDialog = 8,
        heldForLife = 0x80
    };

    /**
        Holds the block-list and/or block-state polls for one holder until that holder releases them
        (under the results lock); the polls stop while any holder holds them. Any thread.
    */
    void holdPolling (uint8_t holder, bool holdList, bool holdStates);

    /** Ends one holder's holds; the others stay. Any thread. */
    void releasePolling (uint8_t holder);

    /** Whether any holder holds the block-list or block-state polls. Any thread. */
    bool isListPollingHeld() const;
    bool isStatePollingHeld() const;

    /**
        How many passes the polling job has finished: a pass's requests have all been answered (or
        given up) when it ends, so a count that moved on says what the unit was asked. Any thread.
    */
    uint32_t getNumPollingPasses() const noexcept { return pollingPasses.load(); }

    /** A preset name that the polling thread read again (see readPresetNamesAgain). */
    struct NameReadAgain
    {
        int number = 0;
        juce::String name;
    };

    /** How many times, over its life, the polling thread asks the unit again for one preset's name. */
    static constexpr int maxNameRereads = 3;

    /**
        Hands the polling thread the numbers of presets whose names could not be read, in place of any
        still waiting. It asks for one of them after each block-list poll that the unit answered, as a
        background request that the player's edits go before, and asks for one number at most
        maxNameRereads times: the numbers it has given up on are left out. Returns how many numbers it
        took. Any thread (results lock).
    */
    int readPresetNamesAgain (const juce::Array<int>& numbers);

    /**
        Moves the names read again since the last call into names and says whether numbers still wait
        to be asked, with a try-lock: false, outputs untouched, while a polling pass holds the lock.
        Any thread.
    */
    bool tryTakeNamesReadAgain (juce::Array<NameReadAgain>& names, bool& stillWaiting);

    /**
        For the owner's follow-up of unread names (message thread only): whether the name list, at this
        change count, needs a look for unread entries. It does when it changed since the last look, or
        when the thread took numbers from that look (its answers may have left them unread); a new
        thread has asked for nothing yet, so its first look is always due.
    */
    bool isNameLookDue (uint64_t listChanges) const noexcept { return nameLookDue || listChanges != nameLookChanges; }
    void noteNameLook (uint64_t listChanges, bool numbersTaken) noexcept
    {
        nameLookChanges = listChanges;
        nameLookDue = numbersTaken;
    }

    //==============================================================================
    // Requests. The job's own thread; tests may call them from one other thread while the thread is stopped.

    /**
        Waits for a queued transaction to finish and returns its final status (1 complete, 2 timed out,
        3 cancelled), or 0 for no transaction or one that was never queued. Sleeps until the engine
        lets go of it. When the thread is asked to exit meanwhile (stopAndWait wakes it), it asks the
        transaction to cancel and the engine to purge cancelled transactions, and goes on waiting until
        the engine has let go of it, so the caller may always delete it afterwards. A time-out while the engine reports no connection asks
        this thread to exit.
    */
    uint32_t sendAndWait (SysExTransaction* transaction);

    /**
        The request pattern of every job: fills the codec's request half (the request id model-mapped
        when mapRequestId is set, a, b, value and the payload), sends it with a 3000 ms time-out and
        waits. When the transaction completes, its first reply is parsed into the codec's reply half and
        copied to reply (when given). True when it completed, parsed and the unit's flag is 0.

        Only a reply that echoes the request's a and b (and, with replyEchoesValue, its value) is
        taken: a late answer to an earlier request with the same id is dropped by the engine, and
        this request goes on waiting for its own.
    */
    bool sendRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value,
                      const uint8_t* payload = nullptr, int payloadSize = 0,
                      juce::MidiMessage* reply = nullptr, bool mapRequestId = true,
                      bool replyEchoesValue = false);

    /**
        sendRequest in two halves, for requests that wait in the engine together: queueRequest
        builds the request as sendRequest does and queues it without waiting (null without an
        engine); finishRequest waits until the engine lets go of it and takes its reply as
        sendRequest does (false for null).
    */
    std::unique_ptr<SysExTransaction> queueRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value,
                                                    const uint8_t* payload = nullptr, int payloadSize = 0,
                                                    bool mapRequestId = true, bool replyEchoesValue = false);
    bool finishRequest (std::unique_ptr<SysExTransaction> transaction, juce::MidiMessage* reply = nullptr);

    /** The request id sent for id with this thread's model byte: id on models 16 to 18, else 0. */
    uint32_t mapRequestId (uint32_t id) const noexcept;

    /** Request 39: makes the preset current. */
    bool changePreset (uint32_t presetNumber);

    /** Request 23: the block's current channel into channel. */
    bool requestSubId23 (uint32_t blockId, uint32_t& channel);

    /** Request 22: sets the block's channel. */
    bool setChannel (uint32_t blockId, uint32_t channel);

    /** The edit buffer's dump bank: a dump request or image header naming it means the current preset. */
    static constexpr uint32_t editBufferDumpBank = 127;

    /**
        The one write path of every job that changes a stored slot, over this thread's requests and
        uploads: its reads are asked again when a part was lost, its writes go straight into their
        slots and are read back (SlotWriter). What it learns of each slot it writes is published as
        the slot reports. The job's own thread.
    */
    SlotWriter makeSlotWriter();

    /**
        Job 33: the player's Save. The edit buffer's image is captured between two looks at the unit
        (the preset being edited, still edited) and written straight into the slot, read before and
        after; a turn of the front panel at any moment leaves the slot saved or as it was.
    */
    void savePresetChecked();

    /** Job 34: writes slotData into the slot the argument names (see setSlotData). */
    void writeSlotJob();

    /**
        Sends requestId (never model-mapped) for the block's parameter with the float as value. True
        only when the unit answered and accepted it (its flag is 0): a refusal is not a success.
    */
    bool sendParameterCommand (uint32_t blockId, uint32_t paramId, uint32_t requestId, float value);

    /** Request 27: the parameter's current whole value into value. */
    bool requestSubId27 (uint32_t blockId, uint32_t paramId, uint32_t& value);

    /**
        Request 26: the parameter's value and its text (at most 31 characters, cut at the first 0,
        bytes of 128 or more shown as blanks).
    */
    bool requestValueAndText (uint32_t blockId, uint32_t paramId, float& value, juce::String& text);

    /** Request 43: the scene's name, padded with blanks to 32 bytes. The unit's answer is not checked. */
    void setSceneName (uint32_t scene, const juce::String& name);

    /** Request 57: the id of the modifier attached to the parameter (0 for none) into modifierId, which is 0 first. */
    bool requestModifierId (uint32_t blockId, uint32_t paramId, uint32_t& modifierId);

    /**
        Reads a block's value list (function 0x1F), up to three tries. With rawBytes, a successful try
        also appends the raw replies (the block's dump) to it.
    */
    bool requestBlockData (uint32_t blockId, ListReply& list, juce::MemoryBlock* rawBytes);

    /**
        Sends a stream of messages through the engine's multi-message sender and waits for it. True
        only when the sender reports every message sent and accepted.
    */
    bool uploadMultiMessageData (const juce::MemoryBlock& data);

    /** The same, saying how the stream ended: the sender's state and how many of its messages went out. */
    SlotWriter::UploadEnd uploadStream (const juce::MemoryBlock& data);

    /**
        Request 46: the current preset's block list. With force the list is read again; without, a
        valid cached list is used as it is. A read that fails (no reply, a refusal, a reply shorter
        than the record) returns false and keeps the last good list and its validity, so that one bad
        reply never empties the grid. Returns whether this call has a good list. Holds the
        block-list lock for the exchange.
    */
    bool requestPresetBlocks (bool force);

    /**
        Request 1: the state of one block. When the unit answers, out becomes its 80-byte record, or an
        all-zero record when the answer is not exactly 80 bytes, and the result is true. A failed first
        try is tried once more; out is untouched when both fail, and nothing is sent once the thread
        is asked to exit.
    */
    bool requestBlockState (uint32_t blockId, BlockStateRecord& out);

    /**
        The text of a request-26 reply: at most 32 payload bytes, with the last of the 32 forced to 0 (so
        at most 31 characters), bytes of 128 or more as blanks, up to the first 0. Any thread.
    */
    static juce::String makeValueText (const ParamMessageHalf& reply);

    /** The state of a request-1 reply: its record when the payload is exactly 80 bytes, else all zero. Any thread. */
    static BlockStateRecord makeBlockState (const ParamMessageHalf& reply);

protected:
    //==============================================================================
    // Answered by the model subclass; the base answers as a model without filters or cabinets.

    /** Whether the definition jobs read this parameter of the effect type. The base reads all. */
    virtual bool wantsParamDefinition (int32_t effectType, int32_t paramId);

    /** Reads the user bank into the effect manager and the scratchpad into cabinetNames. The base reads nothing. */
    virtual void readExtraCabinetNames (bool userBank, bool scratchpad);

    /** Appends the names of one cabinet bank to cabinetNames. The base reads nothing. */
    virtual void readCabinetNames (int32_t bank);

    /**
        Appends cabinetNames to the bank's name list in the effect manager; when the read was cut
        short by an exit request, the slots it did not reach follow as unread.
    */
    void storeCabinetNames (EffectManager& effects, int bank);

    //==============================================================================
    // The jobs.

    /** Job 1: polls the unit until the thread is asked to exit. */
    void pollDevice();

    /** Job 2: every block definition and the factory and legacy cabinet names. */
    void readAllDefinitions();

    /** Job 3: one parameter's definition (argument: low half block id, high half parameter id). */
    void readParamDefinition();

    /** Job 4: every preset name into presetNames and the effect manager. */
    void readPresetNames();

    /** Asks the unit for one preset's name; false when no answer carrying that number came. */
    bool readPresetName (uint32_t number, juce::String& name);

    /**
        Job 32: every preset with its scene names, as text, into resultText. It makes each preset
        current in turn, which drops the current preset's unsaved edits; whoever starts it must have
        confirmed with the user first (PresetBlockList::isEdited tells whether there are edits to lose).
    */
    void listPresetSceneNames();

    /**
        Job 31: sets one parameter in each preset of batchPresets and saves it (inputs: setUpdateArguments).
        It changes the unit's preset once per preset, which drops the current preset's unsaved edits;
        the job cannot ask, so whoever starts it must have confirmed with the user first
        (PresetBlockList::isEdited tells whether there are edits to lose).
    */
    void batchSetParameter();

    /**
        One preset of job 31: read, changed, captured and written through the writer; what became of
        its slot. knownWord is the word the unit stores the value as, once a preset showed it.
    */
    SlotOutcome updateOnePreset (SlotWriter& writer, int preset, const BatchMeantChange& meant, std::optional<uint16_t>& knownWord);

    /**
        Whether the block's parameter (the batch's) in channel still holds answeredValue, the value
        the unit's answer to the batch's change carried: asked with the block put on channel for the
        read and back on blockChannel after it. Job 31's thread.
    */
    bool stillHoldsValue (uint32_t blockId, uint32_t channel, uint32_t blockChannel, uint32_t answeredValue);

    /** Job 13: clears copiedBlocks, then copies the whole preset (argument 0) or the one block the argument names. */
    void copyBlocks();

    /**
        Job 12: empties the block library (entries and links) and starts loading every ".blk" file
        of its folder and subfolders again on the library's own thread (BlockLibraryManager::
        startLoading); the job ends at once.
    */
    void readBlockLibrary();

    /** Empties copiedBlocks. */
    void clearCopiedBlocks();

    /** Reads a block's dump and its modifiers' dumps into record; nothing for a block id above 1023 or a shunt. */
    void copyBlock (BlockRecord& record, uint32_t blockId);

    /** Copies every block of the current preset's grid in cell order, then blocks 2 and 201, into copiedBlocks. */
    void copyPreset();

    /** Job 14: sends each copied block's dump to the target block (argument, low half) and re-creates its modifiers. */
    void pasteBlocks();

    /** Job 15: pastes the first copied block's channel onto the target (low half) channel (high half; 0xFFFF for all). */
    void pasteChannelJob();

    /** Copies the record's channel onto channel (-1: every channel) of targetBlock, then its modifiers. */
    void pasteChannel (const BlockRecord& record, uint32_t targetBlock, int32_t channel);

    /** Job 16: makes every channel of the block (low half) a copy of the source channel (high half). */
    void copyChannelToAll();

    /** Attaches a modifier to each parameter of targetBlock that the record holds a modifier dump for, and sends that dump to it. */
    void assignModifiers (const BlockRecord& record, uint32_t targetBlock);

    /** Job 17: makes or breaks each cable of connectionList; the answers are not checked. */
    void connectBlocks();

    /** Sends a stream through uploadMultiMessageData and counts a failure into failedUploads. */
    bool uploadAndCount (const juce::MemoryBlock& data);

    /** Counts a stream that could not be sent whole; the job has failed. */
    void countFailedUpload();

    /** Runs the preset and scene job of jobCode (7 to 11, 18, 19, 30). */
    void runPresetJob();

    /** Job 7: the block's (low half) channel (high half) in all eight scenes, back on the scene it started on. */
    void setChannelAllScenes();

    /** Job 8: the block's (low half) bypass (high half) in all eight scenes, back on the scene it started on. */
    void setBypassAllScenes();

    /** Selects each scene and sends requestId for the block with the value; the first failure stops the sending. */
    void setInAllScenes (uint32_t requestId, uint32_t blockId, uint32_t value);

    /** Job 9: sets the bypass (argument) of every effect block (ids 37 to 205) of the grid. */
    void setBypassAllBlocks();

    /** Job 10: copies the source scene (low half) with its name and values onto each scene of the mask (high half). */
    void copyScene();

    /** Job 11: swaps scenes A (low half) and B (high half) with their values; nothing is sent when either is above 7. */
    void swapScenes();

    /**
        Job 18: reloads the stored preset (argument), dropping the current edits. The job cannot ask:
        whoever starts it must have confirmed with the user (PresetBlockList::isEdited tells whether
        there are edits to lose).
    */
    void revertPreset();

    /**
        Job 19: empties the current (edited) preset: grid, channels of blocks 2 and 201, name "<EMPTY>",
        scene names. The edits are lost; whoever starts it must have confirmed with the user first.
    */
    void clearPreset();

    /** Job 30: unlinks every block of the grid from its global block. */
    void unlinkGlobalBlocks();

    /** The per-model request id (models 16, 17, 18) of idsByModel; 0 on other models. */
    uint32_t getModelRequestId (const uint32_t (&idsByModel)[3]) const noexcept;

    /** Runs the foot-controller layout job of jobCode (20 to 29). */
    void runLayoutJob();

    /** Where one tap or hold function lives among the layout blocks' parameters. */
    struct FunctionParameters;

    /** Reads a layout switch's tap or hold function into out; out is cleared (not valid) when the reads fail. */
    bool readSwitchFunction (int layout, int switchIndex, bool tap, PxSwitchFunction& out);

    /** Writes a valid function to a layout switch with its links; false (nothing sent) for an invalid one. */
    bool writeSwitchFunction (int layout, int switchIndex, bool tap, const PxSwitchFunction& function);

    /** Writes link (1 to 3) of a layout switch's tap or hold function: its layout and, where the unit has them, its view. */
    bool writeSwitchLink (bool tap, int layout, int switchIndex, int link, int32_t linkedLayout, int32_t view);

    /** The per-preset override of a layout switch; -1 for none, a switch out of range or a failed read. */
    int32_t readSwitchOverride (int layout, int switchIndex);

    bool writeSwitchOverride (int layout, int switchIndex, int32_t value);

    /** Clears a layout switch's functions, sets its override to none and its links to 0. */
    bool clearSwitch (int layout, int switchIndex);

    /** Job 23: moves (mode 1), copies (2) or swaps (3) switches of a layout: (L << 24) | (source << 16) | (destination << 8) | mode. */
    void swapSwitch();

    /** Appends the layout to layouts when its name can be read. */
    void readLayout (int layout);

    /**
        Writes layouts to the unit from firstTarget (0 when out of range) on. A record without data
        keeps its place: the next record still goes to the next layout.
    */
    void pasteLayouts (int firstTarget);

    /** Clears the layout's name and switches. */
    void clearLayout (int layout);

    bool readPerPresetFunction (int presetSwitch, bool tap, PxSwitchFunction& out);
    bool writePerPresetFunction (int presetSwitch, bool tap, const PxSwitchFunction& function);
    bool clearPerPresetSwitch (int presetSwitch);

    bool hasLayoutLinkViews() const;
    bool writeLayoutNumber (uint32_t blockId, uint32_t paramId, int32_t value);
    bool readLayoutNumber (uint32_t blockId, uint32_t paramId, int32_t& value);
    bool writeLayoutText (uint32_t blockId, uint32_t firstParamId, const juce::String& text, int length);
    bool clearLayoutParameters (uint32_t blockId, uint32_t firstParamId, int count);
    bool readFunctionFields (const FunctionParameters& parameters, PxSwitchFunction& out);
    bool writeFunctionFields (const FunctionParameters& parameters, const PxSwitchFunction& function);
    bool clearFunctionFields (const FunctionParameters& parameters);

    /** Sets the status text the owner shows (under the status lock). */
    void setStatusText (const juce::String& text);

    // The slot writer's link.
    uint32_t exchange (SysExTransaction& transaction) override;
    SlotWriter::UploadEnd upload (const juce::MemoryBlock& stream) override { return uploadStream (stream); }
    bool shouldStop() override { return threadShouldExit(); }
    bool isConnected() override;
    uint32_t getRequestTimeoutMs() override { return requestTimeout; }
    uint32_t getDumpTimeoutMs() override { return dumpTimeout; }
    uint32_t wireRequestId (uint32_t requestId) override { return mapRequestId (requestId); }
    void noteSlot (int number, const SlotOutcome& outcome) override;

    /** Marks the running job as failed (see hasJobFailed). The job's own thread. */
    void markJobFailed() noexcept { jobFailed = true; }

    /** Whether this job's failed requests count against it (not for the reading jobs, which mark unread items). */
    bool countsFailedRequests() const noexcept { return jobCode > jobReadCabinetNames; }

    /**
        Whether a request of the running job ended cancelled without the job being asked to exit: the
        engine's pause drops every request, so what the job asked for never reached the unit. The
        job's own thread.
    */
    bool wasRequestCancelled() const noexcept { return requestCancelled; }

    //==============================================================================
    Services services;
    ParamCodec codec{ firstModelWithRequestIds };

    uint32_t jobCode = 0;
    uint32_t jobArgument = 0;
    uint32_t requestTimeout = requestTimeoutMs;
    uint32_t dumpTimeout = dumpTimeoutMs;

    DeviceInformation deviceInfo;

    // The polling members; lock order: resultsLock, then stateListLock, then blockListLock.
    juce::CriticalSection blockListLock;
    uint8_t blockListValid = 0;
    PresetBlockList presetBlockList;
    uint32_t lastListPollMs = 0;
    uint32_t lastListReadMs = 0; // how long the last read of the preset between block states took

    juce::CriticalSection stateListLock;
    juce::Array<BlockStateRecord> workingStates;
    uint32_t lastStatePollMs = 0;

    /** Set when the preset changed while its blocks' states were read: they are read again at once. */
    bool statesOutOfDate = false;

    juce::CriticalSection resultsLock;
    uint8_t publishedListValid = 0;
    PresetBlockList publishedBlockList;
    juce::Array<BlockStateRecord> publishedStates;
    uint8_t suspendListPolling = 0;
    uint8_t suspendStatePolling = 0;
    std::atomic<uint32_t> pollingPasses{ 0 };
    juce::Array<int> namesToReadAgain;
    juce::Array<NameReadAgain> namesReadAgain;
    std::map<int, int> nameRereads; // how often each number was asked again
    uint64_t nameLookChanges = 0; // message thread: the owner's last look for unread names
    bool nameLookDue = true;
    int nameBeingReadAgain = -1;

    // The jobs' inputs and outputs: touched by the owner only while the thread is stopped.
    juce::StringArray presetNames;
    juce::Array<uint64_t> connectionList;
    juce::Array<CabinetName> cabinetNames;
    juce::OwnedArray<BlockRecord> copiedBlocks;
    PxLayoutSwitch switchRecord;
    PxLayoutDataArray layouts;
    juce::String resultText;
    juce::Array<int32_t> batchPresets;
    /** The number the unit shows for preset 0 (0 or 1), taken when the job is set. */
    int presetNumberingBase = 0;
    std::atomic<int> batchPresetsDone { 0 };
    uint32_t batchChannel = 0;
    BatchRequest batchRequest;
    uint32_t failedUploads = 0;
    std::atomic<bool> jobFailed { false };
    bool requestCancelled = false;
    int32_t expectedPreset = -1;
    bool expectedEdits = false;
    juce::MemoryBlock slotData;
    juce::String jobFailureText;
    juce::Array<SlotReport> slotReports; // under statusLock

    juce::String statusText;
    juce::CriticalSection statusLock;

private:
    /** Names the transaction sendAndWait sleeps on for as long as it does (under waitLock). */
    struct ScopedWait
    {
        ScopedWait (DeviceManagerThread& ownerThread, SysExTransaction& transaction);
        ~ScopedWait();

        DeviceManagerThread& owner;
    };

    /** The longest one sleep of sendAndWait lasts before it looks again, woken or not. */
    static constexpr int waitSliceMs = 100;

    /** A stop, however asked for (stopAndWait, stopThread): ends the sleep of sendAndWait at once. Any thread. */
    void exitSignalSent() override;

    // Reset when a job begins, signalled when it has ended: the owner sleeps on it instead of polling.
    juce::WaitableEvent jobEnded { true };

    // The transaction sendAndWait sleeps on; cleared before the job may delete it.
    SysExTransaction* waitingOn = nullptr;
    juce::CriticalSection waitLock;

    void run() override;
    void runJob();
    void readCabinetNameJob();

    void requestPurgeFromEngine();
    bool publishBlockList();
    bool collectBlockStates();
    void publishBlockStates();
    bool readStatesOrZero (const juce::Array<uint32_t>& blockIds);
    bool pollListBetweenStates();

    /**
        Waits until the engine has let go of the last request of a batch of block states, reading the
        preset meanwhile whenever its period is due; false when the preset changed meanwhile.
    */
    bool waitReadingPreset (SysExTransaction& last);
    uint32_t getListPeriodMs() const noexcept;
    uint32_t getStatePeriodMs() const noexcept;
    uint32_t nextPollWaitMs (bool listSuspended, bool stateSuspended) const;
    void readOneNameAgain();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManagerThread)
};
