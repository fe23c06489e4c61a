#pragma once

#include "comm/ParamCodec.h"
#include "core/WaitScale.h"
#include "device/BlockStateRecord.h"
#include "device/DeviceInformation.h"
#include "device/PresetBlockList.h"
#include "device/SlotWriter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class BlockLibraryManager;
class BlockRecord;
class CorvaDeviceManager;
class CorvaGlobalConfiguration;
class EffectLayoutManager;
class EffectManager;
class MidiProcessing;
class MoxEditorControl;
class SysExTransaction;

/**
    One preset or cabinet slot of a librarian job: the window's own index of the slot, the slot on the
    unit (a preset number, or a cabinet number bank x 1024 + slot), the data to write or the dump read,
    the name to send, and whether the work on it succeeded.
*/
struct JobItem
{
    int32_t index = 0;
    int32_t number = 0;
    juce::MemoryBlock data;
    int32_t rename = 0;
    juce::String name;
    bool done = false;

    /** Set when the job began to work on the item (a request may have reached the unit). */
    bool attempted = false;

    /**
        What a write job did to the item's slot: written, as it was, or unknown, with why (read
        under the job lock while the job runs). A slot the job never reached is as it was.
    */
    SlotOutcome outcome = SlotOutcome::leftAsItWas ("the job stopped before it");
};

/**
    The preset and cab manager's worker thread ("VarnManageThread"): moves presets and cabinets
    between the editor and the unit so that the window stays responsive during transfers that take
    minutes. Each object runs one job on its list of items:

        1 write presets    2 write user cabinets    3 read presets (dumps)    4 read cabinets (dumps)
        5 update amp channels (reset every channel of AMP 1 and AMP 2, keeping the values of the
          amp's first editor page, and store the preset)
        6 the model's amp reset (runModelJob; nothing in this class)
        7 export the blocks of each preset as block records (getExportedBlocks), which the window
          hands to the block library on the message thread once the thread has stopped

    The window fills the items (addJobItem), sets the job code and starts the thread; it reads the
    published progress and status text at any time, each item's done flag under the job lock while a
    write job runs, and the read jobs' data once the thread has stopped. An item is marked done only
    when its work reached the unit and the unit confirmed it (a store the unit refused, a dump whose
    header names another slot, a reply that does not check out all leave it not done), so the window
    can always say which slots were and were not written.

    Every request goes through the communication engine, one at a time, as a transfer's (the engine
    sends it before the reads the editor's pages and polling queue meanwhile, so that a slow unit only
    slows the job); the thread sleeps until the engine lets go of it. Asked to exit, it cancels the
    request it waits for and returns once the
    engine has let go of it (never leaving the engine a request it has freed): a queued one at once,
    one in flight when it is answered or times out. A time-out while the ports are gone ends the job
    (unitLost()). Stop it with stopAndWait; never kill it.

    The owner (the window) creates it on the message thread and deletes it only after it has stopped.
*/
class VarnManageThread : public juce::Thread,
                         private SlotWriter::Link
{
public:
    /** The services the jobs work with, not owned; a thread without an engine runs no job. */
    struct Services
    {
        MidiProcessing* midi = nullptr;
        CorvaGlobalConfiguration* settings = nullptr;
        CorvaDeviceManager* deviceManager = nullptr;
        EffectLayoutManager* layoutManager = nullptr;
        EffectManager* effectManager = nullptr;
        BlockLibraryManager* blockLibrary = nullptr;
    };

    enum JobCode : int32_t
    {
        jobWritePresets = 1,
        jobWriteCabs = 2,
        jobReadPresets = 3,
        jobReadCabs = 4,
        jobUpdateAmpChannels = 5,
        jobModel = 6,
        jobExportBlocks = 7
    };

    static constexpr uint32_t requestTimeoutMs = 3000;
    static constexpr uint32_t transferTimeoutMs = 10000;

    /** Longer than the longest request the thread may wait for (a dump or a store), with a margin. */
    static constexpr int stopWaitMs = WaitScale::scaled (12000);

    static constexpr uint32_t requestStoreName = ParamCodec::requestPresetName;
    static constexpr uint32_t requestReadPresetName = ParamCodec::requestReadPresetName;
    static constexpr uint32_t requestCabName = ParamCodec::requestCabinetName;

    /** The preset dump's destination that makes the unit load it into its edit buffer. */
    static constexpr uint16_t editBufferBank = 0x7F;
    static constexpr uint16_t editBufferSlot = 0x7F;

    VarnManageThread (const DeviceInformation& deviceInformation, const Services& servicesToUse);

    /** The thread must have stopped (see stopAndWait). */
    ~VarnManageThread() override;

    //==============================================================================
    // The window's side (message thread).

    /** Deletes all items; nothing while the thread runs. */
    void clearJobItems();

    /** Appends an item holding a copy of data; nothing while the thread runs. */
    void addJobItem (int index, int number, const juce::MemoryBlock& data, int rename, const juce::String& name);
    void addJobItem (int index, int number);

    void setJobCode (int32_t code) noexcept { if (! isThreadRunning()) jobCode = code; }
    int32_t getJobCode() const noexcept { return jobCode; }

    /** Holds the job before its next item while set. */
    void setPaused (bool shouldPause);
    bool isPaused() const;

    /** Whether the job holds now, paused before its next item (tests). Any thread. */
    bool isHolding() const noexcept { return holding.load(); }

    /** Copies the published progress (0 to 1) and status text. Any thread. */
    void getProgress (double& fraction, juce::String& text) const;

    /** The number of items. */
    int getNumJobItems() const noexcept { return jobItems.size(); }

    /** The item at i, or nullptr. Read its done flag under getJobLock() while a write job runs. */
    const JobItem* getJobItem (int i) const noexcept { return jobItems[i]; }

    /** The item whose window index is index, or nullptr. */
    const JobItem* findItemForIndex (int index) const noexcept;

    /** Whether the item for the window's index is done, read under the job lock. */
    bool isItemDone (int index) const;

    juce::CriticalSection& getJobLock() const noexcept { return jobLock; }

    /** Whether the job ended because the unit stopped answering with its ports gone. */
    bool unitLost() const noexcept { return lostUnit.load(); }

    /**
        Asks the job to end and waits up to timeoutMs for the thread to finish; never kills it.
        Returns whether it has finished (when not, it must not be deleted yet).
    */
    bool stopAndWait (int timeoutMs = stopWaitMs);

    /** The time-out of the short requests (requestTimeoutMs unless set): tests shorten it. Before the start. */
    void setRequestTimeout (uint32_t milliseconds) noexcept { requestTimeout = milliseconds; }
    void setTransferTimeout (uint32_t milliseconds) noexcept { transferTimeout = milliseconds; }

    uint32_t getRequestTimeout() const noexcept { return requestTimeout; }

    /**
        The block records job 7 read, in the order it read them, and the dated folder name they go
        below. Read them only after the thread has stopped; the window takes them over.
    */
    juce::OwnedArray<BlockRecord>& getExportedBlocks() noexcept { return exportedBlocks; }
    const juce::String& getExportFolderName() const noexcept { return exportFolderName; }

    /** The most channels of an amp job 5 walks (channel letters A to Z); a larger count from the unit is cut. */
    static constexpr uint32_t maxAmpChannels = 26;

    /** The most parameters of a block job 7 looks at for modifiers (ids travel as 14 bits). */
    static constexpr uint32_t maxBlockParameters = 16384;

    /**
        The controls of the amp's first editor page for an amp type, in layout order (the page's own
        rows, then its "Parameters" and "Mixer" sections): the layout's variant that names the type
        (else the first without types, else the first), its first page 0 that applies to the type
        and the firmware. Empty without a layout, variants or such a page.
    */
    static std::vector<const MoxEditorControl*> findAmpPageControls (const EffectLayoutManager& layouts, uint32_t ampBlockId,
                                                                     int32_t ampType, int32_t firmwareMajor, int32_t firmwareMinor);

    /** The name part a preset's name gives a folder or file of job 7: path separators and dots that could leave the folder become safe. */
    static juce::String makeSafeNamePart (const juce::String& presetName);

    /** The name of a cabinet slot as the status texts show it: the bank's prefix ("U:") and the slot + 1 as four digits. */
    static juce::String getCabSlotLabel (int bank, int slot);

    /** Where a cabinet number (bank x 1024 + slot) is asked for by a dump request; -1 for a bank it cannot be read from. */
    static int getCabDumpIndex (int number);

protected:
    void run() override;

    /** Job 6, the model's: nothing here. */
    virtual void runModelJob() {}

    //==============================================================================
    // Request routines, on the job's thread. Each sends one request and waits for it.

    /**
        Waits until the engine lets go of the transaction and returns its final status (1 complete,
        2 timed out, 3 cancelled; 0 for one that was never queued). Asked to exit, it cancels the
        request and still waits for the engine to let go of it, so the caller may delete it.
    */
    uint32_t waitForReply (SysExTransaction& transaction);

    /**
        The function-0x01 request pattern: the request half of the codec's record filled (the request
        id only on models 16 to 18), sent with timeoutMs, waited for; only a reply that echoes a, b
        (and, withValue, the value) is taken. True when it completed, parsed and carried flag 0.
    */
    bool sendRequest (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, bool withValue,
                      uint32_t timeoutMs, const uint8_t* payload = nullptr, int payloadSize = 0,
                      juce::MidiMessage* reply = nullptr);

    bool selectPreset (int number);

    /** The one write path of the jobs that change a slot (SlotWriter), over this thread's requests. */
    SlotWriter makeSlotWriter();

    /**
        Stores what the edit buffer holds into the item's slot: the changes the job made in the unit's
        current preset, which must still be the slot's. The edit buffer's image is captured between
        two looks at the unit (that preset, edited, under the image's own name) and goes straight
        into the slot, which was read before the changes (previous) and is read back. A front-panel
        change at any moment, or a late image of another preset, leaves the slot as it was or as
        changed; the item's outcome says which. True when written.
    */
    struct ChangedChannel;
    bool storeEditBufferInto (JobItem& item, const SlotWriter::PresetImage& previous, const std::vector<ChangedChannel>& changed);

    /** One channel a job changed, with its values as the unit held them right after the change. */
    struct ChangedChannel
    {
        uint32_t blockId = 0;
        uint32_t channel = 0;
        uint32_t paramsPerChannel = 0;
        juce::Array<uint32_t> values;
    };

    /** What a look at the unit during a job's changes found. */
    enum class Look
    {
        held,      // the preset, edited, the block on the channel worked on
        changed,   // the preset was changed on the unit (turned away, or away and back: a reload)
        unanswered // the unit did not answer
    };

    /**
        Whether the unit still holds the job's preset with its changes (edited) and the block on the
        channel the job works on: a turn of the front panel away and back reloads the preset, clears
        its edited mark and puts the block back on its stored channel.
    */
    Look lookAtChannel (int preset, uint32_t blockId, uint32_t channel);

    /**
        Proves the change just made to a channel and notes it in changed: a look, the channel's values
        read (function 0x1F of the block), and a look again, so that a reload before the read cannot
        pass the values of the preset's own for the change's. With before, the values must be those
        before but for the parameters listed in except (a write-back after a reset).
    */
    Look proveChannelChange (std::vector<ChangedChannel>& changed, int preset, uint32_t blockId, uint32_t channel,
                             uint32_t paramsPerChannel, const ChangedChannel* before = nullptr, const std::vector<uint32_t>& except = {});

    /** The words of a slot left as it was after a look that did not find what the job left there. */
    juce::String describeLook (Look look);

    /**
        Whether every channel the job changed still holds what it held right after its change. The
        front panel turned away and back reloads the preset without the job's earlier changes, and
        the unit's edited flag cannot show it once a later change has marked the preset edited again:
        the values can. Nothing when the unit did not send them.
    */
    std::optional<bool> changesStillHeld (const std::vector<ChangedChannel>& changed);

    /** Reads what the item's slot holds before a job changes it; false (the outcome says why) when it cannot. */
    bool readSlotBefore (JobItem& item, SlotWriter::PresetImage& previous);

    /** Sets the item's outcome (under the job lock); a written item's work reached the unit. */
    void setOutcome (JobItem& item, const SlotOutcome& outcome);

    // The slot writer's link.
    uint32_t exchange (SysExTransaction& transaction) override;
    SlotWriter::UploadEnd upload (const juce::MemoryBlock& stream) override { return uploadStream (stream); }
    bool shouldStop() override { return threadShouldExit(); }
    bool isConnected() override;
    uint32_t getRequestTimeoutMs() override { return requestTimeout; }
    uint32_t getDumpTimeoutMs() override { return transferTimeout; }
    uint32_t wireRequestId (uint32_t requestId) override { return mapRequestId (requestId); }
    void prepare (SysExTransaction& transaction) override;
    void noteSlot (int number, const SlotOutcome& outcome) override;

    /** Request 1: the block's state. True only for a reply that carries a whole 80-byte record. */
    bool requestRecord (uint32_t blockId, BlockStateRecord& out);

    /** Request 22: selects the block's channel (0 = A). */
    bool sendCommand22 (uint32_t blockId, uint32_t channel);

    /** Request 27: a parameter's whole value. */
    bool getValue27 (uint32_t blockId, uint32_t paramId, uint32_t& out);

    /** Request 26: a parameter's value (as a float) and text; both outputs stay as they were on failure. */
    bool getValueAndText26 (uint32_t blockId, uint32_t paramId, float& value, juce::String& text);

    /** Function 0x1F: the list of a block or modifier, every reply message back to back; up to 3 attempts. */
    bool requestDataObject (uint32_t id, juce::MemoryBlock& out);

    /** Request 46: the current preset's block list. */
    bool requestBlockList (PresetBlockList& out);

    /**
        Reads one block of the unit's current preset into the record: effect type, block id, its
        list and the lists of the modifiers on its parameters. False (the record then incomplete)
        when the block cannot be read: an id above 1023, a failed state or list read, an exit.
    */
    bool readBlockRecord (BlockRecord* record, uint32_t blockId);

    /** A function-0x01 request whose request id travels whatever the model (requests 9 and 82 of job 5). */
    bool sendRequestWithId (uint32_t requestId, uint32_t a, uint32_t b, uint32_t value, uint32_t timeoutMs);

    /** Sends a preset or cabinet stream through the engine's paced sender; true only when every message was accepted. */
    bool uploadBlob (const juce::MemoryBlock& data);

    /** The same, saying how the stream ended. */
    SlotWriter::UploadEnd uploadStream (const juce::MemoryBlock& data);

    /** Publishes progress and status text together. */
    void publish (double fraction, const juce::String& text);

    /** Holds while paused, until resumed or asked to exit. */
    void holdWhilePaused();

    void markDone (JobItem& item);

    uint32_t mapRequestId (uint32_t id) const noexcept;

    Services services;
    DeviceInformation deviceInfo;
    uint8_t modelByte = 0;
    ParamCodec codec;
    int32_t jobCode = 0;
    juce::OwnedArray<JobItem> jobItems;
    mutable juce::CriticalSection jobLock;

private:
    void runWritePresets();
    void runWriteCabs();
    void runReadPresets();
    void runReadCabs();
    void runUpdateAmpChannels();
    void runExportBlocks();
    void updateAmpsOf (JobItem& item, int i, int n);
    bool updateAmpChannel (int preset, uint32_t ampBlockId, uint32_t channel, uint32_t paramsPerChannel,
                           std::vector<ChangedChannel>& changed, Look& look);
    static bool channelValues (const juce::MemoryBlock& list, uint32_t channel, uint32_t paramsPerChannel, juce::Array<uint32_t>& out);
    void exportBlocksOf (JobItem& item, int i, int n);
    bool exportOneBlock (uint32_t blockId, const juce::String& baseName, const juce::String& shortName);
    bool exchangeRequest (uint32_t wireRequestId, uint32_t a, uint32_t b, uint32_t value, bool withValue, uint32_t timeoutMs,
                          const uint8_t* payload, int payloadSize, juce::MidiMessage* reply);
    void writeOnePreset (JobItem& item, int i, int n);
    void writeOneCab (JobItem& item, int i, int n);
    void readBackPresetName (int number);
    void readBackCabName (int bank, int slot);
    void exitSignalSent();

    int displayOffset() const noexcept;

    /** The item a write works on now: the slot writer's notes go to it. */
    JobItem* itemBeingWritten = nullptr;

    double progress = 0.0;
    juce::String statusText;
    mutable juce::CriticalSection statusLock;

    bool paused = false;
    mutable juce::CriticalSection pauseLock;

    uint32_t requestTimeout = requestTimeoutMs;
    uint32_t transferTimeout = transferTimeoutMs;
    std::atomic<bool> lostUnit { false };
    std::atomic<bool> holding{ false };

    juce::OwnedArray<BlockRecord> exportedBlocks;
    juce::String exportFolderName;

    struct ExitWaker;
    std::unique_ptr<ExitWaker> exitWaker;
    SysExTransaction* waitingOn = nullptr;
    juce::CriticalSection waitLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnManageThread)
};
